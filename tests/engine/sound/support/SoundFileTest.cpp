// The file primitives over real files and the file object over them.
#include "engine/sound/support/SoundFile.h"
#include "engine/sound/support/SoundFilePrimitives.h"
#include "engine/sound/support/SoundMemory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Gives each test its own new folder holding one ten-byte file, so tests run side by side do not
// meet in the same path.
class SoundFilePrimitives : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the six X's, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/soundfileXXXXXX";
        m_folder = mkdtemp(pattern);
        m_path = m_folder + "/bank.sab";
        FILE* f = std::fopen(m_path.c_str(), "wb");
        // Ten bytes with no newline or terminator; the sizes and offsets expected below all come
        // from this.
        std::fputs("0123456789", f);
        std::fclose(f);
    }
    void TearDown() override
    {
        std::remove(m_path.c_str());
        // Only one test makes the fifo; elsewhere this remove fails and is ignored. Both files go
        // first because rmdir takes only an empty folder.
        std::remove((m_folder + "/fifo").c_str());
        rmdir(m_folder.c_str());
    }
    std::string m_folder;
    std::string m_path;
};

TEST_F(SoundFilePrimitives, ReadSeekAndTellARegularFile)
{
    SoundFileHandle handle = SoundFileOpen(m_path.c_str());
    ASSERT_NE(handle, kSoundNoFile);
    // Three of the four zeroed bytes get filled, and the last zero ends the string for the
    // comparison.
    char buffer[4] = {};
    EXPECT_EQ(SoundFileRead(handle, 3, buffer), 3);
    EXPECT_STREQ(buffer, "012");
    // The read left the position at 3, and 3 + 2 = 5. From the end, 10 - 1 = 9.
    EXPECT_EQ(SoundFileSeek(handle, 2, kSoundSeekCurrent), 5);
    EXPECT_EQ(SoundFileSeek(handle, -1, kSoundSeekEnd), 9);
    // 3 is not an accepted origin. Like the seek to -20 below, the refusal must leave the position
    // at 9.
    EXPECT_EQ(SoundFileSeek(handle, 4, 3), -1);
    EXPECT_EQ(SoundFileTell(handle), 9);
    EXPECT_EQ(SoundFileSeek(handle, -20, kSoundSeekStart), -1);
    EXPECT_EQ(SoundFileTell(handle), 9);
    SoundFileClose(handle);
}

TEST_F(SoundFilePrimitives, NoHandleAndOtherFilesAreRefused)
{
    char buffer[4];
    EXPECT_EQ(SoundFileRead(kSoundNoFile, 4, buffer), 0);
    EXPECT_EQ(SoundFileSeek(kSoundNoFile, 0, kSoundSeekStart), -1);
    EXPECT_EQ(SoundFileTell(kSoundNoFile), -1);
    SoundFileClose(kSoundNoFile);
    EXPECT_EQ(SoundFileOpen((m_folder + "/missing").c_str()), kSoundNoFile);
    EXPECT_EQ(SoundFileOpen(m_folder.c_str()), kSoundNoFile);
    // Opening a fifo for reading normally waits for a writer, and none comes here, so the open
    // must refuse it without waiting.
    ASSERT_EQ(mkfifo((m_folder + "/fifo").c_str(), 0600), 0);
    EXPECT_EQ(SoundFileOpen((m_folder + "/fifo").c_str()), kSoundNoFile);
}

TEST_F(SoundFilePrimitives, TheFileObjectKnowsItsSizeAndReadsWholeRecords)
{
    SoundFile file;
    ASSERT_TRUE(SoundOpenByName(file, (m_folder + "/").c_str(), "bank", ".sab"));
    EXPECT_EQ(file.Size(), 10);
    char buffer[16] = {};
    EXPECT_TRUE(file.ReadExact(buffer, 4));
    EXPECT_EQ(file.Remaining(), 6);
    // Six bytes remain, so seven cannot be had. The next step seeks to an absolute place and does
    // not depend on where this failure left the position.
    EXPECT_FALSE(file.ReadExact(buffer, 7));
    EXPECT_TRUE(file.SeekTo(2));
    EXPECT_TRUE(file.Skip(3));
    EXPECT_EQ(file.Tell(), 5);
    int64_t size = 0;
    // The position is 5 here, yet the whole file comes back from its start. The block belongs to
    // the caller, who gives it to SoundFree.
    void* all = file.ReadAll(&size);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(size, 10);
    EXPECT_EQ(std::string(static_cast<char*>(all), 10), "0123456789");
    SoundFree(all);
}
} // namespace

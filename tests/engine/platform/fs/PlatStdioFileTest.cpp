/*
 * Checks the layer over C streams: what each open mode does to an existing and to a missing file,
 * which things it refuses to open, and how positions, truncation and sizes behave. The mode tests
 * run once for each row of kModes; the others open the one stream they need. A stream is an
 * ordinary FILE pointer, closed by the test with fclose.
 */
#include "engine/platform/fs/PlatStdioFile.h"

#include "tests/engine/platform/fs/TempFolder.h"

#include <cerrno>
#include <unistd.h>

namespace {

using PlatStdioFileTest = TempFolderTest;

struct ModeCase
{
    const char* name;
    PlatStdioMode mode;
    bool opensMissing;  // a missing file is made
    bool keepsContents; // "abc" is still there after opening
    int64_t startsAt;   // the position right after opening an existing "abc"
};

const ModeCase kModes[] = {
    {"Read", PlatStdioMode::Read, false, true, 0},
    {"Write", PlatStdioMode::Write, true, false, 0},
    {"ReadWrite", PlatStdioMode::ReadWrite, true, true, 0},
    {"Append", PlatStdioMode::Append, true, true, 3},
    {"ReadAppend", PlatStdioMode::ReadAppend, true, true, 3},
};

class PlatStdioModeTest : public TempFolderTest, public ::testing::WithParamInterface<ModeCase>
{
};

} // namespace

TEST_P(PlatStdioModeTest, OpensAsTheModeSays)
{
    const ModeCase& c = GetParam();
    WriteText("old.bin", "abc");
    FILE* file = PlatOpenStdioFile(PathOf("old.bin").c_str(), c.mode);
    ASSERT_NE(file, nullptr);
    // C leaves the first position of an append stream to the implementation; here it has to be 3,
    // the end of "abc", before anything is written.
    EXPECT_EQ(PlatTellStdioFile(file), c.startsAt);
    fclose(file);
    // Nothing was written through the stream, so a lost "abc" can only come from the opening
    // itself.
    EXPECT_EQ(ReadText("old.bin"), c.keepsContents ? "abc" : "");

    FILE* missing = PlatOpenStdioFile(PathOf("new.bin").c_str(), c.mode);
    EXPECT_EQ(missing != nullptr, c.opensMissing);
    if (missing)
        fclose(missing);
}

TEST_P(PlatStdioModeTest, RefusesAFolder)
{
    errno = 0;
    EXPECT_EQ(PlatOpenStdioFile(m_dir.c_str(), GetParam().mode), nullptr);
    EXPECT_EQ(errno, EISDIR);
}

INSTANTIATE_TEST_SUITE_P(Modes, PlatStdioModeTest, ::testing::ValuesIn(kModes),
                         [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

TEST_F(PlatStdioFileTest, PositionsPastFourGigabytesAreKept)
{
    FILE* file = PlatOpenStdioFile(PathOf("sparse.bin").c_str(), PlatStdioMode::ReadWrite);
    ASSERT_NE(file, nullptr);
    // 5 * 2^30 + 7 = 5368709127 does not fit in 32 bits. Only the position moves and nothing is
    // written, so the test needs no such disk space.
    const int64_t far = (int64_t(5) << 30) + 7;
    ASSERT_TRUE(PlatSeekStdioFile(file, far, SEEK_SET));
    EXPECT_EQ(PlatTellStdioFile(file), far);
    EXPECT_TRUE(PlatSeekStdioFile(file, -7, SEEK_CUR));
    EXPECT_EQ(PlatTellStdioFile(file), far - 7);
    // A position before the start of the file is refused.
    EXPECT_FALSE(PlatSeekStdioFile(file, -1, SEEK_SET));
    fclose(file);
}

TEST_F(PlatStdioFileTest, TruncateCountsBufferedWritesAndSizeFollows)
{
    FILE* file = PlatOpenStdioFile(PathOf("cut.bin").c_str(), PlatStdioMode::Write);
    ASSERT_NE(file, nullptr);
    fwrite("0123456789", 1, 10, file); // still in the C library's buffer
    // The ten bytes have to reach the file before the cut. Left in the buffer, they would be
    // written by fclose after it and the file would be ten bytes long again.
    ASSERT_TRUE(PlatTruncateStdioFile(file, 6));
    uint64_t size = 0;
    ASSERT_TRUE(PlatGetStdioFileRegularSize(file, size));
    EXPECT_EQ(size, 6u);
    // Truncating to a larger size grows the file: 20 - 6 = 14 zero bytes follow "012345".
    ASSERT_TRUE(PlatTruncateStdioFile(file, 20));
    ASSERT_TRUE(PlatGetStdioFileRegularSize(file, size));
    EXPECT_EQ(size, 20u);
    fclose(file);
    EXPECT_EQ(ReadText("cut.bin"), std::string("012345") + std::string(14, '\0'));
}

TEST(PlatStdioFileDevice, APipeHasNoRegularSize)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    FILE* file = fdopen(ends[0], "rb");
    ASSERT_NE(file, nullptr);
    uint64_t size = 123;
    EXPECT_FALSE(PlatGetStdioFileRegularSize(file, size));
    // A refusal leaves the caller's size alone.
    EXPECT_EQ(size, 123u);
    // fdopen handed ends[0] to the stream, so fclose closes it; only the writing end is left to
    // close by hand.
    fclose(file);
    close(ends[1]);
}

TEST(PlatStdioFileDevice, ADeviceIsNotOpened)
{
    errno = 0;
    EXPECT_EQ(PlatOpenStdioFile("/dev/null", PlatStdioMode::Read), nullptr);
    EXPECT_EQ(errno, EINVAL);
}

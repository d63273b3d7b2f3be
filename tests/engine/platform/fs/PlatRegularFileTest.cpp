#include "engine/platform/fs/PlatRegularFile.h"

#include "engine/platform/fs/PlatFile.h"
#include "engine/platform/fs/PlatStdioFile.h"
#include "tests/engine/platform/fs/TempFolder.h"
#include "tests/support/ChildProcess.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using PlatRegularFileTest = TempFolderTest;

struct SpecialCase
{
    const char* name;
    unsigned flags;
};

// Every way a file is opened: reading, writing, creating, appending, truncating.
const SpecialCase kOpenings[] = {
    {"Read", kPlatOpenRead},
    {"Write", kPlatOpenWrite | kPlatOpenCreate | kPlatOpenTruncate},
    {"ReadWrite", kPlatOpenRead | kPlatOpenWrite | kPlatOpenCreate},
    {"Append", kPlatOpenWrite | kPlatOpenCreate | kPlatOpenAppend},
    {"AppendNoLink", kPlatOpenWrite | kPlatOpenAppend | kPlatOpenNoLink},
    // A listing that was wrong (the name replaced in between) is caught by the check after the open.
    {"ReadListedAsRegular", kPlatOpenRead | kPlatOpenListedRegular},
};

class PlatRegularOpeningTest : public TempFolderTest, public ::testing::WithParamInterface<SpecialCase>
{
};

} // namespace

// A named pipe, a device and a folder are refused at once, whatever the opening; a pipe nobody
// writes would otherwise hold a reader (and one nobody reads a writer) for good.
TEST_P(PlatRegularOpeningTest, RefusesPipesDevicesAndFoldersWithoutWaiting)
{
    const unsigned flags = GetParam().flags;
    const std::string fifo = PathOf("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = m_dir;
    const int code = RunInChild(10, [&] {
        errno = 0;
        if (PlatOpenRegularFile(fifo.c_str(), flags) >= 0 || errno != EINVAL)
            return 1;
        if (PlatOpenRegularFile("/dev/null", flags) >= 0 || errno != EINVAL)
            return 2;
        if (PlatOpenRegularFile(folder.c_str(), flags) >= 0 || errno != EISDIR)
            return 3;
        return 0;
    });
    EXPECT_EQ(code, 0) << (code == kChildTimedOut ? "the open waited on the pipe" : "a special file was opened");
}

INSTANTIATE_TEST_SUITE_P(Openings, PlatRegularOpeningTest, ::testing::ValuesIn(kOpenings),
                         [](const ::testing::TestParamInfo<SpecialCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(PlatRegularFileTest, OpensRegularFilesAsAsked)
{
    WriteText("old.txt", "abc");
    int fd = PlatOpenRegularFile(PathOf("old.txt").c_str(), kPlatOpenRead);
    ASSERT_GE(fd, 0);
    char bytes[4] = {};
    EXPECT_EQ(read(fd, bytes, sizeof bytes), 3);
    EXPECT_EQ((fcntl(fd, F_GETFL) & O_NONBLOCK), 0) << "an ordinary descriptor once opened";
    EXPECT_NE((fcntl(fd, F_GETFD) & FD_CLOEXEC), 0);
    close(fd);
    fd = PlatOpenRegularFile(PathOf("old.txt").c_str(), kPlatOpenRead | kPlatOpenListedRegular);
    ASSERT_GE(fd, 0);
    EXPECT_EQ((fcntl(fd, F_GETFL) & O_NONBLOCK), 0);
    close(fd);

    fd = PlatOpenRegularFile(PathOf("old.txt").c_str(), kPlatOpenWrite | kPlatOpenTruncate);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(ReadText("old.txt"), "");

    // Appending stays on once the descriptor is an ordinary one: writes land at the end.
    WriteText("old.txt", "ab");
    fd = PlatOpenRegularFile(PathOf("old.txt").c_str(), kPlatOpenWrite | kPlatOpenAppend);
    ASSERT_GE(fd, 0);
    EXPECT_EQ((fcntl(fd, F_GETFL) & (O_APPEND | O_NONBLOCK)), O_APPEND);
    ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
    EXPECT_EQ(write(fd, "xy", 2), 2);
    close(fd);
    EXPECT_EQ(ReadText("old.txt"), "abxy");

    fd = PlatOpenRegularFile(PathOf("new.txt").c_str(), kPlatOpenWrite | kPlatOpenCreate | kPlatOpenPrivate);
    ASSERT_GE(fd, 0);
    close(fd);
    struct stat st = {};
    ASSERT_EQ(stat(PathOf("new.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    errno = 0;
    EXPECT_LT(PlatOpenRegularFile(PathOf("new.txt").c_str(), kPlatOpenWrite | kPlatOpenCreate | kPlatOpenExclusive), 0);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_LT(PlatOpenRegularFile(PathOf("missing.txt").c_str(), kPlatOpenRead), 0);
    EXPECT_EQ(errno, ENOENT);
}

// A link is followed unless refused; with the refusal it is never written through, and
// truncation never reaches the file it names.
TEST_F(PlatRegularFileTest, LinksAreFollowedOnlyWhenAllowed)
{
    WriteText("target.txt", "keep me");
    ASSERT_EQ(symlink(PathOf("target.txt").c_str(), PathOf("link.txt").c_str()), 0);
    int fd = PlatOpenRegularFile(PathOf("link.txt").c_str(), kPlatOpenRead);
    ASSERT_GE(fd, 0);
    close(fd);
    errno = 0;
    EXPECT_LT(PlatOpenRegularFile(PathOf("link.txt").c_str(), kPlatOpenWrite | kPlatOpenTruncate | kPlatOpenNoLink), 0);
    EXPECT_EQ(errno, ELOOP);
    EXPECT_EQ(ReadText("target.txt"), "keep me");
    // A link to a pipe is a pipe.
    ASSERT_EQ(mkfifo(PathOf("pipe").c_str(), 0600), 0);
    ASSERT_EQ(symlink(PathOf("pipe").c_str(), PathOf("pipelink").c_str()), 0);
    EXPECT_LT(PlatOpenRegularFile(PathOf("pipelink").c_str(), kPlatOpenRead), 0);
}

// The file layers on top refuse them the same way.
TEST_F(PlatRegularFileTest, StdioFilesAndPlainFilesRefuseAPipe)
{
    const std::string fifo = PathOf("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int code = RunInChild(10, [&] {
        if (PlatOpenStdioFile(fifo.c_str(), PlatStdioMode::Read) != nullptr)
            return 1;
        if (PlatOpenStdioFile(fifo.c_str(), PlatStdioMode::Append) != nullptr)
            return 2;
        if (PlatOpenStdioFile("/dev/zero", PlatStdioMode::Read) != nullptr)
            return 3;
        PlatFile file;
        if (file.OpenForAppend(fifo.c_str(), true) || file.CreateNew(fifo.c_str()))
            return 4;
        return 0;
    });
    EXPECT_EQ(code, 0) << (code == kChildTimedOut ? "an open waited on the pipe" : "a pipe or device was opened");
}

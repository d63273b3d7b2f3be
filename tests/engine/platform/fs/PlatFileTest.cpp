/*
 * Runs PlatFile on real files in a temporary folder and checks both its return values and what
 * ends up on disk. Written content is read back with the fixture's ReadText after Close, so the
 * comparison does not rest on PlatFile's own reporting. The last test needs no folder because it
 * never opens anything.
 */
#include "engine/platform/fs/PlatFile.h"

#include "tests/engine/platform/fs/TempFolder.h"

#include <cerrno>
#include <unistd.h>

namespace {
using PlatFileTest = TempFolderTest;
}

TEST_F(PlatFileTest, CreateNewWritesEveryByteAndRefusesAnExistingName)
{
    const std::string path = PathOf("save.tmp");
    PlatFile file;
    ASSERT_TRUE(file.CreateNew(path.c_str()));
    // The differing first and last bytes make a lost or shifted end show up in the comparison.
    std::string bytes(100000, 'x');
    bytes[0] = 'a';
    bytes.back() = 'z';
    EXPECT_TRUE(file.WriteAll(bytes.data(), bytes.size()));
    EXPECT_TRUE(file.Sync());
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(ReadText("save.tmp"), bytes);

    PlatFile again;
    EXPECT_FALSE(again.CreateNew(path.c_str()));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(ReadText("save.tmp"), bytes) << "a refused create leaves the file alone";
}

TEST_F(PlatFileTest, AppendAddsAtTheEndAndCreatesOnlyWhenAsked)
{
    const std::string path = PathOf("log.txt");
    PlatFile file;
    // Nothing exists at this path yet and false forbids creating it; the same call succeeds once
    // WriteText has made the file.
    EXPECT_FALSE(file.OpenForAppend(path.c_str(), false));
    WriteText("log.txt", "first\n");
    ASSERT_TRUE(file.OpenForAppend(path.c_str(), false));
    EXPECT_TRUE(file.WriteAll("second\n", 7));
    file.Close();
    EXPECT_EQ(ReadText("log.txt"), "first\nsecond\n");

    const std::string fresh = PathOf("fresh.txt");
    ASSERT_TRUE(file.OpenForAppend(fresh.c_str(), true));
    EXPECT_TRUE(file.WriteAll("one", 3));
    file.Close();
    EXPECT_EQ(ReadText("fresh.txt"), "one");
}

TEST_F(PlatFileTest, AppendRefusesASymbolicLink)
{
    WriteText("target.txt", "keep");
    ASSERT_EQ(symlink(PathOf("target.txt").c_str(), PathOf("link.txt").c_str()), 0);
    PlatFile file;
    // Creating is allowed and the target exists, so the link itself is the only reason left to
    // refuse.
    EXPECT_FALSE(file.OpenForAppend(PathOf("link.txt").c_str(), true));
    EXPECT_EQ(ReadText("target.txt"), "keep");
}

TEST_F(PlatFileTest, OneOpenFileHoldsTheLockUntilItCloses)
{
    const std::string path = PathOf("held.log");
    PlatFile first, second;
    ASSERT_TRUE(first.OpenForAppend(path.c_str(), true));
    ASSERT_TRUE(second.OpenForAppend(path.c_str(), false));
    EXPECT_TRUE(first.TryLock());
    // Both objects live in one process, so the lock has to belong to the open file; a lock owned
    // by the process would let this call succeed.
    EXPECT_FALSE(second.TryLock());
    first.Close();
    EXPECT_TRUE(second.TryLock());
}

TEST_F(PlatFileTest, SizeAndTruncateWorkOnRegularFilesOnly)
{
    WriteText("data.bin", "0123456789");
    PlatFile file;
    ASSERT_TRUE(file.OpenForAppend(PathOf("data.bin").c_str(), false));
    uint64_t size = 0;
    ASSERT_TRUE(file.GetRegularSize(size));
    EXPECT_EQ(size, 10u);
    EXPECT_TRUE(file.Truncate(4));
    // Asked again through the still open file: 10 bytes cut to 4 leave "0123".
    ASSERT_TRUE(file.GetRegularSize(size));
    EXPECT_EQ(size, 4u);
    file.Close();
    EXPECT_EQ(ReadText("data.bin"), "0123");

    PlatFile device;
    EXPECT_FALSE(device.OpenForAppend("/dev/null", false)) << "a device is no file: it is not even opened";
    EXPECT_FALSE(device.GetRegularSize(size));
}

TEST(PlatFileClosed, AClosedFileRefusesEveryOperation)
{
    PlatFile file;
    uint64_t size = 0;
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.TryLock());
    EXPECT_FALSE(file.GetRegularSize(size));
    EXPECT_FALSE(file.Truncate(0));
    EXPECT_FALSE(file.WriteAll("x", 1));
    EXPECT_FALSE(file.Sync());
    EXPECT_TRUE(file.Close()) << "closing a closed file is no failure";
}

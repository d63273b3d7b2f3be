#include "tests/engine/runtime/io/StreamTestSupport.h"

#include "engine/runtime/log/ZefLogFile.h"

#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using streamtest::ReadFile;
using streamtest::WriteFile;
namespace fs = std::filesystem;

namespace {

// Each case runs in a fresh temporary working folder with the debugger lines captured; file
// logging is shut down and set back to its default between cases.
class ZefLogFileTest : public streamtest::TempFolderTest
{
protected:
    void TearDown() override
    {
        EXPECT_EQ(ZefFileLoggingCleanup(), S_OK);
        ZefSetLogFileKeepExisting(false);
        ZefSetLogFileLimit(0);
        TempFolderTest::TearDown();
    }
};

} // namespace

TEST_F(ZefLogFileTest, LongLineIsCutAtOneThousandTwentyFourCharacters)
{
    std::string text(2000, 'x');
    ZefLogToFile(text.c_str());
    ASSERT_EQ(m_Lines.size(), 1u);
    EXPECT_EQ(m_Lines[0], std::string(1024, 'x'));
    ZefLogToFile("end\n");
    ASSERT_EQ(m_Lines.size(), 2u);
    std::string rest(976, 'x');
    rest += "end\n";
    EXPECT_EQ(m_Lines[1], rest);
}

TEST_F(ZefLogFileTest, NoFileBeforeTheInitialiserRuns)
{
    ZefLogToFile("early line\n");
    EXPECT_FALSE(fs::exists("ZEF.log"));
    EXPECT_EQ(m_Lines, std::vector<std::string>{"early line\n"});
}

// The log goes to the user's state folder (made when missing), never to the folder the program
// was started from.
TEST_F(ZefLogFileTest, TheLogIsWrittenToTheUserStateFolder)
{
    unsetenv("ZEF_USER_DIR");
    const char* oldXdg = std::getenv("XDG_STATE_HOME");
    const std::string keptXdg = oldXdg ? oldXdg : "";
    const std::string xdg = (m_Dir / "xdg" / "state").string();
    setenv("XDG_STATE_HOME", xdg.c_str(), 1);
    ASSERT_EQ(ZefFileLoggingInit(), S_OK);
    ZefLogToFile("where am I\n");
    EXPECT_EQ(ZefGetLogFilePath(), xdg + "/brantle/ZEF.log");
    EXPECT_EQ(ReadFile(xdg + "/brantle/ZEF.log"), "where am I\n");
    EXPECT_FALSE(fs::exists("ZEF.log"));
    if (oldXdg != nullptr)
        setenv("XDG_STATE_HOME", keptXdg.c_str(), 1);
    else
        unsetenv("XDG_STATE_HOME");
}

TEST_F(ZefLogFileTest, OldLogIsDeletedAndCreatedAnew)
{
    WriteFile("ZEF.log", "previous run\n");
    ASSERT_EQ(ZefFileLoggingInit(), S_OK);
    ZefLogToFile("first ");
    ZefLogToFile("line\n");
    EXPECT_STREQ(ZefGetLogFileName(), "ZEF.log");
    EXPECT_EQ(ReadFile("ZEF.log"), "first line\n");
    EXPECT_EQ(ZefFileLoggingCleanup(), S_OK);
    ZefLogToFile("after clean-up\n");
    EXPECT_EQ(ReadFile("ZEF.log"), "first line\n");
}

TEST_F(ZefLogFileTest, LogHeldByAnotherCopyFallsBackToNumberedNames)
{
    WriteFile("ZEF.log", "other copy\n");
    int other = open("ZEF.log", O_WRONLY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(ZefFileLoggingInit(), S_OK);
    ZefLogToFile("second copy\n");
    EXPECT_STREQ(ZefGetLogFileName(), "ZEF1.log");
    EXPECT_EQ(ReadFile("ZEF1.log"), "second copy\n");
    EXPECT_EQ(ReadFile("ZEF.log"), "other copy\n") << "the other copy's log is untouched";
    close(other);
}

TEST_F(ZefLogFileTest, KeptLogIsEmptiedOnlyAboveHalfAMegabyte)
{
    struct Case
    {
        const char* name;
        size_t oldSize;
        size_t expectedSize;
    };
    const std::string line = "new\n";
    const Case cases[] = {
        {"exactly the limit is kept", 0x80000, 0x80000 + 4},
        {"one byte more is emptied", 0x80001, 4},
    };
    for (const Case& c : cases) {
        WriteFile("ZEF.log", std::string(c.oldSize, 'o'));
        ZefSetLogFileKeepExisting(true);
        EXPECT_EQ(ZefFileLoggingInit(), S_OK);
        ZefLogToFile(line.c_str());
        EXPECT_EQ(ZefFileLoggingCleanup(), S_OK);
        EXPECT_EQ(fs::file_size("ZEF.log"), c.expectedSize) << c.name;
    }
}

TEST_F(ZefLogFileTest, NoUsableNameLeavesFileLoggingOff)
{
    // Folders in the way of all ten names: every open fails, the log still reaches the debugger.
    fs::create_directory("ZEF.log");
    for (int i = 1; i <= 9; ++i)
        fs::create_directory("ZEF" + std::to_string(i) + ".log");
    EXPECT_EQ(ZefFileLoggingInit(), S_OK);
    ZefLogToFile("still logged\n");
    EXPECT_STREQ(ZefGetLogFileName(), "");
    ASSERT_EQ(m_Lines.size(), 2u);
    EXPECT_EQ(m_Lines[0], "still logged\n");
    EXPECT_EQ(m_Lines[1].rfind("Log file: no log file can be made in ", 0), 0u) << m_Lines[1];
}

// A named pipe (or a link) at a log file's name is never written to or waited on: start-up
// would hang there for good, holding the single-instance lock.
TEST_F(ZefLogFileTest, APipeOrALinkAtTheNameIsNeverOpened)
{
    ASSERT_EQ(mkfifo("ZEF.log", 0600), 0);
    WriteFile("elsewhere.txt", "not a log\n");
    ASSERT_EQ(symlink((m_Dir / "elsewhere.txt").c_str(), "ZEF1.log"), 0);
    const int code = RunInChild(10, [] {
        // The kept-file rule opens what is there instead of replacing it.
        ZefSetLogFileKeepExisting(true);
        EXPECT_EQ(ZefFileLoggingInit(), S_OK);
        ZefLogToFile("logged\n");
        return std::string(ZefGetLogFileName()) == "ZEF2.log" ? 0 : 1;
    });
    EXPECT_EQ(code, 0) << (code == kChildTimedOut ? "the log waited on the pipe" : "the pipe or the link was used");
    EXPECT_EQ(ReadFile("elsewhere.txt"), "not a log\n");
    EXPECT_EQ(ReadFile("ZEF2.log"), "logged\n");

    // Without the kept-file rule the pipe's name is simply taken over by a new log.
    const int replaced = RunInChild(10, [] {
        EXPECT_EQ(ZefFileLoggingInit(), S_OK);
        ZefLogToFile("fresh\n");
        return std::string(ZefGetLogFileName()) == "ZEF.log" ? 0 : 1;
    });
    EXPECT_EQ(replaced, 0);
    EXPECT_EQ(ReadFile("ZEF.log"), "fresh\n");
}

// A write that fails (a full disk; here the file-size limit) is said once on the debugger
// output, so an empty or cut log does not pass for a quiet run.
TEST_F(ZefLogFileTest, AFailedWriteIsSaidOnce)
{
    const int code = RunInChild(10, [this] {
        signal(SIGXFSZ, SIG_IGN);
        EXPECT_EQ(ZefFileLoggingInit(), S_OK);
        ZefLogToFile("fits\n");
        rlimit limit = {16, 16};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 2;
        for (int i = 0; i < 5; ++i)
            ZefLogToFile("this line no longer fits\n");
        int said = 0;
        for (const std::string& line : m_Lines)
            said += line.rfind("Log file: writing ", 0) == 0 && line.find("ZEF.log failed (") != std::string::npos;
        return said == 1 ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadFile("ZEF.log").rfind("fits\n", 0), 0u);
}

// A flood of lines (a peer repeating a message, a script's loop) leaves the file within its limit,
// a kept log counted in: its last line says where the log stops, and says it once; the debugger
// output still gets every line.
TEST_F(ZefLogFileTest, AFloodKeepsTheFileWithinItsLimitAndSaysWhereItStops)
{
    struct Case
    {
        const char* name;
        size_t kept; // bytes of an older log kept at the start
    };
    const Case cases[] = {{"a new log", 0}, {"a kept log", 0x8000}};
    const std::string line = "Game Loaded on remote machine: flooder (127.0.0.1)\r\n";
    constexpr uint64_t kLimit = 0x10000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Lines.clear();
        if (c.kept != 0) {
            WriteFile("ZEF.log", std::string(c.kept, 'o'));
            ZefSetLogFileKeepExisting(true);
        }
        ZefSetLogFileLimit(kLimit);
        EXPECT_EQ(ZefFileLoggingInit(), S_OK);
        constexpr int kLines = 20000; // about a megabyte
        for (int i = 0; i < kLines; ++i)
            ZefLogToFile(line.c_str());
        EXPECT_EQ(ZefFileLoggingCleanup(), S_OK);
        const std::string file = ReadFile("ZEF.log");
        EXPECT_LE(file.size(), kLimit);
        EXPECT_GT(file.size(), kLimit - 200 - line.size());
        const size_t last = file.rfind('\n', file.size() - 2);
        ASSERT_NE(last, std::string::npos);
        EXPECT_EQ(file.compare(last + 1, 10, "Log file: "), 0) << file.substr(last + 1);
        EXPECT_NE(file.find("reached its limit of 65536 bytes"), std::string::npos);
        size_t notices = 0;
        for (size_t at = file.find("reached its limit"); at != std::string::npos;
             at = file.find("reached its limit", at + 1))
            ++notices;
        EXPECT_EQ(notices, 1u);
        EXPECT_EQ(m_Lines.size(), size_t(kLines));
        ZefSetLogFileKeepExisting(false);
        fs::remove("ZEF.log");
    }
}

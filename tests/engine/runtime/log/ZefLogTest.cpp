/*
 * Runs the log against captured debugger output, redirected stdout and stderr, and the log file,
 * checking which channels write, with what prefix, and when. The fixture resets the process-wide
 * mask before and after each case and shuts logging down, so cases can start the log in any state.
 * Cases that compare whole lines clear the captured ones after start-up, because the start line
 * has no time column and would fail the stripping helper. The final case brings the whole runtime
 * up and down and looks for objects left alive.
 */
#include "tests/engine/runtime/io/StreamTestSupport.h"

#include "engine/runtime/ZefBaseUnit.h"
#include "engine/runtime/ZefStartup.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/log/XLogColumnWriter.h"
#include "engine/runtime/log/ZefLog.h"

#include <fcntl.h>
#include <set>
#include <unistd.h>

using namespace streamtest;

namespace {

// Length of a leading "%7d | " column, 0 when the line has none.
size_t TimeColumnLength(const std::string& line)
{
    // The column is right-aligned to at least seven characters, so "     12 | x" gives 7 + 3 = 10,
    // and a wider number simply moves the bar to the right. A line too short to hold the bar
    // compares unequal and gives 0.
    size_t i = 0;
    while (i < line.size() && line[i] == ' ')
        ++i;
    size_t digits = i;
    while (i < line.size() && isdigit(static_cast<unsigned char>(line[i])))
        ++i;
    if (i == digits || i < 7 || line.compare(i, 3, " | ") != 0)
        return 0;
    return i + 3;
}

// Logging runs for each case; lines are compared without their time column.
class ZefLogTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the log and its file are gone
        // before the base cleans up.
        TempFolderTest::SetUp();
        ZefSetLogMask(kZefLogMaskAll);
    }
    void TearDown() override
    {
        // A case may have ended logging itself already (S_FALSE).
        EXPECT_TRUE(ZefSucceeded(ZefLogShutdown()));
        // The log goes down before file logging, the reverse of the order in which a case brings
        // them up.
        EXPECT_TRUE(ZefSucceeded(ZefFileLoggingCleanup()));
        ZefSetLogMask(kZefLogMaskAll);
        TempFolderTest::TearDown();
    }
    std::vector<std::string> LinesWithoutTime() const
    {
        std::vector<std::string> out;
        for (const std::string& line : m_Lines) {
            // A line without the column fails the case but does not end it. Its cut is 0, so the
            // whole line is kept and shows up in the comparison that follows.
            size_t cut = TimeColumnLength(line);
            EXPECT_GT(cut, 0u) << line;
            out.push_back(line.substr(cut));
        }
        return out;
    }
    // The order of these writes is the order of the expected lists, so changing it means changing
    // those lists as well.
    void WriteEveryChannel()
    {
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << "game info\n";
        *ZefGetLogStream(kZefLogGameSet, kZefLogWarning) << "game warning\n";
        *ZefGetLogStream(kZefLogGameSet, kZefLogError) << "game error\n";
        *ZefGetLogStream(kZefLogEngineSet, kZefLogInformation) << "engine info\n";
        *ZefGetLogStream(kZefLogEngineSet, kZefLogWarning) << "engine warning\n";
        *ZefGetLogStream(kZefLogEngineSet, kZefLogError) << "engine error\n";
    }
};

} // namespace

TEST(ZefLogMask, NamesOfTheLogSwitch)
{
    struct Case
    {
        const char* name;
        ZefResult result;
        uint32_t mask;
    };
    // The masks nest. ERROR is 4 + 16, WARN adds 2 + 32 for the warnings, and ALL adds the
    // remaining 1 + 8 for information. Lower case is accepted, as "warn" shows.
    const Case cases[] = {
        {"ALL", S_OK, 63},  {"WARN", S_OK, 54},         {"ERROR", S_OK, 20},
        {"warn", S_OK, 54}, {"NONE", E_INVALIDARG, 99}, {"", E_INVALIDARG, 99},
    };
    for (const Case& c : cases) {
        // 99 is no mask from the table. Finding it again after an unknown or empty name proves
        // that a failed lookup leaves the caller's value alone.
        uint32_t mask = 99;
        EXPECT_EQ(ZefLogMaskFromName(c.name, &mask), c.result) << c.name;
        EXPECT_EQ(mask, c.mask) << c.name;
    }
    uint32_t mask = 0;
    EXPECT_EQ(ZefLogMaskFromName(nullptr, &mask), E_POINTER);
}

TEST_F(ZefLogTest, MaskChoosesWhichChannelsReachTheDebuggerOutput)
{
    const std::string gameInfo = "game info\n", gameWarning = "***Warning : game warning\n",
                      gameError = "***Error   : game error\n", engineInfo = "+ engine info\n",
                      engineWarning = "! engine warning\n", engineError = "* engine error\n";
    struct Case
    {
        uint32_t mask;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {63, {gameInfo, gameWarning, gameError, engineInfo, engineWarning, engineError}},
        {54, {gameWarning, gameError, engineWarning, engineError}},
        {20, {gameError, engineError}},
        {0, {}},
    };
    // The log is started once and the mask then changes while it runs, so each new mask must act
    // on streams that already exist.
    ASSERT_EQ(ZefLogStartup(), S_OK);
    for (const Case& c : cases) {
        ZefSetLogMask(c.mask);
        m_Lines.clear();
        WriteEveryChannel();
        EXPECT_EQ(LinesWithoutTime(), c.expected) << "mask " << c.mask;
    }
}

TEST_F(ZefLogTest, MaskSetBeforeStartUpAppliesAtStartUp)
{
    ZefSetLogMask(20);
    ASSERT_EQ(ZefLogStartup(), S_OK);
    m_Lines.clear();
    WriteEveryChannel();
    EXPECT_EQ(LinesWithoutTime(), (std::vector<std::string>{"***Error   : game error\n", "* engine error\n"}));
    EXPECT_EQ(ZefGetLogMask(), 20u);
}

TEST_F(ZefLogTest, StartAndEndAreMarkedWithTheTime)
{
    ASSERT_EQ(ZefLogStartup(), S_OK);
    EXPECT_EQ(ZefLogStartup(), S_FALSE);
    EXPECT_TRUE(ZefIsLogRunning());
    // The second start-up returned S_FALSE and must not have written a second start line.
    ASSERT_EQ(m_Lines.size(), 1u);
    // asctime's form: "Sat Dec 12 13:19:48 2026\n"
    const std::string head = "---------------- Start log @ ";
    // Searching backwards from position 0 can match nowhere but at the start, so this is a "begins
    // with" test.
    ASSERT_EQ(m_Lines[0].rfind(head, 0), 0u) << m_Lines[0];
    std::string when = m_Lines[0].substr(head.size());
    // 24 characters of date and time plus the newline. This is an ASSERT because the fixed
    // positions read below need the full length.
    ASSERT_EQ(when.size(), 25u) << when;
    EXPECT_EQ(when[3], ' ');
    EXPECT_EQ(when.substr(13, 1) + when.substr(16, 1), "::");
    EXPECT_EQ(when.back(), '\n');
    EXPECT_EQ(ZefLogShutdown(), S_OK);
    EXPECT_EQ(ZefLogShutdown(), S_FALSE);
    ASSERT_EQ(m_Lines.size(), 2u);
    // The closing line carries the same heading as the opening one. The repeated shut-down added
    // no third line.
    EXPECT_EQ(m_Lines[1].rfind("---------------- Start log @ ", 0), 0u);
}

TEST_F(ZefLogTest, ErrorsReachTheLogFile)
{
    // File logging is set up before the log starts, so that the start line is the first thing in
    // the file.
    EXPECT_EQ(ZefFileLoggingInit(), S_OK);
    ASSERT_EQ(ZefLogStartup(), S_OK);
    // The default log stream is the game set's error channel, as its prefix in the file shows.
    EXPECT_EQ(ZefGetLog()->Printf("value %d out of range\n", 7), S_OK);
    EXPECT_EQ(ZefLogShutdown(), S_OK);
    std::string file = ReadFile("ZEF.log");
    EXPECT_NE(file.find(" | ***Error   : value 7 out of range\n"), std::string::npos) << file;
    EXPECT_EQ(file.rfind("---------------- Start log @ ", 0), 0u);
}

TEST_F(ZefLogTest, StreamsWorkBeforeStartUpAndAfterShutDown)
{
    // Before start-up the error stream writes its lines straight to stderr.
    fflush(stderr);
    int saved = dup(2);
    int capture = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(capture, 0);
    dup2(capture, 2);
    *ZefGetLog() << "early " << 1 << "\n";
    // From the redirection on, checks are EXPECTs: an ASSERT would leave the function with stderr
    // still pointing at the capture file.
    EXPECT_EQ(ZefLogStartup(), S_OK);
    EXPECT_EQ(ZefLogShutdown(), S_OK);
    *ZefGetLogStream(kZefLogEngineSet, kZefLogWarning) << "late\n";
    *ZefGetLogStream(7, kZefLogWarning) << "odd set\n";
    // Flushed before the descriptor is put back, so that buffered text lands in the capture file.
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(capture);
    // These lines have no time column, and the log's own start and end lines are absent. A set
    // number that does not exist falls back to the game error prefix, even though a warning was
    // asked for.
    EXPECT_EQ(ReadFile("stderr.txt"), "***Error   : early 1\n! late\n***Error   : odd set\n");
}

TEST_F(ZefLogTest, ConsoleStreamsWriteToStandardOutputWhateverTheMask)
{
    ZefSetLogMask(0);
    ASSERT_EQ(ZefLogStartup(), S_OK);
    m_Lines.clear();
    // Standard output is buffered, so what the test runner has already printed must leave before
    // the descriptor changes, or it would end up in the capture.
    fflush(stdout);
    int saved = dup(1);
    int capture = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(capture, 0);
    dup2(capture, 1);
    *ZefGetLogStream(kZefLogGameSet, kZefLogConsole) << "game says " << 1 << "\n";
    *ZefGetLogStream(kZefLogEngineSet, kZefLogConsole) << "engine says " << 2 << "\n";
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(capture);
    // The game console has no prefix and the engine console has "> ". Neither line gets a time
    // column.
    EXPECT_EQ(ReadFile("stdout.txt"), "game says 1\n> engine says 2\n");
    EXPECT_TRUE(m_Lines.empty()) << "the console does not reach the debugger output";
}

TEST_F(ZefLogTest, UnitColumnsNameTheUnitAfterTheChannelPrefix)
{
    ASSERT_EQ(ZefLogStartup(), S_OK);
    // The last argument decides the channel set: true gives the engine prefixes, false the game
    // ones.
    ZefUnit engineUnit("XMath", ZefMakeGuid("{00000000-0000-0000-0000-0000000000A1}"), 0, true);
    ZefUnit gameUnit("ZN", ZefMakeGuid("{00000000-0000-0000-0000-0000000000A2}"), 0, false);
    XLogColumnWriter engineColumns, gameColumns;
    engineColumns.UnitStarted(&engineUnit);
    gameColumns.UnitStarted(&gameUnit);
    m_Lines.clear();
    *engineColumns.GetStream(kZefLogError) << "matrix not invertible\n";
    *gameColumns.GetStream(kZefLogWarning) << "slow " << 3 << "\n";
    *gameColumns.GetStream(kZefLogInformation) << "ready\n";
    // The unit's name is padded to ten characters before the bar, and it follows the channel
    // prefix.
    EXPECT_EQ(LinesWithoutTime(),
              (std::vector<std::string>{"* XMath      | matrix not invertible\n", "***Warning : ZN         | slow 3\n",
                                        "ZN         | ready\n"}));
    engineColumns.UnitStopped(&engineUnit);
    EXPECT_EQ(engineColumns.GetStream(kZefLogError), ZefGetLogStream(kZefLogEngineSet, kZefLogError))
        << "a stopped unit writes to the log stream itself";
}

namespace {
void CollectReports(const char* text, void* user)
{
    // The user pointer is the string given when the hook was set, so that string must live until
    // the hook is removed.
    static_cast<std::string*>(user)->append(text);
}
} // namespace

// The whole runtime brings the log, the log file and the default storage up and takes them
// down again without leaving any of their objects alive.
TEST_F(ZefLogTest, RuntimeStartAndShutDownLeaveNoLogOrStorageObjects)
{
    ASSERT_EQ(ZefStartup(), S_OK);
    EXPECT_TRUE(ZefIsLogRunning());
    ASSERT_NE(ZefGetDefaultStorage(), nullptr);
    *ZefGetLog() << "during the run\n";
    // Every unit writes through its own column while it runs.
    m_Lines.clear();
    *ZefGetUnitLogStream(ZefUnit_XBase(), kZefLogError) << "from the runtime unit\n";
    *ZefGetUnitLogStream(ZefUnit_XBase(), kZefLogInformation) << "runtime ready\n";
    EXPECT_EQ(LinesWithoutTime(),
              (std::vector<std::string>{"* XBase      | from the runtime unit\n", "+ XBase      | runtime ready\n"}));
    std::string reports;
    // Hooked just before the shut-down, so the text holds what the shut-down reports, and unhooked
    // before the string goes out of scope.
    ZefSetErrorReportHook(&CollectReports, &reports);
    EXPECT_EQ(ZefShutdown(), S_OK);
    ZefSetErrorReportHook(nullptr, nullptr);
    EXPECT_FALSE(ZefIsLogRunning());
    // Searching with the quotes included matches a whole class name, not part of a longer one.
    for (const char* cls : {"XFileStorage", "XFileStream", "XLinePrefixStream", "XTimePrefixStream", "XMultiStream",
                            "XDebugOutputStream"})
        EXPECT_EQ(reports.find(std::string("'") + cls + "'"), std::string::npos) << reports;
    std::string file = ReadFile("ZEF.log");
    EXPECT_NE(file.find("***Error   : during the run\n"), std::string::npos) << file;
    // The file closes after the log's closing line, though the runtime unit's clean-up came first.
    EXPECT_EQ(file.rfind("---------------- Start log @ ", 0), 0u) << file;
    // The last occurrence of the heading must not be the first one at position 0, which proves
    // that a separate closing line was written.
    size_t last = file.rfind("---------------- Start log @ ");
    EXPECT_NE(last, 0u) << "the closing line is in the file too:\n" << file;
    EXPECT_EQ(file.find('\n', last), file.size() - 1) << "and it is the last line";
    EXPECT_STREQ(ZefGetLogFileName(), "") << "closed";
    EXPECT_EQ(ZefGetUnitLogStream(ZefUnit_XBase(), kZefLogError), ZefGetLogStream(kZefLogEngineSet, kZefLogError))
        << "a stopped unit writes to its set's log stream";
}

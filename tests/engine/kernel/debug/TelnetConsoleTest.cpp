/*
 * Tests the telnet console from its line editing up to a whole session. The line editor is tested
 * alone: raw bytes go in, and the echo, command lines and single keys come out. The console is one
 * per process, so a test that starts it also stops it, and several tests count the process's
 * listening sockets to see that none is left over. In the last test the main thread serves the
 * console while a second thread runs a Python client against it.
 */
#include "engine/kernel/debug/TelnetConsole.h"
#include "engine/kernel/debug/TelnetLineEditor.h"
#include "engine/kernel/net/XIp4Address.h"
#include "engine/kernel/net/XTcpConnection.h"
#include "tests/engine/kernel/debug/DebugTestSupport.h"
#include "tests/support/ErrorReportCapture.h"
#include "tests/support/RequireTool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <unistd.h>

namespace {
struct CleanCase
{
    const char* Name;
    std::string Raw;
    std::string Clean;
};

class TelnetCleaning : public testing::TestWithParam<CleanCase>
{
};

TEST_P(TelnetCleaning, Command)
{
    EXPECT_EQ(TelnetLineEditor::CleanCommand(GetParam().Raw), GetParam().Clean);
}

// Byte FF opens a telnet command: FF FD and an option is three bytes, FF FA runs up to FF F0, FF
// F1 is two, and FF FF stands for one data byte FF. A sub-negotiation without its end swallows the
// rest of the line. When adding cases, mind that a hex escape takes in every hex digit after it,
// so the next character must not be one.
INSTANTIATE_TEST_SUITE_P(
    Lines, TelnetCleaning,
    testing::Values(CleanCase{"Plain", "break 12", "break 12"}, CleanCase{"Backspace", "ab\bc", "ac"},
                    CleanCase{"BackspaceAtStart", "\b\bx", "x"}, CleanCase{"LineFeedOfTheLineEnd", "\nstep", "step"},
                    CleanCase{"OptionCommand", "a\xff\xfd\x01z", "az"},
                    CleanCase{"SubNegotiation", "a\xff\xfa\x18\x01xyz\xff\xf0z", "az"},
                    CleanCase{"UnterminatedSubNegotiation", "a\xff\xfa\x18rest", "a"},
                    CleanCase{"DoubledIac", "a\xff\xffz", "a\xffz"}, CleanCase{"TwoByteCommand", "a\xff\xf1z", "az"},
                    CleanCase{"IacAtEnd", "a\xff", "a"}),
    [](const testing::TestParamInfo<CleanCase>& info) { return std::string(info.param.Name); });

// Answers only the echo of these bytes, not of earlier calls.
std::string Feed(TelnetLineEditor& editor, const std::string& bytes)
{
    std::string echo;
    editor.Receive(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()), &echo);
    return echo;
}

TEST(TelnetLineEditor, CommandsKeysAndOverflow)
{
    TelnetLineEditor editor;
    EXPECT_EQ(Feed(editor, "ab\bc\rnext"), "ab\bc\r\nnext") << "a carriage return is echoed with a line feed";
    // The answer tells whether input was lost, not whether a command was found: it is false here
    // with "ac" waiting, and true below for the cut and the dropped line. HasCommand tells whether
    // there is a command.
    EXPECT_FALSE(editor.TakeCommand());
    ASSERT_TRUE(editor.HasCommand());
    EXPECT_EQ(editor.PopCommand(), "ac");
    EXPECT_FALSE(editor.TakeCommand()) << "no carriage return yet";
    EXPECT_FALSE(editor.HasCommand());
    // Keys skip whole telnet commands; half a command waits for the rest.
    editor.Clear();
    // In order: an option command, k, a sub-negotiation, m, a doubled FF that reads as key 255, z,
    // and the first two bytes of an option command. That last piece gives key 0 but stays in the
    // buffer, so HasInput is still true.
    Feed(editor, "\xff\xfb\x01k\xff\xfa\x18x\xff\xf0m\xff\xffz\xff\xfd");
    EXPECT_EQ(editor.GetKey(), 'k');
    EXPECT_EQ(editor.GetKey(), 'm');
    EXPECT_EQ(editor.GetKey(), 255);
    EXPECT_EQ(editor.GetKey(), 'z');
    EXPECT_EQ(editor.GetKey(), 0);
    EXPECT_TRUE(editor.HasInput());
    // 300 characters before Enter: the first 255 are the command, and the client is told.
    editor.Clear();
    Feed(editor, std::string(300, 'x') + "\r");
    EXPECT_TRUE(editor.TakeCommand());
    EXPECT_EQ(editor.PopCommand(), std::string(255, 'x'));
    // A full buffer without a line end is dropped as a whole.
    editor.Clear();
    // Only the 8192 bytes that fit are echoed; the other 808 are not taken.
    EXPECT_EQ(Feed(editor, std::string(9000, 'y')).size(), 8192u);
    EXPECT_EQ(editor.GetFreeSpace(), 0u);
    EXPECT_TRUE(editor.TakeCommand());
    EXPECT_FALSE(editor.HasInput());
    EXPECT_FALSE(editor.HasCommand());
    // Byte 3 is Ctrl+C, which is noticed without waiting for Enter.
    Feed(editor, "ab\x03");
    EXPECT_TRUE(editor.HasInterrupt());
}

TEST(TelnetConsole, NothingHappensWhileStopped)
{
    EXPECT_FALSE(ZefTelnetIsStarted());
    EXPECT_EQ(ZefTelnetRegisterScreen("x"), -1);
    EXPECT_FALSE(ZefTelnetHasCommand(0));
    EXPECT_EQ(ZefTelnetGetCommand(0), nullptr);
    EXPECT_EQ(ZefTelnetGetKey(0), 0);
    ZefTelnetPrintLine(0, "ignored", 9);
    EXPECT_EQ(OwnListeningTcpSockets(), 0);
}

TEST(TelnetConsole, ScreensAndTextBuilding)
{
    ASSERT_TRUE(ZefTelnetStartAt(0x0100007Fu, 0));
    EXPECT_FALSE(ZefTelnetStartAt(0x0100007Fu, 0)) << "already started";
    EXPECT_EQ(OwnListeningTcpSockets(), 1);
    int slots[kTelnetSlots];
    for (int i = 0; i < kTelnetSlots; ++i)
        slots[i] = ZefTelnetRegisterScreen(("screen " + std::to_string(i)).c_str());
    EXPECT_EQ(slots[0], 0);
    EXPECT_EQ(slots[15], 15);
    EXPECT_EQ(ZefTelnetRegisterScreen("one too many"), -1);
    ZefTelnetUnregisterScreen(3);
    // The freed slot is given out again, and a title of 300 characters is accepted.
    EXPECT_EQ(ZefTelnetRegisterScreen(std::string(300, 'n').c_str()), 3);
    EXPECT_FALSE(ZefTelnetIsConnected(3));
    // Slots run from 0 to 15, so 16 is the first number out of range; it is answered with false.
    EXPECT_FALSE(ZefTelnetHasCommand(16));
    ZefTelnetStop();
    EXPECT_EQ(OwnListeningTcpSockets(), 0);

    std::string out;
    ZefTelnetAppendText(out, "a\nb\r\nc", 1);
    // Colour 1 becomes code 31. The bare line feed gains a carriage return, the one that already
    // has it is left alone, and the colour is reset at the end.
    EXPECT_EQ(out, "\033[1;31ma\r\nb\r\nc\033[m");
    out.clear();
    ZefTelnetAppendCursorPos(out, 4, 9);
    // Column 4 and row 9 count from zero, while the terminal wants the row first and counts from
    // one.
    EXPECT_EQ(out, "\033[10;5H");
}

// A port another listener holds leaves no console that only seems to be started.
TEST(TelnetConsole, ATakenPortStartsNoConsole)
{
    ASSERT_TRUE(ZefTelnetStartAt(0x0100007Fu, 0));
    // A port the system has just given out is a good one to take again after the stop, with no
    // fixed number in the test.
    const uint16_t taken = ZefTelnetGetPort();
    ASSERT_NE(taken, 0);
    ErrorReportCapture errors;
    EXPECT_FALSE(ZefTelnetStartAt(0x0100007Fu, taken)) << "already started";
    ZefTelnetStop();
    // Someone else's listener on that port now: the console refuses it, and a free port still works.
    ZefPtr<XTcpConnection> other = XTcpConnection::Create();
    ZefPtr<XIp4Address> address = XIp4Address::Create();
    address->Set(0x0100007Fu, taken);
    ASSERT_EQ(other->Listen(address.Get()), S_OK);
    EXPECT_FALSE(ZefTelnetStartAt(0x0100007Fu, taken));
    EXPECT_GE(errors.Count(), 1);
    // The one socket is the other listener's; the failed start left none of its own.
    EXPECT_EQ(OwnListeningTcpSockets(), 1);
    EXPECT_TRUE(ZefTelnetStartAt(0x0100007Fu, 0));
    ZefTelnetStop();
    (void)other->Disconnect();
}

TEST(TelnetConsole, PythonSession)
{
    ZEF_REQUIRE(HaveTool("python3"), "python3 is not installed");
    ASSERT_TRUE(ZefTelnetStartAt(0x0100007Fu, 0));
    const int slot = ZefTelnetRegisterScreen("Test screen");
    ASSERT_EQ(slot, 0);
    // Written by the client thread and polled by the main one, hence atomic. The output needs no
    // lock because it is read only after the join.
    std::atomic<bool> done{false};
    std::string output;
    std::thread client([&] {
        output = RunCommand(std::string("python3 ") + ZEF_TELNET_SESSION + " " + std::to_string(ZefTelnetGetPort()));
        done = true;
    });
    // The main thread's part: serve the console, and answer every command line of the screen.
    for (int i = 0; i < 6000 && !done; ++i) {
        ZefTelnetServeClients();
        while (ZefTelnetHasCommand(slot)) {
            const char* line = ZefTelnetGetCommand(slot);
            ZefTelnetPrintLine(slot, (std::string("GOT:[") + (line ? line : "") + "]").c_str(), kTelnetResetColour);
        }
        ::usleep(5000);
    }
    client.join();
    ZefTelnetStop();
    EXPECT_NE(output.find("DONE"), std::string::npos) << output;
    EXPECT_EQ(output.find("FAIL"), std::string::npos) << output;
    // Each check is looked for by name, so one the script never reached is noticed too. The line
    // end after "OK seventeenth" keeps "OK seventeenth closed" from matching in its place.
    for (const char* check :
         {"OK options", "OK menu", "OK attach", "OK backspace", "OK overflow", "OK cut", "OK negotiation",
          "OK interrupt", "OK seventeenth\n", "OK seventeenth closed", "OK goodbye"})
        EXPECT_NE(output.find(check), std::string::npos) << check << "\n" << output;
}
} // namespace

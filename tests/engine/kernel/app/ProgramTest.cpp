// The built program as a user meets it, on the X display the tests run under: it opens its
// 800 x 600 window and draws frames; a second copy started meanwhile gives up after its
// retries and says why; closing the window ends the program cleanly, losing the X server ends it
// at once. Skips without a display.
#include "engine/platform/window/PlatDisplayLoss.h"
#include "tests/engine/kernel/app/AppTestSupport.h"
#include "tests/engine/kernel/app/PrivateXServer.h"
#include "tests/engine/kernel/app/X11Probe.h"
#include "tests/support/RequireTool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A quiet machine's bound stretched by BRANTLE_DRIVE_PATIENCE (1 to 100, 5 when unset), as the
// drive tests' are: the sanitized program on a busy core takes half a minute and more to open its
// window. The bounds only decide when a test gives up; a passing one waits for the program.
std::chrono::milliseconds Patient(std::chrono::milliseconds quiet)
{
    double factor = 5.0;
    if (const char* text = std::getenv("BRANTLE_DRIVE_PATIENCE"); text != nullptr && text[0] != '\0') {
        char* end = nullptr;
        const double asked = std::strtod(text, &end);
        if (end != text && *end == '\0' && asked >= 1.0 && asked <= 100.0)
            factor = asked;
    }
    return std::chrono::milliseconds(static_cast<int64_t>(double(quiet.count()) * factor));
}

// Starts the program in folder with its own lock folder and user folder ("state"); output goes
// to files there. It shows its window on the display named, or on DISPLAY's.
pid_t StartProgram(const ScratchFolder& folder, const std::string& tag, const char* option = nullptr,
                   const char* display = nullptr)
{
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    if (chdir(folder.Path().c_str()) != 0)
        _exit(126);
    if (display != nullptr)
        setenv("DISPLAY", display, 1);
    setenv("XDG_RUNTIME_DIR", folder.Path().c_str(), 1);
    setenv("ZEF_USER_DIR", (folder.Path() + "/state").c_str(), 1);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    unsetenv("SDL_VIDEODRIVER");
    const int out = open((tag + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open((tag + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out >= 0)
        dup2(out, 1);
    if (err >= 0)
        dup2(err, 2);
    execl(ZEF_BRANTLE, ZEF_BRANTLE, "/W:800", option, static_cast<char*>(nullptr));
    _exit(127);
}

// Waits for the process to end; -1 when it did not end in time (it is then killed).
int WaitForExit(pid_t pid, std::chrono::milliseconds limit)
{
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The program's window once it shows (at most 30 s, stretched); 0 when it does not, the program then ended.
unsigned long WaitForWindow(X11Probe& probe, pid_t program, int& width, int& height)
{
    unsigned long window = 0;
    for (auto end = Clock::now() + Patient(std::chrono::seconds(30)); !window && Clock::now() < end;) {
        window = probe.FindWindowOfProcess(program, width, height);
        if (!window)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!window)
        WaitForExit(program, std::chrono::milliseconds(0));
    return window;
}

TEST(ProgramTest, OneCopyRunsInItsWindowUntilTheWindowCloses)
{
    ZEF_REQUIRE(std::getenv("DISPLAY"), "no X display");
    X11Probe probe;
    ZEF_REQUIRE(probe.IsOpen(), "the X display cannot be opened");

    ScratchFolder folder;
    folder.Write("Default.cfg", "/H:600 /BOGUS //FS\n");
    const pid_t first = StartProgram(folder, folder.Path() + "/first");
    ASSERT_GT(first, 0);

    int width = 0, height = 0;
    const unsigned long window = WaitForWindow(probe, first, width, height);
    ASSERT_NE(window, 0u) << "no window appeared; the program said:\n" << ReadFile(folder.Path() + "/first.err");
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);

    // The frames clear the window to the renderer's default clear colour, opaque black (the game
    // has no scene yet).
    bool drawn = false;
    uint8_t r = 255, g = 255, b = 255;
    for (auto end = Clock::now() + Patient(std::chrono::seconds(10)); !drawn && Clock::now() < end;) {
        drawn = probe.ReadPixel(window, 400, 300, r, g, b) && r <= 3 && g <= 3 && b <= 3;
        if (!drawn)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(drawn) << "pixel " << int(r) << "," << int(g) << "," << int(b);

    // A second copy waits for the first for five seconds, then ends with a failure and says why,
    // on its error output and in a log of its own (the first copy keeps ZEF.log).
    const auto secondStart = Clock::now();
    const pid_t second = StartProgram(folder, folder.Path() + "/second");
    ASSERT_GT(second, 0);
    EXPECT_EQ(WaitForExit(second, Patient(std::chrono::seconds(30))), 2);
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - secondStart);
    EXPECT_GE(waited.count(), 4500);
    const std::string secondSaid = ReadFile(folder.Path() + "/second.err");
    EXPECT_EQ(secondSaid.find("Start log"), std::string::npos) << "the second copy started the engine";
    const std::string why =
        "Another copy of the program is running (it holds " + folder.Path() + "/zef-Vorple%21.lock); this copy ends.\n";
    EXPECT_NE(secondSaid.find(why), std::string::npos) << secondSaid;
    EXPECT_NE(ReadFile(folder.Path() + "/state/ZEF1.log").find(why), std::string::npos);

    ASSERT_TRUE(probe.RequestClose(window));
    EXPECT_EQ(WaitForExit(first, Patient(std::chrono::seconds(20))), 0);
    const std::string errors = ReadFile(folder.Path() + "/first.err");
    EXPECT_NE(errors.find("Unrecognised command line parameter /BOGUS"), std::string::npos) << errors;
}

// With "/SHOWOVERLAY" the program draws its on-screen text (the frame rate and statistics lines)
// with the debug font the build made into its data folder, at the window's top left.
TEST(ProgramTest, TheOverlayShowsItsTextWithTheBuiltFont)
{
    ZEF_REQUIRE(std::getenv("DISPLAY"), "no X display");
    X11Probe probe;
    ZEF_REQUIRE(probe.IsOpen(), "the X display cannot be opened");

    ScratchFolder folder;
    std::error_code error;
    // A copy: the program refuses a data folder that is a link leading elsewhere.
    std::filesystem::copy(ZEF_BUILT_DATA, folder.Path() + "/Data", std::filesystem::copy_options::recursive, error);
    ASSERT_FALSE(error) << error.message();
    const pid_t program = StartProgram(folder, folder.Path() + "/overlay", "/SHOWOVERLAY");
    ASSERT_GT(program, 0);

    int width = 0, height = 0;
    const unsigned long window = WaitForWindow(probe, program, width, height);
    ASSERT_NE(window, 0u) << "no window appeared; the program said:\n" << ReadFile(folder.Path() + "/overlay.err");
    // Text pixels are the overlay's colour over the black frame: red with some blue. The first
    // frames may show only part of the text, so the count is taken until it is whole.
    int lit = 0;
    for (auto end = Clock::now() + Patient(std::chrono::seconds(30)); lit <= 20 && Clock::now() < end;) {
        lit = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 96; ++x) {
                uint8_t r = 0, g = 0, b = 0;
                if (probe.ReadPixel(window, x, y, r, g, b) && r > 64 && g < 32 && b > 16)
                    ++lit;
            }
    }
    EXPECT_GT(lit, 20) << "no text at the top left; the program said:\n" << ReadFile(folder.Path() + "/overlay.err");
    // Far from the text the frame stays black.
    uint8_t r = 255, g = 255, b = 255;
    EXPECT_TRUE(probe.ReadPixel(window, 400, 500, r, g, b) && r <= 3 && g <= 3 && b <= 3);

    ASSERT_TRUE(probe.RequestClose(window));
    EXPECT_EQ(WaitForExit(program, Patient(std::chrono::seconds(20))), 0);
    const std::string errors = ReadFile(folder.Path() + "/overlay.err");
    EXPECT_EQ(errors.find("font.tga"), std::string::npos) << errors;
}

// The X server going away under the running program ends it at once with one line that says so:
// no static destructor runs under the threads that still use the engine (the sanitizers report
// such a use), and the exit code tells it from an orderly end.
TEST(ProgramTest, LosingTheXServerEndsTheProgramAtOnceSayingSo)
{
    PrivateXServer server;
    ZEF_REQUIRE(server.IsRunning(), "Xvfb is not installed or did not start");

    ScratchFolder folder;
    const pid_t program = StartProgram(folder, folder.Path() + "/lost", nullptr, server.Display().c_str());
    ASSERT_GT(program, 0);
    unsigned long window = 0;
    bool drawn = false;
    {
        X11Probe probe(server.Display().c_str()); // closed before the server goes
        ASSERT_TRUE(probe.IsOpen()) << server.Display();
        int width = 0, height = 0;
        window = WaitForWindow(probe, program, width, height);
        // A frame drawn (the window cleared to black), so the server goes while the program is well in its run.
        uint8_t r = 255, g = 255, b = 255;
        for (auto end = Clock::now() + Patient(std::chrono::seconds(10)); window && !drawn && Clock::now() < end;) {
            drawn = probe.ReadPixel(window, 400, 300, r, g, b) && r <= 3 && g <= 3 && b <= 3;
            if (!drawn)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    ASSERT_NE(window, 0u) << "no window appeared; the program said:\n" << ReadFile(folder.Path() + "/lost.err");
    ASSERT_TRUE(drawn) << "no frame drawn; the program said:\n" << ReadFile(folder.Path() + "/lost.err");

    server.Kill();
    const int code = WaitForExit(program, Patient(std::chrono::seconds(20)));
    const std::string said = ReadFile(folder.Path() + "/lost.err");
    EXPECT_EQ(code, kPlatDisplayLostExitCode) << said;
    EXPECT_NE(said.find("X display connection lost: the program ends at once\n"), std::string::npos) << said;
    EXPECT_EQ(said.find("runtime error"), std::string::npos) << said;
    EXPECT_EQ(said.find("Sanitizer"), std::string::npos) << said;
}

} // namespace

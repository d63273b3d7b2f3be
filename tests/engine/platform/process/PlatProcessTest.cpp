/*
 * Checks the process layer against the real system. Ids and names are compared with what POSIX
 * calls report, signals are raised in the test program itself, and the immediate exit runs in a
 * forked child whose status the parent reads. The filter tests start ordinary programs such as cat
 * and sleep.
 */
#include "engine/platform/process/PlatProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
std::atomic<int> sTerminateCalls{0};
void CountTerminate()
{
    ++sTerminateCalls;
}

[[noreturn]] void ExitHandlersMustNotRun()
{
    // If PlatExitNow ran exit handlers, the child would end with 99 instead of 7.
    _exit(99);
}
void AtExitMarker()
{
    ExitHandlersMustNotRun();
}
} // namespace

TEST(PlatProcess, ProcessIdAndExecutableNameAreThisProgram)
{
    EXPECT_EQ(PlatProcessId(), uint32_t(getpid()));
    const std::string path = PlatExecutablePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    const std::string name = "/test_platform_process";
    // Without this check a shorter path would make the unsigned subtraction below wrap around.
    ASSERT_GE(path.size(), name.size());
    EXPECT_EQ(path.substr(path.size() - name.size()), name);
}

TEST(PlatProcess, UserNameIsTheLoginOfThisUser)
{
    const passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr) << "the test user has no account entry";
    EXPECT_EQ(PlatUserName(), entry->pw_name);
}

TEST(PlatProcess, InterruptAndTerminationCallTheHandlerInsteadOfEnding)
{
    sTerminateCalls = 0;
    PlatSetTerminateHandler(&CountTerminate);
    raise(SIGTERM);
    raise(SIGINT);
    EXPECT_EQ(sTerminateCalls.load(), 2);
    // Back to the defaults, so that a later interrupt ends the test program again.
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
}

TEST(PlatProcess, ExitNowEndsWithTheCodeAndSkipsExitHandlers)
{
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::atexit(&AtExitMarker);
        PlatExitNow(7);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
}

TEST(PlatProcess, AFilterGetsItsInputAndGivesItsOutput)
{
    const char* const cat[] = {"cat", nullptr};
    std::string output;
    // Writing all of it before reading any output would block: cat stops reading once its own
    // output pipe is full.
    const std::string input(100000, 'x'); // more than a pipe holds at once
    EXPECT_TRUE(PlatRunFilter(cat, input, &output, 10000, 1 << 20));
    EXPECT_EQ(output, input);
    EXPECT_FALSE(PlatRunFilter(cat, input, &output, 10000, 1000)); // more output than allowed
    const char* const failing[] = {"false", nullptr};
    EXPECT_FALSE(PlatRunFilter(failing, "", &output, 10000, 100));
    const char* const missing[] = {"no-such-program-zef", nullptr};
    EXPECT_FALSE(PlatRunFilter(missing, "", &output, 10000, 100));
    EXPECT_TRUE(PlatFindProgram("cat"));
    EXPECT_FALSE(PlatFindProgram("no-such-program-zef"));
    EXPECT_FALSE(PlatFindProgram("../cat"));
}

TEST(PlatProcess, AFilterThatRunsTooLongIsEnded)
{
    const char* const slow[] = {"sleep", "10", nullptr};
    std::string output;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(PlatRunFilter(slow, "", &output, 100, 100));
    // The sleep takes 10 seconds, so finishing within 5 shows that the filter was ended early.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

#include "engine/platform/process/PlatProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
std::atomic<int> sTerminateCalls{0};
void CountTerminate() { ++sTerminateCalls; }

[[noreturn]] void ExitHandlersMustNotRun() { _exit(99); }
void AtExitMarker() { ExitHandlersMustNotRun(); }
} // namespace

TEST(PlatProcess, ProcessIdAndExecutableNameAreThisProgram)
{
    EXPECT_EQ(PlatProcessId(), uint32_t(getpid()));
    const std::string path = PlatExecutablePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    const std::string name = "/test_platform_process";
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

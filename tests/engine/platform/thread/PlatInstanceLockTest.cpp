#include "engine/platform/thread/PlatInstanceLock.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {
std::string UniqueName(const char* stem) { return std::string(stem) + "-" + std::to_string(getpid()); }
}

TEST(PlatInstanceLock, SecondHolderIsRefusedWhileFirstHoldsIt)
{
    std::string name = UniqueName("LockTest");
    PlatInstanceLock first, second;
    ASSERT_TRUE(first.TryLock(name.c_str()));
    EXPECT_FALSE(second.TryLock(name.c_str()));
    EXPECT_FALSE(second.IsHeld());
    first.Unlock();
    EXPECT_TRUE(second.TryLock(name.c_str()));
}

TEST(PlatInstanceLock, AnotherProcessIsRefused)
{
    std::string name = UniqueName("LockTestProcess");
    PlatInstanceLock first;
    ASSERT_TRUE(first.TryLock(name.c_str()));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PlatInstanceLock other;
        _exit(other.TryLock(name.c_str()) ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child process got the lock";
}

TEST(PlatInstanceLock, ReleasedWhenHolderIsDestroyed)
{
    std::string name = UniqueName("LockTestScope");
    {
        PlatInstanceLock scoped;
        ASSERT_TRUE(scoped.TryLock(name.c_str()));
    }
    PlatInstanceLock next;
    EXPECT_TRUE(next.TryLock(name.c_str()));
}

TEST(PlatInstanceLock, NamesCannotLeaveTheLockFolder)
{
    std::string path = PlatInstanceLock::LockPathFor("../etc/Vorple!");
    EXPECT_EQ(path.find("/../"), std::string::npos);
    EXPECT_NE(path.find("zef-%2E%2E%2Fetc%2FVorple%21.lock"), std::string::npos);
}

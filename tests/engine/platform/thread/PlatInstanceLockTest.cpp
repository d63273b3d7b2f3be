#include "engine/platform/thread/PlatInstanceLock.h"

#include "engine/platform/fs/PlatPaths.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RequireTool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Outcome = PlatInstanceLock::Outcome;

// Each test gets a private folder of its own as $XDG_RUNTIME_DIR, removed afterwards: no lock
// file is ever left in a shared folder.
class PlatInstanceLockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/zef_lock_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        m_hadRuntime = old != nullptr;
        m_oldRuntime = old != nullptr ? old : "";
        setenv("XDG_RUNTIME_DIR", m_dir.c_str(), 1);
    }
    void TearDown() override
    {
        if (m_hadRuntime)
            setenv("XDG_RUNTIME_DIR", m_oldRuntime.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        std::filesystem::remove_all(m_dir);
    }
    bool FolderIsEmpty(const std::string& folder) const { return std::filesystem::is_empty(folder); }

    std::string m_dir;
    bool m_hadRuntime = false;
    std::string m_oldRuntime;
};

} // namespace

TEST_F(PlatInstanceLockTest, SecondHolderIsRefusedWhileFirstHoldsIt)
{
    PlatInstanceLock first, second;
    ASSERT_EQ(first.TryLock("LockTest", nullptr), Outcome::Taken);
    EXPECT_EQ(first.GetPath(), m_dir + "/zef-LockTest.lock");
    EXPECT_EQ(second.TryLock("LockTest", nullptr), Outcome::HeldElsewhere);
    EXPECT_FALSE(second.IsHeld());
    first.Unlock();
    EXPECT_EQ(second.TryLock("LockTest", nullptr), Outcome::Taken);
}

TEST_F(PlatInstanceLockTest, AnotherProcessIsRefused)
{
    PlatInstanceLock first;
    ASSERT_EQ(first.TryLock("LockTestProcess", nullptr), Outcome::Taken);
    const int code = RunInChild(10, [] {
        PlatInstanceLock other;
        return other.TryLock("LockTestProcess", nullptr) == Outcome::HeldElsewhere ? 0 : 1;
    });
    EXPECT_EQ(code, 0) << "the child process got the lock";
}

// The holder removes its file as it lets go, also when it is destroyed.
TEST_F(PlatInstanceLockTest, NoLockFileIsLeftBehind)
{
    {
        PlatInstanceLock scoped;
        ASSERT_EQ(scoped.TryLock("LockTestScope", nullptr), Outcome::Taken);
        EXPECT_FALSE(FolderIsEmpty(m_dir));
    }
    EXPECT_TRUE(FolderIsEmpty(m_dir));
    PlatInstanceLock next;
    EXPECT_EQ(next.TryLock("LockTestScope", nullptr), Outcome::Taken);
    next.Unlock();
    EXPECT_TRUE(FolderIsEmpty(m_dir));
}

TEST_F(PlatInstanceLockTest, NamesCannotLeaveTheLockFolder)
{
    std::string path = PlatInstanceLock::LockPathFor("/run/x", "../etc/Vorple!");
    EXPECT_EQ(path, "/run/x/zef-%2E%2E%2Fetc%2FVorple%21.lock");
}

// A runtime folder others may write into (or that is missing) is never used: the lock goes to
// the private fallback folder, and without one it is refused with a reason.
TEST_F(PlatInstanceLockTest, OnlyAPrivateFolderHoldsTheLock)
{
    const std::string shared = m_dir + "/shared";
    const std::string own = m_dir + "/own";
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(mkdir(own.c_str(), 0700), 0);
    ASSERT_EQ(symlink(own.c_str(), (m_dir + "/link").c_str()), 0);
    for (const std::string& runtime : {shared, std::string("relative"), m_dir + "/missing", m_dir + "/link"}) {
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        PlatInstanceLock lock;
        ASSERT_EQ(lock.TryLock("LockTestFolder", own.c_str()), Outcome::Taken) << runtime;
        EXPECT_EQ(lock.GetPath(), own + "/zef-LockTestFolder.lock") << runtime;
        lock.Unlock();
        PlatInstanceLock refused;
        EXPECT_EQ(refused.TryLock("LockTestFolder", shared.c_str()), Outcome::Failed) << runtime;
        EXPECT_EQ(refused.GetPath(), "");
    }
    EXPECT_TRUE(FolderIsEmpty(shared));
    EXPECT_TRUE(FolderIsEmpty(own));
}

// A lock file that another user made first in a shared folder (as /tmp was) cannot keep this
// user's copy from running: the lock lives where only this user writes.
TEST_F(PlatInstanceLockTest, ALockFileOfAnotherUserInASharedFolderDoesNotBlock)
{
    ZEF_REQUIRE(geteuid() == 0, "making files of other users needs root");
    const std::string shared = m_dir + "/tmp";
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(chmod(m_dir.c_str(), 0755), 0);
    // The other user's file, locked by that user.
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        const int fd = open((shared + "/zef-LockTestUser.lock").c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        if (fd < 0 || flock(fd, LOCK_EX) != 0)
            _exit(3);
        char ready = 'r';
        (void)!write(pipeEnds[1], &ready, 1);
        pause();
        _exit(0);
    }
    char ready = 0;
    ASSERT_EQ(read(pipeEnds[0], &ready, 1), 1) << "the other user's lock was not made";
    // This user (another id again), whose runtime folder is the shared one.
    const std::string own = m_dir + "/own";
    ASSERT_EQ(mkdir(own.c_str(), 0700), 0);
    ASSERT_EQ(chown(own.c_str(), 65533, 65533), 0);
    const int code = RunInChild(10, [&] {
        if (setgid(65533) != 0 || setuid(65533) != 0)
            return 2;
        setenv("XDG_RUNTIME_DIR", shared.c_str(), 1);
        PlatInstanceLock lock;
        const bool taken = lock.TryLock("LockTestUser", own.c_str()) == Outcome::Taken;
        lock.Unlock();
        return taken ? 0 : 1;
    });
    kill(other, SIGTERM);
    waitpid(other, nullptr, 0);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    EXPECT_EQ(code, 0) << "another user's lock file kept this copy from its lock";
    EXPECT_TRUE(FolderIsEmpty(own));
}

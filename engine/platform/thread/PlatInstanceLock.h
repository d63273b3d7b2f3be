#pragma once
#include <string>

// A named lock held by at most one process at a time (the program's single-instance rule).
// Realised as flock() on a file named after the lock in a folder only this user can write
// (PlatPrivateRuntimeFolder: $XDG_RUNTIME_DIR, else the fallback folder the caller names, the
// user's state folder), never a shared folder such as /tmp where another user could make the
// file first. The holder removes the file when it lets go.
class PlatInstanceLock
{
public:
    enum class Outcome
    {
        Taken,         // this object holds the lock
        HeldElsewhere, // another holder has it
        Failed,        // no private folder, or the file cannot be made or opened (errno says why)
    };

    PlatInstanceLock() = default;
    ~PlatInstanceLock();
    PlatInstanceLock(const PlatInstanceLock&) = delete;
    PlatInstanceLock& operator=(const PlatInstanceLock&) = delete;

    // Never blocks. fallbackFolder (null for none) is used when $XDG_RUNTIME_DIR is unset or not
    // private to the user.
    Outcome TryLock(const char* name, const char* fallbackFolder);
    void Unlock();
    bool IsHeld() const { return m_fd >= 0; }
    // The lock file of the last TryLock ("" when no private folder was found).
    const std::string& GetPath() const { return m_path; }

    // The lock file of a name in a folder; the name is escaped (PlatEscapeFileName), so it can
    // never reach outside the folder.
    static std::string LockPathFor(const std::string& folder, const char* name);

private:
    int m_fd = -1;
    std::string m_path;
};

#pragma once
#include <string>

// A named lock held by at most one process at a time (the program's single-instance rule).
// Realised as flock() on a file named after the lock in $XDG_RUNTIME_DIR (or /tmp).
class PlatInstanceLock
{
public:
    PlatInstanceLock() = default;
    ~PlatInstanceLock();
    PlatInstanceLock(const PlatInstanceLock&) = delete;
    PlatInstanceLock& operator=(const PlatInstanceLock&) = delete;

    // True when this object now holds the lock; false when another holder has it
    // or the lock file cannot be opened. Never blocks.
    bool TryLock(const char* name);
    void Unlock();
    bool IsHeld() const { return m_fd >= 0; }

    // The lock file used for a name: characters outside [A-Za-z0-9_-] are written as %XX,
    // so a name can never reach outside the lock folder.
    static std::string LockPathFor(const char* name);

private:
    int m_fd = -1;
};

#include "engine/platform/thread/PlatInstanceLock.h"

#include "engine/platform/fs/PlatPaths.h"
#include "engine/platform/fs/PlatRegularFile.h"

#include <cerrno>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

PlatInstanceLock::~PlatInstanceLock()
{
    Unlock();
}

std::string PlatInstanceLock::LockPathFor(const std::string& folder, const char* name)
{
    return folder + "/zef-" + PlatEscapeFileName(name) + ".lock";
}

PlatInstanceLock::Outcome PlatInstanceLock::TryLock(const char* name, const char* fallbackFolder)
{
    if (m_fd >= 0)
        return Outcome::Taken;
    const std::string folder = PlatPrivateRuntimeFolder(fallbackFolder);
    if (folder.empty()) {
        m_path.clear();
        errno = EACCES;
        return Outcome::Failed;
    }
    m_path = LockPathFor(folder, name);
    // A holder removes the file as it lets go: a file locked just after that is no longer the
    // one at the name, and the next try takes the new one.
    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = PlatOpenRegularFile(m_path.c_str(), kPlatOpenRead | kPlatOpenWrite | kPlatOpenCreate |
                                                         kPlatOpenNoLink | kPlatOpenPrivate);
        if (fd < 0)
            return Outcome::Failed;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const bool held = errno == EWOULDBLOCK;
            close(fd);
            return held ? Outcome::HeldElsewhere : Outcome::Failed;
        }
        struct stat opened = {}, named = {};
        if (fstat(fd, &opened) == 0 && lstat(m_path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
            opened.st_ino == named.st_ino) {
            m_fd = fd;
            return Outcome::Taken;
        }
        close(fd);
    }
    errno = EAGAIN;
    return Outcome::Failed;
}

void PlatInstanceLock::Unlock()
{
    if (m_fd < 0)
        return;
    // Removed while still locked, so no one can take a file that is about to go.
    unlink(m_path.c_str());
    flock(m_fd, LOCK_UN);
    close(m_fd);
    m_fd = -1;
}

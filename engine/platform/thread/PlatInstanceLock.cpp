#include "engine/platform/thread/PlatInstanceLock.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

PlatInstanceLock::~PlatInstanceLock() { Unlock(); }

std::string PlatInstanceLock::LockPathFor(const char* name)
{
    const char* dir = getenv("XDG_RUNTIME_DIR");
    std::string path = (dir && dir[0] == '/') ? dir : "/tmp";
    path += "/zef-";
    for (const char* p = name; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (plain) {
            path += char(c);
        } else {
            char hex[4];
            snprintf(hex, sizeof hex, "%%%02X", c);
            path += hex;
        }
    }
    path += ".lock";
    return path;
}

bool PlatInstanceLock::TryLock(const char* name)
{
    if (m_fd >= 0)
        return true;
    std::string path = LockPathFor(name);
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void PlatInstanceLock::Unlock()
{
    if (m_fd < 0)
        return;
    flock(m_fd, LOCK_UN);
    close(m_fd);
    m_fd = -1;
}

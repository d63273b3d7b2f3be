#include "engine/platform/fs/PlatFile.h"

#include "engine/platform/fs/PlatRegularFile.h"

#include <cerrno>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

PlatFile::~PlatFile()
{
    Close();
}

bool PlatFile::CreateNew(const char* path)
{
    Close();
    m_fd = PlatOpenRegularFile(path, kPlatOpenWrite | kPlatOpenCreate | kPlatOpenExclusive);
    return m_fd >= 0;
}

bool PlatFile::OpenForAppend(const char* path, bool create)
{
    Close();
    m_fd =
        PlatOpenRegularFile(path, kPlatOpenWrite | kPlatOpenAppend | kPlatOpenNoLink | (create ? kPlatOpenCreate : 0u));
    return m_fd >= 0;
}

bool PlatFile::TryLock()
{
    return m_fd >= 0 && flock(m_fd, LOCK_EX | LOCK_NB) == 0;
}

bool PlatFile::GetRegularSize(uint64_t& size) const
{
    struct stat st = {};
    if (m_fd < 0 || fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    size = uint64_t(st.st_size);
    return true;
}

bool PlatFile::Truncate(uint64_t length)
{
    return m_fd >= 0 && ftruncate(m_fd, off_t(length)) == 0;
}

bool PlatFile::WriteAll(const void* data, size_t size)
{
    if (m_fd < 0)
        return false;
    const uint8_t* next = static_cast<const uint8_t*>(data);
    while (size > 0) {
        ssize_t n = write(m_fd, next, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        next += n;
        size -= size_t(n);
    }
    return true;
}

bool PlatFile::Sync()
{
    return m_fd >= 0 && fsync(m_fd) == 0;
}

bool PlatFile::Close()
{
    if (m_fd < 0)
        return true;
    int fd = m_fd;
    m_fd = -1;
    return close(fd) == 0;
}

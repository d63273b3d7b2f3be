/*
 * Wraps a file descriptor whose writes go directly to the system, and reads a whole file of
 * bounded size into a string. A PlatFile owns at most one descriptor, and m_fd is negative while
 * it has none. Both open methods close the old descriptor first, even if the new open then fails;
 * without one, locking, sizing, truncating, writing and syncing return false. The destructor drops
 * the result of Close, so a caller that must know of a failure calls Close itself.
 */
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
    // Cleared before the call, so even a failed close is not tried again on a number the system
    // may have reused by then.
    m_fd = -1;
    return close(fd) == 0;
}

bool PlatReadRegularFile(const char* path, size_t maxBytes, std::string& out)
{
    if (path == nullptr) {
        errno = EINVAL;
        return false;
    }
    const int fd = PlatOpenRegularFile(path, kPlatOpenRead);
    if (fd < 0)
        return false;
    struct stat st = {};
    bool ok = fstat(fd, &st) == 0;
    if (ok && uint64_t(st.st_size) > maxBytes) {
        errno = EFBIG;
        ok = false;
    }
    std::string text;
    char buffer[4096];
    while (ok) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        // The file may have grown since it was measured.
        if (text.size() + size_t(n) > maxBytes) {
            errno = EFBIG;
            ok = false;
            break;
        }
        text.append(buffer, size_t(n));
    }
    // close may change errno, so the reason for a failure is kept across it.
    const int error = errno;
    close(fd);
    errno = error;
    // out changes only on success; after a failure it still holds the caller's old text.
    if (ok)
        out.swap(text);
    return ok;
}

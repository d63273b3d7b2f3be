#include "engine/platform/fs/PlatRegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int RefusalOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return EISDIR;
    if (S_ISLNK(mode))
        return ELOOP;
    return EINVAL;
}

} // namespace

int PlatOpenRegularFile(const char* path, unsigned flags, uint64_t* size)
{
    if (path == nullptr || path[0] == '\0') {
        errno = ENOENT;
        return -1;
    }
    const bool noLink = (flags & kPlatOpenNoLink) != 0;
    // What is there already is looked at first, so a device is never opened at all (opening
    // some has effects of its own); the check after the open covers a swap in between.
    struct stat before = {};
    if ((flags & kPlatOpenListedRegular) == 0 && (noLink ? lstat(path, &before) : stat(path, &before)) == 0 &&
        !S_ISREG(before.st_mode)) {
        errno = RefusalOf(before.st_mode);
        return -1;
    }
    int how = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    const bool read = (flags & kPlatOpenRead) != 0;
    const bool write = (flags & kPlatOpenWrite) != 0;
    how |= read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
    if (flags & kPlatOpenCreate)
        how |= O_CREAT;
    if (flags & kPlatOpenExclusive)
        how |= O_EXCL;
    if (flags & kPlatOpenAppend)
        how |= O_APPEND;
    if (noLink)
        how |= O_NOFOLLOW;
    const int fd = open(path, how, (flags & kPlatOpenPrivate) ? 0600 : 0644);
    if (fd < 0) {
        // A pipe with no reader refuses a non-blocking writer; it is no file either way.
        if (errno == ENXIO)
            errno = EINVAL;
        return -1;
    }
    struct stat st = {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int refusal = RefusalOf(st.st_mode);
        close(fd);
        errno = refusal;
        return -1;
    }
    // A regular file never blocks; the flag goes so the descriptor behaves as any other. The
    // flags the open took are the descriptor's: setting them back changes only the flag.
    if (fcntl(fd, F_SETFL, how & ~O_NONBLOCK) == -1 || ((flags & kPlatOpenTruncate) && ftruncate(fd, 0) != 0)) {
        const int saved = errno;
        close(fd);
        errno = saved;
        return -1;
    }
    if (size != nullptr)
        *size = (flags & kPlatOpenTruncate) ? 0 : uint64_t(st.st_size);
    return fd;
}

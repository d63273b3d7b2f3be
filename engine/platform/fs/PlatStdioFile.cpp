#include "engine/platform/fs/PlatStdioFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FILE* PlatOpenStdioFile(const char* path, PlatStdioMode mode)
{
    int flags = 0;
    const char* form = "rb";
    switch (mode) {
    case PlatStdioMode::Read:
        flags = O_RDONLY;
        break;
    case PlatStdioMode::Write:
        flags = O_WRONLY | O_CREAT | O_TRUNC;
        form = "wb";
        break;
    case PlatStdioMode::ReadWrite:
        flags = O_RDWR;
        form = "r+b";
        break;
    case PlatStdioMode::Append:
        flags = O_WRONLY | O_CREAT | O_APPEND;
        form = "ab";
        break;
    case PlatStdioMode::ReadAppend:
        flags = O_RDWR | O_CREAT | O_APPEND;
        form = "a+b";
        break;
    }
    // Opened without waiting: a FIFO would wait for its other end (the check below refuses it).
    int fd = open(path, flags | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0 && mode == PlatStdioMode::ReadWrite && errno == ENOENT) {
        fd = open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
        form = "w+b";
    }
    if (fd < 0)
        return nullptr;
    // A folder opens as a file on this system; it is no stream. Nor is a FIFO or a socket.
    struct stat st = {};
    int refused = 0;
    if (fstat(fd, &st) != 0)
        refused = errno;
    else if (S_ISDIR(st.st_mode))
        refused = EISDIR;
    else if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
        refused = EINVAL;
    const int fileFlags = refused == 0 ? fcntl(fd, F_GETFL) : -1;
    if (refused == 0 && (fileFlags < 0 || fcntl(fd, F_SETFL, fileFlags & ~O_NONBLOCK) != 0))
        refused = errno;
    FILE* file = refused == 0 ? fdopen(fd, form) : nullptr;
    if (file == nullptr) {
        if (refused == 0)
            refused = errno;
        close(fd);
        errno = refused;
        return nullptr;
    }
    if (mode == PlatStdioMode::Append || mode == PlatStdioMode::ReadAppend)
        fseeko(file, 0, SEEK_END);
    return file;
}

bool PlatSeekStdioFile(FILE* file, int64_t offset, int whence)
{
    return fseeko(file, off_t(offset), whence) == 0;
}

int64_t PlatTellStdioFile(FILE* file)
{
    return int64_t(ftello(file));
}

bool PlatTruncateStdioFile(FILE* file, uint64_t length)
{
    return fflush(file) == 0 && ftruncate(fileno(file), off_t(length)) == 0;
}

bool PlatGetStdioFileRegularSize(FILE* file, uint64_t& size)
{
    struct stat st = {};
    if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    size = uint64_t(st.st_size);
    return true;
}

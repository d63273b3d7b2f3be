#include "engine/platform/fs/PlatStdioFile.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

FILE* PlatOpenStdioFile(const char* path, PlatStdioMode mode)
{
    FILE* file = nullptr;
    switch (mode) {
    case PlatStdioMode::Read:
        file = fopen(path, "rb");
        break;
    case PlatStdioMode::Write:
        file = fopen(path, "wb");
        break;
    case PlatStdioMode::ReadWrite:
        file = fopen(path, "r+b");
        if (!file && errno == ENOENT)
            file = fopen(path, "w+b");
        break;
    case PlatStdioMode::Append:
        file = fopen(path, "ab");
        break;
    case PlatStdioMode::ReadAppend:
        file = fopen(path, "a+b");
        break;
    }
    // A folder opens as a file on this system; it is no stream.
    struct stat st = {};
    if (file && (fstat(fileno(file), &st) != 0 || S_ISDIR(st.st_mode))) {
        fclose(file);
        errno = EISDIR;
        return nullptr;
    }
    if (file && (mode == PlatStdioMode::Append || mode == PlatStdioMode::ReadAppend))
        fseeko(file, 0, SEEK_END);
    return file;
}

bool PlatSeekStdioFile(FILE* file, int64_t offset, int whence) { return fseeko(file, off_t(offset), whence) == 0; }

int64_t PlatTellStdioFile(FILE* file) { return int64_t(ftello(file)); }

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

/*
 * Wraps a descriptor from PlatOpenRegularFile in a buffered C stream, so pipes, devices and
 * folders are refused before a FILE exists. Once fdopen succeeds the stream owns the descriptor
 * and fclose releases both. The remaining functions work on a stream the caller holds and keep no
 * state.
 */
#include "engine/platform/fs/PlatStdioFile.h"

#include "engine/platform/fs/PlatRegularFile.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

FILE* PlatOpenStdioFile(const char* path, PlatStdioMode mode, bool listedRegular, uint64_t* size)
{
    unsigned flags = 0;
    const char* how = "rb";
    // fdopen neither creates nor empties a file, so the flags do that; the mode string only has to
    // agree with the descriptor's access.
    switch (mode) {
    case PlatStdioMode::Read:
        flags = kPlatOpenRead;
        how = "rb";
        break;
    case PlatStdioMode::Write:
        flags = kPlatOpenWrite | kPlatOpenCreate | kPlatOpenTruncate;
        how = "wb";
        break;
    case PlatStdioMode::ReadWrite:
        flags = kPlatOpenRead | kPlatOpenWrite | kPlatOpenCreate;
        how = "r+b";
        break;
    case PlatStdioMode::Append:
        flags = kPlatOpenWrite | kPlatOpenCreate | kPlatOpenAppend;
        how = "ab";
        break;
    case PlatStdioMode::ReadAppend:
        flags = kPlatOpenRead | kPlatOpenWrite | kPlatOpenCreate | kPlatOpenAppend;
        how = "a+b";
        break;
    }
    if (listedRegular)
        flags |= kPlatOpenListedRegular;
    const int fd = PlatOpenRegularFile(path, flags, size);
    if (fd < 0)
        return nullptr;
    FILE* file = fdopen(fd, how);
    if (file == nullptr) {
        // close may overwrite errno, which the caller reads for the reason.
        const int saved = errno;
        close(fd);
        errno = saved;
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
    // Flush first: bytes still buffered could otherwise land after the cut and lengthen the file
    // again.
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

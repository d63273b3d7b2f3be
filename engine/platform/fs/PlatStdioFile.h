#pragma once
#include <cstdint>
#include <cstdio>

// Files through the C library's buffered streams, with what the C library lacks: 64-bit
// positions, cutting a file to a length, a regular file's size, and refusing anything that is
// not a regular file (PlatRegularFile.h).

enum class PlatStdioMode
{
    Read,       // an existing file from its start
    Write,      // a new or emptied file
    ReadWrite,  // keeps what the file holds; a missing file is made
    Append,     // writes go to the end; a missing file is made
    ReadAppend, // reads anywhere, writes go to the end; a missing file is made
};

// Opens path in binary mode, positioned at the end for the append modes. nullptr (errno says
// why) when the file cannot be opened or is no regular file (a folder, pipe or device); the
// open never waits on what is at the name. listedRegular: the caller has just seen a regular
// file there (kPlatOpenListedRegular). With size, the file's length when it was opened.
FILE* PlatOpenStdioFile(const char* path, PlatStdioMode mode, bool listedRegular = false, uint64_t* size = nullptr);

// fseek and ftell with 64-bit positions; whence is SEEK_SET, SEEK_CUR or SEEK_END. The tell
// is -1 on failure.
bool PlatSeekStdioFile(FILE* file, int64_t offset, int whence);
int64_t PlatTellStdioFile(FILE* file);

// Writes out the buffer, then cuts or extends the file to length bytes.
bool PlatTruncateStdioFile(FILE* file, uint64_t length);

// The size of the file under the stream when it is a regular file (a pipe or terminal has
// none); the caller flushes first for the size to count buffered writes.
bool PlatGetStdioFileRegularSize(FILE* file, uint64_t& size);

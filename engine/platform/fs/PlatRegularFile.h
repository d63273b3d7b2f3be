#pragma once
// Opening files that must be plain files. A named pipe (FIFO), a device, a socket or a folder
// at a name the program reads or writes would block the open or the first read for good, or
// send the bytes somewhere else: every file the program opens goes through this one helper,
// which never waits on what it finds and refuses anything but a regular file before a byte is
// read or written.
#include <cstdint>

enum PlatRegularOpenFlags : unsigned
{
    kPlatOpenRead = 1u << 0,
    kPlatOpenWrite = 1u << 1,
    kPlatOpenCreate = 1u << 2,    // a missing file is made
    kPlatOpenExclusive = 1u << 3, // with create: fails when the name exists (a link too)
    kPlatOpenTruncate = 1u << 4,  // emptied once it is known to be a regular file
    kPlatOpenAppend = 1u << 5,    // every write goes to the end
    kPlatOpenNoLink = 1u << 6,    // a symbolic link at the name is refused, not followed
    kPlatOpenPrivate = 1u << 7,   // a made file is readable and writable by the user only
    // The caller has just seen a regular file at the name, as freshly as a look would (a kept
    // listing of a folder unchanged since, PlatFolderListing.h): no look before the open.
    kPlatOpenListedRegular = 1u << 8,
};

// Opens path and answers a file descriptor (closed on exec, blocking reads and writes), or -1
// with errno set: EISDIR for a folder, ELOOP for a link refused by kPlatOpenNoLink, EINVAL for
// any other file that is not a regular file, else what the system said. Made files get 0644
// (0600 with kPlatOpenPrivate). Safe in a signal handler: it allocates nothing. With size, the
// file's length as the check after the open found it (before any truncation).
int PlatOpenRegularFile(const char* path, unsigned flags, uint64_t* size = nullptr);

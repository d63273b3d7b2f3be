#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// A file written straight through the system, without the C library's buffer: a write has
// reached the system when it returns, so a crash loses nothing already written (the log file,
// the temporary file of a save). On failure errno says why, as the system set it.
class PlatFile
{
public:
    PlatFile() = default;
    ~PlatFile();
    PlatFile(const PlatFile&) = delete;
    PlatFile& operator=(const PlatFile&) = delete;

    // Opening never waits on what is at the name and refuses anything but a regular file (a
    // pipe, device or folder), as PlatRegularFile.h says.
    // Creates the file for writing; fails when the name already exists.
    bool CreateNew(const char* path);
    // Opens the file for writing at its end; create makes a missing file. A symbolic link at
    // the name is refused, so a planted link cannot redirect the writes.
    bool OpenForAppend(const char* path, bool create);
    bool IsOpen() const { return m_fd >= 0; }

    // Takes the file's exclusive lock without waiting; false while another open file holds it.
    // The lock goes with Close.
    bool TryLock();
    // The size of a regular file; false for anything else (a device, a pipe).
    bool GetRegularSize(uint64_t& size) const;
    // Cuts or extends the file to length bytes.
    bool Truncate(uint64_t length);
    // Writes every byte, going on after interrupted or partial writes; false on a failure.
    bool WriteAll(const void* data, size_t size);
    // Waits until the file's contents are on the storage device.
    bool Sync();
    // False when the system reports a failure on closing (written data may be lost).
    bool Close();

private:
    int m_fd = -1;
};

// Reads a whole regular file of at most maxBytes into out. Anything else at the name (a folder,
// a FIFO, a device) is refused without waiting on it; false with errno saying why (EFBIG for a
// file larger than maxBytes, EINVAL for one that is not a regular file).
bool PlatReadRegularFile(const char* path, size_t maxBytes, std::string& out);

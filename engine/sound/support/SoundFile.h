#pragma once
// The runtime's read-only file object over the file hooks (SoundFilePrimitives.h), and the path
// rule of project and bank files.
#include "engine/sound/support/SoundFilePrimitives.h"

#include <cstddef>
#include <cstdint>

class SoundFile
{
public:
    SoundFile() = default;
    ~SoundFile() { Close(); }
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    bool Open(const char* path);
    void Close();
    bool IsOpen() const { return m_handle != kSoundNoFile; }
    bool IsWritable() const { return false; }
    // Nothing when already there; true when the position was reached.
    bool SeekTo(int64_t position);
    bool Skip(int64_t count);
    bool SeekFromEnd(int64_t offset);
    int64_t Tell();
    // Bytes read: 0 for a count of 0 or a failure.
    int64_t Read(void* buffer, int64_t count);
    // True only when exactly count bytes were read (what every reader of a record wants).
    bool ReadExact(void* buffer, int64_t count) { return count >= 0 && Read(buffer, count) == count; }
    bool ReadRaw(void* buffer, int64_t count, int64_t* read);
    // The whole file in object-hook memory (SoundFree gives it back); none for an empty file, a
    // failed allocation or a short read.
    void* ReadAll(int64_t* size);
    // Learnt once from the end of the file; -1 when it cannot be.
    int64_t Size();
    // Bytes between the position and the end (0 when unknown): what a count from the file may cover.
    int64_t Remaining();

private:
    SoundFileHandle m_handle = kSoundNoFile;
    int64_t m_position = 0;
    int64_t m_size = 0;
    bool m_sizeKnown = false;
};

// Longest path the runtime opens, as it always was.
constexpr size_t kSoundMaxPath = 259;

// folder (already ending in its separator) + name, + extension unless name ends in it byte for
// byte; false when the path would be longer than kSoundMaxPath or the buffer too small.
bool SoundBuildPath(const char* folder, const char* name, const char* extension, char* path, size_t pathSize);
// SoundBuildPath, then opens file on it.
bool SoundOpenByName(SoundFile& file, const char* folder, const char* name, const char* extension);

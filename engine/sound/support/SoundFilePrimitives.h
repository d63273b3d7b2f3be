#pragma once
// The five functions through which the runtime reads its project and bank files, and the
// replaceable table that holds them (tests and fuzzers put files in memory behind it). A handle
// is a small number, -1 for none. Only regular files are opened.
#include <cstdint>

using SoundFileHandle = int32_t;
constexpr SoundFileHandle kSoundNoFile = -1;

enum SoundSeekOrigin : int32_t
{
    kSoundSeekStart = 0,
    kSoundSeekCurrent = 1,
    kSoundSeekEnd = 2,
};

// The handle, or -1 when the file cannot be opened.
SoundFileHandle SoundFileOpen(const char* name);
void SoundFileClose(SoundFileHandle handle);
// Bytes read; 0 for handle -1 or a failed read.
int64_t SoundFileRead(SoundFileHandle handle, int64_t count, void* buffer);
// The new position; -1 for an unknown origin, handle -1, a position before the start or a failure
// (the position then stays where it was).
int64_t SoundFileSeek(SoundFileHandle handle, int64_t offset, int32_t origin);
// The current position, -1 for handle -1.
int64_t SoundFileTell(SoundFileHandle handle);

struct SoundFileHooks
{
    SoundFileHandle (*Open)(const char* name);
    void (*Close)(SoundFileHandle handle);
    int64_t (*Read)(SoundFileHandle handle, int64_t count, void* buffer);
    int64_t (*Seek)(SoundFileHandle handle, int64_t offset, int32_t origin);
    int64_t (*Tell)(SoundFileHandle handle);
};
// The table the runtime's file object calls; none puts back the primitives above.
void SoundSetFileHooks(const SoundFileHooks* hooks);
const SoundFileHooks& SoundGetFileHooks();

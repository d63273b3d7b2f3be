/*
 * Backs small integer handles with stdio streams kept in a fixed table, and keeps the current hook
 * table. Opening stores a stream in the first empty entry and hands out its index; reading,
 * seeking and telling turn the index back into the stream before doing their I/O. The hook pointer
 * starts at a table of these same five functions, and a null table brings it back there.
 */
#include "engine/sound/support/SoundFilePrimitives.h"

#include "engine/platform/fs/PlatStdioFile.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace {
// Open files by handle. The streaming thread reads while the update thread opens and closes
// other files, so the table itself is guarded; a handle is used by one thread at a time.
constexpr int32_t kSoundMaxOpenFiles = 64;
FILE* g_soundOpenFiles[kSoundMaxOpenFiles];
std::mutex g_soundOpenFilesLock;

FILE* SoundFileOf(SoundFileHandle handle)
{
    if (handle < 0 || handle >= kSoundMaxOpenFiles)
        return nullptr;
    // The lock covers the lookup alone, so a long read does not hold up another thread's open or
    // close.
    std::lock_guard<std::mutex> hold(g_soundOpenFilesLock);
    return g_soundOpenFiles[handle];
}

const SoundFileHooks kSoundDefaultFileHooks = {&SoundFileOpen, &SoundFileClose, &SoundFileRead, &SoundFileSeek,
                                               &SoundFileTell};
std::atomic<const SoundFileHooks*> g_soundFileHooks{&kSoundDefaultFileHooks};
} // namespace

SoundFileHandle SoundFileOpen(const char* name)
{
    if (!name || !*name)
        return kSoundNoFile;
    FILE* file = PlatOpenStdioFile(name, PlatStdioMode::Read);
    if (!file)
        return kSoundNoFile;
    std::lock_guard<std::mutex> hold(g_soundOpenFilesLock);
    for (int32_t i = 0; i < kSoundMaxOpenFiles; ++i)
        if (!g_soundOpenFiles[i]) {
            g_soundOpenFiles[i] = file;
            return i;
        }
    // All 64 entries are taken, so no handle could reach this stream and it would leak if left
    // open.
    std::fclose(file);
    return kSoundNoFile;
}

void SoundFileClose(SoundFileHandle handle)
{
    if (handle < 0 || handle >= kSoundMaxOpenFiles)
        return;
    FILE* file;
    {
        // Emptying the entry first makes a repeated close find null and do nothing. The next open
        // may get the same number, so a handle must not be used after its close.
        std::lock_guard<std::mutex> hold(g_soundOpenFilesLock);
        file = g_soundOpenFiles[handle];
        g_soundOpenFiles[handle] = nullptr;
    }
    if (file)
        std::fclose(file);
}

int64_t SoundFileRead(SoundFileHandle handle, int64_t count, void* buffer)
{
    FILE* file = SoundFileOf(handle);
    if (!file || count <= 0 || !buffer)
        return 0;
    return int64_t(std::fread(buffer, 1, size_t(count), file));
}

int64_t SoundFileSeek(SoundFileHandle handle, int64_t offset, int32_t origin)
{
    FILE* file = SoundFileOf(handle);
    if (!file)
        return -1;
    // An unknown origin lands on SEEK_END here, but the check below turns it away before the
    // stream moves.
    int whence = origin == kSoundSeekStart ? SEEK_SET : origin == kSoundSeekCurrent ? SEEK_CUR : SEEK_END;
    if (origin < kSoundSeekStart || origin > kSoundSeekEnd)
        return -1;
    if (!PlatSeekStdioFile(file, offset, whence))
        return -1;
    return PlatTellStdioFile(file);
}

int64_t SoundFileTell(SoundFileHandle handle)
{
    FILE* file = SoundFileOf(handle);
    return file ? PlatTellStdioFile(file) : -1;
}

void SoundSetFileHooks(const SoundFileHooks* hooks)
{
    // Just the pointer is stored, so the caller's table must stay alive while it is installed.
    g_soundFileHooks.store(hooks ? hooks : &kSoundDefaultFileHooks);
}

const SoundFileHooks& SoundGetFileHooks()
{
    return *g_soundFileHooks.load();
}

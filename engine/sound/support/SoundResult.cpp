/*
 * Holds at most one pending code in an atomic and a fixed ring of recorded ones. SoundSetError
 * fills the atomic and calls the callback; SoundCheckResult empties it into the ring, where
 * SoundRecordError also writes directly. The ring and its count are plain variables, so their
 * callers must not overlap.
 */
#include "engine/sound/support/SoundResult.h"

#include <atomic>

namespace {
// Set from the update thread and, through sample buffers, from streams; read by the update thread.
std::atomic<int32_t> g_soundPendingResult{0};
std::atomic<SoundErrorCallback> g_soundErrorCallback{nullptr};
SoundErrorEntry g_soundErrorRing[kSoundErrorRingSize];
int32_t g_soundErrorRingCount = 0;

void SoundPutIntoRing(int32_t source, int32_t code)
{
    if (g_soundErrorRingCount >= kSoundErrorRingSize)
        return;
    g_soundErrorRing[g_soundErrorRingCount++] = SoundErrorEntry{source, code};
}
} // namespace

void SoundSetError(int32_t code)
{
    if (code == 0)
        return;
    int32_t none = 0;
    // Succeeds only while nothing is pending: with -3 held, a later -5 is dropped and its callback
    // skipped.
    if (!g_soundPendingResult.compare_exchange_strong(none, code))
        return;
    if (SoundErrorCallback callback = g_soundErrorCallback.load())
        callback(code);
}

int32_t SoundTakePendingResult()
{
    return g_soundPendingResult.exchange(0);
}

int32_t SoundPeekPendingResult()
{
    return g_soundPendingResult.load();
}

void SoundSetErrorCallback(SoundErrorCallback callback)
{
    g_soundErrorCallback.store(callback);
}

void SoundRecordError(int32_t code)
{
    if (code != 0)
        SoundPutIntoRing(0, code);
}

bool SoundCheckResult()
{
    int32_t code = SoundTakePendingResult();
    if (code != 0)
        SoundPutIntoRing(1, code);
    // Positive codes pass: 2 is put into the ring yet answers true, while -3 answers false.
    return code >= 0;
}

void SoundClearErrorRing()
{
    g_soundErrorRingCount = 0;
}

int32_t SoundErrorRingCount()
{
    return g_soundErrorRingCount;
}

SoundErrorEntry SoundErrorRingEntry(int32_t index)
{
    if (index < 0 || index >= g_soundErrorRingCount)
        return SoundErrorEntry{0, 0};
    return g_soundErrorRing[index];
}

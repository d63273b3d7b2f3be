#pragma once
// The service that reads streamed sample data ahead on a thread of its own: the streams registered
// with it are read a block at a time, the one being filled first while it has room. The thread is
// suspended while no stream is registered. The sound system is built on it and runs each step
// under its lock (Lock()).
#include "engine/sound/support/SoundPointerArray.h"

#include <atomic>
#include <cstdint>
#include <mutex>

struct ZefThreadRecord;

// What the service reads: the read-ahead rings of the streams.
class SoundStreamReader
{
public:
    virtual ~SoundStreamReader() = default;
    // Room for another block, and something left to read.
    virtual bool HasRoom() = 0;
    // Reads one block (or a run of adjacent ones); false when this reader is done for now.
    virtual bool ReadBlock() = 0;
};

// Called around each read with (1, word) before (its answer says whether to read) and (0, word) after.
using SoundStreamCallback = bool (*)(int32_t phase, uintptr_t word);

struct SoundStreamSettings
{
    int32_t BlockSize = 8192;
    int32_t BlocksPerStream = 4; // at least 2
    int32_t BufferCount = 4;     // at least 2
    bool RaisePriority = false;
    SoundStreamCallback Callback = nullptr;
    uintptr_t CallbackWord = 0;
};

class SoundStreamingService
{
public:
    static constexpr int32_t kDefaultStackSize = 65536;

    SoundStreamingService();
    virtual ~SoundStreamingService();
    SoundStreamingService(const SoundStreamingService&) = delete;
    SoundStreamingService& operator=(const SoundStreamingService&) = delete;

    void TakeSettings(const SoundStreamSettings& settings);
    const SoundStreamSettings& Settings() const { return m_settings; }

    // Starts the thread suspended; refused when already active or for a stack below the default
    // (0 means the default).
    bool Start(int32_t stackSize, int32_t priority);
    // Stops the thread and unregisters every stream.
    void Stop();
    bool IsActive() const { return m_active; }
    // True while the thread runs (started and not stopped).
    bool HasThread() const;
    bool IsSuspended() const { return m_suspended.load(); }

    bool Register(SoundStreamReader* stream);
    void Unregister(SoundStreamReader* stream);
    int32_t StreamCount() const { return m_streams.Count(); }
    // A pending suspend request suspends the thread. Answers true.
    bool Housekeeping();
    // Reads one block into the current stream (see the header's comment).
    void Step();

    std::recursive_mutex& Lock() { return m_lock; }

protected:
    // What the thread runs about every 10 ms while a stream has room (every 40 ms while every
    // buffer is full); the system wraps Step in its lock and bank checks.
    virtual void ThreadStep();

private:
    static void ThreadBody(ZefThreadRecord* record);
    SoundStreamReader* ChooseStream();

    std::recursive_mutex m_lock;
    SoundPointerArray m_streams;
    SoundStreamSettings m_settings;
    ZefThreadRecord* m_thread = nullptr;
    bool m_active = false;
    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_suspended{true};
    // Whether the last step found a stream with room to read into.
    std::atomic<bool> m_hadRoom{true};
    bool m_suspendRequested = false;
    SoundStreamReader* m_current = nullptr;
};

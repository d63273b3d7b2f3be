#pragma once
// A thread of the sound runtime (the streaming reader, the mixing thread). It is stopped
// cooperatively: its routine polls StopRequested (or rests with Sleep, which wakes early on a
// stop) and returns; Stop waits for it. It is never killed.
#include <cstdint>

struct ZefThreadRecord;
class SoundThread;

using SoundThreadRoutine = void (*)(SoundThread& thread, void* param);

struct SoundThreadStartInfo
{
    SoundThreadRoutine Routine = nullptr;
    int32_t StackSize = 0; // 0 = the default 65536; anything else below it is refused
    int32_t Priority = 0;  // 0 = normal
    void* Param = nullptr;
};

class SoundThread
{
public:
    static constexpr int32_t kDefaultStackSize = 65536;

    SoundThread() = default;
    virtual ~SoundThread() { Stop(); }
    SoundThread(const SoundThread&) = delete;
    SoundThread& operator=(const SoundThread&) = delete;

    // False when already running, for a stack size below the default, without a routine, or when
    // the platform cannot start a thread.
    bool Start(const SoundThreadStartInfo& info);
    // Asks the routine to end and waits for it; nothing when not running. Not from the thread itself.
    virtual void Stop();
    // True from Start until Stop (also after the routine returned by itself).
    virtual bool IsRunning() const { return m_record != nullptr; }

    // For the routine itself.
    bool StopRequested() const;
    // Rests up to ms milliseconds; false when woken by a stop.
    bool Sleep(uint32_t ms) const;

private:
    static void Body(ZefThreadRecord* record);

    ZefThreadRecord* m_record = nullptr;
    SoundThreadStartInfo m_info;
};

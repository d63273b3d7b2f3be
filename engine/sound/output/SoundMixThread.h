#pragma once
// The thread that keeps the output fed: every period it runs the mixing step it was given (the
// runtime's update, under the caller's lock), which mixes as many blocks as the back end has room
// for. The period must stay well inside the output's buffering (4480 frames, about 100 ms, for
// the platform stream).
#include "engine/sound/support/SoundThread.h"

#include <atomic>
#include <cstdint>

using SoundMixStep = void (*)(uintptr_t word);

class SoundMixThread
{
public:
    static constexpr uint32_t kDefaultPeriodMs = 10;

    ~SoundMixThread() { Stop(); }

    // False when already running or without a step; a period of 0 takes the default, and one
    // above a second is held at a second.
    bool Start(SoundMixStep step, uintptr_t word, uint32_t periodMs = kDefaultPeriodMs);
    void Stop() { m_thread.Stop(); }
    bool IsRunning() const { return m_thread.IsRunning(); }
    // Steps run since Start.
    int64_t Steps() const { return m_steps.load(); }

private:
    static void Body(SoundThread& thread, void* param);

    SoundThread m_thread;
    SoundMixStep m_step = nullptr;
    uintptr_t m_word = 0;
    uint32_t m_period = kDefaultPeriodMs;
    std::atomic<int64_t> m_steps{0};
};

/*
 * Keeps a ring of per-tick frame counts and times with running sums, so that a tick or a rate
 * query costs the same for every window size.
 */
#include "engine/runtime/system/ZefFrameTimer.h"

#include "engine/runtime/system/ZefTimer.h"

#include <cmath>

ZefFrameTimer::ZefFrameTimer(uint32_t windowSize) : m_Window(windowSize, Slot{0, 0.0f})
{
    Reset();
}

void ZefFrameTimer::Reset()
{
    for (Slot& s : m_Window)
        s = Slot{0, 0.0f};
    m_FrameSum = 0;
    m_MillisecondSum = 0.0f;
    m_NextSlot = 0;
    m_LastTickFrames = -1;
}

void ZefFrameTimer::Tick()
{
    Tick(uint32_t(ZefGetTimeMs()));
}

void ZefFrameTimer::Tick(uint32_t nowMs)
{
    ++m_FrameCounter;
    if (!m_Window.empty()) {
        uint32_t frames = m_LastTickFrames < 0 ? 0 : uint32_t(m_FrameCounter - uint32_t(m_LastTickFrames));
        // Unsigned difference keeps working across the 32-bit wrap of the clock.
        float elapsed = float(uint32_t(nowMs - m_LastTickTime));
        Slot& slot = m_Window[m_NextSlot];
        // Adds the new slot and drops the one it replaces; unsigned wrap-around keeps the sum
        // right when the difference is negative.
        m_FrameSum += frames - slot.Frames;
        m_MillisecondSum += elapsed - slot.Milliseconds;
        slot = Slot{frames, elapsed};
        if (++m_NextSlot >= m_Window.size())
            m_NextSlot = 0;
        m_LastTickFrames = m_FrameCounter;
    }
    m_LastTickTime = nowMs;
}

float ZefFrameTimer::GetFrameRate() const
{
    // Float rounding can leave a tiny remainder in the sum, so near zero counts as zero.
    if (std::fabs(m_MillisecondSum) <= 0.001f)
        return 0.0f;
    // 100 frames in 2000 ms give 50.
    return float(m_FrameSum) * 1000.0f / m_MillisecondSum;
}

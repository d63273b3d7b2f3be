/*
 * Holds frames to a period by sleeping off what is left of it.
 */
#include "engine/runtime/system/ZefFramePacer.h"

#include "engine/platform/time/PlatClock.h"

uint64_t ZefFramePacer::Rest(uint32_t periodMs)
{
    uint64_t now = PlatMonotonicMicroseconds();
    uint64_t slept = 0;
    const uint64_t period = uint64_t(periodMs) * 1000u;
    // With a 16 ms period and 10 ms gone since the last call, 6000 microseconds are left to sleep.
    if (m_Started && now - m_LastMicros < period) {
        PlatSleepMicroseconds(period - (now - m_LastMicros));
        const uint64_t woke = PlatMonotonicMicroseconds();
        slept = woke - now;
        now = woke;
    }
    m_LastMicros = now;
    m_Started = true;
    return slept;
}

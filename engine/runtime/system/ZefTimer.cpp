#include "engine/runtime/system/ZefTimer.h"

#include "engine/platform/time/PlatClock.h"

#include <atomic>

// The counter counts microseconds.
static constexpr uint64_t kTicksPerSecond = 1000000u;

uint64_t ZefGetTicks()
{
    return PlatMonotonicMicroseconds();
}
uint64_t ZefGetTickFrequency()
{
    return kTicksPerSecond;
}

uint64_t ZefElapsedMicroseconds(uint64_t startTicks)
{
    uint64_t now = ZefGetTicks();
    // A start taken from the future (bad caller input) reads as no time passed, never as 2^64.
    return now > startTicks ? (now - startTicks) * 1000000u / kTicksPerSecond : 0u;
}

void ZefSleepMilliseconds(uint32_t milliseconds)
{
    PlatSleepMilliseconds(milliseconds);
}

int64_t ZefGetTimeMs()
{
    static std::atomic<uint64_t> start{0};
    uint64_t now = ZefGetTicks();
    uint64_t expected = 0;
    // The first caller fixes the origin; 0 is never a real monotonic reading after boot.
    if (start.compare_exchange_strong(expected, now ? now : 1))
        return 0;
    uint64_t origin = start.load();
    return now > origin ? int64_t((now - origin) * 1000u / kTicksPerSecond) : 0;
}

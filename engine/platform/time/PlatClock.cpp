#include "engine/platform/time/PlatClock.h"

#include <time.h>

static uint64_t ReadClockMicroseconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return uint64_t(ts.tv_sec) * 1000000u + uint64_t(ts.tv_nsec) / 1000u;
}

uint64_t PlatMonotonicMicroseconds() { return ReadClockMicroseconds(CLOCK_MONOTONIC); }
uint64_t PlatMonotonicMilliseconds() { return ReadClockMicroseconds(CLOCK_MONOTONIC) / 1000u; }
uint64_t PlatRealtimeMicroseconds() { return ReadClockMicroseconds(CLOCK_REALTIME); }

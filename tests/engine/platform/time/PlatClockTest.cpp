#include "engine/platform/time/PlatClock.h"

#include <gtest/gtest.h>
#include <thread>

TEST(PlatClock, MonotonicClockNeverGoesBackAndAdvancesWithSleep)
{
    uint64_t startUs = PlatMonotonicMicroseconds();
    uint64_t startMs = PlatMonotonicMilliseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    uint64_t endUs = PlatMonotonicMicroseconds();
    uint64_t endMs = PlatMonotonicMilliseconds();
    EXPECT_GE(endUs - startUs, 19000u);
    EXPECT_GE(endMs - startMs, 19u);
    EXPECT_LE(endMs - startMs, 5000u);
}

TEST(PlatClock, RealtimeIsAfter2020)
{
    EXPECT_GT(PlatRealtimeMicroseconds(), 1577836800ull * 1000000ull);
}

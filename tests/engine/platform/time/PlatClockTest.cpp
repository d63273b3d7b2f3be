/*
 * Checks the clocks and the time text through loose bounds around real sleeps and real work, since
 * the scheduler may stretch any sleep or take the processor away. The text is checked by its form
 * and ranges, not against a known date.
 */
#include "engine/platform/time/PlatClock.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>

TEST(PlatClock, MonotonicClockNeverGoesBackAndAdvancesWithSleep)
{
    uint64_t startUs = PlatMonotonicMicroseconds();
    uint64_t startMs = PlatMonotonicMilliseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    uint64_t endUs = PlatMonotonicMicroseconds();
    uint64_t endMs = PlatMonotonicMilliseconds();
    // A 20 ms sleep must show as at least 19000 us and 19 ms. Had the clock gone back, the
    // unsigned difference would wrap to a huge number, which the 5000 ms limit catches.
    EXPECT_GE(endUs - startUs, 19000u);
    EXPECT_GE(endMs - startMs, 19u);
    EXPECT_LE(endMs - startMs, 5000u);
}

TEST(PlatClock, TheProcessCpuTimeGrowsWithWorkAndNotWithSleep)
{
    const uint64_t start = PlatProcessCpuMicroseconds();
    // volatile keeps the compiler from dropping the additions.
    volatile uint64_t sum = 0;
    const uint64_t until = PlatMonotonicMicroseconds() + 20000;
    while (PlatMonotonicMicroseconds() < until)
        sum = sum + 1;
    const uint64_t worked = PlatProcessCpuMicroseconds();
    // Only 5 of the 20 ms must count as processor time, as other processes may run meanwhile.
    EXPECT_GE(worked, start + 5000) << "20 ms of work";
    PlatSleepMilliseconds(50);
    EXPECT_LT(PlatProcessCpuMicroseconds(), worked + 40000) << "a 50 ms sleep costs next to nothing";
}

TEST(PlatClock, RealtimeIsAfter2020)
{
    EXPECT_GT(PlatRealtimeMicroseconds(), 1577836800ull * 1000000ull);
}

TEST(PlatClock, UtcTimeTextHasTheCLibraryForm)
{
    char text[32] = {};
    ASSERT_TRUE(PlatUtcTimeText(text, sizeof text));
    const std::string line = text;
    // "Www Mmm dd hh:mm:ss yyyy\n", the day of the month padded with a space
    ASSERT_EQ(line.size(), 25u) << line;
    char day[4] = {}, month[4] = {};
    int dayOfMonth = 0, hour = -1, minute = -1, second = -1, year = 0;
    EXPECT_EQ(sscanf(text, "%3s %3s %d %d:%d:%d %d", day, month, &dayOfMonth, &hour, &minute, &second, &year), 7)
        << line;
    EXPECT_NE(std::string("SunMonTueWedThuFriSat").find(day), std::string::npos) << line;
    EXPECT_NE(std::string("JanFebMarAprMayJunJulAugSepOctNovDec").find(month), std::string::npos) << line;
    EXPECT_TRUE(dayOfMonth >= 1 && dayOfMonth <= 31 && hour >= 0 && hour < 24 && minute >= 0 && minute < 60 &&
                second >= 0 && second <= 60 && year >= 2020)
        << line;
    EXPECT_EQ(line.back(), '\n');

    // The text has 25 characters and needs a 26th byte for its ending null, so 25 bytes are one
    // too few.
    char tooSmall[25];
    std::memset(tooSmall, 'x', sizeof tooSmall);
    EXPECT_FALSE(PlatUtcTimeText(tooSmall, sizeof tooSmall));
    EXPECT_EQ(tooSmall[0], 'x') << "a refused text is left alone";
}

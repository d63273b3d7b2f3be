#include "engine/runtime/system/ZefTimer.h"

#include <gtest/gtest.h>

#include <thread>

// Nothing else in this program reads the engine clock, so this is its first call.
TEST(ZefTimer, FirstCallIsZeroAndTimeMovesOn)
{
    EXPECT_EQ(ZefGetTimeMs(), 0);
    uint64_t start = ZefGetTicks();
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    int64_t ms = ZefGetTimeMs();
    EXPECT_GE(ms, 15);
    EXPECT_GE(ZefElapsedMicroseconds(start), 15000u);
    EXPECT_EQ(ZefGetTickFrequency(), 1000000u);
    EXPECT_EQ(ZefElapsedMicroseconds(ZefGetTicks() + 1000000), 0u) << "a start in the future reads as no time";
}

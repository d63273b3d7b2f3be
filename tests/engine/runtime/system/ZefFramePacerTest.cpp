// The frame pacer: the first rest notes the time, later ones sleep for what is left of the period,
// a reset or a long frame is not made up for.
#include "engine/runtime/system/ZefFramePacer.h"
#include "engine/platform/time/PlatClock.h"

#include <gtest/gtest.h>

namespace {

TEST(ZefFramePacerTest, RestsForWhatIsLeftOfThePeriod)
{
    ZefFramePacer pacer;
    EXPECT_EQ(pacer.Rest(25), 0u); // only notes the time
    const uint64_t start = PlatMonotonicMicroseconds();
    pacer.Rest(25);
    pacer.Rest(25);
    EXPECT_GE(PlatMonotonicMicroseconds() - start, 25000u); // the second rest waits a whole period
    // A frame longer than the period is not held back, and nothing is made up afterwards.
    PlatSleepMilliseconds(30);
    EXPECT_EQ(pacer.Rest(25), 0u);
    // After a reset the next rest only notes the time again; a period of 0 never sleeps.
    pacer.Reset();
    EXPECT_EQ(pacer.Rest(1000), 0u);
    EXPECT_EQ(pacer.Rest(0), 0u);
}

} // namespace

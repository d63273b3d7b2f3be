// Repeated lines counted per cause: each cause's line is logged the first time and at each power
// of ten; causes count apart, and past the most causes told apart the new ones share one count.
#include "engine/runtime/log/ZefRepeatedLineCauses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(ZefRepeatedLineCauses, EachCauseIsLoggedAtItsFirstAndEveryPowerOfTen)
{
    ZefRepeatedLineCauses causes;
    std::vector<uint64_t> loggedA, loggedB;
    for (int i = 0; i < 1000; ++i) {
        uint64_t count = 0;
        if (causes.Count("a.lua:3", &count))
            loggedA.push_back(count);
        if (i % 2 == 0 && causes.Count("b.lua:7", &count))
            loggedB.push_back(count);
    }
    EXPECT_EQ(loggedA, (std::vector<uint64_t>{1, 10, 100, 1000}));
    EXPECT_EQ(loggedB, (std::vector<uint64_t>{1, 10, 100}));
}

TEST(ZefRepeatedLineCauses, CausesPastTheMostToldApartShareOneCount)
{
    ZefRepeatedLineCauses causes;
    uint64_t count = 0;
    for (size_t i = 0; i < ZefRepeatedLineCauses::kMaxCauses; ++i)
        EXPECT_TRUE(causes.Count("cause " + std::to_string(i), &count));
    // The ones after share a count: only the first of them and the tenth are logged.
    int logged = 0;
    for (int i = 0; i < 20; ++i)
        logged += causes.Count("late " + std::to_string(i), &count) ? 1 : 0;
    EXPECT_EQ(logged, 2);
    EXPECT_EQ(count, 20u);
    // A cause told apart before keeps its own count.
    EXPECT_FALSE(causes.Count("cause 0", &count));
    EXPECT_EQ(count, 2u);
}

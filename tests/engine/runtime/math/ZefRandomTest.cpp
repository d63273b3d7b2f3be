/*
 * Pins the random generator to a known sequence, since a changed draw would alter everything
 * computed from it. Local generators test seeding, float draws and tracing; the remaining tests
 * use the global logic and graphics generators, whose state outlives a test, so they seed or reset
 * what they rely on first.
 */
#include "engine/runtime/math/ZefRandom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(ZefRandom, SeedZeroGivesTheKnownSequence)
{
    ZefRandom r;
    r.Seed(0);
    EXPECT_EQ(r.Next(), 12345u);
    EXPECT_EQ(r.Next(), 3554416254u);
    EXPECT_EQ(r.GetState(), 3554416254u);
}

TEST(ZefRandom, FloatIsLowSixteenBitsOverSixtyFiveThousand)
{
    ZefRandom r;
    r.Seed(0);
    // The first draw, 12345, is below 65536, so the result is simply 12345 / 65536.
    EXPECT_EQ(r.NextFloat(), 0.1883697509765625f);
    // 3554416254 = 0xD3DC167E
    EXPECT_EQ(r.NextFloat(), float(0x167Eu) / 65536.0f);
}

static std::vector<std::string> g_Traced;
static void Record(const char* what, uint32_t value)
{
    g_Traced.push_back(what + std::to_string(value));
}

TEST(ZefRandom, TraceHookSeesSeedsAndDrawsOnlyWhileFlagged)
{
    g_Traced.clear();
    ZefRandom r;
    r.SetTraceHook(&Record);
    // The hook is installed but the flag is not yet set, so this seed must leave no entry.
    r.Seed(7);
    r.SetTraceFlag(1);
    r.Seed(0);
    r.Next();
    EXPECT_EQ(g_Traced, (std::vector<std::string>{"Random seeded:0", "Random generated:12345"}));
}

TEST(ZefRandom, LogicAndGraphicsGeneratorsAreIndependent)
{
    ZefLogicRandomSeed(0);
    ZefGraphicsRandomSeed(0);
    for (int i = 0; i < 10; ++i)
        ZefGraphicsRandom();
    EXPECT_EQ(ZefLogicRandom(), 12345u);
    EXPECT_EQ(ZefLogicRandomFloat(), float(0x167Eu) / 65536.0f);
    ZefLogicRandomSeed(0);
    uint32_t graphicsBefore = ZefGetGraphicsRandom().GetState();
    ZefLogicRandom();
    EXPECT_EQ(ZefGetGraphicsRandom().GetState(), graphicsBefore);
}

TEST(ZefRandom, UsedFlagTellsWhetherLogicDrewInBetween)
{
    ZefSetLogicRandomUsed(0);
    // The setter returns the previous value, so each call both reads and replaces the flag.
    EXPECT_EQ(ZefSetLogicRandomUsed(1), 0);
    ZefSetLogicRandomUsed(0);
    ZefGraphicsRandom();
    ZefGraphicsRandomFloat();
    EXPECT_EQ(ZefSetLogicRandomUsed(0), 0) << "graphics draws must not mark the logic generator";
    ZefLogicRandomFloat();
    EXPECT_EQ(ZefSetLogicRandomUsed(0), 1);
    EXPECT_EQ(ZefGetGraphicsRandom().GetTraceFlag(), 0);
}

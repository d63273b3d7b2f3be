#include "engine/sound/support/SoundProcessorInfo.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(SoundProcessorInfoTest, RoundClockTakesTheNearestUsualRating)
{
    const int32_t cases[][2] = {{1998, 2000}, {729, 733}, {1010, 1000}, {1666, 1650}, {40, 40}, {1234, 1233}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(SoundRoundClock(c[0]), c[1]) << c[0];
}

TEST(SoundProcessorInfoTest, FlagsAndVendorFromTheIdentificationWords)
{
    uint32_t leaf0[4] = {2, 0, 0, 0};
    std::memcpy(&leaf0[1], "Genu", 4);
    std::memcpy(&leaf0[3], "ineI", 4);
    std::memcpy(&leaf0[2], "ntel", 4);
    // Family 6, model 8, stepping 3; four logical processors; FPU, CMOV, MMX, FXSR, SSE.
    const uint32_t leaf1[4] = {0x683, 4u << 16, 0, 1u | (1u << 15) | (1u << 23) | (1u << 24) | (1u << 25)};
    char brand[48] = "   Test Processor";
    SoundProcessorInfo info;
    SoundFillProcessorInfo(info, leaf0, leaf1, 0, brand);
    EXPECT_TRUE(info.Identified);
    EXPECT_STREQ(info.Vendor, "Intel");
    EXPECT_EQ(info.VendorCode, 1);
    EXPECT_EQ(info.Family, 6);
    EXPECT_EQ(info.Model, 8);
    EXPECT_EQ(info.Stepping, 3);
    EXPECT_EQ(info.LogicalCount, 4);
    EXPECT_STREQ(info.Name, "Test Processor");
    EXPECT_TRUE(info.Fpu && info.ConditionalMove && info.Mmx && info.Fxsave && info.Sse);
    EXPECT_FALSE(info.Sse2 || info.Amd3DNow);

    const uint32_t none[4] = {};
    SoundFillProcessorInfo(info, none, none, 0, nullptr);
    EXPECT_STREQ(info.Vendor, "<unknown>");
    EXPECT_FALSE(info.Mmx || info.Sse);
    // This machine's own record says what the mixer needs.
    EXPECT_TRUE(SoundIdentifyProcessor().Identified);
}

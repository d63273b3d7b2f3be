/*
 * Checks how raw processor identification words become a readable record: clock rating, vendor,
 * feature flags, model name and cache size. Nearly all input is made up, so the results do not
 * depend on the machine; only the call to SoundIdentifyProcessor looks at the real one. The
 * rounding, model name and cache functions are tried alone through tables of input and expected
 * answer. SoundFillProcessorInfo is then given whole sets of words, to show that the record joins
 * those answers correctly.
 */
#include "engine/sound/support/SoundProcessorInfo.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(SoundProcessorInfoTest, RoundClockTakesTheNearestUsualRating)
{
    // Pairs of measured and expected clock. Rounding goes both ways (1998 up to 2000, 1010 down to
    // 1000), while 40 and 0 come back unchanged.
    const int32_t cases[][2] = {{1998, 2000}, {729, 733}, {1010, 1000}, {1666, 1650}, {40, 40}, {1234, 1233}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(SoundRoundClock(c[0]), c[1]) << c[0];
}

TEST(SoundProcessorInfoTest, FlagsAndVendorFromTheIdentificationWords)
{
    // The vendor text lies in words 1, 3 and 2, in that order: "Genu", "ineI", "ntel". Copying it
    // in index order would spell another name and the vendor would not be recognised.
    uint32_t leaf0[4] = {2, 0, 0, 0};
    std::memcpy(&leaf0[1], "Genu", 4);
    std::memcpy(&leaf0[3], "ineI", 4);
    std::memcpy(&leaf0[2], "ntel", 4);
    // Family 6, model 8, stepping 3; four logical processors; FPU, CMOV, MMX, FXSR, SSE.
    const uint32_t leaf1[4] = {0x683, 4u << 16, 0, 1u | (1u << 15) | (1u << 23) | (1u << 24) | (1u << 25)};
    // The leading blanks must be gone from Name. The rest of the 48 bytes are zero, so the text is
    // terminated.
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
    // Bit 26 of the feature word, SSE2, is clear, and the extended feature word passed above is 0,
    // so neither flag may be set.
    EXPECT_FALSE(info.Sse2 || info.Amd3DNow);

    const uint32_t none[4] = {};
    // Fills the same record again on purpose: Mmx and Sse were true a moment ago and must be
    // cleared, not left over. A null brand text is allowed.
    SoundFillProcessorInfo(info, none, none, 0, nullptr);
    EXPECT_STREQ(info.Vendor, "<unknown>");
    EXPECT_FALSE(info.Mmx || info.Sse);
    // This machine's own record says what the mixer needs.
    EXPECT_TRUE(SoundIdentifyProcessor().Identified);
}

TEST(SoundProcessorInfoTest, ModelNamesFollowTheVendorsTables)
{
    struct Case
    {
        int32_t Vendor, Family, Model, Stepping, BrandIndex, CacheKb;
        const char* Name;
    };
    // Many rows sit on both sides of a limit. For vendor 1, family 6, model 5, the cache size
    // alone decides: 0 gives Celeron, 512 Pentium II, 1024 the Xeon. For model 7 the change comes
    // between 1023 and 1024. Model 8 goes by brand index, and family 15 by stepping.
    const Case cases[] = {
        {1, 4, 0, 0, 0, 0, "80486"},
        {1, 6, 5, 0, 0, 1024, "Pentium II Xeon"},
        {1, 6, 5, 0, 0, 512, "Pentium II"},
        {1, 6, 5, 0, 0, 0, "Celeron"},
        {1, 6, 7, 0, 0, 1023, "Pentium III"},
        {1, 6, 7, 0, 0, 1024, "Pentium III Xeon"},
        {1, 6, 8, 0, 3, 0, "Pentium III Xeon"},
        {1, 6, 8, 0, 9, 0, "<unknown>"},
        {1, 15, 0, 2, 0, 0, "Pentium 4 (sample)"},
        {1, 15, 0, 3, 0, 0, "Pentium 4"},
        {2, 5, 3, 0, 0, 0, "K5"},
        {2, 5, 9, 0, 0, 0, "K6-III"},
        {2, 6, 7, 0, 0, 0, "Duron"},
        {2, 6, 8, 0, 0, 0, "Athlon XP"},
        {3, 6, 5, 0, 0, 0, "Cyrix III"},
        {4, 6, 7, 7, 0, 0, "C3 Samuel 2"},
        {4, 6, 7, 8, 0, 0, "C3 Ezra"},
        {4, 5, 4, 0, 0, 0, "WinChip C6"},
        {0, 6, 1, 0, 0, 0, "<unknown>"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(SoundProcessorModelName(c.Vendor, c.Family, c.Model, c.Stepping, c.BrandIndex, c.CacheKb), c.Name)
            << c.Vendor << " " << c.Family << " " << c.Model;
}

TEST(SoundProcessorInfoTest, CacheSizeFromTheFirstDecidingDescriptor)
{
    struct Case
    {
        uint32_t Leaf2[4];
        int32_t Kb;
    };
    // The low four bits n of a deciding descriptor give 64 << n: 0x50 gives 64, 0x41 gives 128,
    // 0x43 gives 512. In the fourth row 0x40 ends the search, so the 0x45 in a later word is never
    // used.
    const Case cases[] = {
        {{0x00000001u, 0, 0, 0}, 0},             // only the count byte
        {{0x43000001u, 0, 0, 0}, 512},           // 0x43: 128 << 2
        {{0x00000001u, 0, 0x00000041u, 0}, 128}, // bytes below 0x40 are passed over
        {{0x00004001u, 0, 0x45u, 0}, 0},         // 0x40 first: no second-level cache
        {{0x00005001u, 0, 0, 0}, 64},            // a size nibble of 0
        {{0x000000FFu, 0, 0, 0}, 0},             // the first byte is the count, never a descriptor
    };
    for (const Case& c : cases)
        EXPECT_EQ(SoundCacheFromDescriptors(c.Leaf2), c.Kb) << std::hex << c.Leaf2[0] << " " << c.Leaf2[2];
}

TEST(SoundProcessorInfoTest, TheRecordCarriesTheModelItsWordsName)
{
    uint32_t leaf0[4] = {2, 0, 0, 0};
    std::memcpy(&leaf0[1], "Auth", 4);
    std::memcpy(&leaf0[3], "enti", 4);
    std::memcpy(&leaf0[2], "cAMD", 4);
    // Family 6, model 6; processor type 1; brand index 5.
    const uint32_t leaf1[4] = {0x1660, 5, 0, 1u << 23};
    SoundProcessorInfo info;
    // Bit 31 of the extended word is what sets Amd3DNow. The last argument is the cache size in
    // KB, and it reaches CacheKb unchanged.
    SoundFillProcessorInfo(info, leaf0, leaf1, 1u << 31, nullptr, 256);
    EXPECT_STREQ(info.Vendor, "AMD");
    EXPECT_STREQ(info.ModelName, "Athlon XP");
    EXPECT_EQ(info.Type, 1);
    EXPECT_EQ(info.BrandIndex, 5);
    EXPECT_EQ(info.CacheKb, 256);
    EXPECT_TRUE(info.Amd3DNow);
}

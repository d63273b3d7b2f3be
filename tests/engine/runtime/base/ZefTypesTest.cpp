/*
 * Pins the numeric status codes and the GUID parser, whose literals may come with or without
 * braces and in either case.
 */
#include "engine/runtime/base/ZefTypes.h"

#include <gtest/gtest.h>

TEST(ZefTypes, StatusCodesKeepTheirValues)
{
    EXPECT_EQ(uint32_t(E_FAIL), 0x80004005u);
    EXPECT_EQ(uint32_t(ZEF_E_STOPTRAVERSAL), 0x90000005u);
    EXPECT_TRUE(ZefFailed(ZEF_E_STOPTRAVERSAL));
    EXPECT_EQ(ZEF_S_NOHANDLER, ZEF_E_STOPTRAVERSAL); // the design's name for it
    EXPECT_TRUE(ZefSucceeded(S_FALSE));
}

TEST(ZefTypes, GuidLiteralParsesAllGroups)
{
    constexpr ZefGuid g = ZefMakeGuid("{D22C035C-EE5A-42E1-B2BF-3362943DBE5B}");
    EXPECT_EQ(g.Data1, 0xD22C035Cu);
    EXPECT_EQ(g.Data2, 0xEE5Au);
    EXPECT_EQ(g.Data3, 0x42E1u);
    // The last two groups are stored byte by byte in the order written, so B2BF becomes 0xB2,
    // 0xBF.
    const uint8_t tail[8] = {0xB2, 0xBF, 0x33, 0x62, 0x94, 0x3D, 0xBE, 0x5B};
    EXPECT_EQ(0, memcmp(g.Data4, tail, 8));
    EXPECT_EQ(g, ZefMakeGuid("d22c035c-ee5a-42e1-b2bf-3362943dbe5b"));
    EXPECT_NE(g, ZEF_GUID_NULL);
}

// Vector division and squared distance give the same bits on every machine: division multiplies
// by the float reciprocal, the distance adds the rounded squares z first.
#include "engine/runtime/math/XVector3.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

uint32_t Bits(float f)
{
    return std::bit_cast<uint32_t>(f);
}

TEST(XVector3, DivisionMultipliesByTheRoundedReciprocal)
{
    XVector3 v{5.0f, 0.0f, 0.0f};
    XVector3 q = v / 3.0f;
    // 5 x 0.333333343 rounds to the float just above 5/3 correctly rounded (1.666666627).
    EXPECT_EQ(Bits(q.x), Bits(1.666666746f));
    EXPECT_NE(Bits(q.x), Bits(5.0f / 3.0f));
    EXPECT_EQ(Bits(q.x), Bits(5.0f * (1.0f / 3.0f)));
    EXPECT_EQ(Bits(q.y), Bits(0.0f));
}

TEST(XVector3, DivisionByZeroGivesInfinityOrNaN)
{
    XVector3 q = XVector3{5.0f, 0.0f, -0.0f} / 0.0f;
    EXPECT_EQ(q.x, std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(q.y));
    EXPECT_TRUE(std::isnan(q.z));
    XVector3 n = XVector3{-2.0f, 1.0f, 0.0f} / -0.0f;
    EXPECT_EQ(n.x, std::numeric_limits<float>::infinity());
    EXPECT_EQ(n.y, -std::numeric_limits<float>::infinity());
}

TEST(XVector3, DivisionMayWriteIntoItsOperand)
{
    XVector3 v{6.0f, -9.0f, 12.0f};
    v = v / 3.0f;
    EXPECT_EQ(Bits(v.x), Bits(6.0f * (1.0f / 3.0f)));
    EXPECT_EQ(Bits(v.y), Bits(-9.0f * (1.0f / 3.0f)));
    EXPECT_EQ(Bits(v.z), Bits(12.0f * (1.0f / 3.0f)));
}

TEST(XVector3, DistanceSquaredAddsRoundedSquaresZFirst)
{
    EXPECT_EQ(XVector3({1, 2, 3}).DistanceSquared({4, 6, 3}), 25.0f);
    // Squares 1, 2^-24, 2^-24: z and y first make 2^-23, which survives being added to 1;
    // added x first, each 2^-24 would be lost in rounding.
    const float d = 1.0f / 4096.0f;
    XVector3 a{1.0f, d, d};
    XVector3 origin{0.0f, 0.0f, 0.0f};
    EXPECT_EQ(a.DistanceSquared(origin), 1.0f + 2.0f * d * d);
    EXPECT_GT(a.DistanceSquared(origin), 1.0f);
}

TEST(XVector3, InequalityComparesBitPatterns)
{
    EXPECT_TRUE((XVector3{0, 0, 0} != XVector3{-0.0f, 0, 0}));
    XVector3 withNaN{std::numeric_limits<float>::quiet_NaN(), 1, 2};
    XVector3 copy = withNaN;
    EXPECT_FALSE(withNaN != copy);
}

} // namespace

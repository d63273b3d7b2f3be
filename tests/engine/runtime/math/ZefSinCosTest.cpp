/*
 * Measures the fast sine, cosine and inverse square root against the standard library in double
 * precision. Sweeps keep the worst error seen and compare it once at the end, named cases pin
 * exact or nearly exact points, and the last tests of each group feed values outside the normal
 * range. The lookup table behind the inverse square root is rebuilt here entry by entry.
 */
#include "engine/runtime/math/ZefSinCos.h"
#include "engine/runtime/math/ZefInvSqrt.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numbers>

TEST(ZefSinCos, EveryUnitAngleStaysWithinTheStatedError)
{
    // Both the start and the centre of each of the 65,536 units of a turn.
    const double unit = 2.0 * std::numbers::pi / 65536.0;
    double worst = 0.0;
    for (int u = 0; u < 65536; ++u)
        for (double offset : {0.0, 0.5}) {
            // Angles start at -pi and cover one full turn. The half-unit offset tests the midpoint
            // between neighbouring units.
            const float angle = float((u + offset) * unit - std::numbers::pi);
            float s, c;
            ZefSinCos(s, angle, c);
            worst = std::max({worst, std::fabs(s - std::sin(double(angle))), std::fabs(c - std::cos(double(angle)))});
        }
    EXPECT_LT(worst, 0.0015);
}

TEST(ZefSinCos, NamedAngles)
{
    struct Case
    {
        const char* name;
        float angle;
        float sine, cosine;
        float tolerance;
    };
    const float pi = std::numbers::pi_v<float>;
    // The wrapping case is 3.5 pi, which is two turns less half a pi, hence a sine of -1 and a
    // cosine of 0.
    const Case cases[] = {
        {"zero", 0.0f, 0.0f, 1.0f, 0.0f},
        {"quarter", pi / 2, 1.0f, 0.0f, 1e-6f},
        {"minus quarter", -pi / 2, -1.0f, 0.0f, 1e-6f},
        {"half", pi, 0.0f, -1.0f, 1e-5f},
        {"minus half", -pi, 0.0f, -1.0f, 1e-5f},
        {"one and a half turns wrap", 3 * pi + pi / 2, -1.0f, 0.0f, 2e-3f},
        {"an eighth", pi / 4, std::sqrt(0.5f), std::sqrt(0.5f), 1.5e-3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float s, co;
        ZefSinCos(s, c.angle, co);
        EXPECT_NEAR(s, c.sine, c.tolerance);
        EXPECT_NEAR(co, c.cosine, c.tolerance);
    }
}

TEST(ZefSinCos, OutOfRangeAnglesStayDefined)
{
    for (float angle : {1e6f, -1e9f, 3e30f, -std::numeric_limits<float>::infinity()}) {
        float s, c;
        ZefSinCos(s, angle, c);
        // Only the size of the result is checked here, not its accuracy.
        EXPECT_LE(std::fabs(s), 1.001f) << angle;
        EXPECT_LE(std::fabs(c), 1.001f) << angle;
    }
    float s, c;
    ZefSinCos(s, std::numeric_limits<float>::quiet_NaN(), c);
    EXPECT_TRUE(std::isnan(s) && std::isnan(c));
}

TEST(ZefInvSqrt, TableHoldsRoundedTopMantissaBits)
{
    for (uint32_t i = 0; i < 128; ++i) {
        // Index 0 gives 0.5 and index 64 gives 1, so the 128 entries cover two octaves, 0.5 up to
        // 2.
        const float v = std::bit_cast<float>((i | 0x1F80u) << 17);
        const uint32_t bits = std::bit_cast<uint32_t>(1.0f / std::sqrt(v));
        // For index 0 the root is 1.41421 (0x3FB504F3), which gives 0x6A. Index 64 is exactly 1,
        // whose mantissa bits are 0; its entry is 255 instead.
        const uint8_t expected = i == 64 ? 255 : uint8_t(((bits + 8192u) >> 15) & 0xFFu);
        EXPECT_EQ(gZefInvSqrtTable[i], expected) << i;
    }
}

TEST(ZefInvSqrt, RelativeErrorOverManyOctaves)
{
    double worstGuess = 0.0, worst = 0.0;
    // Multiplying by a factor spreads about ten thousand samples evenly over the exponents.
    for (float x = 1e-30f; x < 1e30f; x *= 1.0137f) {
        const double exact = 1.0 / std::sqrt(double(x));
        worstGuess = std::max(worstGuess, std::fabs(ZefInvSqrtGuess(x) - exact) / exact);
        worst = std::max(worst, std::fabs(ZefInvSqrt(x) - exact) / exact);
    }
    EXPECT_LT(worstGuess, 0.01);
    EXPECT_LT(worst, 1e-6);
    EXPECT_EQ(ZefInvSqrt(4.0f), 0.5f);
    EXPECT_EQ(ZefSqrt(2.25f), 1.5f);
}

TEST(ZefInvSqrt, InputsOutsideItsRangeTakeTheExactPath)
{
    EXPECT_TRUE(std::isinf(ZefInvSqrt(0.0f)));
    EXPECT_TRUE(std::isnan(ZefInvSqrt(-4.0f)));
    EXPECT_EQ(ZefInvSqrt(std::numeric_limits<float>::infinity()), 0.0f);
    const float denormal = std::numeric_limits<float>::denorm_min() * 64;
    // The product with the true root should be 1, so the tolerance is relative despite the huge
    // result.
    EXPECT_NEAR(ZefInvSqrt(denormal) * std::sqrt(double(denormal)), 1.0, 1e-6);
}

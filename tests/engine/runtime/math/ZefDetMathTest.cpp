/*
 * Compares the ZefDet functions with two references: a table of recorded bit patterns and the
 * platform's C library. The table test goes through a dispatcher that picks the function by name,
 * while the sweeps call the functions directly and measure the gap to the library in units in the
 * last place. Random inputs come from generators with fixed seeds, so a failure repeats on the
 * next run. Separate tests aim at angles where reduction by pi/2 is hardest and at the combined
 * sine and cosine call.
 */
#include "engine/runtime/math/ZefDetMath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

// The match logic's transcendental functions: fixed bits (the same table passes in the sanitizer
// build and the optimised build that ./test.sh also runs), within one unit in the last place of
// the C library over sweeps of inputs, and the C library's special values.

namespace {

float FromBits(uint32_t bits)
{
    return std::bit_cast<float>(bits);
}

// Distance in units in the last place; NaN against NaN is 0, NaN against a number is huge.
int64_t UlpDistance(float a, float b)
{
    // A NaN on one side only returns the largest int64, so it fails a limit of one unit and stands
    // out as the worst case in a sweep.
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b) ? 0 : std::numeric_limits<int64_t>::max();
    // Maps float bits to integers that rise with the float's value. Negative floats have the sign
    // bit set and would otherwise count the wrong way, so their magnitude is negated. Both zeros
    // map to 0, and the smallest negative denormal, 0x80000001, maps to -1.
    const auto ordered = [](float f) {
        const int32_t i = std::bit_cast<int32_t>(f);
        return i < 0 ? -int64_t(i & 0x7FFFFFFF) : int64_t(i);
    };
    // The subtraction is done in 64 bits because two finite floats of opposite sign can be almost
    // 2^32 steps apart, which would overflow a 32-bit integer.
    return std::llabs(ordered(a) - ordered(b));
}

// Picks the function under test by its name in the golden table. The one-argument functions ignore
// y.
float Evaluate(const std::string& name, float x, float y)
{
    if (name == "Sin")
        return ZefDetSin(x);
    if (name == "Cos")
        return ZefDetCos(x);
    if (name == "Tan")
        return ZefDetTan(x);
    if (name == "Asin")
        return ZefDetAsin(x);
    if (name == "Acos")
        return ZefDetAcos(x);
    if (name == "Atan")
        return ZefDetAtan(x);
    if (name == "Exp")
        return ZefDetExp(x);
    if (name == "Log")
        return ZefDetLog(x);
    // Here the parameter called x carries the first argument of atan2, the ordinate, and y carries
    // the abscissa.
    if (name == "Atan2")
        return ZefDetAtan2(x, y);
    // Reached by "Pow" and also by a name that matches none above, so a misspelt name in the table
    // would be evaluated as a power.
    return ZefDetPow(x, y);
}

// One recorded call. Inputs and result are held as bits because decimal text would hide the sign
// of zero and the kind of NaN.
struct GoldenCase
{
    const char* function;
    uint32_t x, y; // inputs as float bits (Atan2 takes y, x in that order)
    uint32_t result;
};

// In these patterns 0x3F800000 is 1, 0x7F800000 is infinity and 0x7FC00000 is a quiet NaN. For
// example the first Pow row reads 2 to the power 10 and expects 0x44800000, which is 1024. Sin and
// Tan of negative zero are recorded as positive zero, while Asin and Atan keep the sign. Changing
// an algorithm so that a single last bit moves makes a row here fail.
const GoldenCase kGolden[] = {
    {"Sin", 0x00000000u, 0, 0x00000000u},
    {"Sin", 0x80000000u, 0, 0x00000000u},
    {"Sin", 0x000116C2u, 0, 0x000116C2u},
    {"Sin", 0x33D6BF95u, 0, 0x33D6BF95u},
    {"Sin", 0x3F000000u, 0, 0x3EF57744u},
    {"Sin", 0xBF400000u, 0, 0xBF2E7FE1u},
    {"Sin", 0x3F800000u, 0, 0x3F576AA4u},
    {"Sin", 0x3FC90FDBu, 0, 0x3F800000u},
    {"Sin", 0x40490FDBu, 0, 0xB3BBBD2Eu},
    {"Sin", 0xC0200000u, 0, 0xBF193578u},
    {"Sin", 0x41200000u, 0, 0xBF0B44F8u},
    {"Sin", 0x42C90000u, 0, 0xBCFD9FC2u},
    {"Sin", 0x4640E6B6u, 0, 0xBF344B08u},
    {"Sin", 0xC9742400u, 0, 0x3EB33259u},
    {"Sin", 0x4F32D05Eu, 0, 0x3F7CAC5Au},
    {"Sin", 0x7EFFC99Eu, 0, 0x3DFBDAC5u},
    {"Sin", 0x7F800000u, 0, 0x7FC00000u},
    {"Sin", 0xFF800000u, 0, 0x7FC00000u},
    {"Sin", 0x7FC00000u, 0, 0x7FC00000u},
    {"Cos", 0x00000000u, 0, 0x3F800000u},
    {"Cos", 0x80000000u, 0, 0x3F800000u},
    {"Cos", 0x000116C2u, 0, 0x3F800000u},
    {"Cos", 0x33D6BF95u, 0, 0x3F800000u},
    {"Cos", 0x3F000000u, 0, 0x3F60A940u},
    {"Cos", 0xBF400000u, 0, 0x3F3B4FF6u},
    {"Cos", 0x3F800000u, 0, 0x3F0A5140u},
    {"Cos", 0x3FC90FDBu, 0, 0xB33BBD2Eu},
    {"Cos", 0x40490FDBu, 0, 0xBF800000u},
    {"Cos", 0xC0200000u, 0, 0xBF4D17BFu},
    {"Cos", 0x41200000u, 0, 0xBF56CD64u},
    {"Cos", 0x42C90000u, 0, 0x3F7FE095u},
    {"Cos", 0x4640E6B6u, 0, 0x3F35BE20u},
    {"Cos", 0xC9742400u, 0, 0x3F6FCEFDu},
    {"Cos", 0x4F32D05Eu, 0, 0xBE248BFCu},
    {"Cos", 0x7EFFC99Eu, 0, 0xBF7E0E8Fu},
    {"Cos", 0x7F800000u, 0, 0x7FC00000u},
    {"Cos", 0xFF800000u, 0, 0x7FC00000u},
    {"Tan", 0x00000000u, 0, 0x00000000u},
    {"Tan", 0x80000000u, 0, 0x00000000u},
    {"Tan", 0x000116C2u, 0, 0x000116C2u},
    {"Tan", 0x33D6BF95u, 0, 0x33D6BF95u},
    {"Tan", 0x3F000000u, 0, 0x3F0BDA7Bu},
    {"Tan", 0xBF400000u, 0, 0xBF6E7D1Bu},
    {"Tan", 0x3F800000u, 0, 0x3FC75923u},
    {"Tan", 0x3FC90FDBu, 0, 0xCBAE8A4Au},
    {"Tan", 0x40490FDBu, 0, 0x33BBBD2Eu},
    {"Tan", 0xC0200000u, 0, 0x3F3F3CDAu},
    {"Tan", 0x41200000u, 0, 0x3F25FAFAu},
    {"Tan", 0x42C90000u, 0, 0xBCFDBEE5u},
    {"Tan", 0x4640E6B6u, 0, 0xBF7DF549u},
    {"Tan", 0xC9742400u, 0, 0x3EBF4BB4u},
    {"Tan", 0x4F32D05Eu, 0, 0xC0C48D94u},
    {"Tan", 0x7EFFC99Eu, 0, 0xBDFDC7E6u},
    {"Tan", 0x7F800000u, 0, 0x7FC00000u},
    {"Tan", 0xFF800000u, 0, 0x7FC00000u},
    {"Asin", 0x00000000u, 0, 0x00000000u},
    {"Asin", 0x80000000u, 0, 0x80000000u},
    {"Asin", 0x000116C2u, 0, 0x000116C2u},
    {"Asin", 0x33D6BF95u, 0, 0x33D6BF95u},
    {"Asin", 0x3F000000u, 0, 0x3F060A92u},
    {"Asin", 0xBF400000u, 0, 0xBF591A99u},
    {"Asin", 0x3F800000u, 0, 0x3FC90FDBu},
    {"Asin", 0x3FC90FDBu, 0, 0x7FC00000u},
    {"Asin", 0x40490FDBu, 0, 0x7FC00000u},
    {"Asin", 0xC0200000u, 0, 0x7FC00000u},
    {"Asin", 0x41200000u, 0, 0x7FC00000u},
    {"Asin", 0x42C90000u, 0, 0x7FC00000u},
    {"Asin", 0x4640E6B6u, 0, 0x7FC00000u},
    {"Asin", 0xC9742400u, 0, 0x7FC00000u},
    {"Asin", 0x4F32D05Eu, 0, 0x7FC00000u},
    {"Asin", 0x7EFFC99Eu, 0, 0x7FC00000u},
    {"Asin", 0x7F800000u, 0, 0x7FC00000u},
    {"Asin", 0xFF800000u, 0, 0x7FC00000u},
    {"Acos", 0x00000000u, 0, 0x3FC90FDBu},
    {"Acos", 0x80000000u, 0, 0x3FC90FDBu},
    {"Acos", 0x000116C2u, 0, 0x3FC90FDBu},
    {"Acos", 0x33D6BF95u, 0, 0x3FC90FDAu},
    {"Acos", 0x3F000000u, 0, 0x3F860A92u},
    {"Acos", 0xBF400000u, 0, 0x401ACE93u},
    {"Acos", 0x3F800000u, 0, 0x00000000u},
    {"Acos", 0x3FC90FDBu, 0, 0x7FC00000u},
    {"Acos", 0x40490FDBu, 0, 0x7FC00000u},
    {"Acos", 0xC0200000u, 0, 0x7FC00000u},
    {"Acos", 0x41200000u, 0, 0x7FC00000u},
    {"Acos", 0x42C90000u, 0, 0x7FC00000u},
    {"Acos", 0x4640E6B6u, 0, 0x7FC00000u},
    {"Acos", 0xC9742400u, 0, 0x7FC00000u},
    {"Acos", 0x4F32D05Eu, 0, 0x7FC00000u},
    {"Acos", 0x7EFFC99Eu, 0, 0x7FC00000u},
    {"Acos", 0x7F800000u, 0, 0x7FC00000u},
    {"Acos", 0xFF800000u, 0, 0x7FC00000u},
    {"Atan", 0x00000000u, 0, 0x00000000u},
    {"Atan", 0x80000000u, 0, 0x80000000u},
    {"Atan", 0x000116C2u, 0, 0x000116C2u},
    {"Atan", 0x33D6BF95u, 0, 0x33D6BF95u},
    {"Atan", 0x3F000000u, 0, 0x3EED6338u},
    {"Atan", 0xBF400000u, 0, 0xBF24BC7Du},
    {"Atan", 0x3F800000u, 0, 0x3F490FDBu},
    {"Atan", 0x3FC90FDBu, 0, 0x3F807F4Cu},
    {"Atan", 0x40490FDBu, 0, 0x3FA19DC5u},
    {"Atan", 0xC0200000u, 0, 0xBF985B6Cu},
    {"Atan", 0x41200000u, 0, 0x3FBC4DE9u},
    {"Atan", 0x42C90000u, 0, 0x3FC7C9D1u},
    {"Atan", 0x4640E6B6u, 0, 0x3FC90D33u},
    {"Atan", 0xC9742400u, 0, 0xBFC90FD2u},
    {"Atan", 0x4F32D05Eu, 0, 0x3FC90FDBu},
    {"Atan", 0x7EFFC99Eu, 0, 0x3FC90FDBu},
    {"Atan", 0x7F800000u, 0, 0x3FC90FDBu},
    {"Atan", 0xFF800000u, 0, 0xBFC90FDBu},
    {"Exp", 0x00000000u, 0, 0x3F800000u},
    {"Exp", 0x80000000u, 0, 0x3F800000u},
    {"Exp", 0x000116C2u, 0, 0x3F800000u},
    {"Exp", 0x33D6BF95u, 0, 0x3F800001u},
    {"Exp", 0x3F000000u, 0, 0x3FD3094Cu},
    {"Exp", 0xBF400000u, 0, 0x3EF1DA07u},
    {"Exp", 0x3F800000u, 0, 0x402DF854u},
    {"Exp", 0x3FC90FDBu, 0, 0x4099EF6Fu},
    {"Exp", 0x40490FDBu, 0, 0x41B92025u},
    {"Exp", 0xC0200000u, 0, 0x3DA81C2Eu},
    {"Exp", 0x41200000u, 0, 0x46AC14EEu},
    {"Exp", 0x42C90000u, 0, 0x7F800000u},
    {"Exp", 0x4640E6B6u, 0, 0x7F800000u},
    {"Exp", 0xC9742400u, 0, 0x00000000u},
    {"Exp", 0x4F32D05Eu, 0, 0x7F800000u},
    {"Exp", 0x7EFFC99Eu, 0, 0x7F800000u},
    {"Exp", 0x7F800000u, 0, 0x7F800000u},
    {"Exp", 0xFF800000u, 0, 0x00000000u},
    {"Log", 0x00000000u, 0, 0xFF800000u},
    {"Log", 0x80000000u, 0, 0xFF800000u},
    {"Log", 0x000116C2u, 0, 0xC2B834F2u},
    {"Log", 0x33D6BF95u, 0, 0xC180F1DCu},
    {"Log", 0x3F000000u, 0, 0xBF317218u},
    {"Log", 0xBF400000u, 0, 0x7FC00000u},
    {"Log", 0x3F800000u, 0, 0x00000000u},
    {"Log", 0x3FC90FDBu, 0, 0x3EE735DAu},
    {"Log", 0x40490FDBu, 0, 0x3F928683u},
    {"Log", 0xC0200000u, 0, 0x7FC00000u},
    {"Log", 0x41200000u, 0, 0x40135D8Eu},
    {"Log", 0x42C90000u, 0, 0x40938669u},
    {"Log", 0x4640E6B6u, 0, 0x4116BCABu},
    {"Log", 0xC9742400u, 0, 0x7FC00000u},
    {"Log", 0x4F32D05Eu, 0, 0x41AE9335u},
    {"Log", 0x7EFFC99Eu, 0, 0x42B00EC7u},
    {"Log", 0x7F800000u, 0, 0x7F800000u},
    {"Log", 0xFF800000u, 0, 0x7FC00000u},
    {"Atan2", 0x3F800000u, 0x3F800000u, 0x3F490FDBu},
    {"Atan2", 0x3F800000u, 0xBF800000u, 0x4016CBE4u},
    {"Atan2", 0xBF800000u, 0xBF800000u, 0xC016CBE4u},
    {"Atan2", 0x00000000u, 0xBF800000u, 0x40490FDBu},
    {"Atan2", 0x80000000u, 0x80000000u, 0xC0490FDBu},
    {"Atan2", 0x00000000u, 0x00000000u, 0x00000000u},
    {"Atan2", 0x40400000u, 0xC0800000u, 0x401FE0BBu},
    {"Atan2", 0x8DA24260u, 0x40A00000u, 0x8C81CEB3u},
    {"Atan2", 0x7F800000u, 0xFF800000u, 0x4016CBE4u},
    {"Atan2", 0x40000000u, 0x1E3CE508u, 0x3FC90FDBu},
    {"Atan2", 0xC0E00000u, 0x00000000u, 0xBFC90FDBu},
    {"Pow", 0x40000000u, 0x41200000u, 0x44800000u},
    {"Pow", 0x40000000u, 0x3F000000u, 0x3FB504F3u},
    {"Pow", 0xC0000000u, 0x40400000u, 0xC1000000u},
    {"Pow", 0xC0000000u, 0x3F000000u, 0x7FC00000u},
    {"Pow", 0x41200000u, 0xC0400000u, 0x3A83126Fu},
    {"Pow", 0x3F000000u, 0x42C80000u, 0x0D800000u},
    {"Pow", 0x3F800347u, 0x479C4000u, 0x453A7B95u},
    {"Pow", 0x80000000u, 0xC0400000u, 0xFF800000u},
    {"Pow", 0x00000000u, 0xC0000000u, 0x7F800000u},
    {"Pow", 0xFF800000u, 0x40400000u, 0xFF800000u},
    {"Pow", 0xBF800000u, 0x7F800000u, 0x3F800000u},
    {"Pow", 0x406CCCCDu, 0x400CCCCDu, 0x418E46D7u},
    {"Pow", 0x2EDBE6FFu, 0x40600000u, 0x0554AD2Eu},
    {"Pow", 0x41100000u, 0x00000000u, 0x3F800000u},
};

} // namespace

TEST(ZefDetMath, GoldenBitPatterns)
{
    for (const GoldenCase& c : kGolden) {
        const float result = Evaluate(c.function, FromBits(c.x), FromBits(c.y));
        // Bits are compared, not floats: a float comparison would reject two equal NaNs and accept
        // a zero of the wrong sign.
        EXPECT_EQ(std::bit_cast<uint32_t>(result), c.result)
            << c.function << "(" << FromBits(c.x) << ", " << FromBits(c.y) << ") = " << result;
    }
}

TEST(ZefDetMath, OneArgumentFunctionsStayWithinOneUlpOfTheCLibrary)
{
    // One function, its C library counterpart and the interval from which the ordinary half of the
    // inputs is drawn.
    struct Sweep
    {
        const char* name;
        float (*det)(float);
        float (*reference)(float);
        float low, high;
    };
    // The intervals keep the inputs where the results are informative: Asin and Acos are defined
    // only on -1 to 1, and Exp runs from below the point where a float result underflows to zero
    // (about -104) to above the point where it overflows (about 88.7).
    const Sweep sweeps[] = {
        {"Sin", ZefDetSin, sinf, -1e6f, 1e6f},    {"Cos", ZefDetCos, cosf, -1e6f, 1e6f},
        {"Tan", ZefDetTan, tanf, -1e4f, 1e4f},    {"Asin", ZefDetAsin, asinf, -1.0f, 1.0f},
        {"Acos", ZefDetAcos, acosf, -1.0f, 1.0f}, {"Atan", ZefDetAtan, atanf, -1e3f, 1e3f},
        {"Exp", ZefDetExp, expf, -105.0f, 90.0f}, {"Log", ZefDetLog, logf, 0.0f, 1e6f},
    };
    for (const Sweep& s : sweeps) {
        SCOPED_TRACE(s.name);
        // The generator restarts for each function, so adding or reordering rows does not change
        // the inputs of the others.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> range(s.low, s.high);
        int64_t worst = 0;
        float worstInput = 0.0f;
        // Odd steps draw from the interval and even steps use raw bits, which gives 30,000 inputs
        // of each kind. The raw bits bring in denormals, infinities, NaNs and huge values.
        for (int i = 0; i < 60000; ++i) {
            // Half over the function's useful range, half over every float bit pattern.
            const float x = (i & 1) ? range(random) : FromBits(uint32_t(random()));
            const int64_t d = UlpDistance(s.det(x), s.reference(x));
            // The strict comparison keeps the first input that reached the worst distance, and
            // that input is printed on failure.
            if (d > worst) {
                worst = d;
                worstInput = x;
            }
        }
        EXPECT_LE(worst, 1) << "at " << worstInput;
    }
}

TEST(ZefDetMath, TwoArgumentFunctionsStayWithinOneUlpOfTheCLibrary)
{
    // Both functions draw from this one generator, so adding, removing or reordering a draw shifts
    // the inputs that follow it.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> plane(-10.0f, 10.0f), base(0.0f, 10.0f), power(-30.0f, 30.0f);
    std::uniform_int_distribution<int> wholePower(-20, 20);
    int64_t worstAtan2 = 0, worstPow = 0;
    for (int i = 0; i < 60000; ++i) {
        // The steps rotate through three kinds of input: raw bits at remainder 0, and ordinary
        // numbers at 1 and 2. For atan2 the last two kinds are alike; only pow tells them apart.
        const bool anyBits = i % 3 == 0;
        const float ay = anyBits ? FromBits(uint32_t(random())) : plane(random);
        const float ax = anyBits ? FromBits(uint32_t(random())) : plane(random);
        worstAtan2 = std::max(worstAtan2, UlpDistance(ZefDetAtan2(ay, ax), atan2f(ay, ax)));

        // Remainder 1 gives a base from 0 to 10, and remainder 2 one from -10 to 10.
        const float px = anyBits ? FromBits(uint32_t(random())) : (i % 3 == 1 ? base(random) : plane(random));
        // A negative finite base has a real power only for a whole exponent; others give NaN.
        // Bases that may be negative are therefore paired with whole exponents from -20 to 20,
        // which tests the sign for odd and even powers, and the non-negative bases get fractional
        // exponents.
        const float py =
            anyBits ? FromBits(uint32_t(random())) : (i % 3 == 1 ? power(random) : float(wholePower(random)));
        worstPow = std::max(worstPow, UlpDistance(ZefDetPow(px, py), powf(px, py)));
    }
    EXPECT_LE(worstAtan2, 1);
    EXPECT_LE(worstPow, 1);
}

TEST(ZefDetMath, AnglesNearWholeQuarterTurnsReduceExactly)
{
    // The floats nearest to multiples of pi/2 leave the smallest remainders, where a short pi loses
    // every bit; the sine there must still agree with the C library.
    for (int k = 1; k < 2000; ++k) {
        // The multiple is formed in double and then rounded to float, so x is the float nearest to
        // the true multiple and its remainder is mostly the rounding error of that last step.
        const float x = float(k * 1.5707963267948966);
        // The neighbours on both sides are tried as well, so the remainder falls on either side of
        // the multiple.
        for (float near : {std::nextafter(x, 0.0f), x, std::nextafter(x, 1e38f)}) {
            EXPECT_LE(UlpDistance(ZefDetSin(near), sinf(near)), 1) << near;
            // Odd k brings the cosine near zero and even k the sine. For k = 1 the cosine is only
            // about -4.4e-8, and one unit in the last place of such a small number leaves no room
            // for an error in the reduction.
            EXPECT_LE(UlpDistance(ZefDetCos(near), cosf(near)), 1) << near;
        }
    }
    // At 1e10 neighbouring floats are already 1024 apart, many full turns, and the number of
    // quarter turns no longer fits in 32 bits. The last value is the largest finite float, so the
    // reduction is tested up to the end of the range.
    for (float huge : {0x1p20f, 0x1.921fb6p+23f, 1e10f, 0x1.5p62f, 3.3e37f, 3.4028235e38f})
        for (float x : {huge, -huge}) {
            EXPECT_LE(UlpDistance(ZefDetSin(x), sinf(x)), 1) << x;
            EXPECT_LE(UlpDistance(ZefDetCos(x), cosf(x)), 1) << x;
            EXPECT_LE(UlpDistance(ZefDetTan(x), tanf(x)), 1) << x;
        }
}

TEST(ZefDetMath, SinCosGivesTheSameBitsAsSinAndCos)
{
    // The inputs cover both signs, negative zero, small angles and angles of many turns.
    for (float x : {-7.25f, -0.0f, 0.3f, 2.0f, 1e7f, 5e30f}) {
        float s, c;
        // The sine comes back in the second argument and the cosine in the third.
        ZefDetSinCos(x, s, c);
        // Comparing bits also catches a zero whose sign differs between the combined and the
        // single call, which an equality of floats would let pass.
        EXPECT_EQ(std::bit_cast<uint32_t>(s), std::bit_cast<uint32_t>(ZefDetSin(x))) << x;
        EXPECT_EQ(std::bit_cast<uint32_t>(c), std::bit_cast<uint32_t>(ZefDetCos(x))) << x;
    }
}

/*
 * Checks the conversions from raw input values to the engine's: stick axes, hat directions, mouse
 * button numbers and UTF-8 text. The functions are called directly with plain values, so no device
 * and no SDL start-up is needed. Most tests walk a table of inputs and expected results, with the
 * limits and malformed inputs among the rows.
 */
#include "engine/platform/input/PlatInputConvert.h"

#include "engine/platform/input/PlatInputEvent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

// Up to 0.125 either way counts as centre, edge included. The rest is stretched so that it starts
// from 0 and still reaches 1: 0.5 gives (0.5 - 0.125) / (1 - 0.125) = 0.4285714. A NaN must come
// out as 0, not be passed on to the game.
TEST(PlatInputConvert, AxisDeadZoneAndRescale)
{
    const struct
    {
        const char* label;
        float in;
        float out;
    } cases[] = {
        {"centre", 0.0f, 0.0f},
        {"just inside", 0.1249f, 0.0f},
        {"edge positive", 0.125f, 0.0f},
        {"edge negative", -0.125f, 0.0f},
        {"half", 0.5f, 0.4285714f},
        {"minus half", -0.5f, -0.4285714f},
        {"full", 1.0f, 1.0f},
        {"minus full", -1.0f, -1.0f},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_NEAR(PlatApplyAxisDeadZone(c.in), c.out, 1e-6f);
    }
}

// The range maps linearly onto -1..1: 32768 in 0..65535 gives 2 * 32768 / 65535 - 1 = 0.0000153,
// as such a range has no exact middle. An empty range gives 0 where the formula would divide by
// zero. The span of the full 32-bit range does not fit in an int32_t, so it needs wider
// arithmetic.
TEST(PlatInputConvert, AxisNormalisedOverItsRange)
{
    const struct
    {
        const char* label;
        int32_t data, min, max;
        float out;
    } cases[] = {
        {"bottom of 0..65535", 0, 0, 65535, -1.0f},
        {"top of 0..65535", 65535, 0, 65535, 1.0f},
        {"middle of 0..65535", 32768, 0, 65535, 0.0000153f},
        {"SDL bottom", -32768, -32768, 32767, -1.0f},
        {"SDL top", 32767, -32768, 32767, 1.0f},
        {"empty range", 5, 7, 7, 0.0f},
        {"full 32-bit range", INT32_MAX, INT32_MIN, INT32_MAX, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_NEAR(PlatNormaliseAxis(c.data, c.min, c.max), c.out, 1e-6f);
    }
}

// The bits are 1 up, 2 right, 4 down and 8 left. Two neighbours make a diagonal, so up with right,
// 0x3, is 4500 or 45 degrees; opposite directions together count as centred.
TEST(PlatInputConvert, HatDirectionsAsHundredthsOfADegree)
{
    const struct
    {
        const char* label;
        uint8_t bits;
        uint32_t raw;
    } cases[] = {
        {"centred", 0x0, kPlatPovCentred},
        {"up", 0x1, 0},
        {"up right", 0x3, 4500},
        {"right", 0x2, 9000},
        {"down right", 0x6, 13500},
        {"down", 0x4, 18000},
        {"down left", 0xC, 22500},
        {"left", 0x8, 27000},
        {"up left", 0x9, 31500},
        {"up and down", 0x5, kPlatPovCentred},
        {"all four", 0xF, kPlatPovCentred},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(PlatPovFromHatBits(c.bits), c.raw);
    }
}

// 9000 hundredths are 90 degrees, or pi / 2. Up is 0 radians, so centred needs a value no
// direction has: -1.
TEST(PlatInputConvert, HatValuesInRadians)
{
    EXPECT_NEAR(PlatPovToRadians(9000), 1.5708f, 1e-4f);
    EXPECT_NEAR(PlatPovToRadians(18000), 3.14159f, 1e-4f);
    EXPECT_EQ(PlatPovToRadians(0), 0.0f);
    EXPECT_EQ(PlatPovToRadians(0xFFFFFFFFu), -1.0f);
    EXPECT_EQ(PlatPovToRadians(0x0000FFFFu), -1.0f); // only the low 16 bits decide "centred"
}

TEST(PlatInputConvert, MouseButtonNumbering)
{
    // SDL numbers 1 left, 2 middle, 3 right, 4 and 5 the side buttons.
    const int32_t device[] = {-1, 0, 2, 1, 3, 4, 5, 6, 7, -1};
    // The tables differ only in middle and right: SDL's 2 and 3 become 2 and 1 for the device, but
    // 1 and 2 for the pointer. SDL's 8 is the last with a number, 7.
    const int32_t pointer[] = {-1, 0, 1, 2, 3, 4, 5, 6, 7, -1};
    for (uint8_t sdl = 0; sdl < 10; ++sdl) {
        SCOPED_TRACE(int(sdl));
        EXPECT_EQ(PlatMouseButtonFromSdl(sdl), device[sdl]);
        EXPECT_EQ(PlatPointerButtonFromSdl(sdl), pointer[sdl]);
    }
    EXPECT_EQ(PlatMouseButtonFromSdl(255), -1);
}

struct Utf8Case
{
    const char* name;
    std::string text;
    std::vector<uint32_t> codePoints;
};

class PlatDecodeUtf8Test : public ::testing::TestWithParam<Utf8Case>
{
};

TEST_P(PlatDecodeUtf8Test, GivesTheCodePointsOfWellFormedSequencesOnly)
{
    uint32_t out[32];
    const size_t count = PlatDecodeUtf8(GetParam().text.data(), GetParam().text.size(), out, 32);
    EXPECT_EQ(std::vector<uint32_t>(out, out + count), GetParam().codePoints);
}

// Overlong spells '/' in two bytes, Surrogate encodes U+D800 and PastUnicode U+110000; all are
// well-formed in shape but not allowed. The 'z' behind them shows that decoding goes on after a
// bad sequence. EndsAtZero passes its length, as the string constructor would otherwise stop at
// the zero byte itself.
INSTANTIATE_TEST_SUITE_P(
    Texts, PlatDecodeUtf8Test,
    ::testing::Values(Utf8Case{"Ascii", "Ab1", {'A', 'b', '1'}},
                      Utf8Case{"AllLengths", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {0xE9, 0x20AC, 0x1F600}},
                      Utf8Case{"EndsAtZero", std::string("a\0b", 3), {'a'}}, Utf8Case{"CutShort", "a\xE2\x82", {'a'}},
                      Utf8Case{"Overlong", "\xC0\xAFz", {'z'}}, Utf8Case{"Surrogate", "\xED\xA0\x80z", {'z'}},
                      Utf8Case{"PastUnicode", "\xF4\x90\x80\x80z", {'z'}},
                      Utf8Case{"StrayContinuation", "\x80\xBFz", {'z'}}),
    [](const ::testing::TestParamInfo<Utf8Case>& info) { return std::string(info.param.name); });

TEST(PlatDecodeUtf8, StopsAtTheCapacity)
{
    uint32_t out[2] = {};
    // Three characters, room for two: the count returned is what was written, not what the text
    // holds.
    EXPECT_EQ(PlatDecodeUtf8("abc", 3, out, 2), 2u);
    EXPECT_EQ(out[1], uint32_t('b'));
    EXPECT_EQ(PlatDecodeUtf8(nullptr, 3, out, 2), 0u);
}

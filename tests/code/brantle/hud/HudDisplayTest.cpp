// What the clock and the wind meter show for the match's values, hostile ones included.
#include "code/brantle/hud/HudClockDisplay.h"
#include "code/brantle/hud/HudFontTable.h"
#include "code/brantle/hud/HudService.h"
#include "code/brantle/hud/WindFigure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Table-driven checks of the arithmetic behind the turn clock, the round clock, the digit font and
// the wind meter. Each test hands plain numbers to a free function or a static method and compares
// what comes back, so no entity has to be made first. Digits are passed about as frame numbers of
// the font: a figure's frame is the digit itself, 12 is the wind's sign and 13 the blank. That is
// why the same glyph widths, in 62nds, return in the font, wind and service tests.
constexpr Color4ub kRed{255, 0, 0, 255};

// Seconds are rounded up, so a turn with one millisecond left still reads 1; 5200 ms gives 6 and
// 4500 ms gives 5. At zero or below the digits are hidden and both hold the blank frame 13. The
// largest integer stops at 99, as there are two places.
TEST(HudClockDisplayTest, TurnDigitsRoundUpAndFlashOnlyOverTheLastFiveSeconds)
{
    struct Case
    {
        int32_t ms;
        bool visible;
        int32_t tens, units;
        bool flashing;
    };
    const Case cases[] = {
        {5200, true, 0, 6, false},
        {5000, true, 0, 5, false},
        {4500, true, 0, 5, true},
        {0, false, 13, 13, false},
        {-300, false, 13, 13, false},
        {45000, true, 4, 5, false},
        {std::numeric_limits<int32_t>::max(), true, 9, 9, false},
        {std::numeric_limits<int32_t>::min(), false, 13, 13, false},
        {1, true, 0, 1, true},
    };
    for (const Case& c : cases) {
        const HudTurnDigits d = HudTurnDigitsFor(c.ms, true, 2, kRed);
        EXPECT_EQ(d.visible, c.visible) << c.ms;
        EXPECT_EQ(d.tens, c.tens) << c.ms;
        EXPECT_EQ(d.units, c.units) << c.ms;
        // The colour is blended between white and kRed, whose green is 0, so a green other than
        // 255 is what tells a flash. At exactly 5000 ms the digits are still white.
        EXPECT_EQ(d.colour.g != 255, c.flashing) << c.ms;
        EXPECT_GE(d.pulse, 1.0f);
        EXPECT_LE(d.pulse, 1.3f);
    }
    // Half a second into the fifth second: half way from the turn-end colour to white.
    EXPECT_EQ(HudTurnDigitsFor(4500, true, 2, kRed).colour.g, 127);
    // Half of the second gives half of the 0.3 range above 1: 1 + 0.3 * 0.5 = 1.15.
    EXPECT_FLOAT_EQ(HudTurnDigitsFor(4500, true, 2, kRed).pulse, 1.15f);
}

TEST(HudClockDisplayTest, TurnDigitsShowOnlyInModeTwoWhileTheTurnTimeIsAllowed)
{
    // All four calls pass the same 9000 ms, so the flag and the mode alone decide. A negative mode
    // hides the digits just as mode 1 does.
    EXPECT_FALSE(HudTurnDigitsFor(9000, false, 2, kRed).visible);
    EXPECT_FALSE(HudTurnDigitsFor(9000, true, 1, kRed).visible);
    EXPECT_FALSE(HudTurnDigitsFor(9000, true, -7, kRed).visible);
    EXPECT_TRUE(HudTurnDigitsFor(9000, true, 2, kRed).visible);
}

// The round length picks the source: above zero the remaining time, at zero the elapsed time,
// below zero the passed word. Seconds are cut here, not rounded up as in the turn digits, so 65400
// ms reads 01:05. With tenths set, the rest goes to the second string (400 / 10 = 40), the minutes
// lose their leading zero, and under a minute they are left out.
TEST(HudClockDisplayTest, RoundTextReadsMinutesAndSecondsOrHundredthsOrInfinity)
{
    struct Case
    {
        int32_t round, remaining, elapsed;
        bool tenths;
        const char* text;
        const char* hundredths;
    };
    // The largest integer, 2147483647 ms, is 2147483 whole seconds, which is 35791 minutes and 23
    // seconds.
    const Case cases[] = {
        {120000, 65400, 0, false, "01:05", ""},
        {120000, 65400, 0, true, "1:05", "40"},
        {120000, 9870, 0, true, "9", "87"},
        {0, 999999, 3000, false, "00:03", ""}, // no round length: the elapsed time counts up
        {-1, 5000, 0, false, "Infinite", ""},
        {120000, -5000, 0, false, "00:00", ""},     // hostile: below zero reads zero
        {7200000, 6000000, 0, false, "100:00", ""}, // a long round: the minutes run past 99
        {7200000, 6065400, 0, true, "101:05", "40"},
        {0, 0, 5999999, false, "99:59", ""},
        {0, 0, 6000000, false, "100:00", ""},
        {120000, std::numeric_limits<int32_t>::max(), 0, false, "35791:23", ""},
        {120000, std::numeric_limits<int32_t>::min(), 0, true, "0", "00"},
    };
    for (const Case& c : cases) {
        const HudRoundText t = HudRoundTextFor(c.round, c.remaining, c.elapsed, c.tenths, "Infinite");
        EXPECT_EQ(t.text, c.text) << c.remaining;
        EXPECT_EQ(t.hundredths, c.hundredths) << c.remaining;
    }
    // A null word for the endless round has to come out as an empty text.
    EXPECT_EQ(HudRoundTextFor(-1, 0, 0, false, nullptr).text, "");
}

TEST(HudFontTableTest, GlyphWidthsFollowTheFramesAndAFramePastTheTableIsTheBlank)
{
    const struct
    {
        uint32_t frame;
        float width;
    } cases[] = {{0, 39 / 62.0f}, {1, 25 / 62.0f}, {10, 53 / 62.0f},   {12, 42 / 62.0f},
                 {13, 0.0f},      {14, 0.0f},      {0xFFFFFFFFu, 0.0f}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(HudFontGlyphWidth(c.frame), c.width) << c.frame;
        // The service has to give the table's own width, for frames past the end too.
        EXPECT_FLOAT_EQ(HudService::GetGlyphWidth(c.frame), c.width) << c.frame;
    }
    EXPECT_FLOAT_EQ(HudFontFrameRect(6).y, 130.0f);    // the second row
    EXPECT_FLOAT_EQ(HudFontFrameRect(99).width, 1.0f); // past the table: the blank speck
    EXPECT_FALSE(HudBuildFontTable());                 // no picture loaded here
}

TEST(WindFigureTest, StrengthShowsInTenthsAndHostileWindReadsAsNoneOrFull)
{
    struct Case
    {
        float speed, max;
        int32_t tens, units;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // An infinite speed reads as none, yet 1e30 over 1e-30 reads as full. Both of those are finite
    // and only their quotient overflows, so the quotient alone cannot tell the two cases apart.
    const Case cases[] = {
        {0.0f, 1.0f, 0, 0},  {1.0f, 1.0f, 1, 0}, {0.34f, 1.0f, 0, 3}, {0.35f, 1.0f, 0, 4},
        {nan, 1.0f, 0, 0},   {1.0f, nan, 0, 0},  {inf, 1.0f, 0, 0},   {5.0f, 1.0f, 1, 0},
        {-3.0f, 1.0f, 0, 0}, {0.5f, 0.0f, 0, 0}, {0.5f, -1.0f, 0, 0}, {1e30f, 1e-30f, 1, 0},
    };
    for (const Case& c : cases) {
        const WindFigure w = WindFigureFor(c.speed, c.max);
        EXPECT_EQ(w.tens, c.tens) << c.speed << "/" << c.max;
        EXPECT_EQ(w.units, c.units) << c.speed << "/" << c.max;
        EXPECT_EQ(w.sign, 12);
        EXPECT_GE(w.strength, 0.0f);
        EXPECT_LE(w.strength, 1.0f);
        // A width above 0 shows that the tens frame is a drawn figure and not the blank.
        EXPECT_GT(HudService::GetGlyphWidth(uint32_t(w.tens)), 0.0f);
    }
}

TEST(WindFigureTest, TheDigitsStandSideBySideByTheirGlyphWidthsWithTheSignSmallerAndLower)
{
    const float w0 = 39 / 62.0f, w1 = 25 / 62.0f, w12 = 42 / 62.0f, s = 10.0f;
    const std::array<WindDigit, 3> d = WindDigitsFor(WindFigureFor(1.0f, 1.0f), s, {5.0f, 7.0f, 0.0f});
    EXPECT_EQ(d[0].frame, 1);
    EXPECT_EQ(d[1].frame, 0);
    EXPECT_EQ(d[2].frame, 12);
    EXPECT_FLOAT_EQ(d[0].position.x, 5.0f);
    EXPECT_FLOAT_EQ(d[0].scale.x, w1 * s);
    // The step is the whole width of the glyph before plus 0.6 of this one's: 5 + 4.03 + 3.77
    // gives about 12.81.
    EXPECT_FLOAT_EQ(d[1].position.x, 5.0f + w1 * s + 0.6f * w0 * s);
    EXPECT_FLOAT_EQ(d[1].position.y, 7.0f);
    EXPECT_FLOAT_EQ(d[1].scale.x, w0 * s);
    // The sign follows closer, at 0.48 of its own width: 12.81 + 6.29 + 3.25 gives about 22.35.
    EXPECT_FLOAT_EQ(d[2].position.x, d[1].position.x + w0 * s + 0.48f * w12 * s);
    EXPECT_FLOAT_EQ(d[2].position.y, 7.0f - 3.0f);
    EXPECT_FLOAT_EQ(d[2].scale.x, 0.8f * w12 * s);
    EXPECT_FLOAT_EQ(d[2].scale.y, 8.0f);
    EXPECT_FLOAT_EQ(d[2].scale.z, s);
}

TEST(WindFigureTest, ThePointerTurnsWithTheWindAndAgainstTheCamerasYaw)
{
    constexpr float kPi = 3.14159265f;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // The camera is given by its right vector: (1, 0) is a yaw of 0 and (0, 1) a quarter turn.
    // Wind along +z seen by the turned camera gives pi / 2 + pi + 0, the same as wind along +x
    // seen by the unturned one.
    struct Case
    {
        float direction, rightX, rightZ, panelX, turn;
    };
    // turn = yaw + pi - sin(panelX / 640) + atan2(cos d, sin d).
    const Case cases[] = {
        {0.0f, 1.0f, 0.0f, 0.0f, kPi + kPi / 2.0f},                               // along +x, camera right +x
        {kPi / 2.0f, 1.0f, 0.0f, 0.0f, kPi},                                      // along +z
        {kPi, 1.0f, 0.0f, 0.0f, kPi - kPi / 2.0f},                                // along -x
        {0.0f, 0.0f, 1.0f, 0.0f, kPi / 2.0f + kPi + kPi / 2.0f},                  // the camera turned a quarter
        {kPi / 2.0f, 0.0f, 1.0f, 0.0f, kPi / 2.0f + kPi},                         // wind and camera turned alike
        {0.0f, 1.0f, 0.0f, 265.0f, kPi - std::sin(265.0f / 640.0f) + kPi / 2.0f}, // off the middle
        {nan, 1.0f, 0.0f, 0.0f, kPi + kPi / 2.0f},                                // not a number: no turn
        {0.0f, nan, 0.0f, inf, kPi + kPi / 2.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(WindPointerTurn(c.direction, c.rightX, c.rightZ, c.panelX), c.turn, 1e-5f)
            << c.direction << " " << c.rightX << " " << c.rightZ << " " << c.panelX;
    // The wind and the camera turning alike leave the pointer where it was.
    EXPECT_NEAR(WindPointerTurn(0.3f, std::cos(0.3f), std::sin(0.3f), 0.0f), WindPointerTurn(0.0f, 1.0f, 0.0f, 0.0f),
                1e-5f);
}

TEST(HudServiceTest, GlyphWidthsFollowTheFontTableAndAreZeroPastIt)
{
    EXPECT_FLOAT_EQ(HudService::GetGlyphWidth(0), 39 / 62.0f);
    EXPECT_FLOAT_EQ(HudService::GetGlyphWidth(1), 25 / 62.0f);
    EXPECT_FLOAT_EQ(HudService::GetGlyphWidth(12), 42 / 62.0f);
    EXPECT_FLOAT_EQ(HudService::GetGlyphWidth(13), 0.0f);
    EXPECT_FLOAT_EQ(HudService::GetGlyphWidth(14), 0.0f);
    EXPECT_FLOAT_EQ(HudService::GetGlyphWidth(0xFFFFFFFFu), 0.0f);
    EXPECT_STREQ(HudService::GetEntityClassName(0), "AngleMeterEntity");
    EXPECT_STREQ(HudService::GetEntityClassName(13), "BlimpHelpEntity");
    // Names exist for 0 to 13; an index on either side of that gives null, not an empty string.
    EXPECT_EQ(HudService::GetEntityClassName(14), nullptr);
    EXPECT_EQ(HudService::GetEntityClassName(-1), nullptr);
}

} // namespace

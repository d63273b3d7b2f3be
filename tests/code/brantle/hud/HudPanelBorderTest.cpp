// The stretchable panel frames: grid lines for a size, their minimum, and the texture cells.
#include "code/brantle/hud/HudPanelBorder.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Checks the lines that cut two stretchable frames into bands, worked out from a half width and
// half height, and the texture cells drawn between them. The centre is 0, x rises from left to
// right and y falls from top to bottom. The last test reads the armoury grid back through the
// border object after Resize.
TEST(HudPanelBorder, TheArmouryFrameSpansTheSizeAskedWithItsMiddleAboveTheCentreAndNeverInverts)
{
    const HudArmouryGrid grid = HudArmouryBorderGrid(146.0f, 205.0f);
    EXPECT_EQ(grid.x, (std::array<float, 4>{-146.0f, -123.0f, 122.0f, 146.0f}));
    EXPECT_EQ(grid.y, (std::array<float, 5>{205.0f, 182.0f, 1.5f, -179.0f, -205.0f}));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Too small, negative or not a number: the frame stops at 49 by 51, which leaves 2 between
    // side bands of 23 and 24, and 2 between 23 and 26.
    for (float small : {0.0f, 10.0f, -500.0f, nan}) {
        const HudArmouryGrid least = HudArmouryBorderGrid(small, small);
        EXPECT_FLOAT_EQ(least.x[3] - least.x[0], 49.0f) << small;
        EXPECT_FLOAT_EQ(least.y[0] - least.y[4], 51.0f) << small;
        for (size_t i = 0; i + 1 < least.x.size(); ++i)
            EXPECT_LE(least.x[i], least.x[i + 1]) << small;
        for (size_t i = 0; i + 1 < least.y.size(); ++i)
            EXPECT_GE(least.y[i], least.y[i + 1]) << small;
    }
    // The v coordinate is turned over: 138.5 of 256 becomes 1 - 0.541, about 0.459.
    const HudBorderUv uv = HudBorderCellUv(HudArmouryBorderCell(1, 1), 256.0f);
    EXPECT_FLOAT_EQ(uv.u0, 118.0f / 256.0f);
    EXPECT_FLOAT_EQ(uv.v1, 1.0f - 138.5f / 256.0f);
}

TEST(HudPanelBorder, TheCommunicationFrameLiesOutsideTheSizeUnlessAskedNotTo)
{
    struct Case
    {
        float a, b;
        bool noMargin;
        float width, height;
    };
    // The margin adds 13 a side: 2 * 100 + 26 = 226. A half size of 3 is first raised to 14,
    // giving 28, or 54 with the margin.
    for (const Case& c : {Case{100, 40, false, 226, 106}, Case{100, 40, true, 200, 80}, Case{3, 3, true, 28, 28},
                          Case{3, 3, false, 54, 54}}) {
        const HudComPanelGrid grid = HudComPanelBorderGrid(c.a, c.b, c.noMargin);
        EXPECT_FLOAT_EQ(grid.x[4] - grid.x[0], c.width) << c.a;
        EXPECT_FLOAT_EQ(grid.y[0] - grid.y[3], c.height) << c.b;
        EXPECT_FLOAT_EQ(grid.x[1] - grid.x[0], 13.0f);
        EXPECT_FLOAT_EQ(grid.x[2], 0.0f);
    }
    EXPECT_FLOAT_EQ(HudComPanelBorderCell(2, 3).bottom, 128.0f);
    EXPECT_FLOAT_EQ(HudComPanelBorderCell(9, -1).left, 2.0f); // out of the table: the first cell
}

TEST(HudPanelBorder, TheArmouryFrameDrawsItsBandsAlongTheGrid)
{
    HudArmouryBorder border;
    (void)border.Create(31);
    border.SetPosition(10.0f, 20.0f);
    border.Resize(146.0f, 205.0f);
    EXPECT_FLOAT_EQ(border.GetGrid().x[0], -146.0f);
    // The height of 1 is raised to 25.5, half of 51, even beside an infinite width.
    border.Resize(std::numeric_limits<float>::infinity(), 1.0f);
    EXPECT_FLOAT_EQ(border.GetGrid().y[0], 25.5f);
}

} // namespace

// The plates behind texts: the scene plate hugs its text by the ratio with fixed ends, the flat one
// is 16 high with 5-wide ends; broken sizes give no plate rather than a wild one. A flat text is
// placed once and never updated.
#include "tests/support/KernelTestTasks.h"

#include "code/brantle/hud/Text2DEntity.h"
#include "code/brantle/hud/TextBacking.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(TextBacking, TheScenePlateStretchesItsMiddleAroundTheText)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float width, height, rx, ry, end;
        float half, halfHeight, endOut;
    } cases[] = {
        {100.0f, 20.0f, 1.2f, 1.4f, 2.0f, 60.0f, 14.0f, 2.0f},
        {0.0f, 0.0f, 1.2f, 1.4f, 2.0f, 0.0f, 0.0f, 2.0f}, // an empty text: the two ends touch
        {nan, 20.0f, 1.0f, 1.0f, nan, 0.0f, 10.0f, 0.0f},
        {1e30f, 1.0f, 1.0f, 1.0f, 1.0f, 5e5f, 0.5f, 1.0f},
    };
    for (const auto& c : cases) {
        const TextBackingLayout plate = TextBackingFor3D(c.width, c.height, c.rx, c.ry, c.end);
        EXPECT_FLOAT_EQ(plate.width[1], c.half) << c.width;
        EXPECT_FLOAT_EQ(plate.width[0], c.endOut) << c.width;
        EXPECT_FLOAT_EQ(plate.width[2], c.endOut) << c.width;
        for (float h : plate.height)
            EXPECT_FLOAT_EQ(h, c.halfHeight) << c.width;
        EXPECT_FLOAT_EQ(plate.position[0].x, -(c.endOut + c.half)) << c.width;
        EXPECT_FLOAT_EQ(plate.position[1].x, 0.0f) << c.width;
        EXPECT_FLOAT_EQ(plate.position[2].x, c.endOut + c.half) << c.width;
    }
    // The texture is cut into a sixth, two thirds and a sixth.
    EXPECT_FLOAT_EQ(TextBackingFrame3D(1).x, 1.0f / 6.0f);
    EXPECT_FLOAT_EQ(TextBackingFrame3D(1).width, 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(TextBackingFrame3D(2).x, 5.0f / 6.0f);
    EXPECT_FLOAT_EQ(TextBackingFrame3D(9).x, 5.0f / 6.0f);
}

TEST(TextBacking, TheFlatPlateIsSixteenHighWithFiveWideEnds)
{
    const TextBackingLayout plate = TextBackingFor2D(39.0f);
    EXPECT_FLOAT_EQ(plate.width[1], 20.0f);
    EXPECT_FLOAT_EQ(plate.width[0], 5.0f);
    EXPECT_FLOAT_EQ(plate.height[2], 16.0f);
    EXPECT_FLOAT_EQ(plate.position[0].x, -25.0f);
    EXPECT_FLOAT_EQ(plate.position[2].x, 25.0f);
}

TEST(TextBacking, AFlatTextWithoutADisplayIsPlacedOnceAndStaysQuiet)
{
    KernelFixtureBase tasks;
    ZefPtr<Text2DEntity> text(static_cast<Text2DEntity*>(Text2DEntity::sClass.CreateInstance()));
    ASSERT_NE(tasks.m_Manager->AddTask(text.Get()), kNoTask);
    EXPECT_EQ(text->Update(20), kTaskNoMoreUpdates);
    EXPECT_EQ(text->GetTextInstance(), nullptr);
    EXPECT_EQ(text->GetBacking(0), nullptr);
    text->SetText("12");
    text->SetPosition({10.0f, 20.0f, 0.0f});
    text->SetVisible(false);
    EXPECT_FALSE(text->IsShown());
    text->RemoveBacking();
    EXPECT_EQ(text->GetBacking(1), nullptr);
}

} // namespace

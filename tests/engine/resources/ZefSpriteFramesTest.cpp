// Frames of bitmap and sprite-set pictures: the frame fields from counts or pixel sizes, and
// the frame table counted in whole rows and columns from the top of the picture.
#include "engine/resources/ZefSpriteFrames.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(SpriteFrames, CountsAndPixelSizesGiveTheSameFrames)
{
    ZefSpriteFrames byCount, bySize;
    ASSERT_EQ(ZefComputeSpriteFrames(256, 128, 4, 2, true, &byCount), S_OK);
    ASSERT_EQ(ZefComputeSpriteFrames(256, 128, 64, 64, false, &bySize), S_OK);
    for (const ZefSpriteFrames& f : {byCount, bySize}) {
        EXPECT_EQ(f.Across, 4);
        EXPECT_EQ(f.Down, 2);
        EXPECT_EQ(f.Width, 64);
        EXPECT_EQ(f.Height, 64);
        EXPECT_EQ(f.Count, 8);
    }
}

TEST(SpriteFrames, TableRunsRowByRowFromTheTop)
{
    ZefSpriteFrames frames;
    ASSERT_EQ(ZefComputeSpriteFrames(256, 128, 4, 2, true, &frames), S_OK);
    std::vector<float> coords(frames.Count * 2), sizes(frames.Count * 2);
    ZefFillSpriteFrameTable(frames, 256, 128, coords.data(), sizes.data());
    EXPECT_FLOAT_EQ(sizes[0], 0.25f);
    EXPECT_FLOAT_EQ(sizes[1], 0.5f);
    EXPECT_FLOAT_EQ(coords[0], 0.0f); // frame 0: top left
    EXPECT_FLOAT_EQ(coords[1], 0.5f);
    EXPECT_FLOAT_EQ(coords[3 * 2], 0.75f); // frame 3: top right
    EXPECT_FLOAT_EQ(coords[4 * 2], 0.0f);  // frame 4: bottom left
    EXPECT_FLOAT_EQ(coords[4 * 2 + 1], 0.0f);
}

TEST(SpriteFrames, ThirdsFillWholeRowsWithoutRoundingAway)
{
    // 96 / 32: du is a third, which a running sum of floats can miss at the row's end.
    ZefSpriteFrames frames;
    ASSERT_EQ(ZefComputeSpriteFrames(96, 96, 3, 3, true, &frames), S_OK);
    std::vector<float> coords(frames.Count * 2), sizes(frames.Count * 2);
    ZefFillSpriteFrameTable(frames, 96, 96, coords.data(), sizes.data());
    ASSERT_EQ(frames.Count, 9);
    EXPECT_NEAR(coords[8 * 2], 2.0f / 3.0f, 1e-6);
    EXPECT_NEAR(coords[8 * 2 + 1], 0.0f, 1e-6);
}

TEST(SpriteFrames, NoFrameIsRefused)
{
    ZefSpriteFrames frames;
    frames.Count = 77;
    EXPECT_EQ(ZefComputeSpriteFrames(256, 128, 0, 2, true, &frames), E_INVALIDARG);
    EXPECT_EQ(ZefComputeSpriteFrames(256, 128, 512, 64, false, &frames), E_INVALIDARG) << "frame wider than the image";
    EXPECT_EQ(ZefComputeSpriteFrames(2, 2, 4, 1, true, &frames), E_INVALIDARG) << "frames under a pixel";
    EXPECT_EQ(ZefComputeSpriteFrames(256, 128, 64, 0, false, &frames), E_INVALIDARG);
    EXPECT_EQ(frames.Count, 77);
}

} // namespace

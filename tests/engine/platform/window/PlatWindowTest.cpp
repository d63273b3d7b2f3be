#include "engine/platform/window/PlatWindow.h"

#include <gtest/gtest.h>

TEST(PlatWindow, ClearedFrameReadsBackAsTheClearColour)
{
    PlatWindow window;
    PlatWindow::Options options;
    options.width = 64;
    options.height = 64;
    options.title = "PlatWindowTest";
    ASSERT_TRUE(window.Open(options)) << window.LastError();
    EXPECT_EQ(window.Width(), 64);
    EXPECT_EQ(window.Height(), 64);

    window.Clear(1.0f, 0.5f, 0.0f, 1.0f);
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(window.ReadPixels(0, 0, 64, 64, pixels));
    ASSERT_EQ(pixels.size(), 64u * 64u * 4u);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        ASSERT_EQ(pixels[i + 0], 255) << "pixel " << i / 4;
        ASSERT_NEAR(pixels[i + 1], 128, 1) << "pixel " << i / 4;
        ASSERT_EQ(pixels[i + 2], 0) << "pixel " << i / 4;
    }
    window.Swap();
    EXPECT_TRUE(window.PumpEvents());
    window.Close();
    EXPECT_FALSE(window.IsOpen());
}

TEST(PlatWindow, ReadPixelsOutsideTheWindowIsRefused)
{
    PlatWindow window;
    PlatWindow::Options options;
    options.width = 32;
    options.height = 32;
    ASSERT_TRUE(window.Open(options)) << window.LastError();
    std::vector<uint8_t> pixels;
    EXPECT_FALSE(window.ReadPixels(16, 16, 32, 32, pixels));
    EXPECT_FALSE(window.ReadPixels(-1, 0, 4, 4, pixels));
}

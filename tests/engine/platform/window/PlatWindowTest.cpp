/*
 * Opens real windows and checks what they report and what their pixels hold. Drawing is judged by
 * reading the frame back, so these tests need a working OpenGL driver. Calls made before Open, or
 * with sizes and areas that do not fit, must return false.
 */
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
    // Read before Swap, because the back buffer's content is undefined after a swap.
    ASSERT_TRUE(window.ReadPixels(0, 0, 64, 64, pixels));
    ASSERT_EQ(pixels.size(), 64u * 64u * 4u);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        ASSERT_EQ(pixels[i + 0], 255) << "pixel " << i / 4;
        // Half of 255 is 127.5, which a driver may store as 127 or 128, hence the tolerance of 1.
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
    // Columns and rows 16 to 47 are asked of a window that ends at 31.
    EXPECT_FALSE(window.ReadPixels(16, 16, 32, 32, pixels));
    EXPECT_FALSE(window.ReadPixels(-1, 0, 4, 4, pixels));
}

TEST(PlatWindow, ResizesReportsItsBuffersAndLetsGoOfItsContext)
{
    PlatWindow window;
    PlatPixelFormat format;
    // Nothing is open yet, so each call must fail without a window or context to act on.
    EXPECT_FALSE(window.SetSize(40, 30));
    EXPECT_FALSE(window.SetPosition(0, 0));
    EXPECT_FALSE(window.GetPixelFormat(&format));
    EXPECT_FALSE(window.ReleaseCurrent());

    PlatWindow::Options options;
    options.width = 32;
    options.height = 32;
    ASSERT_TRUE(window.Open(options)) << window.LastError();
    ASSERT_TRUE(window.GetPixelFormat(&format));
    // The window asks for 8 bits a colour and a 24-bit depth buffer (and two buffers, which an
    // off-screen driver does not give).
    EXPECT_GE(format.Red, 8);
    EXPECT_GE(format.Green, 8);
    EXPECT_GE(format.Blue, 8);
    EXPECT_GE(format.Depth, 24);

    const uint32_t exposures = window.GetExposureCount();
    EXPECT_TRUE(window.SetSize(48, 20));
    EXPECT_EQ(window.Width(), 48);
    EXPECT_EQ(window.Height(), 20);
    // Only growth is checked, as one resize may be reported more than once.
    EXPECT_GT(window.GetExposureCount(), exposures);
    EXPECT_FALSE(window.SetSize(0, 20));
    EXPECT_TRUE(window.SetPosition(10, 10));

    // The context draws again once it is current again (the off-screen driver keeps the buffer
    // it was opened with, so only pixels inside both sizes are read).
    EXPECT_TRUE(window.ReleaseCurrent());
    EXPECT_TRUE(window.MakeCurrent());
    window.Clear(0.0f, 0.0f, 1.0f, 1.0f);
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(window.ReadPixels(0, 0, 16, 16, pixels));
    // Pixel 15 * 16 + 15 = 255 is the last of the 256 read; its blue byte is at 255 * 4 + 2 =
    // 1022.
    EXPECT_EQ(pixels[size_t(15 * 16 + 15) * 4u + 2u], 255);
}

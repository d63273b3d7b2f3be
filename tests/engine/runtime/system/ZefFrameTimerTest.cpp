// The frame timer: frame rate over a window of recent frames.
#include "engine/runtime/system/ZefFrameTimer.h"

#include <gtest/gtest.h>

namespace {

TEST(ZefFrameTimerTest, TwentyMillisecondFramesGiveFifty)
{
    ZefFrameTimer timer(100);
    for (uint32_t i = 1; i <= 200; ++i)
        timer.Tick(i * 20);
    EXPECT_FLOAT_EQ(timer.GetFrameRate(), 50.0f);
    EXPECT_EQ(timer.GetFrameCounter(), 200u);
}

TEST(ZefFrameTimerTest, WindowForgetsOldFrames)
{
    ZefFrameTimer timer(10);
    uint32_t now = 0;
    timer.Tick(now); // the first tick measures no frames
    for (int i = 0; i < 10; ++i)
        timer.Tick(now += 100); // 10 fps
    EXPECT_NEAR(timer.GetFrameRate(), 10.0f, 0.01f);
    for (int i = 0; i < 10; ++i)
        timer.Tick(now += 10); // 100 fps fills the whole window
    EXPECT_NEAR(timer.GetFrameRate(), 100.0f, 0.01f);
}

TEST(ZefFrameTimerTest, NoTimeNoRate)
{
    const struct
    {
        const char* Name;
        uint32_t Window;
        int Ticks;
    } cases[] = {{"fresh", 100, 0}, {"one tick at zero", 100, 1}, {"no window", 0, 5}};
    for (const auto& c : cases) {
        ZefFrameTimer timer(c.Window);
        for (int i = 0; i < c.Ticks; ++i)
            timer.Tick(0);
        EXPECT_EQ(timer.GetFrameRate(), 0.0f) << c.Name;
    }
}

TEST(ZefFrameTimerTest, ResetStartsOver)
{
    ZefFrameTimer timer(4);
    for (uint32_t i = 1; i <= 8; ++i)
        timer.Tick(i * 50);
    timer.Reset();
    EXPECT_EQ(timer.GetFrameRate(), 0.0f);
    // The first tick after a reset counts no frames, only time.
    timer.Tick(500);
    EXPECT_EQ(timer.GetFrameRate(), 0.0f);
    timer.Tick(525);
    EXPECT_NEAR(timer.GetFrameRate(), 1000.0f / 125.0f, 0.01f);
}

TEST(ZefFrameTimerTest, ClockWrapIsAShortFrame)
{
    ZefFrameTimer timer(2);
    timer.SetLastTickTime(0xFFFFFFF0u);
    timer.Tick(0xFFFFFFF0u);
    timer.Tick(0x0000000Cu); // 28 ms later across the wrap
    timer.Tick(0x00000028u); // 28 ms
    EXPECT_NEAR(timer.GetFrameRate(), 2000.0f / 56.0f, 0.01f);
}

} // namespace

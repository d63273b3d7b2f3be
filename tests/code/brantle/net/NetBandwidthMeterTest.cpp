// The on-screen bandwidth line: the link's bytes of each whole second, in and out.
#include "code/brantle/net/NetBandwidthMeter.h"

#include <gtest/gtest.h>

namespace {

TEST(NetBandwidthMeterTest, EachWholeSecondGivesTheRatesOfThatSecond)
{
    NetBandwidthMeter meter;
    EXPECT_EQ(meter.GetLine(), "Net: in - B/s  out - B/s");
    meter.Sample(5000, 100, 200); // the first sample only starts the window
    meter.Sample(5500, 600, 900);
    EXPECT_EQ(meter.GetLine(), "Net: in - B/s  out - B/s") << "half a second shows nothing yet";
    meter.Sample(6000, 1100, 2200);
    EXPECT_EQ(meter.GetOutPerSecond(), 1000u);
    EXPECT_EQ(meter.GetInPerSecond(), 2000u);
    EXPECT_EQ(meter.GetLine(), "Net: in 2000 B/s  out 1000 B/s");
    // A longer gap is spread over its length; a quiet second shows zeros.
    meter.Sample(8000, 1100 + 4000, 2200);
    EXPECT_EQ(meter.GetLine(), "Net: in 0 B/s  out 2000 B/s");
    meter.Sample(9000, 5100, 2200);
    EXPECT_EQ(meter.GetLine(), "Net: in 0 B/s  out 0 B/s");
}

TEST(NetBandwidthMeterTest, TotalsThatGoBackOrAClockThatWrapsStayInRange)
{
    NetBandwidthMeter meter;
    meter.Sample(0xFFFFFF00u, 1000, 1000);
    meter.Sample(0x00000300u, 2024, 1000); // 1024 ms later across the wrap
    EXPECT_EQ(meter.GetOutPerSecond(), 1000u);
    meter.Sample(0x00000800u, 10, 10); // totals of a new link: a new window, no huge rate
    EXPECT_EQ(meter.GetOutPerSecond(), 1000u);
    meter.Sample(0x00000C00u, 1034, 10);
    EXPECT_EQ(meter.GetOutPerSecond(), 1000u);
}

} // namespace

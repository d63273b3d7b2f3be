// The box crossings of a path straight up or down: the short list (y planes and the end) reads
// as the full one from time 0 on, and a NaN time sends the sweep to the full list.
#include "code/brantle/land/LandBoxCrossing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Checks the short crossing list for paths along y against the full list computed from the same
// input. Each case fills both lists, then FromZero drops the entries before time 0, where the two
// may differ, and the rest must match exactly in time, bits and order. Paths with a NaN in y must
// be refused by the short form.
struct Entry
{
    float Time;
    uint8_t Bits;
    bool operator==(const Entry&) const = default;
};

// What a walk from time 0 reads: the sorted entries from the first one at or after 0.
std::vector<Entry> FromZero(const LandBoxCrossings& box)
{
    uint32_t cursor = 0;
    // Strictly less, so a crossing at exactly 0 is kept, as when the path starts on a plane.
    while (cursor < box.Count && box.Times[cursor] < 0.0f)
        ++cursor;
    std::vector<Entry> read;
    for (; cursor < box.Count; ++cursor)
        read.push_back({box.Times[cursor], box.Bits[cursor]});
    return read;
}

struct UprightCase
{
    const char* Name;
    XVector3 Start;
    float Speed;    // y
    float HalfPull; // y
    float EndTime;
};

class UprightBoxCrossings : public ::testing::TestWithParam<UprightCase>
{
};

TEST_P(UprightBoxCrossings, ReadLikeTheFullList)
{
    const UprightCase& c = GetParam();
    const XVector3 boxMin = {-1500.0f, -5000.0f, -1500.0f}, boxMax = {1500.0f, 70.0f, 1500.0f};
    // With no speed or pull in x and z, a start beside the box stays beside it for the whole path.
    const XVector3 velocity = {0.0f, c.Speed, 0.0f}, half = {0.0f, c.HalfPull, 0.0f};
    LandBoxCrossings full{}, upright{};
    ComputeBoxCrossingTimes(c.Start, velocity, half, boxMin, boxMax, c.EndTime, &full);
    // The list is compared only if the call returns true, as false means the caller must use the
    // full one.
    ASSERT_TRUE(ComputeUprightBoxCrossingTimes(c.Start, velocity, half, boxMin, boxMax, c.EndTime, &upright));
    EXPECT_EQ(upright.StartMask, full.StartMask);
    EXPECT_EQ(FromZero(upright), FromZero(full));
}

constexpr float kUprightInfinity = std::numeric_limits<float>::infinity();

// Height at time t is start + speed * t + half pull * t * t. ThrownUpAndFalling passes the top at
// 70 twice, near 11.3 and 88.7, while NeverReachingTheTop peaks at 20.25 at time 5.
// EndOnTheTopPlane gets from 80 to 70 exactly at its end time, 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, UprightBoxCrossings,
    ::testing::Values(UprightCase{"DownFromAbove", {10.0f, 90.0f, 10.0f}, -0.156f, 0.0f, 1000.0f},
                      UprightCase{"DownFromInside", {10.0f, 20.0f, 10.0f}, -1.0f, 0.0f, 200.0f},
                      UprightCase{"UpFromBelow", {10.0f, -6000.0f, 10.0f}, 3.0f, 0.0f, 5000.0f},
                      UprightCase{"StartOnTheTopPlane", {10.0f, 70.0f, 10.0f}, -1.0f, 0.0f, 100.0f},
                      UprightCase{"EndOnTheTopPlane", {10.0f, 80.0f, 10.0f}, -1.0f, 0.0f, 10.0f},
                      UprightCase{"StandingStill", {10.0f, 20.0f, 10.0f}, 0.0f, 0.0f, 100.0f},
                      UprightCase{"ThrownUpAndFalling", {10.0f, 60.0f, 10.0f}, 1.0f, -0.01f, 400.0f},
                      UprightCase{"NeverReachingTheTop", {10.0f, 20.0f, 10.0f}, 0.1f, -0.01f, 400.0f},
                      UprightCase{"OutsideSideways", {2000.0f, 20.0f, 10.0f}, -1.0f, 0.0f, 100.0f},
                      UprightCase{"InfiniteStart", {10.0f, kUprightInfinity, 10.0f}, -1.0f, 0.0f, 100.0f}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(UprightBoxCrossingsRefused, ANaNTimeLeavesTheFullList)
{
    const XVector3 boxMin = {-1500.0f, -5000.0f, -1500.0f}, boxMax = {1500.0f, 70.0f, 1500.0f};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    LandBoxCrossings box{};
    EXPECT_FALSE(ComputeUprightBoxCrossingTimes({0.0f, nan, 0.0f}, {0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, boxMin,
                                                boxMax, 100.0f, &box));
    // Here the start is sound and only the speed is NaN, which must be refused just the same.
    EXPECT_FALSE(ComputeUprightBoxCrossingTimes({0.0f, 20.0f, 0.0f}, {0.0f, nan, 0.0f}, {0.0f, 0.0f, 0.0f}, boxMin,
                                                boxMax, 100.0f, &box));
}

} // namespace

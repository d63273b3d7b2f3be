// Collision point sets and the Grib hull over a small land, and the vector helpers of the sweeps.
#include "code/brantle/land/CollisionPointSet.h"
#include "code/brantle/land/TrajectoryHelpers.h"
#include "tests/code/brantle/land/LandTestSupport.h"

#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;

TEST(TrajectoryHelpers, BounceHeadingAndPerpendicularCases)
{
    struct Bounce
    {
        XVector3 Velocity, Expected;
    };
    const Bounce bounces[] = {
        {{0, -1, 0}, {0, 0.3f, 0}},  {{1, -1, 0}, {1, 0.3f, 0}},
        {{0, -0.02f, 0}, {0, 0, 0}}, // 0.006 is below the minimum speed
        {{0, 2, 0}, {0, 0.6f, 0}},   // leaving: along the normal at its speed times the restitution
        {{0, 0.005f, 0}, {0, 0, 0}}, // leaving slower than the minimum speed
    };
    for (const Bounce& b : bounces) {
        XVector3 v = b.Velocity;
        ReflectOffSurface(&v, {0, 1, 0}, 0.3f, 1.0f, 0.01f);
        EXPECT_TRUE(v.IsNear(b.Expected, 1e-6f)) << b.Velocity.x << " " << b.Velocity.y << " -> " << v.x << " " << v.y;
    }
    XVector3 slide = {2, -1, 0};
    ReflectOffSurface(&slide, {0, 1, 0}, 0.0f, 0.5f, 0.01f);
    EXPECT_TRUE(slide.IsNear({1, 0, 0}, 1e-6f));

    EXPECT_FLOAT_EQ(YawFromDirection({1, 5, 0}), kPi / 2);
    EXPECT_EQ(YawFromDirection({0, 1, 0}), 0.0f);
    EXPECT_FLOAT_EQ(YawFromDirection({0, 0, -1}), kPi);
    EXPECT_FLOAT_EQ(YawFromDirection({-1, 0, 1}), -kPi / 4);
    EXPECT_EQ(YawFromDirection({std::nanf(""), 0, 1}), 0.0f);
    XVector3 facing;
    DirectionFromYaw(YawFromDirection({-3, 2, 4}), &facing);
    EXPECT_TRUE(facing.IsNear({-0.6f, 0, 0.8f}, 1e-6f));

    XVector3 out;
    PerpendicularVector({0, 0, 1}, &out);
    EXPECT_TRUE(out.IsNear({0, -1, 0}, 0.0f));
    PerpendicularVector({1, 1, 0}, &out);
    EXPECT_TRUE(out.IsNear({0, 0, -1}, 0.0f));
    PerpendicularVector({0, 2, 3}, &out);
    EXPECT_TRUE(out.IsNear({0, -3, 2}, 0.0f));
}

class PointSets : public LandFixture
{
protected:
    // A slippy strip of ground (top at y = 1, z from -3.5 to 2.5) and, beyond it, a tilted frame
    // some units lower.
    void BuildGround()
    {
        ZefPtr<LandFrameStore> strip = MakeStore("SLIPPY strip", 8, 1, 3, 1);
        strip->m_Scale = {2, 2, 2};
        strip->m_Position = {0, 0, -0.5f};
        ZefPtr<LandFrameStore> tilted = MakeStore("tilted", 4, 1, 4, 1);
        tilted->m_Scale = {2, 2, 2};
        tilted->m_Position = {0, -4, 6};
        tilted->m_Orientation = {0.3f, 0, 0};
        ZefPtr<LandFrameStore> root = MakeRoot("Level", {strip.Get(), tilted.Get()});
        ASSERT_EQ(m_Land->BuildLand(root.Get(), false, nullptr, 0), S_OK);
    }
};

TEST_F(PointSets, TheGribHullLandsOnItsFeetWithTheNormalOfThePointsThatLandedTogether)
{
    BuildGround();
    CollisionPointSet hull;
    hull.InitGribHull();
    ASSERT_EQ(hull.GetPointCount(), 8);
    ASSERT_EQ(hull.GetLinkCount(), 3);
    // Dropped from 4 units above the strip's top: feet 0, 1 and 3 land together at step 8,
    // foot 2 misses the strip and lands later, lower, on the tilted frame.
    ASSERT_TRUE(hull.Sweep({0, 5, 0}, {0, -0.5f, 0}, {0, 0, 0}, 40, 0xFF));
    EXPECT_EQ(hull.GetHitCount(), 4);
    EXPECT_EQ(hull.GetFirstHit(), 0); // the lowest index of equal times
    EXPECT_NEAR(hull.GetEarliestHitTime(), 8.0f, 1.0f / 16.0f);
    EXPECT_FALSE(hull.IsPointHit(4));
    EXPECT_EQ(hull.GetHitTime(4), 41.0f);
    EXPECT_GT(hull.GetHitTime(2), 9.0f);
    EXPECT_EQ(hull.PointHit(kFirstHitPoint), 1);
    EXPECT_EQ(hull.PointHit(4), 0);
    // The contact point minus the point: where the body stands when that point touches.
    XVector3 offset;
    hull.GetContactOffset(3, &offset);
    EXPECT_TRUE(offset.IsNear({0, 1, 0}, 1.0f / 32.0f)) << offset.y;

    // Feet 0, 1 and 3 contribute; foot 2's contact lies more than a unit deeper.
    XVector3 n;
    uint8_t surface = 9;
    hull.GetContactResponse(&n, kFirstHitPoint, &surface);
    EXPECT_TRUE(n.IsNear({0, 1, 0}, 1e-5f)) << n.x << " " << n.y << " " << n.z;
    EXPECT_EQ(surface, 1);
    hull.GetContactResponse(&n, 2, &surface);
    EXPECT_NEAR(n.y, std::cos(0.3f), 1e-4f);
    EXPECT_NEAR(std::fabs(n.z), std::sin(0.3f), 1e-4f);
    EXPECT_EQ(surface, 0);

    // Each point keeps the voxel it stands on, and its frame.
    const LandFramePseudoEntity* strip = GetLandFrame(0);
    const auto voxelUnder = [&](float x, float z) {
        const uint32_t gx = uint32_t((x + 8.0f) / 2.0f), gz = uint32_t((z + 0.5f + 3.0f) / 2.0f);
        return int32_t(strip->GetBaseVoxelId() + 0 + 1 * (gx + 8 * gz));
    };
    EXPECT_EQ(hull.GetContactVoxel(0), voxelUnder(4, -3));
    EXPECT_EQ(hull.GetContactVoxel(3), voxelUnder(0, 0));
    EXPECT_EQ(hull.GetContactVoxel(1), voxelUnder(-4, -3));
    EXPECT_EQ(hull.GetContactVoxel(kFirstHitPoint), voxelUnder(4, -3));
    EXPECT_EQ(hull.GetContactFrame(2), 1);
    EXPECT_EQ(hull.GetContactFrame(0), 0);
    EXPECT_EQ(hull.GetContactFrame(5), -1);
    EXPECT_EQ(hull.GetContactVoxel(200), -1);

    // A mask without foot 0: foot 1 hits first; foot 0 keeps its old time but not its flag.
    const float oldTime = hull.GetHitTime(0);
    ASSERT_TRUE(hull.Sweep({0, 5, 0}, {0, -0.5f, 0}, {0, 0, 0}, 40, 0xFE));
    EXPECT_EQ(hull.GetFirstHit(), 1);
    EXPECT_FALSE(hull.IsPointHit(0));
    EXPECT_EQ(hull.GetHitTime(0), oldTime);
    // Nothing hit: the contact queries answer none.
    EXPECT_FALSE(hull.Sweep({0, 50, 0}, {0, -0.1f, 0}, {0, 0, 0}, 10, 0xFF));
    EXPECT_EQ(hull.GetFirstHit(), kFirstHitPoint);
    EXPECT_EQ(hull.GetContactFrame(kFirstHitPoint), -1);
    hull.GetContactResponse(&n, kFirstHitPoint, &surface);
    EXPECT_TRUE(n.IsNear({0, 1, 0}, 0.0f));
}

TEST_F(PointSets, LinksAreClearUnlessLandLiesBetweenTheirPoints)
{
    BuildGround();
    CollisionPointSet hull;
    hull.InitGribHull();
    EXPECT_TRUE(hull.LinksClear(0, 5, 0));
    // Standing in the strip: the vertical edges cross its top.
    EXPECT_FALSE(hull.LinksClear(0, -5, 0));
    EXPECT_TRUE(hull.LinksClear(30, -5, 0));
}

TEST_F(PointSets, ASetKeepsTenPointsAndOnlyLinksBetweenThem)
{
    XVector3 points[12] = {};
    uint8_t data[12] = {};
    const CollisionLink links[3] = {{0, 1}, {2, 11}, {3, 4}};
    CollisionPointSet set(points, data, links, 12, 3);
    EXPECT_EQ(set.GetPointCount(), 10);
    EXPECT_EQ(set.GetLinkCount(), 1);
    EXPECT_NE(m_Log.m_Text.find("the set keeps the first 10"), std::string::npos);
    EXPECT_NE(m_Log.m_Text.find("the set keeps 1 links"), std::string::npos);
    CollisionPointSet none(nullptr, nullptr, nullptr, 4, 0);
    EXPECT_EQ(none.GetPointCount(), 0);
    EXPECT_FALSE(none.Sweep({0, 0, 0}, {1, 0, 0}, {0, 0, 0}, 10, 0xFFFF));
}

} // namespace

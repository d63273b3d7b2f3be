#include "code/brantle/ai/AIShotContext.h"
#include "tests/code/brantle/data/access/GameDataFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
// Flat ground at y 0 and a wall at x in [100, 110] of height gWallHeight (0 for none).
float gWallHeight = 0.0f;
uint32_t gShotSweeps = 0;

void ShotTestSweep(const XVector3& start, const XVector3& velocity, const XVector3& acceleration, uint32_t steps,
                   float* hitTime, XVector3* point)
{
    ++gShotSweeps;
    for (uint32_t i = 1; i <= steps; ++i) {
        const float t = float(i);
        const XVector3 p = start + velocity * t + acceleration * (0.5f * t * t);
        const bool wall = gWallHeight > 0.0f && p.x >= 100.0f && p.x <= 110.0f && p.y < gWallHeight;
        if (p.y < 0.0f || wall) {
            *hitTime = t;
            *point = p;
            return;
        }
    }
    *hitTime = float(steps) + 1.0f;
    const float t = float(steps);
    *point = start + velocity * t + acceleration * (0.5f * t * t);
}

XVector3 ShotTestNormal()
{
    return {0, 1, 0};
}

// The land's contact normal as the land gives it: pointing the right way, not of unit length.
XVector3 UnscaledTestNormal()
{
    return {0, 0.002f, 0};
}

class ShotSolvingTest : public GameDataFixture
{
protected:
    void SetUp() override
    {
        GameDataFixture::SetUp();
        gWallHeight = 0.0f;
        gShotSweeps = 0;
        SetAIShotSweep(ShotTestSweep);
        SetAIShotNormal(ShotTestNormal);
    }
    void TearDown() override
    {
        SetAIShotSweep(nullptr);
        SetAIShotNormal(nullptr);
        GameDataFixture::TearDown();
    }
    static void Prepare(const XVector3& acceleration)
    {
        PrepareShotWith(0, {0, 10, 0}, {0, 10, 0}, 0.1f, 1.0f, acceleration);
    }
};

TEST_F(ShotSolvingTest, SpeedRangeSolvesHitMissAndWind)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        XVector3 acceleration, target;
        float wall;
        bool solved;
    };
    const Case cases[] = {
        {{0, -0.0005f, 0}, {300, 0, 0}, 0, true},
        {{0.0001f, -0.0005f, 0}, {300, 0, 0}, 0, true}, // wind along the shot
        {{0, -0.0005f, 0}, {300, 0, 0}, 150, true},     // only the high arc clears the wall
        {{0, -0.0005f, 0}, {5000, 0, 0}, 0, false},     // beyond the longest throw
        {{0, -0.0005f, 0}, {nan, 0, 0}, 0, false},
        {{0, -0.0005f, 0}, {300, 0, 0}, 100000, false}, // no arc clears the wall
    };
    for (const Case& c : cases) {
        gWallHeight = c.wall;
        Prepare(c.acceleration);
        EXPECT_EQ(SolveBySpeedRange(c.target, 0.0f, 1.0f), c.solved) << c.target.x << " wall " << c.wall;
        const AIShotContext& shot = GetAIShotContext();
        EXPECT_TRUE(std::isfinite(shot.MissDistance));
        if (c.solved) {
            EXPECT_GT(shot.ResultVelocity.LengthSquared(), 0.0f);
            // The clear sweep ends on the ground at the target.
            EXPECT_LT((shot.CollisionPoint - c.target).LengthSquared(), 25.0f) << c.target.x;
            EXPECT_LE(shot.ResultVelocity.Length(), 1.0f + 1e-4f);
        } else if (c.target.x == 5000) {
            EXPECT_EQ(shot.ResultVelocity.LengthSquared(), 0.0f);
        } else if (c.wall > 0) {
            EXPECT_GT(shot.MissDistance, 0.0f);
            EXPECT_LT(shot.CollisionPoint.x, 111.0f);
        }
    }
    // A range of zero width tries exactly its one speed.
    gWallHeight = 0.0f;
    Prepare({0, -0.0005f, 0});
    gShotSweeps = 0;
    ASSERT_TRUE(SolveBySpeedRange({300, 0, 0}, 1.0f, 1.0f));
    EXPECT_NEAR(GetAIShotContext().ResultVelocity.Length(), 1.0f, 1e-4f);
    EXPECT_EQ(gShotSweeps, 1u);
}

TEST_F(ShotSolvingTest, FlightTimeTriesTheShortestFlightFirst)
{
    Prepare({0, -0.0005f, 0});
    ASSERT_TRUE(SolveByFlightTime({300, 0, 0}));
    EXPECT_EQ(GetAIShotContext().FlightTimeStep, 1.0f);
    EXPECT_NEAR(GetAIShotContext().ResultVelocity.x, 0.3f, 1e-4f);
    // Too fast for the weapon at every flight time: the slowed tries can no longer be accepted.
    Prepare({0, -0.0005f, 0});
    EXPECT_FALSE(SolveByFlightTime({4000, 0, 0}));
    EXPECT_EQ(GetAIShotContext().FlightTimeStep, 4.0f);
    EXPECT_LE(GetAIShotContext().ResultVelocity.Length(), 1.0f + 1e-4f);
}

TEST_F(ShotSolvingTest, TheFlightStartsWhereTheWeaponLetsThePayloadGo)
{
    // A weapon that lets its payload go 12 ahead of the eye (towards the target) and 3 up: the
    // solves plan the flight from there, so it lands on the target and not 12 beyond it.
    for (const bool byTime : {false, true}) {
        Prepare({0, -0.0005f, 0});
        GetAIShotContext().LaunchAhead = 12.0f;
        GetAIShotContext().LaunchUp = 3.0f;
        const XVector3 target = {0, 0, -300};
        ASSERT_TRUE(byTime ? SolveByFlightTime(target) : SolveBySpeedRange(target, 0.0f, 1.0f)) << byTime;
        const AIShotContext& shot = GetAIShotContext();
        EXPECT_NEAR(shot.Origin.x, 0.0f, 1e-4f);
        EXPECT_NEAR(shot.Origin.y, 13.0f, 1e-4f);
        EXPECT_NEAR(shot.Origin.z, -12.0f, 1e-4f);
        EXPECT_LT((shot.CollisionPoint - target).LengthSquared(), 25.0f) << byTime;
    }
    // With a wall closer than that, the weapon cannot get the payload past it: the flight is
    // planned from the eye, as without the offset.
    gWallHeight = 50.0f;
    PrepareShotWith(0, {95, 10, 0}, {95, 10, 0}, 0.1f, 1.0f, {0, -0.0005f, 0});
    GetAIShotContext().LaunchAhead = 12.0f;
    (void)SolveBySpeedRange({400, 0, 0}, 0.0f, 1.0f);
    EXPECT_EQ(GetAIShotContext().Origin.x, 95.0f);
}

TEST_F(ShotSolvingTest, LineOfSightAllowsTheLastHundredth)
{
    gWallHeight = 1000.0f;
    EXPECT_FALSE(HasLineOfSight(0, {0, 50, 0}, {200, 50, 0}));
    // The wall begins at 100: a target at 100.5 is blocked only within the last hundredth.
    EXPECT_TRUE(HasLineOfSight(0, {0, 50, 0}, {100.5f, 50, 0}));
    EXPECT_TRUE(HasLineOfSight(0, {0, 50, 0}, {90, 50, 0}));
    EXPECT_FALSE(HasLineOfSight(0, {0, 50, 0}, {std::numeric_limits<float>::infinity(), 50, 0}));
    // Beyond any world: out of sight, and the shot ends at the shooter.
    gWallHeight = 0.0f;
    EXPECT_FALSE(HasLineOfSight(0, {0, 50, 0}, {1e30f, 50, 0}));
    EXPECT_EQ(GetAIShotContext().CollisionPoint, (XVector3{0, 50, 0}));
}

TEST_F(ShotSolvingTest, BouncesComeToRestAtTheTarget)
{
    struct Case
    {
        float parallel, tangential;
        XVector3 target;
        bool solved;
    };
    const Case cases[] = {
        {0.0f, 0.0f, {300, 0, 0}, true},    // stops dead where it lands: the plain solve is the answer
        {0.5f, 0.9f, {300, 0, 0}, true},    // rolls on: the search shortens the throw
        {0.5f, 0.9f, {5000, 0, 0}, false},  // beyond the longest throw: no velocity at all
        {0.5f, 0.9f, {300, -50, 0}, false}, // below the ground: it rests short of it
    };
    for (const Case& c : cases) {
        Prepare({0, -0.0005f, 0});
        GetAIShotContext().Bounce.ParallelDamping = c.parallel;
        GetAIShotContext().Bounce.TangentialDamping = c.tangential;
        gShotSweeps = 0;
        EXPECT_EQ(BounceToRest(c.target), c.solved) << c.parallel << " " << c.target.x;
        const AIShotContext& shot = GetAIShotContext();
        // Bounded: the plain solve's sweeps, then 10 rounds of at most 10 segments.
        EXPECT_LE(gShotSweeps, 20u + 100u);
        EXPECT_TRUE(std::isfinite(shot.MissDistance));
        if (c.solved) {
            EXPECT_LE((shot.CollisionPoint - c.target).LengthSquared(), 100.0f);
            EXPECT_LE(shot.ResultVelocity.Length(), 10.0f);
        }
        if (c.target.x == 5000) {
            EXPECT_EQ(shot.ResultVelocity.LengthSquared(), 0.0f);
        }
    }
    // Landing within 10 at the first throw stops the search at once.
    Prepare({0, -0.0005f, 0});
    gShotSweeps = 0;
    ASSERT_TRUE(SolveBySpeedRange({300, 0, 0}, 0.0f, 1.0f));
    const uint32_t plain = gShotSweeps;
    Prepare({0, -0.0005f, 0});
    gShotSweeps = 0;
    EXPECT_TRUE(BounceToRest({300, 0, 0}));
    EXPECT_EQ(gShotSweeps, plain + 1u);
}

TEST_F(ShotSolvingTest, BouncesTakeTheLandsNormalAsADirection)
{
    // A payload that rolls on: the prediction bounces it off the land's normal made a unit vector,
    // as the payload itself does, whatever the land's normal measures.
    XVector3 velocity[2], rest[2];
    for (int unscaled = 0; unscaled < 2; ++unscaled) {
        SetAIShotNormal(unscaled ? UnscaledTestNormal : ShotTestNormal);
        Prepare({0, -0.0005f, 0});
        GetAIShotContext().Bounce.ParallelDamping = 0.4f;
        GetAIShotContext().Bounce.TangentialDamping = 0.7f;
        GetAIShotContext().Bounce.MinimumSpeed = 0.03f;
        EXPECT_TRUE(BounceToRest({300, 0, 0})) << unscaled;
        velocity[unscaled] = GetAIShotContext().ResultVelocity;
        rest[unscaled] = GetAIShotContext().CollisionPoint;
    }
    EXPECT_EQ(velocity[1].x, velocity[0].x);
    EXPECT_EQ(velocity[1].y, velocity[0].y);
    EXPECT_EQ(rest[1].x, rest[0].x);
}

TEST_F(ShotSolvingTest, ElevationAndPowerUpTimeStayFinite)
{
    EXPECT_EQ(ElevationOf({0, 0, 0}), 0.0f);
    EXPECT_NEAR(ElevationOf({0, 2, 0}), 1.5707963f, 1e-5f);
    EXPECT_NEAR(ElevationOf({1, 1, 0}), 0.7853982f, 1e-5f);
    EXPECT_EQ(ElevationOf({std::numeric_limits<float>::quiet_NaN(), 0, 0}), 0.0f);
    Prepare({0, -0.0005f, 0});
    EXPECT_EQ(PowerUpTime({std::numeric_limits<float>::quiet_NaN(), 0, 0}), 0);
    PrepareShotWith(0, {0, 0, 0}, {0, 0, 0}, 0.0f, 0.0f, {0, 0, 0});
    EXPECT_EQ(PowerUpTime({1, 0, 0}), 0);
}
} // namespace

// The ballistic state: positions and velocities at a time, the time to a height, the launch
// velocities to an aim point, copies, and the cases with no answer.
#include "code/brantle/grib/BallisticState.h"
#include "code/brantle/land/TrajectoryHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

BallisticState Thrown(const XVector3& position, const XVector3& velocity, const XVector3& acceleration)
{
    BallisticState state;
    state.SetPosition(position);
    state.SetVelocity(velocity);
    state.SetAcceleration(acceleration);
    return state;
}

TEST(BallisticState, PositionAndVelocityFollowTheParabola)
{
    const BallisticState state = Thrown({1, 2, 3}, {0.5f, 1, 0}, {0, -0.01f, 0});
    EXPECT_TRUE(state.GetPositionAt(10).IsNear({6, 11.5f, 3}, 1e-5f));
    EXPECT_TRUE(state.GetVelocityAt(10).IsNear({0.5f, 0.9f, 0}, 1e-6f));
}

TEST(BallisticState, TheTimeToAHeight)
{
    float t = -1.0f;
    // From 100 up, at rest, falling at 0.0005: the roots are about -632.46 and 632.46.
    const BallisticState dropped = Thrown({0, 100, 0}, {0, 0, 0}, {0, -0.0005f, 0});
    ASSERT_TRUE(dropped.SolveTimeToHeight(0.0f, &t, false));
    EXPECT_NEAR(t, 632.46f, 0.01f);
    XVector3 landing;
    ASSERT_TRUE(dropped.GetPositionAtHeight(0.0f, &landing, false));
    EXPECT_NEAR(landing.y, 0.0f, 1e-3f);
    // Thrown up through a height: the earlier crossing, or the later one when asked.
    const BallisticState thrown = Thrown({0, 0, 0}, {0, 1, 0}, {0, -0.02f, 0});
    ASSERT_TRUE(thrown.SolveTimeToHeight(5.0f, &t, false));
    EXPECT_NEAR(t, 5.27864f, 1e-3f);
    ASSERT_TRUE(thrown.SolveTimeToHeight(5.0f, &t, true));
    EXPECT_NEAR(t, 94.72136f, 1e-3f);
    // Already below and falling: never reached, t untouched.
    t = -1.0f;
    EXPECT_FALSE(dropped.SolveTimeToHeight(200.0f, &t, false));
    EXPECT_EQ(t, -1.0f);
    // No vertical acceleration: the straight line; with no vertical motion at all, no answer.
    const BallisticState level = Thrown({0, 10, 0}, {1, -2, 0}, {0, 0, 0});
    ASSERT_TRUE(level.SolveTimeToHeight(4.0f, &t, false));
    EXPECT_FLOAT_EQ(t, 3.0f);
    EXPECT_FALSE(level.SolveTimeToHeight(40.0f, &t, false)); // behind it: t = -15
    EXPECT_EQ(t, -15.0f);
    t = -1.0f;
    EXPECT_FALSE(Thrown({0, 10, 0}, {1, 0, 0}, {0, 0, 0}).SolveTimeToHeight(4.0f, &t, false));
    EXPECT_EQ(t, -1.0f);
}

TEST(BallisticState, LaunchVelocitiesReachTheAimPointAtTheGivenSpeed)
{
    struct Case
    {
        XVector3 Position, Aim, Acceleration;
        float Speed;
    };
    const Case cases[] = {
        {{0, 0, 0}, {100, 0, 0}, {0, -0.001f, 0}, 0.5f},
        {{10, 5, -3}, {-40, 30, 60}, {0, -0.0015f, 0}, 0.9f},
        {{0, 0, 0}, {0, 0, 50}, {0.0002f, -0.001f, 0.0001f}, 0.6f}, // wind as well as gravity
    };
    for (const Case& c : cases) {
        BallisticState state = Thrown(c.Position, {0, 0, 0}, c.Acceleration);
        state.SetExtraVector(c.Aim);
        ASSERT_TRUE(state.SolveLaunchVelocity(c.Speed));
        EXPECT_EQ(state.GetChangedFlags(), 0u);
        const float high = state.GetFlightTime(), flat = state.GetSecondFlightTime();
        EXPECT_GE(high, flat);
        EXPECT_NEAR(state.GetVelocity().Length(), c.Speed, 1e-4f);
        EXPECT_NEAR(state.GetSecondVelocity().Length(), c.Speed, 1e-4f);
        const XVector3 reachedHigh = state.GetPositionAt(high);
        EXPECT_TRUE(reachedHigh.IsNear(c.Aim, 0.05f)) << reachedHigh.x << " " << reachedHigh.y << " " << reachedHigh.z;
        BallisticState flatShot = state;
        flatShot.SetVelocity(state.GetSecondVelocity());
        EXPECT_TRUE(flatShot.GetPositionAt(flat).IsNear(c.Aim, 0.05f));
    }
    // Too slow to reach.
    BallisticState weak = Thrown({0, 0, 0}, {0, 0, 0}, {0, -0.001f, 0});
    weak.SetExtraVector({1000, 0, 0});
    EXPECT_FALSE(weak.SolveLaunchVelocity(0.1f));
    // Aiming at itself: straight along x at the speed.
    BallisticState still = Thrown({3, 3, 3}, {0, 0, 0}, {0, -0.001f, 0});
    still.SetExtraVector({3, 3, 3});
    ASSERT_TRUE(still.SolveLaunchVelocity(0.7f));
    EXPECT_TRUE(still.GetVelocity().IsNear({0.7f, 0, 0}, 0.0f));
}

TEST(BallisticState, LaunchVelocityForATime)
{
    BallisticState state = Thrown({0, 0, 0}, {0, 0, 0}, {0, -0.002f, 0});
    state.SetExtraVector({100, 20, 0});
    ASSERT_TRUE(state.SolveLaunchVelocityForTime(200.0f));
    EXPECT_TRUE(state.GetPositionAt(200.0f).IsNear({100, 20, 0}, 1e-3f));
    EXPECT_TRUE(state.GetSecondVelocity().IsNear(state.GetVelocity(), 0.0f));
    ASSERT_TRUE(state.SolveLaunchVelocityForTime(0.0f));
    EXPECT_TRUE(state.GetVelocity().IsNear({0, 1, 0}, 0.0f));
    // A time so short the velocity would not be finite counts as none.
    ASSERT_TRUE(state.SolveLaunchVelocityForTime(1e-44f));
    EXPECT_TRUE(state.GetVelocity().IsNear({0, 1, 0}, 0.0f));
}

TEST(BallisticState, CopiesCarryTheWholePlanAndFlagsFollowTheSetters)
{
    BallisticState plan = Thrown({1, 2, 3}, {0.1f, 0.2f, 0.3f}, {0, -0.001f, 0});
    EXPECT_EQ(plan.GetChangedFlags(), 15u);
    plan.SetExtraVector({50, 0, 0});
    ASSERT_TRUE(plan.SolveLaunchVelocity(0.5f));
    plan.SetVelocity({9, 9, 9});
    EXPECT_EQ(plan.GetChangedFlags(), 0u);
    plan.SetPosition({1, 2, 3});
    EXPECT_EQ(plan.GetChangedFlags(), uint32_t(BallisticState::kPositionChanged));
    BallisticState copy;
    copy.Assign(plan);
    EXPECT_TRUE(copy.GetVelocity().IsNear({9, 9, 9}, 0.0f));
    EXPECT_TRUE(copy.GetAimPoint().IsNear({50, 0, 0}, 0.0f));
    EXPECT_EQ(copy.GetFlightTime(), plan.GetFlightTime());
    EXPECT_EQ(copy.GetChangedFlags(), plan.GetChangedFlags());
    // The copy's setters are still the ballistic state's own.
    MotionStateBase& base = copy;
    base.SetAcceleration({0, -0.002f, 0});
    EXPECT_NE(copy.GetChangedFlags() & BallisticState::kAccelerationChanged, 0u);
}

TEST(BallisticState, ValuesOutOfEveryWorldGiveNoAnswerOrAFiniteOne)
{
    const float hostile[] = {std::nanf(""), INFINITY, -INFINITY, 3e38f, -3e38f, 1e20f};
    for (const float value : hostile) {
        const XVector3 h = {value, value, -value};
        const XVector3 fine[] = {{0, 100, 0}, {0.2f, 0.5f, 0}, {0, -0.001f, 0}, {300, 0, 20}};
        // Each of position, velocity, acceleration and aim point hostile in turn.
        for (int which = 0; which < 4; ++which) {
            XVector3 v[4] = {fine[0], fine[1], fine[2], fine[3]};
            v[which] = h;
            BallisticState state = Thrown(v[0], v[1], v[2]);
            state.SetExtraVector(v[3]);
            float t = -1.0f;
            if (state.SolveTimeToHeight(0.0f, &t, false)) {
                EXPECT_TRUE(std::isfinite(t) && t >= 0.0f) << value << " in " << which;
            } else {
                EXPECT_TRUE(t == -1.0f || std::isfinite(t)) << value << " in " << which;
            }
            for (const float speed : {0.5f, value}) {
                if (state.SolveLaunchVelocity(speed)) {
                    EXPECT_TRUE(IsFiniteVector(state.GetVelocity())) << value << " in " << which;
                    EXPECT_TRUE(IsFiniteVector(state.GetSecondVelocity())) << value << " in " << which;
                }
            }
            for (const float time : {500.0f, value}) {
                ASSERT_TRUE(state.SolveLaunchVelocityForTime(time));
                EXPECT_TRUE(IsFiniteVector(state.GetVelocity())) << value << " in " << which;
                EXPECT_TRUE(std::isfinite(state.GetFlightTime())) << value << " in " << which;
            }
        }
        // The time to a height that is not a number, or past every world.
        float t = -1.0f;
        const BallisticState dropped = Thrown({0, 100, 0}, {0, 0, 0}, {0, -0.0005f, 0});
        if (dropped.SolveTimeToHeight(value, &t, true)) {
            EXPECT_TRUE(std::isfinite(t)) << value;
        }
    }
}

} // namespace

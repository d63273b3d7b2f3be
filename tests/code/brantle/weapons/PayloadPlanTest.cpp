// The planning of a predicted payload flight and the payloads' rules of motion: which event comes
// first (and which wins a tie), the fuse moved onto the origin, an arc that meets nothing, the
// plan against a stepped flight over the same ground, the push of an explosion, bounces, skims,
// sinking and the cut of a resting fuse.
#include "code/brantle/weapons/PayloadArc.h"
#include "code/brantle/weapons/PayloadEventPlanner.h"
#include "code/brantle/weapons/PayloadFuseText.h"
#include "code/brantle/weapons/PayloadMotion.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A land that the test places: either a fixed contact, or flat ground at a height found by
// stepping the arc one millisecond at a time.
class TestLand : public PayloadLandProbe
{
public:
    // Works in one of two ways. With m_FixedContact the placed contact is reported when its time
    // is within the limit, the limit itself included; otherwise the arc is sampled against the
    // flat ground. On false the caller's contact is left untouched.
    bool SweepArc(const PayloadArc& arc, uint32_t limit, PayloadLandContact* contact) override
    {
        // Counted before either branch, so a test can tell a sweep that found nothing from a sweep
        // that was never asked for.
        ++m_Sweeps;
        m_LastLimit = limit;
        if (m_FixedContact) {
            if (m_Contact.Time > limit)
                return false;
            *contact = m_Contact;
            return true;
        }
        // Both ends are tested: an arc that starts at or under the ground hits at 0, and a hit
        // exactly at the limit still counts. The reported time is the first whole millisecond at
        // or below the ground, so the point may lie slightly under it.
        for (uint32_t t = 0; t <= limit; ++t) {
            const XVector3 p = arc.PositionAfter(static_cast<float>(t));
            if (p.y <= m_GroundHeight) {
                contact->Time = t;
                contact->Point = p;
                contact->Normal = {0.0f, 1.0f, 0.0f};
                return true;
            }
        }
        return false;
    }

    bool m_FixedContact = false;
    PayloadLandContact m_Contact;
    // Far enough down that no arc in these tests reaches it, so a land that a test leaves alone
    // reports no contact.
    float m_GroundHeight = -1.0e30f;
    int m_Sweeps = 0;
    uint32_t m_LastLimit = 0;
};

// Powers of two keep every time below exact: falling from rest with a = -2^-10 covers 8 units in
// 128 ms, and 0.125 units/ms is the speed reached then.
constexpr float kFall = -0.0009765625f;

// The common start of most cases: at rest, at time 1000, with the water surface at 0. The payload
// meets the water plane at W + R = 1, the disarm plane lies at W - SinkDepth = -2 and the removal
// plane at -40. Fuse and terminal speed keep their defaults, so a case adds just the candidates it
// wants to compete.
PayloadPlanInput FallingFrom(float height)
{
    PayloadPlanInput input;
    input.Arc.OriginTime = 1000;
    input.Arc.Position = {0.0f, height, 0.0f};
    input.Arc.Acceleration = {0.0f, kFall, 0.0f};
    input.WaterLevel = 0.0f;
    input.Radius = 1.0f;
    input.SinkDepth = 2.0f;
    input.WaterExpiryDepth = -40.0f;
    return input;
}

// One tie: two candidates that fall due 128 ms after the origin, and the kind that must be
// reported.
struct TieCase
{
    const char* Name;
    PayloadPlanInput Input;
    bool LandAt128;
    PayloadEventKind Winner;
};

TEST(PayloadPlan, OnEqualTimesTheCandidateExaminedFirstWins)
{
    std::vector<TieCase> cases;
    {
        // Fuse and terminal speed both at 128 ms.
        PayloadPlanInput input = FallingFrom(100.0f);
        // The fuse is an absolute time: 1128 less the origin 1000 is 128 ms. From a height of 100
        // the payload is still at 92 by then, so the planes stay out of this tie.
        input.TimeOfExpiration = 1128;
        input.TerminalVelocity = 0.125f;
        cases.push_back({"fuse before terminal speed", input, false, PayloadEventKind::Expire});
    }
    {
        // Terminal speed and the water plane (W + R = 1) both at 128 ms.
        PayloadPlanInput input = FallingFrom(9.0f);
        input.TerminalVelocity = 0.125f;
        cases.push_back({"terminal speed before water", input, false, PayloadEventKind::TerminalVelocity});
    }
    {
        // Water and disarm planes at the same height.
        PayloadPlanInput input = FallingFrom(8.0f);
        // With no radius and no sink depth both planes lie at 0, which a fall from 8 reaches after
        // 128 ms.
        input.Radius = 0.0f;
        input.SinkDepth = 0.0f;
        cases.push_back({"water before disarm plane", input, false, PayloadEventKind::CollideWithWater});
    }
    {
        // Starting under the water plane: disarm and removal planes both at -2.
        PayloadPlanInput input = FallingFrom(6.0f);
        // The radius of -8 puts the water plane at W + R = -8, below the two planes under test.
        // The fall from 6 covers 8 units and arrives at -2 at 128 ms, before the water plane can
        // come into it.
        input.Radius = -8.0f;
        input.WaterExpiryDepth = -2.0f;
        cases.push_back({"disarm before removal plane", input, false, PayloadEventKind::CollideWithDisarmPlane});
    }
    {
        // The water plane and the land at 128 ms.
        PayloadPlanInput input = FallingFrom(9.0f);
        // The fall from 9 reaches the water plane at 1 after 128 ms. The land contact has the same
        // time and is still inside an inclusive limit of 128, so the planner has to turn the tie
        // down by comparing times.
        cases.push_back({"water before land", input, true, PayloadEventKind::CollideWithWater});
    }
    {
        PayloadPlanInput input = FallingFrom(100.0f);
        input.TimeOfExpiration = 1128;
        cases.push_back({"fuse before land", input, true, PayloadEventKind::Expire});
    }
    for (const TieCase& c : cases) {
        TestLand land;
        // Cases without land fall back on the flat ground at its default depth, which is out of
        // reach.
        land.m_FixedContact = c.LandAt128;
        land.m_Contact.Time = c.LandAt128 ? 128 : 100000;
        const PayloadPlannedEvent event = FindFirstPayloadEvent(c.Input, land);
        EXPECT_EQ(event.Kind, c.Winner) << c.Name;
        // Event times count from the arc's origin, hence 128 and not 1128.
        EXPECT_EQ(event.Time, 128) << c.Name;
    }
}

// The water plane is due at 128 ms and the land at 127, so one millisecond is enough to decide for
// the land.
TEST(PayloadPlan, TheLandWinsWhenStrictlyEarlierAndGivesItsOwnContact)
{
    PayloadPlanInput input = FallingFrom(9.0f);
    input.Arc.Velocity = {0.5f, 0.0f, 0.0f};
    TestLand land;
    land.m_FixedContact = true;
    land.m_Contact.Time = 127;
    land.m_Contact.Point = {63.0f, 1.5f, 0.0f};
    land.m_Contact.Normal = {0.0f, 0.0f, 1.0f};
    const PayloadPlannedEvent event = FindFirstPayloadEvent(input, land);
    EXPECT_EQ(land.m_LastLimit, 128u) << "the sweep stops at the earliest other event";
    EXPECT_EQ(event.Kind, PayloadEventKind::CollideWithLand);
    EXPECT_EQ(event.Time, 127);
    // The arc itself would be at x = 0.5 * 127 = 63.5 by then. The 63 shows that the point comes
    // from the contact and is not worked out again from the arc.
    EXPECT_EQ(event.Position.x, 63.0f);
    EXPECT_EQ(event.Normal.z, 1.0f);
    // The probe hands over no velocity, so this one must come from the arc at the contact's time.
    EXPECT_FLOAT_EQ(event.Velocity.y, kFall * 127.0f);
    EXPECT_EQ(event.CameraTime, 127);
    EXPECT_STREQ(PayloadEventName(event.Kind), "Payload.CollideWithLand");
}

// The fuse ran out at 900 and the arc begins at 1000, which would give an event at -100. It is
// moved to 0 instead, and the flag tells the caller that this happened.
TEST(PayloadPlan, AFuseThatRanOutBeforeTheOriginFiresAtTheOrigin)
{
    PayloadPlanInput input = FallingFrom(100.0f);
    input.TimeOfExpiration = 900;
    TestLand land;
    const PayloadPlannedEvent event = FindFirstPayloadEvent(input, land);
    EXPECT_EQ(event.Kind, PayloadEventKind::Expire);
    EXPECT_EQ(event.Time, 0);
    EXPECT_TRUE(event.ExpiryMovedToOrigin);
    EXPECT_EQ(land.m_Sweeps, 0) << "nothing can come before time 0";
}

// The arc climbs without acceleration or fuse, so there is no candidate whose time could limit a
// sweep. The land is then not asked at all: an event of kind None says nothing about ground
// further along the path.
TEST(PayloadPlan, AnArcThatMeetsNothingHasNoEventAndIsNotSwept)
{
    PayloadPlanInput input;
    input.Arc.Velocity = {0.1f, 0.2f, 0.0f};
    input.Arc.Position = {0.0f, 10.0f, 0.0f};
    TestLand land;
    const PayloadPlannedEvent event = FindFirstPayloadEvent(input, land);
    EXPECT_EQ(event.Kind, PayloadEventKind::None);
    // The time is -1 because 0 is a real event time, as the contact at the start below shows.
    EXPECT_EQ(event.Time, -1);
    EXPECT_EQ(land.m_Sweeps, 0);
}

TEST(PayloadPlan, ALandContactAtTheStartIsReportedAtTimeZero)
{
    PayloadPlanInput input = FallingFrom(9.0f);
    TestLand land;
    land.m_FixedContact = true;
    land.m_Contact.Time = 0;
    const PayloadPlannedEvent event = FindFirstPayloadEvent(input, land);
    EXPECT_EQ(event.Kind, PayloadEventKind::CollideWithLand);
    EXPECT_EQ(event.Time, 0);
}

TEST(PayloadPlan, ThePlannedEventIsTheOneASteppedFlightMeetsWithinOneStep)
{
    // A lob over flat ground at y = 2 (above the water): the stepped flight tests the arc every
    // 20 ms, the plan finds the contact in one sweep.
    PayloadPlanInput input;
    input.Arc.OriginTime = 5000;
    input.Arc.Position = {0.0f, 20.0f, 0.0f};
    input.Arc.Velocity = {0.05f, 0.06f, 0.01f};
    input.Arc.Acceleration = {0.0f, -0.0001f, 0.0f};
    input.TimeOfExpiration = 5000 + 5000;
    input.WaterLevel = -10.0f;
    input.WaterExpiryDepth = -50.0f;
    TestLand land;
    land.m_GroundHeight = 2.0f;
    // The arc solves 20 + 0.06t - 0.00005t^2 = 2 at about t = 1448.5, so the probe's first
    // millisecond on the ground is 1449. The fuse at 5000 ms is far behind it.
    const PayloadPlannedEvent event = FindFirstPayloadEvent(input, land);
    ASSERT_EQ(event.Kind, PayloadEventKind::CollideWithLand);

    uint32_t steppedHit = 0;
    // Steps of 20 ms see the payload above the ground at 1440 and below it at 1460, so the stepped
    // hit is 5000 + 1460 = 6460.
    for (uint32_t now = input.Arc.OriginTime; now < input.Arc.OriginTime + 5000; now += 20) {
        if (input.Arc.PositionAt(now + 20).y <= land.m_GroundHeight) {
            steppedHit = now + 20;
            break;
        }
    }
    // Zero means that the loop ended without a hit; the comparisons below would be meaningless
    // then.
    ASSERT_NE(steppedHit, 0u);
    // Signed 64-bit sums keep the subtraction and the comparison below from wrapping as unsigned
    // ones could.
    const int64_t planned = int64_t(input.Arc.OriginTime) + event.Time;
    // The planned 6449 has to lie in the step that ends with the stepped hit: after 6440 and no
    // later than 6460.
    EXPECT_LE(planned, int64_t(steppedHit));
    EXPECT_GT(planned, int64_t(steppedHit) - 20);
}

TEST(PayloadArcs, RebasingKeepsThePathAndTimeNeverRunsBackwards)
{
    PayloadArc arc;
    arc.OriginTime = 100;
    arc.Position = {1.0f, 2.0f, 3.0f};
    arc.Velocity = {0.5f, 0.25f, 0.0f};
    arc.Acceleration = {0.0f, -0.0078125f, 0.0f};
    const XVector3 at164 = arc.PositionAt(164);
    PayloadArc rebased = arc;
    // Rebasing must carry the velocity along as well as the position. After 32 ms the payload is
    // at y = 2 + 8 - 4 = 6 and its vertical speed is 0.25 - 0.25 = 0; another 32 ms take it down 4
    // to 2, the same height as 64 ms on the old arc.
    rebased.Rebase(132);
    EXPECT_EQ(rebased.OriginTime, 132u);
    EXPECT_FLOAT_EQ(rebased.PositionAt(164).y, at164.y);
    EXPECT_FLOAT_EQ(rebased.PositionAt(164).x, at164.x);
    // The times are unsigned: 50 - 100 would wrap to a huge elapsed time if it were not held at 0.
    EXPECT_EQ(arc.PositionAt(50), arc.Position) << "a time before the origin is the origin";
    EXPECT_TRUE(arc.IsMoving());
    EXPECT_FALSE(PayloadArc{}.IsMoving());
}

TEST(PayloadMotions, AnExplosionPushesByTheRemainingRangeAndLiftsAtLeastThreeTenths)
{
    // The strength fades in a straight line with distance: 10 * (1 - 3 / 6) = 5, directed away
    // from the centre.
    const XVector3 impulse = PayloadExplosionImpulse({0.0f, 0.0f, 0.0f}, 6.0f, 10.0f, {3.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(impulse.x, 5.0f);
    EXPECT_EQ(impulse.y, 0.0f);
    XVector3 velocity{0.0f, 0.0f, 0.0f};
    // The lift is added on applying, not in the impulse, whose y is 0. An impulse of 5 gives at
    // least 0.3 * 5 = 1.5 upward, and the sideways part stays whole.
    ASSERT_TRUE(ApplyPayloadImpulse(&velocity, impulse, 1.0f));
    EXPECT_FLOAT_EQ(velocity.x, 5.0f);
    EXPECT_FLOAT_EQ(velocity.y, 1.5f);

    // Three impulses that must be exactly zero: at the edge of the range nothing remains, at the
    // centre there is no direction to push in, and a range of 0 must not be divided by.
    EXPECT_EQ(PayloadExplosionImpulse({0, 0, 0}, 6.0f, 10.0f, {6.0f, 0.0f, 0.0f}), (XVector3{0, 0, 0}));
    EXPECT_EQ(PayloadExplosionImpulse({0, 0, 0}, 6.0f, 10.0f, {0.0f, 0.0f, 0.0f}), (XVector3{0, 0, 0}));
    EXPECT_EQ(PayloadExplosionImpulse({0, 0, 0}, 0.0f, 10.0f, {0.0f, 0.0f, 0.0f}), (XVector3{0, 0, 0}));
    XVector3 still{0.0f, 0.0f, 0.0f};
    EXPECT_FALSE(ApplyPayloadImpulse(&still, impulse, 0.0f)) << "no mass, no push";
    EXPECT_FALSE(ApplyPayloadImpulse(&still, {0, 0, 0}, 1.0f));
}

TEST(PayloadMotions, BouncesStopDeadKeepASlowestSpeedOrRespectTheMinimum)
{
    XVector3 velocity{0.1f, -0.2f, 0.0f};
    // Default bounce values leave no speed at all; false means that the payload has stopped.
    EXPECT_FALSE(BouncePayload(&velocity, {0, 1, 0}, {}));
    EXPECT_EQ(velocity, (XVector3{0, 0, 0}));

    velocity = {0.0f, -0.01f, 0.0f};
    EXPECT_TRUE(BouncePayload(&velocity, {0, 1, 0}, {0.5f, 0.5f, 0.0f}));
    // The payload leaves at twice the 0.01 it came in with, so the lower bound of 0.02 decides
    // here and not the two factors of 0.5.
    EXPECT_NEAR(velocity.Length(), 0.02f, 1e-6f) << "a slow bounce keeps the slowest speed";
    EXPECT_GT(velocity.y, 0.0f);

    velocity = {0.0f, -0.01f, 0.0f};
    // The same bounce with a minimum of 0.05, which lies above the 0.02 that it would leave with.
    EXPECT_FALSE(BouncePayload(&velocity, {0, 1, 0}, {0.5f, 0.5f, 0.05f})) << "below the minimum it stops";
}

TEST(PayloadMotions, OnlyAShallowFastDescentSkims)
{
    // The limit is the angle under the horizontal (negative down): -0.35 rad is about 20 degrees.
    EXPECT_TRUE(PayloadSkims({1.0f, -0.2f, 0.0f}, true, 0.5f, -0.35f));
    // The first descent is at about -0.20 rad, inside the limit; this one is at about -0.79 rad.
    // The next is shallow enough at about -0.10 rad, but its speed of 0.2 is under the 0.5 needed,
    // and the last repeats the first with the flag off.
    EXPECT_FALSE(PayloadSkims({1.0f, -1.0f, 0.0f}, true, 0.5f, -0.35f)) << "too steep";
    EXPECT_FALSE(PayloadSkims({0.2f, -0.02f, 0.0f}, true, 0.5f, -0.35f)) << "too slow";
    EXPECT_FALSE(PayloadSkims({1.0f, -0.2f, 0.0f}, false, 0.5f, -0.35f));
}

TEST(PayloadMotions, ASinkingPayloadGoesDownAtLeastAtTheMinimumSpeed)
{
    XVector3 velocity{0.4f, -0.3f, 0.0f};
    // The speed coming in is 0.5, twice the maximum, so it has to be reduced while the direction
    // stays downward.
    SinkPayloadVelocity(&velocity, 0.01f, 0.25f);
    EXPECT_LT(velocity.y, 0.0f);
    EXPECT_LE(velocity.Length(), 0.25f + 1e-6f);
    XVector3 still{0.0f, 0.0f, 0.0f};
    // Neither a payload without a direction nor a maximum of 0 may spoil the result: it is exactly
    // the minimum speed, straight down.
    SinkPayloadVelocity(&still, 0.01f, 0.0f);
    EXPECT_EQ(still.y, -0.01f) << "a broken maximum sinks at the minimum speed";
    EXPECT_EQ(still.x, 0.0f);
}

TEST(PayloadMotions, ARestingFuseIsCutToTenSeconds)
{
    bool cut = false;
    // Both arguments and the result are absolute times. The fuse has 12000 ms left at time 2000,
    // so it is cut to 2000 + 10000 = 12000; that this equals the old remainder is a coincidence.
    EXPECT_EQ(CutRestingFuse(2000 + 12000, 2000, &cut), 12000);
    EXPECT_TRUE(cut);
    // With 3500 ms left the end stays at 5500. The flag is still true from the call above, so the
    // function must write false and not just leave it alone.
    EXPECT_EQ(CutRestingFuse(2000 + 3500, 2000, &cut), 5500);
    EXPECT_FALSE(cut);
}

} // namespace

namespace {

TEST(PayloadFuse, TheCountdownShowsRoundedUpSecondsAndTurnsUrgentForTheLastThree)
{
    struct Case
    {
        int64_t Remaining;
        bool Visible;
        int32_t Seconds;
        bool Urgent;
    };
    // The pairs sit on the edges: 5001 is hidden and 5000 shows 5; 3001 rounds up to a calm 4 and
    // 3000 is an urgent 3. The last millisecond still shows 1, and 0 or less hides the number.
    const Case cases[] = {{5001, false, 0, false}, {5000, true, 5, false}, {3001, true, 4, false},
                          {3000, true, 3, true},   {1, true, 1, true},     {0, false, 0, false},
                          {-40, false, 0, false}};
    for (const Case& c : cases) {
        const PayloadFuseText text = MakePayloadFuseText(c.Remaining);
        EXPECT_EQ(text.Visible, c.Visible) << c.Remaining;
        // Seconds and urgency of a hidden countdown are not checked; the values in those rows are
        // fillers.
        if (c.Visible) {
            EXPECT_EQ(text.Seconds, c.Seconds) << c.Remaining;
            EXPECT_EQ(text.Urgent, c.Urgent) << c.Remaining;
        }
    }
}

} // namespace

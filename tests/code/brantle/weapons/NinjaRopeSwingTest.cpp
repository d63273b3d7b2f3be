// The rope's pendulum against a box of land in the swing plane: angular velocity x last length is
// kept across lengthening, shortening, bending round the box and unbending; bends too close to the
// body and swings into the box turn the swing back; divisors from the data (a rope of length 0, a
// mass of 0) give finite results; the shots-left text takes its count without any format parsing.
#include "code/brantle/weapons/NinjaRopeSwing.h"
#include "code/brantle/weapons/NinjaRopeUtilityLogicEntity.h"
#include "code/brantle/weapons/WeaponLogicHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// Land is one axis-aligned box; the body is blocked inside it.
class BoxWorld : public NinjaRopeSurroundings
{
public:
    // Slab test on the segment a + (b - a) * t: each axis narrows [enter, leave], and the box is
    // hit if something of 0..1 is left. From the origin to (20, -100, 0), x gives 0.5..1.5 and y
    // gives 0.6..0.7, so enter is 0.6 and the hit is (12, -60, 0). A segment that starts inside
    // the box reports its own start.
    bool LandBetween(const XVector3& a, const XVector3& b, XVector3* hit) override
    {
        ++m_Sweeps;
        float enter = 0.0f, leave = 1.0f;
        const float from[3] = {a.x, a.y, a.z};
        const float to[3] = {b.x, b.y, b.z};
        const float low[3] = {m_Low.x, m_Low.y, m_Low.z};
        const float high[3] = {m_High.x, m_High.y, m_High.z};
        for (int axis = 0; axis < 3; ++axis) {
            const float d = to[axis] - from[axis];
            // With no movement along an axis the divisions below would be by zero. Such a segment
            // misses if it runs outside the slab; inside it, the axis sets no limit. Swings in the
            // plane z = 0 take this branch for z.
            if (d == 0.0f) {
                if (from[axis] < low[axis] || from[axis] > high[axis])
                    return false;
                continue;
            }
            // Moving in the negative direction meets the high face first, so the two parameters
            // are put in order before they narrow the range.
            float t0 = (low[axis] - from[axis]) / d, t1 = (high[axis] - from[axis]) / d;
            if (t0 > t1)
                std::swap(t0, t1);
            enter = std::max(enter, t0);
            leave = std::min(leave, t1);
        }
        // Strictly greater, so grazing an edge or corner counts as a hit, in line with the
        // inclusive bounds in Blocked.
        if (enter > leave)
            return false;
        *hit = a + (b - a) * enter;
        return true;
    }
    bool Blocked(const XVector3& p, bool) override
    {
        return p.x >= m_Low.x && p.x <= m_High.x && p.y >= m_Low.y && p.y <= m_High.y && p.z >= m_Low.z &&
               p.z <= m_High.z;
    }
    // A rope of 100 from the origin, swinging toward +x, first meets the lower near corner (10,
    // -70), at an angle of about 0.142. The corner is 70.7 from the hook, which leaves about 29
    // units of rope beyond it, with the body below the box.
    XVector3 m_Low{10.0f, -70.0f, -50.0f};
    XVector3 m_High{30.0f, -60.0f, 50.0f};
    int m_Sweeps = 0;
};

// No gravity and no damping: the angular velocity only changes where the length does.
NinjaRopeTuning FreeSwing()
{
    NinjaRopeTuning tuning;
    tuning.Gravity = 0.0f;
    tuning.RotationDamping = 1.0f;
    // Well under the 29 or so units left beyond the box's corner, so the bend is allowed here.
    tuning.MinBendDistFromGrib = 5.0f;
    return tuning;
}

// The body on a rope of the length below the hook at the origin, at the swing angle; the heading
// faces +x, so negative angles swing toward the box.
struct Body
{
    XVector3 Position;
    // Stays zero at the start: Hang gives the swing to the rope as an angular velocity, not to the
    // body.
    XVector3 Velocity{0.0f, 0.0f, 0.0f};
    XVector3 Orientation{0.0f, kHalfPi, 0.0f};
};

// Starts the rope and puts the body where that length and angle place it, so both agree before the
// first tick. Length 100 at angle -0.142 gives about (14.2, -99, 0), which is on the box's side.
Body Hang(NinjaRopeSwing& rope, float length, float angle, float omega)
{
    rope.Start(XVector3{0.0f, 0.0f, 0.0f}, length, angle, omega);
    return Body{XVector3{-length * std::sin(angle), -length * std::cos(angle), 0.0f}};
}

// The kept quantity uses the last piece of rope only, the one the body swings on, and the first
// power of its length. Mass is left out because it does not change during a swing.
float Momentum(const NinjaRopeSwing& rope)
{
    return rope.GetAngularVelocity() * rope.GetPoints().back().Length;
}

// Compares sizes only, so one expected value serves before and after the swing is turned round.
// The tolerance is relative: for a momentum of 2 it is 0.00004.
void ExpectMomentum(const NinjaRopeSwing& rope, float expected, const char* when)
{
    EXPECT_NEAR(std::fabs(Momentum(rope)), std::fabs(expected), std::fabs(expected) * 2e-5f) << when;
}

TEST(NinjaRopeSwing, BendAndUnbendKeepAngularVelocityTimesLength)
{
    NinjaRopeSwing rope;
    BoxWorld world;
    const NinjaRopeTuning tuning = FreeSwing();
    Body body = Hang(rope, 100.0f, 0.0f, -0.02f);
    const float momentum = Momentum(rope);
    int ticks = 0;
    // The tick limit turns a rope that never bends into a failed assertion instead of an endless
    // loop.
    while (rope.GetPoints().size() == 1 && ticks < 200) {
        rope.ConstrainBody(body.Position, body.Velocity, body.Orientation, 0.0f, tuning, world);
        ++ticks;
    }
    ASSERT_EQ(rope.GetPoints().size(), 2u) << "the swing toward the box bends the rope";
    // The momentum is 0.02 * 100 = 2 in size, so with about 29 units left the angular velocity
    // must rise to roughly 0.07.
    ExpectMomentum(rope, momentum, "after the bend");
    EXPECT_LT(rope.GetPoints().back().Length, 100.0f);
    EXPECT_GT(std::fabs(rope.GetAngularVelocity()), 0.02f) << "a shorter swing turns faster";
    // The total runs over both pieces. The bend need not lie exactly on the old straight line,
    // hence the slack of 2, the same as for the bend's position below.
    EXPECT_NEAR(rope.TotalLength(), 100.0f, 2.0f);
    const XVector3 bend = rope.GetPoints().back().Position;
    EXPECT_GE(bend.x, world.m_Low.x - 2.0f);
    EXPECT_LE(bend.y, world.m_High.y + 2.0f);

    for (int i = 0; i < 5; ++i) {
        rope.ConstrainBody(body.Position, body.Velocity, body.Orientation, 0.0f, tuning, world);
        ExpectMomentum(rope, momentum, "winding on");
    }
    // Swing back past the side the rope came from.
    rope.SetAngularVelocity(-rope.GetAngularVelocity());
    ticks = 0;
    // The reversal keeps the size of the angular velocity, so the first momentum still applies.
    // The loop needs exactly two points: a third one made while winding on would skip it and fail
    // the next assertion.
    while (rope.GetPoints().size() == 2 && ticks < 400) {
        rope.ConstrainBody(body.Position, body.Velocity, body.Orientation, 0.0f, tuning, world);
        ++ticks;
    }
    ASSERT_EQ(rope.GetPoints().size(), 1u) << "swinging back unbends";
    ExpectMomentum(rope, momentum, "after the unbend");
    EXPECT_NEAR(rope.GetPoints().back().Length, 100.0f, 2.0f);
    EXPECT_FALSE(world.Blocked(body.Position, true));
}

struct LengthCase
{
    // Serves as the generated test's name and as the failure label, so it must be unique and hold
    // only characters allowed in a test name.
    const char* Name;
    bool Lengthen;
    bool Shorten;
    float StartLength;
    float ExpectedLength;
};

class NinjaRopeLength : public ::testing::TestWithParam<LengthCase>
{
};

// One tick does it all: the length changes, the angular velocity is rescaled and the body is
// moved. From 50 to 52, a momentum of 50 * 0.01 = 0.5 leaves an angular velocity of about 0.0096.
TEST_P(NinjaRopeLength, ChangesTheLengthAndKeepsTheMomentum)
{
    NinjaRopeSwing rope;
    BoxWorld world;
    world.m_Low = XVector3{1000.0f, 1000.0f, 1000.0f}; // no land near
    // Both corners have to move. LandBetween sorts the two faces of an axis, so a low corner above
    // the high one would act as a huge box, not as an empty one.
    world.m_High = world.m_Low;
    NinjaRopeTuning tuning = FreeSwing();
    tuning.MaxLength = 101.0f;
    tuning.MinLength = 20.0f;
    tuning.LengthenShortenRate = 0.1f; // 2 units a tick
    Body body = Hang(rope, GetParam().StartLength, 0.3f, 0.01f);
    const float momentum = Momentum(rope);
    rope.m_bLengthen = GetParam().Lengthen;
    rope.m_bShorten = GetParam().Shorten;
    rope.ConstrainBody(body.Position, body.Velocity, body.Orientation, 0.0f, tuning, world);
    EXPECT_FLOAT_EQ(rope.GetPoints().back().Length, GetParam().ExpectedLength);
    ExpectMomentum(rope, momentum, GetParam().Name);
    // The hook is at the origin, so the body's distance from it must already be the new length.
    EXPECT_NEAR(std::sqrt(body.Position.LengthSquared()), GetParam().ExpectedLength, 1e-3f);
}

// The two limits act differently. Lengthening is cut to the limit, so 100 + 2 becomes 101; a
// shortening step that would pass the minimum is refused whole, so 21 stays 21 because 19 is under
// 20.
INSTANTIATE_TEST_SUITE_P(Cases, NinjaRopeLength,
                         ::testing::Values(LengthCase{"Lengthen", true, false, 50.0f, 52.0f},
                                           LengthCase{"LengthenStopsAtTheMaximum", true, false, 100.0f, 101.0f},
                                           LengthCase{"Shorten", false, true, 50.0f, 48.0f},
                                           LengthCase{"ShortenStopsAtTheMinimum", false, true, 21.0f, 21.0f},
                                           LengthCase{"LengthenWinsOverShorten", true, true, 50.0f, 52.0f}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(NinjaRopeSwing, ABendTooCloseToTheBodyTurnsTheSwingBack)
{
    NinjaRopeSwing rope;
    BoxWorld world;
    NinjaRopeTuning tuning = FreeSwing();
    // Longer than the whole rope, so every bend is too close to the body and must be refused.
    tuning.MinBendDistFromGrib = 1000.0f;
    Body body = Hang(rope, 100.0f, 0.0f, -0.02f);
    float omega = rope.GetAngularVelocity();
    bool reversed = false;
    for (int i = 0; i < 200 && !reversed; ++i) {
        rope.ConstrainBody(body.Position, body.Velocity, body.Orientation, 0.0f, tuning, world);
        // omega still holds the value from before this tick, so a negative product means the tick
        // changed the direction. The turn keeps nine tenths of the speed: -0.02 becomes 0.018.
        reversed = rope.GetAngularVelocity() * omega < 0.0f;
        if (reversed) {
            EXPECT_FLOAT_EQ(rope.GetAngularVelocity(), -0.9f * omega);
        }
        omega = reversed ? omega : rope.GetAngularVelocity();
    }
    EXPECT_TRUE(reversed);
    EXPECT_EQ(rope.GetPoints().size(), 1u) << "no bend made";
    XVector3 hit;
    // Sweeps the whole rope from the body to the hook: the refused tick must not leave the rope
    // lying across the box.
    EXPECT_FALSE(world.LandBetween(body.Position, XVector3{0.0f, 0.0f, 0.0f}, &hit)) << "the body stays clear";
}

struct DivisorCase
{
    const char* Name;
    float Length;
    float Mass;
};

class NinjaRopeDivisors : public ::testing::TestWithParam<DivisorCase>
{
};

// The minimum of 0 lets shortening run down to no length at all, and the swing input brings the
// mass into play. Twenty ticks give an infinity or NaN time to spread from the angular velocity to
// the angle and the body; isfinite rejects both.
TEST_P(NinjaRopeDivisors, GiveFiniteResults)
{
    NinjaRopeSwing rope;
    BoxWorld world;
    NinjaRopeTuning tuning;
    tuning.GribMass = GetParam().Mass;
    tuning.MinLength = 0.0f;
    tuning.MinBendDistFromGrib = 0.0f;
    Body body = Hang(rope, GetParam().Length, 0.2f, 0.01f);
    rope.m_bShorten = true;
    for (int i = 0; i < 20; ++i)
        rope.ConstrainBody(body.Position, body.Velocity, body.Orientation, 1.0f, tuning, world);
    EXPECT_TRUE(std::isfinite(rope.GetAngularVelocity()));
    EXPECT_TRUE(std::isfinite(rope.GetSwingAngle()));
    EXPECT_TRUE(std::isfinite(body.Position.x) && std::isfinite(body.Position.y) && std::isfinite(body.Position.z));
    EXPECT_TRUE(std::isfinite(body.Velocity.x) && std::isfinite(body.Velocity.y));
}

INSTANTIATE_TEST_SUITE_P(Cases, NinjaRopeDivisors,
                         ::testing::Values(DivisorCase{"LengthZero", 0.0f, 1.0f}, DivisorCase{"MassZero", 50.0f, 0.0f},
                                           DivisorCase{"BothZero", 0.0f, 0.0f}),
                         [](const auto& info) { return std::string(info.param.Name); });

struct MomentumCase
{
    float Omega, OldLength, NewLength, Mass, Expected;
};

TEST(NinjaRopeSwing, KeepMomentumTable)
{
    const float inf = std::numeric_limits<float>::infinity();
    // The result is omega * old / new, so 0.1 * 100 / 50 = 0.2 whatever the mass, even 0. A new
    // length of 0 or infinity returns the old omega: for infinity the plain quotient would be 0,
    // not the 0.1 expected.
    const MomentumCase cases[] = {
        {0.1f, 100.0f, 50.0f, 1.0f, 0.2f}, {0.1f, 100.0f, 50.0f, 7.0f, 0.2f},  {0.1f, 100.0f, 50.0f, 0.0f, 0.2f},
        {0.1f, 100.0f, 0.0f, 1.0f, 0.1f},  {-0.3f, 10.0f, 30.0f, 1.0f, -0.1f}, {0.1f, 100.0f, inf, 1.0f, 0.1f},
    };
    for (const MomentumCase& c : cases)
        EXPECT_FLOAT_EQ(NinjaRopeSwing::KeepMomentum(c.Omega, c.OldLength, c.NewLength, c.Mass), c.Expected)
            << c.Omega << " " << c.OldLength << " -> " << c.NewLength << " mass " << c.Mass;
}

// Gravity is on here, but at angle 0 it pulls straight along the rope and so must not start a
// swing.
TEST(NinjaRopeSwing, HangingStillStaysStill)
{
    NinjaRopeSwing rope;
    BoxWorld world;
    NinjaRopeTuning tuning;
    Body body = Hang(rope, 80.0f, 0.0f, 0.0f);
    for (int i = 0; i < 10; ++i)
        rope.ConstrainBody(body.Position, body.Velocity, body.Orientation, 0.0f, tuning, world);
    EXPECT_NEAR(body.Position.x, 0.0f, 1e-4f);
    EXPECT_NEAR(body.Position.y, -80.0f, 1e-3f);
    EXPECT_FLOAT_EQ(rope.GetAngularVelocity(), 0.0f);
}

TEST(NinjaRopeSwing, ASwingInputDrivesTheSwing)
{
    NinjaRopeSwing rope;
    BoxWorld world;
    NinjaRopeTuning tuning;
    Body body = Hang(rope, 80.0f, 0.0f, 0.0f);
    // Hanging straight down, gravity adds no turn, so the sign after this single tick comes from
    // the input alone. Negative means toward +x, the way the body faces.
    rope.ConstrainBody(body.Position, body.Velocity, body.Orientation, 1.0f, tuning, world);
    EXPECT_LT(rope.GetAngularVelocity(), 0.0f) << "forward drives the angle down";
}

struct TextCase
{
    const char* Pattern;
    int32_t Count;
    const char* Expected;
};

TEST(NinjaRopeText, TheCountIsSubstitutedNotFormatted)
{
    // Only the first %d is replaced, and every other specifier stays as plain text. A printf call
    // would look for arguments that were never passed. A null pattern gives an empty text.
    const TextCase cases[] = {
        {"%d rope shots left", 3, "3 rope shots left"},
        {"Shots: %d", -1, "Shots: -1"},
        {"%s %n %d %x", 4, "%s %n 4 %x"},
        {"%d%d", 2, "2%d"},
        {"no number", 5, "no number"},
        {"", 5, ""},
        {nullptr, 5, ""},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(FormatRopeShotsText(c.Pattern, c.Count), c.Expected) << (c.Pattern ? c.Pattern : "(null)");
}

// Heading 0 faces +z, and vertical speed plays no part. The lean away from straight up is limited:
// 0.1 ahead leans by pi/8, while ten times that speed leans by only pi/4. Moving backward leans
// past the vertical by the same amount.
TEST(NinjaRopeText, LaunchPitchFromVelocity)
{
    EXPECT_FLOAT_EQ(RopeLaunchPitch({0.0f, -1.0f, 0.0f}, 0.0f), kHalfPi) << "no ground speed: straight up";
    EXPECT_FLOAT_EQ(RopeLaunchPitch({0.0f, 0.0f, 1.0f}, 0.0f), kHalfPi - 0.7853982f) << "fast ahead";
    EXPECT_FLOAT_EQ(RopeLaunchPitch({0.0f, 0.0f, -1.0f}, 0.0f), kHalfPi + 0.7853982f) << "fast behind";
    EXPECT_NEAR(RopeLaunchPitch({0.0f, 0.0f, 0.1f}, 0.0f), kHalfPi - 0.3926991f, 1e-6f) << "half speed";
}

} // namespace

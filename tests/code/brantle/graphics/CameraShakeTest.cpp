// Camera shake: shakes run for their length (or until stopped), fade linearly, add before the
// limit and reuse finished records; explosions shake only within their scaled radius; hostile
// lengths, magnitudes and tunables leave a pose of numbers; and the manager shakes the world camera
// only, never the logical camera that the match's targeting and walking read.
#include "tests/code/brantle/graphics/CameraTestSupport.h"

#include "code/brantle/camera/CameraShakeSet.h"
#include "code/brantle/camera/LogicalCamera.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/land/ExplosionMessage.h"
#include "code/brantle/land/TrajectoryHelpers.h"

#include <cmath>
#include <limits>

namespace {

constexpr float kShakeNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kShakeInf = std::numeric_limits<float>::infinity();

class CameraShakeTest : public CameraTest
{
protected:
    // The clock is passed to 1000 last, so shakes started by a test without a Pass of its own
    // begin at 1000 ms. The other values are the baseline: Camera.Shake.Max of 1 allows a shift of
    // 1000 units, well above the 40 units that the fading test produces, so the limit shows only
    // where a test lowers it.
    void SetUp() override
    {
        CameraTest::SetUp();
        SetFloat("Camera.Shake.ExpMagScale", 2.0f);
        SetFloat("Camera.Shake.ExpRadiusScale", 4.0f);
        SetFloat("Camera.Shake.ExpDurationScale", 1000.0f);
        SetFloat("Camera.Shake.Max", 1.0f);
        SetInt("Camera.Shake.Handle", 0);
        SetInt("Camera.Shake.Length", 0);
        SetFloat("Camera.Shake.Magnitude", 0.0f);
        Pass(1000);
    }
    // The shift one Apply gives a pose at the origin looking down -z.
    struct Shift
    {
        XVector3 Position, Target, Up;
    };
    // Applies the shakes to a known pose and then takes that pose away again: 1 is added to
    // Target.z and taken from Up.y, so what comes back is the pure shift, all zeros when no shake
    // acts.
    Shift ApplyOnce(CameraShakeSet& set, float scale)
    {
        Shift s{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}};
        set.Apply(scale, &s.Position, &s.Target, &s.Up);
        s.Target.z += 1.0f;
        s.Up.y -= 1.0f;
        return s;
    }
};

TEST_F(CameraShakeTest, AShakeRunsForItsLengthOrUntilStoppedAndOnlyItsOwnHandleStopsIt)
{
    struct Case
    {
        const char* Name;
        int32_t Length;
        bool StopIt;
        // The end is exclusive: a shake of 500 ms started at 1000 still runs at 1499 and is over
        // at 1500.
        bool RunningAt[4]; // at 0, 499, 500 and 100000 ms after the start
    };
    const Case cases[] = {
        {"timed", 500, false, {true, true, false, false}},
        {"until stopped", CameraShakeSet::kUntilStopped, false, {true, true, true, true}},
        {"stopped", CameraShakeSet::kUntilStopped, true, {false, false, false, false}},
        {"zero length", 0, false, {false, false, false, false}},
        {"negative length", -5, false, {false, false, false, false}},
    };
    const uint32_t offsets[] = {0, 499, 500, 100000};
    for (const Case& c : cases) {
        // The previous case left the clock at 101000, so it is put back before the shakes of this
        // case start.
        Pass(1000);
        CameraShakeSet set;
        // This shake takes index 0 and is never stopped. It shows that stopping or outliving the
        // second one leaves its neighbour running.
        const int32_t other = set.Start(CameraShakeSet::kUntilStopped, 1.0f);
        const int32_t handle = set.Start(c.Length, 1.0f);
        // Handles count up by one per Start, even for a length that never runs, and the newest is
        // published in Camera.Shake.Handle.
        EXPECT_EQ(handle, other + 1) << c.Name;
        EXPECT_EQ(ZNDataIntOr("Camera.Shake.Handle", 0), handle) << c.Name;
        set.Stop(handle + 7); // no such shake: ignored
        if (c.StopIt)
            set.Stop(handle);
        for (size_t i = 0; i < 4; ++i) {
            Pass(1000 + offsets[i]);
            // The size is checked first, so a case without a second record counts as not running
            // instead of reading past the end.
            const bool running = set.GetShakes().size() > 1 && set.IsRunning(set.GetShakes()[1], 1000 + offsets[i]);
            EXPECT_EQ(running, c.RunningAt[i]) << c.Name << " at " << offsets[i];
            EXPECT_TRUE(set.IsRunning(set.GetShakes()[0], 1000 + offsets[i])) << c.Name;
        }
    }
}

TEST_F(CameraShakeTest, OffsetsAreWholeStepsOfTheFadingMagnitudeAndMoveTheViewSidewaysWithoutTurningIt)
{
    CameraShakeSet set;
    (void)set.Start(1000, 2.0f);
    int moved = 0;
    // The shake lasts 1000 ms from time 1000, so these moments see it at full, three quarters,
    // half and a quarter of its magnitude.
    for (uint32_t elapsed : {0u, 250u, 500u, 750u}) {
        Pass(1000 + elapsed);
        // Magnitude times the remaining share times the scale: at 250 ms it is 2 * 0.75 * 0.02 =
        // 0.03, which moves the position by steps of 1000 * 0.03 = 30 units.
        const float size = 2.0f * (1.0f - float(elapsed) / 1000.0f) * 0.02f;
        // The offset can differ from one Apply to the next at the same time, so each moment is
        // sampled 20 times.
        for (int draw = 0; draw < 20; ++draw) {
            const Shift s = ApplyOnce(set, 0.02f);
            // Position and look-at move alike in x and y; the height of the view axis stays.
            EXPECT_EQ(s.Position.x, s.Target.x);
            EXPECT_EQ(s.Position.y, s.Target.y);
            EXPECT_EQ(s.Position.z, 0.0f);
            EXPECT_EQ(s.Target.z, 0.0f);
            for (float v : {s.Position.x, s.Position.y}) {
                // k is the shift counted in steps. It must be a whole number no larger than 1 in
                // size, so each axis moves by -1, 0 or 1 step: at 250 ms by -30, 0 or 30 units.
                const float k = v / (1000.0f * size);
                EXPECT_NEAR(k, std::round(k), 1e-3f) << elapsed;
                EXPECT_LE(std::fabs(k), 1.0f + 1e-4f) << elapsed;
            }
            // The up vector tilts by twice the offset, all three components.
            EXPECT_NEAR(s.Up.x * 500.0f, s.Position.x, 1e-3f);
            // The position moves by 1000 times the offset and the up vector by 2 times, hence the
            // factor 500: an offset of 0.04 gives 40 units and a tilt of 0.08.
            EXPECT_NEAR(s.Up.y * 500.0f, s.Position.y, 1e-3f);
            // The z tilt has no position shift to compare with, as the position keeps its z, so
            // only its size is bounded.
            EXPECT_LE(std::fabs(s.Up.z), 2.0f * size + 1e-6f);
            moved += s.Position.x != 0.0f || s.Position.y != 0.0f ? 1 : 0;
        }
    }
    // A draw may be zero on both axes, so not all 80 draws have to move; more than 20 rules out a
    // shake that hardly acts.
    EXPECT_GT(moved, 20);
    // At 2000 the elapsed time equals the length, so the shake is over and the pose must come back
    // exactly unmoved.
    Pass(2000);
    const Shift after = ApplyOnce(set, 0.02f);
    EXPECT_EQ(after.Position, (XVector3{0.0f, 0.0f, 0.0f}));
}

TEST_F(CameraShakeTest, OverlappingShakesAddBeforeTheLimitAndFinishedRecordsAreReused)
{
    // A limit of 0.004 is 4 units of position. One shake of magnitude 3 at scale 0.02 has steps of
    // 60 units, so a draw that moves at all is cut to the limit.
    SetFloat("Camera.Shake.Max", 0.004f);
    CameraShakeSet set;
    (void)set.Start(500, 3.0f);
    (void)set.Start(500, 3.0f);
    float longest = 0.0f;
    // Two shakes can cancel each other in a draw, so the longest of 50 draws is taken.
    for (int draw = 0; draw < 50; ++draw) {
        const Shift s = ApplyOnce(set, 0.02f);
        const float length = std::sqrt(s.Position.x * s.Position.x + s.Position.y * s.Position.y);
        EXPECT_LE(length, 4.0f + 1e-3f);
        longest = std::fmax(longest, length);
    }
    EXPECT_GT(longest, 2.0f); // reaches the limit, not a share of it per shake
    EXPECT_EQ(set.GetShakes().size(), 2u);
    // Both shakes began at 1000 with a length of 500, so at 1600 they are finished. The next two
    // starts take over their records, and the third finds none free and adds one.
    Pass(1600);
    (void)set.Start(300, 1.0f);
    EXPECT_EQ(set.GetShakes().size(), 2u);
    (void)set.Start(300, 1.0f);
    (void)set.Start(300, 1.0f);
    EXPECT_EQ(set.GetShakes().size(), 3u);
    EXPECT_EQ(set.RunningCount(), 3u);
}

TEST_F(CameraShakeTest, AnExplosionShakesOnlyWithinItsScaledRadiusAndForAWholeMillisecond)
{
    // Worked through for "half way": the radius is 4 * 10 = 40 and the distance 20, which leaves
    // half the strength, so the magnitude is 2 * 0.5 * 0.5 = 0.5. At a distance of 40 nothing is
    // left. A push of 0.0009 gives 0.9 ms, which truncates to 0, so no shake runs.
    struct Case
    {
        const char* Name;
        XVector3 Epicentre;
        float Magnitude, Radius;
        bool Shakes;
        float Expected; // magnitude of the shake
    };
    // The camera stands at the origin: R = 4 radius, M = 2 magnitude, length 1000 magnitude ms.
    const Case cases[] = {
        {"at the epicentre", {0.0f, 0.0f, 0.0f}, 0.5f, 10.0f, true, 1.0f},
        {"half way", {20.0f, 0.0f, 0.0f}, 0.5f, 10.0f, true, 0.5f},
        {"at the edge", {40.0f, 0.0f, 0.0f}, 0.5f, 10.0f, false, 0.0f},
        {"beyond", {0.0f, 100.0f, 0.0f}, 0.5f, 10.0f, false, 0.0f},
        {"length truncates to 0", {0.0f, 0.0f, 0.0f}, 0.0009f, 10.0f, false, 0.0f},
        {"negative push", {0.0f, 0.0f, 0.0f}, -0.5f, 10.0f, false, 0.0f},
        {"no radius", {0.0f, 0.0f, 0.0f}, 0.5f, 0.0f, false, 0.0f},
        {"not a number", {kShakeNaN, 0.0f, 0.0f}, 0.5f, 10.0f, false, 0.0f},
        {"endless radius", {0.0f, 0.0f, 0.0f}, 0.5f, kShakeInf, false, 0.0f},
        {"endless push", {0.0f, 0.0f, 0.0f}, kShakeInf, 10.0f, false, 0.0f},
    };
    for (const Case& c : cases) {
        CameraShakeSet set;
        // 42 stands in the value beforehand, so finding it afterwards shows that an explosion,
        // unlike Start, does not publish a handle.
        SetInt("Camera.Shake.Handle", 42);
        set.ExplosionShake({0.0f, 0.0f, 0.0f}, c.Epicentre, c.Magnitude, c.Radius);
        // This has to be an ASSERT: the checks below read record 0, which must exist.
        ASSERT_EQ(set.RunningCount(), c.Shakes ? 1u : 0u) << c.Name;
        EXPECT_EQ(ZNDataIntOr("Camera.Shake.Handle", 0), 42) << c.Name;
        if (c.Shakes) {
            EXPECT_EQ(set.GetShakes()[0].Handle, 0) << c.Name;
            // The distance weakens the magnitude but not the length: both shaking cases last 1000
            // * 0.5 = 500 ms.
            EXPECT_EQ(set.GetShakes()[0].Duration, int32_t(1000.0f * c.Magnitude)) << c.Name;
            EXPECT_NEAR(set.GetShakes()[0].Magnitude, c.Expected, 1e-5f) << c.Name;
        }
    }
}

TEST_F(CameraShakeTest, HostileMagnitudesScalesAndLimitsLeaveAPoseOfNumbers)
{
    struct Case
    {
        const char* Name;
        float Magnitude;
        int32_t Copies;
        float Scale;
        float Max;
        float Bound; // the largest shift allowed
    };
    // 3e38 lies just below the float maximum of about 3.4e38, so at a scale of 1 two copies
    // pulling the same way already overflow. With a finite limit of 0.01 the shift must still stay
    // within 10 units; with an endless limit there is nothing to cut it to, and no shift is
    // expected.
    const Case cases[] = {
        {"not a number", kShakeNaN, 1, 0.02f, 1.0f, 0.0f},
        {"endless", kShakeInf, 1, 0.02f, 1.0f, 0.0f},
        {"huge, many", 3e38f, 8, 0.02f, 0.01f, 10.0f + 1e-3f},
        {"huge, endless limit", 3e38f, 8, 1.0f, kShakeInf, 0.0f},
        {"scale not a number", 1.0f, 1, kShakeNaN, 1.0f, 0.0f},
        {"limit not a number", 1.0f, 1, 0.02f, kShakeNaN, 0.0f},
        {"negative limit", 1.0f, 1, 0.02f, -1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SetFloat("Camera.Shake.Max", c.Max);
        CameraShakeSet set;
        for (int32_t i = 0; i < c.Copies; ++i)
            (void)set.Start(CameraShakeSet::kUntilStopped, c.Magnitude);
        for (int draw = 0; draw < 10; ++draw) {
            const Shift s = ApplyOnce(set, c.Scale);
            // All three vectors are checked, since a bad number could reach the look-at or the up
            // vector while the position stays finite.
            ASSERT_TRUE(IsFiniteVector(s.Position) && IsFiniteVector(s.Target) && IsFiniteVector(s.Up)) << c.Name;
            // A bound of 0 means that the position must not move at all.
            EXPECT_LE(s.Position.Length(), c.Bound) << c.Name;
        }
    }
}

TEST_F(CameraShakeTest, TheManagerShakesTheWorldCameraButNeverTheLogicalCameraOrTheTargets)
{
    // The cameras come before the manager, and World() needs them to return a camera to measure.
    MakeSceneCameras();
    SetFloat("Camera.Shake.Max", 0.05f);
    StartManager();
    LogicalCamera* current = m_Cameras->GetCurrentCamera();
    ASSERT_NE(current, nullptr);
    CameraShakeSet& shakes = m_Cameras->GetShakes();
    // A still view: the logical camera's pose is the world camera's without a shake.
    current->Cut = true;
    // Camera.ShakeStart carries no arguments, so length and magnitude have to be in the data
    // before it is sent. The length of -1 keeps the shake running until Camera.ShakeEnd names its
    // handle.
    SetInt("Camera.Shake.Length", -1);
    SetFloat("Camera.Shake.Magnitude", 5.0f);
    ASSERT_TRUE(Send("Camera.ShakeStart"));
    const int32_t handle = ZNDataIntOr("Camera.Shake.Handle", 0);
    EXPECT_EQ(handle, shakes.GetLastHandle());
    EXPECT_EQ(shakes.RunningCount(), 1u);
    int shaken = 0;
    for (int step = 0; step < 20; ++step) {
        // The blends are set again before each step, so no step depends on what the one before
        // left in them.
        current->PositionBlend = current->TargetBlend = current->UpBlend = 1.0f;
        (void)m_Cameras->Step(0);
        // The logical camera did its own step only; the world camera carries the shake.
        const XVector3 offset = World()->GetPosition() - current->Position;
        // The limit of 0.05 is 50 units of position.
        EXPECT_LE(offset.Length(), 50.0f + 1e-3f);
        EXPECT_NEAR(offset.z, 0.0f, 1e-3f);
        shaken += offset.LengthSquared() > 0.0f ? 1 : 0;
    }
    // Draws without a shift are allowed, so only more than 5 of the 20 steps have to show one.
    EXPECT_GT(shaken, 5);
    // The targets come from the logical camera: the same with and without the shake.
    ASSERT_TRUE(Send("Airstrike.UpdateInfo"));
    // The targets are read while the shake still runs, then again once it has ended. They must
    // match exactly, because any leak of the shake into the logical camera would show as a small
    // difference.
    XVector3 shakenPoint, shakenDirection;
    ASSERT_EQ(ZNGetDataVector("Airstrike.TargetPoint", &shakenPoint), S_OK);
    ASSERT_EQ(ZNGetDataVector("Airstrike.Direction", &shakenDirection), S_OK);
    ASSERT_TRUE(SendInt("Camera.ShakeEnd", handle));
    EXPECT_EQ(shakes.RunningCount(), 0u);
    ASSERT_TRUE(Send("Airstrike.UpdateInfo"));
    XVector3 point, direction;
    ASSERT_EQ(ZNGetDataVector("Airstrike.TargetPoint", &point), S_OK);
    ASSERT_EQ(ZNGetDataVector("Airstrike.Direction", &direction), S_OK);
    EXPECT_EQ(point, shakenPoint);
    EXPECT_EQ(direction, shakenDirection);
    current->Cut = true;
    (void)m_Cameras->Step(0);
    // With the shake gone, one step puts the world camera exactly back on the logical camera, so
    // no shift has piled up in it.
    EXPECT_EQ(World()->GetPosition(), current->Position);
    // An explosion next to the world camera shakes it; one far away does not.
    const XVector3 at = World()->GetPosition();
    // The radius of 10 is scaled to 40, so an epicentre 5000 units away is far outside, while the
    // one below lies at the camera itself.
    ExplosionMessage far(at, at + XVector3{0.0f, 5000.0f, 0.0f}, {}, 1.0f, 0.5f, 10.0f, 10.0f, 10.0f, 1000, 0, 0);
    EXPECT_EQ(m_Cameras->HandleMessage(&far), S_OK);
    EXPECT_EQ(shakes.RunningCount(), 0u);
    ExplosionMessage near(at, at, {}, 1.0f, 0.5f, 10.0f, 10.0f, 10.0f, 1000, 0, 0);
    EXPECT_EQ(m_Cameras->HandleMessage(&near), S_OK);
    EXPECT_EQ(shakes.RunningCount(), 1u);
    StopManager();
}

} // namespace

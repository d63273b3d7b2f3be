// The logical camera's view axes and matrix, its control record, its disable count, the water
// prediction of its targeting and the geometry helpers the cameras share.
#include "tests/code/brantle/graphics/CameraTestSupport.h"

#include "code/brantle/camera/CameraControlState.h"
#include "code/brantle/camera/CameraGeometry.h"
#include "code/brantle/camera/LogicalCamera.h"
#include "code/brantle/data/access/ZNDataValues.h"

#include <cmath>
#include <limits>

namespace {

struct BasisCase
{
    const char* Name;
    XVector3 Position, Target, Up;
    XVector3 ExpectedZ, ExpectedY;
};

class LogicalCameraBasis : public ::testing::TestWithParam<BasisCase>
{
};

TEST_P(LogicalCameraBasis, GivesUnitOrthogonalAxesWhateverThePose)
{
    const BasisCase& c = GetParam();
    LogicalCamera camera("Test", 2);
    camera.Position = c.Position;
    camera.Target = c.Target;
    camera.Up = c.Up;
    XVector3 x, y, z;
    camera.GetBasis(&x, &y, &z);
    EXPECT_TRUE(z.IsNear(c.ExpectedZ, 1e-5f)) << z.x << " " << z.y << " " << z.z;
    EXPECT_TRUE(y.IsNear(c.ExpectedY, 1e-5f)) << y.x << " " << y.y << " " << y.z;
    EXPECT_TRUE(x.IsNear(XVector3::Cross(y, z), 1e-6f));
    EXPECT_NEAR(XVector3::Dot(x, y), 0.0f, 1e-5f);
    EXPECT_NEAR(x.Length(), 1.0f, 1e-5f);
    XMatrix4 view;
    camera.GetViewMatrix(&view);
    for (float v : view.m)
        EXPECT_TRUE(std::isfinite(v));
}

const BasisCase kBasisCases[] = {
    {"LookingAlongZ", {0, 0, 10}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 0}},
    {"UpNotOrthogonal", {0, 0, 10}, {0, 0, 0}, {0, 1, 1}, {0, 0, 1}, {0, 1, 0}},
    // Position on the target: the view falls back to the x axis.
    {"PositionOnTarget", {3, 4, 5}, {3, 4, 5}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}},
    // Up along the view: world up instead.
    {"UpAlongView", {10, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}},
    // Looking straight down with up along the view: world z.
    {"VerticalView", {0, 10, 0}, {0, 0, 0}, {0, 1, 0}, {0, 1, 0}, {0, 0, 1}},
    // A zero up vector is parallel to everything.
    {"ZeroUp", {0, 0, 10}, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}},
};
INSTANTIATE_TEST_SUITE_P(Poses, LogicalCameraBasis, ::testing::ValuesIn(kBasisCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(LogicalCameraView, MapsThePositionToTheOriginAndTheTargetDownTheNegativeZAxis)
{
    LogicalCamera camera("Test", 2);
    camera.Position = {10.0f, 20.0f, 30.0f};
    camera.Target = {10.0f, 20.0f, 0.0f};
    XMatrix4 view;
    camera.GetViewMatrix(&view);
    XVector3 p;
    p.TransformPoint4(camera.Position, view);
    EXPECT_TRUE(p.IsNear({0, 0, 0}, 1e-4f));
    p.TransformPoint4(camera.Target, view);
    EXPECT_TRUE(p.IsNear({0, 0, -30}, 1e-4f));
    // The stored order: the axes in the columns, the translation in the last row.
    EXPECT_EQ(view.m[3], 0.0f);
    EXPECT_EQ(view.m[15], 1.0f);
    EXPECT_FLOAT_EQ(view.m[14], -30.0f);
}

TEST(LogicalCameraView, ANewCameraHasTheStartingPoseAndCountsDisables)
{
    LogicalCamera camera("Default", 2);
    EXPECT_EQ(camera.GetName(), XString("Default"));
    EXPECT_EQ(camera.GetKind(), 2);
    EXPECT_EQ(camera.Position, (XVector3{0.0f, 40.0f, 200.0f}));
    EXPECT_EQ(camera.Target, (XVector3{0.0f, 40.0f, 300.0f}));
    EXPECT_EQ(camera.Zoom, 1.0f);
    EXPECT_EQ(camera.NearDistance, 5.0f);
    EXPECT_TRUE(camera.IsEnabled());
    camera.ChangeDisableCount(false);
    camera.ChangeDisableCount(false);
    camera.ChangeDisableCount(true);
    EXPECT_FALSE(camera.IsEnabled());
    camera.ChangeDisableCount(true);
    EXPECT_TRUE(camera.IsEnabled());
    // Unbounded: an enable too many needs a disable to come back.
    camera.ChangeDisableCount(true);
    EXPECT_FALSE(camera.IsEnabled());
}

TEST(CameraControls, StayActiveSixtyMillisecondsAfterTheLastMouseMovement)
{
    CameraControlState controls;
    controls.AddMouse(0, 0, 1000);
    EXPECT_TRUE(controls.IsActive(1060));
    EXPECT_FALSE(controls.IsActive(1061));
    controls.SetHeld(CameraControlState::kBack, true);
    EXPECT_TRUE(controls.IsActive(5000));
    controls.SetHeld(CameraControlState::kBack, false);
    controls.SetButton(CameraControlState::kMiddleButton, true);
    EXPECT_FALSE(controls.IsActive(5000)); // buttons do not count
    controls.AddZoom(-1);
    EXPECT_TRUE(controls.IsActive(5000));
    controls.ClearSums();
    EXPECT_FALSE(controls.IsActive(5000));
}

TEST(CameraControls, MouseSumsStopAtTheEndsOfTheRange)
{
    CameraControlState controls;
    const int32_t big = std::numeric_limits<int32_t>::max();
    controls.AddMouse(big, -big, 0);
    controls.AddMouse(big, -big, 0);
    controls.AddMouse(0, -big, 0);
    EXPECT_EQ(controls.MouseX, big);
    EXPECT_EQ(controls.MouseY, std::numeric_limits<int32_t>::min());
    controls.Clear();
    EXPECT_EQ(controls.MouseX, 0);
    EXPECT_EQ(controls.HeldFlags, 0);
}

class LogicalCameraWater : public CameraTest
{
};

struct PredictCase
{
    const char* Name;
    XVector3 Start, Velocity;
    bool LandOnly;
    bool Expected;
    XVector3 Point;
    int32_t WaterTarget;
};

class LogicalCameraPredict : public CameraTest, public ::testing::WithParamInterface<PredictCase>
{
};

TEST_P(LogicalCameraPredict, FindsTheWaterSurfaceAlongTheViewWithoutLand)
{
    const PredictCase& c = GetParam();
    SetFloat("Water.Level", 10.0f);
    SetInt("Airstrike.WaterTarget", 7);
    LogicalCamera camera("Test", 2);
    XVector3 point{-1, -1, -1}, normal{-1, -1, -1};
    EXPECT_EQ(camera.PredictTarget(c.Start, c.Velocity, &point, &normal, c.LandOnly), c.Expected);
    EXPECT_EQ(ZNDataIntOr("Airstrike.WaterTarget", -1), c.WaterTarget);
    if (c.Expected) {
        EXPECT_TRUE(point.IsNear(c.Point, 0.02f)) << point.x << " " << point.y << " " << point.z;
        EXPECT_EQ(normal, (XVector3{0, 1, 0}));
    }
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const PredictCase kPredictCases[] = {
    // 1000 steps of 0.1 down: the surface 90 below is 900 steps away.
    {"DownToTheWater", {0, 100, 0}, {0, -100, 50}, false, true, {0, 10, 45}, 1},
    // The water point is not limited to the swept steps (whole steps: within one of the surface).
    {"BeyondTheSweep", {0, 100, 0}, {0, -10, 0}, false, true, {0, 10, 0}, 1},
    {"UpwardsFromAbove", {0, 100, 0}, {0, 100, 0}, false, false, {}, 0},
    {"AlongTheSurface", {0, 100, 0}, {100, 0, 0}, false, false, {}, 0},
    {"LandOnly", {0, 100, 0}, {0, -100, 0}, true, false, {}, 0},
    {"ZeroVelocity", {0, 100, 0}, {0, 0, 0}, false, false, {}, 0},
    {"NotANumber", {0, 100, 0}, {kNaN, kNaN, kNaN}, false, false, {}, 0},
};
INSTANTIATE_TEST_SUITE_P(Rays, LogicalCameraPredict, ::testing::ValuesIn(kPredictCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(LogicalCameraWater, KeepsTheCameraAboveTheWaterAndClipsLinesThatCrossIt)
{
    SetFloat("Water.Level", 10.0f);
    LogicalCamera camera("Test", 2);
    camera.Position = {0, 5, 0};
    camera.Target = {0, 12, 0};
    camera.KeepAboveWater(2.0f, 3.0f);
    EXPECT_EQ(camera.Position.y, 12.0f);
    EXPECT_EQ(camera.Target.y, 13.0f);

    struct ClipCase
    {
        XVector3 Position, Target, Expected;
    };
    const ClipCase cases[] = {
        {{0, 0, 0}, {0, 20, 0}, {0, 10, 0}},             // below, target above: onto the surface
        {{0, 30, 10}, {0, 0, 0}, {0, 10, 10.0f / 3.0f}}, // above, target below
        {{0, 30, 0}, {0, 20, 0}, {0, 30, 0}},            // both above
        {{0, 5, 0}, {0, 2, 0}, {0, 5, 0}},               // both below
        {{5, 10, 0}, {0, 10, 0}, {5, 10, 0}},            // along the surface
        {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}},               // on the target
    };
    for (const ClipCase& c : cases) {
        XVector3 p = c.Position;
        ClipCameraAtWaterLevel(&p, c.Target);
        EXPECT_TRUE(p.IsNear(c.Expected, 1e-4f)) << p.x << " " << p.y << " " << p.z;
    }
}

TEST_F(LogicalCameraWater, WithoutLandTheLineOfSightIsClearAndNothingPullsTheCamera)
{
    EXPECT_TRUE(HasLineOfSight({0, 0, 0}, {100, 100, 100}));
    XVector3 p{50, 60, 70};
    ConstrainCameraPosition(&p, {0, 20, 0});
    EXPECT_EQ(p, (XVector3{50, 60, 70}));
    // No world camera: nothing is on screen.
    EXPECT_FALSE(IsPointOnScreen({0, 0, 0}));
}

TEST_F(LogicalCameraWater, APointIsOnScreenWhenItProjectsInsideTheLogicalEyeInFront)
{
    MakeSceneCameras();
    ASSERT_EQ(World()->SetPosition({0, 0, 100}), S_OK);
    ASSERT_EQ(World()->SetTarget({0, 0, 0}), S_OK);
    ASSERT_EQ(World()->SetUp({0, 1, 0}), S_OK);
    // The world camera is this machine's own view: without the match's eye nothing is on screen.
    EXPECT_FALSE(IsPointOnScreen({0, 0, 0}));
    SetCameraLogicalEye(World());
    EXPECT_TRUE(IsPointOnScreen({0, 0, 0}));
    EXPECT_TRUE(IsPointOnScreen({60, 40, 0}));
    EXPECT_FALSE(IsPointOnScreen({70, 0, 0}));  // right of the 0.64 window at distance 100
    EXPECT_FALSE(IsPointOnScreen({0, 0, 200})); // behind
    EXPECT_FALSE(IsPointOnScreen({kNaN, 0, 0}));
    SetCameraLogicalEye(nullptr);
}

OrientedBox Box(const XVector3& centre, float angle, float hx, float hy, float hz)
{
    // Turned about y by the angle (radians).
    const float c = std::cos(angle), s = std::sin(angle);
    return {centre, {{c, 0, -s}, {0, 1, 0}, {s, 0, c}}, {hx, hy, hz}};
}

TEST(OrientedBoxes, OverlapByTheSeparatingAxes)
{
    struct Case
    {
        const char* Name;
        OrientedBox A, B;
        bool Overlap;
    };
    const float q = 0.78539816f;
    const float s = 0.70710678f;
    const Case cases[] = {
        {"Apart", Box({0, 0, 0}, 0, 1, 1, 1), Box({3, 0, 0}, 0, 1, 1, 1), false},
        {"Touching", Box({0, 0, 0}, 0, 1, 1, 1), Box({2, 0, 0}, 0, 1, 1, 1), true},
        {"Inside", Box({0, 0, 0}, 0, 5, 5, 5), Box({1, 1, 1}, 0.3f, 1, 1, 1), true},
        {"TurnedCornerIn", Box({0, 0, 0}, 0, 1, 1, 1), Box({2.3f, 0, 0}, q, 1, 1, 1), true},
        {"TurnedCornerOut", Box({0, 0, 0}, 0, 1, 1, 1), Box({2.5f, 0, 0}, q, 1, 1, 1), false},
        // Two thin bars turned about their long axes, crossing one above the other: only the
        // axis across both long edges separates them.
        {"EdgeAxis", OrientedBox{{0, 0, 0}, {{1, 0, 0}, {0, s, s}, {0, -s, s}}, {5, 0.1f, 0.1f}},
         OrientedBox{{0, 0.5f, 0}, {{0, 0, 1}, {s, s, 0}, {-s, s, 0}}, {5, 0.1f, 0.1f}}, false},
        {"EdgeAxisClose", OrientedBox{{0, 0, 0}, {{1, 0, 0}, {0, s, s}, {0, -s, s}}, {5, 0.1f, 0.1f}},
         OrientedBox{{0, 0.2f, 0}, {{0, 0, 1}, {s, s, 0}, {-s, s, 0}}, {5, 0.1f, 0.1f}}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OrientedBoxesOverlap(c.A, c.B), c.Overlap) << c.Name;
        EXPECT_EQ(OrientedBoxesOverlap(c.B, c.A), c.Overlap) << c.Name;
    }
}

} // namespace

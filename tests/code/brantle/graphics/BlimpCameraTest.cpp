// The overview: it starts over the active Grib with the Grib on its line of sight, facing the way
// the previous view faced, opens the overview's input groups, and hands the view back on release;
// steering stops the pitch at level and straight down, the zoom at its limits and the focus on the
// sphere around the land; a computer player's airstrike target is shown and handed over once;
// broken subjects and tunings leave a pose of numbers. The spectators' overview steers with their
// own controls and opens no groups.
#include "tests/code/brantle/graphics/CameraTestSupport.h"

#include "code/brantle/camera/BlimpCamera.h"
#include "code/brantle/camera/CameraKind.h"
#include "code/brantle/camera/SpectatorCamera.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/match/GribDataContainer.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr float kBlimpHalfPi = 0.5f * std::numbers::pi_v<float>;
const float kBlimpNoNumber = std::numeric_limits<float>::quiet_NaN();

struct BlimpTuning
{
    const char* Name;
    float Value;
};
const BlimpTuning kBlimpTunings[] = {
    {"Camera.Blimp.DefaultPitch", 0.9f},    {"Camera.Blimp.HeightAboveLand", 150.0f},
    {"Camera.Blimp.UpdateSpeed", 0.2f},     {"Camera.Blimp.RotateSpeed", 1.2f},
    {"Camera.Blimp.MoveSpeed", 800.0f},     {"Camera.Blimp.MouseXSpeed", 3.0f},
    {"Camera.Blimp.MouseYSpeed", 3.0f},     {"Camera.Blimp.MousePitchSpeed", 0.004f},
    {"Camera.Blimp.MouseYawSpeed", 0.004f}, {"Camera.Blimp.StickLength", 1200.0f},
    {"Camera.Blimp.PitchSpeed", 0.8f},      {"Camera.Blimp.MinZoom", 0.3f},
    {"Camera.Blimp.MaxZoom", 2.0f},         {"Camera.Blimp.ZoomSpeed", 0.98f},
    {"Camera.Blimp.MouseZoomSpeed", 0.05f}, {"Land.MaxHeight", 0.0f},
};

bool BlimpFinite(const XVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

class BlimpCameraTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        for (const BlimpTuning& t : kBlimpTunings)
            SetFloat(t.Name, t.Value);
        SetInt("AIStrike.SeekTarget", 0);
        SetVector("AIStrike.TargetPoint", {0, 0, 0});
        SetVector("AIStrike.Direction", {1, 0, 0});
        SetVector("Payload.Target", {0, 0, 0});
        PlaceGrib({300.0f, 40.0f, 0.0f});
        SetInt("ActiveGribIndex", 0);
    }
    void PlaceGrib(const XVector3& position)
    {
        GameDataWriteHandle handle;
        GribDataContainer* grib = ZNGetGribDataForWrite(0, &handle);
        ASSERT_NE(grib, nullptr);
        grib->m_Active = true;
        grib->m_Position = position;
        handle.EndEdit();
    }
    // The overview made current by the manager after a view that looked along the direction.
    BlimpCamera* SelectAfterLookingAlong(const XVector3& direction)
    {
        if (!m_Cameras)
            StartManager();
        LogicalCamera* current = m_Cameras->GetCurrentCamera();
        current->Position = {0, 0, 0};
        current->Target = direction;
        EXPECT_TRUE(m_Cameras->SetCamera("Blimp"));
        return dynamic_cast<BlimpCamera*>(m_Cameras->GetCurrentCamera());
    }
    static CameraControlState Holding(uint8_t held)
    {
        CameraControlState controls;
        controls.HeldFlags = held;
        return controls;
    }
};

TEST_F(BlimpCameraTest, StartsOverTheGribWithTheGribOnItsLineOfSightFacingThePreviousView)
{
    StartManager();
    CameraMessageNoter* noter = Noter({"Input.EnableGroup", "Input.DisableGroup"});
    BlimpCamera* blimp = SelectAfterLookingAlong({1, -0.5f, 0});
    ASSERT_NE(blimp, nullptr);
    EXPECT_EQ(m_Cameras->GetCameraKind(), kCameraKindBlimp);
    EXPECT_EQ(noter->m_Texts, (std::vector<std::string>{"Fire", "CameraSelect", "GribFirstPersonAiming", "GribAiming",
                                                        "GribMoving", "GribRoping", "Flying"}));
    EXPECT_NEAR(blimp->GetYaw(), kBlimpHalfPi, 1e-3f);
    EXPECT_FLOAT_EQ(blimp->GetPitch(), 0.9f);
    // The focus keeps its height above the Grib; the first step puts the camera on the stick.
    EXPECT_FLOAT_EQ(blimp->GetFocus().y, 190.0f);
    (void)m_Cameras->Step(0);
    EXPECT_EQ(blimp->Target, blimp->GetFocus());
    // The stick turns by the engine's 16-bit angles: lengths and directions hold to a part in a thousand.
    EXPECT_NEAR((blimp->Position - blimp->Target).Length(), 1200.0f, 1.2f);
    const XVector3 grib{300.0f, 40.0f, 0.0f};
    XVector3 sight = blimp->Target - blimp->Position;
    XVector3 beyond = grib - blimp->Target;
    sight.Normalise();
    beyond.Normalise();
    EXPECT_NEAR(XVector3::Dot(sight, beyond), 1.0f, 1e-3f);
    // The view faces along +x, as the previous one did, and its up leans the same way.
    EXPECT_GT(sight.x, 0.5f);
    EXPECT_GT(blimp->Up.x, 0.0f);
    // Release goes back to the turn view.
    ASSERT_TRUE(Send("Input.BlimpViewReleased"));
    EXPECT_EQ(m_Cameras->GetCameraKind(), kCameraKindShoulder);
}

TEST_F(BlimpCameraTest, WithoutAGribItStartsFromTheCurrentLookAt)
{
    SetInt("ActiveGribIndex", -1);
    BlimpCamera blimp("Blimp", kCameraKindBlimp);
    blimp.Target = {50, 10, 60};
    blimp.Reset();
    EXPECT_EQ(blimp.GetFocus().y, 160.0f);
    // Straight below and ahead of the focus along the yaw the previous view gave.
    const XVector3 f{std::sin(blimp.GetYaw()), 0.0f, std::cos(blimp.GetYaw())};
    const XVector3 run = XVector3{50, 160, 60} - blimp.GetFocus();
    EXPECT_NEAR(XVector3::Dot(run, f), 150.0f / std::tan(0.9f), 0.05f);
    EXPECT_FLOAT_EQ(blimp.Zoom, 1.0f);
}

TEST_F(BlimpCameraTest, SteeringStopsAtTheLimits)
{
    BlimpCamera blimp("Blimp", kCameraKindBlimp);
    blimp.Reset();
    for (int i = 0; i < 300; ++i)
        blimp.Steer(0.02f, Holding(CameraControlState::kRotateDown));
    EXPECT_EQ(blimp.GetPitch(), kBlimpHalfPi);
    for (int i = 0; i < 300; ++i)
        blimp.Steer(0.02f, Holding(CameraControlState::kRotateUp));
    EXPECT_EQ(blimp.GetPitch(), 0.0f);
    CameraControlState zoom;
    zoom.ZoomInHeld = true;
    for (int i = 0; i < 300; ++i)
        blimp.Steer(0.02f, zoom);
    EXPECT_FLOAT_EQ(blimp.Zoom, 0.3f);
    zoom.ZoomInHeld = false;
    zoom.ZoomOutHeld = true;
    zoom.Zoom = -1000;
    blimp.Steer(0.02f, zoom);
    EXPECT_FLOAT_EQ(blimp.Zoom, 2.0f);
    // Back moves the focus along the facing, Forward against it, scaled by the zoom.
    const float yaw = blimp.GetYaw();
    const XVector3 f{std::sin(yaw), 0.0f, std::cos(yaw)};
    XVector3 before = blimp.GetFocus();
    blimp.Steer(0.02f, Holding(CameraControlState::kBack));
    EXPECT_NEAR(XVector3::Dot(blimp.GetFocus() - before, f), 800.0f * 0.02f * 2.0f, 0.01f);
    before = blimp.GetFocus();
    blimp.Steer(0.02f, Holding(CameraControlState::kForward));
    EXPECT_NEAR(XVector3::Dot(blimp.GetFocus() - before, f), -32.0f, 0.01f);
    // Held far enough the focus slides along the sphere around the land's centre.
    for (int i = 0; i < 1000; ++i)
        blimp.Steer(0.02f, Holding(CameraControlState::kBack | CameraControlState::kLeft));
    EXPECT_NEAR(blimp.GetFocus().Length(), BlimpCamera::kFocusRange, 0.5f);
    EXPECT_LE(blimp.GetFocus().Length(), BlimpCamera::kFocusRange + 0.01f);
}

TEST_F(BlimpCameraTest, AComputerPlayersTargetIsShownAndHandedOverOnce)
{
    CameraMessageNoter* noter = Noter({"AI.GribCommandCompleted"});
    BlimpCamera blimp("Blimp", kCameraKindBlimp);
    blimp.Reset();
    blimp.Steer(0.02f, CameraControlState{});
    const XVector3 pose = blimp.Position;
    blimp.AirstrikeView();
    EXPECT_EQ(blimp.Position, pose);
    EXPECT_EQ(noter->Count("AI.GribCommandCompleted"), 0u);
    SetVector("AIStrike.TargetPoint", {100, 5, 50});
    SetVector("AIStrike.Direction", {0, 1, 0});
    SetInt("AIStrike.SeekTarget", 1);
    blimp.AirstrikeView();
    XVector3 value{0, 0, 0};
    ASSERT_EQ(ZNGetDataVector("Airstrike.TargetPoint", &value), S_OK);
    EXPECT_EQ(value, (XVector3{100, 5, 50}));
    ASSERT_EQ(ZNGetDataVector("Payload.Target", &value), S_OK);
    EXPECT_EQ(value, (XVector3{100, 5, 50}));
    EXPECT_EQ(ZNDataIntOr("Airstrike.HasTarget", 0), 1);
    EXPECT_EQ(ZNDataIntOr("AIStrike.SeekTarget", -1), 0);
    EXPECT_EQ(blimp.Target, (XVector3{100, 5, 50}));
    EXPECT_EQ(blimp.GetPitch(), kBlimpHalfPi);
    EXPECT_NEAR(blimp.GetYaw(), kBlimpHalfPi, 1e-3f);
    EXPECT_EQ(noter->Count("AI.GribCommandCompleted"), 1u);
    blimp.AirstrikeView();
    EXPECT_EQ(noter->Count("AI.GribCommandCompleted"), 1u);
}

struct HostileBlimpCase
{
    const char* Name;
    const char* Value;
    float Number;
    XVector3 Grib;
};

class BlimpCameraHostile : public BlimpCameraTest, public ::testing::WithParamInterface<HostileBlimpCase>
{
};

TEST_P(BlimpCameraHostile, KeepsAPoseOfNumbers)
{
    const HostileBlimpCase& c = GetParam();
    if (c.Value[0] != '\0')
        SetFloat(c.Value, c.Number);
    PlaceGrib(c.Grib);
    BlimpCamera blimp("Blimp", kCameraKindBlimp);
    blimp.Reset();
    EXPECT_TRUE(BlimpFinite(blimp.GetFocus())) << c.Name;
    CameraControlState controls = Holding(0xFF);
    controls.ButtonFlags = CameraControlState::kMiddleButton;
    controls.MouseX = 1000000;
    controls.MouseY = -1000000;
    controls.Zoom = std::numeric_limits<int32_t>::max();
    controls.ZoomInHeld = true;
    for (int i = 0; i < 50; ++i)
        blimp.Steer(0.02f, controls);
    EXPECT_TRUE(BlimpFinite(blimp.Position) && BlimpFinite(blimp.Target) && BlimpFinite(blimp.Up)) << c.Name;
    EXPECT_TRUE(std::isfinite(blimp.Zoom)) << c.Name;
    EXPECT_GE(blimp.GetPitch(), 0.0f) << c.Name;
    EXPECT_LE(blimp.GetPitch(), kBlimpHalfPi) << c.Name;
    EXPECT_LE(blimp.GetFocus().Length(), BlimpCamera::kFocusRange + 0.01f) << c.Name;
}

const HostileBlimpCase kHostileBlimps[] = {
    {"NotANumberGrib", "", 0.0f, {kBlimpNoNumber, 40, 0}},
    {"FarAwayGrib", "", 0.0f, {1e30f, 40, -1e30f}},
    // A level pitch: the focus stands over the Grib.
    {"LevelPitch", "Camera.Blimp.DefaultPitch", 0.0f, {300, 40, 0}},
    {"NotANumberPitch", "Camera.Blimp.DefaultPitch", kBlimpNoNumber, {300, 40, 0}},
    {"NotANumberStick", "Camera.Blimp.StickLength", kBlimpNoNumber, {300, 40, 0}},
    {"NoZoomSpeed", "Camera.Blimp.ZoomSpeed", 0.0f, {300, 40, 0}},
    {"InfiniteMoveSpeed", "Camera.Blimp.MoveSpeed", std::numeric_limits<float>::infinity(), {300, 40, 0}},
    {"VastMouse", "Camera.Blimp.MousePitchSpeed", 1e30f, {300, 40, 0}},
};
INSTANTIATE_TEST_SUITE_P(Tunings, BlimpCameraHostile, ::testing::ValuesIn(kHostileBlimps),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(BlimpCameraTest, TheSpectatorsOverviewSteersWithTheirControlsAndOpensNoGroups)
{
    CameraMessageNoter* noter = Noter({"Input.EnableGroup", "Input.DisableGroup"});
    CameraManagerService* cameras = StartManager();
    ASSERT_TRUE(Send("SpectateCam.BlimpViewPressed"));
    auto* spectator = dynamic_cast<SpectatorCamera*>(cameras->GetSpectatorCamera());
    ASSERT_NE(spectator, nullptr);
    EXPECT_EQ(spectator->GetKind(), kCameraKindSpectator);
    EXPECT_EQ(noter->Count("Input.EnableGroup"), 0u);
    const XVector3 before = spectator->GetFocus();
    ASSERT_TRUE(Send("SpectateCam.BackPressed"));
    ASSERT_TRUE(Send("Camera.ForwardPressed"));
    (void)cameras->Step(0);
    const float yaw = spectator->GetYaw();
    EXPECT_NEAR(XVector3::Dot(spectator->GetFocus() - before, {std::sin(yaw), 0.0f, std::cos(yaw)}), 16.0f, 0.01f);
}

} // namespace

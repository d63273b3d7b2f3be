// What a player does to their own view (the spectator's overview and its controls, the entity view
// held by the local-only key, the free camera) changes nothing the match reads of the cameras: the
// kind, the current camera's pose, the logical eye and what it sees, the computer player's
// airstrike seeking. Each case plays the same camera steps with and without the local input and
// compares what the match reads; the world camera, which is this machine's own, may differ.
#include "tests/code/brantle/graphics/CameraTestSupport.h"

#include "code/brantle/camera/CameraKind.h"
#include "code/brantle/camera/LogicalCamera.h"
#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNGameServices.h"

#include <functional>
#include <string>

namespace {

// What the match reads of the cameras through the director, and the eye's pose.
struct MatchCameraReading
{
    int32_t Kind = -2;
    std::string Name;
    XVector3 Position{0.0f, 0.0f, 0.0f};
    XVector3 Target{0.0f, 0.0f, 0.0f};
    XVector3 EyePosition{0.0f, 0.0f, 0.0f};
    XVector3 EyeTarget{0.0f, 0.0f, 0.0f};
    bool OriginOnScreen = false;
    int32_t Seeking = -1;
};

class CameraLocalViewTest;

struct LocalViewCase
{
    const char* Name;
    // Run before and between the steps, as a player at this machine would.
    std::function<void(CameraLocalViewTest&)> Local;
};

class CameraLocalViewTest : public CameraTest, public ::testing::WithParamInterface<LocalViewCase>
{
public:
    // A player's input at this machine, dispatched as the replay store does.
    bool Press(const char* name) { return Send(name); }
    bool PressInt(const char* name, int32_t value) { return SendInt(name, value); }
    bool PressTwoInts(const char* name, int32_t a, int32_t b) { return SendTwoInts(name, a, b); }

protected:
    // The steps of a match with the named camera "Default", an entity camera shown, and the
    // player in turn turning the camera (recorded input); the local input, if any, in between.
    MatchCameraReading Play(const std::function<void(CameraLocalViewTest&)>& local)
    {
        CameraManagerService* cameras = StartManager();
        SetInt("AIStrike.SeekTarget", 1);
        EXPECT_TRUE(cameras->SetCamera("Default"));
        cameras->StartSimpleCamera("NoSuchRecord", 42);
        EXPECT_TRUE(Send("Camera.RotateLeftPressed"));
        for (int i = 0; i < 3; ++i)
            (void)cameras->Step(0);
        if (local)
            local(*this);
        for (int i = 0; i < 10; ++i) {
            (void)cameras->Step(0);
            if (local && i == 4)
                local(*this);
        }
        MatchCameraReading reading;
        ZNCameraDirector* director = ZNGetCameraDirector();
        EXPECT_NE(director, nullptr);
        if (director != nullptr) {
            reading.Kind = director->GetCurrentCameraKind();
            ZNLogicalCameraState state;
            EXPECT_TRUE(director->GetCurrentCameraState(&state));
            reading.Name = state.Name.c_str();
            reading.Position = state.Position;
            reading.Target = state.TargetPosition;
            reading.OriginOnScreen = director->IsOnWorldScreen(XVector3{0.0f, 0.0f, 0.0f});
        }
        if (XCamera* eye = cameras->GetLogicalEye()) {
            reading.EyePosition = eye->GetPosition();
            reading.EyeTarget = eye->GetTarget();
        }
        reading.Seeking = ZNDataIntOr("AIStrike.SeekTarget", -1);
        StopManager();
        return reading;
    }
};

TEST_P(CameraLocalViewTest, ChangesNothingTheMatchReads)
{
    MakeSceneCameras();
    GetAppData()->ManualCamera = true;
    const MatchCameraReading plain = Play(nullptr);
    const MatchCameraReading viewed = Play(GetParam().Local);
    EXPECT_EQ(plain.Kind, kCameraKindSimple);
    EXPECT_EQ(viewed.Kind, plain.Kind);
    EXPECT_EQ(viewed.Name, plain.Name);
    EXPECT_EQ(viewed.Position, plain.Position);
    EXPECT_EQ(viewed.Target, plain.Target);
    EXPECT_EQ(viewed.EyePosition, plain.EyePosition);
    EXPECT_EQ(viewed.EyeTarget, plain.EyeTarget);
    EXPECT_EQ(viewed.OriginOnScreen, plain.OriginOnScreen);
    EXPECT_EQ(viewed.Seeking, 1);
}

const LocalViewCase kLocalViewCases[] = {
    {"SpectatorOverview",
     [](CameraLocalViewTest& t) {
         EXPECT_TRUE(t.Press("SpectateCam.BlimpViewPressed"));
         EXPECT_TRUE(t.PressTwoInts("SpectateCam.MouseMoved", 40, -25));
         EXPECT_TRUE(t.Press("SpectateCam.RotateRightPressed"));
         EXPECT_TRUE(t.Press("SpectateCam.ForwardPressed"));
         EXPECT_TRUE(t.Press("SpectateCam.ZoomInPressed"));
     }},
    {"SpectatorReset", [](CameraLocalViewTest& t) { EXPECT_TRUE(t.Press("SpectateCam.ResetPressed")); }},
    {"SpectatorControlsWithoutOverview",
     [](CameraLocalViewTest& t) {
         EXPECT_TRUE(t.PressTwoInts("SpectateCam.MouseMoved", -30, 12));
         EXPECT_TRUE(t.Press("SpectateCam.LeftPressed"));
         EXPECT_TRUE(t.PressInt("SpectateCam.MouseZoom", 3));
     }},
    {"LocalEntityViewHeldAndLetGo",
     [](CameraLocalViewTest& t) {
         EXPECT_TRUE(t.Press("Camera.LocalPressed"));
         EXPECT_TRUE(t.Press("Camera.LocalReleased"));
         EXPECT_TRUE(t.Press("SpectateCam.LocalReleased"));
     }},
    {"FreeCamera", [](CameraLocalViewTest& t) { EXPECT_TRUE(t.Press("Input.ToggleManualCamera")); }},
};

INSTANTIATE_TEST_SUITE_P(LocalView, CameraLocalViewTest, ::testing::ValuesIn(kLocalViewCases),
                         [](const ::testing::TestParamInfo<LocalViewCase>& info) { return info.param.Name; });

} // namespace

// The occluding cameras over a real land block: land between the camera and its subject pulls the
// camera in front of the land, land too close makes it search the yaw table one entry per step
// (unless the player is steering), a clear view backs out only as far as the land behind, and
// degenerate subjects, poses and tunings leave a pose of numbers. The rope camera looks for a
// free spot with its own table and gives up when hemmed in; the girder camera keeps out of land
// only when asked to.
#include "code/brantle/camera/OccludingCamera.h"
#include "code/brantle/camera/CameraGeometry.h"
#include "code/brantle/camera/GirderCamera.h"
#include "code/brantle/camera/NinjaCamera.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/world/OccludingCameraPropertiesContainer.h"
#include "code/brantle/land/CollisionManagerService.h"
#include "tests/code/brantle/data/DataTestSupport.h"
#include "tests/code/brantle/land/LandTestSupport.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// A camera whose subject is a point the test sets, with its pose open to the test.
class PointCamera : public OccludingCamera
{
public:
    explicit PointCamera(const char* record) : OccludingCamera("Point", 2) { BindProperties(record); }
    void Activate() override { FollowPreviousView(); }
    void UpdateSubject(float) override
    {
        m_SubjectPosition = Subject;
        m_SubjectVelocity = Velocity;
    }
    // The pose as if the last step had placed the camera there.
    void Place(float yaw, float pitch, float distance)
    {
        UpdateSubject(0.0f);
        m_Yaw = yaw;
        m_Pitch = pitch;
        m_CurrentDistance = distance;
        m_TargetDistance = distance;
        m_LookAbove = m_Tuning.LookAboveObject;
        m_Placement = SphericalPoint(yaw, pitch, distance);
    }
    XVector3 Subject{0.0f, 0.0f, 0.0f};
    XVector3 Velocity{0.0f, 0.0f, 0.0f};
};

bool Finite(const XVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Controls the player has not touched for a second.
CameraControlState IdleControls()
{
    CameraControlState controls;
    controls.LastMouseTime = 0u - 1000u;
    return controls;
}

// One solid block of 8 units a side centred on (0, 20, 0) (x and z -4 to 4, y 16 to 24), with
// the tuning record "Probe" of thin probes and a level default pitch.
class OccludingCameraOverLand : public LandFixture
{
protected:
    OccludingCameraOverLand()
    {
        EXPECT_EQ(m_Data->AddResource(XString("Water.Level"), -100.0f, 0, 0), S_OK);
        AddTuning("Probe", 150.0f);
        ZefPtr<LandFrameStore> block = MakeStore("Block", 4, 4, 4, 1);
        block->m_Scale = {2.0f, 2.0f, 2.0f};
        block->m_Position = {0.0f, 20.0f, 0.0f};
        ZefPtr<LandFrameStore> root = MakeRoot("Level", {block.Get()});
        EXPECT_EQ(m_Land->BuildLand(root.Get(), false, nullptr, 0), S_OK);
    }
    ~OccludingCameraOverLand() override { CollisionManagerService::Reset(); }
    void AddTuning(const char* name, float distance)
    {
        ZefPtr<OccludingCameraPropertiesContainer> record = NewRecord<OccludingCameraPropertiesContainer>();
        record->SetHeadOffset({0.0f, 2.0f, 0.0f});
        record->SetTailOffset({0.0f, 0.0f, 0.0f});
        record->SetMinZoomDist(40.0f);
        record->SetMinHeight(-0.3f);
        record->SetMaxHeight(1.2f);
        record->SetDefaultHeight(0.0f);
        record->SetDistFromObject(distance);
        record->SetLookAboveObject(5.0f);
        record->SetMaxLookAboveObj(30.0f);
        record->SetLkAboveSpdScale(20.0f);
        record->SetHeightSpeed(1.0f);
        record->SetYawSpeed(2.0f);
        record->SetMouseXSpeed(0.5f);
        record->SetMouseYSpeed(0.5f);
        record->SetOccZoomInSpeed(0.2f);
        record->SetOccZoomOutSpeed(0.1f);
        record->SetOccDestSize(1.0f);
        record->SetOcclusionSize(1.0f);
        record->SetOccYawSpeed(1.0f);
        record->SetOccHeightSpeed(1.0f);
        record->SetDblHitThres(50);
        record->SetLookUpdateSpeed(0.5f);
        record->SetPosUpdateSpeed(0.5f);
        record->SetResetYaw(true);
        EXPECT_EQ(m_Data->AddResource(XString(name), static_cast<XContainer*>(record.Get()), 0, 0), S_OK);
    }
};

TEST_F(OccludingCameraOverLand, LandBetweenCameraAndSubjectPullsTheCameraInFrontOfIt)
{
    PointCamera camera("Probe");
    ASSERT_TRUE(camera.HasProperties());
    // The subject 60 units behind the block, the camera 150 in front of it on the level line.
    camera.Subject = {0.0f, 20.0f, -60.0f};
    camera.Place(0.0f, 0.0f, 150.0f);
    CameraControlState controls = IdleControls();
    for (int step = 0; step < 120; ++step)
        camera.Update(0.02f, &controls);
    // The land's face is 56 units from the subject: the camera settles there and no further in.
    EXPECT_NEAR(camera.GetTargetDistance(), 56.0f, 0.6f);
    EXPECT_NEAR(camera.GetCurrentDistance(), 56.0f, 0.6f);
    EXPECT_LE(camera.Position.z, -3.4f);
    EXPECT_GT(camera.Position.z, -60.0f);
    EXPECT_EQ(camera.GetYaw(), 0.0f);
    EXPECT_EQ(camera.Target, (XVector3{0.0f, 25.0f, -60.0f}));
    EXPECT_TRUE(HasLineOfSight(camera.Position + XVector3{0.0f, 0.0f, -0.5f}, {0.0f, 22.0f, -60.0f}));
}

TEST_F(OccludingCameraOverLand, LandTooCloseMakesTheCameraSearchForAClearYawUnlessThePlayerSteers)
{
    PointCamera camera("Probe");
    // The block stands 6 units from the subject: closer than the shortest zoom.
    camera.Subject = {0.0f, 20.0f, -10.0f};
    camera.Place(0.0f, 0.0f, 150.0f);
    CameraControlState steering;
    steering.LastMouseTime = 0u - 50u; // the mouse moved 50 ms ago
    camera.Update(0.02f, &steering);
    EXPECT_EQ(camera.GetYaw(), 0.0f);
    EXPECT_EQ(camera.GetSearchIndex(), 0u);
    // Idle: the first step tries yaw 0 (blocked), the next pi/4, which sees the subject.
    CameraControlState idle = IdleControls();
    camera.Update(0.02f, &idle);
    EXPECT_EQ(camera.GetYaw(), 0.0f);
    EXPECT_EQ(camera.GetSearchIndex(), 1u);
    camera.Update(0.02f, &idle);
    EXPECT_FLOAT_EQ(camera.GetYaw(), kPi / 4.0f);
    EXPECT_EQ(camera.GetSearchIndex(), 0u);
}

TEST_F(OccludingCameraOverLand, AClearViewBacksOutOnlyAsFarAsTheLandBehindTheCamera)
{
    PointCamera camera("Probe");
    // The subject 60 units in front of the block, the camera 20 units from it towards the block.
    camera.Subject = {0.0f, 20.0f, 60.0f};
    camera.Place(kPi, 0.0f, 20.0f);
    CameraControlState controls = IdleControls();
    for (int step = 0; step < 200; ++step)
        camera.Update(0.02f, &controls);
    EXPECT_NEAR(camera.GetTargetDistance(), 56.0f, 0.6f);
    EXPECT_LT(camera.GetCurrentDistance(), 56.6f);
    EXPECT_GT(camera.Position.z, 3.4f);
}

TEST_F(OccludingCameraOverLand, PitchAndLookAboveKeepTheirLimitsUnderHeldKeys)
{
    PointCamera camera("Probe");
    camera.Subject = {200.0f, 20.0f, 0.0f};
    camera.Place(0.0f, 0.0f, 150.0f);
    CameraControlState controls = IdleControls();
    controls.SetHeld(CameraControlState::kRotateUp, true);
    for (int step = 0; step < 300; ++step)
        camera.Update(0.02f, &controls);
    // Pushed past the lowest pitch the look-at point rises instead, up to its limit.
    EXPECT_FLOAT_EQ(camera.GetPitch(), -0.3f);
    EXPECT_FLOAT_EQ(camera.GetLookAboveHeight(), 30.0f);
    controls.SetHeld(CameraControlState::kRotateUp, false);
    controls.SetHeld(CameraControlState::kRotateDown, true);
    for (int step = 0; step < 300; ++step)
        camera.Update(0.02f, &controls);
    EXPECT_FLOAT_EQ(camera.GetPitch(), 1.2f);
    EXPECT_FLOAT_EQ(camera.GetLookAboveHeight(), 5.0f);
    // Held yaw keys keep the yaw within one turn.
    controls.SetHeld(CameraControlState::kRotateDown, false);
    controls.SetHeld(CameraControlState::kRotateLeft, true);
    for (int step = 0; step < 500; ++step) {
        camera.Update(0.02f, &controls);
        ASSERT_GE(camera.GetYaw(), 0.0f);
        ASSERT_LE(camera.GetYaw(), 2.0f * kPi);
    }
    // The camera stays at its distance, never below the water floor.
    EXPECT_NEAR((camera.Position - camera.GetSubjectPosition()).Length(), 150.0f, 0.5f);
}

TEST_F(OccludingCameraOverLand, DegenerateSubjectsPosesAndTuningsKeepAPoseOfNumbers)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* Name;
        const char* Record;
        XVector3 Subject;
        XVector3 Velocity;
        float Distance;
        int32_t MouseX;
    };
    const Case cases[] = {
        {"SubjectAtTheCamera", "Probe", {0.0f, 20.0f, -60.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0},
        {"SubjectInsideTheLand", "Probe", {0.0f, 20.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0},
        {"NotANumberSubject", "Probe", {nan, 20.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 150.0f, 0},
        {"InfiniteVelocity", "Probe", {50.0f, 20.0f, 0.0f}, {inf, 0.0f, -inf}, 150.0f, 0},
        {"HugeMouse", "Probe", {50.0f, 20.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 150.0f, 2147483647},
        {"NoSuchRecord", "NoSuchCamera", {50.0f, 20.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 150.0f, 3},
        {"WildRecord", "Wild", {0.0f, 20.0f, -60.0f}, {1.0f, 0.0f, 0.0f}, 150.0f, 3},
    };
    // A tuning far out of range: yaw speeds past any float, limits crossed, smoothing past 1.
    ZefPtr<OccludingCameraPropertiesContainer> wild = NewRecord<OccludingCameraPropertiesContainer>();
    wild->SetYawSpeed(3.0e38f);
    wild->SetMouseXSpeed(3.0e38f);
    wild->SetHeightSpeed(3.0e38f);
    wild->SetMinHeight(2.0f);
    wild->SetMaxHeight(-2.0f);
    wild->SetOccZoomInSpeed(50.0f);
    wild->SetOccZoomOutSpeed(-50.0f);
    wild->SetDblHitThres(-2000000000);
    wild->SetLkAboveSpdScale(0.0f);
    wild->SetMinZoomDist(150.0f);
    wild->SetDistFromObject(150.0f);
    EXPECT_EQ(m_Data->AddResource(XString("Wild"), static_cast<XContainer*>(wild.Get()), 0, 0), S_OK);
    for (const Case& c : cases) {
        PointCamera camera(c.Record);
        camera.Activate();
        camera.Subject = c.Subject;
        camera.Velocity = c.Velocity;
        camera.Place(0.0f, 0.0f, c.Distance);
        CameraControlState controls = IdleControls();
        controls.SetHeld(CameraControlState::kRotateLeft | CameraControlState::kRotateUp, true);
        for (int step = 0; step < 60; ++step) {
            controls.MouseX = c.MouseX;
            camera.Update(0.02f, &controls);
        }
        EXPECT_TRUE(Finite(camera.Position)) << c.Name;
        EXPECT_TRUE(Finite(camera.Target)) << c.Name;
        EXPECT_TRUE(std::isfinite(camera.GetYaw())) << c.Name;
        EXPECT_TRUE(std::isfinite(camera.GetCurrentDistance())) << c.Name;
        EXPECT_GE(camera.Position.y, -95.0f) << c.Name;
    }
    // Without a record the camera keeps its built-in tuning.
    PointCamera bare("NoSuchCamera");
    EXPECT_FALSE(bare.HasProperties());
    EXPECT_EQ(bare.GetDefaultDistance(), OccludingCameraTuning{}.DistFromObject);
    // A reset with no distance reports a clear view without changing the angles.
    PointCamera still("Probe");
    still.Place(1.0f, 0.5f, 0.0f);
    float yaw = -7.0f, pitch = -7.0f;
    EXPECT_TRUE(still.FindClearView(&yaw, &pitch, 16));
    EXPECT_EQ(yaw, -7.0f);
    EXPECT_EQ(pitch, -7.0f);
}

// The rope camera with a subject the test sets (no rope: the camera always moves).
class PointNinjaCamera : public NinjaCamera
{
public:
    PointNinjaCamera() : NinjaCamera("Ninja", 17) {}
    void UpdateSubject(float) override { m_SubjectPosition = Subject; }
    void Turn(float yaw, float pitch)
    {
        UpdateSubject(0.0f);
        m_Yaw = yaw;
        m_Pitch = pitch;
    }
    XVector3 Subject{0.0f, 0.0f, 0.0f};
};

TEST_F(OccludingCameraOverLand, TheRopeCameraFindsAFreeSpotAndGivesUpWhenHemmedIn)
{
    AddTuning("NinjaCamera", 7.0f);
    EXPECT_TRUE(NinjaCamera::IsCramped({0.0f, 20.0f, -6.0f}));
    EXPECT_FALSE(NinjaCamera::IsCramped({0.0f, 20.0f, -12.0f}));
    PointNinjaCamera camera;
    ASSERT_TRUE(camera.HasProperties());
    // Under the block (its bottom face at 16): yaw 0 and the first eighth turns either side have
    // land within 5 units above them; a quarter turn clears its edge.
    camera.Subject = {0.0f, 12.0f, -6.0f};
    camera.Turn(0.0f, 0.0f);
    camera.Position = {0.0f, 12.0f, 1.0f};
    CameraControlState idle = IdleControls();
    camera.AvoidOcclusion(0.02f, &idle);
    EXPECT_FLOAT_EQ(camera.GetYaw(), kPi / 4.0f);
    EXPECT_EQ(camera.GetSearchIndex(), 0u);
    EXPECT_FALSE(NinjaCamera::IsCramped(camera.Position));
    // Hemmed in (every spot 2 units from a point under the block has the block above it): eight tries a step
    // until the 154 entries are spent, then nothing until a reset.
    AddTuning("NinjaCamera2", 2.0f);
    PointNinjaCamera hemmed;
    hemmed.BindProperties("NinjaCamera2");
    hemmed.Subject = {0.0f, 12.0f, 0.0f};
    hemmed.Turn(0.0f, 0.0f);
    hemmed.Position = {0.0f, 12.0f, 2.0f};
    for (int step = 0; step < 19; ++step)
        hemmed.AvoidOcclusion(0.02f, &idle);
    EXPECT_EQ(hemmed.GetSearchIndex(), 152u);
    hemmed.AvoidOcclusion(0.02f, &idle);
    EXPECT_EQ(hemmed.GetSearchIndex(), 154u);
    EXPECT_FALSE(hemmed.FindFreeSpot(8));
    EXPECT_EQ(hemmed.GetYaw(), 0.0f);
    hemmed.Reset();
    EXPECT_EQ(hemmed.GetSearchIndex(), 0u);
    // The player steering: no search at all.
    CameraControlState steering;
    steering.MouseX = 4;
    PointNinjaCamera steered;
    steered.Subject = {0.0f, 20.0f, -10.0f};
    steered.Position = {0.0f, 20.0f, 0.0f};
    steered.AvoidOcclusion(0.02f, &steering);
    EXPECT_EQ(steered.Position, (XVector3{0.0f, 20.0f, 0.0f}));
}

TEST_F(OccludingCameraOverLand, TheRopeCameraLevelsItsHorizonAfterASwing)
{
    PointNinjaCamera camera;
    camera.Subject = {200.0f, 20.0f, 0.0f};
    camera.Turn(0.0f, 0.3f);
    camera.Position = {200.0f, 60.0f, 100.0f};
    camera.Up = {0.7f, 0.7f, 0.0f};
    CameraControlState idle = IdleControls();
    for (int step = 0; step < 60; ++step)
        camera.Update(0.02f, &idle);
    // The tilt is gone: the up vector has no sideways part left, only the part the pitch gives.
    XVector3 up = camera.Up;
    up.Normalise();
    EXPECT_NEAR(up.x, 0.0f, 0.01f);
    EXPECT_GT(up.y, 0.9f);
    EXPECT_EQ(camera.Target, camera.Subject);
    EXPECT_TRUE(Finite(camera.Position));
}

class TurnableGirderCamera : public GirderCamera
{
public:
    TurnableGirderCamera() : GirderCamera("GirderCam", 11) {}
    void Turn(float yaw, float pitch, float distance)
    {
        m_Yaw = yaw;
        m_Pitch = pitch;
        m_CurrentDistance = distance;
        m_TargetDistance = distance;
        m_Placement = SphericalPoint(yaw, pitch, distance);
    }
};

TEST_F(OccludingCameraOverLand, TheGirderCameraKeepsOutOfLandOnlyWhenAsked)
{
    AddTuning("GirderCamera", 150.0f);
    const float behind[3] = {0.0f, 20.0f, -60.0f};
    EXPECT_EQ(m_Data->AddResource(XString("Girder.Position"), behind, 0, 0), S_OK);
    const float still[3] = {0.0f, 0.0f, 0.0f};
    EXPECT_EQ(m_Data->AddResource(XString("Girder.Velocity"), still, 0, 0), S_OK);
    EXPECT_EQ(m_Data->AddResource(XString("Girder.Camera.Occlude"), int32_t(0), 0, 0), S_OK);
    for (int32_t occlude : {0, 1}) {
        ASSERT_EQ(ZNSetDataInt("Girder.Camera.Occlude", occlude), S_OK);
        TurnableGirderCamera camera;
        camera.Reset();
        EXPECT_EQ(camera.GetSubjectPosition(), (XVector3{0.0f, 20.0f, -60.0f})) << occlude;
        // Looking at the girder across the block.
        camera.Turn(0.0f, 0.0f, 150.0f);
        CameraControlState idle = IdleControls();
        for (int step = 0; step < 120; ++step)
            camera.Update(0.02f, &idle);
        EXPECT_NEAR(camera.GetCurrentDistance(), occlude != 0 ? 56.0f : 150.0f, 0.6f) << occlude;
        EXPECT_EQ(camera.GetYaw(), 0.0f) << occlude;
    }
}

} // namespace

// The camera manager: its named cameras and their selection by name, the two camera steps per
// logic tick and how the world camera follows the camera viewed, the control messages, the
// enable and disable counts, the start of a turn, the targeting from the view, the manual
// camera's switch, and what it does without a display.
#include "tests/code/brantle/graphics/CameraTestSupport.h"

#include "code/brantle/camera/CameraKind.h"
#include "code/brantle/camera/LogicalCamera.h"
#include "code/brantle/camera/LogicalCameraClasses.h"
#include "code/brantle/camera/SceneCameraFollower.h"
#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameSounds.h"
#include "code/brantle/data/shared/FollowSceneCamMessage.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/flow/ZNFlowHooks.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/debug/TelnetConsole.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XMatrix.h"
#include "engine/scene/graph/XSceneCamera.h"
#include "tests/support/ErrorReportCapture.h"
#include "tests/support/InfoLogCapture.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>

namespace {

// A camera that moves one unit along x per step and notes what happens to it.
class SteppingCamera : public LogicalCamera
{
public:
    using LogicalCamera::LogicalCamera;
    // Position and Target move by the same amount, so a step shifts the eye without turning the
    // view. The inputs are copied here because the manager clears the mouse sums once the step is
    // done; a test can then still read what the step was given.
    void Update(float seconds, CameraControlState* controls) override
    {
        ++Steps;
        Seconds = seconds;
        LastMouseX = controls->MouseX;
        LastHeld = controls->HeldFlags;
        Position.x += 1.0f;
        Target.x += 1.0f;
    }
    // Counts the call and then hands on to the base class, so an activated test camera still gets
    // the normal activation.
    void Activate() override
    {
        ++Activations;
        LogicalCamera::Activate();
    }
    // The base Reset is not run: a test camera counts its resets and keeps the pose, zoom and
    // blends a test has given it.
    void Reset() override { ++Resets; }
    void PseudoHandleMessage(TaskMessage*) override { ++Forwarded; }

    int Steps = 0;
    int Activations = 0;
    int Resets = 0;
    int Forwarded = 0;
    float Seconds = 0.0f;
    int32_t LastMouseX = 0;
    uint8_t LastHeld = 0;
};

// Notes where the camera manager puts the audio listener.
class ListenerNoter : public ZNGameSounds
{
public:
    void StopMusic() override {}
    uint32_t PlaySound(const char*) override { return 0; }
    void SetEnvelope(uint32_t, uint32_t, float) override {}
    float GetVolume(uint32_t) override { return 0.0f; }
    void SetVolume(uint32_t, float) override {}
    void ReleaseSound(uint32_t) override {}
    // Copies the four vectors, so the values can be checked after the step that passed them has
    // returned.
    void PlaceListener(const XVector3& position, const XVector3& front, const XVector3& top,
                       const XVector3& velocity) override
    {
        ++Placed;
        Position = position;
        Front = front;
        Top = top;
        Velocity = velocity;
    }
    int Placed = 0;
    XVector3 Position{0.0f, 0.0f, 0.0f};
    XVector3 Front{0.0f, 0.0f, 0.0f};
    XVector3 Top{0.0f, 0.0f, 0.0f};
    // Starts at one on purpose: the test expects a zero velocity, and a start value of zero would
    // pass even if the manager had never written it.
    XVector3 Velocity{1.0f, 1.0f, 1.0f};
};

// Has the signature of a LogicalCameraMaker so it can stand in the registry under several names;
// the name and kind it is given go to the camera unchanged. It keeps no pointer to what it makes.
LogicalCamera* MakeSteppingCamera(const char* name, int32_t kind)
{
    return new SteppingCamera(name, kind);
}

// Swaps the makers of four camera names for the counting camera. The swap is done in SetUp because
// each test body starts the manager itself, and the manager's cameras have to come from the
// swapped makers for the casts in Named to hold.
class CameraManagerTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        for (size_t i = 0; i < std::size(kSteppingNames); ++i) {
            // The maker in place has to be read before the next line registers over it, otherwise
            // TearDown would have nothing to put back.
            m_Replaced[i] = FindLogicalCameraMaker(kSteppingNames[i]);
            RegisterLogicalCameraMaker(kSteppingNames[i], &MakeSteppingCamera);
        }
    }
    void TearDown() override
    {
        CameraTest::TearDown();
        // The program's own camera classes come back for the tests after these.
        for (size_t i = 0; i < std::size(kSteppingNames); ++i)
            RegisterLogicalCameraMaker(kSteppingNames[i], m_Replaced[i]);
    }
    // Named may only be used with names from this list: its static_cast is unchecked, and a name
    // such as "Chase" yields a camera of another class. m_Replaced is indexed in the same order as
    // this list and sized from it.
    static constexpr const char* kSteppingNames[] = {"Orbit", "Default", "Blimp", "Spectator"};
    LogicalCameraMaker m_Replaced[std::size(kSteppingNames)] = {};
    // A static_cast keeps a null pointer null, so a name the manager does not have gives null here
    // and not a bad object.
    SteppingCamera* Named(const char* name) { return static_cast<SteppingCamera*>(m_Cameras->FindNamedCamera(name)); }
    const char* CurrentName() { return m_Cameras->GetCurrentCamera()->GetName().c_str(); }
};

TEST_F(CameraManagerTest, MakesTheTwelveNamedCamerasWithOrbitCurrentAndClosesTheCameraControlGroups)
{
    // The noter has to listen before the manager starts, since the three groups are closed during
    // the start and would otherwise be missed.
    CameraMessageNoter* noter = Noter({"Input.DisableGroup"});
    CameraManagerService* cameras = StartManager();
    EXPECT_EQ(CameraManagerService::Get(), cameras);
    const char* const names[] = {"Orbit",   "Default", "Head",  "Jetpack", "GirderCam",      "FlyCam",
                                 "FallCam", "Chase",   "Ninja", "Path",    "Jetpack Ground", "Blimp"};
    // Matched to the names above by index, so both lists must be changed together: names[4]
    // "GirderCam" goes with kind 11, names[11] "Blimp" with kind 3.
    const int32_t kinds[] = {4, 2, 1, 9, 11, 6, 7, 5, 17, 14, 18, 3};
    for (size_t i = 0; i < 12; ++i) {
        LogicalCamera* camera = cameras->FindNamedCamera(names[i]);
        ASSERT_NE(camera, nullptr) << names[i];
        EXPECT_EQ(camera->GetKind(), kinds[i]) << names[i];
    }
    EXPECT_EQ(cameras->GetCurrentIndex(), 0u);
    EXPECT_EQ(cameras->GetCameraKind(), kCameraKindOrbit);
    // Reset once each, and Orbit made current without being activated.
    EXPECT_EQ(Named("Orbit")->Resets, 1);
    EXPECT_EQ(Named("Orbit")->Activations, 0);
    // Compares the whole list, so an extra group, a missing one or another order fails as well.
    EXPECT_EQ(noter->m_Texts, (std::vector<std::string>{"Spectator", "NetworkSpectator", "ManualCam"}));
    ZNCameraDirector* director = ZNGetCameraDirector();
    ASSERT_NE(director, nullptr);
    EXPECT_EQ(director->GetCurrentCameraKind(), kCameraKindOrbit);
    ZNLogicalCameraState state;
    // The director fills a record the caller owns and reports by its result whether it did; the
    // name is only read after that has been checked.
    ASSERT_TRUE(director->GetCurrentCameraState(&state));
    EXPECT_EQ(state.Name, XString("Orbit"));
    // Stopping must withdraw both global pointers, the service and the director, or later callers
    // would reach a manager that is gone.
    StopManager();
    EXPECT_EQ(CameraManagerService::Get(), nullptr);
    EXPECT_EQ(ZNGetCameraDirector(), nullptr);
}

struct SelectCase
{
    // What to ask for, whether the request is granted, and the name of the current camera
    // afterwards. For a refused name that is "Orbit", the camera current since the start.
    const char* Name;
    bool Selected;
    const char* Current;
};

class CameraManagerSelect : public CameraManagerTest, public ::testing::WithParamInterface<SelectCase>
{
};

TEST_P(CameraManagerSelect, SelectsNamedCamerasExactlyAndKeepsTheViewForUnknownNames)
{
    const SelectCase& c = GetParam();
    CameraMessageNoter* noter = Noter({"Camera.LogicalModeChanged"});
    CameraManagerService* cameras = StartManager();
    // Capturing begins after the start, so the log holds only what the selection itself writes.
    InfoLogCapture log;
    EXPECT_EQ(cameras->SetCamera(c.Name), c.Selected);
    EXPECT_STREQ(CurrentName(), c.Current);
    // The noter has been listening since before the start. A count of 0 for a refused name
    // therefore also shows that making Orbit current at the start sends no mode change.
    EXPECT_EQ(noter->Count("Camera.LogicalModeChanged"), c.Selected ? 1u : 0u);
    if (!c.Selected) {
        EXPECT_NE(log.Text().find("Named camera not found: "), std::string::npos);
    }
}

// The refused names differ from a real one by case or by a trailing space, are empty, or are no
// named camera. "Spectator" is refused although a maker is registered under it: having a maker
// does not make a camera selectable by name.
const SelectCase kSelectCases[] = {
    {"Default", true, "Default"},  {"Blimp", true, "Blimp"},     {"Jetpack Ground", true, "Jetpack Ground"},
    {"default", false, "Orbit"},   {"Default ", false, "Orbit"}, {"", false, "Orbit"},
    {"Spectator", false, "Orbit"}, {"Track", false, "Orbit"},
};
// GoogleTest accepts only letters, digits and underscores in a test name, so other characters
// become '_'. The index in front keeps names apart and never empty: "Default " becomes
// "4_Default_" and the empty name becomes "5_".
INSTANTIATE_TEST_SUITE_P(Names, CameraManagerSelect, ::testing::ValuesIn(kSelectCases), [](const auto& info) {
    std::string name;
    // The cast to unsigned char is needed because std::isalnum is undefined for negative values,
    // which a plain char can hold.
    for (const char* p = info.param.Name; *p != '\0'; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return std::to_string(info.index) + "_" + name;
});

TEST_F(CameraManagerTest, ReselectingTheCurrentCameraRestartsItAndANullNameChangesNothing)
{
    CameraManagerService* cameras = StartManager();
    EXPECT_TRUE(cameras->SetCamera("Default"));
    EXPECT_TRUE(cameras->SetCamera("Default"));
    // The first selection replaces Orbit, the second replaces Default by itself, and both count as
    // an activation.
    EXPECT_EQ(Named("Default")->Activations, 2);
    EXPECT_FALSE(cameras->SetCamera(nullptr));
    EXPECT_STREQ(CurrentName(), "Default");
    // The direction of the camera replaced last.
    const XVector3 d = CameraManagerService::GetPreviousViewDirection();
    // The second selection replaced Default with itself, so its own direction is the remembered
    // one. The refused null name must not touch it. The direction is the plain difference of
    // target and position, not scaled to length one.
    EXPECT_EQ(d, Named("Default")->Target - Named("Default")->Position);
}

TEST_F(CameraManagerTest, DisabledCamerasCannotBeSelectedUntilEveryDisableIsTakenBack)
{
    CameraManagerService* cameras = StartManager();
    // Disables are counted, not just flagged: two are sent, so the first enable brings the count
    // from 2 to 1 and the camera stays closed, and the second brings it to 0.
    ASSERT_TRUE(SendText("Camera.Disable", "Blimp"));
    ASSERT_TRUE(SendText("Camera.Disable", "Blimp"));
    EXPECT_FALSE(cameras->SetCamera("Blimp"));
    ASSERT_TRUE(SendText("Camera.Enable", "Blimp"));
    EXPECT_FALSE(cameras->SetCamera("Blimp"));
    ASSERT_TRUE(SendText("Camera.Enable", "Blimp"));
    EXPECT_TRUE(cameras->SetCamera("Blimp"));
    EXPECT_TRUE(cameras->IsBlimpView());
    EXPECT_TRUE(cameras->IsOverviewView());
    // Unknown names, no text at all, or a number under the name: logged, nothing changes.
    InfoLogCapture log;
    ASSERT_TRUE(SendText("Camera.Disable", "Nowhere"));
    ASSERT_TRUE(SendText("Camera.Disable", nullptr));
    // The message name is right but its content is a number. The receiver must tell the two apart
    // before it reads a text, or it would take 12345 for a pointer to one.
    ASSERT_TRUE(SendInt("Camera.Disable", 12345));
    EXPECT_NE(log.Text().find("Named camera not found: Nowhere"), std::string::npos);
    // Also confirms that Blimp, enabled twice above, is still open: the faulty messages have not
    // been counted against some other camera.
    for (const char* name : {"Orbit", "Default", "Blimp"})
        EXPECT_TRUE(Named(name)->IsEnabled()) << name;
}

TEST_F(CameraManagerTest, TheClockRunsTwoCameraStepsPerLogicTick)
{
    MakeSceneCameras();
    CameraMessageNoter* noter = Noter({"Camera.HasUpdated"});
    CameraManagerService* cameras = StartManager();
    SteppingCamera* orbit = Named("Orbit");
    // Gives the clock its starting point. The counts are taken after this pass, so steps made
    // while starting up do not enter the sum.
    Pass(0);
    const int stepsBefore = orbit->Steps;
    const size_t updatesBefore = noter->Count("Camera.HasUpdated");
    // Ten passes, at 20, 40 and so on to 200, and 20 steps expected from them: two per pass, each
    // told 0.02 seconds and each followed by one Camera.HasUpdated.
    for (uint32_t t = 20; t <= 200; t += 20)
        Pass(t);
    EXPECT_EQ(orbit->Steps - stepsBefore, 20);
    EXPECT_EQ(noter->Count("Camera.HasUpdated") - updatesBefore, 20u);
    EXPECT_FLOAT_EQ(orbit->Seconds, 0.02f);
    // Blend 1: the world camera is on the camera's pose after each step.
    EXPECT_EQ(World()->GetPosition(), orbit->Position);
    EXPECT_EQ(World()->GetTarget(), orbit->Target);
    EXPECT_EQ(cameras->Step(0), 20);
}

TEST_F(CameraManagerTest, TheWorldCameraBlendsTowardsTheViewedCameraCutsOnRequestAndStaysAboveTheWater)
{
    MakeSceneCameras();
    CameraManagerService* cameras = StartManager();
    // Selecting a camera does not move the world camera by itself; only a step does. That is why
    // the start position can still be read below.
    ASSERT_TRUE(cameras->SetCamera("Default"));
    SteppingCamera* camera = Named("Default");
    // Where the manager placed the world camera at its start.
    EXPECT_EQ(World()->GetPosition(), (XVector3{0.0f, 200.0f, 1000.0f}));
    camera->Position = {0.0f, 100.0f, 0.0f};
    camera->Target = {0.0f, 100.0f, -100.0f};
    // With a blend of 0.5 the world camera covers half the way in one step: from (0, 200, 1000)
    // towards (1, 100, 0) it comes to (0.5, 150, 500).
    camera->PositionBlend = 0.5f;
    camera->TargetBlend = 0.5f;
    (void)cameras->Step(0); // the step moves the camera to x = 1 first
    EXPECT_TRUE(World()->GetPosition().IsNear({0.5f, 150.0f, 500.0f}, 1e-3f));
    // A cut overrides the blend of 0.5 for one step and lands exactly on the camera. The step
    // clears the flag, so the next one blends again.
    camera->Cut = true;
    (void)cameras->Step(0);
    EXPECT_EQ(World()->GetPosition(), camera->Position);
    EXPECT_FALSE(camera->Cut);
    // Below the water: raised to the surface.
    SetFloat("Water.Level", 150.0f);
    // A full blend takes the world camera to the camera's own height of 100, which is below the
    // water level of 150, so the height seen afterwards can only come from the raise.
    camera->PositionBlend = 1.0f;
    (void)cameras->Step(0);
    EXPECT_EQ(World()->GetPosition().y, 150.0f);
}

TEST_F(CameraManagerTest, ACameraThatLosesItsPoseLeavesTheViewWhereItWas)
{
    MakeSceneCameras();
    CameraManagerService* cameras = StartManager();
    // The step below gives the world camera a good pose first, which is the one to be kept.
    SteppingCamera* orbit = Named("Orbit");
    (void)cameras->Step(0);
    const XVector3 before = World()->GetPosition();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Only the target is spoilt; the position still moves on by one in the next step. An unchanged
    // world position therefore shows that the pose is refused as a whole and not coordinate by
    // coordinate.
    orbit->Target = {nan, nan, nan};
    orbit->Zoom = nan;
    (void)cameras->Step(0);
    EXPECT_EQ(World()->GetPosition(), before);
    EXPECT_TRUE(std::isfinite(World()->GetTarget().x));
    // The zoom is not a number either, and one such step must not reach the frustum: easing from a
    // NaN extent would give NaN from then on.
    EXPECT_TRUE(std::isfinite(World()->GetFrustum().Left));
}

TEST_F(CameraManagerTest, EveryStepPutsTheListenerAtTheWorldCamerasEyeFacingItsTarget)
{
    ListenerNoter noter;
    // The manager reaches the noter through this global pointer. The noter is a local, so the
    // pointer has to be taken back at the end of the test.
    ZNSetGameSounds(&noter);
    MakeSceneCameras();
    CameraManagerService* cameras = StartManager();
    SteppingCamera* orbit = Named("Orbit");
    orbit->Position = {10.0f, 300.0f, 40.0f};
    orbit->Target = {10.0f, 300.0f, 0.0f};
    orbit->Up = {0.0f, 1.0f, 0.0f};
    // Without the cut the result would depend on the camera's blend; with it the pose can be
    // checked exactly.
    orbit->Cut = true;
    (void)cameras->Step(0); // cut: the world camera takes the pose the step made (x + 1)
    EXPECT_EQ(noter.Placed, 1);
    EXPECT_TRUE(noter.Position.IsNear({11.0f, 300.0f, 40.0f}, 1e-3f));
    EXPECT_TRUE(noter.Front.IsNear({0.0f, 0.0f, -1.0f}, 1e-5f));
    EXPECT_TRUE(noter.Top.IsNear({0.0f, 1.0f, 0.0f}, 1e-5f));
    EXPECT_EQ(noter.Velocity, (XVector3{0.0f, 0.0f, 0.0f}));
    // Looking along +x from a tilted up: the front follows the view, the top stays square to it.
    orbit->Position = {0.0f, 300.0f, 0.0f};
    // The step adds one to both x values, giving a view from 1 to 102, still straight along x. The
    // up vector (0, 1, 1) has length 1.414 and reaches the listener scaled to one, as (0, 0.7071,
    // 0.7071).
    orbit->Target = {101.0f, 300.0f, 0.0f};
    orbit->Up = {0.0f, 1.0f, 1.0f};
    orbit->Cut = true;
    (void)cameras->Step(0);
    EXPECT_TRUE(noter.Front.IsNear({1.0f, 0.0f, 0.0f}, 1e-5f));
    EXPECT_TRUE(noter.Top.IsNear({0.0f, 0.70710678f, 0.70710678f}, 1e-5f));
    // The manual camera moves the world camera itself; the listener still follows it.
    GetAppData()->ManualCamera = true;
    EXPECT_TRUE(Send("Input.ToggleManualCamera"));
    (void)World()->SetPosition({5.0f, 6.0f, 7.0f});
    (void)cameras->Step(0);
    EXPECT_TRUE(noter.Position.IsNear({5.0f, 6.0f, 7.0f}, 1e-3f));
    // With sound off nothing is heard and the listener is left alone.
    GetAppData()->SoundOff = true;
    (void)World()->SetPosition({8.0f, 6.0f, 7.0f});
    (void)cameras->Step(0);
    // Four steps have run: two with Orbit and one with the manual camera placed the listener, and
    // the one with the sound off did not.
    EXPECT_EQ(noter.Placed, 3);
    // Has to come before the noter goes out of scope. The checks above are EXPECTs, which do not
    // leave the test early, so this line is reached even when one of them fails.
    ZNSetGameSounds(nullptr);
}

TEST_F(CameraManagerTest, ZoomEasesTheFrustumAndOneSnapsItBack)
{
    MakeSceneCameras();
    CameraManagerService* cameras = StartManager();
    SteppingCamera* orbit = Named("Orbit");
    // One step takes a tenth of the wanted extent and keeps nine tenths of the current one: 0.1 x
    // 0.32 + 0.9 x 0.64 = 0.608 on the right. The near distance is not eased and is 2 at once.
    orbit->Zoom = 0.5f;
    orbit->NearDistance = 2.0f;
    (void)cameras->Step(0);
    EXPECT_FLOAT_EQ(World()->GetFrustum().Right, 0.1f * 0.5f * 0.64f + 0.9f * 0.64f);
    EXPECT_FLOAT_EQ(World()->GetFrustum().Near, 2.0f);
    // The ratio compares the eased height with the unzoomed 0.48: (0.024 + 0.432) / 0.48 = 0.95.
    EXPECT_FLOAT_EQ(cameras->GetZoomRatio(), (0.1f * 0.5f * 0.48f + 0.9f * 0.48f) / 0.48f);
    // A zoom of exactly 1 is not eased: the right edge goes from 0.608 to 0.64 in a single step.
    orbit->Zoom = 1.0f;
    (void)cameras->Step(0);
    EXPECT_FLOAT_EQ(World()->GetFrustum().Right, 0.64f);
    // NearDistance is still 2 on the camera, yet the frustum is back at 5: at zoom 1 the camera's
    // own near distance is not used.
    EXPECT_FLOAT_EQ(World()->GetFrustum().Near, 5.0f);
}

// Zooms a camera may ask for that the manager refuses: the frustums keep their last extent.
struct RefusedZoomCase
{
    // Becomes part of the test name, so it may hold only letters, digits and underscores.
    const char* Name;
    float Zoom;
};
// The two near misses, 0.09 and 10.5, lie just outside kCameraMinZoom and kCameraMaxZoom. If that
// range is widened, they have to move with it. Infinity and NaN are listed too, since NaN fails
// any ordinary comparison and can slip past a check written the wrong way round.
const RefusedZoomCase kRefusedZooms[] = {
    {"Zero", 0.0f},
    {"Negative", -1.0f},
    {"JustBelowRange", 0.09f},
    {"AboveRange", 10.5f},
    {"Infinite", std::numeric_limits<float>::infinity()},
    {"NotANumber", std::numeric_limits<float>::quiet_NaN()},
};

class CameraManagerRefusedZoom : public CameraManagerTest, public ::testing::WithParamInterface<RefusedZoomCase>
{
};

TEST_P(CameraManagerRefusedZoom, LeavesTheFrustumsWhereTheLastGoodZoomPutThem)
{
    MakeSceneCameras();
    CameraManagerService* cameras = StartManager();
    SteppingCamera* orbit = Named("Orbit");
    // A good zoom first moves the frustum off its starting extent, so the test can tell "left as
    // it was" from "put back to the start".
    orbit->Zoom = 0.5f;
    orbit->NearDistance = 2.0f;
    (void)cameras->Step(0);
    const XCameraFrustum before = World()->GetFrustum();
    orbit->Zoom = GetParam().Zoom;
    // Changed together with the refused zoom: the near distance must stay at 2, which shows that
    // the request is dropped whole.
    orbit->NearDistance = 3.0f;
    // Several steps, because easing changes the extent by only a tenth at a time and a small drift
    // would add up.
    for (int i = 0; i < 3; ++i)
        (void)cameras->Step(0);
    const XCameraFrustum after = World()->GetFrustum();
    EXPECT_EQ(after.Left, before.Left);
    EXPECT_EQ(after.Right, before.Right);
    EXPECT_EQ(after.Bottom, before.Bottom);
    EXPECT_EQ(after.Top, before.Top);
    EXPECT_EQ(after.Near, 2.0f);
    EXPECT_GT(after.Right, after.Left) << "never collapsed nor mirrored";
    EXPECT_GT(after.Top, after.Bottom);
    // The ends of the range are taken.
    float nearDistance = 3.0f;
    // Each end of the range comes with a near distance of its own, 3 and then 4. The near distance
    // is taken at once and only with an accepted zoom, so it shows whether that zoom was let in.
    for (float zoom : {kCameraMinZoom, kCameraMaxZoom}) {
        orbit->Zoom = zoom;
        orbit->NearDistance = nearDistance;
        (void)cameras->Step(0);
        EXPECT_EQ(World()->GetFrustum().Near, nearDistance) << zoom;
        nearDistance += 1.0f;
    }
}

INSTANTIATE_TEST_SUITE_P(Zooms, CameraManagerRefusedZoom, ::testing::ValuesIn(kRefusedZooms),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(CameraManagerTest, ControlMessagesFillTheRecordsAndAStepConsumesTheSums)
{
    MakeSceneCameras();
    CameraManagerService* cameras = StartManager();
    ASSERT_TRUE(Send("Camera.RotateLeftPressed"));
    ASSERT_TRUE(Send("Camera.BackPressed"));
    ASSERT_TRUE(Send("Camera.ForwardReleased")); // released without a press: stays clear
    ASSERT_TRUE(Send("Camera.BackReleased"));
    // Movements between two steps are added up, not replaced: 3 + 5 = 8 across and -4 + 1 = -3
    // down.
    ASSERT_TRUE(SendTwoInts("Camera.MouseMoved", 3, -4));
    ASSERT_TRUE(SendTwoInts("Camera.MouseMoved", 5, 1));
    ASSERT_TRUE(SendInt("Camera.MouseZoom", -2));
    ASSERT_TRUE(Send("Camera.MouseMiddlePressed"));
    ASSERT_TRUE(Send("Camera.ZoomInPressed"));
    ASSERT_TRUE(Send("SpectateCam.RightPressed"));
    // A number under a two-number name is no movement.
    ASSERT_TRUE(SendInt("Camera.MouseMoved", 99));
    // A reference to the manager's own record, so the checks further down see it change with the
    // step and with the change of camera.
    const CameraControlState& controls = cameras->GetCameraControls();
    // Compares the whole flag byte. The bit for back was set and cleared again, and the release of
    // forward without a press must not have switched its bit on.
    EXPECT_EQ(controls.HeldFlags, CameraControlState::kRotateLeft);
    EXPECT_EQ(controls.MouseX, 8);
    EXPECT_EQ(controls.MouseY, -3);
    EXPECT_EQ(controls.Zoom, -2);
    EXPECT_EQ(controls.ButtonFlags, CameraControlState::kMiddleButton);
    EXPECT_TRUE(controls.ZoomInHeld);
    // The spectator has a record of its own; its press does not show in the flags checked above.
    EXPECT_EQ(cameras->GetSpectatorControls().HeldFlags, CameraControlState::kRight);
    (void)cameras->Step(0);
    // The camera saw the full sum and the record is empty afterwards, so the manager clears it
    // only after the step. Clearing it earlier would lose the movement.
    EXPECT_EQ(Named("Orbit")->LastMouseX, 8);
    EXPECT_EQ(Named("Orbit")->LastHeld, CameraControlState::kRotateLeft);
    EXPECT_EQ(controls.MouseX, 0);
    EXPECT_EQ(controls.Zoom, 0);
    EXPECT_EQ(controls.HeldFlags, CameraControlState::kRotateLeft); // held flags stay
    // A change of camera clears the record.
    ASSERT_TRUE(Send("Camera.SetDefault"));
    EXPECT_STREQ(CurrentName(), "Default");
    // Rotate left was never released. Without the clearing, the new camera would start out turning
    // from a key held for the old one.
    EXPECT_EQ(controls.HeldFlags, 0);
}

TEST_F(CameraManagerTest, ForwardedMessagesReachTheCurrentCameraFirst)
{
    CameraManagerService* cameras = StartManager();
    ASSERT_TRUE(cameras->SetCamera("Default"));
    for (const char* name : {"Input.BlimpViewPressed", "Camera.ToggleDistance", "GameLogic.EndTurn"})
        ASSERT_TRUE(Send(name));
    // One for each of the three messages: none is lost and none is passed on twice.
    EXPECT_EQ(Named("Default")->Forwarded, 3);
    // Reset is forwarded and resets the camera too.
    const int resets = Named("Default")->Resets;
    ASSERT_TRUE(Send("Camera.ResetPressed"));
    EXPECT_EQ(Named("Default")->Forwarded, 4);
    EXPECT_GT(Named("Default")->Resets, resets);
}

TEST_F(CameraManagerTest, TheStartOfATurnSelectsTheStartCameraAndReselectsDefaultOnlyForAnotherGrib)
{
    CameraManagerService* cameras = StartManager();
    SetText("Camera.StartOfTurnCamera", "Default");
    // The active index 2 differs from the last one, 1, so Default is selected and activated once.
    // The test sets both values itself before each message it wants a decision from.
    SetInt("ActiveGribIndex", 2);
    SetInt("LastActiveGribIndex", 1);
    ASSERT_TRUE(Send("GameLogic.Turn.Started"));
    EXPECT_STREQ(CurrentName(), "Default");
    EXPECT_EQ(Named("Default")->Activations, 1);
    // Both indexes are now 2 and Default is already the view, so the message must not restart it:
    // the activations stay at 1.
    SetInt("LastActiveGribIndex", 2);
    ASSERT_TRUE(Send("GameLogic.Turn.Started"));
    EXPECT_EQ(Named("Default")->Activations, 1);
    // Now 3 against 2: another Grib, so Default is activated a second time although it is already
    // current.
    SetInt("ActiveGribIndex", 3);
    ASSERT_TRUE(Send("GameLogic.Turn.Started"));
    EXPECT_EQ(Named("Default")->Activations, 2);
    // An unknown start camera keeps the view.
    SetText("Camera.StartOfTurnCamera", "Nowhere");
    ASSERT_TRUE(Send("GameLogic.Turn.Started"));
    EXPECT_STREQ(CurrentName(), "Default");
    EXPECT_EQ(cameras->GetCameraKind(), kCameraKindShoulder);
}

TEST_F(CameraManagerTest, AFlightStopsTheEntityCameraAndSelectsThePathCamera)
{
    CameraManagerService* cameras = StartManager();
    // Leaves a pending request of non-zero priority, so the 0 checked at the end shows that the
    // start of the flight dropped it.
    cameras->RequestTrackCamera("Data", 5);
    ASSERT_TRUE(Send("Camera.Path.Start"));
    EXPECT_EQ(cameras->GetCameraKind(), kCameraKindPathFlight);
    EXPECT_EQ(cameras->GetTrackRequest().Priority, 0);
}

TEST_F(CameraManagerTest, TheSpectatorViewComesAndGoesWithItsControl)
{
    CameraMessageNoter* noter = Noter({"Camera.GraphicalModeChanged"});
    CameraManagerService* cameras = StartManager();
    ASSERT_TRUE(Send("SpectateCam.BlimpViewPressed"));
    LogicalCamera* spectator = cameras->GetSpectatorCamera();
    ASSERT_NE(spectator, nullptr);
    // A second press while the view is open must not make another camera; the pointer is compared
    // to make sure it is the same object.
    ASSERT_TRUE(Send("SpectateCam.BlimpViewPressed"));
    EXPECT_EQ(cameras->GetSpectatorCamera(), spectator);
    EXPECT_EQ(cameras->GetViewingCamera(), spectator);
    ASSERT_TRUE(Send("SpectateCam.BlimpViewReleased"));
    EXPECT_EQ(cameras->GetSpectatorCamera(), nullptr);
    // One change for opening and one for closing. The repeated press in between changed nothing
    // and is not announced.
    EXPECT_EQ(noter->Count("Camera.GraphicalModeChanged"), 2u);
    // An entity camera is shown at once and names its entity in the data.
    cameras->StartSimpleCamera("ChaseData", 42);
    ASSERT_NE(cameras->GetEntityCamera(), nullptr);
    EXPECT_EQ(ZNDataIntOr("Camera.Entity.TaskId", 0), 42);
    EXPECT_EQ(cameras->GetCameraKind(), kCameraKindSimple);
}

TEST_F(CameraManagerTest, AnEntityCameraWithNoGribActiveAsksForNoGrib)
{
    // Between turns, after a death and at the end of the match no Grib is active.
    CameraManagerService* cameras = StartManager();
    // An index of -1 stands for no active Grib here. It is set before the entity camera is made,
    // so both the making and the step run without one.
    SetInt("ActiveGribIndex", -1);
    // Listens from before the camera is made until after the step. The text must stay empty, so
    // neither may look up a Grib by the index -1.
    ErrorReportCapture errors;
    cameras->StartSimpleCamera("ChaseData", 42);
    (void)cameras->Step(0);
    ASSERT_NE(cameras->GetEntityCamera(), nullptr);
    EXPECT_EQ(errors.Text(), "");
}

TEST_F(CameraManagerTest, TrackRequestsKeepTheHigherPriorityAndLiveForOneStep)
{
    CameraManagerService* cameras = StartManager();
    // An idle request has priority 1 and is taken because nothing is pending. The second one has
    // the same priority and does not replace it: the task stays 1.
    cameras->RequestTrackCameraIfIdle("Weak", 1);
    EXPECT_EQ(cameras->GetTrackRequest().Priority, 1);
    cameras->RequestTrackCameraIfIdle("Weaker", 2);
    EXPECT_EQ(cameras->GetTrackRequest().Task, 1);
    // A normal request has priority 2 and beats the idle one. The next has 2 as well and loses,
    // since only a higher priority replaces: the task stays 3.
    cameras->RequestTrackCamera("Strong", 3);
    EXPECT_EQ(cameras->GetTrackRequest().Priority, 2);
    cameras->RequestTrackCamera("Again", 4);
    EXPECT_EQ(cameras->GetTrackRequest().Task, 3);
    (void)cameras->Step(0);
    EXPECT_EQ(cameras->GetTrackRequest().Priority, 0);
    // Asked for again because the step has used up the earlier request; now StopEntityCamera alone
    // must clear it.
    cameras->RequestTrackCamera("Strong", 3);
    cameras->StopEntityCamera();
    EXPECT_EQ(cameras->GetTrackRequest().Priority, 0);
}

TEST_F(CameraManagerTest, TheManualCameraNeedsItsSwitchAndReportsItsOwnKind)
{
    MakeSceneCameras();
    CameraManagerService* cameras = StartManager();
    // The message is received, but without the switch in the application data it starts nothing.
    ASSERT_TRUE(Send("Input.ToggleManualCamera"));
    EXPECT_FALSE(cameras->IsManualCameraRunning());
    GetAppData()->ManualCamera = true;
    ASSERT_TRUE(Send("Input.ToggleManualCamera"));
    EXPECT_TRUE(cameras->IsManualCameraRunning());
    EXPECT_EQ(cameras->GetCameraKind(), kCameraKindManual);
    // No logical camera provides the view while the manual one runs, so callers of
    // GetViewingCamera have to expect null.
    EXPECT_EQ(cameras->GetViewingCamera(), nullptr);
    EXPECT_FALSE(cameras->IsOverviewView());
    // The manager leaves the world camera alone meanwhile; the match's cameras step on from the
    // recorded controls, and the match reads its own camera's kind.
    const XVector3 before = World()->GetPosition();
    ASSERT_TRUE(SendTwoInts("Camera.MouseMoved", 1, 1));
    (void)cameras->Step(0);
    EXPECT_EQ(World()->GetPosition(), before);
    // Orbit is stepped with the recorded movement even though it is not seen, and the sum is
    // cleared as usual; otherwise the movement would pile up until the manual camera is left.
    EXPECT_EQ(Named("Orbit")->LastMouseX, 1);
    EXPECT_EQ(cameras->GetCameraControls().MouseX, 0);
    EXPECT_EQ(cameras->GetLogicalCameraKind(), kCameraKindOrbit);
    ASSERT_TRUE(Send("Input.ToggleManualCamera"));
    EXPECT_FALSE(cameras->IsManualCameraRunning());
    EXPECT_EQ(cameras->GetCameraKind(), kCameraKindOrbit);
}

TEST_F(CameraManagerTest, WithoutADisplayTheCamerasStepAndNothingIsPlaced)
{
    CameraMessageNoter* noter = Noter({"Camera.HasUpdated"});
    // MakeSceneCameras is not called here, which is what leaves the manager without a display.
    CameraManagerService* cameras = StartManager();
    for (uint32_t t = 0; t <= 100; t += 20)
        Pass(t);
    EXPECT_GT(Named("Orbit")->Steps, 0);
    // The message tells of a placed world camera, and none was placed, although Orbit has stepped.
    EXPECT_EQ(noter->Count("Camera.HasUpdated"), 0u);
    EXPECT_FLOAT_EQ(cameras->GetZoomRatio(), 1.0f);
    // The logical eye is there without a display: what the match sees is the same everywhere.
    ASSERT_NE(cameras->GetLogicalEye(), nullptr);
    EXPECT_EQ(cameras->GetLogicalEye()->GetPosition(), cameras->GetCurrentCamera()->Position);
    // Nothing is checked after these calls: an index of 0, one below the range and one far above
    // it must simply return when there is no display.
    cameras->TrackFlyingGrib(0);
    cameras->TrackFlyingGrib(-1);
    cameras->TrackFlyingGrib(1000);
}

// A model's graph as the weapons hand it over: a root moved by a matrix core, the camera under it.
struct SceneCameraModel
{
    SceneCameraModel()
    {
        Move = static_cast<XMatrix*>(XMatrix::sClass.CreateInstance());
        // The camera itself is given no position, so where the view ends up comes from this matrix
        // alone. The test moves the model later by changing it.
        Move->m_Matrix.SetTranslation(5, 6, 7);
        Root = static_cast<XGroup*>(XGroup::sClass.CreateInstance());
        Root->SetCore(Move.Get());
        Camera = static_cast<XSceneCamera*>(XSceneCamera::sClass.CreateInstance());
        // These values decide the frustum that is checked once the manager looks through this
        // camera.
        Camera->m_Aperture[0] = 1.0f;
        Camera->m_Aperture[1] = 0.75f;
        Camera->m_FocalLength = 35.0f;
        Camera->m_NearClip = 1.0f;
        Camera->m_FarClip = 1000.0f;
        EXPECT_EQ(Root->AddChild(Camera.Get()), S_OK);
    }
    // Sends the camera first and the root second, both as XUnknown, the type the message carries.
    // The receiver therefore has to find out for itself whether the first really is a scene
    // camera.
    bool Follow()
    {
        MessageNameHandle handle("Camera.FollowSceneCam");
        return ZNBroadcastMessage<FollowSceneCamMessage>(handle, static_cast<XUnknown*>(Camera.Get()),
                                                         static_cast<XUnknown*>(Root.Get()));
    }
    ZefPtr<XMatrix> Move;
    ZefPtr<XGroup> Root;
    ZefPtr<XSceneCamera> Camera;
};

// Runs the hook that the manager installs, as a frame would. A failed ASSERT leaves only this
// helper, not the test that called it.
void UpdateSceneCameraOfFrame()
{
    ASSERT_NE(ZNGetFlowHooks().UpdateCameraSharedState, nullptr) << "the manager runs the per-frame update";
    ZNGetFlowHooks().UpdateCameraSharedState();
}

TEST_F(CameraManagerTest, AModelsSceneCameraHoldsTheViewEachFrameUntilItIsLetGo)
{
    MakeSceneCameras();
    CameraMessageNoter* noter = Noter({"Camera.GraphicalModeChanged", "Camera.HasUpdated"});
    CameraManagerService* cameras = StartManager();
    SceneCameraModel model;
    ASSERT_TRUE(model.Follow());
    ASSERT_NE(cameras->GetSceneFollower(), nullptr);
    // Compares the node itself, since a follower for some other camera would also be non-null.
    EXPECT_EQ(cameras->GetSceneFollower()->GetCameraNode(), model.Camera.Get());
    // The model's camera is this machine's view only: the match's named camera stays, steps on and
    // can be chosen, but does not place the view meanwhile.
    EXPECT_STREQ(CurrentName(), "Orbit");
    EXPECT_EQ(noter->Count("Camera.GraphicalModeChanged"), 1u);
    EXPECT_TRUE(cameras->SetCamera("Default"));
    // Null although a named camera has just been selected: while a model is followed, no logical
    // camera provides the view.
    EXPECT_EQ(cameras->GetViewingCamera(), nullptr);
    const XVector3 placed = World()->GetPosition();
    (void)cameras->Step(0);
    EXPECT_EQ(World()->GetPosition(), placed);
    // Default was only selected a moment ago and this is its first step, so the logical cameras
    // run on behind the model's view.
    EXPECT_EQ(Named("Default")->Steps, 1);
    // While a model is followed, the logic step does not announce an update; the frame update
    // below does.
    EXPECT_EQ(noter->Count("Camera.HasUpdated"), 0u);

    // Each frame the world camera looks through the model's camera, wherever the model went.
    UpdateSceneCameraOfFrame();
    // Half the aperture over the focal length, times the near distance: with the width of 1 taken
    // in inches and the 35 in millimetres, 0.5 x 25.4 / 35 x 1 = 0.3629.
    EXPECT_NEAR(World()->GetFrustum().Right, 0.3629f, 1e-4f);
    EXPECT_EQ(World()->GetFrustum().Far, 1000.0f);
    // Elements 12 and 14 of the inverse view matrix are the x and z of the eye, here the root's
    // translation of 5 and 7.
    EXPECT_EQ(World()->GetInverseViewMatrix().m[12], 5.0f);
    EXPECT_EQ(World()->GetInverseViewMatrix().m[14], 7.0f);
    model.Move->m_Matrix.SetTranslation(-3, 6, 7);
    UpdateSceneCameraOfFrame();
    EXPECT_EQ(World()->GetInverseViewMatrix().m[12], -3.0f);
    // One for each of the two frame updates.
    EXPECT_EQ(noter->Count("Camera.HasUpdated"), 2u);

    // A bare or numbered message names no scene camera: the follower stays.
    SceneCameraFollower* follower = cameras->GetSceneFollower();
    {
        InfoLogCapture log;
        ASSERT_TRUE(SendInt("Camera.FollowSceneCam", 12345));
        ASSERT_TRUE(Send("Camera.FollowSceneCam"));
        MessageNameHandle handle("Camera.FollowSceneCam");
        // The message has the right form, but its first object is the group and not a scene
        // camera, so it must be refused by type.
        ASSERT_TRUE(ZNBroadcastMessage<FollowSceneCamMessage>(handle, static_cast<XUnknown*>(model.Root.Get()),
                                                              static_cast<XUnknown*>(model.Root.Get())));
    }
    EXPECT_EQ(cameras->GetSceneFollower(), follower);
    // A second model replaces the first at once.
    SceneCameraModel second;
    ASSERT_TRUE(second.Follow());
    EXPECT_EQ(cameras->GetSceneFollower()->GetCameraNode(), second.Camera.Get());
    // Replacing one model by another counts as a single change, not as a stop followed by a start.
    EXPECT_EQ(noter->Count("Camera.GraphicalModeChanged"), 2u);

    ASSERT_TRUE(Send("Camera.StopFollowingSceneCam"));
    EXPECT_EQ(cameras->GetSceneFollower(), nullptr);
    EXPECT_EQ(noter->Count("Camera.GraphicalModeChanged"), 3u);
    ASSERT_TRUE(Send("Camera.StopFollowingSceneCam"));
    EXPECT_EQ(noter->Count("Camera.GraphicalModeChanged"), 3u) << "nothing to let go";
    UpdateSceneCameraOfFrame();
    // With nothing followed, the hook may still be called but must neither place nor announce
    // anything.
    EXPECT_EQ(noter->Count("Camera.HasUpdated"), 2u);
    EXPECT_TRUE(cameras->SetCamera("Orbit"));

    // A model still followed when the match ends is let go with the manager.
    ASSERT_TRUE(model.Follow());
    StopManager();
    // The hook is a plain function pointer outside the manager. If it stayed set after the stop,
    // the next frame would call into a manager that is gone.
    EXPECT_EQ(ZNGetFlowHooks().UpdateCameraSharedState, nullptr);
}

TEST_F(CameraManagerTest, AFollowedSceneCameraIsReportedAsItsOwnKindAboveEveryOtherButTheManualCamera)
{
    MakeSceneCameras();
    CameraManagerService* cameras = StartManager();
    ASSERT_TRUE(cameras->SetCamera("Default"));
    ZNCameraDirector* director = ZNGetCameraDirector();
    ASSERT_NE(director, nullptr);
    EXPECT_EQ(director->GetCurrentCameraKind(), kCameraKindShoulder);
    SceneCameraModel model;
    ASSERT_TRUE(model.Follow());
    // The view reports the model's camera; the match (walking, the jetpack, the computer players)
    // asks through the director and keeps reading its own camera, the same on every machine.
    EXPECT_EQ(cameras->GetCameraKind(), kCameraKindSceneCamera);
    // The two questions must stay apart: if the director reported the model's camera, the match
    // would depend on what one machine happens to show.
    EXPECT_EQ(director->GetCurrentCameraKind(), kCameraKindShoulder);
    EXPECT_FALSE(cameras->IsBlimpView());
    EXPECT_FALSE(cameras->IsOverviewView());
    // A spectator view or an entity camera opened meanwhile does not take the report back.
    ASSERT_TRUE(Send("SpectateCam.BlimpViewPressed"));
    // Both views are open at once here, so each could wrongly take over the report from the
    // model's camera.
    cameras->StartChaseCamera("Chase", 1);
    EXPECT_EQ(cameras->GetCameraKind(), kCameraKindSceneCamera);
    GetAppData()->ManualCamera = true;
    ASSERT_TRUE(Send("Input.ToggleManualCamera"));
    EXPECT_EQ(cameras->GetCameraKind(), kCameraKindManual);
    ASSERT_TRUE(Send("Input.ToggleManualCamera"));
    // The views are closed one after another, and only when the model is let go as well does the
    // report return to Default's kind.
    ASSERT_TRUE(Send("SpectateCam.BlimpViewReleased"));
    cameras->StopEntityCamera();
    ASSERT_TRUE(Send("Camera.StopFollowingSceneCam"));
    EXPECT_EQ(cameras->GetCameraKind(), kCameraKindShoulder);
}

TEST_F(CameraManagerTest, HoldsTheCameraTelnetScreenWhileItLives)
{
    // The console runs before the manager starts, so that the manager can register its screen on
    // starting.
    ASSERT_TRUE(ZefTelnetStartAt(0x0100007Fu, 0));
    StartManager();
    // Slots count from 0, and a new screen gets 1 because the manager has taken 0. After the stop,
    // "again" gets 0 while "next" still holds 1.
    EXPECT_EQ(ZefTelnetRegisterScreen("next"), 1) << "the manager holds the first slot";
    StopManager();
    EXPECT_EQ(ZefTelnetRegisterScreen("again"), 0) << "the clean-up gave the slot back";
    ZefTelnetStop();
}

struct TargetCase
{
    const char* Name;
    const char* Message;
    XVector3 Position, Target;
    // Both are the values expected in the application data after the message, not inputs.
    int32_t HasTarget;
    int32_t WaterTarget;
};

class CameraManagerTargets : public CameraManagerTest, public ::testing::WithParamInterface<TargetCase>
{
};

TEST_P(CameraManagerTargets, TurnTheViewIntoTheWeaponsTargets)
{
    const TargetCase& c = GetParam();
    CameraManagerService* cameras = StartManager();
    LogicalCamera* orbit = cameras->GetCurrentCamera();
    // The pose is set directly and no step follows, so the x + 1 of the test camera does not shift
    // the line of sight.
    orbit->Position = c.Position;
    orbit->Target = c.Target;
    // Seven is a value no case expects, so a message that leaves the entry unwritten fails and
    // cannot pass on an old value.
    SetInt("Airstrike.HasTarget", 7);
    ASSERT_TRUE(Send(c.Message));
    EXPECT_EQ(ZNDataIntOr("Airstrike.HasTarget", -1), c.HasTarget);
    EXPECT_EQ(ZNDataIntOr("Airstrike.WaterTarget", -1), c.WaterTarget);
}

const float kNoNumber = std::numeric_limits<float>::quiet_NaN();
// From (0, 100, 0) towards (0, 50, 50) the line drops as fast as it advances and meets the water
// at z = 100. The line that is too far drops only 0.01 in 1,000,000 and would need about 10,000
// times that to fall by 100; the water is still met, hence WaterTarget 1 with HasTarget 0.
const TargetCase kTargetCases[] = {
    // Over the water, inside the land's reach: a water target.
    {"AirstrikeOnTheWater", "Airstrike.UpdateInfo", {0, 100, 0}, {0, 50, 50}, 1, 1},
    {"AirstrikeAtTheSky", "Airstrike.UpdateInfo", {0, 100, 0}, {0, 150, 50}, 0, 0},
    // The water point more than eight land radii away across: no target.
    {"AirstrikeTooFar", "Airstrike.UpdateInfo", {0, 100, 0}, {1000000, 99.99f, 0}, 0, 1},
    {"TeleportOnTheWater", "Teleport.UpdateTargettingInfo", {0, 100, 0}, {0, 50, 50}, 1, 1},
    // The rope looks for land only, and there is none.
    {"NinjaRopeWithoutLand", "NinjaRope.UpdateTargettingInfo", {0, 100, 0}, {0, 50, 50}, 0, 0},
    // A view without a direction, or without a number, aims at nothing.
    {"ZeroLengthView", "Airstrike.UpdateInfo", {5, 5, 5}, {5, 5, 5}, 0, 0},
    {"NotANumberTarget", "Airstrike.UpdateInfo", {5, 5, 5}, {kNoNumber, 0, 0}, 0, 0},
};
INSTANTIATE_TEST_SUITE_P(Views, CameraManagerTargets, ::testing::ValuesIn(kTargetCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A weapon world whose active Grib is played by the computer.
class ComputerPlayedWorld : public WeaponWorld
{
public:
    // This answer is what makes the manager take the strike from the AIStrike values and not from
    // the view.
    bool IsActiveGribAIControlled() override { return true; }
};

TEST_F(CameraManagerTest, AComputersAirstrikeIsItsOwnPointAndRunNotTheViewsLine)
{
    CameraManagerService* cameras = StartManager();
    // The view looks along a line that meets the water far from the computer's choice.
    cameras->GetCurrentCamera()->Position = {0, 100, 0};
    // This line would give the point (0, 0, 100), well away from the computer's (30, 5, -40), so
    // the two sources cannot be confused.
    cameras->GetCurrentCamera()->Target = {0, 50, 50};
    SetVector("AIStrike.TargetPoint", {30, 5, -40});
    // Given with length 2 on purpose: the run computed from the results below has length 1, so the
    // length of the input must not carry through.
    SetVector("AIStrike.Direction", {0, 0, -2});
    ComputerPlayedWorld computer;
    SetWeaponWorld(&computer);
    SetInt("Airstrike.HasTarget", 0);
    // The result is kept and checked later, because a failing ASSERT here would leave the test
    // with the weapon world still pointing at a local object.
    const bool sent = Send("Airstrike.UpdateInfo");
    SetWeaponWorld(nullptr);
    ASSERT_TRUE(sent);
    XVector3 point{}, direction{}, up{};
    ASSERT_EQ(ZNGetDataVector("Airstrike.TargetPoint", &point), S_OK);
    ASSERT_EQ(ZNGetDataVector("Airstrike.Direction", &direction), S_OK);
    ASSERT_EQ(ZNGetDataVector("Airstrike.UpVector", &up), S_OK);
    EXPECT_EQ(point, (XVector3{30, 5, -40}));
    EXPECT_EQ(ZNDataIntOr("Airstrike.HasTarget", -1), 1);
    // The bomber flies along the view direction x up: the computer's run.
    EXPECT_TRUE(XVector3::Cross(direction, up).IsNear({0, 0, -1}, 1e-6f));
}

TEST_F(CameraManagerTest, ANinjaRopeWithoutTargetLeavesTheAirstrikeValuesAlone)
{
    CameraManagerService* cameras = StartManager();
    cameras->GetCurrentCamera()->Position = {0, 100, 0};
    cameras->GetCurrentCamera()->Target = {0, 50, 50};
    ASSERT_TRUE(Send("NinjaRope.UpdateTargettingInfo"));
    XVector3 v{};
    ASSERT_EQ(ZNGetDataVector("Airstrike.TargetPoint", &v), S_OK);
    // This is what the entry held before the message. The rope shares the targeting with the
    // airstrike, and without a target it must not write its own point over it.
    EXPECT_EQ(v, (XVector3{9, 9, 9}));
    ASSERT_TRUE(Send("Airstrike.UpdateInfo"));
    ASSERT_EQ(ZNGetDataVector("Airstrike.Direction", &v), S_OK);
    // The view (0, -50, 50) scaled to length one: 50 / 70.71 = 0.7071.
    EXPECT_TRUE(v.IsNear({0.0f, -0.70710678f, 0.70710678f}, 1e-5f));
    ASSERT_EQ(ZNGetDataVector("Airstrike.TargetPoint", &v), S_OK);
    // The line reaches height 0 after dropping 100, at z = 100. The tolerance of half a unit
    // leaves room for a point that is searched for along the line and not solved exactly.
    EXPECT_TRUE(v.IsNear({0.0f, 0.0f, 100.0f}, 0.5f)) << v.x << " " << v.y << " " << v.z;
}

} // namespace

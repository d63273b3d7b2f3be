// The turn cameras: the shoulder camera follows the active Grib within its distance and pitch
// limits, opens the input groups of a normal turn (the jetpack-ground camera swaps fire for
// utility fire), keeps the close or long shot in the team's record, starts a hot-seat turn in
// the long shot, holds a drowning Grib's subject at the drowning height and stands still without
// an active Grib. The chase camera takes the record the request names.
#include "tests/code/brantle/graphics/CameraTestSupport.h"

#include "code/brantle/camera/CameraKind.h"
#include "code/brantle/camera/ChaseCamera.h"
#include "code/brantle/camera/DefaultCam.h"
#include "code/brantle/camera/LogicalCameraClasses.h"
#include "code/brantle/camera/ShoulderCamera.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/world/ChaseCameraPropertiesContainer.h"
#include "code/brantle/weapons/LogicalWeaponManagerService.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Tests for the turn cameras and the chase camera, all starting from team 0 with one Grib in slot
// 0 as the active one. Some tests build a camera and feed it records and controls through Update;
// the others go between StartManager and StopManager, where switches and messages reach the camera
// through m_Cameras. Expectations are read back from the camera or from the team's record, so each
// test writes its values before the activation or update that has to see them.
class TurnCameraTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        SetInt("CurrentTeamIndex", 0);
        SetInt("HotSeatTimeRemaining", 0);
        SetFloat("Grib.Drown.HeightOffset", 10.0f);
        PlaceGrib({300.0f, 40.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
        SetInt("ActiveGribIndex", 0);
    }
    void TearDown() override
    {
        // This flag is a global that outlives the fixture. The fire-group test can end with it at
        // 1, which would change the groups opened in later tests.
        g_bUtilityFireActive = 0;
        CameraTest::TearDown();
    }
    // Writes slot 0 whatever ActiveGribIndex says, so a test can move this Grib while the camera
    // is told to follow another slot or none. The ASSERT leaves only this helper: the calling test
    // runs on after a failure.
    void PlaceGrib(const XVector3& position, const XVector3& velocity)
    {
        GameDataWriteHandle handle;
        GribDataContainer* grib = ZNGetGribDataForWrite(0, &handle);
        ASSERT_NE(grib, nullptr);
        grib->m_Active = true;
        grib->m_Position = position;
        grib->m_Velocity = velocity;
        handle.EndEdit();
    }
    // 0 stands for the close-up and 1 for the long shot, as the toggle test pairs them with the
    // camera's distances.
    int32_t TeamDistanceKind() { return int32_t(ZNGetTeamData(0)->GetDefaultCameraDistance()); }
};

// Both kinds are noted in one list, so the order of openings and closings is checked together.
const std::vector<std::string> kGroupMessages = {"Input.EnableGroup", "Input.DisableGroup"};

TEST_F(TurnCameraTest, TheShoulderCameraFollowsTheActiveGribWithinItsLimits)
{
    ShoulderCamera camera("Default", kCameraKindShoulder);
    camera.Activate();
    const OccludingCameraTuning& t = camera.GetTuning();
    EXPECT_EQ(camera.GetDefaultDistance(), ShoulderCamera::kCloseupDistance);
    CameraControlState controls;
    // Unsigned subtraction wraps to 4294966296. Taken from a clock of 0 it gives an age of 1000,
    // so the last mouse movement lies in the past and not at the very start.
    controls.LastMouseTime = 0u - 1000u;
    XVector3 grib{300.0f, 40.0f, 0.0f};
    // The Grib walks from x 300 to 500 and from z 0 to 100. The limits are checked at every step,
    // not just once the camera has settled.
    for (int step = 0; step < 400; ++step) {
        grib.x += 0.5f;
        grib.z += 0.25f;
        PlaceGrib(grib, {0.5f, 0.0f, 0.25f});
        camera.Update(0.02f, &controls);
        // Exact comparison works because the subject is the record's position without smoothing,
        // and steps of 0.5 and 0.25 add up here without rounding.
        ASSERT_EQ(camera.GetSubjectPosition(), grib);
        const float distance = (camera.Position - grib).Length();
        ASSERT_GE(distance, t.MinZoomDist - 0.01f) << step;
        ASSERT_LE(distance, ShoulderCamera::kCloseupDistance + 0.01f) << step;
        ASSERT_GE(camera.GetPitch(), t.MinHeight) << step;
        ASSERT_LE(camera.GetPitch(), t.MaxHeight) << step;
        // The view looks just above the Grib, a little ahead of where it walks.
        ASSERT_LE((camera.Target - grib).Length(), t.MaxLkAheadDist + t.MaxLookAboveObj) << step;
    }
    // During the walk the distance may lie anywhere between the limits; by its end the camera must
    // have settled near the close-up distance.
    EXPECT_NEAR((camera.Position - grib).Length(), ShoulderCamera::kCloseupDistance, 0.5f);
    EXPECT_GT(camera.Target.x, grib.x);
    EXPECT_GT(camera.Target.y, grib.y);
}

TEST_F(TurnCameraTest, ActivationOpensTheTurnGroupsAndTheJetpackGroundCameraSwapsFire)
{
    struct Case
    {
        const char* Name;
        bool JetpackGround;
        bool UtilityFire;
        std::vector<std::string> Texts;
    };
    const std::vector<std::string> turn = {"GribAiming",    "GribMoving", "CameraSelect", "GribFirstPersonAiming",
                                           "UtilityGirder", "GribRoping", "Flying"};
    // Builds an expected list as front, then the seven turn groups, then back. It captures turn by
    // reference, which is fine while both live in this test.
    auto with = [&turn](std::vector<std::string> front, std::vector<std::string> back) {
        front.insert(front.end(), turn.begin(), turn.end());
        front.insert(front.end(), back.begin(), back.end());
        return front;
    };
    const Case cases[] = {
        {"Default", false, false, with({"Fire"}, {})},
        {"DefaultInUtilityFire", false, true, with({}, {})},
        {"JetpackGround", true, false, with({"Fire"}, {"UtilityFire", "Fire"})},
        {"JetpackGroundInUtilityFire", true, true, with({}, {"UtilityFire", "Fire"})},
    };
    for (const Case& c : cases) {
        // Set before the camera is made and activated, since it decides whether "Fire" leads the
        // list.
        g_bUtilityFireActive = c.UtilityFire ? 1 : 0;
        // A fresh noter for each case, made before Activate so that it hears the messages and
        // holds none from the case before.
        CameraMessageNoter* noter = Noter(kGroupMessages);
        std::unique_ptr<LogicalCamera> camera(c.JetpackGround ? MakeDefaultCam("Jetpack Ground", 18)
                                                              : MakeShoulderCamera("Default", 2));
        camera->Activate();
        EXPECT_EQ(noter->m_Texts, c.Texts) << c.Name;
        // Four of the messages close a group, and the jetpack-ground camera closes one more.
        // "Default" has 8 texts, so 4 open; "JetpackGround" has 10, so 10 - 4 - 1 = 5 open.
        const size_t opened = c.Texts.size() - 4 - (c.JetpackGround ? 1 : 0);
        EXPECT_EQ(noter->Count("Input.EnableGroup"), opened) << c.Name;
        (void)noter->RemoveTask(); // gone already: nothing to remove
    }
}

TEST_F(TurnCameraTest, TheDistanceToggleIsKeptInTheTeamRecordAndHotSeatTurnsStartInTheLongShot)
{
    StartManager();
    ASSERT_TRUE(m_Cameras->SetCamera("Default"));
    // This pointer is used again after the trip to "Orbit" below, so the test also relies on the
    // manager keeping the same camera object across switches.
    auto* camera = dynamic_cast<ShoulderCamera*>(m_Cameras->GetCurrentCamera());
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(TeamDistanceKind(), 0);
    ASSERT_TRUE(Send("Camera.ToggleDistance"));
    EXPECT_EQ(TeamDistanceKind(), 1);
    EXPECT_EQ(camera->GetDefaultDistance(), ShoulderCamera::kLongshotDistance);
    ASSERT_TRUE(Send("Camera.ToggleDistance"));
    EXPECT_EQ(TeamDistanceKind(), 0);
    EXPECT_EQ(camera->GetDefaultDistance(), ShoulderCamera::kCloseupDistance);
    // The mouse wheel: out for the long shot, in for the close-up.
    CameraControlState controls;
    controls.Zoom = -1;
    camera->HandleUserInput(0.02f, &controls);
    EXPECT_EQ(TeamDistanceKind(), 1);
    // A wheel value of 2 still means just the close-up: the size of the step does not matter, only
    // its sign.
    controls.Zoom = 2;
    camera->HandleUserInput(0.02f, &controls);
    EXPECT_EQ(TeamDistanceKind(), 0);
    // Without a current team nothing changes.
    SetInt("CurrentTeamIndex", -1);
    ASSERT_TRUE(Send("Camera.ToggleDistance"));
    // The record holds the close-up, so only a request for the long shot can show that the wheel
    // is ignored.
    controls.Zoom = -1;
    camera->HandleUserInput(0.02f, &controls);
    EXPECT_EQ(TeamDistanceKind(), 0);
    EXPECT_EQ(camera->GetDefaultDistance(), ShoulderCamera::kCloseupDistance);
    // A hot-seat turn starts in the long shot without touching the record; the time-out restores it.
    SetInt("CurrentTeamIndex", 0);
    SetInt("HotSeatTimeRemaining", 5);
    // Leaving for "Orbit" makes the next call a real switch, so the shoulder camera is activated
    // again, now with hot-seat time remaining.
    ASSERT_TRUE(m_Cameras->SetCamera("Orbit"));
    ASSERT_TRUE(m_Cameras->SetCamera("Default"));
    EXPECT_EQ(camera->GetDefaultDistance(), ShoulderCamera::kLongshotDistance);
    // The current distance is already the long shot before any update, so the turn starts there
    // instead of easing out to it.
    EXPECT_EQ(camera->GetCurrentDistance(), ShoulderCamera::kLongshotDistance);
    EXPECT_EQ(TeamDistanceKind(), 0);
    ASSERT_TRUE(Send("Timer.HotSeatTimedOut"));
    EXPECT_EQ(camera->GetDefaultDistance(), ShoulderCamera::kCloseupDistance);
    StopManager();
}

// Covers the subject's two special cases: a Grib below the water, whose height is replaced, and a
// missing or unusable Grib, for which the last subject is kept.
TEST_F(TurnCameraTest, ADrowningGribIsHeldAtTheDrowningHeightAndNoGribLeavesTheSubject)
{
    ShoulderCamera camera("Default", kCameraKindShoulder);
    camera.Activate();
    CameraControlState controls;
    PlaceGrib({10.0f, -30.0f, 5.0f}, {3.0f, -4.0f, 0.0f});
    for (int step = 0; step < 5; ++step)
        camera.Update(0.02f, &controls);
    // Water at 0, drowning offset 10: the subject stays at -10 and looks nowhere ahead.
    EXPECT_EQ(camera.GetSubjectPosition(), (XVector3{10.0f, -10.0f, 5.0f}));
    // The velocity of (3, -4, 0) would give a look-ahead for a walking Grib, so zero here comes
    // from the drowning case.
    EXPECT_EQ(camera.GetLookAhead(), (XVector3{0.0f, 0.0f, 0.0f}));
    // The camera and its look-at stay above the water.
    EXPECT_GE(camera.Position.y, 5.0f);
    EXPECT_GE(camera.Target.y, 5.0f);
    // No active Grib, or one whose record has no numbers: the subject stays.
    for (int32_t slot : {-1, 16}) {
        SetInt("ActiveGribIndex", slot);
        // The record in slot 0 moves far away and above the water. A camera that fell back to slot
        // 0 would show (500, 80, 0) as its subject.
        PlaceGrib({500.0f, 80.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
        camera.Update(0.02f, &controls);
        EXPECT_EQ(camera.GetSubjectPosition(), (XVector3{10.0f, -10.0f, 5.0f})) << slot;
    }
    SetInt("ActiveGribIndex", 0);
    // Only x is not a number, yet the valid y of 80 must not be taken either: the position is
    // refused as a whole.
    PlaceGrib({std::nanf(""), 80.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    camera.Update(0.02f, &controls);
    EXPECT_EQ(camera.GetSubjectPosition(), (XVector3{10.0f, -10.0f, 5.0f}));
    EXPECT_TRUE(std::isfinite(camera.Position.x) && std::isfinite(camera.Target.x));
}

TEST_F(TurnCameraTest, TheManagerMakesTheTurnCamerasAndTheFirstPersonViewNeedsAGrib)
{
    EXPECT_TRUE(HasLogicalCameraMaker("Default"));
    EXPECT_TRUE(HasLogicalCameraMaker("Jetpack Ground"));
    StartManager();
    EXPECT_NE(dynamic_cast<ShoulderCamera*>(m_Cameras->FindNamedCamera("Default")), nullptr);
    EXPECT_NE(dynamic_cast<DefaultCam*>(m_Cameras->FindNamedCamera("Jetpack Ground")), nullptr);
    ASSERT_TRUE(m_Cameras->SetCamera("Default"));
    // The message is still delivered without an active Grib, but the view must stay on the
    // shoulder camera.
    SetInt("ActiveGribIndex", -1);
    ASSERT_TRUE(Send("Input.FirstPersonPressed"));
    EXPECT_EQ(m_Cameras->GetCameraKind(), kCameraKindShoulder);
    SetInt("ActiveGribIndex", 0);
    ASSERT_TRUE(Send("Input.FirstPersonPressed"));
    EXPECT_EQ(m_Cameras->GetCameraKind(), kCameraKindHead);
    // The press before left the head camera in place; going back lets the blimp view be entered
    // from a turn camera.
    ASSERT_TRUE(m_Cameras->SetCamera("Default"));
    ASSERT_TRUE(Send("Input.BlimpViewPressed"));
    EXPECT_EQ(m_Cameras->GetCameraKind(), kCameraKindBlimp);
    StopManager();
}

TEST_F(TurnCameraTest, APreviousViewWithoutAHeadingKeepsTheResetYawAndOneWithAHeadingIsContinued)
{
    struct Case
    {
        const char* Name;
        // Only x and z give a heading, which is why a view straight down counts as having none
        // despite its length of 100.
        XVector3 PreviousOffset; // the previous camera's target minus its position
        // The expected yaw is the heading, measured from +z toward +x, plus pi. Along +x the
        // heading is pi / 2, giving 3 pi / 2; against z it is pi, giving 2 pi. Along z it is 0,
        // which gives the same pi as the reset.
        float Yaw;
    };
    const float pi = 3.14159265f;
    const Case cases[] = {
        {"StraightDown", {0.0f, -100.0f, 0.0f}, pi},
        {"NoDirection", {0.0f, 0.0f, 0.0f}, pi},
        {"NotANumber", {std::nanf(""), 0.0f, 1.0f}, pi},
        // Looking along +x: the camera goes to the -x side of the Grib, yaw 3 pi / 2.
        {"AlongX", {50.0f, -10.0f, 0.0f}, 1.5f * pi},
        {"AlongZ", {0.0f, -10.0f, 50.0f}, pi},
        {"AgainstZ", {0.0f, -10.0f, -50.0f}, 2.0f * pi},
    };
    StartManager();
    for (const Case& c : cases) {
        LogicalCamera* orbit = m_Cameras->FindNamedCamera("Orbit");
        ASSERT_NE(orbit, nullptr);
        ASSERT_TRUE(m_Cameras->SetCamera("Orbit"));
        // Placed after the switch to "Orbit" and with no step before the switch to "Default", so
        // the shoulder camera finds exactly this view as the previous one.
        orbit->Position = {0.0f, 300.0f, 0.0f};
        orbit->Target = orbit->Position + c.PreviousOffset;
        ASSERT_TRUE(m_Cameras->SetCamera("Default")) << c.Name;
        auto* camera = dynamic_cast<ShoulderCamera*>(m_Cameras->GetCurrentCamera());
        ASSERT_NE(camera, nullptr);
        EXPECT_NEAR(camera->GetYaw(), c.Yaw, 1e-4f) << c.Name;
        // A bad previous view could also show up later through the camera's movement, so a few
        // steps run before the positions are checked.
        for (int step = 0; step < 5; ++step)
            (void)m_Cameras->Step(0);
        EXPECT_TRUE(std::isfinite(camera->Position.x) && std::isfinite(camera->Target.y)) << c.Name;
    }
    StopManager();
}

TEST_F(TurnCameraTest, TheChaseCameraTakesItsRecordFromTheRequestAndStandsStillWithoutAPayload)
{
    ZefPtr<ChaseCameraPropertiesContainer> tuned = NewRecord<ChaseCameraPropertiesContainer>();
    // The record is filled before it is added, because the manager keeps its own copy.
    tuned->SetDistFromObject(77.0f);
    tuned->SetMaxHeight(1.0f);
    ASSERT_EQ(
        m_Manager->AddResource(XString("TunedChaseCamera"), static_cast<XContainer*>(tuned.Get()), kMatchSection, 0),
        S_OK);
    StartManager();
    // The noter lends a valid task id of the wrong type, which tests more than an id that finds
    // nothing.
    CameraMessageNoter* noter = Noter({"Camera.HasUpdated"});
    // The entity followed is a task that is no payload: the camera stands where it started.
    m_Cameras->StartChaseCamera("TunedChaseCamera", noter->GetTaskId());
    auto* chase = dynamic_cast<ChaseCamera*>(m_Cameras->GetEntityCamera());
    ASSERT_NE(chase, nullptr);
    EXPECT_EQ(chase->GetKind(), kCameraKindChase);
    EXPECT_EQ(chase->GetEntity(), noter->GetTaskId());
    EXPECT_TRUE(chase->HasProperties());
    EXPECT_EQ(chase->GetDefaultDistance(), 77.0f);
    // Taken after the start and compared exactly after 20 steps, so even a slow drift would fail.
    const XVector3 subject = chase->GetSubjectPosition();
    for (int step = 0; step < 20; ++step)
        (void)m_Cameras->Step(0);
    EXPECT_EQ(chase->GetSubjectPosition(), subject);
    EXPECT_LE(chase->GetPitch(), 1.0f);
    EXPECT_TRUE(std::isfinite(chase->Position.x) && std::isfinite(chase->Target.x));
    // A request naming no record keeps the built-in tuning.
    m_Cameras->StartChaseCamera("NoSuchChaseCamera", kNoTask);
    // Fetched again because the second request may have put another camera in place of the first.
    chase = dynamic_cast<ChaseCamera*>(m_Cameras->GetEntityCamera());
    ASSERT_NE(chase, nullptr);
    // The record of the first request must not carry over to one whose name finds nothing.
    EXPECT_FALSE(chase->HasProperties());
    StopManager();
}

} // namespace

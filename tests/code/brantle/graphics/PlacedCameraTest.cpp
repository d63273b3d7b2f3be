// The cameras that place themselves directly: the first-person view from the Grib's eyes (with
// the gun's wobble, the sniper zoom and the drowning freeze), the jetpack's camera on a stick
// within its pitch limits, the fly camera behind a steered payload and its hold after the
// explosion, the lagging fall camera and the orbit round the land. Each opens its input groups;
// hostile records leave poses of numbers.
#include "tests/code/brantle/graphics/CameraTestSupport.h"

#include "code/brantle/camera/CameraKind.h"
#include "code/brantle/camera/FallCamera.h"
#include "code/brantle/camera/FlyCam.h"
#include "code/brantle/camera/HeadCamera.h"
#include "code/brantle/camera/JetpackCamera.h"
#include "code/brantle/camera/LogicalCameraClasses.h"
#include "code/brantle/camera/OrbitCamera.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/world/FlyCameraPropertiesContainer.h"
#include "code/brantle/land/TrajectoryHelpers.h"
#include "code/brantle/weapons/FlyingPayloadLogicEntity.h"
#include "code/brantle/weapons/GunWeaponLogicEntity.h"
#include "code/brantle/weapons/LogicalWeaponManagerService.h"
#include "engine/runtime/math/ZefDetMath.h"

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Quiet NaN for values that hold no number. It compares unequal to everything, itself included, so
// the tests that feed it in check the result with isfinite or against a pose saved beforehand.
constexpr float kPlacedNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kPlacedPi = std::numbers::pi_v<float>;

// A steered payload that stands where the test puts it, facing the way the test says.
class StandingFlyer : public FlyingPayloadLogicEntity
{
    // The axes come from the inherited GetOrientation, which the test feeds through SetDirection.
    // Place and facing are therefore set separately: m_At directly, the direction by the setter.
    ZEF_DECLARE_CLASS(StandingFlyer, FlyingPayloadLogicEntity, "{5b0d2c8e-7a41-4f3e-9d16-2c4a8e6f1b37}")
public:
    // The qualified call goes straight to LogicEntity and skips the payload classes' own message
    // handling, so no flight logic can move or finish the payload during a test.
    ZefResult HandleMessage(TaskMessage* message) override { return LogicEntity::HandleMessage(message); }
    int32_t Update(uint32_t) override { return kTaskNoMoreUpdates; }
    // The time argument is ignored, so whatever moment the camera asks for, it gets the point the
    // test stored last.
    XVector3 GetPosition(uint32_t) const override { return m_At; }
    XVector3 m_At{0.0f, 0.0f, 0.0f};
};

// A payload without axes of its own, heading along its direction.
class StandingShell : public PayloadLogicEntity
{
    // Derives from PayloadLogicEntity and not from the flying one, so the camera has to build its
    // up and forward vectors from GetDirection alone.
    ZEF_DECLARE_CLASS(StandingShell, PayloadLogicEntity, "{c3e91f54-0b6d-4a2f-8e7c-91d5f3a06b28}")
public:
    ZefResult HandleMessage(TaskMessage* message) override { return LogicEntity::HandleMessage(message); }
    int32_t Update(uint32_t) override { return kTaskNoMoreUpdates; }
    XVector3 GetPosition(uint32_t) const override { return m_At; }
    XVector3 GetDirection(uint32_t) const override { return m_Heading; }
    XVector3 m_At{0.0f, 0.0f, 0.0f};
    // Handed out as it stands, without normalising, so a test can pass a heading of any length or
    // one with NaN in it.
    XVector3 m_Heading{1.0f, 0.0f, 0.0f};
};

} // namespace

// The unnamed namespace is closed for these two macros and opened again after them, so that they
// expand at global scope. The classes can still be named here because the file sees its own
// unnamed namespace.
ZEF_IMPLEMENT_CLASS(StandingFlyer, FlyingPayloadLogicEntity)
ZEF_IMPLEMENT_CLASS(StandingShell, PayloadLogicEntity)

namespace {

// Every test starts with the tunables of SetUp and an active Grib 0 at (100, 40, 50) with yaw 0.5.
// The expected numbers in the tests are derived from these values, so changing one here means
// recalculating them.
class PlacedCameraTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        // Eye level minus drowning offset fixes the lowest eye height: a Grib at -10 is on the
        // drowning line, and its eyes are then at -10 + 15 = 5.
        SetFloat("Grib.EyeLevelOffset", 15.0f);
        SetFloat("Grib.Drown.HeightOffset", 10.0f);
        // A look speed of 1 takes over the whole new aim in one update, so tests can compare the
        // view with the aim directly. The easing is tested separately with 0.5.
        SetFloat("Camera.Head.LookUpdateSpeed", 1.0f);
        SetFloat("Camera.Head.MinZoom", 0.25f);
        SetFloat("Camera.Head.MaxZoom", 1.0f);
        SetFloat("Camera.Head.ZoomSpeed", 2.0f);
        SetFloat("Camera.Head.MouseZoomSpeed", 0.01f);
        SetFloat("Camera.Jetpack.PosUpdateSpeed", 0.4f);
        SetFloat("Camera.Jetpack.LookUpdateSpeed", 0.3f);
        SetFloat("Camera.Jetpack.UpUpdateSpeed", 0.2f);
        SetFloat("Camera.Jetpack.PitchSpeed", 0.1f);
        SetFloat("Camera.Jetpack.DefaultPitch", 0.3f);
        SetFloat("Camera.Jetpack.PitchScale", 2.0f);
        SetFloat("Camera.Jetpack.MinPitch", -0.3f);
        SetFloat("Camera.Jetpack.MaxPitch", 1.0f);
        SetFloat("Camera.Jetpack.StickLength", 100.0f);
        SetFloat("Land.MaxHeight", 300.0f);
        SetVector("Land.Center", {100.0f, 0.0f, -50.0f});
        PlaceGrib({100.0f, 40.0f, 50.0f}, {0.0f, 0.0f, 0.0f}, 0.5f);
        SetInt("ActiveGribIndex", 0);
    }
    // The two flags are globals and would carry over into the next test if they were not cleared.
    // The payload references are dropped before the base fixture takes down what it set up.
    void TearDown() override
    {
        g_bSniperGun = 0;
        g_bUtilityFireActive = 0;
        m_Payloads.clear();
        CameraTest::TearDown();
    }
    // Writes record 0 whatever ActiveGribIndex says, so a test that sets the index to 99 or -1
    // leaves the camera without the Grib placed here. The failed assertion in the middle leaves
    // this helper but not the calling test. EndEdit closes the write before the camera reads the
    // record.
    void PlaceGrib(const XVector3& position, const XVector3& velocity, float yaw, float aim = 0.0f,
                   float wobbleYaw = 0.0f, float wobblePitch = 0.0f)
    {
        GameDataWriteHandle handle;
        GribDataContainer* grib = ZNGetGribDataForWrite(0, &handle);
        ASSERT_NE(grib, nullptr);
        grib->m_Active = true;
        grib->m_Position = position;
        grib->m_Velocity = velocity;
        grib->m_Orientation = XVector3{0.0f, yaw, 0.0f};
        grib->m_WeaponAngle = aim;
        grib->m_GunWobbleYaw = wobbleYaw;
        grib->m_GunWobblePitch = wobblePitch;
        handle.EndEdit();
    }
    // Returns a raw pointer that stays valid because m_Payloads holds a reference; after
    // RemoveTask and m_Payloads.clear() it must not be used again. The check is an EXPECT since a
    // fatal assertion cannot stand in a function that returns a value.
    template <class Payload> Payload* AddPayload()
    {
        ZefPtr<Payload> payload(static_cast<Payload*>(Payload::sClass.CreateInstance()));
        EXPECT_NE(m_Tasks->m_Manager->AddTask(payload.Get()), kNoTask);
        m_Payloads.emplace_back(payload.Get());
        return payload.Get();
    }
    // The parameters are what the tests vary; the rest is shared. Look speed 0.3 and up speed 0.2
    // turn up as the fly camera's target and up blends. Position speed 0.5 is the value its
    // position blend climbs towards, by a tenth of the remaining gap per update.
    void AddFlyRecord(const char* name, float lag, float ahead, uint32_t pause)
    {
        ZefPtr<FlyCameraPropertiesContainer> r = NewRecord<FlyCameraPropertiesContainer>();
        r->SetLagBehind(lag);
        r->SetLookAhead(ahead);
        r->SetLookSpeed(0.3f);
        r->SetUpSpeed(0.2f);
        r->SetPosSpeed(0.5f);
        r->SetPosRate(0.1f);
        r->SetMinPosition(10.0f);
        r->SetMinLookAt(5.0f);
        r->SetFinalDistance(80.0f);
        r->SetPauseDuration(pause);
        r->SetCut(true);
        // The cameras find the record by this name, so it has to be added before the camera that
        // reads it is built or activated.
        ASSERT_EQ(m_Manager->AddResource(XString(name), static_cast<XContainer*>(r.Get()), kMatchSection, 0), S_OK);
    }
    std::vector<ZefPtr<BaseTask>> m_Payloads;
};

// One noter listens to both messages, so its list of texts shows the order across opening and
// closing as well as within each.
const std::vector<std::string> kPlacedGroupMessages = {"Input.EnableGroup", "Input.DisableGroup"};

TEST_F(PlacedCameraTest, EachCameraOpensAndClosesItsInputGroupsInOrder)
{
    struct Case
    {
        const char* Name;
        // Goes into g_bUtilityFireActive before the camera is activated.
        bool UtilityFire;
        std::vector<std::string> Opened, Closed;
    };
    // The groups are listed in the order they are sent. With utility fire active the head camera
    // leaves "Fire" out of both lists, neither opening nor closing it, and the jetpack camera does
    // the same in its single case. The remaining cases name the full set of eight groups between
    // their two lists.
    const Case cases[] = {
        {"Head",
         false,
         {"GribFirstPersonAiming", "Fire", "CameraSelect"},
         {"UtilityGirder", "GribAiming", "GribMoving", "GribRoping", "Flying"}},
        {"Head",
         true,
         {"GribFirstPersonAiming", "CameraSelect"},
         {"UtilityGirder", "GribAiming", "GribMoving", "GribRoping", "Flying"}},
        {"Jetpack",
         false,
         {"GribMoving"},
         {"CameraSelect", "GribFirstPersonAiming", "UtilityGirder", "GribAiming", "GribRoping", "Flying"}},
        {"FlyCam",
         false,
         {"Fire", "Flying"},
         {"GribAiming", "GribFirstPersonAiming", "GribMoving", "GribRoping", "UtilityGirder", "CameraSelect"}},
        {"FallCam",
         false,
         {"CameraSelect"},
         {"Fire", "Flying", "GribAiming", "GribFirstPersonAiming", "GribMoving", "GribRoping", "UtilityGirder"}},
        {"Orbit",
         false,
         {"GribAiming", "GribMoving", "CameraSelect"},
         {"Fire", "GribFirstPersonAiming", "UtilityGirder", "GribRoping", "Flying"}},
    };
    for (const Case& c : cases) {
        g_bUtilityFireActive = c.UtilityFire ? 1 : 0;
        // Fatal, because the camera made for this name is used without a further check a few lines
        // below.
        ASSERT_TRUE(HasLogicalCameraMaker(c.Name)) << c.Name;
        // A fresh noter per case starts with an empty list, so messages from the camera before
        // cannot mix into the comparison.
        CameraMessageNoter* noter = Noter(kPlacedGroupMessages);
        std::unique_ptr<LogicalCamera> camera(MakeLogicalCamera(c.Name, 1));
        camera->Activate();
        std::vector<std::string> texts = c.Opened;
        texts.insert(texts.end(), c.Closed.begin(), c.Closed.end());
        EXPECT_EQ(noter->m_Texts, texts) << c.Name;
        // The texts carry just the group names, not whether a group was opened or closed. Counting
        // the enable messages shows where the list divides.
        EXPECT_EQ(noter->Count("Input.EnableGroup"), c.Opened.size()) << c.Name;
        EXPECT_TRUE(IsFiniteVector(camera->Position) && IsFiniteVector(camera->Target)) << c.Name;
        (void)noter->RemoveTask(); // gone already: nothing to remove
    }
}

TEST_F(PlacedCameraTest, TheHeadCameraLooksFromTheEyesAlongTheAimWithTheWobble)
{
    HeadCamera camera("Head", kCameraKindHead);
    camera.Activate();
    // The eyes stand 15 above the Grib's own height: 40 + 15 = 55.
    EXPECT_EQ(camera.Position, (XVector3{100.0f, 55.0f, 50.0f}));
    // With no aim the look is level, (sin yaw, 0, cos yaw). The target lies one unit in front of
    // the eyes, so the difference is the unit look itself.
    EXPECT_TRUE((camera.Target - camera.Position).IsNear({ZefDetSin(0.5f), 0.0f, ZefDetCos(0.5f)}, 1e-5f));
    struct Case
    {
        float Yaw, Aim, WobbleYaw, WobblePitch;
    };
    // Wobble adds to the angles before the look is built. The second case gives a yaw of -2 + 0.05
    // = -1.95 and a pitch of -0.7 + 0.02 = -0.68, so the look's y is sin(-0.68), about -0.63.
    for (const Case& c :
         {Case{0.5f, 0.3f, 0.0f, 0.0f}, Case{-2.0f, -0.7f, 0.05f, 0.02f}, Case{3.0f, 1.2f, 0.0f, 0.0f}}) {
        PlaceGrib({100.0f, 40.0f, 50.0f}, {}, c.Yaw, c.Aim, c.WobbleYaw, c.WobblePitch);
        // Set to a wrong value on purpose: the update has to put it back to 1, so that the view
        // sits on the eyes without lag.
        camera.PositionBlend = 0.5f;
        camera.Update(0.02f, nullptr);
        const float psi = c.Yaw + c.WobbleYaw, b = c.Aim + c.WobblePitch;
        const XVector3 look = camera.Target - camera.Position;
        EXPECT_TRUE(look.IsNear({std::sin(psi) * std::cos(b), std::sin(b), std::cos(psi) * std::cos(b)}, 1e-4f))
            << c.Yaw;
        EXPECT_NEAR(camera.Up.Length(), 1.0f, 1e-5f);
        EXPECT_NEAR(XVector3::Dot(camera.Up, look), 0.0f, 1e-5f);
        EXPECT_GT(camera.Up.y, 0.0f);
        EXPECT_EQ(camera.PositionBlend, 1.0f);
        EXPECT_EQ(camera.Zoom, 1.0f);
    }
    // Half the way to each new aim per step with a look speed of a half.
    SetFloat("Camera.Head.LookUpdateSpeed", 0.5f);
    // This update still blends with the steep aim of the last case above. What it leaves is read
    // as the starting point, so the next check does not depend on the earlier look.
    PlaceGrib({100.0f, 40.0f, 50.0f}, {}, 0.0f);
    camera.Update(0.02f, nullptr);
    const XVector3 before = camera.GetSmoothedLook();
    PlaceGrib({100.0f, 40.0f, 50.0f}, {}, kPlacedPi / 2.0f);
    camera.Update(0.02f, nullptr);
    // A yaw of a quarter turn looks along (1, 0, 0), half of which is the added 0.5. The smoothed
    // look is the plain average of old and new and is not brought back to unit length.
    EXPECT_TRUE(camera.GetSmoothedLook().IsNear(before * 0.5f + XVector3{0.5f, 0.0f, 0.0f}, 1e-5f));
}

TEST_F(PlacedCameraTest, TheHeadCameraFreezesWhileTheGribDrownsAndZoomsOnlyWithASniperGun)
{
    HeadCamera camera("Head", kCameraKindHead);
    // Activation below the drowning line puts the eyes on it.
    PlaceGrib({0.0f, -30.0f, 0.0f}, {}, 0.0f);
    camera.Activate();
    // The Grib is at -30, but the eyes are placed as if it were on the drowning line: -10 + 15 =
    // 5.
    EXPECT_EQ(camera.Position, (XVector3{0.0f, 5.0f, 0.0f}));
    const XVector3 position = camera.Position, target = camera.Target;
    // The second height is exactly the line, which still counts as drowning. Place, yaw and aim
    // have all changed too, and none of them may reach the frozen view.
    for (float y : {-30.0f, -10.0f}) {
        PlaceGrib({50.0f, y, 0.0f}, {}, 1.0f, 0.5f);
        camera.Update(0.02f, nullptr);
        EXPECT_EQ(camera.Position, position) << y;
        EXPECT_EQ(camera.Target, target) << y;
    }
    PlaceGrib({0.0f, 40.0f, 0.0f}, {}, 0.0f);
    CameraControlState controls;
    controls.ZoomInHeld = true;
    camera.Update(0.02f, &controls);
    EXPECT_EQ(camera.Zoom, 1.0f); // no sniper gun
    // The same held button now takes effect. The zoom halves per update, 1 to 0.5 to 0.25, and
    // then stays at MinZoom.
    g_bSniperGun = 1;
    const float expected[] = {0.5f, 0.25f, 0.25f};
    for (float z : expected) {
        camera.Update(0.02f, &controls);
        EXPECT_EQ(camera.Zoom, z);
    }
    controls.ZoomInHeld = false;
    controls.Zoom = -25; // the wheel back: wider by a quarter
    camera.Update(0.02f, &controls);
    // 25 notches back times the mouse speed 0.01 is 0.25, added to the 0.25 reached before. The
    // next turn of 1000 would add 10 and is cut to MaxZoom.
    EXPECT_FLOAT_EQ(camera.Zoom, 0.5f);
    controls.Zoom = -1000;
    camera.Update(0.02f, &controls);
    EXPECT_EQ(camera.Zoom, 1.0f);
    // Hostile tunables and records keep a usable view.
    SetFloat("Camera.Head.ZoomSpeed", 0.0f);
    SetFloat("Camera.Head.MinZoom", kPlacedNaN);
    SetFloat("Camera.Head.MaxZoom", kPlacedNaN);
    controls.Zoom = 0;
    controls.ZoomInHeld = true;
    camera.Update(0.02f, &controls);
    // Being finite is not enough: a zoom of zero or below must not come out either.
    EXPECT_TRUE(std::isfinite(camera.Zoom) && camera.Zoom > 0.0f);
    const XVector3 kept = camera.Position;
    PlaceGrib({kPlacedNaN, 40.0f, 0.0f}, {}, kPlacedNaN, kPlacedNaN);
    camera.Update(0.02f, &controls);
    EXPECT_EQ(camera.Position, kept);
    // Here the position is good and just the yaw is NaN, so the eyes can be placed while the look
    // has no direction. Target and up must still be numbers.
    PlaceGrib({0.0f, 40.0f, 0.0f}, {}, kPlacedNaN, 0.2f);
    camera.Update(0.02f, &controls);
    EXPECT_TRUE(IsFiniteVector(camera.Target) && IsFiniteVector(camera.Up));
    // No Grib has been placed under this index, so activation has to manage without a record to
    // read.
    SetInt("ActiveGribIndex", 99);
    camera.Activate();
    EXPECT_TRUE(IsFiniteVector(camera.Position) && IsFiniteVector(camera.Target));
}

TEST_F(PlacedCameraTest, TheHeadCameraGivesTheViewBackOnReleaseAndAtTheEndOfTheTurn)
{
    StartManager();
    // Both messages return the view to the shoulder camera, but the end of the turn also resets
    // the zoom to 1 while the release leaves it at 0.5. The camera is chosen anew per message
    // because the one before has switched it away.
    for (const char* message : {"Input.FirstPersonReleased", "GameLogic.EndTurn"}) {
        ASSERT_TRUE(m_Cameras->SetCamera("Head"));
        g_bSniperGun = 1;
        HeadCamera* head = dynamic_cast<HeadCamera*>(m_Cameras->GetCurrentCamera());
        ASSERT_NE(head, nullptr);
        head->Zoom = 0.5f;
        ASSERT_TRUE(Send(message));
        EXPECT_EQ(m_Cameras->GetCameraKind(), kCameraKindShoulder) << message;
        // The pointer is read after the manager has gone over to the shoulder camera, so the test
        // relies on the manager keeping the head camera alive.
        EXPECT_EQ(head->Zoom, std::string(message) == "GameLogic.EndTurn" ? 1.0f : 0.5f) << message;
    }
    StopManager();
}

TEST_F(PlacedCameraTest, TheJetpackCameraTiltsWithTheClimbWithinItsLimitsAndEasesIn)
{
    JetpackCamera camera("Jetpack", kCameraKindJetpack);
    // The two blends are checked before Activate: they are read from the look and up speeds when
    // the camera is built.
    EXPECT_EQ(camera.TargetBlend, 0.3f);
    EXPECT_EQ(camera.UpBlend, 0.2f);
    camera.Activate();
    EXPECT_EQ(camera.PositionBlend, 0.0f);
    struct Case
    {
        const char* Name;
        float Climb;
        float Settles;
    };
    // Wanted pitch 0.3 - 2 climb, inside [-0.3, 1].
    const Case cases[] = {
        {"hover", 0.0f, 0.3f}, {"rising fast", 1.0f, -0.3f}, {"falling", -0.2f, 0.7f}, {"falling fast", -5.0f, 1.0f}};
    // Worked through: hover wants 0.3; a climb of 1 wants 0.3 - 2 = -1.7 and is held at -0.3;
    // falling at 0.2 wants 0.3 + 0.4 = 0.7; falling at 5 wants 10.3 and is held at 1.
    for (const Case& c : cases) {
        // The camera is not activated again between cases. Its position blend must therefore keep
        // rising through all 1200 steps without reaching 0.4, and the pitch starts from where the
        // case before settled.
        float previousBlend = camera.PositionBlend;
        for (int step = 0; step < 300; ++step) {
            // The Grib rises by one unit per step in all four cases, whatever its velocity says.
            // The pitch thus has to come from the velocity and not from the change in position.
            const XVector3 grib{100.0f, 40.0f + float(step), 50.0f};
            PlaceGrib(grib, {0.0f, c.Climb, 0.0f}, 0.5f);
            camera.Update(0.02f, nullptr);
            ASSERT_GE(camera.GetPitch(), -0.3f) << c.Name;
            ASSERT_LE(camera.GetPitch(), 1.0f) << c.Name;
            // The rotation's sines are the fast table ones: the stick keeps its length to 0.2 %.
            EXPECT_NEAR((camera.Position - grib).Length(), 100.0f, 0.2f) << c.Name;
            // Behind the Grib, which faces (sin 0.5, 0, cos 0.5), looking at it.
            EXPECT_LT(XVector3::Dot(camera.Position - grib, {ZefDetSin(0.5f), 0.0f, ZefDetCos(0.5f)}), 0.0f);
            EXPECT_EQ(camera.Target, grib);
            ASSERT_GT(camera.PositionBlend, previousBlend) << c.Name;
            ASSERT_LT(camera.PositionBlend, 0.4f) << c.Name;
            previousBlend = camera.PositionBlend;
        }
        EXPECT_NEAR(camera.GetPitch(), c.Settles, 1e-3f) << c.Name;
        // A positive pitch lifts the camera above the Grib.
        EXPECT_EQ(camera.Position.y > 40.0f + 299.0f, c.Settles > 0.0f) << c.Name;
    }
    // Low over the water the stick stays 5 above it; without a Grib nothing moves.
    PlaceGrib({0.0f, 2.0f, 0.0f}, {0.0f, 5.0f, 0.0f}, 0.0f);
    camera.Update(0.02f, nullptr);
    EXPECT_GE(camera.Position.y, 5.0f);
    PlaceGrib({0.0f, 2.0f, 0.0f}, {kPlacedNaN, kPlacedNaN, kPlacedNaN}, 0.0f);
    const float pitch = camera.GetPitch();
    camera.Update(0.02f, nullptr);
    // A velocity without numbers gives no wanted pitch, so the pitch stays exactly as it was.
    EXPECT_EQ(camera.GetPitch(), pitch);
    EXPECT_TRUE(IsFiniteVector(camera.Position));
    SetInt("ActiveGribIndex", -1);
    const XVector3 kept = camera.Position;
    camera.Update(0.02f, nullptr);
    EXPECT_EQ(camera.Position, kept);
    camera.Reset();
    // Reset goes to zero, not to the DefaultPitch of 0.3.
    EXPECT_EQ(camera.GetPitch(), 0.0f);
}

TEST_F(PlacedCameraTest, TheFlyCameraFollowsThePayloadsAxesThenPullsBackAndHolds)
{
    AddFlyRecord("TestFlyCamera", 50.0f, 30.0f, 500);
    StandingFlyer* flyer = AddPayload<StandingFlyer>();
    flyer->m_At = XVector3{10.0f, 100.0f, 20.0f};
    flyer->SetDirection(XVector3{1.0f, 0.0f, 0.0f});
    SetText("Camera.Data", "TestFlyCamera");
    SetInt("Camera.Entity.TaskId", int32_t(flyer->GetTaskId()));
    // Sets the clock that the hold is later measured against; the pause of 500 in the record is in
    // the same unit.
    Pass(1000);
    FlyCam camera("FlyCam", kCameraKindFly);
    camera.Activate();
    EXPECT_EQ(camera.GetEntity(), flyer->GetTaskId());
    EXPECT_EQ(camera.TargetBlend, 0.3f);
    EXPECT_EQ(camera.UpBlend, 0.2f);
    EXPECT_EQ(camera.PositionBlend, 0.0f);
    EXPECT_TRUE(camera.Cut);
    // Row 1 of the payload's matrix is its up axis and row 2 its forward axis.
    const XMatrix3 axes = flyer->GetOrientation();
    const XVector3 up{axes.m[1][0], axes.m[1][1], axes.m[1][2]};
    const XVector3 forward{axes.m[2][0], axes.m[2][1], axes.m[2][2]};
    float blend = 0.0f;
    for (int step = 0; step < 30; ++step) {
        camera.Update(0.02f, nullptr);
        // The blend covers a tenth of the way to 0.5 per update: 0.05, 0.095 and so on, reaching
        // about 0.479 after these 30 steps.
        blend = 0.9f * blend + 0.1f * 0.5f;
        EXPECT_NEAR(camera.PositionBlend, blend, 1e-5f);
    }
    EXPECT_TRUE(camera.Position.IsNear(flyer->m_At - forward * 50.0f, 1e-4f));
    EXPECT_TRUE(camera.Target.IsNear(flyer->m_At + forward * 30.0f, 1e-4f));
    EXPECT_EQ(camera.Up, up);
    // Under the water: both points rise to their margins above it.
    flyer->m_At = XVector3{10.0f, -40.0f, 20.0f};
    camera.Update(0.02f, nullptr);
    // The two margins are separate: the camera is lifted to MinPosition 10 and the point it looks
    // at to MinLookAt 5.
    EXPECT_EQ(camera.Position.y, 10.0f);
    EXPECT_EQ(camera.Target.y, 5.0f);
    // It explodes: the camera pulls back 80 along the view and holds for the pause.
    flyer->m_At = XVector3{10.0f, 100.0f, 20.0f};
    // Brings the pose back out of the water first, so that the pull-back below is measured from an
    // ordinary following pose.
    camera.Update(0.02f, nullptr);
    const XVector3 last = camera.Position;
    XVector3 away = camera.Position - camera.Target;
    away.Normalise();
    (void)flyer->RemoveTask();
    // With the task removed and the last test reference dropped, the camera can no longer find its
    // payload by the id. That is what it takes for the explosion.
    m_Payloads.clear();
    Pass(2000);
    camera.Update(0.02f, nullptr);
    EXPECT_EQ(camera.GetHoldState(), FlyCam::kHolding);
    EXPECT_TRUE(camera.IsHoldPending());
    EXPECT_TRUE(camera.Position.IsNear(last + away * 80.0f, 1e-3f));
    const XVector3 held = camera.Position;
    Pass(2500);
    camera.Update(0.02f, nullptr);
    EXPECT_TRUE(camera.IsHoldPending());
    // The hold began at 2000 with a pause of 500. At 2500 it is still pending and at 2501 it is
    // over, so the end moment itself belongs to the hold.
    Pass(2501);
    camera.Update(0.02f, nullptr);
    EXPECT_FALSE(camera.IsHoldPending());
    EXPECT_EQ(camera.Position, held);
    // The state stays at holding after the pause has run out; just IsHoldPending changes.
    // Activating the camera again is what returns it to following.
    EXPECT_EQ(camera.GetHoldState(), FlyCam::kHolding);
    // The next activation follows again; without a record the built-in tuning.
    SetText("Camera.Data", "NoSuchFlyCamera");
    camera.Activate();
    EXPECT_EQ(camera.GetHoldState(), FlyCam::kFollowing);
    // A record name that is not found falls back to a default FlyCameraTuning instead of keeping
    // the values of the last flight.
    EXPECT_EQ(camera.GetTuning().LagBehind, FlyCameraTuning{}.LagBehind);
}

TEST_F(PlacedCameraTest, TheFlyCameraSquaresUpAHeadingAndIgnoresAPayloadWithoutNumbers)
{
    StandingShell* shell = AddPayload<StandingShell>();
    shell->m_At = XVector3{0.0f, 100.0f, 0.0f};
    SetText("Camera.Data", "");
    SetInt("Camera.Entity.TaskId", int32_t(shell->GetTaskId()));
    FlyCam camera("FlyCam", kCameraKindFly);
    camera.Activate();
    struct Case
    {
        const char* Name;
        XVector3 Heading;
        bool Placed;
    };
    // Straight down is the awkward case: the heading is parallel to the world's vertical, so the
    // up vector cannot be taken from that and must still come out square and of unit length.
    const Case cases[] = {
        {"level", {0.0f, 0.0f, 2.0f}, true},
        {"climbing", {1.0f, 1.0f, 0.0f}, true},
        {"straight down", {0.0f, -1.0f, 0.0f}, true},
        {"not a number", {kPlacedNaN, 0.0f, 0.0f}, false},
    };
    for (const Case& c : cases) {
        shell->m_Heading = c.Heading;
        const XVector3 before = camera.Position;
        // The return value tells whether a pose was set. On false the old position has to remain
        // untouched.
        EXPECT_EQ(camera.PlaceBehind(), c.Placed) << c.Name;
        if (!c.Placed) {
            EXPECT_EQ(camera.Position, before) << c.Name;
            continue;
        }
        XVector3 forward = c.Heading;
        forward.Normalise();
        // The distance between camera and target is 100 whatever the length of the heading, here 2
        // or the root of 2, so the heading must be normalised before it is scaled.
        EXPECT_TRUE((camera.Target - camera.Position).IsNear(forward * 100.0f, 1e-3f)) << c.Name;
        EXPECT_NEAR(camera.Up.Length(), 1.0f, 1e-5f) << c.Name;
        EXPECT_NEAR(XVector3::Dot(camera.Up, forward), 0.0f, 1e-5f) << c.Name;
    }
    shell->m_At = XVector3{kPlacedNaN, 0.0f, 0.0f};
    camera.Update(0.02f, nullptr);
    EXPECT_TRUE(IsFiniteVector(camera.Position) && IsFiniteVector(camera.Target));
}

TEST_F(PlacedCameraTest, TheFallCameraPutsPoseAndTargetOnThePayloadAndTrailsByItsBlends)
{
    // Must come before the camera is built, because the blends checked below are read in the
    // constructor. Camera.Data is not set: this camera asks for the record under its own fixed
    // name.
    AddFlyRecord("FallCamera", 0.0f, 0.0f, 0);
    StandingFlyer* flyer = AddPayload<StandingFlyer>();
    SetInt("Camera.Entity.TaskId", int32_t(flyer->GetTaskId()));
    FallCamera camera("FallCam", kCameraKindFall);
    EXPECT_EQ(camera.TargetBlend, 0.3f);
    EXPECT_EQ(camera.PositionBlend, 0.5f);
    // The record's up speed of 0.2 is not used here; the up vector follows at once. The position
    // blend is likewise at its full 0.5 from the start instead of climbing to it as the fly
    // camera's does.
    EXPECT_EQ(camera.UpBlend, 1.0f);
    camera.Activate();
    EXPECT_EQ(camera.GetEntity(), flyer->GetTaskId());
    flyer->m_At = XVector3{5.0f, 60.0f, 7.0f};
    camera.Update(0.02f, nullptr);
    EXPECT_EQ(camera.Position, flyer->m_At);
    EXPECT_EQ(camera.Target, flyer->m_At);
    flyer->m_At = XVector3{5.0f, -60.0f, 7.0f};
    camera.Update(0.02f, nullptr);
    // Above the water both points coincide on the payload. Below it they part, since each is
    // raised to its own margin, 10 and 5.
    EXPECT_EQ(camera.Position, (XVector3{5.0f, 10.0f, 7.0f}));
    EXPECT_EQ(camera.Target, (XVector3{5.0f, 5.0f, 7.0f}));
    // A payload whose position is not a number leaves the pose where it was.
    for (const XVector3& hostile :
         {XVector3{kPlacedNaN, 0.0f, 0.0f}, XVector3{0.0f, std::numeric_limits<float>::infinity(), 0.0f}}) {
        flyer->m_At = hostile;
        camera.Update(0.02f, nullptr);
        EXPECT_EQ(camera.Position, (XVector3{5.0f, 10.0f, 7.0f}));
    }
    // Through the manager the world camera trails the fall by the blends alone.
    MakeSceneCameras();
    StartManager();
    (void)World()->SetPosition({0.0f, 100.0f, 0.0f});
    flyer->m_At = XVector3{0.0f, 200.0f, 0.0f};
    ASSERT_TRUE(m_Cameras->SetCamera("FallCam"));
    (void)m_Cameras->Step(0);
    // The scene camera covers half the way per step: from 100 towards 200 with a blend of 0.5
    // gives 150.
    EXPECT_NEAR(World()->GetPosition().y, 150.0f, 1e-3f);
    // Without the record, or once the payload is gone, the camera stays usable and still.
    (void)flyer->RemoveTask();
    m_Payloads.clear();
    const XVector3 kept = m_Cameras->GetCurrentCamera()->Position;
    (void)m_Cameras->Step(0);
    // The manager's camera has lost its payload and keeps its last pose rather than jumping to the
    // origin.
    EXPECT_EQ(m_Cameras->GetCurrentCamera()->Position, kept);
    StopManager();
}

TEST_F(PlacedCameraTest, TheOrbitCirclesTheLandFromThePreviousHeadingAndStaysAboveTheWater)
{
    StartManager();
    // The first-person view looks along the Grib's yaw 0.5; the orbit starts behind that look.
    ASSERT_TRUE(m_Cameras->SetCamera("Head"));
    // The order matters: the orbit takes its starting angle from the look of the camera before it.
    // It stands at the angle plus half a turn, 0.5 + 3.1416, which is the far side of the land
    // seen against that look.
    ASSERT_TRUE(m_Cameras->SetCamera("Orbit"));
    auto* orbit = dynamic_cast<OrbitCamera*>(m_Cameras->GetCurrentCamera());
    ASSERT_NE(orbit, nullptr);
    EXPECT_NEAR(orbit->GetAngle(), 0.5f + kPlacedPi, 1e-5f);
    EXPECT_EQ(orbit->GetRadius(), 700.0f);
    EXPECT_EQ(orbit->TargetBlend, 0.1f);
    // Water 0: w = 20, the look-at height is half-way to the land's top, 160.
    EXPECT_EQ(orbit->Target, (XVector3{100.0f, 160.0f, -50.0f}));
    const float start = orbit->GetAngle();
    for (int second = 1; second <= 20; ++second) {
        // 50 updates of 0.02 make one second, in which the angle advances by 0.1.
        for (int step = 0; step < 50; ++step)
            orbit->Update(0.02f, nullptr);
        const float a = orbit->GetAngle();
        EXPECT_NEAR(a, start + 0.1f * float(second), 1e-3f) << second;
        EXPECT_NEAR(orbit->Position.x, 100.0f + std::sin(a) * 700.0f, 0.05f) << second;
        EXPECT_NEAR(orbit->Position.z, -50.0f + std::cos(a) * 700.0f, 0.05f) << second;
        // The height swings about 160 by (300 - 20) / 2 = 140, so it stays between 20 and 300.
        // After 20 seconds the angle is about 5.64 and the height about 23, close to the lowest
        // point.
        EXPECT_NEAR(orbit->Position.y, 160.0f + std::sin(0.8f * a) * 140.0f, 0.05f) << second;
        EXPECT_GE(orbit->Position.y, 20.0f);
    }
    // A land below the water: both heights sit 20 above it.
    SetFloat("Land.MaxHeight", -100.0f);
    // Choosing the camera that is already current activates it again, and that is when the changed
    // land height is read. The object remains the same, so the orbit pointer still holds.
    ASSERT_TRUE(m_Cameras->SetCamera("Orbit"));
    for (int step = 0; step < 500; ++step) {
        orbit->Update(0.02f, nullptr);
        // Exact equality is possible because no swing is left once the land's top lies below the
        // margin.
        ASSERT_EQ(orbit->Position.y, 20.0f);
        ASSERT_EQ(orbit->Target.y, 20.0f);
    }
    // Hostile land values keep the last circle.
    SetFloat("Land.Radius", kPlacedNaN);
    SetFloat("Land.MaxHeight", kPlacedNaN);
    SetVector("Land.Center", {kPlacedNaN, 0.0f, 0.0f});
    ASSERT_TRUE(m_Cameras->SetCamera("Orbit"));
    orbit->Update(0.02f, nullptr);
    EXPECT_TRUE(IsFiniteVector(orbit->Position) && IsFiniteVector(orbit->Target));
    // The radius that is not a number is refused and the 700 from the earlier activation remains.
    EXPECT_EQ(orbit->GetRadius(), 700.0f);
    StopManager();
}

} // namespace

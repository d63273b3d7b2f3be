// The payload weapon: a powered, aimed bazooka charges, launches a predicting payload from the
// active Grib along its aim with the charged speed after the launch delay and closes the shot
// after the post-launch delay; a herd of n takes n items and launches n payloads (a herd of 0
// launches one); the retreat override; deleting the weapon before its shot or inside a herd; the
// payload class by inventory id.
#include "tests/code/brantle/weapons/WeaponsFixture.h"

#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/weapons/ParabolicPayloadLogicEntity.h"
#include "code/brantle/weapons/PayloadWeaponLogicEntity.h"
#include "engine/kernel/tasks/TaskManager.h"

#include <cmath>

namespace {

// Drives a payload weapon task on the fixture's simulated clock and checks it through the messages
// heard, the shared data values and the launched payload. SetUp prepares one weapon record and an
// aiming Grib at time 1000. A test adjusts the record first, then calls Create, then sends input
// and runs the clock past the delays it set. Message counts start again at each Create, so they
// cover just the current weapon.
class PayloadWeaponTest : public WeaponsFixture
{
protected:
    void SetUp() override
    {
        WeaponsFixture::SetUp();
        m_Record = AddWeapon<PayloadWeaponPropertiesContainer>("kWeaponBazooka");
        m_Record->SetIsAimedWeapon(true);
        m_Record->SetIsPoweredWeapon(true);
        m_Record->SetIsDirectionalWeapon(true);
        m_Record->SetIsLaunchedFromGrib(true);
        m_Record->SetIsAffectedByGravity(true);
        m_Record->SetDetonatesOnLandImpact(true);
        m_Record->SetStartsArmed(true);
        m_Record->SetLifeTime(-1);
        // With a maximum of 1 the launch speed equals the charged fraction, which lets the first
        // test compare velocity with aim times ShotPower.
        m_Record->SetMaxPower(1.0f);
        m_Record->SetLaunchDelay(100);
        m_Record->SetPostLaunchDelay(500);
        m_Record->SetLogicalLaunchZOffset(4.0f);
        GribDataContainer* grib = Grib();
        grib->SetPosition({100.0f, 50.0f, 0.0f});
        grib->SetWeaponAngle(0.5f);
        grib->SetOrientation({0.0f, 1.0f, 0.0f});
        SetInt("DefaultRetreatTime", 3000);
        Pass(1000);
    }
    void TearDown() override
    {
        m_Weapon.Reset();
        WeaponsFixture::TearDown();
    }

    // Adds a fresh weapon under the given record name, which is set before the task is added.
    // Messages caused by the adding are dropped, so they do not enter a test's counts. It
    // overwrites m_Weapon, so a test that calls it twice removes the earlier task first.
    TaskId Create(const char* name = "kWeaponBazooka")
    {
        m_Weapon = static_cast<PayloadWeaponLogicEntity*>(PayloadWeaponLogicEntity::sClass.CreateInstance());
        m_Weapon->SetWeaponName(name);
        const TaskId id = AddTask(m_Weapon.Get());
        ClearHeard();
        return id;
    }
    // Looks the payload up by the id the weapon kept. The result is null when the task found is
    // not a parabolic payload, so check it before use. Needs a weapon from Create.
    ParabolicPayloadLogicEntity* LastPayload() const
    {
        return dynamic_cast<ParabolicPayloadLogicEntity*>(ZefGetTaskManager()->GetTask(m_Weapon->GetLastPayload()));
    }

    PayloadWeaponPropertiesContainer* m_Record = nullptr;
    ZefPtr<PayloadWeaponLogicEntity> m_Weapon;
};

TEST_F(PayloadWeaponTest, APoweredBazookaLaunchesAlongItsAimWithTheChargedSpeed)
{
    const TaskId id = Create();
    EXPECT_EQ(m_Weapon->GetFireStage(), PayloadWeaponLogicEntity::kFiring) << "the power bar waits for the press";
    EXPECT_NE(ZefGetTaskManager()->GetFirstChildTask(id), 0) << "the power component";
    Send("Input.FirePressed");
    EXPECT_EQ(Count("Weapon.PlayWindupAnim"), 1);
    // The press came at 1000, so this is 500 ms of a charge that takes 1000 ms: about 0.5. The
    // tolerance of 0.03 allows for one 20 ms tick, worth 0.02.
    RunUntil(1500, 20);
    Send("Input.FireReleased");
    const float power = Float("ShotPower");
    EXPECT_NEAR(power, 0.5f, 0.03f);
    EXPECT_EQ(Count("GameLogic.DecrementInventory"), 1);
    EXPECT_EQ(ZefGetTaskManager()->GetFirstChildTask(id), 0) << "the shot ends the components";
    EXPECT_EQ(Count("Payload.Launched"), 0);

    // Released at 1500 with a launch delay of 100, the payload is due at 1600; stopping at 1610
    // leaves the 500 ms post-launch delay still running.
    RunUntil(1610, 10);
    EXPECT_EQ(Count("Payload.Launched"), 1);
    ParabolicPayloadLogicEntity* payload = LastPayload();
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(payload->GetLauncher(), id) << "its going takes this weapon's cursor only";
    // The first angle is the elevation and the second the heading: (0.5, 1.0) gives roughly
    // (0.738, 0.479, 0.474), a vector of length 1.
    const XVector3 aim = PayloadWeaponLogicEntity::LaunchDirection(0.5f, 1.0f);
    EXPECT_NEAR(aim.x, std::cos(0.5) * std::sin(1.0), 1e-5);
    EXPECT_NEAR(aim.y, std::sin(0.5), 1e-5);
    EXPECT_NEAR(aim.z, std::cos(0.5) * std::cos(1.0), 1e-5);
    // Read at the launch time itself, because gravity is on and would change the vertical speed at
    // later times.
    const XVector3 velocity = payload->GetVelocity(payload->GetInitialTime());
    EXPECT_NEAR(velocity.x, aim.x * power, 1e-5);
    EXPECT_NEAR(velocity.y, aim.y * power, 1e-5);
    const XVector3 start = payload->GetPosition(payload->GetInitialTime());
    // The offset of 4 follows the heading alone, without the cosine of the elevation: 100 + 4 x
    // sin(1.0) is about 103.37.
    EXPECT_NEAR(start.x, 100.0f + 4.0f * std::sin(1.0), 1e-4);
    EXPECT_NEAR(start.y, 60.0f, 1e-4) << "eye level";
    EXPECT_EQ(Count("Weapon.Fired"), 0);

    // The shot closes around 1600 + 500 = 2100, so 2200 is past it.
    RunUntil(2200, 10);
    EXPECT_EQ(Count("Weapon.Fired"), 1);
    EXPECT_EQ(Count("Timer.StartRetreatTimer"), 1);
    EXPECT_EQ(Int("Grib.WeaponDisableMovement"), 0);
}

TEST_F(PayloadWeaponTest, AHerdOfThreeTakesThreeItemsAndLaunchesThree)
{
    for (const uint32_t herd : {3u, 0u}) {
        // Without a power bar the press fires at once, so the weapon starts in kReady rather than
        // kFiring.
        m_Record->SetIsPoweredWeapon(false);
        m_Record->SetHasAdjustableHerd(true);
        m_Record->SetInterPayloadDelay(100);
        Create();
        // After the herd component, which holds the herd to the inventory.
        Grib()->SetWeaponHerd(herd);
        EXPECT_EQ(m_Weapon->GetFireStage(), PayloadWeaponLogicEntity::kReady);
        Send("Input.FirePressed");
        const int expected = herd == 0 ? 1 : int(herd);
        // The items for the whole herd are taken at the press, before the first payload leaves.
        EXPECT_EQ(Count("GameLogic.DecrementInventory"), expected);
        // Counted from the current time, as the clock is not set back between passes. Three
        // payloads need about 100 + 2 x 100 + 500 = 800 ms.
        RunUntil(m_Time + 3000, 10);
        EXPECT_EQ(Count("Payload.Launched"), expected) << herd;
        EXPECT_EQ(Count("Weapon.PlayFireAnim"), expected);
        // The herd is one shot: it closes once, however many payloads it launched.
        EXPECT_EQ(Count("Weapon.Fired"), 1);
        ZefGetTaskManager()->RemoveTask(m_Weapon->GetTaskId());
    }
}

TEST_F(PayloadWeaponTest, TheBounceKeyTogglesTheSettingOnlyForAWeaponWhoseBounceIsSet)
{
    for (const bool adjustable : {true, false}) {
        m_Record->SetHasAdjustableBounce(adjustable);
        Create();
        // Starting from false, one toggle gives true, so the setting afterwards equals adjustable
        // in both passes.
        Grib()->SetWeaponIsBounceMax(false);
        Send("Input.BouncePressed");
        EXPECT_EQ(Grib()->GetWeaponIsBounceMax(), adjustable) << adjustable;
        EXPECT_EQ(Count("Weapon.FuseBounceChanged"), adjustable ? 1 : 0);
        ZefGetTaskManager()->RemoveTask(m_Weapon->GetTaskId());
    }
}

TEST_F(PayloadWeaponTest, TheRetreatOverrideOfZeroIsAnOverride)
{
    m_Record->SetRetreatTimeOverride(0);
    Create();
    // The retreat time is already in place after creation; no shot is needed.
    EXPECT_EQ(Int("RetreatTime"), 0);
    ZefGetTaskManager()->RemoveTask(m_Weapon->GetTaskId());
    // A negative override means none, so the DefaultRetreatTime of 3000 from SetUp applies.
    m_Record->SetRetreatTimeOverride(-1);
    Create();
    EXPECT_EQ(Int("RetreatTime"), 3000);
}

TEST_F(PayloadWeaponTest, DeletingTheWeaponBeforeItsShotOrInsideAHerd)
{
    m_Record->SetIsPoweredWeapon(false);
    Create();
    ZefGetTaskManager()->RemoveTask(m_Weapon->GetTaskId());
    EXPECT_EQ(Count("Weapon.DeleteCursor"), 1);
    EXPECT_EQ(Count("Weapon.Fired"), 0);

    m_Record->SetHasAdjustableHerd(true);
    // The first payload leaves at 100 ms and the second would follow at 1100, so removing the
    // weapon after 800 falls between them.
    m_Record->SetInterPayloadDelay(1000);
    Create();
    Grib()->SetWeaponHerd(3);
    Send("Input.FirePressed");
    RunUntil(m_Time + 800, 10);
    EXPECT_EQ(Count("Payload.Launched"), 1);
    ZefGetTaskManager()->RemoveTask(m_Weapon->GetTaskId());
    // Removal inside a herd closes the shot that has begun instead of deleting the cursor as it
    // does before a shot.
    EXPECT_EQ(Count("Weapon.DeleteCursor"), 0);
    EXPECT_EQ(Count("Weapon.Fired"), 1);
    EXPECT_EQ(Count("Timer.StartRetreatTimer"), 1);
    // Long enough for the two outstanding launches, which would have come 300 and 1300 ms after
    // the removal.
    RunUntil(m_Time + 3000, 10);
    EXPECT_EQ(Count("Payload.Launched"), 1) << "nothing follows a deleted weapon";
}

TEST(PayloadWeaponClasses, TheExactIdPicksTheSpecialClassesAndEverythingElseFliesAParabola)
{
    const ZefGuid parabolic = *ParabolicPayloadLogicEntity::sClass.GetGuid();
    EXPECT_EQ(PayloadWeaponLogicEntity::PayloadClassOf("kWeaponGrenade"), parabolic);
    EXPECT_EQ(PayloadWeaponLogicEntity::PayloadClassOf("kWeaponFactoryBazooka"), parabolic);
    // The comparison is case-sensitive: this spelling misses the special class that kWeaponSheep
    // gets below.
    EXPECT_EQ(PayloadWeaponLogicEntity::PayloadClassOf("kweaponsheep"), parabolic);
    EXPECT_EQ(PayloadWeaponLogicEntity::PayloadClassOf(nullptr), parabolic);
    EXPECT_EQ(PayloadWeaponLogicEntity::PayloadClassOf("kWeaponSheep"),
              ZefMakeGuid("{7D15DB4B-1824-4762-B8A1-FB49A89B76D9}"));
    EXPECT_EQ(PayloadWeaponLogicEntity::PayloadClassOf("kWeaponFactoryHoming"),
              ZefMakeGuid("{6A21FBD1-AE42-4B6F-8BEC-AA7ADCAB721A}"));
}

} // namespace

// The shared fire cycle: a fire press opens a shot once, the Grib is held still and the turn clock
// stops, and the shot closes (at once, or after the post-launch delay, or from the clean-up of a
// weapon removed mid-shot) exactly once.
#include "tests/code/brantle/weapons/WeaponsFixture.h"

#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/weapons/BaseWeaponContainer.h"
#include "code/brantle/land/CollisionManagerService.h"
#include "code/brantle/land/CollisionObjectHandle.h"
#include "code/brantle/weapons/BaseWeaponLogicEntity.h"
#include "code/brantle/weapons/WeaponShot.h"

namespace {

// A weapon whose action the test ends by calling EndFireWeapon.
class TestWeapon : public BaseWeaponLogicEntity
{
    ZEF_DECLARE_CLASS(TestWeapon, BaseWeaponLogicEntity, "{0c7b1f52-93e4-4a6d-b8f0-2e5d9a3c6b17}")
public:
    using BaseWeaponLogicEntity::EndFireWeapon;
};
ZEF_IMPLEMENT_CLASS(TestWeapon, BaseWeaponLogicEntity)

class FireCycleTest : public WeaponsFixture
{
protected:
    // A weapon bound to "kWeaponTest" with the post-launch delay, added as a task.
    TestWeapon* MakeWeapon(uint32_t postLaunchDelay, bool bound = true)
    {
        // An unbound weapon gets no record, and postLaunchDelay is then ignored. For a bound one
        // the record is added before SetWeapon names it.
        if (bound) {
            BaseWeaponContainer* record = AddWeapon<BaseWeaponContainer>("kWeaponTest");
            record->SetPostLaunchDelay(postLaunchDelay);
        }
        m_Weapon = static_cast<TestWeapon*>(TestWeapon::sClass.CreateInstance());
        if (bound)
            m_Weapon->SetWeapon("kWeaponTest");
        EXPECT_NE(AddTask(m_Weapon.Get()), kNoTask);
        return m_Weapon.Get();
    }
    // Closing a shot posts this message once, so its count is the number of closes since the last
    // ClearHeard.
    int Closes() const { return Count("Timer.StartRetreatTimer"); }

    // Holds the weapon for the whole test, so the raw pointer from MakeWeapon does not depend on
    // the task list alone. Another call to MakeWeapon replaces it.
    ZefPtr<TestWeapon> m_Weapon;
};

TEST_F(FireCycleTest, ShotRoutinesPostInOrder)
{
    // The two routines are called directly, without a weapon, so the list below shows what they
    // post by themselves.
    DisableGribForFiring(true);
    EXPECT_EQ(Int("Grib.WeaponDisableMovement"), 1);
    CompleteWeaponShot();
    EXPECT_EQ(Int("Grib.WeaponDisableMovement"), 0);
    const std::vector<std::string> expected = {"Timer.EndTurn", "Weapon.DisableWeaponChange", "Weapon.Delete",
                                               "Timer.StartRetreatTimer", "Weapon.Fired"};
    // Comparing whole lists checks the order as well, and an extra or repeated message fails too.
    EXPECT_EQ(Heard(), expected);
    ClearHeard();
    DisableGribForFiring(false);
    // Letting the Grib go posts only the weapon-change message; Timer.EndTurn belongs to the call
    // with true.
    EXPECT_EQ(Heard(), std::vector<std::string>{"Weapon.DisableWeaponChange"});
}

TEST_F(FireCycleTest, InitialiseWritesTheRightAngleLimitsAndTakesTheDelay)
{
    // A value other than the expected one is written first, so the check can tell that the weapon
    // overwrote it. The limits are minus and plus half of pi.
    SetFloat("Weapon.MinAimAngle", 0.3f);
    SetInt("Weapon.Default.PostLaunchDelay", 700);
    TestWeapon* weapon = MakeWeapon(0, false);
    EXPECT_FLOAT_EQ(Float("Weapon.MinAimAngle"), -1.5707964f);
    EXPECT_FLOAT_EQ(Float("Weapon.MaxAimAngle"), 1.5707964f);
    EXPECT_EQ(weapon->GetPostLaunchDelay(), 700u) << "an unbound weapon takes the default";
    EXPECT_EQ(Count("Weapon.ResetAimingCursor"), 1);
}

TEST_F(FireCycleTest, TwoPressesStartOneShotAndNoDelayClosesAtOnce)
{
    TestWeapon* weapon = MakeWeapon(0);
    Send("Input.FirePressed");
    // The second press comes while the first shot is still open, so inventory and launch must each
    // be counted once, not twice.
    Send("Input.FirePressed");
    EXPECT_EQ(Count("GameLogic.DecrementInventory"), 1);
    EXPECT_EQ(Count("Weapon.LaunchPayload"), 1);
    EXPECT_EQ(weapon->GetFireState(), BaseWeaponLogicEntity::kFireFiring);
    EXPECT_EQ(Int("Grib.WeaponDisableMovement"), 1);
    // With a delay of 0 the shot closes inside this call, so the checks follow without a pass of
    // the clock.
    weapon->EndFireWeapon();
    EXPECT_EQ(Int("Grib.WeaponDisableMovement"), 0);
    EXPECT_EQ(Closes(), 1);
    EXPECT_EQ(Count("Weapon.Fired"), 1);
}

TEST_F(FireCycleTest, PostLaunchDelayClosesThatMuchLater)
{
    // The action ends at 1000 and the delay is 300, so the close is due at 1300. The checks at
    // 1290 and 1310 bracket it from both sides.
    Pass(1000);
    TestWeapon* weapon = MakeWeapon(300);
    Send("Input.FirePressed");
    weapon->EndFireWeapon();
    EXPECT_EQ(weapon->GetFireState(), BaseWeaponLogicEntity::kFireWaitingPostLaunch);
    RunUntil(1290);
    EXPECT_EQ(Count("Weapon.Fired"), 0);
    EXPECT_EQ(Int("Grib.WeaponDisableMovement"), 1);
    RunUntil(1310);
    EXPECT_EQ(Count("Weapon.Fired"), 1);
    EXPECT_EQ(Int("Grib.WeaponDisableMovement"), 0);
}

struct RemovalCase
{
    const char* Name;
    bool EndFire;       // the action ended, waiting for the delay (state 3)
    int ExpectedCloses; // "Weapon.Fired" posts from the removal
};

class FireCycleRemoval : public FireCycleTest, public ::testing::WithParamInterface<RemovalCase>
{
};

TEST_P(FireCycleRemoval, ARemovedWeaponClosesItsShotOnce)
{
    TestWeapon* weapon = MakeWeapon(500);
    Send("Input.FirePressed");
    if (GetParam().EndFire)
        weapon->EndFireWeapon();
    // The messages from the press are dropped here, so the counts below come from the removal
    // alone.
    ClearHeard();
    (void)weapon->RemoveTask();
    EXPECT_EQ(Count("Weapon.Fired"), GetParam().ExpectedCloses);
    EXPECT_EQ(Count("Weapon.Delete"), GetParam().ExpectedCloses);
    EXPECT_EQ(Count("Timer.StartRetreatTimer"), GetParam().ExpectedCloses);
    EXPECT_EQ(Int("Grib.WeaponDisableMovement"), 0);
    // The delay is 500, so running on to 1000 gives a timer that survived the removal time to
    // post, which would make the count 2.
    RunUntil(1000);
    EXPECT_EQ(Count("Weapon.Fired"), GetParam().ExpectedCloses) << "the cancelled delay posts nothing later";
}

// Both states expect one close: in the first the removal cuts off the action itself, in the second
// it takes the place of the delayed close.
INSTANTIATE_TEST_SUITE_P(States, FireCycleRemoval,
                         ::testing::Values(RemovalCase{"Firing", false, 1}, RemovalCase{"WaitingForDelay", true, 1}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(FireCycleTest, AnIdleWeaponRemovedClosesNothing)
{
    // No press is sent, so no shot is open. This shows that the close depends on an open shot and
    // not on the removal.
    TestWeapon* weapon = MakeWeapon(0);
    (void)weapon->RemoveTask();
    EXPECT_EQ(Count("Weapon.Fired"), 0);
}

struct CanFireCase
{
    const char* Name;
    ZNGribPhysicsStateEnum State;
    bool MovingAllowed;
    bool Expected;
};

class FireCycleCanFire : public FireCycleTest, public ::testing::WithParamInterface<CanFireCase>
{
};

TEST_P(FireCycleCanFire, OnlyAStandingGribOrAMovingWeaponFires)
{
    TestWeapon* weapon = MakeWeapon(0);
    // The flag is changed on the record the weapon is bound to, after the binding and before the
    // press. The cast holds because MakeWeapon added that record as a BaseWeaponContainer.
    static_cast<BaseWeaponContainer*>(weapon->GetWeaponResource()->GetContainer())
        ->SetCanBeFiredWhenGribMoving(GetParam().MovingAllowed);
    Grib()->SetPhysicsState(GetParam().State);
    Send("Input.FirePressed");
    EXPECT_EQ(weapon->HasFired(), GetParam().Expected);
}

// The two flying cases differ only in the record's flag, so together they show that the flag alone
// decides whether a Grib in the air may fire.
INSTANTIATE_TEST_SUITE_P(States, FireCycleCanFire,
                         ::testing::Values(CanFireCase{"Standing", kGPS_Ambulatory, false, true},
                                           CanFireCase{"Flying", kGPS_Ballistic, false, false},
                                           CanFireCase{"FlyingMovingWeapon", kGPS_Ballistic, true, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(FireCycleTest, NoActiveGribFiresNothing)
{
    TestWeapon* weapon = MakeWeapon(0);
    // Both kinds of unusable index are tried, a negative one and one far too high, and neither
    // press may open a shot.
    SetInt("ActiveGribIndex", -1);
    Send("Input.FirePressed");
    SetInt("ActiveGribIndex", 99);
    Send("Input.FirePressed");
    EXPECT_FALSE(weapon->HasFired());
}

} // namespace

namespace {

// The fixture's end-of-test check hears a nested query (so its silence through the other tests
// means something); the collision table reports nesting in debug builds, which the tests are.
TEST_F(FireCycleTest, TheNestedQueryCheckIsHeard)
{
    CollisionObjectHandle a, b;
    a.CreateAt(XVector3{0.0f, 0.0f, 0.0f}, 1.0f, 0, 1);
    b.CreateAt(XVector3{0.0f, 0.0f, 0.0f}, 1.0f, 0, 1);
    a.BeginOverlapQuery();
    // This query begins while the first is still open, so it is the nested one, and the count
    // expected below is 1 although two were begun.
    b.BeginOverlapQuery();
    CollisionObjectHandle::EndQuery();
#ifndef NDEBUG
    // The message is expected only where NDEBUG is not defined, while the count below is checked
    // in both kinds of build.
    EXPECT_EQ(m_Errors->Occurrences("queries do not nest"), 1);
#endif
    EXPECT_EQ(CollisionManagerService::TakeNestedQueryCount(), 1u) << "counted in every build";
    m_Errors->Clear();
    a.Release();
    b.Release();
}

} // namespace

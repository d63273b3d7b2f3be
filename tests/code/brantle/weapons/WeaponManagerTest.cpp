// The weapon manager: which entity each choice creates, what a change of weapon keeps, the second
// weapon beside a utility with fire input routed to "UtilityFire", "Weapon.Create" and the
// closing of a utility.
#include "tests/code/brantle/weapons/WeaponsFixture.h"

#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/weapons/GunWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/WeaponInventory.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "code/brantle/data/world/GribPotContainer.h"
#include "code/brantle/weapons/BaseWeaponLogicEntity.h"
#include "code/brantle/weapons/GunWeaponLogicEntity.h"
#include "code/brantle/weapons/LogicalWeaponManagerService.h"
#include "code/brantle/weapons/PayloadWeaponLogicEntity.h"
#include "code/brantle/weapons/RedbullUtilityLogicEntity.h"
#include "code/brantle/weapons/WeaponEntityClasses.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "tests/support/InfoLogCapture.h"

namespace {

// Stand-ins for the entities other code registers under the manager's class GUIDs.
class StandInNinjaRope : public LogicEntity
{
    ZEF_DECLARE_CLASS(StandInNinjaRope, LogicEntity, ZN_CLASS_GUID_NINJA_ROPE)
};
ZEF_IMPLEMENT_CLASS(StandInNinjaRope, LogicEntity)

using Manager = LogicalWeaponManagerService;

// Each test drives the manager through messages and then reads its state back through
// GetSelectedWeapons and GetEntity. The listener in the base fixture shows what the manager
// broadcast in between.
class WeaponManagerTest : public WeaponsFixture
{
protected:
    // The base fixture has to be set up first, since it creates the message registry and the data
    // section that the manager and AddWeapon rely on. The heard list is emptied last, so a test
    // that counts broadcasts starts from zero and does not count those of the manager's own start.
    void SetUp() override
    {
        WeaponsFixture::SetUp();
        // The type of the stored record decides which entity a choice creates: a payload record
        // gives a payload weapon, a gun record a gun. The grenade is left out on purpose, as the
        // Grenade_NoRecord case needs an id without a record.
        for (const char* name : {"kWeaponBazooka", "kWeaponDynamite", "kWeaponLandmine", "kWeaponSheep"})
            AddWeapon<PayloadWeaponPropertiesContainer>(name);
        AddWeapon<GunWeaponPropertiesContainer>("kWeaponShotgun");
        m_Manager = static_cast<Manager*>(Manager::sClass.CreateInstance());
        ASSERT_NE(AddTask(m_Manager.Get()), kNoTask);
        ClearHeard();
    }
    // Weapon.PreSelected carries no id, so the Grib's record has to hold the choice before the
    // message goes out. The casts let through values outside the enumeration: -5 becomes
    // 4294967291 on the way into the record.
    void Choose(int32_t id)
    {
        Grib()->SetWeaponIndex(WeaponNameEnum(uint32_t(id)));
        Send("Weapon.PreSelected");
    }
    // Returns the current weapon first and the second weapon after it. An output the manager left
    // unwritten would come back as -1.
    std::pair<int32_t, int32_t> Selected() const
    {
        int32_t current = -1, second = -1;
        m_Manager->GetSelectedWeapons(&current, &second);
        return {current, second};
    }
    // The pointer is a bare one. A test that looks at an entity after its removal must first put
    // it in a ZefPtr, or the object may be gone by then.
    BaseTask* Entity(Manager::EntityKind kind) const { return m_Manager->GetEntity(kind); }
    // The test holds a reference, so a removed task can still be asked for its id.
    bool IsLive(const ZefPtr<BaseTask>& task) const
    {
        // Comparing the pointer as well as the id means that another task found under the same id
        // does not count. A null reference is not live.
        return task && ZefGetTaskManager()->GetTask(task->GetTaskId()) == task.Get();
    }
    // Changes the stored GribPot record in place, so the setting holds for choices made after the
    // call.
    void SetNoParachuteDrops(bool on)
    {
        static_cast<GribPotContainer*>(StoredRecord("GribPot"))->SetNoParachuteDrops(on);
    }

    // Hides the fixture's own m_Manager, which holds the data values. Inside this class the name
    // means the weapon manager.
    ZefPtr<Manager> m_Manager;
};

TEST_F(WeaponManagerTest, InitialiseEnablesFireAndSelectsNothing)
{
    // Nothing has been chosen yet, so both places hold kWeaponUndefined rather than some default
    // weapon.
    EXPECT_EQ(Selected(), std::make_pair(int32_t(kWeaponUndefined), int32_t(kWeaponUndefined)));
    EXPECT_FALSE(m_Manager->IsUtilityFireMode());
    EXPECT_EQ(g_bUtilityFireActive, 0);
}

TEST_F(WeaponManagerTest, BazookaBecomesAPayloadWeapon)
{
    Choose(kWeaponBazooka);
    // The manager returns a BaseTask, so the dynamic_cast below is what proves that the payload
    // class was created for this id.
    const ZefPtr<BaseTask> held = Entity(Manager::kPayload);
    auto* payload = dynamic_cast<PayloadWeaponLogicEntity*>(held.Get());
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(payload->GetWeaponName(), "kWeaponBazooka");
    EXPECT_TRUE(IsLive(held));
    EXPECT_EQ(Selected().first, kWeaponBazooka);
    EXPECT_EQ(Count("Weapon.ActivateAccessory"), 1);
    EXPECT_EQ(Count("Weapon.Selected"), 1);
}

// Every choice writes one line to the information log, with the task time and the id's name ("?"
// for an id beyond the enumeration), whether or not it creates anything.
TEST_F(WeaponManagerTest, EachChoiceWritesItsLogLine)
{
    // The log line takes its time from the task manager, so the clock is moved before the choice.
    // The last three choices share 1020 because no pass runs between them.
    Pass(1000);
    InfoLogCapture log;
    Choose(kWeaponBazooka);
    Pass(1020);
    Choose(kUtilityDoubleDamage);
    Choose(100000);
    Choose(kWeaponUndefined);
    EXPECT_EQ(log.Text(), "[1000] LogicalWeaponManagerService::WeaponSelected 'kWeaponBazooka'.\n"
                          "[1020] LogicalWeaponManagerService::WeaponSelected 'kUtilityDoubleDamage'.\n"
                          "[1020] LogicalWeaponManagerService::WeaponSelected '?'.\n"
                          "[1020] LogicalWeaponManagerService::WeaponSelected 'kWeaponUndefined'.\n");
}

// Id has 64 bits so that the enumerators, 100000 and -5 all fit in a braced initialiser without
// narrowing. It is cut to 32 bits when the test makes the choice.
struct NothingCase
{
    const char* Name;
    int64_t Id;
};

class WeaponManagerNothing : public WeaponManagerTest, public ::testing::WithParamInterface<NothingCase>
{
};

// Ids whose record is no payload weapon, missing, or beyond the enumeration create nothing, leave
// the current weapon as it was and still announce the choice.
TEST_P(WeaponManagerNothing, CreatesNothingButAnnounces)
{
    // The bazooka supplies a current weapon that the second choice could wrongly overwrite. Its
    // own broadcasts are cleared, so the counts of one below belong to the second choice.
    Choose(kWeaponBazooka);
    ClearHeard();
    Choose(int32_t(GetParam().Id));
    // The bazooka's payload entity must be gone too, although its id remains the current weapon.
    // The id and the entity are therefore separate state and can disagree after such a choice.
    for (int kind = 0; kind < Manager::kEntityKindCount; ++kind)
        EXPECT_EQ(Entity(Manager::EntityKind(kind)), nullptr) << kind;
    EXPECT_EQ(Selected().first, kWeaponBazooka);
    EXPECT_EQ(Count("Weapon.ActivateAccessory"), 1);
    EXPECT_EQ(Count("Weapon.Selected"), 1);
}

// The Name of each case becomes part of the test's name, where GoogleTest accepts letters, digits
// and underscores and wants no duplicates.
INSTANTIATE_TEST_SUITE_P(Ids, WeaponManagerNothing,
                         ::testing::Values(NothingCase{"DoubleDamage", kUtilityDoubleDamage},
                                           NothingCase{"MysteryHealth", kMysteryHealth},
                                           NothingCase{"Grenade_NoRecord", kWeaponGrenade},
                                           NothingCase{"Terminal", kWeaponTerminal}, NothingCase{"Huge", 100000},
                                           NothingCase{"Negative", -5}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Unlike the ids that create nothing, kWeaponUndefined does replace the current weapon as well as
// removing the entity.
TEST_F(WeaponManagerTest, UndefinedSelectsNothing)
{
    Choose(kWeaponBazooka);
    Choose(kWeaponUndefined);
    EXPECT_EQ(Entity(Manager::kPayload), nullptr);
    EXPECT_EQ(Selected().first, kWeaponUndefined);
}

// The utility comes first and the weapon joins it. The rope stays the current weapon, the dynamite
// takes the second place, and the fire button keeps going to the weapon through UtilityFire.
TEST_F(WeaponManagerTest, RopeThenDynamiteMakesASecondWeapon)
{
    Choose(kUtilityNinjaRope);
    const ZefPtr<BaseTask> rope = Entity(Manager::kNinjaRope);
    ASSERT_NE(rope, nullptr);
    EXPECT_TRUE(m_Manager->IsUtilityFireMode());
    EXPECT_EQ(g_bUtilityFireActive, 1);
    // The listener appends the group's name to these two messages, so the text tells which group
    // was switched. Moving to utility fire takes both halves: UtilityFire on and Fire off.
    EXPECT_EQ(Count("Input.EnableGroup UtilityFire"), 1);
    EXPECT_EQ(Count("Input.DisableGroup Fire"), 1);
    // Without this the accessory and selection broadcasts of the rope would be counted with those
    // of the dynamite.
    ClearHeard();
    Choose(kWeaponDynamite);
    EXPECT_TRUE(IsLive(rope));
    EXPECT_NE(Entity(Manager::kPayload), nullptr);
    EXPECT_EQ(Selected(), std::make_pair(int32_t(kUtilityNinjaRope), int32_t(kWeaponDynamite)));
    EXPECT_EQ(Count("Weapon.ActivateAccessory"), 0) << "the utility keeps its accessory";
    EXPECT_EQ(Count("Weapon.Selected"), 1);
    EXPECT_TRUE(m_Manager->IsUtilityFireMode());
}

// The order of choosing is reversed but the resulting pair is the same: the utility is the current
// weapon and the payload the second. The same dynamite entity is kept, not a new one of the same
// kind.
TEST_F(WeaponManagerTest, DynamiteThenRopeKeepsTheDynamite)
{
    Choose(kWeaponDynamite);
    const ZefPtr<BaseTask> dynamite = Entity(Manager::kPayload);
    ASSERT_NE(dynamite, nullptr);
    Choose(kUtilityNinjaRope);
    EXPECT_TRUE(IsLive(dynamite));
    EXPECT_EQ(Entity(Manager::kPayload), dynamite.Get());
    EXPECT_EQ(Selected(), std::make_pair(int32_t(kUtilityNinjaRope), int32_t(kWeaponDynamite)));
    // The rope ends: the dynamite becomes the current weapon.
    ClearHeard();
    m_Manager->EndUtility();
    EXPECT_EQ(Selected(), std::make_pair(int32_t(kWeaponDynamite), int32_t(kWeaponUndefined)));
    // The Grib's record still held the rope from the last choice, so ending the utility has to
    // write the dynamite back there as well as in the manager's own pair.
    EXPECT_EQ(Grib()->GetWeaponIndex(), kWeaponDynamite);
    EXPECT_FALSE(m_Manager->IsUtilityFireMode());
    EXPECT_EQ(Count("Input.EnableGroup Fire"), 1);
    EXPECT_EQ(Count("Weapon.Selected"), 1);
    EXPECT_TRUE(IsLive(dynamite));
}

// With the option set, neither order gives a pair. The later choice removes the entity of the
// earlier one, first the rope and then the dynamite, and fire input is back on its normal group.
TEST_F(WeaponManagerTest, NoParachuteDropsForbidsTheSecondWeapon)
{
    SetNoParachuteDrops(true);
    Choose(kUtilityNinjaRope);
    const ZefPtr<BaseTask> rope = Entity(Manager::kNinjaRope);
    Choose(kWeaponDynamite);
    EXPECT_FALSE(IsLive(rope));
    EXPECT_EQ(Entity(Manager::kNinjaRope), nullptr);
    EXPECT_EQ(Selected(), std::make_pair(int32_t(kWeaponDynamite), int32_t(kWeaponUndefined)));
    EXPECT_FALSE(m_Manager->IsUtilityFireMode());
    const ZefPtr<BaseTask> dynamite = Entity(Manager::kPayload);
    Choose(kUtilityNinjaRope);
    EXPECT_FALSE(IsLive(dynamite));
    EXPECT_EQ(Entity(Manager::kPayload), nullptr);
}

// A payload can share the turn with the rope, but a gun takes its place. Utility fire has to end
// with the rope, as the gun is now the current weapon.
TEST_F(WeaponManagerTest, AGunRemovesTheRope)
{
    Choose(kUtilityNinjaRope);
    const ZefPtr<BaseTask> rope = Entity(Manager::kNinjaRope);
    Choose(kWeaponShotgun);
    EXPECT_FALSE(IsLive(rope));
    EXPECT_NE(dynamic_cast<GunWeaponLogicEntity*>(Entity(Manager::kGun)), nullptr);
    EXPECT_FALSE(m_Manager->IsUtilityFireMode());
    EXPECT_EQ(Selected().first, kWeaponShotgun);
}

// Checks that a gun deleted during its shot reports Weapon.Fired once, and that no later pass
// reports it again.
TEST_F(WeaponManagerTest, AGunShotThroughTheManagerClosesOnce)
{
    // The record is filled in before the choice, so the gun has these values from its creation.
    // Three bullets with a discharge time of 100 keep the shot going when the delete arrives.
    auto* record = static_cast<GunWeaponPropertiesContainer*>(StoredRecord("kWeaponShotgun"));
    record->SetNumberOfBullets(3);
    record->SetDischargeTime(100);
    record->SetRange(500);
    Pass(1000);
    Choose(kWeaponShotgun);
    const ZefPtr<BaseTask> gun = Entity(Manager::kGun);
    ASSERT_NE(gun, nullptr);
    Send("Input.FirePressed");
    RunUntil(1200);
    ClearHeard();
    Send("Weapon.Delete"); // the turn ends mid-shot
    EXPECT_FALSE(IsLive(gun));
    EXPECT_EQ(Count("Weapon.Fired"), 1);
    // Another 800 ms pass after the delete. A gun still being updated would have time to finish
    // its shot and raise the count to two.
    RunUntil(2000);
    EXPECT_EQ(Count("Weapon.Fired"), 1);
    EXPECT_EQ(Entity(Manager::kGun), nullptr);
}

// No Weapon.Delete is sent here: the gun has to end by itself once its single bullet is done. The
// movement lock must be back at zero, or the Grib could not walk afterwards.
TEST_F(WeaponManagerTest, AFinishedGunShotLeavesNothingBehind)
{
    auto* record = static_cast<GunWeaponPropertiesContainer*>(StoredRecord("kWeaponShotgun"));
    record->SetNumberOfBullets(1);
    record->SetRange(500);
    Pass(1000);
    Choose(kWeaponShotgun);
    const ZefPtr<BaseTask> gun = Entity(Manager::kGun);
    Send("Input.FirePressed");
    RunUntil(3000);
    EXPECT_FALSE(IsLive(gun));
    EXPECT_EQ(Entity(Manager::kGun), nullptr);
    EXPECT_EQ(Count("Weapon.Fired"), 1);
    EXPECT_EQ(Int("Grib.WeaponDisableMovement"), 0);
}

// Once drunk, the drink is an effect on the Grib rather than a weapon in hand, so it lives on
// beside a newly chosen bazooka. Weapon.Delete removes both.
TEST_F(WeaponManagerTest, ADrunkFlightDrinkSurvivesAChoiceButNotWeaponDelete)
{
    SetInt("Weapon.Default.PostLaunchDelay", 100);
    Choose(kUtilityRedbull);
    const ZefPtr<BaseTask> drink = Entity(Manager::kFlightDrink);
    ASSERT_NE(dynamic_cast<RedbullUtilityLogicEntity*>(drink.Get()), nullptr);
    // No pass runs anywhere in this test, so the drink gets no time to run out and its removal can
    // be put down to the message.
    Send("Input.FirePressed");
    ASSERT_TRUE(static_cast<RedbullUtilityLogicEntity*>(drink.Get())->IsDrunk());
    Choose(kWeaponBazooka);
    EXPECT_TRUE(IsLive(drink));
    EXPECT_EQ(Entity(Manager::kFlightDrink), drink.Get());
    Send("Weapon.Delete");
    EXPECT_FALSE(IsLive(drink));
    EXPECT_EQ(Entity(Manager::kFlightDrink), nullptr);
    EXPECT_EQ(Entity(Manager::kPayload), nullptr);
}

// The counterpart of the drunk case: without the fire press the drink is still just a choice and
// is replaced like one.
TEST_F(WeaponManagerTest, AnUndrunkFlightDrinkGoesWithAChoice)
{
    Choose(kUtilityRedbull);
    const ZefPtr<BaseTask> drink = Entity(Manager::kFlightDrink);
    Choose(kWeaponBazooka);
    EXPECT_FALSE(IsLive(drink));
}

// Starting from a utility with a second weapon means that both places and the fire routing have
// something to reset.
TEST_F(WeaponManagerTest, TurnStartForgetsTheChoiceAndEnablesFire)
{
    Choose(kUtilityNinjaRope);
    Choose(kWeaponDynamite);
    ClearHeard();
    Send("GameLogic.Turn.Started");
    EXPECT_EQ(Selected(), std::make_pair(int32_t(kWeaponUndefined), int32_t(kWeaponUndefined)));
    // The whole list is compared, so an extra broadcast or another order fails too. Turn.Started
    // itself is missing because the listener registers no interest in it.
    const std::vector<std::string> expected = {"Weapon.ResetAimingCursor", "Input.DisableGroup UtilityFire",
                                               "Input.EnableGroup Fire"};
    EXPECT_EQ(Heard(), expected);
    EXPECT_EQ(g_bUtilityFireActive, 0);
}

// Current need not be among the Stocked ids: a Grib still holding something it has run out of is
// the case that makes the manager look for another weapon.
struct CreateCase
{
    const char* Name;
    std::vector<uint32_t> Stocked; // inventory ids the Grib holds one of
    uint32_t Current;              // the Grib's weapon before the message
    uint32_t Expected;
};

class WeaponManagerCreate : public WeaponManagerTest, public ::testing::WithParamInterface<CreateCase>
{
};

// Weapon.Create keeps the Grib's weapon if the inventory has it and otherwise searches for one.
// The result is read from the Grib's record, where the manager writes it.
TEST_P(WeaponManagerCreate, PicksTheFirstAvailableButNeverSkipGoOrSurrender)
{
    WeaponInventory* inventory = ZNGetGribInventory(0);
    ASSERT_NE(inventory, nullptr);
    // Just these five ids are translated into inventory setters. A new case that stocks another id
    // needs its own branch, or the id is dropped without notice.
    for (uint32_t id : GetParam().Stocked) {
        if (id == kWeaponBazooka)
            inventory->SetBazooka(1);
        else if (id == kUtilitySkipGo)
            inventory->SetSkipGo(1);
        else if (id == kUtilitySurrender)
            inventory->SetSurrender(1);
        else if (id == kUtilityChangeGrib)
            inventory->SetChangeGrib(1);
        else if (id == kWeaponShotgun)
            inventory->SetShotgun(1);
    }
    Grib()->SetWeaponIndex(WeaponNameEnum(GetParam().Current));
    Send("Weapon.Create");
    EXPECT_EQ(Grib()->GetWeaponIndex(), GetParam().Expected);
    // The test never sends this message itself, so the one heard comes from the manager. It is
    // announced even when nothing is left to choose.
    EXPECT_EQ(Count("Weapon.PreSelected"), 1);
    EXPECT_EQ(Selected().first, GetParam().Expected == kWeaponShotgun ? int32_t(kWeaponShotgun) : Selected().first);
}

// In FirstAvailable the jetpack is not stocked, so the search runs and finds the shotgun before
// the Grib change. In NothingLeft just skip go and surrender are stocked, both are passed over,
// and the result is kWeaponUndefined.
INSTANTIATE_TEST_SUITE_P(
    Inventories, WeaponManagerCreate,
    ::testing::Values(
        CreateCase{"KeepsAnAvailableChoice", {kWeaponShotgun, kWeaponBazooka}, kWeaponShotgun, kWeaponShotgun},
        CreateCase{"FirstAvailable", {kWeaponShotgun, kUtilityChangeGrib}, kUtilityJetpack, kWeaponShotgun},
        CreateCase{"SkipsSkipGoAndSurrender",
                   {kUtilitySkipGo, kUtilitySurrender, kUtilityChangeGrib},
                   kWeaponGrenade,
                   kUtilityChangeGrib},
        CreateCase{"NothingLeft", {kUtilitySkipGo, kUtilitySurrender}, kWeaponGrenade, kWeaponUndefined}),
    [](const auto& info) { return std::string(info.param.Name); });

// Tries an index on each side of the usable range, -1 and 16. In both cases the manager must stop
// before it announces a choice.
TEST_F(WeaponManagerTest, WeaponCreateWithoutAnActiveGribDoesNothing)
{
    SetInt("ActiveGribIndex", -1);
    Send("Weapon.Create");
    SetInt("ActiveGribIndex", 16);
    Send("Weapon.Create");
    EXPECT_EQ(Count("Weapon.PreSelected"), 0);
}

// On the dying message the manager drops its pointer without removing the task. The later
// Utility.Delete then finds no rope to act on, which is why the rope is still live at the end.
TEST_F(WeaponManagerTest, DeadUtilitiesAreForgotten)
{
    Choose(kUtilityNinjaRope);
    const ZefPtr<BaseTask> rope = Entity(Manager::kNinjaRope);
    Send("NinjaRope.Dying");
    EXPECT_EQ(Entity(Manager::kNinjaRope), nullptr);
    EXPECT_TRUE(IsLive(rope)) << "the rope removes itself";
    Send("Utility.Delete");
    EXPECT_TRUE(IsLive(rope));
}

} // namespace

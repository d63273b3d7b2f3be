// The melee weapons: the damage of a blow, the accuracy factor, one blow per target while it stays
// in reach, crates collected, the damage record of the bat, the target test for the HUD and the
// whole swing closing its shot once.
#include "tests/code/brantle/weapons/WeaponsFixture.h"

#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/stats/DamageStatsContainer.h"
#include "code/brantle/data/weapons/MeleeWeaponPropertiesContainer.h"
#include "code/brantle/land/CollisionObjectHandle.h"
#include "code/brantle/weapons/MeleeWeaponLogicEntity.h"
#include "engine/kernel/tasks/TaskManager.h"

namespace {

// Takes a melee weapon through its swing: a test stores a weapon record, may put a sphere ahead of
// the shooter, makes the weapon, sends the fire input and runs the clock to a chosen time. What
// the blow did is then read from the recorder that owns the sphere, from the calls logged by the
// world and from the messages counted by the fixture. In these tests the record is stored before
// the weapon that carries its name is made. The damage sum and the digging loop are checked apart
// from this, through static functions that need no swing.
class MeleeTest : public WeaponsFixture
{
protected:
    void SetUp() override
    {
        WeaponsFixture::SetUp();
        // The RunUntil times below build on this start: a swing fired now with a launch delay of
        // 100 has not struck at 1090 and has struck by 1200.
        Pass(1000);
    }
    void TearDown() override
    {
        // The handle is a member, so left alone it would outlive the base TearDown; released here,
        // the sphere goes while the fixture's world is still up.
        m_Target.Release();
        WeaponsFixture::TearDown();
    }
    // Stores a record under the name and returns it, so that a test can change single fields
    // before the weapon is made. With these numbers an accurate blow does 30 damage with a push of
    // 2, which the tables below count on.
    MeleeWeaponPropertiesContainer* Record(const char* name)
    {
        MeleeWeaponPropertiesContainer* record = AddWeapon<MeleeWeaponPropertiesContainer>(name);
        record->SetRadius(4.0f);
        record->SetGribDamageMagnitude(30.0f);
        record->SetImpulseMagnitude(2.0f);
        record->SetLaunchDelay(100);
        return record;
    }
    // The name is set before the task is added. m_Melee keeps a reference, so the entity can still
    // be asked for its id after it has left the task manager. The check is an EXPECT because a
    // fatal assertion cannot be used in a function that returns a value.
    MeleeWeaponLogicEntity* MakeMelee(const char* name)
    {
        m_Melee = static_cast<MeleeWeaponLogicEntity*>(MeleeWeaponLogicEntity::sClass.CreateInstance());
        m_Melee->SetWeaponName(name);
        EXPECT_NE(AddTask(m_Melee.Get()), kNoTask);
        return m_Melee.Get();
    }
    // A sphere of the category 6 units ahead of the shooter's eye (the Grib faces +z), owned by a
    // recorder; a Grib target is slot 1 with that much health.
    void PlaceTarget(uint32_t category, uint16_t energy, int32_t pending)
    {
        m_Recorder = static_cast<BlowRecorder*>(BlowRecorder::sClass.CreateInstance());
        // The recorder becomes a task first, because its id is what the sphere carries as owner
        // and what a collected crate is reported by.
        m_Owner = AddTask(m_Recorder.Get());
        m_Target.CreateAt(XVector3{0.0f, 10.0f, 6.0f}, 3.0f, category, 0);
        m_Target.SetOwner(m_Owner);
        // Only a Grib target is entered as slot 1 in the world's table; a crate's owner stays
        // unmapped.
        if ((category & kCollisionGrib) != 0)
            m_World.m_GribSlots[m_Owner] = 1;
        Grib(1)->SetEnergy(energy);
        Grib(1)->SetDamagePending(pending);
    }
    // Comparing the looked-up task with the entity itself also gives false if the id has passed to
    // another task.
    bool IsLive() const { return ZefGetTaskManager()->GetTask(m_Melee->GetTaskId()) == m_Melee.Get(); }

    ZefPtr<MeleeWeaponLogicEntity> m_Melee;
    ZefPtr<BlowRecorder> m_Recorder;
    TaskId m_Owner = kNoTask;
    CollisionObjectHandle m_Target;
};

// One call of GribDamage: its four inputs and the whole points expected from it.
struct DamageCase
{
    const char* Name;
    int32_t Health;
    float Magnitude;
    // When set, the blow takes the full health whatever the magnitude: 73 health with a magnitude
    // of 5 loses 73.
    bool InstantKill;
    bool Percentage;
    int32_t Damage;
};

class MeleeDamage : public MeleeTest, public ::testing::WithParamInterface<DamageCase>
{
};

TEST_P(MeleeDamage, OfABlowAgainstAGrib)
{
    const DamageCase& c = GetParam();
    EXPECT_EQ(MeleeWeaponLogicEntity::GribDamage(c.Health, c.Magnitude, c.InstantKill, c.Percentage), c.Damage);
}

// Half of 20 is 10. Half of a single point is 0.5, which must still cost that point, yet a
// magnitude of 0 costs nothing even then. The plain 30.5 comes down to 30.
INSTANTIATE_TEST_SUITE_P(Cases, MeleeDamage,
                         ::testing::Values(DamageCase{"HalfOf20", 20, 50.0f, false, true, 10},
                                           DamageCase{"LastPoint", 1, 50.0f, false, true, 1},
                                           DamageCase{"LastPointNoMagnitude", 1, 0.0f, false, true, 0},
                                           DamageCase{"InstantKill", 73, 5.0f, true, false, 73},
                                           DamageCase{"Plain", 73, 30.5f, false, false, 30}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The percentage is taken from the health left after pending damage: 30 less 10 is 20, and half of
// that is 10. Working from the full 30 would give 15.
TEST_F(MeleeTest, FiftyPercentAgainst30With10PendingTakes10)
{
    MeleeWeaponPropertiesContainer* record = Record("kWeaponProd");
    record->SetDamageIsPercentage(true);
    record->SetGribDamageMagnitude(50.0f);
    PlaceTarget(kCollisionGrib, 30, 10);
    MakeMelee("kWeaponProd");
    Send("Input.FirePressed");
    RunUntil(1200);
    EXPECT_EQ(m_Recorder->m_Damage, std::vector<int32_t>{10});
}

struct AccuracyCase
{
    const char* Name;
    // 0 is a perfect blow and 1 or -1 halves it; the sign does not change the strength.
    float Accuracy;
    int32_t Damage;
    float Magnitude;
};

class MeleeAccuracy : public MeleeTest, public ::testing::WithParamInterface<AccuracyCase>
{
};

TEST_P(MeleeAccuracy, ScalesDamageAndPush)
{
    Record("kWeaponBaseballBat");
    SetFloat("Weapon.Melee.Accuracy", GetParam().Accuracy);
    // A wide sphere so that the turned blow still meets it.
    PlaceTarget(kCollisionGrib, 100, 0);
    m_Target.SetRadius(20.0f);
    MakeMelee("kWeaponBaseballBat");
    Send("Input.FirePressed");
    RunUntil(1200);
    // Fatal on purpose, since the next two checks index the first entry of the recorder's lists.
    ASSERT_EQ(m_Recorder->m_Damage.size(), 1u);
    EXPECT_EQ(m_Recorder->m_Damage[0], GetParam().Damage);
    EXPECT_FLOAT_EQ(m_Recorder->m_Magnitude[0], GetParam().Magnitude);
}

// Half accuracy turns the record's 30 damage into 15 and its push of 2 into 1, and the same on the
// other side of zero.
INSTANTIATE_TEST_SUITE_P(Accuracy, MeleeAccuracy,
                         ::testing::Values(AccuracyCase{"Full", 0.0f, 30, 2.0f}, AccuracyCase{"Half", 1.0f, 15, 1.0f},
                                           AccuracyCase{"HalfOtherWay", -1.0f, 15, 1.0f}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(MeleeTest, TheSwingClosesItsShotOnceAndRecordsTheBat)
{
    Record("kWeaponBaseballBat");
    PlaceTarget(kCollisionGrib, 100, 0);
    MakeMelee("kWeaponBaseballBat");
    Send("Input.FirePressed");
    // The second press falls into the running swing and must be ignored; otherwise the counts
    // below, each 1, would double.
    Send("Input.FirePressed");
    EXPECT_EQ(Count("Weapon.DisableWeaponChange"), 1);
    // The turn's Grib shouts as it swings, in the speech record its manager reads.
    EXPECT_EQ(Count("Grib.Say Punch -1"), 1);
    // Ten short of the launch time, 1000 plus the delay of 100.
    RunUntil(1090);
    EXPECT_TRUE(m_Recorder->m_Damage.empty()) << "the blow waits for the launch delay";
    RunUntil(1500);
    EXPECT_EQ(m_Recorder->m_Damage.size(), 1u);
    EXPECT_EQ(Count("GameLogic.DecrementInventory"), 1);
    EXPECT_EQ(Count("Weapon.Fired"), 1);
    // The finished swing takes the weapon out of the task manager, and the movement lock must be
    // back at 0 by then or the Grib could not walk on.
    EXPECT_FALSE(IsLive());
    EXPECT_EQ(Int("Grib.WeaponDisableMovement"), 0);
    auto* stats = static_cast<DamageStatsContainer*>(StoredRecord("RecentDamage"));
    ASSERT_NE(stats, nullptr);
}

TEST_F(MeleeTest, ACrateIsCollectedNotStruck)
{
    Record("kWeaponProd");
    // Category 0x2 lacks the Grib bit, so the weapon hands the owner's id to the world as
    // collected and sends the recorder no blow.
    PlaceTarget(0x2, 0, 0);
    MakeMelee("kWeaponProd");
    Send("Input.FirePressed");
    RunUntil(1200);
    EXPECT_EQ(m_World.m_Collected, std::vector<TaskId>{m_Owner});
    EXPECT_TRUE(m_Recorder->m_Damage.empty());
}

TEST_F(MeleeTest, TheTargetTestTellsTheHud)
{
    Record("kWeaponProd");
    MakeMelee("kWeaponProd");
    // No input is sent in this test: the idle weapon looks for a target by itself as time passes,
    // and 40 later it has noticed the new sphere.
    RunUntil(1040);
    EXPECT_EQ(Int("Weapon.Melee.TargetInRange"), 0);
    PlaceTarget(kCollisionGrib, 100, 0);
    RunUntil(1080);
    EXPECT_EQ(Int("Weapon.Melee.TargetInRange"), 1);
    (void)m_Melee->RemoveTask();
    // The sphere is still ahead, so the 0 comes from the removal itself; without it the HUD would
    // go on showing a target for a weapon that is gone.
    EXPECT_EQ(Int("Weapon.Melee.TargetInRange"), 0);
    EXPECT_EQ(Count("Weapon.Fired"), 0) << "an idle weapon closes nothing";
}

TEST_F(MeleeTest, OnlyAStandingGribSwings)
{
    Record("kWeaponProd");
    MakeMelee("kWeaponProd");
    // The state is changed before the press, which must then leave the weapon ready instead of
    // starting a swing.
    Grib()->SetPhysicsState(kGPS_Ballistic);
    Send("Input.FirePressed");
    EXPECT_EQ(m_Melee->GetState(), MeleeWeaponLogicEntity::kReady);
}

TEST_F(MeleeTest, RemovedMidSwingItClosesOnce)
{
    Record("kWeaponProd");
    MakeMelee("kWeaponProd");
    Send("Input.FirePressed");
    // No time passes after the press, so the removal itself has to close the shot, and just once.
    // An idle weapon removed in the same way reports nothing.
    Send("Weapon.Delete");
    EXPECT_FALSE(IsLive());
    EXPECT_EQ(Count("Weapon.Fired"), 1);
}

TEST_F(MeleeTest, TheTailNailHoldsTheGribThroughTheBlow)
{
    MeleeWeaponPropertiesContainer* record = Record("kWeaponNoMoreNails");
    record->SetMeleeType(kMeleeTailNail);
    MakeMelee("kWeaponNoMoreNails");
    Send("Input.FirePressed");
    RunUntil(1200);
    // The log shows the hold as 32 and the release as its complement, -33; both must have happened
    // by 1200, in this order.
    EXPECT_EQ(m_World.m_OverridePhysics, (std::vector<int32_t>{32, -33}));
}

TEST_F(MeleeTest, TheFirePunchRisesAndEnds)
{
    MeleeWeaponPropertiesContainer* record = Record("kWeaponFirePunch");
    record->SetGribIsWeapon(true);
    record->SetMeleeType(kMeleeFirepunch);
    // The water lies below the Grib, which starts at a height of 10.
    SetFloat("Water.Level", 0.0f);
    MakeMelee("kWeaponFirePunch");
    Send("Input.FirePressed");
    RunUntil(1300);
    EXPECT_GT(Grib()->GetPosition().y, 10.0f) << "carried upward";
    RunUntil(5000);
    EXPECT_EQ(Count("Firepunch.End"), 1);
    // Whatever was logged on the way, the last entry has to be the release, or the Grib would stay
    // out of its own physics after the flight.
    EXPECT_EQ(m_World.m_OverridePhysics.back(), -33);
    EXPECT_EQ(Count("Weapon.Fired"), 1);
}

} // namespace

namespace {

TEST_F(MeleeTest, AGribTheFirePunchPassesThroughIsStruckOnce)
{
    MeleeWeaponPropertiesContainer* record = Record("kWeaponFirePunch");
    record->SetGribIsWeapon(true);
    record->SetMeleeType(kMeleeFirepunch);
    SetFloat("Water.Level", 0.0f);
    PlaceTarget(kCollisionGrib, 100, 0);
    // Moved into the path of the flight: on the vertical line through the Grib's start, 6 from the
    // centre, a radius of 12 covers heights from about 49.6 to 70.4. The Grib can overlap it for
    // several steps, and the single entry below shows that the later ones strike no more.
    m_Target.SetPositionAndRadius(XVector3{0.0f, 60.0f, 6.0f}, 12.0f);
    MakeMelee("kWeaponFirePunch");
    Send("Input.FirePressed");
    RunUntil(5000);
    EXPECT_EQ(m_Recorder->m_Damage.size(), 1u);
    EXPECT_EQ(Count("Firepunch.End"), 1);
}

} // namespace

namespace {

struct MeleeDigCase
{
    const char* Name;
    int BlockedChecks; // how many times the place reads blocked before it is free (-1: always)
    int FailingClear;  // the clearing that fails (0: none)
    bool Free;
    int Clears;
};

// DigThrough is static and gets its land as two callables, so no fixture world is needed.
class MeleeDig : public ::testing::TestWithParam<MeleeDigCase>
{
};

// The fire punch digs at most 64 voxels a step: land that reads blocked whatever is cleared ends
// the flight instead of holding the match in the loop.
TEST_P(MeleeDig, DigsUntilFreeOrGivesUp)
{
    const MeleeDigCase& c = GetParam();
    int checks = 0, clears = 0;
    // A negative BlockedChecks reads blocked without counting; otherwise the first that many
    // checks do. Clearings are numbered from 1, so a FailingClear of 0 matches none of them.
    const bool free = MeleeWeaponLogicEntity::DigThrough(
        [&] { return c.BlockedChecks < 0 || checks++ < c.BlockedChecks; }, [&] { return ++clears != c.FailingClear; });
    EXPECT_EQ(free, c.Free);
    EXPECT_EQ(clears, c.Clears);
}

// With 64 blocked checks the place is free only at the 65th, so it has to be tested again after
// the last clearing allowed. A clearing that fails ends the loop at once and is itself counted:
// failing at the third gives 3.
INSTANTIATE_TEST_SUITE_P(Cases, MeleeDig,
                         ::testing::Values(MeleeDigCase{"NothingInTheWay", 0, 0, true, 0},
                                           MeleeDigCase{"ThreeVoxels", 3, 0, true, 3},
                                           MeleeDigCase{"SixtyFourVoxels", 64, 0, true, 64},
                                           MeleeDigCase{"NeverGivesWay", -1, 0, false, 64},
                                           MeleeDigCase{"Indestructible", -1, 1, false, 1},
                                           MeleeDigCase{"IndestructibleAfterTwo", 5, 3, false, 3}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace

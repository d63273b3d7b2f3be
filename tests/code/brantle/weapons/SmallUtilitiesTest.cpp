// The small utilities as the weapon manager creates them: the flight drink (drinking, healing,
// wing flaps and their rhythm), the skip go, the surrender and its pause, and the Grib select.
#include "tests/code/brantle/weapons/WeaponsFixture.h"

#include "tests/code/brantle/weapons/CountingActiveRegistry.h"
#include "tests/code/brantle/weapons/RecordingStats.h"

#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/ActiveObjectRegistration.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "code/brantle/weapons/GribSelectLogicEntity.h"
#include "code/brantle/weapons/LogicalWeaponManagerService.h"
#include "code/brantle/weapons/RedbullUtilityLogicEntity.h"
#include "code/brantle/weapons/SkipgoUtilityLogicEntity.h"
#include "code/brantle/weapons/SurrenderLogicEntity.h"
#include "engine/kernel/tasks/TaskManager.h"

#include <string>
#include <vector>

namespace {

using Manager = LogicalWeaponManagerService;

// Runs one utility at a time through the real weapon manager and judges it by the messages,
// variables and Grib state it leaves behind. The fixture puts recording doubles in for the stats
// and the active-object registry, adds the manager as a task and gives the Grib 100 starting
// energy. A test then picks its utility with Choose, sends input messages, moves the clock with
// Pass or RunUntil and compares Heard or Count. ClearHeard separates the phases, so counts reach
// back only to the last clearing.
class SmallUtilitiesTest : public WeaponsFixture
{
protected:
    void SetUp() override
    {
        WeaponsFixture::SetUp();
        ZNSetStatsSources(&m_Stats);
        ZNSetActiveObjectRegistry(&m_Registry);
        m_Manager = static_cast<Manager*>(Manager::sClass.CreateInstance());
        ASSERT_NE(AddTask(m_Manager.Get()), kNoTask);
        Grib()->SetInitialEnergy(100);
        Grib()->SetActive(true);
        // The clock stands at 1000 when a test body starts, unless a derived SetUp moves it. The
        // absolute times further down (1480, 1520, 1000 + WaitMs, 6000) are counted from here.
        Pass(1000);
        ClearHeard();
    }
    void TearDown() override
    {
        // The base goes first, while the registry and the stats are still set, so whatever it
        // tears down can still reach them. Both doubles are members of this fixture, so the global
        // pointers to them must be cleared before it is destroyed.
        WeaponsFixture::TearDown();
        ZNSetActiveObjectRegistry(nullptr);
        ZNSetStatsSources(nullptr);
        m_Manager = nullptr;
    }
    // The manager makes the entity in answer to "Weapon.PreSelected", reading the weapon index
    // just set on the Grib, so the index must come first. The kind has to match the id, as it only
    // says which entity to fetch. Messages sent during the creation are dropped here; a test that
    // wants them must send the message itself.
    BaseTask* Choose(int32_t id, Manager::EntityKind kind)
    {
        Grib()->SetWeaponIndex(WeaponNameEnum(uint32_t(id)));
        Send("Weapon.PreSelected");
        ClearHeard();
        return m_Manager->GetEntity(kind);
    }
    // A ZefPtr held by a test can outlast the task's stay in the task manager, so a non-null
    // pointer proves nothing. The lookup by id must lead back to the very same object.
    bool IsLive(const ZefPtr<BaseTask>& task) const
    {
        return task && ZefGetTaskManager()->GetTask(task->GetTaskId()) == task.Get();
    }

    RecordingStats m_Stats;
    CountingActiveRegistry m_Registry;
    ZefPtr<Manager> m_Manager;
};

// ---- The flight drink.

class FlightDrinkTest : public SmallUtilitiesTest
{
protected:
    void SetUp() override
    {
        SmallUtilitiesTest::SetUp();
        // Set before the drink is chosen. A test that needs another delay sets it and chooses
        // again, as the one with a delay of 0 does.
        SetInt("Weapon.Default.PostLaunchDelay", 500);
        m_Drink = dynamic_cast<RedbullUtilityLogicEntity*>(Choose(kUtilityRedbull, Manager::kFlightDrink));
        ASSERT_NE(m_Drink.Get(), nullptr);
    }
    // Drinks and waits for the end of the drinking.
    void Drink()
    {
        Send("Input.FirePressed");
        // The 500 ms delay plus one step of 20, so the last pass falls behind the end of the
        // drinking.
        RunUntil(m_Time + 520, 20);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(m_Drink->GetFlightState(), RedbullUtilityLogicEntity::kWingedOnGround);
    }
    // Drinks, then takes off: the flap windows start from the take-off (its time is returned).
    uint32_t TakeOff()
    {
        Drink();
        // Changing the physics state does not tell the drink anything; it notices the take-off on
        // a later pass. Hence the loop, which allows three passes of 20 ms.
        Grib()->SetPhysicsState(kGPS_Ballistic);
        for (int pass = 0; pass < 3 && m_Drink->GetFlightState() != RedbullUtilityLogicEntity::kWingedAirborne; ++pass)
            Pass(m_Time + 20);
        EXPECT_EQ(m_Drink->GetFlightState(), RedbullUtilityLogicEntity::kWingedAirborne);
        // The first window opens 300 ms after the take-off, so taking 300 from its opening gives
        // the take-off time: an opening at 1840 means a take-off at 1540. With another wait in
        // "Weapon.Redbull.MinTime" the result is meaningless.
        return m_Drink->GetNextFlapTime() - 300;
    }

    ZefPtr<RedbullUtilityLogicEntity> m_Drink;
};

TEST_F(FlightDrinkTest, DrinkingHoldsTheGribThenCuresHealsAndGivesWings)
{
    Grib()->SetEnergy(60);
    Send("Input.FirePressed");
    EXPECT_EQ(Int("Grib.WeaponDisableMovement"), 1);
    EXPECT_EQ(m_Drink->GetFlightState(), RedbullUtilityLogicEntity::kDrinking);
    EXPECT_TRUE(m_Drink->IsDrunk());
    const std::vector<std::string> firing = {"GameLogic.DecrementInventory", "Weapon.PlayFireAnim"};
    // The inventory is charged at the press, not when the drink takes effect.
    EXPECT_EQ(Heard(), firing);
    ClearHeard();
    // Pressed at 1000 with a delay of 500, the drinking ends at 1500. The checks at 1480 and 1520
    // stand on either side of it.
    RunUntil(1480, 20);
    EXPECT_EQ(Count("Grib.Antidote 0"), 0) << "still drinking";
    RunUntil(1520, 20);
    // The listener hears the end of the delay after the drink has acted on it.
    const std::vector<std::string> drunk = {"Grib.Antidote 0", "GameLogic.ApplyDamage", "Weapon.PostLaunchDelay"};
    EXPECT_EQ(Heard(), drunk);
    // Healing is pending damage with a negative sign: 60 - 100 = -40.
    EXPECT_EQ(Grib()->GetDamagePending(), -40) << "healed back to the starting energy";
    EXPECT_EQ(Int("Grib.WeaponDisableMovement"), 0);
    EXPECT_EQ(m_World.m_Effects, std::vector<std::string>{"ZNP_IcarusTransform"});
    EXPECT_EQ(m_Drink->GetFlightState(), RedbullUtilityLogicEntity::kWingedOnGround);
    // The shot is finished here, yet the task lives on, because the wings still need it.
    EXPECT_EQ(m_Drink->GetFireState(), BaseWeaponLogicEntity::kFireDone);
    EXPECT_TRUE(IsLive(ZefPtr<BaseTask>(m_Drink.Get()))) << "the drink stays for the turn";
    EXPECT_TRUE(m_Stats.m_SkipGos.empty());
}

// Below the starting energy the expected value is Energy - InitialEnergy, otherwise 0.
struct HealCase
{
    const char* Name;
    uint16_t Energy;
    int32_t InitialEnergy;
    int32_t ExpectedPending;
};

class FlightDrinkHeal : public FlightDrinkTest, public ::testing::WithParamInterface<HealCase>
{
};

TEST_P(FlightDrinkHeal, HealsOnlyBelowTheStartingEnergyButAlwaysCures)
{
    Grib()->SetEnergy(GetParam().Energy);
    Grib()->SetInitialEnergy(GetParam().InitialEnergy);
    Drink();
    EXPECT_EQ(Grib()->GetDamagePending(), GetParam().ExpectedPending);
    // With nothing to heal the damage message itself is missing, not merely sent with a zero
    // amount.
    EXPECT_EQ(Count("GameLogic.ApplyDamage"), GetParam().ExpectedPending != 0 ? 1 : 0);
    EXPECT_EQ(Count("Grib.Antidote 0"), 1);
}

// "Full" is the boundary. "AboveStart" shows that a surplus is not taken away: the plain
// difference would be 150 - 100 = 50 points of damage.
INSTANTIATE_TEST_SUITE_P(Energies, FlightDrinkHeal,
                         ::testing::Values(HealCase{"Wounded", 1, 100, -99}, HealCase{"Full", 100, 100, 0},
                                           HealCase{"AboveStart", 150, 100, 0}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(FlightDrinkTest, ASecondPressPassesTheFireRuleAndDoesNothing)
{
    Drink();
    ClearHeard();
    Grib()->SetPhysicsState(kGPS_Sliding);
    EXPECT_TRUE(m_Drink->CanFire());
    Send("Input.FirePressed");
    RunUntil(m_Time + 1000, 20);
    EXPECT_EQ(Count("GameLogic.DecrementInventory"), 0);
    EXPECT_EQ(Count("Grib.Antidote 0"), 0);
    // ClearHeard does not touch the stats, so the one shot counted is the first drink's.
    EXPECT_EQ(m_Stats.m_Shots, 1) << "a press that starts nothing is no shot";
}

TEST_F(FlightDrinkTest, WithoutAPostLaunchDelayTheDrinkGoesBeforeItWorks)
{
    // Has to come before the new choice, since the drink from SetUp was made with 500.
    SetInt("Weapon.Default.PostLaunchDelay", 0);
    ZefPtr<BaseTask> drink(Choose(kUtilityRedbull, Manager::kFlightDrink));
    // m_Drink still holds the first drink, so the new one cannot have been given the same address
    // and the comparison is sound.
    ASSERT_NE(drink.Get(), m_Drink.Get()) << "a new choice makes a new drink";
    Grib()->SetEnergy(50);
    Send("Input.FirePressed");
    // Runs beyond the 500 ms of the usual delay, so a late cure would be noticed too.
    RunUntil(m_Time + 600, 20);
    EXPECT_FALSE(IsLive(drink));
    EXPECT_EQ(Count("Weapon.Delete"), 1);
    EXPECT_EQ(Count("Grib.Antidote 0"), 0);
    EXPECT_EQ(Grib()->GetDamagePending(), 0);
}

TEST_F(FlightDrinkTest, AStrayEndOfDelayBeforeDrinkingHealsNobody)
{
    Grib()->SetEnergy(50);
    // Sent by hand with no press before it. The drink must act on the end of a delay only while it
    // is drinking.
    Send("Weapon.PostLaunchDelay");
    Pass(m_Time + 20);
    EXPECT_EQ(m_Drink->GetFlightState(), RedbullUtilityLogicEntity::kNotDrunk);
    EXPECT_EQ(Count("Grib.Antidote 0"), 0);
    EXPECT_EQ(Grib()->GetDamagePending(), 0);
    EXPECT_FALSE(m_Drink->CanFire() && m_Drink->IsDrunk());
}

TEST_F(FlightDrinkTest, TakingOffWieldsTheWingsAndLandingHidesThem)
{
    Drink();
    ClearHeard();
    Send("Input.JumpPressed");
    EXPECT_EQ(Count("PackAccessory.Trigger"), 0) << "no flap on the ground";
    // TakeOff drinks once more, but that press does nothing on a drink already used; it only costs
    // another 520 ms on the ground.
    const uint32_t takeOff = TakeOff();
    EXPECT_EQ(Count("PackAccessory.Wield"), 1);
    // Together the two bounds put the take-off no more than one 20 ms step before the present.
    EXPECT_LE(takeOff, m_Time);
    EXPECT_GE(takeOff + 20, m_Time);
    Pass(m_Time + 20);
    EXPECT_EQ(Grib()->GetFlags() & RedbullUtilityLogicEntity::kWingedFlag, RedbullUtilityLogicEntity::kWingedFlag);
    Grib()->SetPhysicsState(kGPS_Ambulatory);
    Pass(m_Time + 20);
    EXPECT_EQ(m_Drink->GetFlightState(), RedbullUtilityLogicEntity::kWingedOnGround);
    EXPECT_EQ(Count("PackAccessory.Hide"), 1);
}

// A wait of 300 and a window of 400 make a period of 700, so unused windows run from 300 to 700,
// from 1000 to 1400 and so on after the take-off.
struct FlapCase
{
    const char* Name;
    uint32_t PressAfterTakeOff; // ms after the take-off (the window opens at 300 and lasts 400)
    bool Lifts;
    int32_t NextFlapAfterPress; // the next window's opening, relative to the press
};

class FlightDrinkFlap : public FlightDrinkTest, public ::testing::WithParamInterface<FlapCase>
{
};

TEST_P(FlightDrinkFlap, AFlapLiftsInItsWindowAndAnEarlyOneRestartsTheWait)
{
    const uint32_t takeOff = TakeOff();
    // Sideways motion and a fall, so a lift shows in each component: x and z go to 0 and y turns
    // from -0.2 to 0.2.
    Grib()->SetVelocity({0.1f, -0.2f, 0.05f});
    RunUntil(takeOff + GetParam().PressAfterTakeOff, 20);
    ClearHeard();
    Send("Input.JumpPressed");
    const XVector3 v = Grib()->GetVelocity();
    if (GetParam().Lifts) {
        EXPECT_EQ(v, (XVector3{0.0f, 0.2f, 0.0f})) << "a flap stops the sideways motion";
        EXPECT_EQ(m_World.m_Sounds, std::vector<std::string>{"WingFlap"});
    } else {
        EXPECT_EQ(v, (XVector3{0.1f, -0.2f, 0.05f}));
        EXPECT_TRUE(m_World.m_Sounds.empty());
    }
    // The unsigned difference is read as signed, so an opening already in the past would show as a
    // small negative number and not as a huge one.
    EXPECT_EQ(int32_t(m_Drink->GetNextFlapTime() - m_Time), GetParam().NextFlapAfterPress);
    // From here on the checks hold for both outcomes: a press that comes too early lifts nothing,
    // but still moves the wings, sets the flap time and raises the flag.
    EXPECT_EQ(Count("PackAccessory.Trigger"), 1);
    EXPECT_EQ(m_Drink->GetLastFlapTime(), m_Time);
    EXPECT_NE(Grib()->GetFlags() & RedbullUtilityLogicEntity::kFlappedFlag, 0u);
}

// Traced from the take-off: a press at 100 moves the opening from 300 to 400, which is 300 after
// the press. A press at 400 lies in the window opened at 300, so the next opens at 1000, 600
// later. A press at 1100 lies in the one opened at 1000, so the next opens at 1700, again 600
// later.
INSTANTIATE_TEST_SUITE_P(Timings, FlightDrinkFlap,
                         ::testing::Values(
                             // Before the window: the wait starts again from the press.
                             FlapCase{"TooEarly", 100, false, 300},
                             // Inside it: the rhythm goes on from the window's opening.
                             FlapCase{"InTheWindow", 400, true, 300 + 700 - 400},
                             // The window passed unused and opened again at 1000: inside that one.
                             FlapCase{"NextWindow", 1100, true, 1000 + 700 - 1100}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(FlightDrinkTest, AtTheSunsHeightAFlapStopsTheGrib)
{
    m_World.m_Sun = {0.0f, 500.0f, 0.0f};
    TakeOff();
    Grib()->SetPosition({0.0f, 500.0f, 0.0f});
    Grib()->SetVelocity({0.1f, 0.3f, 0.0f});
    // Some 400 ms after the take-off the window is open, so lower down this press would lift the
    // Grib. At the sun's height it clears the upward 0.3 as well. The backward jump key flaps just
    // as the other one does.
    RunUntil(m_Time + 400, 20);
    Send("Input.JumpBackPressed");
    EXPECT_EQ(Grib()->GetVelocity(), (XVector3{0.0f, 0.0f, 0.0f}));
}

TEST_F(FlightDrinkTest, AFlapThatFindsTheGribLandedOnlyGroundsTheWings)
{
    TakeOff();
    // No pass runs between the landing and the press, so the drink still counts itself airborne.
    // The press handler has to look at the physics state itself.
    Grib()->SetPhysicsState(kGPS_Sliding);
    Grib()->SetVelocity({0.1f, 0.0f, 0.0f});
    Send("Input.JumpPressed");
    EXPECT_EQ(m_Drink->GetFlightState(), RedbullUtilityLogicEntity::kWingedOnGround);
    EXPECT_EQ(Grib()->GetVelocity(), (XVector3{0.1f, 0.0f, 0.0f}));
    EXPECT_EQ(Count("PackAccessory.Trigger"), 0);
}

TEST_F(FlightDrinkTest, RemovalTakesTheWingsAway)
{
    TakeOff();
    // One more pass lets the winged flag reach the Grib, so that its absence after the removal
    // means something.
    Pass(m_Time + 20);
    ClearHeard();
    ZefPtr<BaseTask> drink(m_Drink.Get());
    Send("Weapon.Delete");
    EXPECT_FALSE(IsLive(drink));
    EXPECT_EQ(Grib()->GetFlags() & RedbullUtilityLogicEntity::kWingedFlag, 0u);
    EXPECT_EQ(Count("PackAccessory.Hide"), 1);
    EXPECT_EQ(Count("Timer.StartRetreatTimer"), 0) << "the drink's shot closed long ago";
}

TEST_F(FlightDrinkTest, RemovedWhileDrinkingItStillTakesEffectButClosesNoShot)
{
    Grib()->SetEnergy(70);
    Send("Input.FirePressed");
    ClearHeard();
    Send("Weapon.Delete");
    // No time has passed since the press: the removal itself applies the cure and the healing, 70
    // - 100 = -30.
    EXPECT_EQ(Count("Grib.Antidote 0"), 1);
    EXPECT_EQ(Grib()->GetDamagePending(), -30);
    EXPECT_EQ(Count("Timer.StartRetreatTimer"), 0);
    RunUntil(m_Time + 1000, 20);
    EXPECT_EQ(Count("Weapon.PostLaunchDelay"), 0) << "the pending end of the drinking was cancelled";
}

TEST_F(FlightDrinkTest, BrokenTimesAndAMissingGribChangeNothingElse)
{
    // Both values are set after the drink was created, so it must read them later than that.
    SetInt("Weapon.Redbull.MinTime", -5);
    SetInt("Weapon.Redbull.TimeLength", 0x7FFFFFFF);
    (void)TakeOff(); // its time assumes the bank's wait
    EXPECT_LE(m_Drink->GetNextFlapTime(), m_Time) << "a negative wait counts as none";
    Send("Input.JumpPressed");
    EXPECT_EQ(Grib()->GetVelocity().y, 0.2f) << "inside the endless window";
    // None of these indices leads to a Grib. Passes and presses must then leave the flight state
    // alone, and the single trigger counted below is the one from the press before the loop.
    for (int32_t index : {-1, 16, 1 << 30}) {
        SetInt("ActiveGribIndex", index);
        RunUntil(m_Time + 100, 20);
        Send("Input.JumpPressed");
    }
    EXPECT_EQ(m_Drink->GetFlightState(), RedbullUtilityLogicEntity::kWingedAirborne);
    EXPECT_EQ(Count("PackAccessory.Trigger"), 1);
}

// ---- The skip go.

TEST_F(SmallUtilitiesTest, SkipGoGivesUpTheTurnOnce)
{
    SetInt("RetreatTime", 3000);
    ZefPtr<BaseTask> skip(Choose(kUtilitySkipGo, Manager::kSkipGo));
    ASSERT_NE(dynamic_cast<SkipgoUtilityLogicEntity*>(skip.Get()), nullptr);
    // Merely choosing the skip go clears the retreat time; no press is needed.
    EXPECT_EQ(Int("RetreatTime"), 0);
    Send("Input.FirePressed");
    // The whole chain runs inside the one press, with no pass in between. The order is part of the
    // check: the turn ends before the weapon is deleted, and "Weapon.Fired" closes the list.
    const std::vector<std::string> expected = {"Grib.ResetAnim 0",
                                               "SkipGo.Launched",
                                               "HeldAccessory.Hide",
                                               "Comment.Taunt",
                                               "Acting.Trigger 17 127",
                                               "GameLogic.DecrementInventory",
                                               "Weapon.LaunchPayload",
                                               "Timer.EndTurn",
                                               "Weapon.DisableWeaponChange",
                                               "Weapon.Delete",
                                               "Weapon.ResetAimingCursor",
                                               "Timer.StartRetreatTimer",
                                               "Weapon.Fired"};
    EXPECT_EQ(Heard(), expected);
    EXPECT_EQ(m_Stats.m_SkipGos, std::vector<int32_t>{0});
    EXPECT_EQ(m_World.m_Deactivations, 1);
    EXPECT_FALSE(IsLive(skip));
    // The entity is gone, so this press must not add a second entry to the stats.
    Send("Input.FirePressed");
    EXPECT_EQ(m_Stats.m_SkipGos.size(), 1u);
}

TEST_F(SmallUtilitiesTest, SkipGoUsedTwiceOnItsOwnActsOnce)
{
    // Made by hand, so no manager removes it after the first press.
    ZefPtr<SkipgoUtilityLogicEntity> skip(
        static_cast<SkipgoUtilityLogicEntity*>(SkipgoUtilityLogicEntity::sClass.CreateInstance()));
    ASSERT_NE(AddTask(skip.Get()), kNoTask);
    // Called directly, past the input messages and the manager, so only the entity's own used mark
    // can stop the second call.
    skip->BeginFireWeapon();
    skip->BeginFireWeapon();
    EXPECT_TRUE(skip->IsUsed());
    EXPECT_EQ(Count("SkipGo.Launched"), 1);
    EXPECT_EQ(Count("GameLogic.DecrementInventory"), 1);
    (void)skip->RemoveTask();
}

// ---- The surrender.

struct SurrenderCase
{
    const char* Name;
    bool GameOver;
    uint32_t WaitMs;   // after the press
    int Surrendered;   // "Team.Surrender" heard
    bool HoldsTheTurn; // the active-object registration still lives
};

class SurrenderTest : public SmallUtilitiesTest, public ::testing::WithParamInterface<SurrenderCase>
{
};

TEST_P(SurrenderTest, TheTeamGivesUpAfterThePauseUnlessTheGameIsOver)
{
    SetInt("RetreatTime", 3000);
    ZefPtr<BaseTask> surrender(Choose(kUtilitySurrender, Manager::kSurrender));
    ASSERT_NE(dynamic_cast<SurrenderLogicEntity*>(surrender.Get()), nullptr);
    EXPECT_EQ(Int("RetreatTime"), 0);
    SetInt("FCS.GameOver", GetParam().GameOver ? 1 : 0);
    Send("Input.FirePressed");
    // Follows at once, while the first press is still in its pause.
    Send("Input.FirePressed");
    const std::vector<std::string> fired = {"GameLogic.DecrementInventory", "Weapon.PlayFireAnim", "Timer.EndTurn",
                                            "Weapon.DisableWeaponChange"};
    EXPECT_EQ(Heard(), fired) << "a second press does nothing";
    EXPECT_EQ(m_Stats.m_Shots, 1) << "nor counts as a shot";
    EXPECT_EQ(Int("Grib.WeaponDisableMovement"), 1);
    EXPECT_EQ(m_Registry.m_Descriptions, std::vector<std::string>{"Surrender Started"});
    ClearHeard();
    // The press came at 1000, so WaitMs counts from it: 3500 means the clock runs to 4500.
    RunUntil(1000 + GetParam().WaitMs, 20);
    EXPECT_EQ(Count("Team.Surrender"), GetParam().Surrendered);
    // The registration must be given back however the pause ends. When the game is over no team
    // surrenders, but the turn is released all the same.
    EXPECT_EQ(m_Registry.m_Live, GetParam().HoldsTheTurn ? 1 : 0);
    if (GetParam().Surrendered != 0) {
        const std::vector<std::string> closed = {"Team.Surrender", "Weapon.Delete", "Weapon.ResetAimingCursor",
                                                 "Timer.StartRetreatTimer", "Weapon.Fired"};
        EXPECT_EQ(Heard(), closed);
        EXPECT_EQ(Int("Grib.WeaponDisableMovement"), 0);
        EXPECT_FALSE(IsLive(surrender));
    }
}

// The first two cases lie one 20 ms step apart and pin down the end of the pause: still holding at
// 3500, surrendered at 3520. "LongAfter" shows that the surrender is not repeated.
INSTANTIATE_TEST_SUITE_P(Pauses, SurrenderTest,
                         ::testing::Values(SurrenderCase{"DuringThePause", false, 3500, 0, true},
                                           SurrenderCase{"AfterThePause", false, 3520, 1, false},
                                           SurrenderCase{"LongAfter", false, 8000, 1, false},
                                           SurrenderCase{"GameOver", true, 8000, 0, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SmallUtilitiesTest, ARemovedSurrenderLetsTheTurnGo)
{
    ZefPtr<BaseTask> surrender(Choose(kUtilitySurrender, Manager::kSurrender));
    Send("Input.FirePressed");
    ASSERT_EQ(m_Registry.m_Live, 1);
    (void)surrender->RemoveTask();
    // Checked with no pass in between: removing the task directly, without "Weapon.Delete", must
    // release the registration at once.
    EXPECT_EQ(m_Registry.m_Live, 0);
    // Well past 4520, by which time a surrender pressed at 1000 would have been announced.
    RunUntil(6000, 20);
    EXPECT_EQ(Count("Team.Surrender"), 0);
}

// ---- The Grib select.

class GribSelectTest : public SmallUtilitiesTest
{
protected:
    void SetUp() override
    {
        SmallUtilitiesTest::SetUp();
        for (int32_t slot : {1, 2}) {
            Grib(slot)->SetActive(true);
            Grib(slot)->SetPhysicsState(kGPS_Ambulatory);
        }
        // Slot 1 is left as the team mate and slot 2 becomes the enemy; the cases below rely on
        // this split.
        Grib(2)->SetTeamIndex(1);
        m_Select = Choose(kUtilityChangeGrib, Manager::kChangeGrib);
        ASSERT_NE(dynamic_cast<GribSelectLogicEntity*>(m_Select.Get()), nullptr);
    }
    ZefPtr<BaseTask> m_Select;
};

TEST_F(GribSelectTest, SeveralPressesSelectSeveralTimesAndChargeOnce)
{
    EXPECT_EQ(GribSelectLogicEntity::GetCurrent(), m_Select.Get());
    for (int press = 0; press < 3; ++press)
        Send("Input.GribSelectPressed");
    // The charge belongs to the entity, not to the press: one use pays for as many selections as
    // the player makes with it.
    EXPECT_EQ(Count("GameLogic.DecrementInventory.Id 40"), 1);
    EXPECT_EQ(Count("GribManager.SelectNextGrib"), 3);
}

// Charges and Selections are kept apart because they can differ: in the blimp view the key is
// charged for but selects nobody.
struct SelectCase
{
    const char* Name;
    int32_t Slot;
    ZNGribPhysicsStateEnum State;
    bool SlotActive;
    int32_t Team;   // "CurrentTeamIndex"
    int32_t Camera; // the current camera's kind
    int Charges;
    int Selections;
};

class GribSelectCases : public GribSelectTest, public ::testing::WithParamInterface<SelectCase>
{
};

TEST_P(GribSelectCases, TheKeyWaitsForDyingTeamMatesAndTheBlimpViewSelectsNobody)
{
    // Overrides what SetUp gave this slot; the other slot stays active and ambulatory, so it
    // cannot hold the key back.
    Grib(GetParam().Slot)->SetPhysicsState(GetParam().State);
    Grib(GetParam().Slot)->SetActive(GetParam().SlotActive);
    SetInt("CurrentTeamIndex", GetParam().Team);
    m_World.m_CameraKind = GetParam().Camera;
    Send("Input.GribSelectPressed");
    EXPECT_EQ(Count("GameLogic.DecrementInventory.Id 40"), GetParam().Charges);
    EXPECT_EQ(Count("GribManager.SelectNextGrib"), GetParam().Selections);
}

// The key is blocked only by a dying or drowning Grib that is both active and on the current team.
// "EnemyDying" and "LeftGameDying" each break one of these conditions and go through. A team of -1
// blocks the charge as well as the selection.
INSTANTIATE_TEST_SUITE_P(Situations, GribSelectCases,
                         ::testing::Values(SelectCase{"Free", 1, kGPS_Ambulatory, true, 0, -1, 1, 1},
                                           SelectCase{"TeamMateDying", 1, kGPS_DeathThroes, true, 0, -1, 0, 0},
                                           SelectCase{"TeamMateDrowning", 1, kGPS_DrownFloat, true, 0, -1, 0, 0},
                                           SelectCase{"EnemyDying", 2, kGPS_DeathThroes, true, 0, -1, 1, 1},
                                           SelectCase{"LeftGameDying", 1, kGPS_DeathThroes, false, 0, -1, 1, 1},
                                           SelectCase{"NoTeam", 1, kGPS_Ambulatory, true, -1, -1, 0, 0},
                                           SelectCase{"BlimpView", 1, kGPS_Ambulatory, true, 0, 3, 1, 0},
                                           SelectCase{"OtherCamera", 1, kGPS_Ambulatory, true, 0, 14, 1, 1}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(GribSelectTest, WalkingOrFiringPutsItAway)
{
    EXPECT_EQ(Count("LogicEntity.Created"), 0) << "heard at its creation, before this test cleared";
    // Another name, a null pointer, an integer and no data at all: the handler must cope with each
    // form and keep the entity.
    SendPointer("Input.SomeInputFrom", "Camera");
    SendPointer("Input.SomeInputFrom", nullptr);
    SendInt("Input.SomeInputFrom", 0);
    Send("Input.SomeInputFrom");
    EXPECT_EQ(Count("Weapon.Delete"), 0) << "only the Grib's movement group ends it";
    SendPointer("Input.SomeInputFrom", "GribMoving");
    EXPECT_EQ(Count("Weapon.Delete"), 1);
    EXPECT_FALSE(IsLive(m_Select));
    // The static current entity must be cleared on removal, or it would go on naming an entity
    // that is no longer a task.
    EXPECT_EQ(GribSelectLogicEntity::GetCurrent(), nullptr);

    m_Select = Choose(kUtilityChangeGrib, Manager::kChangeGrib);
    Send("Input.FirePressed");
    // One and not two, because Choose cleared the deletion heard earlier.
    EXPECT_EQ(Count("Weapon.Delete"), 1);
    EXPECT_FALSE(IsLive(m_Select));
}

TEST_F(GribSelectTest, AnnouncesItselfForItsGraphic)
{
    // Does by hand what Choose does, since Choose would clear the very message counted here. The
    // entity made in SetUp does not count, as its message was dropped there.
    Grib()->SetWeaponIndex(WeaponNameEnum(uint32_t(kUtilityChangeGrib)));
    Send("Weapon.PreSelected");
    EXPECT_EQ(Count("LogicEntity.Created"), 1);
}

} // namespace

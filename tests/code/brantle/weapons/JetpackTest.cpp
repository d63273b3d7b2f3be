// The jetpack with a real Grib over real land: the fuel it takes and leaves (21 allows one tick of
// thrust, then the flight and the utility end), the thrust against the ceiling above the water
// (none upward above it while rising, also with a ceiling of 0), and a landing that keeps the
// utility so that a new press lifts off again without charging the inventory twice.
#include "tests/code/brantle/weapons/UtilityTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/stats/ZNStatsSources.h"
#include "code/brantle/weapons/JetpackUtilityLogicEntity.h"
#include "code/brantle/weapons/graphics/JetpackGraphicEntity.h"
#include "engine/kernel/tasks/TaskManager.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// Drives the jetpack utility through input messages and fixed ticks, then checks the match data
// and what the fixture's world, the graphics and a statistics recorder noted. The fixture writes
// the jetpack settings first; a test may change them, then calls Start, which builds the land,
// makes Grib 0 active and only then adds the utility. A press acts as soon as it is sent, while
// fuel, thrust and sound move on with the ticks. A tick of thrust costs 20 fuel, and the expected
// fuel levels rest on that.
constexpr float kThrustScale = 0.0075f;
// Both factors go into the settings and into the ceiling table's expected values, so a change here
// moves the two together.
constexpr float kOverCeiling = 0.2f;

class JetpackTest : public UtilityFixture
{
protected:
    JetpackTest() : UtilityFixture({"GameLogic.DecrementInventory.Id", "Jetpack.Dying"})
    {
        // The tank starts empty on purpose: the utility itself fills Jetpack.Fuel from the initial
        // fuel, so 3000 there reads 2980 after one tick of thrust.
        SetValue("Jetpack.InitFuel", int32_t(30000));
        SetValue("Jetpack.Fuel", int32_t(0));
        SetValue("Jetpack.ThrustScale", kThrustScale);
        SetValue("Jetpack.OverCeilingThrustMod", kOverCeiling);
        SetValue("Jetpack.MaxAltitude", 600.0f);
        // With the water at 0, a Grib's y is also its height above the water, which is what the
        // ceiling is measured against.
        SetValue("Water.Level", 0.0f);
    }
    ~JetpackTest() override { m_Jetpack.Reset(); }

    // Write the initial fuel before this call, since the utility takes it over when it starts. A
    // failed ASSERT in here leaves only this helper; the calling test goes on.
    void Start(const XVector3& at)
    {
        BuildGround();
        m_World.m_Grib = AddGrib(0, at);
        RunTicks(1);
        EXPECT_EQ(ZNSetDataInt("ActiveGribIndex", 0), S_OK);
        m_Jetpack = ZefPtr<JetpackUtilityLogicEntity>(
            static_cast<JetpackUtilityLogicEntity*>(JetpackUtilityLogicEntity::sClass.CreateInstance()));
        ASSERT_NE(m_Manager->AddTask(m_Jetpack.Get()), kNoTask);
        RunTicks(1); // its updates fall on the ticks from now on
    }
    void SetVelocity(const XVector3& velocity)
    {
        GameDataWriteHandle edit;
        ZNGetGribDataForWrite(0, &edit)->SetVelocity(velocity);
    }
    int32_t FuelLeft()
    {
        // No test here expects -1, so a read that left the variable untouched would not pass for a
        // fuel level.
        int32_t fuel = -1;
        EXPECT_EQ(ZNGetDataInt("Jetpack.Fuel", &fuel), S_OK);
        return fuel;
    }

    ZefPtr<JetpackUtilityLogicEntity> m_Jetpack;
};

TEST_F(JetpackTest, Fuel21AllowsOneTick)
{
    // 21 is the least fuel a press accepts. The first tick burns 20 and leaves 1, and the second
    // tick finds too little to go on and ends the flight.
    SetValue("Jetpack.InitFuel", int32_t(21));
    Start({0.0f, 100.0f, 0.0f});
    Send("Input.FireUtilPressed");
    ASSERT_TRUE(m_Jetpack->IsStarted());
    EXPECT_EQ(Grib(0)->GetPhysicsState(), kGPS_Override);
    RunTicks(1);
    EXPECT_EQ(FuelLeft(), 1);
    EXPECT_TRUE(m_Jetpack->IsStarted());
    EXPECT_GT(m_Jetpack->GetLastThrust().y, 0.0f);
    RunTicks(1);
    EXPECT_FALSE(m_Jetpack->IsStarted()) << "the empty tank ends the flight";
    EXPECT_FALSE(m_Jetpack->IsThrustOn());
    // One entry is added at lift-off and one at the end of the flight; the refused press below
    // must add neither a flight nor a charge.
    EXPECT_EQ(m_World.m_Overrides, (std::vector<int32_t>{1, -2}));
    EXPECT_EQ(Grib(0)->GetPhysicsState(), kGPS_Ballistic);
    Send("Input.FireUtilReleased");
    Send("Input.FireUtilPressed");
    EXPECT_FALSE(m_Jetpack->IsThrustOn()) << "1 left is below the 21 a press needs";
    EXPECT_EQ(Heard("GameLogic.DecrementInventory.Id 37"), 1);
}

TEST_F(JetpackTest, APressWithTooLittleFuelDoesNothing)
{
    // One below the 21 a press needs: the refusal must come before the physics override and before
    // the inventory is charged.
    SetValue("Jetpack.InitFuel", int32_t(20));
    Start({0.0f, 100.0f, 0.0f});
    Press();
    EXPECT_FALSE(m_Jetpack->IsStarted());
    EXPECT_FALSE(m_Jetpack->IsCharged());
    EXPECT_TRUE(m_World.m_Overrides.empty());
    EXPECT_EQ(Heard("GameLogic.DecrementInventory.Id 37"), 0);
}

// One row of the ceiling table: the Grib is put at Height with RiseSpeed, and ThrustY is the
// upward thrust expected from the next tick.
struct CeilingCase
{
    const char* Name;
    float Ceiling;
    float Height;
    float RiseSpeed;
    float ThrustY;
};

class JetpackCeiling : public JetpackTest, public ::testing::WithParamInterface<CeilingCase>
{
};

TEST_P(JetpackCeiling, ThrustAgainstTheCeiling)
{
    const CeilingCase& c = GetParam();
    SetValue("Jetpack.MaxAltitude", c.Ceiling);
    Start({0.0f, 200.0f, 0.0f});
    // Each case lifts off from the same height of 200 and is moved to its own height only
    // afterwards, so the press cannot differ between cases. The inner block ends the write
    // handle's life before the tick runs.
    Send("Input.FireUtilPressed");
    {
        GameDataWriteHandle edit;
        GribDataContainer* d = ZNGetGribDataForWrite(0, &edit);
        d->SetPosition({0.0f, c.Height, 0.0f});
        d->SetVelocity({0.0f, c.RiseSpeed, 0.0f});
    }
    RunTicks(1);
    EXPECT_NEAR(m_Jetpack->GetLastThrust().y, c.ThrustY, 1e-6f);
    // A ceiling of 0 must not turn into a division by zero that spoils the position.
    EXPECT_TRUE(std::isfinite(Grib(0)->GetPosition().y));
}

// Full upward thrust is 2 x 0.0075 = 0.015. Below the ceiling it shrinks as the cosine of a
// quarter turn: at 50 of 100 that is cos 45 degrees, about 0.7071, giving 0.0106. Above the
// ceiling a rising Grib gets 0 and a falling one 0.015 x 0.2 = 0.003. With a ceiling of 0, a Grib
// under the water still gets the full 0.015.
INSTANTIATE_TEST_SUITE_P(
    Cases, JetpackCeiling,
    ::testing::Values(CeilingCase{"AboveRising", 100.0f, 150.0f, 0.1f, 0.0f},
                      CeilingCase{"AboveFalling", 100.0f, 150.0f, -0.1f, 2.0f * kThrustScale* kOverCeiling},
                      CeilingCase{"HalfWay", 100.0f, 50.0f, 0.0f, 2.0f * kThrustScale * 0.70710677f},
                      CeilingCase{"AtTheWater", 100.0f, 0.5f, 0.0f, 2.0f * kThrustScale * 0.99998f},
                      CeilingCase{"CeilingZeroRising", 0.0f, 150.0f, 0.1f, 0.0f},
                      CeilingCase{"CeilingZeroBelowTheWater", 0.0f, -5.0f, 0.0f, 2.0f * kThrustScale}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(JetpackNumbers, FuelShownAndCeilingFactor)
{
    EXPECT_EQ(JetpackFuelShown(30000), 60);
    // The gauge shows (2 x fuel + 500) / 1000 in whole units: 249 gives 998 / 1000 = 0, and 250
    // gives 1000 / 1000 = 1.
    EXPECT_EQ(JetpackFuelShown(249), 0);
    EXPECT_EQ(JetpackFuelShown(250), 1);
    // Doubling the largest and smallest int32 values needs a wider type. The negative result is
    // cut towards zero: -4294966796 / 1000 = -4294966.
    EXPECT_EQ(JetpackFuelShown(2147483647), 4294967);
    EXPECT_EQ(JetpackFuelShown(-2147483647 - 1), -4294966);
    EXPECT_FLOAT_EQ(JetpackCeilingFactor(0.0f, 100.0f), 1.0f);
    EXPECT_NEAR(JetpackCeilingFactor(100.0f, 100.0f), 0.0f, 1e-7f);
    // A ceiling of zero or less gives the full factor instead of a division by it.
    EXPECT_FLOAT_EQ(JetpackCeilingFactor(50.0f, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(JetpackCeilingFactor(50.0f, -10.0f), 1.0f);
}

TEST_F(JetpackTest, ALandingKeepsTheUtilityWithoutRecharging)
{
    Start({0.0f, 40.0f, 0.0f});
    Press(); // lift off, then glide down with the jet off
    ASSERT_TRUE(m_Jetpack->IsStarted());
    int ticks = 0;
    // The limit of 300 ticks makes a flight that never lands fail at the assertion below instead
    // of hanging the test.
    while (m_Jetpack->IsStarted() && ticks < 300) {
        RunTicks(1);
        ++ticks;
    }
    ASSERT_FALSE(m_Jetpack->IsStarted()) << "landed on its feet";
    EXPECT_NEAR(Grib(0)->GetPosition().y, 0.0f, 2.0f);
    EXPECT_EQ(m_World.m_Overrides, (std::vector<int32_t>{1, -2}));
    auto* tasks = ZefGetTaskManager();
    EXPECT_EQ(tasks->GetTask(m_Jetpack->GetTaskId()), m_Jetpack.Get()) << "the utility stays";
    // Read after the landing, so the check below counts only the second flight: 5 ticks x 20 =
    // 100. It also shows that landing does not refill the tank.
    const int32_t fuel = FuelLeft();

    Send("Input.FireUtilPressed");
    EXPECT_TRUE(m_Jetpack->IsStarted()) << "lifts off again";
    RunTicks(5);
    EXPECT_GT(Grib(0)->GetPosition().y, 0.5f);
    EXPECT_EQ(FuelLeft(), fuel - 100);
    EXPECT_EQ(Heard("GameLogic.DecrementInventory.Id 37"), 1) << "charged once";

    Send("GameLogic.Turn.Ended");
    EXPECT_EQ(tasks->GetTask(m_Jetpack->GetTaskId()), nullptr) << "the turn's end removes it";
    EXPECT_EQ(m_World.m_Overrides.back(), -2) << "and the Grib gets its physics back";
    EXPECT_EQ(Heard("Jetpack.Dying"), 1);
}

TEST_F(JetpackTest, TheFuelGaugeFloatsOverTheFlyingGribInWholeUnits)
{
    SetValue("Jetpack.InitFuel", int32_t(3000));
    Start({0.0f, 100.0f, 0.0f});
    auto gauge = AddGraphic<JetpackGraphicEntity>(m_Jetpack->GetTaskId());
    (void)gauge->Update(0);
    EXPECT_EQ(gauge->GetShownText(), "") << "hidden before lift-off";
    Send("Input.FireUtilPressed");
    RunTicks(1);
    (void)gauge->Update(0);
    EXPECT_EQ(FuelLeft(), 2980);
    EXPECT_EQ(gauge->GetShownText(), "6") << "(2 x 2980 + 500) / 1000";
    EXPECT_EQ(m_Graphics.m_Text, "6");
    EXPECT_EQ(m_Graphics.m_TextPosition, (Grib(0)->GetPosition() + XVector3{0.0f, 28.0f, 0.0f}));
    EXPECT_EQ(m_Graphics.m_TextColour.Red, 200);
}

// The level is held at 0.05 while the jet burns and grows by a factor of 1.14 a tick once it is
// off: 0.057, 0.065, 0.074 after three ticks.
TEST_F(JetpackTest, TheJetSoundSwellsWhileOffAndTheRumbleRunsWhileItBurns)
{
    Start({0.0f, 200.0f, 0.0f});
    Send("Input.FireUtilPressed");
    EXPECT_EQ(m_World.m_Rumbles, (std::vector<std::string>{"start 100 0 -1"}));
    EXPECT_EQ(m_World.m_Sounds, (std::vector<std::string>{"loop jetpackmatrix"}));
    EXPECT_EQ(m_World.m_LastLoopParameter[10], 0.0f);
    RunTicks(3);
    EXPECT_EQ(m_Jetpack->GetJetSoundLevel(), 0.05f) << "a burning jet keeps it at the least";
    EXPECT_EQ(m_World.m_LastLoopParameter[9], 0.05f);
    Send("Input.FireUtilReleased");
    // The second release must not stop the rumble again; the list below allows one stop.
    Send("Input.FireUtilReleased");
    EXPECT_EQ(m_World.m_Rumbles, (std::vector<std::string>{"start 100 0 -1", "stop -1"})) << "stopped once";
    float level = 0.05f;
    for (int tick = 0; tick < 3 && m_Jetpack->IsStarted(); ++tick) {
        RunTicks(1);
        level *= 1.14f;
    }
    ASSERT_TRUE(m_Jetpack->IsStarted());
    EXPECT_FLOAT_EQ(m_Jetpack->GetJetSoundLevel(), level);
    EXPECT_FLOAT_EQ(m_World.m_LastLoopParameter[9], level);
    // Forty more steps of 1.14 would carry 0.074 to about 14, so the level has to be capped at 1.
    RunTicks(40);
    EXPECT_LE(m_Jetpack->GetJetSoundLevel(), 1.0f) << "it never passes full";
    ASSERT_EQ(m_Jetpack->RemoveTask(), S_OK);
    EXPECT_EQ(m_World.m_Sounds.back(), "stop 7");
    EXPECT_EQ(m_World.m_Rumbles.back(), "stop -1");
}

// The statistics as the match rules receive them: the jetpack's fuel reports.
class JetpackStatsRecorder final : public ZNStatsSources
{
public:
    // Registers itself for as long as it lives, so it must outlast each call that may report. Only
    // the fuel report is kept, as "grib: start -> end" in shown units.
    JetpackStatsRecorder() { ZNSetStatsSources(this); }
    ~JetpackStatsRecorder() { ZNSetStatsSources(nullptr); }
    int32_t RecordShot() override { return kStatsNoUpdate; }
    int32_t RecordDamage(int32_t, int32_t, TaskId) override { return kStatsNoUpdate; }
    int32_t RecordDeath(int32_t) override { return kStatsNoUpdate; }
    int32_t RecordTurnTime(int32_t) override { return kStatsNoUpdate; }
    int32_t RecordBatIntoWater(int32_t) override { return kStatsNoUpdate; }
    void SetKillCreditSuspended(bool) override {}
    int32_t RecordCrate(int32_t) override { return kStatsNoUpdate; }
    int32_t RecordLandmine() override { return kStatsNoUpdate; }
    int32_t RecordBarrel() override { return kStatsNoUpdate; }
    int32_t RecordSkipGo(int32_t) override { return kStatsNoUpdate; }
    int32_t RecordJetpackFuel(int32_t grib, int32_t start, int32_t end) override
    {
        m_Reports.push_back(std::to_string(grib) + ": " + std::to_string(start) + " -> " + std::to_string(end));
        return kStatsUpdateSent;
    }
    std::vector<std::string> m_Reports;
};

TEST_F(JetpackTest, TheFuelBurntIsReportedAsShownAndEachSpanOnce)
{
    JetpackStatsRecorder stats;
    SetValue("Jetpack.InitFuel", int32_t(3000));
    Start({0.0f, 200.0f, 0.0f});
    EXPECT_EQ(m_Jetpack->GetStatsStartFuel(), 6) << "(2 x 3000 + 500) / 1000";
    Send("Input.FireUtilPressed");
    // 50 ticks x 20 leave 2000, shown as (4000 + 500) / 1000 = 4.
    RunTicks(50); // 1000 burnt
    ASSERT_EQ(FuelLeft(), 2000);
    Send("Jetpack.UpdateFuel");
    EXPECT_EQ(stats.m_Reports, (std::vector<std::string>{"0: 6 -> 4"}));
    EXPECT_EQ(m_Jetpack->GetStatsStartFuel(), 6) << "until the fuel changes";
    RunTicks(1);
    EXPECT_EQ(m_Jetpack->GetStatsStartFuel(), 4) << "the next burn starts a new span";
    // A second fuel change must not move the start of the span. If it did, the last report would
    // read 1 -> 1 instead of 4 -> 1.
    EXPECT_EQ(ZNSetDataInt("Jetpack.Fuel", 250), S_OK);
    EXPECT_EQ(m_Jetpack->GetStatsStartFuel(), 4) << "the hook served once";
    ASSERT_EQ(m_Jetpack->RemoveTask(), S_OK);
    EXPECT_EQ(stats.m_Reports, (std::vector<std::string>{"0: 6 -> 4", "0: 4 -> 1"}));
}

} // namespace

// A computer player's commands to the active Grib: the jetpack flight that follows a planned arc
// with fire presses, and a failed fire command that empties the players' action queue.
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/grib/GribCommandMessage.h"
#include "code/brantle/grib/GribComputerPlayers.h"
#include "tests/code/brantle/grib/GribTestSupport.h"

#include <cmath>
#include <limits>

namespace {

// Counts what the Grib tells the computer players.
class CountingPlayers : public GribComputerPlayers
{
public:
    void ClearActionQueue() override { ++Cleared; }
    void WeaponUsed() override { ++Used; }
    void FallBackToDefaultTurn() override { ++FellBack; }
    void CommandFinished() override { ++Finished; }
    void RecordShot(const BallisticState&) override { ++Recorded; }
    int Cleared = 0, Used = 0, FellBack = 0, Finished = 0, Recorded = 0;
};

class GribCommand : public GribFixture
{
protected:
    GribCommand() { SetGribComputerPlayers(&m_Players); }
    ~GribCommand() override { SetGribComputerPlayers(nullptr); }

    // A computer-controlled Grib standing on the ground at the origin, active.
    ZNGribLogicEntity* ComputerGrib()
    {
        BuildGround();
        {
            GameDataWriteHandle edit;
            ZNGetTeamDataForWrite(0, &edit)->SetIsAIControlled(true);
        }
        ZNGribLogicEntity* grib = AddGrib(0, {0, 1, 0});
        RunTicks(1);
        return grib;
    }
    void Command(ZNGribLogicEntity* grib, GribCommandMessage& command)
    {
        m_Heard.clear();
        EXPECT_EQ(grib->HandleMessage(&command), S_OK);
    }
    GribCommandMessage Make(int32_t kind, const XVector3& target)
    {
        GribCommandMessage command(Id("AI.IssueGribCommand"), kind);
        command.m_Target = target;
        return command;
    }

    CountingPlayers m_Players;
};

TEST_F(GribCommand, AJetpackFlightThrustsBelowThePlanAndStopsAtTheTarget)
{
    ZNGribLogicEntity* grib = ComputerGrib();
    const XVector3 start = Grib(0)->GetPosition();
    // The plan starts above the Grib: it is below the plan and thrusts, steering at the target.
    GribCommandMessage high = Make(12, {300, 40, 0});
    high.m_Plan.SetPosition(start + XVector3{0, 30, 0});
    high.m_Plan.SetVelocity({0.2f, 0.1f, 0});
    high.m_Plan.SetAcceleration({0, -0.0005f, 0});
    Command(grib, high);
    RunTicks(1);
    EXPECT_EQ(Count("Input.FireUtilPressed"), 1);
    EXPECT_EQ(Count("Input.FireUtilReleased"), 0);
    // The stick points at the target (the whole gap, normalised).
    EXPECT_GT(grib->GetMoveX(), 0.98f);
    EXPECT_FLOAT_EQ(grib->GetMoveY(), 0.0f);

    // A plan far below a Grib at rest: no thrust.
    GribCommandMessage low = high;
    low.m_Plan.SetPosition(start - XVector3{0, 30, 0});
    Command(grib, low);
    RunTicks(1);
    EXPECT_EQ(Count("Input.FireUtilPressed"), 0);
    EXPECT_EQ(Count("Input.FireUtilReleased"), 1);

    // Within 20 units over the ground (outside the passive state) the flight ends.
    GribCommandMessage near = Make(12, start + XVector3{15, 40, 0});
    near.m_Plan = high.m_Plan;
    Command(grib, near);
    RunTicks(1);
    EXPECT_EQ(Count("Jetpack.Kill"), 1);
    EXPECT_EQ(Count("AI.GribCommandCompleted 5"), 1);
    RunTicks(2);
    EXPECT_EQ(Count("Jetpack.Kill"), 1) << "the command is over";

    // A plan that does not move over the ground is followed from its start (no division by 0).
    GribCommandMessage still = Make(12, {300, 40, 0});
    still.m_Plan.SetPosition(start + XVector3{0, 5, 0});
    Command(grib, still);
    RunTicks(1);
    EXPECT_EQ(Count("Input.FireUtilPressed"), 1);

    // A command with a number that is not finite is refused: the stick stays a number.
    GribCommandMessage broken = Make(12, {300, 40, 0});
    broken.m_Plan.SetVelocity({std::nanf(""), 0, 0});
    Command(grib, broken);
    broken.m_Kind = 2;
    broken.m_Plan = BallisticState();
    broken.m_Target = {std::numeric_limits<float>::infinity(), 0, 0};
    Command(grib, broken);
    RunTicks(1);
    EXPECT_TRUE(std::isfinite(grib->GetMoveX()));
    EXPECT_TRUE(std::isfinite(grib->GetMoveY()));
}

TEST_F(GribCommand, KindSeventeenKillsTheJetpackAndFireCommandsReportBack)
{
    ZNGribLogicEntity* grib = ComputerGrib();
    GribCommandMessage kill = Make(17, {0, 0, 0});
    Command(grib, kill);
    EXPECT_EQ(Count("Jetpack.Kill"), 1);

    // Fired where it stands: the players hear that a weapon was used.
    GribCommandMessage fire = Make(4, Grib(0)->GetPosition());
    fire.m_CheckPosition = 1;
    Command(grib, fire);
    EXPECT_EQ(Count("Input.FirePressed"), 1);
    EXPECT_EQ(m_Players.Used, 1);
    EXPECT_EQ(m_Players.Cleared, 0);

    // Not where the plan wanted it: no shot, the players' queue is emptied and they fall back.
    GribCommandMessage away = Make(4, Grib(0)->GetPosition() + XVector3{50, 0, 0});
    away.m_CheckPosition = 1;
    Command(grib, away);
    EXPECT_EQ(Count("Input.FirePressed"), 0);
    EXPECT_EQ(m_Players.Cleared, 1);
    EXPECT_EQ(m_Players.FellBack, 1);

    // Kind 15 publishes where the player looks and, next tick, finishes with code 17.
    GribCommandMessage look = Make(15, {7, 8, 9});
    Command(grib, look);
    EXPECT_EQ(GetComputerPlayerLookAt().Set, 1);
    EXPECT_TRUE(GetComputerPlayerLookAt().Point.IsNear({7, 8, 9}, 0.0f));
    RunTicks(1);
    EXPECT_EQ(Count("AI.GribCommandCompleted 17"), 1);
    EXPECT_EQ(m_Players.Finished, 1);
}

TEST_F(GribCommand, AGribThatStartsToDieEmptiesTheQueue)
{
    ZNGribLogicEntity* grib = ComputerGrib();
    GribCommandMessage walk = Make(2, {100, 0, 0});
    Command(grib, walk);
    SendIntToGrib(grib, "Grib.KillNow", 0);
    EXPECT_GE(m_Players.Cleared, 1);
}

} // namespace

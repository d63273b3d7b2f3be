// A computer player's turn: a think starts once per turn, the chosen plan's actions are played in
// order with the Grib told to drop each finished command, the Grib's completion codes finish the
// matching actions (and a code of another kind still finishes the front one), a Grib that stops
// or dies mid-action empties the queue, and a turn that ends mid-think stops the think and keeps
// only the actions that outlive the turn.
#include "tests/code/brantle/ai/AIFixture.h"

#include "code/brantle/ai/AIActionQueue.h"
#include "code/brantle/ai/AIActions.h"
#include "code/brantle/ai/AIThinkMachine.h"
#include "code/brantle/ai/AIThinkingGrib.h"
#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/AIParametersContainer.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/grib/GribComputerPlayers.h"

#include <gtest/gtest.h>

namespace {

class AITurnTest : public AIFixture
{
protected:
    // One possible plan that queues: set weapon 2, aim, delay 100 ms, fire held 200 ms.
    void SetFirePlan()
    {
        TestPlan plan;
        plan.m_Name = "fire";
        plan.m_Score = 5.0f;
        plan.m_Queue = [] {
            QueueSetWeapon(2);
            QueueSetAimAngle(0.5f);
            QueueDelay(100);
            QueueFireWeapon(200, 0);
        };
        SetPlans({plan});
    }
    int ThinksStarted() const { return CountLog("*** Thinking grib is Grib0 ***"); }
};

TEST_F(AITurnTest, ThinksOncePerTurnAndPlaysTheActionsInOrder)
{
    SetFirePlan();
    StartService();
    Broadcast("AI.PerformDefaultAITurn");
    Run(3000);
    EXPECT_EQ(ThinksStarted(), 1);
    EXPECT_EQ(CountLog("Action TestPlan fire"), 1);
    EXPECT_EQ(AIGetThinkState().thinkState, kAIThinkDone);
    EXPECT_TRUE(m_Service->HaveActionsStarted());
    // Each command, then the Grib told to drop it once the action is done.
    const std::vector<std::string> expected = {
        "AI.IssueGribCommand 1", "AI.IssueGribCommand 0", "AI.IssueGribCommand 0", "AI.IssueGribCommand 0",
        "AI.IssueGribCommand 4", "Input.FireReleased",    "AI.IssueGribCommand 0"};
    EXPECT_EQ(HeardCommands(), expected);
    EXPECT_NEAR(ZNGetGribData(0)->m_WeaponAngle, 0.5f, 0.002f);
    EXPECT_TRUE(m_Service->GetTurnEntity()->GetQueue().empty());

    // Nothing more happens until the next turn's message; that starts one think again.
    Run(2000);
    EXPECT_EQ(ThinksStarted(), 1);
    Broadcast("AI.PerformDefaultAITurn");
    Run(2000);
    EXPECT_EQ(ThinksStarted(), 2);
}

TEST_F(AITurnTest, WaitsWhileTheWorldMovesOrTheGribIsNotStanding)
{
    SetFirePlan();
    StartService();
    (void)ZNSetDataInt("ObjectCount.Active", 2);
    ZNGetGribData(0)->m_PhysicsState = kGPS_Undefined;
    Broadcast("AI.PerformDefaultAITurn");
    Run(1000);
    EXPECT_EQ(ThinksStarted(), 0);
    ZNGetGribData(0)->m_PhysicsState = kGPS_Ambulatory;
    Run(1000);
    EXPECT_EQ(ThinksStarted(), 0) << "two objects move";
    (void)ZNSetDataInt("ObjectCount.Active", 1);
    Run(1000);
    EXPECT_EQ(ThinksStarted(), 1);
}

TEST_F(AITurnTest, APersonsTurnIsLeftAlone)
{
    SetFirePlan();
    StartService();
    (void)ZNSetDataInt("ActiveGribIndex", 2);
    Broadcast("AI.PerformDefaultAITurn");
    Run(2000);
    EXPECT_EQ(CountLog("*** Thinking grib is Grib2 ***"), 0);
    EXPECT_TRUE(HeardCommands().empty());
}

TEST_F(AITurnTest, CompletionCodesFinishTheMatchingAction)
{
    StartService();
    Broadcast("GameLogic.EndTurn"); // no think of the service's own
    AITurnEntity* turn = m_Service->GetTurnEntity();
    struct Case
    {
        AIAction* action;
        int32_t code;
        bool matches;
    };
    AIActionSetGribOrientation orient({1, 2, 3});
    AIActionStrafeTowards strafe(2, 1.0f);
    AIActionDetonateWhenGoingAwayFrom detonate({0, 0, 0});
    AIActionMoveForwardTillInMeleeRange melee({0, 0, 0});
    AIActionGribSelect select(1, 0);
    class PathStandIn : public AIAction
    {
    public:
        PathStandIn() : AIAction(kAIActionSetMove) {}
    };
    PathStandIn path1, path2;
    AIActionDelay delay(100000);
    const Case cases[] = {
        {&orient, 11, true}, {&strafe, 16, true}, {&detonate, 17, true}, {&melee, 5, true},
        {&path1, 11, true},  {&path2, 17, true},  {&delay, 5, false},    {&select, 13, false},
    };
    for (const Case& c : cases) {
        turn->ClearQueue();
        turn->AppendAIAction(c.action);
        Run(20);
        ASSERT_TRUE(c.action->IsStarted()) << c.action->Describe();
        BroadcastInt("AI.GribCommandCompleted", c.code);
        EXPECT_TRUE(c.action->IsDone()) << c.action->Describe() << " " << c.code;
        Run(20);
        EXPECT_TRUE(turn->GetQueue().empty()) << c.action->Describe();
    }
}

TEST_F(AITurnTest, AGribThatStopsOrDiesMidActionEmptiesTheQueue)
{
    StartService();
    Broadcast("GameLogic.EndTurn"); // no think of the service's own
    AITurnEntity* turn = m_Service->GetTurnEntity();
    AIActionSetGribOrientation orient({1, 2, 3});
    AIActionDelay delay(100);
    turn->AppendAIAction(&orient);
    turn->AppendAIAction(&delay);
    Run(40);
    ASSERT_TRUE(orient.IsStarted());
    // The Grib's StopGribCommand (waiting to die) empties the queue through its hooks.
    GetGribComputerPlayers()->ClearActionQueue();
    EXPECT_TRUE(turn->GetQueue().empty());
    Run(500);
    EXPECT_FALSE(delay.IsStarted());

    // A dead Grib leaves no active Grib: a queue left over is dropped on the next update.
    turn->AppendAIAction(&delay);
    (void)ZNSetDataInt("ActiveGribIndex", -1);
    Run(20);
    EXPECT_TRUE(turn->GetQueue().empty());
    EXPECT_FALSE(delay.IsStarted());
}

TEST_F(AITurnTest, AFailedActionDropsTheQueueAndThinksAgain)
{
    SetFirePlan();
    StartService();
    Broadcast("AI.PerformDefaultAITurn");
    Run(3000);
    ASSERT_EQ(ThinksStarted(), 1);
    AITurnEntity* turn = m_Service->GetTurnEntity();
    AIActionMoveForwardTillInMeleeRange melee({0, 0, 50});
    AIActionDelay after(100);
    turn->AppendAIAction(&melee);
    turn->AppendAIAction(&after);
    Run(2100); // never in range: times out after 2 s
    EXPECT_EQ(CountLog("AIActionMoveForwardTillInMeleeRange out of time to get in range"), 1);
    EXPECT_EQ(CountLog("Action failed"), 1);
    EXPECT_FALSE(after.IsStarted());
    Run(3000);
    EXPECT_EQ(ThinksStarted(), 2) << "the failure starts a new think";
}

TEST_F(AITurnTest, TheMeleeApproachEndsWhenTheWeaponReachesATarget)
{
    // The held melee weapon's own sweep writes the answer; the walk ends on it, not on the clock.
    AddInt("Weapon.Melee.TargetInRange", 0);
    StartService();
    Broadcast("GameLogic.EndTurn"); // no think of the service's own
    AITurnEntity* turn = m_Service->GetTurnEntity();
    AIActionMoveForwardTillInMeleeRange melee({0, 0, 50});
    AIActionDelay after(100);
    turn->AppendAIAction(&melee);
    turn->AppendAIAction(&after);
    Run(1000);
    ASSERT_TRUE(melee.IsStarted());
    EXPECT_FALSE(melee.IsDone()) << "out of reach the Grib keeps walking";
    SetInt("Weapon.Melee.TargetInRange", 1);
    Run(40);
    EXPECT_TRUE(melee.IsDone());
    EXPECT_TRUE(after.IsStarted());
    Run(2000);
    EXPECT_EQ(CountLog("AIActionMoveForwardTillInMeleeRange out of time to get in range"), 0);
    EXPECT_EQ(CountLog("Action failed"), 0);
}

TEST_F(AITurnTest, ATurnThatEndsMidThinkStopsTheThinkAndKeepsWhatOutlivesTheTurn)
{
    // Two hundred plans of 250 units each: about three updates a plan.
    TestPlan slow;
    slow.m_Name = "slow";
    slow.m_RefineCost = 250.0f;
    SetPlans(std::vector<TestPlan>(200, slow));
    StartService();
    Broadcast("AI.PerformDefaultAITurn");
    Run(400);
    ASSERT_NE(AIGetThinkState().thinkState, kAIThinkDone);
    ASSERT_EQ(ThinksStarted(), 1);
    AITurnEntity* turn = m_Service->GetTurnEntity();
    AIActionDelay before(100000), behind(100000);
    AIActionDetonateWhenGoingAwayFrom detonate({0, 0, 0});
    turn->AppendAIAction(&before);
    turn->AppendAIAction(&detonate);
    turn->AppendAIAction(&behind);
    Broadcast("GameLogic.EndTurn");
    EXPECT_EQ(AIGetThinkState().thinkState, kAIThinkDone);
    EXPECT_TRUE(m_Service->IsTurnEnded());
    ASSERT_EQ(turn->GetQueue().size(), 2u);
    EXPECT_EQ(turn->GetQueue()[0], &detonate);
    EXPECT_EQ(turn->GetQueue()[1], &behind);
    turn->ClearQueue();
    Run(1000);
    EXPECT_EQ(ThinksStarted(), 1) << "no think after the turn ended";
    EXPECT_EQ(CountLog("Action TestPlan slow"), 0);
}

TEST_F(AITurnTest, CPULevelsAndEveryPlayerAComputerPlayer)
{
    StartService();
    // Until the levels are assigned every Grib plays level 2.
    EXPECT_EQ(ZNGetGribAIParams(2)->m_DelayAtStart, 2.0f);
    Broadcast("GribManager.Reinitialise");
    EXPECT_EQ(ZNGetGribAIParams(0)->m_DelayAtStart, 3.0f);
    EXPECT_EQ(ZNGetGribAIParams(2)->m_DelayAtStart, 2.0f) << "a person's Grib keeps level 2";
    EXPECT_FALSE(ZNGetTeamData(1)->m_IsAIControlled);
    ZNGetComputerPlayerOptions().AllComputerPlayers = true;
    Broadcast("GribManager.Reinitialise");
    ZNGetComputerPlayerOptions().AllComputerPlayers = false;
    EXPECT_TRUE(ZNGetTeamData(1)->m_IsAIControlled);
    EXPECT_EQ(ZNGetGribAIParams(2)->m_DelayAtStart, 5.0f);
}

TEST_F(AITurnTest, SkipsTheTurnWhenNoPlanIsPossible)
{
    TestPlan impossible;
    impossible.m_Possible = false;
    SetPlans({impossible});
    StartService();
    Broadcast("AI.PerformDefaultAITurn");
    Run(1000);
    EXPECT_EQ(CountLog("Action CAIPlanSkipTurn"), 1);
    EXPECT_EQ(CountLog("    Want to skip turn but can't use the skip turn utility, so just delaying for a long time."),
              1)
        << "the Grib holds no skip-go";
}

} // namespace

namespace {

// A program without cameras (a match without a display) has no blimp camera to frame the
// computer's airstrike target and hand the aim over: the computer hands it over itself, the
// strike has its target and direction, and the actions run on to the shot.
TEST_F(AITurnTest, WithoutCamerasTheComputerHandsItsAirstrikeAimOverItself)
{
    const float none[3] = {0.0f, 0.0f, 0.0f};
    for (const char* name : {"AIStrike.TargetPoint", "AIStrike.Direction", "AIStrike.UpVector", "Airstrike.TargetPoint",
                             "Airstrike.Direction", "Payload.Target"}) {
        XVector3 present;
        if (ZefFailed(ZNGetDataVector(name, &present))) {
            ASSERT_EQ(m_Manager->AddResource(XString(name), none, kMatchSection, 0), S_OK) << name;
        }
    }
    for (const char* name : {"Airstrike.HasTarget", "Airstrike.WaterTarget", "AIStrike.SeekTarget"})
        if (ZNDataWholeOr(name, -7) == -7)
            AddUnsigned(name, 0);
    StartService();
    Broadcast("GameLogic.EndTurn"); // no think of the service's own
    AITurnEntity* turn = m_Service->GetTurnEntity();
    ZNSetCameraDirector(nullptr);
    turn->ClearQueue();
    AIActionSetStrikeDirection direction({0.0f, 0.0f, 2.0f});
    AIActionSetStrikeTarget target({40.0f, 5.0f, -20.0f});
    AIActionStrikeOnTargetDelay aim;
    AIActionDelay after(100000);
    for (AIAction* action : {static_cast<AIAction*>(&direction), static_cast<AIAction*>(&target),
                             static_cast<AIAction*>(&aim), static_cast<AIAction*>(&after)})
        turn->AppendAIAction(action);
    Run(200);
    ZNSetCameraDirector(&m_Cameras);
    EXPECT_TRUE(aim.IsDone()) << "the aim waits for nothing";
    EXPECT_TRUE(after.IsStarted()) << "the actions run on";
    XVector3 point, along;
    ASSERT_EQ(ZNGetDataVector("Airstrike.TargetPoint", &point), S_OK);
    ASSERT_EQ(ZNGetDataVector("Airstrike.Direction", &along), S_OK);
    EXPECT_EQ(point, (XVector3{40.0f, 5.0f, -20.0f}));
    EXPECT_EQ(along, (XVector3{0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(ZNDataWholeOr("Airstrike.HasTarget", -1), 1);
    EXPECT_EQ(ZNDataWholeOr("AIStrike.SeekTarget", -1), 0);
    turn->ClearQueue();
}

} // namespace

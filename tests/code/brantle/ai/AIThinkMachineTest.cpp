// The think machine: the work budget per update and its debt, the same plan chosen and the same
// actions queued whatever the budget per update, retired plans brought back thirty at a time
// before the turn is skipped, equal scores tried latest first, a think held to its deadline (a
// Grib-select think too, which then plays the plan it found); and the actions' own rules (the
// aim's approach, the launch velocity and strike direction kept sane, the weapon lock, the move
// delay shortened by thinking).
#include "tests/code/brantle/ai/AIFixture.h"

#include "code/brantle/ai/AIActionQueue.h"
#include "code/brantle/ai/AIActions.h"
#include "code/brantle/ai/AIPathFollowAction.h"
#include "code/brantle/ai/AIThinkMachine.h"
#include "code/brantle/ai/AIThinkingGrib.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/AIParametersContainer.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "engine/runtime/math/ZefRandom.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

class AIThinkTest : public AIFixture
{
protected:
    // Runs a whole think for Grib 0 without the service, an update at a time; the number of
    // updates it took.
    int Think()
    {
        SetThinkingGrib(0);
        StartNewThink();
        int updates = 0;
        while (AIGetThinkState().thinkState != kAIThinkDone && updates < 100000) {
            AIThinkFrame();
            ++updates;
        }
        return updates;
    }
    std::vector<std::string> Actions() const
    {
        std::vector<std::string> kinds;
        for (const auto& action : AIGetThinkState().actionList)
            kinds.push_back(action->Describe());
        return kinds;
    }
    std::vector<std::string> Traces(const std::string& prefix) const
    {
        std::vector<std::string> lines;
        for (const std::string& line : m_Log)
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
        return lines;
    }
};

TEST_F(AIThinkTest, TheDebtRulesOfOneUpdate)
{
    struct Case
    {
        float debt;
        float after;
        bool steps;
    };
    // Debt left by the last update -> the debt after this update's allowance, and whether a step runs.
    const Case cases[] = {{310.0f, 200.0f, false},
                          {210.0f, 200.0f, false},
                          {200.0f, 100.0f, false},
                          {199.0f, 99.0f, true},
                          {100.0f, 0.0f, true}};
    for (const Case& c : cases) {
        AIThinkState& s = AIGetThinkState();
        s.thinkState = kAIThinkStartRefinePass; // a step that charges nothing and moves on
        s.costDebt = c.debt;
        AIThinkFrame();
        EXPECT_EQ(s.thinkState != kAIThinkStartRefinePass, c.steps) << c.debt;
        if (!c.steps) {
            EXPECT_FLOAT_EQ(s.costDebt, c.after) << c.debt;
        }
        AIResetThinkMachine();
    }
}

TEST_F(AIThinkTest, TheSamePlanWhateverTheBudgetPerUpdate)
{
    std::vector<TestPlan> plans;
    for (int i = 0; i < 60; ++i) {
        TestPlan plan;
        plan.m_Name = std::to_string(i);
        plan.m_Score = float((i * 37) % 50); // ties among them
        plan.m_Possible = i % 7 != 3;
        plan.m_RefineCost = float(i % 5) * 30.0f;
        plan.m_RefinePasses = i % 3;
        const int weapon = i % 20 + 1;
        plan.m_Queue = [weapon] {
            QueueSetWeapon(weapon);
            QueueDelay(weapon * 10);
        };
        plans.push_back(plan);
    }
    SetPlans(plans);
    ZNGetGribAIParams(0)->m_WeightingPlanScoreRandomise = 0.3f; // drawn from the logic generator
    std::vector<std::string> first;
    std::vector<std::string> firstTraces;
    int fewest = 0, most = 0;
    for (float allowance : {100.0f, 7.0f, 1000.0f, 100.0f}) {
        AIResetThinkMachine();
        m_Log.clear();
        ZefLogicRandomSeed(1234);
        AIGetThinkState().allowance = allowance;
        const int updates = Think();
        const std::vector<std::string> traces = Traces("CheckPossible");
        if (first.empty()) {
            first = Actions();
            firstTraces = traces;
            fewest = most = updates;
        }
        EXPECT_EQ(Actions(), first) << allowance;
        EXPECT_EQ(traces, firstTraces) << allowance;
        fewest = std::min(fewest, updates);
        most = std::max(most, updates);
    }
    ASSERT_FALSE(first.empty());
    EXPECT_GT(most, fewest) << "the budget spreads the think";
}

TEST_F(AIThinkTest, RetiredPlansComeBackThirtyAtATimeBeforeTheTurnGoesBy)
{
    std::vector<TestPlan> plans(100);
    for (size_t i = 0; i < plans.size(); ++i) {
        plans[i].m_Possible = false;
        plans[i].m_Score = float(i);
        plans[i].m_Name = std::to_string(i);
    }
    SetPlans(plans);
    Think();
    EXPECT_EQ(Traces("CheckPossible").size(), 100u) << "every plan was tried";
    EXPECT_EQ(CountLog("Action CAIPlanSkipTurn"), 1);
    // Best first: 99 down to 60 active, then the retired 59 down to 30, then 29 down to 0.
    const std::vector<std::string> tried = Traces("CheckPossible");
    EXPECT_EQ(tried.front().rfind("CheckPossible TestPlan 99 ", 0), 0u) << tried.front();
    EXPECT_EQ(tried[40].rfind("CheckPossible TestPlan 59 ", 0), 0u) << tried[40];
    EXPECT_EQ(tried.back().rfind("CheckPossible TestPlan 0 ", 0), 0u) << tried.back();
}

TEST_F(AIThinkTest, EqualScoresTryTheLaterPlanFirst)
{
    std::vector<TestPlan> plans(3);
    plans[0].m_Name = "a";
    plans[1].m_Name = "b";
    plans[2].m_Name = "c";
    plans[1].m_Possible = false;
    plans[2].m_Possible = false;
    SetPlans(plans);
    Think();
    const std::vector<std::string> tried = Traces("CheckPossible");
    ASSERT_EQ(tried.size(), 3u);
    EXPECT_EQ(tried[0].rfind("CheckPossible TestPlan c", 0), 0u) << tried[0];
    EXPECT_EQ(tried[2].rfind("CheckPossible TestPlan a", 0), 0u) << tried[2];
}

TEST_F(AIThinkTest, GribSelectTriesEveryGribOfTheTeamAndPicksTheBest)
{
    const uint32_t on = 1;
    ASSERT_EQ(m_Manager->AddResource(XString("ChooseGrib.Enabled"), on, kMatchSection, 0), S_OK);
    std::vector<TestPlan> plans(1);
    plans[0].m_ScorePerGrib = 10.0f;
    plans[0].m_Queue = [] { QueueSetWeapon(kWeaponBazooka); };
    SetPlans(plans);
    Think();
    EXPECT_EQ(CountLog("Grib select mode: start trying to find best possible plan from all this team's gribs"), 1);
    EXPECT_EQ(CountLog("Grib select check best possible plan for next grib in team"), 1);
    EXPECT_EQ(CountLog("Grib select found best possible plan belongs to Grib1"), 1);
    EXPECT_FALSE(AIGetThinkState().gribSelectMode);
    EXPECT_TRUE(AIGetThinkState().chooseGribGame);
    EXPECT_EQ(AIGetThinkingGrib().thinkingGrib, 1);
    // The selection first, then the winner's own plan, thought again outside select mode.
    const std::vector<std::string> expected = {"SendSomeInput", "GribSelect", "SetWeapon"};
    EXPECT_EQ(Actions(), expected);
}

TEST_F(AIThinkTest, AThinkOutOfTimeSkipsTheTurnAtItsDeadline)
{
    // A hundred plans whose tests each cost three updates and all fail: three hundred updates
    // of testing, more than a think may take.
    std::vector<TestPlan> plans(100);
    for (size_t i = 0; i < plans.size(); ++i) {
        plans[i].m_Possible = false;
        plans[i].m_PossibleCost = 300.0f;
        plans[i].m_Score = float(i);
        plans[i].m_Name = std::to_string(i);
    }
    SetPlans(plans);
    // The debt of the last costly test may hold the end back by two updates.
    const int updates = Think();
    EXPECT_GE(updates, AIThinkState::kDeadlineFrames);
    EXPECT_LE(updates, AIThinkState::kDeadlineFrames + 2);
    EXPECT_EQ(Traces("Out of thinking time after ").size(), 1u);
    EXPECT_LT(Traces("CheckPossible").size(), plans.size());
    EXPECT_EQ(CountLog("Action CAIPlanSkipTurn"), 1);
}

TEST_F(AIThinkTest, AGribSelectOutOfTimeTakesTheBestGribTriedAndItsPlan)
{
    const uint32_t on = 1;
    ASSERT_EQ(m_Manager->AddResource(XString("ChooseGrib.Enabled"), on, kMatchSection, 0), S_OK);
    // Forty slow plans that fail before the one that works: the first Grib's think alone takes
    // longer than a selection may, and thinking it again would pass the deadline.
    std::vector<TestPlan> plans(41);
    for (size_t i = 0; i < 40; ++i) {
        plans[i].m_Possible = false;
        plans[i].m_PossibleCost = 300.0f;
        plans[i].m_Score = 100.0f + float(i);
        plans[i].m_Name = "slow " + std::to_string(i);
    }
    plans[40].m_Name = "works";
    plans[40].m_Queue = [] { QueueSetWeapon(kWeaponBazooka); };
    SetPlans(plans);
    const int updates = Think();
    EXPECT_LE(updates, AIThinkState::kDeadlineFrames + 2);
    EXPECT_EQ(CountLog("Grib select out of time: no more gribs tried"), 1);
    EXPECT_EQ(CountLog("Grib select check best possible plan for next grib in team"), 0);
    EXPECT_EQ(CountLog("Grib select found best possible plan belongs to Grib0"), 1);
    EXPECT_EQ(Traces("Out of thinking time after ").size(), 1u);
    EXPECT_EQ(CountLog("Action TestPlan works"), 1);
    EXPECT_EQ(AIGetThinkingGrib().thinkingGrib, 0);
    const std::vector<std::string> expected = {"SendSomeInput", "GribSelect", "SetWeapon"};
    EXPECT_EQ(Actions(), expected);
    EXPECT_EQ(AIGetThinkState().selectedPlan, nullptr);
}

TEST_F(AIThinkTest, ANegativeScoreIsNeverPossible)
{
    std::vector<TestPlan> plans(1);
    plans[0].m_Score = -1.0f;
    SetPlans(plans);
    Think();
    EXPECT_EQ(CountLog("Considered impossible as forbidding any plan with a -ve score."), 1);
    EXPECT_EQ(CountLog("Action CAIPlanSkipTurn"), 1);
}

TEST_F(AIThinkTest, AScoreThatIsNoNumberRanksLast)
{
    std::vector<TestPlan> plans(3);
    plans[0].m_Name = "nan";
    plans[0].m_Score = std::numeric_limits<float>::quiet_NaN();
    plans[1].m_Name = "inf";
    plans[1].m_Score = std::numeric_limits<float>::infinity();
    plans[2].m_Name = "good";
    plans[2].m_Score = 2.0f;
    plans[2].m_Possible = false;
    SetPlans(plans);
    EXPECT_LT(Think(), 1000);
    EXPECT_EQ(Traces("CheckPossible").front().rfind("CheckPossible TestPlan good", 0), 0u);
    EXPECT_EQ(CountLog("Action CAIPlanSkipTurn"), 1) << "neither is ever tried";
}

TEST_F(AIThinkTest, TheAimApproachesItsTargetByFifteenPercentAnUpdate)
{
    ZNGetGribData(0)->m_WeaponAngle = 0.0f;
    AIActionSetAimAngle aim(1.5707964f);
    int updates = 0;
    while (!aim.IsDone() && updates < 1000) {
        aim.Update(0);
        ++updates;
    }
    EXPECT_EQ(updates, 42);

    // An angle that is no number is queued as straight ahead and arrives.
    SetThinkingGrib(0);
    QueueSetAimAngle(std::numeric_limits<float>::quiet_NaN());
    AIAction* queued = AIGetThinkState().actionList.back().get();
    for (updates = 0; !queued->IsDone() && updates < 1000; ++updates)
        queued->Update(0);
    EXPECT_LT(updates, 1000);
    EXPECT_EQ(CountLog("Queue Action: SetAimAngle 0 degrees"), 1);
}

TEST_F(AIThinkTest, LaunchVelocityAndStrikeDirectionStaySane)
{
    SetThinkingGrib(0);
    const float zero[3] = {0, 0, 0};
    for (const char* name : {"AI.LaunchVelocity", "AIStrike.Direction", "AIStrike.UpVector", "Airstrike.Direction"})
        ASSERT_EQ(m_Manager->AddResource(XString(name), zero, kMatchSection, 0), S_OK);
    struct Case
    {
        XVector3 given, sent;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case velocities[] = {{{0, 0, 0}, {0, 0.0001f, 0}},
                               {{1, 1, 0}, {0, 1, 0}},
                               {{0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}},
                               {{nan, 0, 0}, {0, 1, 0}}};
    for (const Case& c : velocities) {
        QueueSetLaunchVelocity(c.given);
        AIGetThinkState().actionList.back()->Start();
        XVector3 sent;
        ASSERT_EQ(ZNGetDataVector("AI.LaunchVelocity", &sent), S_OK);
        EXPECT_EQ(sent.x, c.sent.x);
        EXPECT_EQ(sent.y, c.sent.y);
        EXPECT_EQ(sent.z, c.sent.z);
    }
    const Case directions[] = {{{0, 5, 0}, {1, 0, 0}}, {{3, 7, 4}, {0.6f, 0, 0.8f}}, {{nan, 0, 1}, {1, 0, 0}}};
    for (const Case& c : directions) {
        AIActionSetStrikeDirection strike(c.given);
        strike.Start();
        XVector3 sent;
        ASSERT_EQ(ZNGetDataVector("Airstrike.Direction", &sent), S_OK);
        EXPECT_NEAR(sent.x, c.sent.x, 1e-6f);
        EXPECT_EQ(sent.y, 0.0f);
        EXPECT_NEAR(sent.z, c.sent.z, 1e-6f);
    }
}

TEST_F(AIThinkTest, TheWeaponLockAcceptsOnlySkipGo)
{
    SetThinkingGrib(0);
    AIGetThinkState().lockWeapon = kWeaponBazooka;
    QueueSetWeapon(kWeaponGrenade);
    EXPECT_TRUE(AIGetThinkState().actionList.empty());
    EXPECT_EQ(CountLog("Weapon locked so NOT doing ActionSetWeapon"), 1);
    QueueSetWeapon(kUtilitySkipGo);
    EXPECT_EQ(AIGetThinkState().actionList.size(), 1u);
    AIGetThinkState().shotsLeft = 2;
    EXPECT_TRUE(CanUseWeapon(kWeaponBazooka));
    EXPECT_FALSE(CanUseWeapon(kWeaponGrenade));
    WeaponUsed();
    WeaponUsed();
    EXPECT_FALSE(CanUseWeapon(kWeaponBazooka)) << "no shots left";
    // A new turn of another Grib drops the lock.
    NewTurnReset(1);
    EXPECT_EQ(AIGetThinkState().lockWeapon, int32_t(kWeaponUndefined));
}

// A Grib with a jump error lands its jumps off the planned spots (each by up to that share of the
// jump's reach), its walks where planned; without one, the path is followed as found.
TEST_F(AIThinkTest, TheJumpErrorScattersAPathsJumpsOnly)
{
    SetThinkingGrib(0);
    AIPathAction path;
    path.AddMove({0, 0, 0}, kMoveWalkRethink);
    path.AddMove({40, 0, 0}, kMoveJumpForward);
    path.AddMove({60, 0, 0}, kMoveWalkSkip);
    path.AddMove({60, 30, 0}, kMoveJumpUp);
    for (const float error : {0.0f, 0.5f}) {
        ZNGetGribAIParams(0)->m_MovementJumpError = error;
        AIGetThinkState().actionList.clear();
        m_Log.clear();
        QueuePath(new AIPathFollowAction(path), path.GetLastPoint());
        ASSERT_EQ(AIGetThinkState().actionList.size(), 1u);
        const auto* queued = dynamic_cast<const AIPathFollowAction*>(AIGetThinkState().actionList[0].get());
        ASSERT_NE(queued, nullptr);
        const std::vector<PathMove>& moves = queued->GetPath().GetMoves();
        ASSERT_EQ(moves.size(), 4u);
        EXPECT_EQ(moves[0].Position, path.GetPoint(0));
        EXPECT_EQ(moves[2].Position, path.GetPoint(2)) << "a walk keeps its spot";
        if (error == 0.0f) {
            EXPECT_EQ(moves[1].Position, path.GetPoint(1));
            EXPECT_EQ(moves[3].Position, path.GetPoint(3));
            EXPECT_EQ(CountLog("jump error"), 0);
            continue;
        }
        // The jump's reach of 40 along x lands between 20 and 60; its other axes had no reach.
        EXPECT_NE(moves[1].Position, path.GetPoint(1));
        EXPECT_GE(moves[1].Position.x, 20.0f);
        EXPECT_LE(moves[1].Position.x, 60.0f);
        EXPECT_EQ(moves[1].Position.y, 0.0f);
        // The jump up reaches 30 from the walk's end.
        EXPECT_GE(moves[3].Position.y, 15.0f);
        EXPECT_LE(moves[3].Position.y, 45.0f);
        EXPECT_EQ(AIGetThinkingGrib().plannedPosition, moves[3].Position) << "the Grib plans from where it lands";
    }
}

TEST_F(AIThinkTest, ThinkingShortensTheDelayBeforeAMove)
{
    SetThinkingGrib(0);
    ZNGetGribAIParams(0)->m_DelayBeforeFirstMove = 1.5f;
    class PathStandIn : public AIAction
    {
    public:
        PathStandIn() : AIAction(kAIActionSetMove) {}
    };
    struct Case
    {
        int32_t frames;
        const char* delay;
    };
    const Case cases[] = {{120, "Queue Action: Delay 0"}, {30, "Queue Action: Delay 1000"}};
    for (const Case& c : cases) {
        AIGetThinkState().hasMoved = false;
        AIGetThinkState().thinkFrames = c.frames;
        m_Log.clear();
        QueuePathWithMoveDelay(new PathStandIn(), {5, 6, 7}, true);
        EXPECT_EQ(CountLog(c.delay), 1) << c.frames;
        EXPECT_TRUE(AIGetThinkState().hasMoved);
        EXPECT_EQ(AIGetThinkingGrib().plannedPosition.z, 7.0f);
    }
}

} // namespace

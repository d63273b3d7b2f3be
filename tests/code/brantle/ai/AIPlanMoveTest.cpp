// The movement plans and the move-node grid: who may move, what the spawners spawn, how moves are
// scored against the turn's time, how the grid is scored in slices and where the best firing and
// retreat cells lie; and the path action handing the Grib its next command after a completion.
#include "tests/code/brantle/ai/AIFixture.h"
#include "tests/code/brantle/ai/PathTestLand.h"

#include "code/brantle/ai/AIMoveNodeGrid.h"
#include "code/brantle/ai/AIPathFollowAction.h"
#include "code/brantle/ai/AIPlanMove.h"
#include "code/brantle/ai/AITargetList.h"
#include "code/brantle/ai/AIThinkMachine.h"
#include "code/brantle/ai/AIThinkingGrib.h"
#include "code/brantle/ai/AITurnEntity.h"
#include "code/brantle/ai/PathSearchGlobals.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/AIParametersContainer.h"
#include "code/brantle/data/match/GribDataContainer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Fixture for the movement tests. The think state, move grid and path globals are shared by all
// tests through accessors, so they are cleared around each one. The graph and land are members, so
// the service pointer that MoveTestGraph publishes is valid only while the fixture lives.
class AIPlanMoveTest : public AIFixture
{
protected:
    void SetUp() override
    {
        AIFixture::SetUp();
        GetPathSearchGlobals() = PathSearchGlobals{};
        // Plans left here by an earlier think would be counted by SpawnedNames and by the size
        // checks.
        AIGetThinkState().nextPlans.clear();
    }
    void TearDown() override
    {
        // The service pointer may refer to m_Graph, which dies with the fixture, so it is dropped
        // here.
        GetPathSearchGlobals() = PathSearchGlobals{};
        AIGetMoveGrid() = AIMoveGrid{};
        AIFixture::TearDown();
    }
    // Returns the class names in spawn order. They are copied into strings, so the result survives
    // a later clear of nextPlans.
    std::vector<std::string> SpawnedNames() const
    {
        std::vector<std::string> names;
        for (const auto& plan : AIGetThinkState().nextPlans)
            names.push_back(plan->GetClassName());
        return names;
    }
    // A flat land 600 across at height 0 under Grib 0, which thinks from its middle.
    void MoveTestGraph()
    {
        // The last argument is the water level: at -10 the ground at height 0 stays dry and
        // walkable.
        BuildTestGraph(&m_Graph, &m_Land, 600, 100, -10);
        GetPathSearchGlobals().Service = &m_Graph;
        // The Grib is placed before it becomes the thinking one, because the grid test expects the
        // grid's centre at the node of this point.
        ZNGetGribData(0)->m_Position = {300, 0, 300};
        SetThinkingGrib(0);
    }
    AISceneGraphService m_Graph;
    PathTestLand m_Land;
};

TEST_F(AIPlanMoveTest, AGribThatCannotWalkSpawnsNoMovementPlans)
{
    // The mode is set before SetThinkingGrib, so it is already in place when the thinking Grib is
    // set up.
    ZNGetGribData(0)->m_ArtilleryMode = true;
    SetThinkingGrib(0);
    CAIPlanMove move;
    CAIPlanCollectSomething collect;
    CAIPlanDoRandomSmallMove random;
    EXPECT_FALSE(move.Refine());
    // Checked straight after the first Refine, before the other two spawners can write the same
    // shared field.
    EXPECT_EQ(AIGetThinkState().refineDisposition, kAIRefineDestroy);
    EXPECT_FALSE(collect.Refine());
    EXPECT_FALSE(random.Refine());
    EXPECT_TRUE(AIGetThinkState().nextPlans.empty());
    EXPECT_EQ(CountLog("Thinking grib cannot move so not adding any movement plans"), 1);
    EXPECT_EQ(CountLog("Grib can't move so not adding any collection plans"), 1);
    EXPECT_EQ(CountLog("Grib can't move so not adding any random small move plans"), 1);
}

TEST_F(AIPlanMoveTest, TheSpawnersSpawnByWhatTheGribDidAndWhatIsAround)
{
    SetThinkingGrib(0);
    CAIPlanMove move;
    EXPECT_TRUE(move.Refine());
    // The comparison is between vectors, so the order of spawning matters as well as the set of
    // plans.
    const std::vector<std::string> fresh = {"CAIPlanCollectSomething", "CAIPlanDoRandomSmallMove",
                                            "CAIPlanMoveCloserToSomething"};
    EXPECT_EQ(SpawnedNames(), fresh);
    AIGetThinkState().nextPlans.clear();
    AIGetThinkState().hasMoved = true;
    EXPECT_TRUE(move.Refine());
    EXPECT_EQ(SpawnedNames(), std::vector<std::string>{"CAIPlanCollectSomething"}) << "after a move only crates";

    // Five random moves within the range; no graph, so the points stay where they fell.
    AIGetThinkState().nextPlans.clear();
    CAIPlanDoRandomSmallMove random;
    EXPECT_TRUE(random.Refine());
    ASSERT_EQ(AIGetThinkState().nextPlans.size(), 5u);
    // The range limits x and z separately, so the points fill a square and a corner lies farther
    // away than the range itself.
    const float range = AIThinkingParams().m_RandomSmallMoveRange;
    const XVector3 planned = AIGetThinkingGrib().plannedPosition;
    for (const auto& plan : AIGetThinkState().nextPlans) {
        const auto* actionable = static_cast<const CAIPlanMoveActionable*>(plan.get());
        EXPECT_LE(std::fabs(actionable->destination.x - planned.x), range);
        EXPECT_LE(std::fabs(actionable->destination.z - planned.z), range);
        EXPECT_EQ(actionable->maxIterations, 100);
    }

    // Only targets worth attacking draw the Grib closer.
    AIGetThinkState().nextPlans.clear();
    // The friendly entry with value -1 comes first on purpose: the single plan must carry target
    // 1, the index in the full list, not a position among the accepted targets.
    AITargetEntry enemy, friendly;
    enemy.value = 2.0f;
    friendly.value = -1.0f;
    AIGetTargets().targets = {friendly, enemy};
    CAIPlanMoveCloserToSomething closer;
    EXPECT_TRUE(closer.Refine());
    ASSERT_EQ(AIGetThinkState().nextPlans.size(), 1u);
    EXPECT_EQ(static_cast<const CAIPlanMoveCloserToTarget*>(AIGetThinkState().nextPlans[0].get())->target, 1);
}

TEST_F(AIPlanMoveTest, MovesScoreTheirTargetAndLoseScoreAsTheTurnRunsOut)
{
    SetThinkingGrib(0);
    AITargetEntry enemy;
    enemy.value = 2.0f;
    AIGetTargets().targets = {enemy};
    struct Case
    {
        int32_t timeLeftMs;
        float closer, random;
    };
    // ReduceMoveScoreIfTimeLeftLessThan is 20 seconds by default.
    const Case cases[] = {{30000, 20.0f, 0.0f}, {10000, 10.0f, 0.0f}, {20000, 20.0f, 0.0f}};
    for (const Case& c : cases) {
        // Setting fails until the value exists, so the first pass adds it and later passes
        // overwrite it.
        if (ZNSetDataInt("TurnTimeRemaining", c.timeLeftMs) != S_OK)
            AddInt("TurnTimeRemaining", c.timeLeftMs);
        CAIPlanMoveCloserToTarget closer({0, 0, 0}, 0);
        CAIPlanDoRandomSmallMoveActionable random({1, 0, 1});
        // Starting from zero leaves only what Evaluate contributes.
        closer.score = random.score = 0.0f;
        closer.Evaluate();
        random.Evaluate();
        EXPECT_FLOAT_EQ(closer.score, c.closer) << c.timeLeftMs;
        EXPECT_FLOAT_EQ(random.score, c.random) << c.timeLeftMs;
    }
    // A crate further than ReduceMoveScoreFurtherThan (100) loses score with distance.
    const XVector3 planned = AIGetThinkingGrib().plannedPosition;
    // With 30 seconds left time costs nothing, so distance alone lowers the crate's score: 100 /
    // 400 gives the factor 0.25.
    if (ZNSetDataInt("TurnTimeRemaining", 30000) != S_OK)
        AddInt("TurnTimeRemaining", 30000);
    CAIPlanCollectCrate crate(planned + XVector3{400, 0, 0}, kAICrateWeapon, 1.0f);
    crate.score = 0.0f;
    crate.Evaluate();
    EXPECT_FLOAT_EQ(crate.score, AIThinkingParams().m_AddScoreCollectSomething * 0.25f);
    // Type -1 is described as an imaginary crate. The text shows the absolute destination, so it
    // relies on the planned position being (0, 10, 0).
    CAIPlanCollectCrate imaginary(planned + XVector3{50, 0, 0}, -1, 7.5f);
    EXPECT_EQ(imaginary.Describe(), "CAIPlanCollectCrate -> (50.0,10.0,0.0) [Imaginary crate, weight 7.500000 ]");
}

TEST_F(AIPlanMoveTest, TheGridIsScoredInElevenSlicesAndNeverAboveTen)
{
    MoveTestGraph();
    // Starts at 1 because the call that returns true ends the loop without being counted.
    int slices = 1;
    while (!ScoreAllMoveNodesSlice())
        ++slices;
    EXPECT_EQ(slices, kMoveGridSlices);
    const AIMoveGrid& grid = AIGetMoveGrid();
    EXPECT_TRUE(grid.scored);
    const PathingNode centre = m_Graph.WorldToNode({300, 0, 300});
    EXPECT_EQ(grid.centreX, centre.X);
    for (int layer = 0; layer < 2; ++layer)
        for (int r = 0; r < kMoveGridSize; ++r)
            for (int c = 0; c < kMoveGridSize; ++c) {
                EXPECT_LE(grid.entries[layer][r][c].defensiveScore, 10.0f);
                EXPECT_LE(grid.entries[layer][r][c].offensiveScore, 10.0f);
            }
    // A flat land has no upper layer: those entries are unusable.
    EXPECT_EQ(grid.entries[1][10][10].offensiveScore, kMoveGridUnusable);
    EXPECT_GT(grid.entries[0][10][10].offensiveScore, kMoveGridUnusable);
    EXPECT_EQ(ScoreNode(centre.X, centre.Z, 0, 0, 0.0f, 1.0f), 1.0f) << "no cover on a flat land";
}

TEST_F(AIPlanMoveTest, TheBestRetreatIsTheBestFiringCellWithADefensiveNeighbour)
{
    MoveTestGraph();
    while (!ScoreAllMoveNodesSlice()) {
    }
    AIMoveGrid& grid = AIGetMoveGrid();
    // Wipes the real scores but keeps the grid's centre, so only the cells set by hand below can
    // be chosen.
    for (auto& layer : grid.entries)
        for (auto& row : layer)
            for (AIMoveGridEntry& e : row)
                e.offensiveScore = e.defensiveScore = kMoveGridUnusable;
    AIMoveGridCell fire, retreat;
    float score = 0.0f;
    EXPECT_FALSE(FindBestRetreat(&fire, &retreat, &score)) << "nothing usable";
    grid.entries[0][5][5] = {9.0f, 9.0f, {}}; // a firing cell alone: no retreat beside it
    grid.entries[0][10][10].offensiveScore = 5.0f;
    grid.entries[0][10][10].defensiveScore = 1.0f;
    grid.entries[0][11][12].defensiveScore = 3.0f;
    // Cell [5][5] now has the highest firing score, 9, but no defensive score in or beside it, so
    // the search must pass it over for the 5 at [10][10].
    grid.entries[0][5][5].defensiveScore = kMoveGridUnusable;
    ASSERT_TRUE(FindBestRetreat(&fire, &retreat, &score));
    EXPECT_EQ(fire.x, grid.centreX);
    EXPECT_EQ(fire.z, grid.centreZ);
    // The first index runs along x and the second along z, with 10 at the centre and two nodes per
    // step: [11][12] is (11 - 10) x 2 = 2 and (12 - 10) x 2 = 4 nodes away. The score returned is
    // that cell's defensive 3, which beats the firing cell's own 1.
    EXPECT_EQ(retreat.x, grid.centreX + 2);
    EXPECT_EQ(retreat.z, grid.centreZ + 4);
    EXPECT_FLOAT_EQ(score, 3.0f);

    // Clearing a square around the firing cell leaves nothing to fire from; squares past the
    // grid's edge are cut off.
    ClearGridSquare(fire, 4);
    EXPECT_EQ(grid.entries[0][11][12].defensiveScore, kMoveGridUnusable);
    EXPECT_FALSE(FindBestRetreat(&fire, &retreat, &score));
    AIMoveGridCell corner;
    // 20 nodes below the centre is index 0 on both axes, so half of the square falls outside the
    // array. The call only has to stay within bounds.
    corner.x = int16_t(grid.centreX - 20);
    corner.z = int16_t(grid.centreZ - 20);
    ClearGridSquare(corner, 4);
}

TEST_F(AIPlanMoveTest, AMoveAndRetreatPairIsWalkedOrItsCellsCleared)
{
    MoveTestGraph();
    while (!ScoreAllMoveNodesSlice()) {
    }
    AIMoveRetreatPair pair;
    const XVector3 planned = AIGetThinkingGrib().plannedPosition;
    // A true return does not by itself mean a pair, so found is tested too. The path is checked
    // only when there is one.
    if (AIFindMoveRetreatPair(planned, &pair) && pair.found) {
        ASSERT_TRUE(pair.movePath);
        EXPECT_GT(pair.movePath->GetMoveCount(), 0);
    }
    // Paths that always fail clear cells until no pair is left, in a bounded number of tries.
    GetPathSearchGlobals().Service = nullptr;
    EXPECT_FALSE(AIFindMoveRetreatPair(planned, &pair));
    // The graph is needed again so that the next searches fail on the start point and not on a
    // missing service.
    GetPathSearchGlobals().Service = &m_Graph;
    int tries = 0;
    // The cap of 100 keeps a search that never gives up from hanging the test.
    while (AIFindMoveRetreatPair({-5000, 0, -5000}, &pair) && tries < 100)
        ++tries;
    EXPECT_LE(tries, 8) << "an unreachable start gives up";
}

TEST_F(AIPlanMoveTest, ThePathActionSendsTheNextWalkOnTheUpdateAfterACompletion)
{
    StartService();
    AIPathAction path;
    path.AddMove({10, 10, 0}, kMoveWalkRethink);
    path.AddMove({20, 10, 0}, kMoveWalkRethink);
    AIPathFollowAction action(path);
    // Forgets events heard during setup, so the counts below begin with Start.
    m_AIListener->m_Heard.clear();
    action.Start();
    EXPECT_EQ(CountHeard("AI.IssueGribCommand 2"), 1);
    // Completion only notes that the walk ended; the following Update issues the second one. After
    // the second completion no moves remain, so Update finishes the action.
    action.OnCommandCompleted();
    EXPECT_EQ(CountHeard("AI.IssueGribCommand 2"), 1) << "not from inside the Grib's report";
    action.Update(AINow());
    EXPECT_EQ(CountHeard("AI.IssueGribCommand 2"), 2);
    action.OnCommandCompleted();
    action.Update(AINow());
    EXPECT_TRUE(action.IsDone());
}

} // namespace

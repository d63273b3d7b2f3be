/*
 * Checks grid path searches end to end on small artificial lands. A test shapes the ground, has
 * BuildTestGraph measure it into the graph, then calls SearchPath between cell centres 15 units
 * apart. The outcome is read from the returned flag, the moves written to the path, and the
 * search's cost and iteration count. A result code and the partial-path options travel through the
 * process-wide PathSearchGlobals, so the fixture has to reset them around a test.
 */
#include "code/brantle/ai/AStarSearch.h"
#include "code/brantle/ai/AIPathAction.h"
#include "code/brantle/ai/AISceneGraphService.h"
#include "code/brantle/ai/AIThinkingGrib.h"
#include "code/brantle/ai/PathSearchGlobals.h"
#include "code/brantle/data/match/AIParametersContainer.h"
#include "tests/code/brantle/ai/PathTestLand.h"
#include "tests/code/brantle/data/access/GameDataFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
// Resets the shared search globals on both sides of a test, so an option such as
// PartialPathMaxDistance set in one test cannot alter the next, even when an assertion ends the
// test early.
class PathSearchTest : public GameDataFixture
{
protected:
    void SetUp() override
    {
        GameDataFixture::SetUp();
        GetPathSearchGlobals() = PathSearchGlobals{};
    }
    void TearDown() override
    {
        GetPathSearchGlobals() = PathSearchGlobals{};
        GameDataFixture::TearDown();
    }
    // The world point of cell (x, z) on flat ground at height 0.
    static XVector3 Cell(int x, int z) { return {float(x) * 15.0f, 0.0f, float(z) * 15.0f}; }

    AISceneGraphService m_Graph;
    PathTestLand m_Land;
};

// With cells 15 apart the ditch covers column 10 (x = 150) for rows 0 to 7, since row 8 lies at z
// = 120 and is dry. Going from column 2 to column 18 therefore means a detour through row 8 or
// beyond.
TEST_F(PathSearchTest, PathsEndAtTheGoalOrSayWhyNot)
{
    // A ditch of deep water across z at x in [140, 160], open only for z >= 120.
    m_Land.Ground = [](float x, float z) { return x >= 140 && x <= 160 && z < 120 ? -100.0f : 0.0f; };
    BuildTestGraph(&m_Graph, &m_Land, 300, 100, -10);
    struct Case
    {
        XVector3 from, to;
        int32_t cap;
        bool found;
        int32_t code;
    };
    // A found path and one stopped by the cap both leave kPathFailedToConnectUp in LastResult, so
    // that code alone does not tell success from failure; the returned flag does.
    const Case cases[] = {
        {Cell(2, 2), Cell(6, 2), 200, true, kPathFailedToConnectUp},
        {Cell(2, 2), Cell(2, 2), 200, false, kPathStartAndGoalAreSame},
        {Cell(2, 2), Cell(10, 2), 200, false, kPathGoalNodeWater},
        {Cell(2, 2), Cell(3, 2) + XVector3{0, 60, 0}, 200, false, kPathGoalNodeInvalid},
        // Round the end of the ditch: the goal is reached through many cycles of the open field.
        {Cell(2, 2), Cell(18, 2), 200, true, kPathFailedToConnectUp},
        // The node cap ends the same search early.
        {Cell(2, 2), Cell(18, 2), 10, false, kPathFailedToConnectUp},
    };
    for (const Case& c : cases) {
        AIPathAction path;
        EXPECT_EQ(m_Graph.SearchPath(c.from, c.to, &path, c.cap), c.found) << c.to.x << " cap " << c.cap;
        EXPECT_EQ(GetPathSearchGlobals().LastResult, c.code) << c.to.x;
        if (c.found) {
            EXPECT_EQ(path.GetLastPoint().x, c.to.x);
            EXPECT_EQ(path.GetPoint(0).x, c.from.x);
            for (int i = 1; i < path.GetMoveCount(); ++i) {
                const XVector3 d = path.GetPoint(i) - path.GetPoint(i - 1);
                // On level ground the longest step is a diagonal, whose squared length is 15² +
                // 15² = 450; the 0.01 absorbs float rounding.
                EXPECT_LE(d.LengthSquared(), 2.0f * 15.0f * 15.0f + 0.01f);
                EXPECT_NE(m_Graph.GetCellState(m_Graph.WorldToNode(path.GetPoint(i)).X,
                                               m_Graph.WorldToNode(path.GetPoint(i)).Z, 0),
                          kCellWater);
            }
        } else {
            EXPECT_EQ(path.GetMoveCount(), 0);
        }
        // The iteration count may end one past the cap, so a cap of 10 allows a reading of 11.
        EXPECT_LE(m_Graph.GetSearchIterations(), c.cap + 1);
    }
    // The straight walk of four cells costs 40, and its time estimate follows.
    AIPathAction straight;
    ASSERT_TRUE(m_Graph.SearchPath(Cell(2, 2), Cell(6, 2), &straight, 200));
    // Columns 2 to 6 give five points, and the exact goal is appended as a sixth. Four straight
    // steps at 10 each make the cost of 40, and the estimate is 40 * 15 * 0.0029 = 1.74.
    EXPECT_EQ(straight.GetMoveCount(), 6);
    EXPECT_EQ(m_Graph.GetSearch()->GetPathCost(), 40);
    EXPECT_NEAR(m_Graph.GetPathTimeEstimate(), 40 * 15 * 0.0029f, 1e-5f);
}

// A ditch no walk crosses is jumped, unless the computer player's parameters forbid its jumps.
TEST_F(PathSearchTest, TheThinkingGribsParametersSayWhetherItMayJump)
{
    // A deep ditch across the land, one cell wide; past it the ground lies 22 higher, too high to
    // climb but just the height these jumps land at.
    m_Land.Ground = [](float x, float) { return x < 142.5f ? 0.0f : x < 157.5f ? -100.0f : 22.0f; };
    PathingJumpInputs jumps;
    jumps.Gravity = -0.05f;
    jumps.Jump[0] = {1.0f, 1.5f, 0};
    jumps.Jump[1] = {0.5f, 2.0f, 0};
    jumps.AftertouchStrength = 1.2f;
    jumps.AftertouchDelta = 0.05f;
    // The water level of -500 lies below the ditch floor at -100, so depth alone blocks the walk,
    // not water. The graph is built before the parameters are installed and then searched under
    // both settings, so the permission has to take effect during the search.
    BuildTestGraph(&m_Graph, &m_Land, 300, 100, -500, jumps);
    ZefPtr<AIParametersContainer> params(
        static_cast<AIParametersContainer*>(AIParametersContainer::sClass.CreateInstance()));
    // The thinking Grib is shared state and params dies with this test, so the old pointer must be
    // put back. The checks in between are EXPECTs, because a failing ASSERT would return before
    // the restore.
    AIParametersContainer* kept = AIGetThinkingGrib().aiParams;
    AIGetThinkingGrib().aiParams = params.Get();
    for (const bool allowed : {true, false}) {
        params->m_MovementJumpForwardAllowed = allowed;
        params->m_MovementJumpBackflipAllowed = allowed;
        AIPathAction path;
        EXPECT_EQ(m_Graph.SearchPath(Cell(8, 10), Cell(13, 10) + XVector3{0, 22, 0}, &path, 2000), allowed) << allowed;
        bool jumped = false;
        for (const PathMove& move : path.GetMoves())
            jumped = jumped || move.Kind == kMoveJumpForward || move.Kind == kMoveJumpBackflip;
        EXPECT_EQ(jumped, allowed) << allowed;
    }
    AIGetThinkingGrib().aiParams = kept;
}

TEST_F(PathSearchTest, PartialPathsStopNearTheUnreachableGoal)
{
    m_Land.Ground = [](float x, float) { return x >= 140 && x <= 160 ? -100.0f : 0.0f; };
    BuildTestGraph(&m_Graph, &m_Land, 300, 100, -10);
    AIPathAction none;
    // This ditch spans the whole land, so column 15 is dry but cannot be reached, and without the
    // partial option the search yields nothing.
    EXPECT_FALSE(m_Graph.SearchPath(Cell(2, 2), Cell(15, 2), &none, 200));
    EXPECT_EQ(GetPathSearchGlobals().LastResult, kPathFailedToConnectUp);

    // The option lasts for one search: it reads 0 afterwards and must be set again before the next
    // partial search. With it, a goal in the water of column 10 still gives a path.
    GetPathSearchGlobals().PartialPath = 1;
    AIPathAction partial;
    ASSERT_TRUE(m_Graph.SearchPath(Cell(2, 2), Cell(10, 2), &partial, 200));
    // The closest reachable cell is the last dry one before the ditch; no exact goal is added.
    EXPECT_EQ(m_Graph.WorldToNode(partial.GetLastPoint()).X, 8);
    EXPECT_EQ(GetPathSearchGlobals().PartialPath, 0);

    GetPathSearchGlobals().PartialPath = 1;
    // Reachable ground ends before x = 140 and the goal is at x = 180, so the nearest approach is
    // over 40 units away, well beyond the limit of 10.
    GetPathSearchGlobals().PartialPathMaxDistance = 10.0f;
    AIPathAction tooFar;
    m_Graph.SearchPath(Cell(2, 2), Cell(12, 2), &tooFar, 200);
    EXPECT_EQ(GetPathSearchGlobals().LastResult, kPathPartialPathDidntGetCloseEnough);
}

TEST_F(PathSearchTest, DiagonalsNeedBothFlankingCells)
{
    BuildTestGraph(&m_Graph, &m_Land, 300, 100, -10);
    AIPathAction open;
    // One diagonal step costs 14, against 20 for two straight ones; the three points are the two
    // cells and the exact goal.
    ASSERT_TRUE(m_Graph.SearchPath(Cell(4, 4), Cell(5, 5), &open, 200));
    EXPECT_EQ(open.GetMoveCount(), 3);
    EXPECT_EQ(m_Graph.GetSearch()->GetPathCost(), 14);
    PathingBlockageSources sources;
    m_Graph.PrepareBlockages(sources);
    // Blocking (5, 4) removes one flank of the diagonal, so the route must turn through the other,
    // (4, 5), which adds one point.
    ASSERT_TRUE(m_Graph.AddPathFailedBlockage(Cell(5, 4)));
    AIPathAction around;
    ASSERT_TRUE(m_Graph.SearchPath(Cell(4, 4), Cell(5, 5), &around, 200));
    EXPECT_EQ(around.GetMoveCount(), 4);
    EXPECT_EQ(m_Graph.WorldToNode(around.GetPoint(1)).X, 4);
    EXPECT_EQ(m_Graph.WorldToNode(around.GetPoint(1)).Z, 5);
}

TEST_F(PathSearchTest, HostilePointsFailCleanly)
{
    BuildTestGraph(&m_Graph, &m_Land, 300, 100, -10);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Converting NaN, infinity or 1e30 / 15 to an int is undefined in C++, so these values
    // exercise the mapping from points to cells.
    const XVector3 points[] = {{nan, 0, 0}, {inf, 0, -inf}, {1e30f, 0, 1e30f}, {-1e30f, nan, 0}};
    for (const XVector3& p : points) {
        AIPathAction a, b;
        EXPECT_FALSE(m_Graph.SearchPath(Cell(2, 2), p, &a, 200));
        // A bad start has no required result here; the search only has to return within its cap of
        // 200, plus one.
        m_Graph.SearchPath(p, Cell(2, 2), &b, 200);
        EXPECT_LE(m_Graph.GetSearchIterations(), 201);
    }
}
} // namespace

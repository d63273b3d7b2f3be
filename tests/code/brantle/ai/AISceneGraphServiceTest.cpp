#include "code/brantle/ai/AISceneGraphService.h"
#include "code/brantle/ai/PathSearchGlobals.h"
#include "tests/code/brantle/ai/PathTestLand.h"
#include "tests/code/brantle/data/access/GameDataFixture.h"

#include "engine/runtime/math/ZefRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
class PathGraphTest : public GameDataFixture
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
    AISceneGraphService m_Graph;
    PathTestLand m_Land;
};

TEST_F(PathGraphTest, BlocksAreDroppedMergedOrKeptByAreaAndGap)
{
    struct Case
    {
        XVector3 secondMin, secondMax;
        size_t blocks;
    };
    const Case cases[] = {
        {{100, 0, 0}, {110, 0, 20}, 1},  // 200 square units: dropped
        {{139, 0, 0}, {200, 0, 100}, 1}, // 39 apart: merged
        {{141, 0, 0}, {200, 0, 100}, 2}, // 41 apart: separate
    };
    for (const Case& c : cases) {
        GetPathSearchGlobals().LevelBuilding = 0;
        m_Graph.AddLandBlock({0, 0, 0}, {100, 0, 100});
        m_Graph.AddLandBlock(c.secondMin, c.secondMax);
        EXPECT_EQ(m_Graph.GetBlocks().size(), c.blocks) << c.secondMin.x;
    }
    EXPECT_EQ(m_Graph.GetBlocks().front()->Minimum.x, 0.0f);
}

TEST_F(PathGraphTest, ColumnsAreMeasuredIntoStatesAndLayers)
{
    // A bridge at 50 over x in [90, 150]; a hole below the water at x > 240; a steep patch around
    // (60, 60) touching one sample of a column; an uneven step of 21 at z = 200.
    m_Land.Ground = [](float x, float z) { return x > 240 ? -100.0f : (z >= 198 ? 21.0f : 0.0f); };
    m_Land.Slabs.push_back({90, 150, 0, 300, 50});
    m_Land.Steep.push_back({64, 66, 64, 66, 0});
    BuildTestGraph(&m_Graph, &m_Land, 300, 100, -10);
    ASSERT_TRUE(m_Graph.IsReady());
    EXPECT_EQ(m_Graph.GetSpacing(), 15.0f);
    // (x 30, z 30): flat ground, layer 1 beneath it is water.
    EXPECT_EQ(m_Graph.GetCellState(2, 2, 0), kCellValid);
    EXPECT_EQ(m_Graph.GetLayerHeight(2, 2, 0), 0.0f);
    EXPECT_EQ(m_Graph.GetCellState(2, 2, 1), kCellWater);
    // (x 120): the bridge on layer 0, the ground beneath on layer 1.
    EXPECT_EQ(m_Graph.GetCellState(8, 2, 0), kCellValid);
    EXPECT_EQ(m_Graph.GetLayerHeight(8, 2, 0), 50.0f);
    EXPECT_EQ(m_Graph.GetCellState(8, 2, 1), kCellValid);
    EXPECT_EQ(m_Graph.GetLayerHeight(8, 2, 1), 0.0f);
    // (x 270): below the water level.
    EXPECT_EQ(m_Graph.GetCellState(18, 2, 0), kCellWater);
    EXPECT_EQ(m_Graph.GetFloorMin(18, 2, 0), -10.0f);
    // (x 60, z 60): one of nine samples steep.
    EXPECT_EQ(m_Graph.GetCellState(4, 4, 0), kCellTooSteep);
    // (z 195 and 205): the samples straddle the step of 21.
    EXPECT_EQ(m_Graph.GetCellState(2, 13, 0), kCellTooUneven);
    // Outside every block: water at the water level.
    EXPECT_EQ(m_Graph.GetCellState(-5, 2, 0), kCellWater);
    EXPECT_EQ(m_Graph.GetLayerHeight(-5, 2, 0), -10.0f);
    // World points map to the nearest layer.
    const PathingNode onBridge = m_Graph.WorldToNode({121, 52, 31});
    EXPECT_EQ(onBridge.X, 8);
    EXPECT_EQ(onBridge.Layer, 0);
    EXPECT_TRUE(onBridge.Near);
    const PathingNode under = m_Graph.WorldToNode({121, 3, 31});
    EXPECT_EQ(under.Layer, 1);
    EXPECT_FALSE(m_Graph.WorldToNode({30, 80, 30}).Near);
    EXPECT_EQ(m_Graph.NodeToWorld(8, 2, 1).x, 120.0f);
}

TEST_F(PathGraphTest, LandChangesAreMeasuredAgainFrontFirstInSlices)
{
    BuildTestGraph(&m_Graph, &m_Land, 300, 100, -10);
    m_Land.Ground = [](float x, float z) {
        return (x - 150) * (x - 150) + (z - 150) * (z - 150) < 900 ? -50.0f : 0.0f;
    };
    m_Graph.QueuePopulateRegion({30, 0, 30}, 20);
    m_Graph.QueuePopulateRegion({150, 0, 150}, 30);
    ASSERT_EQ(m_Graph.GetQueue().size(), 2u);
    EXPECT_EQ(m_Graph.GetQueue().front().FirstX, 8);
    const uint32_t before = m_Land.Sweeps;
    m_Graph.Update(false);
    // Three probes of nine sweeps each per update.
    EXPECT_LE(m_Land.Sweeps - before, 27u);
    EXPECT_FALSE(m_Graph.IsReady());
    int updates = 0;
    while (!m_Graph.IsReady() && updates < 1000) {
        m_Graph.Update(false);
        ++updates;
    }
    EXPECT_TRUE(m_Graph.IsReady());
    EXPECT_EQ(m_Graph.GetCellState(10, 10, 0), kCellWater);
    EXPECT_EQ(m_Graph.GetCellState(2, 2, 0), kCellValid);
    // A finished game measures nothing.
    m_Graph.QueuePopulateRegion({30, 0, 30}, 20);
    m_Graph.Update(true);
    EXPECT_FALSE(m_Graph.IsReady());
}

TEST_F(PathGraphTest, BlockagesShareCellsAndWaterFloodsLowFloors)
{
    m_Land.Ground = [](float x, float) { return x < 150 ? 0.0f : 30.0f; };
    BuildTestGraph(&m_Graph, &m_Land, 300, 100, -10);
    PathingBlockageSources sources;
    sources.Gribs = {{60, 0, 60}, {75, 0, 60}};
    m_Graph.PrepareBlockages(sources);
    EXPECT_EQ(m_Graph.GetCellState(4, 4, 0), kCellMoveableBlockage);
    EXPECT_EQ(m_Graph.GetCellState(5, 4, 0), kCellMoveableBlockage);
    m_Graph.OnBlockagesChanged(false);
    sources.Gribs.pop_back();
    m_Graph.PrepareBlockages(sources);
    // The remaining blockage still covers the cells it shared.
    EXPECT_EQ(m_Graph.GetCellState(4, 4, 0), kCellMoveableBlockage);
    EXPECT_EQ(m_Graph.GetCellState(6, 4, 0), kCellValid);
    EXPECT_TRUE(m_Graph.AddPathFailedBlockage({150 + 30, 30, 30}));
    EXPECT_FALSE(m_Graph.AddPathFailedBlockage({150 + 30.5f, 30, 30}));
    EXPECT_EQ(m_Graph.GetCellState(12, 2, 0), kCellMoveableBlockage);

    m_Graph.UpdateWaterLevel(0.0f);
    EXPECT_EQ(m_Graph.GetCellState(2, 2, 0), kCellWater);
    EXPECT_EQ(m_Graph.GetCellState(15, 2, 0), kCellValid);
    EXPECT_EQ(m_Graph.GetFloorMin(2, 2, 0), 0.0f);
    m_Graph.UpdateWaterLevel(0.0f);
    EXPECT_EQ(m_Graph.GetCellState(15, 2, 0), kCellValid);
}

TEST_F(PathGraphTest, HostileBoxesStayWithinTheGridLimits)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    m_Graph.SetColumnProbe(&m_Land);
    m_Graph.AddLandBlock({nan, 0, 0}, {100, 0, 100});
    m_Graph.AddLandBlock({100, 0, 100}, {0, 0, 0});
    // Far apart thin strips: the spacing widens until the grid fits.
    for (int i = 0; i < 2000; ++i)
        m_Graph.AddLandBlock({float(i) * 1000000.0f, 0, 0}, {float(i) * 1000000.0f + 300, 0, 1e9f});
    static const float kSlopes[2] = {0.6f, 0.97f};
    m_Graph.PopulatePathingNodes(-10, {}, kSlopes, nullptr);
    int64_t cells = 0;
    for (const auto& block : m_Graph.GetBlocks())
        cells += int64_t(block->State[0].size());
    EXPECT_LE(m_Graph.GetBlocks().size(), size_t(kMaxPathingBlocks));
    EXPECT_LE(cells, kMaxPathingCells);
    EXPECT_TRUE(m_Graph.IsReady());
    // A land change far outside the grid or with hostile numbers queues nothing.
    m_Graph.QueuePopulateRegion({nan, 0, 0}, 10);
    m_Graph.QueuePopulateRegion({-1e30f, 0, -1e30f}, 10);
    EXPECT_TRUE(m_Graph.IsReady());
    // Blockages at hostile places cost nothing beyond the grid.
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(m_Graph.AddPathFailedBlockage({inf, 0, 0}));
    PathingBlockageSources sources;
    sources.Gribs = {{-1e30f, 0, 1e30f}, {nan, nan, nan}};
    sources.LandmineArmingRadius = 1e30f;
    sources.Payloads = {{0, 0, 0}};
    m_Graph.PrepareBlockages(sources);
    EXPECT_EQ(m_Graph.GetBlockages().size(), 3u);
}

TEST_F(PathGraphTest, JumpTablesReachFartherThanTheyClimb)
{
    PathingJumpInputs jumps;
    jumps.Gravity = -0.05f;
    jumps.Jump[0] = {1.0f, 1.5f, 0};
    jumps.Jump[1] = {0.5f, 2.0f, 0};
    jumps.AftertouchStrength = 1.2f;
    jumps.AftertouchDelta = 0.05f;
    BuildTestGraph(&m_Graph, &m_Land, 300, 100, -10, jumps);
    EXPECT_NEAR(m_Graph.GetMaximumDrop(), 0.9f, 1e-4f);
    ASSERT_GE(m_Graph.GetJumpTableSize(0), 3);
    EXPECT_LE(m_Graph.GetJumpTableSize(0), kMaxJumpReach);
    // Cells met while the arc falls are reachable; the near ones, passed while rising, are not.
    int reachable = 0;
    for (int i = 0; i < m_Graph.GetJumpTableSize(0); ++i)
        for (int j = 0; j < m_Graph.GetJumpTableSize(0); ++j)
            if (m_Graph.GetJumpEntry(0, i, j)->Reachable) {
                ++reachable;
                EXPECT_GE(m_Graph.GetJumpEntry(0, i, j)->Highest, m_Graph.GetJumpEntry(0, i, j)->Lowest);
            }
    EXPECT_GT(reachable, 0);
    EXPECT_FALSE(m_Graph.GetJumpEntry(0, 1, 0)->Reachable);
    EXPECT_EQ(m_Graph.GetJumpEntry(0, 100, 0), nullptr);
    // No gravity: nothing falls back, so no jumps.
    PathingJumpInputs flat = jumps;
    flat.Gravity = 0.0f;
    GetPathSearchGlobals().LevelBuilding = 0;
    BuildTestGraph(&m_Graph, &m_Land, 300, 100, -10, flat);
    EXPECT_EQ(m_Graph.GetJumpTableSize(0), 0);
}

TEST_F(PathGraphTest, RandomWalkableCellsComeFromTheLogicRandomNumbers)
{
    m_Land.Ground = [](float x, float) { return x < 150 ? -100.0f : 0.0f; };
    BuildTestGraph(&m_Graph, &m_Land, 300, 100, -10);
    ASSERT_EQ(m_Graph.GetCellState(15, 2, 0), kCellValid);
    ZefLogicRandomSeed(12345);
    for (int i = 0; i < 20; ++i) {
        int32_t x = 0, z = 0, layer = 0;
        ASSERT_TRUE(m_Graph.PickRandomWalkableCell(&x, &z, &layer));
        EXPECT_EQ(m_Graph.GetCellState(x, z, layer), kCellValid);
        EXPECT_GE(x, 10);
    }
    EXPECT_STREQ(PathResultCodeText(12), "PARTIAL_PATH_DIDNT_GET_CLOSE_ENOUGH");
    EXPECT_EQ(PathResultCodeText(13), nullptr);
    EXPECT_EQ(PathResultCodeText(-1), nullptr);
}
} // namespace

#pragma once
// The move-node grid: scored standing positions around the thinking Grib (every second cell of
// the 41 x 41 cells around it, on both layers of the path graph), defensive and offensive, which
// the attack plans search for a firing cell and a retreat cell beside it. Scored in eleven slices
// of two rows, one per think step, so the work spreads over many updates. Main thread only.
#include "code/brantle/ai/AIPathAction.h"
#include "engine/runtime/math/XVector3.h"

#include <cstdint>
#include <memory>

class AISceneGraphService;

constexpr int32_t kMoveGridSize = 21;
constexpr int32_t kMoveGridSlices = 11;
constexpr float kMoveGridUnusable = -1000000.0f;

struct AIMoveGridCell
{
    int16_t x = 0, z = 0;
    uint8_t layer = 0;
};

struct AIMoveGridEntry
{
    float defensiveScore = kMoveGridUnusable;
    float offensiveScore = kMoveGridUnusable;
    AIMoveGridCell bestRetreatCell;
};

struct AIMoveGrid
{
    AIMoveGridEntry entries[2][kMoveGridSize][kMoveGridSize];
    // The cell of the planned position when the grid was scored.
    int32_t centreX = 0, centreZ = 0;
    int32_t moveNodeSlice = 0;
    bool scored = false;
};

AIMoveGrid& AIGetMoveGrid();
// The path graph the planner uses (null: none, so nothing moves).
AISceneGraphService* AIGetSceneGraph();

// Scores the next slice; true when the grid is complete.
bool ScoreAllMoveNodesSlice();
float ScoreNode(int32_t x, int32_t z, int32_t layer, int32_t grib, float defensiveWeight, float offensiveWeight);
bool FindBestRetreat(AIMoveGridCell* firingCell, AIMoveGridCell* retreatCell, float* retreatScore);
// Marks the (2 halfWidth + 1)^2 entries centred on the cell's entry unusable.
void ClearGridSquare(const AIMoveGridCell& cell, int32_t halfWidth);

// A firing cell and a retreat cell with the paths to them, for the attack plans that move.
struct AIMoveRetreatPair
{
    bool found = false;
    float score = 0.0f;
    XVector3 movePoint = {0, 0, 0};
    std::shared_ptr<AIPathAction> movePath;
    std::shared_ptr<AIPathAction> retreatPath;
};
// False when the grid offers no pair. True with found clear when a pair's paths failed (their
// cells are cleared from the grid, so the next call tries the next best pair).
bool AIFindMoveRetreatPair(const XVector3& plannedPosition, AIMoveRetreatPair* pair);

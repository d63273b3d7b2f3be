/*
 * Scores standing positions around the planned position, then picks a cell to fire from and a cell
 * close by to fall back to, with paths to both. ScoreAllMoveNodesSlice has to be called until it
 * returns true before FindBestRetreat will answer. The results sit in one shared grid, so a new
 * pass overwrites the last. AIFindMoveRetreatPair consumes that grid: it clears the cells it has
 * used or could not reach, so the next call offers another pair, until the tries of this pass run
 * out.
 */
#include "code/brantle/ai/AIMoveNodeGrid.h"

#include "code/brantle/ai/AIPathFollowAction.h"
#include "code/brantle/ai/AIPathGraphView.h"
#include "code/brantle/ai/AISceneGraphService.h"
#include "code/brantle/ai/AITargetList.h"
#include "code/brantle/ai/AIThinkMachine.h"
#include "code/brantle/ai/AIThinkingGrib.h"
#include "code/brantle/ai/PathSearchGlobals.h"
#include "code/brantle/data/match/AIParametersContainer.h"
#include "engine/runtime/math/ZefDetMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

AIMoveGrid gAIMoveGrid;
constexpr float kMoveGridNodeCost = 10.0f;
constexpr int32_t kMoveGridHalf = 10;
constexpr int32_t kMoveGridShapeReach = 12;
// Pairs whose paths fail clear their cells; past this many tries a think gives up on moving.
constexpr int32_t kMoveGridPairTries = 8;
int32_t gAIMoveGridPairTries = 0;

// Each point closer than 100 units adds a share that falls linearly with distance: 1 on the spot,
// 0.75 at 25 units, 0 at 100. Several points add up, so the sum can exceed 1.
float MoveGridNearby(const std::vector<XVector3>& points, const XVector3& p)
{
    float sum = 0.0f;
    for (const XVector3& q : points) {
        const float d2 = (q - p).LengthSquared();
        if (d2 < 10000.0f)
            sum += (100.0f - std::sqrt(d2)) * 0.01f;
    }
    return sum;
}

AIMoveGridCell MoveGridCellOf(int32_t layer, int32_t r, int32_t c)
{
    const AIMoveGrid& g = gAIMoveGrid;
    AIMoveGridCell cell;
    // Row 0 lies 20 graph cells below the centre, row 10 on it and row 20 lies 20 above.
    // ClearGridSquare inverts this mapping, so the two have to change together.
    cell.x = int16_t(g.centreX + 2 * (r - kMoveGridHalf));
    cell.z = int16_t(g.centreZ + 2 * (c - kMoveGridHalf));
    cell.layer = uint8_t(layer);
    return cell;
}

bool MoveGridValid(const AISceneGraphService* graph, const AIMoveGridCell& cell)
{
    return graph->GetCellState(cell.x, cell.z, cell.layer) == kCellValid;
}

} // namespace

AIMoveGrid& AIGetMoveGrid()
{
    return gAIMoveGrid;
}

AISceneGraphService* AIGetSceneGraph()
{
    return GetPathSearchGlobals().Service;
}

// The grid asks for one part at a time by passing 0 as the other weight. The result is at most 10,
// and the think cost is charged even when the call returns early.
float ScoreNode(int32_t x, int32_t z, int32_t layer, int32_t grib, float dW, float oW)
{
    AIChargeCost(kMoveGridNodeCost);
    const AISceneGraphService* graph = AIGetSceneGraph();
    if (graph == nullptr)
        return 0.0f;
    const XVector3 pos = graph->NodeToWorld(x, z, layer);
    if (graph->GetCellState(x, z, layer) == kCellWater)
        return 0.0f;
    const float top = graph->GetFloorMax(x, z, layer);
    const AITargetState& targets = AIGetTargets();
    float h = 1.0f;
    if (dW != 0.0f) {
        float friends = 0.0f;
        int32_t own = -1;
        for (size_t i = 0; i < targets.targets.size(); ++i) {
            const AITargetEntry& entry = targets.targets[i];
            // The thinking Grib is kept out of the sum over its neighbours; its entry is
            // remembered because its own value scales the result below.
            if (entry.grib == grib && grib != -1) {
                own = int32_t(i);
                continue;
            }
            if (!(entry.value < 0.0f))
                continue;
            // With a positive average, an entry of negative value raises the sum: value -50
            // against an average of 50, at 50 units, adds 0.5.
            const float d2 = (entry.position - pos).LengthSquared();
            if (d2 < 10000.0f)
                friends -= (100.0f - std::sqrt(d2)) * (entry.value / targets.averageTargetValue) * 0.01f;
        }
        // The bases are below 1, so crowding shrinks the factor: a sum of 1 leaves 0.1 for
        // friends, 0.02 for payloads and 0.05 for oil drums.
        const float a = ZefDetPow(0.1f, friends);
        const float b = ZefDetPow(0.02f, MoveGridNearby(targets.payloadPositions, pos));
        const float o = ZefDetPow(0.05f, MoveGridNearby(targets.oilDrums, pos));
        const float c = b * a * (layer == 1 ? 5.0f : 1.0f);
        AIPathGraphView* view = AIGetPathGraph();
        // Height above the water counts 0.01 a unit: a floor 100 units up, with no rise, gives 1 +
        // ln 1.05, about 1.05, before the other factors apply.
        const float water = graph->GetWaterLevel();
        const float rising = view->GetWaterRise() > 0.0f ? 1.2f : 1.05f;
        // ln(e^u k) taken as u + ln k, which cannot overflow for a high floor.
        h = ((top - water) * 0.01f + ZefDetLog(rising)) * o * c;
        // The minus sign keeps the term positive when the Grib's own value is negative and the
        // average positive: -50 against 100 halves it.
        if (own != -1)
            h = -(targets.targets[size_t(own)].value / targets.averageTargetValue) * h;
    }
    float cover = 0.0f, exposure = 0.0f;
    for (int32_t i = -kMoveGridShapeReach; i <= kMoveGridShapeReach; ++i) {
        for (int32_t j = -kMoveGridShapeReach; j <= kMoveGridShapeReach; ++j) {
            // Near cells weigh more, as 1 / distance. The cell itself weighs infinity, which
            // counts only if its top differs from the layer 0 floor minimum there by more than the
            // tests below let pass.
            const float t =
                i == 0 && j == 0 ? std::numeric_limits<float>::infinity() : 1.0f / std::sqrt(float(i * i + j * j));
            if (graph->GetCellState(x + i, z + j, 0) == kCellWater)
                exposure += t;
            const float u = top - graph->GetFloorMin(x + i, z + j, 0);
            // Ground more than 30 lower exposes the position: 60 lower at distance 2 adds 0.5 * 60
            // * 0.2 / 30 = 0.2. Higher ground shelters it, with full weight from 100 units up: 50
            // higher at distance 2 adds 0.25 to cover and takes 0.25 from exposure.
            if (u > 30.0f) {
                exposure += t * u * 0.2f / 30.0f;
            } else if (u < 0.0f) {
                const float tt = t * std::min(-u * 0.01f, 1.0f);
                cover += tt;
                exposure -= tt;
            }
        }
    }
    // Open ground is best for firing: no cover gives 1, a cover of 5 gives 0.5. In the defensive
    // part exposure is held at -2.5 or above, so the divisor stays at least 2.5 and the factor at
    // most 2.
    float score = 5.0f / (cover + 5.0f) * oW;
    // An infinite exposure leaves no defensive part (never infinity times zero).
    if (dW != 0.0f && std::isfinite(exposure))
        score += dW * h * 5.0f / (std::max(exposure, -2.5f) + 5.0f);
    const AIParametersContainer& p = AIThinkingParams();
    if (!targets.attractors.empty()) {
        // Inside the zone radius an attractor adds a full 1, at twice the radius a quarter. No
        // weight applies, so defensive and offensive scores both get it.
        const float r2 = p.m_AttractorZoneRadius * p.m_AttractorZoneRadius;
        // Detail objects carry no weight value yet: each pulls with weight 1.
        for (const XVector3& attractor : targets.attractors)
            score += r2 / std::max((attractor - pos).LengthSquared(), r2);
    }
    // A zero radius with an attractor exactly on the position gives 0 / 0, for example. NaN would
    // pass through std::min, so it is turned into the unusable mark first.
    if (std::isnan(score))
        return kMoveGridUnusable;
    return std::min(score, 10.0f);
}

bool ScoreAllMoveNodesSlice()
{
    AIMoveGrid& g = gAIMoveGrid;
    AISceneGraphService* graph = AIGetSceneGraph();
    const int32_t grib = AIGetThinkingGrib().thinkingGrib;
    // Reporting completion keeps the caller from waiting for a grid that cannot be scored, and the
    // clear scored flag makes FindBestRetreat refuse.
    if (graph == nullptr) {
        g.moveNodeSlice = 0;
        g.scored = false;
        return true;
    }
    if (g.moveNodeSlice == 0) {
        // The active Grib's blockage is lifted here and put back only by the last slice, so it
        // stays lifted between the calls of a pass.
        graph->PrepareBlockages();
        graph->LiftActiveGribBlockage(grib);
        // The centre is fixed once per pass, so the slices agree on their cells even if the
        // planned position changes meanwhile.
        const PathingNode centre = graph->WorldToNode(AIGetThinkingGrib().plannedPosition);
        g.centreX = centre.X;
        g.centreZ = centre.Z;
        g.scored = false;
        gAIMoveGridPairTries = 0;
    }
    const int32_t firstRow = 2 * g.moveNodeSlice;
    // 21 rows in pairs leave slice 10 with row 20 alone; the bound stops it from writing a row 21.
    const int32_t endRow = std::min(firstRow + 2, kMoveGridSize);
    for (int32_t r = firstRow; r < endRow; ++r) {
        for (int32_t c = 0; c < kMoveGridSize; ++c) {
            for (int32_t layer = 0; layer < 2; ++layer) {
                AIMoveGridEntry& e = g.entries[layer][r][c];
                const AIMoveGridCell cell = MoveGridCellOf(layer, r, c);
                if (!MoveGridValid(graph, cell)) {
                    e.defensiveScore = e.offensiveScore = kMoveGridUnusable;
                    continue;
                }
                e.defensiveScore = ScoreNode(cell.x, cell.z, layer, grib, 1.0f, 0.0f);
                e.offensiveScore = ScoreNode(cell.x, cell.z, layer, grib, 0.0f, 1.0f);
            }
        }
    }
    g.moveNodeSlice += 1;
    if (g.moveNodeSlice < kMoveGridSlices)
        return false;
    graph->ApplyActiveGribBlockage(grib);
    g.moveNodeSlice = 0;
    g.scored = true;
    return true;
}

bool FindBestRetreat(AIMoveGridCell* firingCell, AIMoveGridCell* retreatCell, float* retreatScore)
{
    AIMoveGrid& g = gAIMoveGrid;
    AISceneGraphService* graph = AIGetSceneGraph();
    if (graph == nullptr || !g.scored)
        return false;
    const int32_t grib = AIGetThinkingGrib().thinkingGrib;
    const PathingNode here = graph->WorldToNode(AIGetThinkingGrib().plannedPosition);
    const int32_t startLayer = here.Layer == 1 ? 1 : 0;
    graph->LiftActiveGribBlockage(grib);
    const AIMoveGridEntry& first = g.entries[startLayer][0][0];
    const float start = first.offensiveScore * 0.001f + first.defensiveScore;
    float best = start;
    *retreatScore = first.defensiveScore;
    for (int32_t r = 0; r < kMoveGridSize; ++r) {
        for (int32_t c = 0; c < kMoveGridSize; ++c) {
            for (int32_t layer = 0; layer < 2; ++layer) {
                AIMoveGridEntry& e = g.entries[layer][r][c];
                const AIMoveGridCell cell = MoveGridCellOf(layer, r, c);
                // The cell state is asked again, since the graph may have changed after the slice
                // that scored this cell.
                if (e.offensiveScore == kMoveGridUnusable || !MoveGridValid(graph, cell))
                    continue;
                float retreat = kMoveGridUnusable;
                AIMoveGridCell retreatAt = cell;
                bool any = false;
                // The retreat is sought up to two entries away, which is four graph cells, on both
                // layers. The window includes the cell itself, so a cell can be its own retreat.
                for (int32_t rr = std::max(0, r - 2); rr <= std::min(kMoveGridSize - 1, r + 2); ++rr)
                    for (int32_t cc = std::max(0, c - 2); cc <= std::min(kMoveGridSize - 1, c + 2); ++cc)
                        for (int32_t ll = 0; ll < 2; ++ll) {
                            const float d = g.entries[ll][rr][cc].defensiveScore;
                            const AIMoveGridCell candidate = MoveGridCellOf(ll, rr, cc);
                            if (d > kMoveGridUnusable && d > retreat && MoveGridValid(graph, candidate)) {
                                retreat = d;
                                retreatAt = candidate;
                                any = true;
                            }
                        }
                e.bestRetreatCell = retreatAt;
                // Without a retreat beside it a cell is no firing cell (its pair could never
                // be walked, and trying it again and again would never end).
                if (!any)
                    continue;
                // The retreat decides: with offence capped at 10, it adds at most 0.01 and mainly
                // separates retreats of nearly equal score. On an exact tie the earlier cell
                // stays.
                if (e.offensiveScore * 0.001f + retreat > best) {
                    best = e.offensiveScore * 0.001f + retreat;
                    *firingCell = cell;
                    *retreatCell = retreatAt;
                    *retreatScore = retreat;
                }
            }
        }
    }
    graph->ApplyActiveGribBlockage(grib);
    // On false the two cell outputs have not been written, so the caller must not read them.
    return best > start;
}

void ClearGridSquare(const AIMoveGridCell& cell, int32_t halfWidth)
{
    AIMoveGrid& g = gAIMoveGrid;
    if (cell.layer > 1)
        return;
    // Inverse of MoveGridCellOf: a cell 6 above the centre gives 6 / 2 + 10 = row 13. Cells from
    // the grid have even offsets, so the division is exact. Only the cell's own layer is cleared.
    const int32_t r0 = (int32_t(cell.x) - g.centreX) / 2 + kMoveGridHalf;
    const int32_t c0 = (int32_t(cell.z) - g.centreZ) / 2 + kMoveGridHalf;
    for (int32_t r = r0 - halfWidth; r <= r0 + halfWidth; ++r)
        for (int32_t c = c0 - halfWidth; c <= c0 + halfWidth; ++c) {
            if (r < 0 || r >= kMoveGridSize || c < 0 || c >= kMoveGridSize)
                continue;
            g.entries[cell.layer][r][c].defensiveScore = kMoveGridUnusable;
            g.entries[cell.layer][r][c].offensiveScore = kMoveGridUnusable;
        }
}

bool AIFindMoveRetreatPair(const XVector3& plannedPosition, AIMoveRetreatPair* pair)
{
    *pair = AIMoveRetreatPair();
    AISceneGraphService* graph = AIGetSceneGraph();
    // The count starts again at the first slice of each scoring pass; a call that finds no pair
    // does not use up a try.
    if (graph == nullptr || gAIMoveGridPairTries >= kMoveGridPairTries)
        return false;
    AIMoveGridCell fire, retreat;
    float score = 0.0f;
    if (!FindBestRetreat(&fire, &retreat, &score))
        return false;
    gAIMoveGridPairTries += 1;
    const float limit = AIThinkingParams().m_ForbidMoveIfWouldLeaveTimeLessThan;
    const XVector3 movePoint = graph->NodeToWorld(fire.x, fire.z, fire.layer);
    const XVector3 retreatPoint = graph->NodeToWorld(retreat.x, retreat.z, retreat.layer);
    auto first = std::make_shared<AIPathAction>();
    auto second = std::make_shared<AIPathAction>();
    const bool firstOk = AIFindPath(first.get(), plannedPosition, movePoint, limit, 200);
    bool secondOk = AIFindPath(second.get(), movePoint, retreatPoint, limit, 50);
    // A retreat on the firing cell itself needs no walk, so this result counts as success. The
    // path is dropped, and a found pair may therefore carry a null retreatPath.
    if (!secondOk && GetPathSearchGlobals().LastResult == kPathStartAndGoalAreSame) {
        secondOk = true;
        second.reset();
    }
    if (firstOk && secondOk) {
        // A half width of 4 clears 9 x 9 entries around each end, which sends the next call to a
        // different area.
        ClearGridSquare(fire, 4);
        ClearGridSquare(retreat, 4);
        pair->found = true;
        pair->score = score;
        pair->movePoint = movePoint;
        pair->movePath = first;
        pair->retreatPath = second;
        return true;
    }
    // At least one end failed, so at least one square is cleared and the same pair cannot return
    // in this pass. The retreat lies within two entries of the firing cell and the square reaches
    // four, so on one layer clearing either end removes both.
    if (!firstOk)
        ClearGridSquare(fire, 4);
    if (!secondOk)
        ClearGridSquare(retreat, 4);
    return true;
}

/*
 * Measures the level's land into a grid of layered floor cells and answers path questions on it.
 * While a level loads, AddLandBlock gathers boxes; PopulatePathingNodes then merges them, fixes
 * the spacing, runs the probe queue dry and builds the jump tables. In play, changed land queues
 * regions that Update measures a few probes at a time. SearchPath refreshes the blockages, lifts
 * the thinking Grib's own, runs the A* search to its end and writes the nodes as moves. Cell
 * coordinates count from m_BoundsMin in units of m_Spacing, so neither may change without
 * rebuilding the grid.
 */
#include "code/brantle/ai/AISceneGraphService.h"

#include "code/brantle/ai/AIPathAction.h"
#include "code/brantle/ai/AStarSearch.h"
#include "code/brantle/ai/PathSearchGlobals.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/grib/GribMovementTweaks.h"
#include "engine/runtime/math/ZefDetMath.h"
#include "engine/runtime/math/ZefRandom.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int32_t kGraphGridLimit = 32767;
constexpr uint32_t kColumnSweepSteps = 1000;
constexpr int kProbesPerStep = 3;
constexpr int kJumpSimulationTicks = 10000;

// Rounds by adding one half and truncating, held inside the grid's int16 range.
int32_t GraphRound(float value)
{
    // The negated comparison sends NaN here too; converting it to an integer would be undefined.
    if (!(value > -kGraphGridLimit))
        return -kGraphGridLimit;
    if (!(value < kGraphGridLimit))
        return kGraphGridLimit;
    return int32_t(value + 0.5f);
}

bool GraphFiniteBox(const XVector3& a, const XVector3& b)
{
    return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z) && std::isfinite(b.x) && std::isfinite(b.y) &&
           std::isfinite(b.z) && a.x <= b.x && a.y <= b.y && a.z <= b.z;
}
} // namespace

// Compares footprints only, so boxes at different heights over the same ground touch. With a gap
// of 5, a box ending at x 100 touches one starting at 104.
bool PathingBlocksTouch(const PathingLandBlock& a, const PathingLandBlock& b)
{
    return std::min(a.Maximum.x, b.Maximum.x) + kPathingMergeGap > std::max(a.Minimum.x, b.Minimum.x) &&
           std::min(a.Maximum.z, b.Maximum.z) + kPathingMergeGap > std::max(a.Minimum.z, b.Minimum.z);
}

AISceneGraphService::AISceneGraphService() : m_Probe(&GetLandColumnProbe())
{
    // The newest service takes the global entry. The destructor clears it only while it is still
    // its own, so an older service does not unregister a newer one.
    GetPathSearchGlobals().Service = this;
}

AISceneGraphService::~AISceneGraphService()
{
    Reset();
    if (GetPathSearchGlobals().Service == this)
        GetPathSearchGlobals().Service = nullptr;
}

int32_t AISceneGraphService::Update(bool gameOver)
{
    // One step per call spreads the measuring over time. Until a region has been reached, its
    // cells keep their old heights and states.
    if (!gameOver && !m_Queue.empty())
        PopulateStep();
    return 10;
}

void AISceneGraphService::OnLandNewShape(float radius, const XVector3& position)
{
    QueuePopulateRegion(position, radius);
}

void AISceneGraphService::Reset()
{
    // The search is built on this service and goes before the blocks. m_CurrentBlock points into
    // m_Blocks and has to be cleared with them, and a jump size of 0 makes GetJumpEntry return
    // null.
    if (m_Search)
        m_Search->Reset();
    m_Search.reset();
    m_Blocks.clear();
    m_Blockages.clear();
    m_CurrentBlock = nullptr;
    m_Queue.clear();
    for (int k = 0; k < 2; ++k) {
        m_JumpTables[k].clear();
        m_JumpSize[k] = 0;
    }
}

void AISceneGraphService::AddLandBlock(const XVector3& minimum, const XVector3& maximum)
{
    PathSearchGlobals& globals = GetPathSearchGlobals();
    // A cleared flag means a new level starts: the old grid goes, and the bounds are turned inside
    // out so that the first box replaces them. PopulatePathingNodes clears the flag at its end.
    if (!globals.LevelBuilding) {
        Reset();
        m_Search = std::make_unique<AStarSearch>(this);
        globals.LevelBuilding = 1;
        m_RestartColumn = true;
        globals.PartialPath = 0;
        m_BoundsMin = {10000, 10000, 10000};
        m_BoundsMax = {-10000, -10000, -10000};
    }
    // A box that is not finite or is inside out cannot be measured.
    if (!GraphFiniteBox(minimum, maximum))
        return;
    // Done before the area test, so land too small for a block of its own still widens the bounds
    // that set the grid origin and the probe heights.
    m_BoundsMin = {std::min(m_BoundsMin.x, minimum.x), std::min(m_BoundsMin.y, minimum.y),
                   std::min(m_BoundsMin.z, minimum.z)};
    m_BoundsMax = {std::max(m_BoundsMax.x, maximum.x), std::max(m_BoundsMax.y, maximum.y),
                   std::max(m_BoundsMax.z, maximum.z)};
    auto block = std::make_unique<PathingLandBlock>();
    block->Minimum = minimum;
    block->Maximum = maximum;
    if (block->Area() < kMinPathingBlockArea)
        return;
    // Grows the first block that touches. The grown block may now reach others, which MergeBlocks
    // resolves later. Only x and z grow, because probes take their vertical range from the overall
    // bounds.
    for (auto& existing : m_Blocks) {
        if (PathingBlocksTouch(*existing, *block)) {
            existing->Minimum.x = std::min(existing->Minimum.x, minimum.x);
            existing->Minimum.z = std::min(existing->Minimum.z, minimum.z);
            existing->Maximum.x = std::max(existing->Maximum.x, maximum.x);
            existing->Maximum.z = std::max(existing->Maximum.z, maximum.z);
            return;
        }
    }
    // Past the block limit the land is held to what it has (the merge pass is quadratic).
    if (int(m_Blocks.size()) < kMaxPathingBlocks)
        m_Blocks.push_back(std::move(block));
}

void AISceneGraphService::MergeBlocks()
{
    for (size_t i = 0; i < m_Blocks.size(); ++i) {
        for (size_t j = i + 1; j < m_Blocks.size(); ++j) {
            if (!PathingBlocksTouch(*m_Blocks[i], *m_Blocks[j]))
                continue;
            PathingLandBlock& a = *m_Blocks[i];
            const PathingLandBlock& b = *m_Blocks[j];
            a.Minimum.x = std::min(a.Minimum.x, b.Minimum.x);
            a.Minimum.z = std::min(a.Minimum.z, b.Minimum.z);
            a.Maximum.x = std::max(a.Maximum.x, b.Maximum.x);
            a.Maximum.z = std::max(a.Maximum.z, b.Maximum.z);
            m_Blocks.erase(m_Blocks.begin() + std::ptrdiff_t(j));
            // Wraps to 0 on the loop's increment. A merged block can reach one it was already
            // compared with, so the scan restarts; each merge removes a block, which bounds the
            // repeats.
            i = size_t(-1);
            break;
        }
    }
}

void AISceneGraphService::PopulatePathingNodes()
{
    ReadGribMovementTweaks();
    const GribMovementTweaks& tweaks = GetGribMovementTweaks();
    PathingJumpInputs jumps;
    jumps.Gravity = ZNDataFiniteFloatOr("Gravity", 0.0f);
    // The Gribs' own jump launches (horizontal, vertical), as their movement tweaks hold them.
    jumps.Jump[0] = {tweaks.JumpAlong, tweaks.JumpUp, 0.0f};
    jumps.Jump[1] = {tweaks.BackflipAlong, tweaks.BackflipUp, 0.0f};
    jumps.AftertouchStrength = tweaks.AftertouchStrength;
    jumps.AftertouchDelta = tweaks.AftertouchDelta;
    PopulatePathingNodes(ZNDataFiniteFloatOr("Water.Level", 0.0f), jumps, tweaks.SlideCosine, nullptr);
}

void AISceneGraphService::PopulatePathingNodes(float waterLevel, const PathingJumpInputs& jumps,
                                               const float slopeCosine[2], void (*keepAlive)())
{
    m_SlopeCosine[0] = slopeCosine[0];
    m_SlopeCosine[1] = slopeCosine[1];
    MergeBlocks();
    m_TotalArea = 0.0f;
    for (const auto& block : m_Blocks)
        m_TotalArea += block->Area();
    // Aims at about 8000 cells per layer: an area of 7,200,000 gives a spacing of 30. Below
    // 1,800,000 the floor of 15 holds.
    m_Spacing = std::max(15.0f, std::sqrt(m_TotalArea / 8000.0f));
    // Widen the spacing until the grid fits its cell and coordinate limits.
    for (int widen = 0; widen < 64; ++widen) {
        int64_t cells = 0;
        bool fits = true;
        for (const auto& block : m_Blocks) {
            const int32_t firstX = GraphRound((block->Minimum.x - m_BoundsMin.x) / m_Spacing);
            const int32_t firstZ = GraphRound((block->Minimum.z - m_BoundsMin.z) / m_Spacing);
            const int32_t endX = GraphRound((block->Maximum.x - m_BoundsMin.x) / m_Spacing) + 1;
            const int32_t endZ = GraphRound((block->Maximum.z - m_BoundsMin.z) / m_Spacing) + 1;
            fits = fits && endX < kGraphGridLimit && endZ < kGraphGridLimit;
            cells += int64_t(endX - firstX) * int64_t(endZ - firstZ);
        }
        if (fits && cells <= kMaxPathingCells)
            break;
        m_Spacing *= 1.25f;
    }
    for (auto& block : m_Blocks) {
        PathingLandBlock& b = *block;
        // Same rounding as in the fit test, so its result holds here. The end is exclusive: at
        // spacing 15, a block from 0 to 100 gets columns 0 to 7 and end 8.
        b.FirstX = int16_t(GraphRound((b.Minimum.x - m_BoundsMin.x) / m_Spacing));
        b.FirstZ = int16_t(GraphRound((b.Minimum.z - m_BoundsMin.z) / m_Spacing));
        b.EndX = int16_t(GraphRound((b.Maximum.x - m_BoundsMin.x) / m_Spacing) + 1);
        b.EndZ = int16_t(GraphRound((b.Maximum.z - m_BoundsMin.z) / m_Spacing) + 1);
        const size_t count = size_t(b.EndX - b.FirstX) * size_t(b.EndZ - b.FirstZ);
        for (int l = 0; l < kPathingLayers; ++l) {
            // Cells count as water until probed, so nothing walks onto unmeasured land.
            b.State[l].assign(count, kCellWater);
            b.FloorMin[l].assign(count, kPathingUnmeasuredHeight);
            b.FloorMax[l].assign(count, kPathingUnmeasuredHeight);
        }
    }
    m_GridEndX = m_GridEndZ = 0;
    for (const auto& block : m_Blocks) {
        m_GridEndX = std::max<int32_t>(m_GridEndX, block->EndX);
        m_GridEndZ = std::max<int32_t>(m_GridEndZ, block->EndZ);
    }
    m_CurrentBlock = m_Blocks.empty() ? nullptr : m_Blocks.front().get();
    m_WaterLevel = m_LastWaterLevel = waterLevel;
    m_WaterRise = 0.0f;
    const XVector3 middle = (m_BoundsMin + m_BoundsMax) * 0.5f;
    const float dx = middle.x - m_BoundsMin.x, dz = middle.z - m_BoundsMin.z;
    QueuePopulateRegion(middle, std::sqrt(dx * dx + dz * dz) + 2.0f * m_Spacing + 1.0f);
    ApplyActiveGribBlockage(ThinkingGrib());
    m_BlockagesCurrent = false;
    while (!m_Queue.empty()) {
        // The first fill runs to its end inside this call, so the optional callback gets a turn
        // about once in a hundred steps.
        if (m_KeepAliveSteps++ > 100) {
            m_KeepAliveSteps = 0;
            if (keepAlive != nullptr)
                keepAlive();
        }
        PopulateStep();
    }
    BuildJumpTables(jumps);
    GetPathSearchGlobals().LevelBuilding = 0;
}

void AISceneGraphService::QueuePopulateRegion(const XVector3& centre, float radius)
{
    if (m_Blocks.empty() || !std::isfinite(centre.x) || !std::isfinite(centre.z) || !std::isfinite(radius))
        return;
    PopulateRegion region;
    // Only cells of some block are ever measured, so the region is clipped to the grid.
    const int32_t gridEndX = m_GridEndX, gridEndZ = m_GridEndZ;
    region.FirstX = std::max(0, GraphRound((centre.x - radius - m_BoundsMin.x) / m_Spacing));
    region.LastX = std::min(gridEndX - 1, GraphRound((centre.x + radius - m_BoundsMin.x) / m_Spacing));
    region.FirstZ = std::max(0, GraphRound((centre.z - radius - m_BoundsMin.z) / m_Spacing));
    region.LastZ = std::min(gridEndZ - 1, GraphRound((centre.z + radius - m_BoundsMin.z) / m_Spacing));
    if (region.FirstX > region.LastX || region.FirstZ > region.LastZ)
        return;
    region.CurrentX = region.FirstX;
    region.CurrentZ = region.FirstZ;
    // In front, so the newest change is measured before older regions.
    m_Queue.insert(m_Queue.begin(), region);
    // Probing overwrites cell states, and a blockage still marked as applied would not be put back
    // on them. Taking it off first lets PrepareBlockages apply it to the new floor.
    for (auto& blockage : m_Blockages) {
        if (blockage->Applied && blockage->FirstX < region.LastX + 1 && region.FirstX < blockage->EndX &&
            blockage->FirstZ < region.LastZ + 1 && region.FirstZ < blockage->EndZ)
            RemoveBlockage(blockage.get());
    }
}

void AISceneGraphService::PopulateStep()
{
    if (m_Queue.empty())
        return;
    // Puts back what the last search lifted and has the next search check the blockages again, as
    // the floors may change here.
    ApplyActiveGribBlockage(ThinkingGrib());
    m_BlockagesCurrent = false;
    int probes = 0;
    // A failed probe counts too: it is retried 20 lower, and below the water level it succeeds.
    while (probes < kProbesPerStep) {
        while (!m_Queue.empty() && m_Queue.front().Done)
            m_Queue.erase(m_Queue.begin());
        if (m_Queue.empty())
            return;
        PopulateRegion& r = m_Queue.front();
        if (FindBlock(r.CurrentX, r.CurrentZ) != nullptr) {
            bool probed = false, failed = false;
            ProbeCell(r.CurrentX, r.CurrentZ, r.CurrentLayer, &probed, &failed);
            if (probed)
                ++probes;
            if (failed)
                continue;
        }
        // Layers run innermost because a lower layer starts beneath the floor just found above it;
        // then come x and z.
        if (++r.CurrentLayer >= kPathingLayers) {
            r.CurrentLayer = 0;
            if (++r.CurrentX > r.LastX) {
                r.CurrentX = r.FirstX;
                if (++r.CurrentZ > r.LastZ)
                    r.Done = 1;
            }
        }
        if (r.CurrentLayer == 0)
            m_RestartColumn = true;
    }
}

void AISceneGraphService::ProbeCell(int x, int z, int layer, bool* probed, bool* failed)
{
    PathingLandBlock* block = FindBlock(x, z);
    const size_t i = block->Index(x, z);
    *probed = true;
    *failed = false;
    if (layer == 1 && block->State[0][i] == kCellWater) {
        block->State[1][i] = kCellWater;
        block->FloorMin[1][i] = block->FloorMax[1][i] = m_WaterLevel;
        return;
    }
    float startHeight = m_NextProbeStart;
    if (m_RestartColumn) {
        startHeight = kPathColumnStep + m_BoundsMax.y - GetPathSearchGlobals().ProbeOffset;
        m_RestartColumn = false;
    }
    const XVector3 start = {float(x) * m_Spacing + m_BoundsMin.x, startHeight, float(z) * m_Spacing + m_BoundsMin.z};
    // Scaled so that the 1000 steps end two column steps below the lowest land: starting at 460
    // over land at 0 with a column step of 20, it is -0.5 per step.
    const XVector3 velocity = {0, (m_BoundsMin.y - 2.0f * kPathColumnStep - startHeight) * 0.001f, 0};
    float minimum = 0, maximum = 0;
    uint8_t state = 0;
    if (ProbeColumn(start, velocity, &minimum, &maximum, &state)) {
        // Replaces whatever the probe found, water included: a cell with one sample missing and
        // another on high land can count as uneven.
        if (maximum - minimum > kPathingMaxUnevenness)
            state = kCellTooUneven;
        block->FloorMin[layer][i] = minimum;
        block->FloorMax[layer][i] = maximum;
        block->State[layer][i] = state;
        // The next layer looks from one column step beneath the lowest sample: with a step of 20,
        // a floor whose lowest point is 100 is followed from 80.
        m_NextProbeStart = minimum - kPathColumnStep;
        return;
    }
    // Something lies too close under the start. The cell is tried again from lower down until
    // there is room or the start sinks below the water, which ends the retries.
    m_NextProbeStart = startHeight - kPathColumnStep;
    *failed = true;
}

// Samples nine points a third of the spacing apart. Returns false when the start has no headroom,
// and the caller must then ignore the outputs, which may be half filled.
bool AISceneGraphService::ProbeColumn(const XVector3& start, const XVector3& velocity, float* minimum, float* maximum,
                                      uint8_t* state)
{
    *minimum = start.y;
    *maximum = m_WaterLevel;
    *state = kCellValid;
    // Below the water level (or below the sweep's floor) nothing is walkable.
    if (start.y < m_WaterLevel || !(velocity.y < 0.0f)) {
        *minimum = m_WaterLevel;
        *state = kCellWater;
        return true;
    }
    // A hit nearer than half a column step is refused: from 100 with a step of 20, land at 95
    // fails, and the retry starts at 80.
    const float limit = start.y - kPathColumnStep * 0.5f;
    const float offset = m_Spacing / 3.0f;
    for (int i = -1; i <= 1; ++i) {
        for (int j = -1; j <= 1; ++j) {
            const XVector3 from = {start.x + float(i) * offset, start.y, start.z + float(j) * offset};
            const PathingSweepHit hit = m_Probe->SweepDown(from, velocity, kColumnSweepSteps);
            // One sample without land under it makes the whole cell water, so cells straddling an
            // edge are not walkable.
            if (!hit.Hit) {
                *minimum = m_WaterLevel;
                *state = kCellWater;
                return true;
            }
            if (hit.Height > limit)
                return false;
            if (hit.Height > *maximum)
                *maximum = hit.Height;
            if (hit.Height < *minimum) {
                *minimum = hit.Height;
                if (hit.Height < m_WaterLevel) {
                    *minimum = m_WaterLevel;
                    *state = kCellWater;
                    return true;
                }
            }
            // Flat land has a normal of 1, and smaller values are steeper. The loop goes on, as a
            // later sample can still turn the cell into water or fail it.
            if (hit.NormalY <= m_SlopeCosine[hit.Slippy ? 1 : 0])
                *state = kCellTooSteep;
        }
    }
    return true;
}

void AISceneGraphService::BuildJumpTables(const PathingJumpInputs& jumps)
{
    const float g = jumps.Gravity;
    for (int k = 0; k < 2; ++k) {
        m_JumpTables[k].clear();
        m_JumpSize[k] = 0;
    }
    m_MaximumDrop = 0.0f;
    // Without a downward gravity nothing falls back: no jumps, no drops.
    if (!(g < 0.0f) || !std::isfinite(g))
        return;
    // Distance fallen from rest by the time the speed reaches 0.3: with g at -0.0005 that takes
    // 600 ticks and 90 units.
    m_MaximumDrop = -0.5f * g * (-0.3f / g) * (-0.3f / g);
    const float strength = std::isfinite(jumps.AftertouchStrength) ? jumps.AftertouchStrength : 0.0f;
    const float delta = std::isfinite(jumps.AftertouchDelta) ? 0.8f * jumps.AftertouchDelta : 0.0f;
    for (int k = 0; k < 2; ++k) {
        const XVector3& jump = jumps.Jump[k];
        if (!std::isfinite(jump.x) || !std::isfinite(jump.y))
            continue;
        const float h = std::fabs(jump.x);
        // Time until the fall speed reaches 0.3. A launch of 0.3 upward with g at -0.0005 takes
        // 1200 ticks and ends at height 0, level with the launch.
        const float t = -(jump.y + 0.3f) / g;
        const float lowest = jump.y * t + 0.5f * g * t * t;
        // With a launch speed of 0.1, a strength of 0.05 and a spacing of 15, 1200 ticks reach 12
        // cells. NaN and negative values give an empty table.
        const float reach = t * (h + strength) / m_Spacing;
        const int32_t n = reach > 0.0f ? int32_t(std::min(reach, float(kMaxJumpReach))) : 0;
        m_JumpSize[k] = n;
        m_JumpTables[k].assign(size_t(n) * size_t(n), JumpReachEntry{});
        if (n == 0)
            continue;
        float y = 0.0f, vy = jump.y;
        // Two flights run side by side; with a positive delta, lane 0 is pushed along and lane 1
        // held back, to bracket the distances a jump can cover.
        float distance[2] = {0, 0}, speed[2] = {h, h}, sum[2] = {0, 0};
        for (int tick = 0; tick < kJumpSimulationTicks; ++tick) {
            const float yPrev = y;
            y += vy;
            vy += g;
            if (vy <= -0.3f)
                break;
            float previous[2];
            for (int lane = 0; lane < 2; ++lane) {
                previous[lane] = distance[lane];
                distance[lane] += speed[lane];
                const float change = delta * (lane == 0 ? 1.0f : -1.0f);
                sum[lane] += change;
                speed[lane] = std::min(speed[lane] + change, strength);
            }
            if (!(distance[1] < distance[0]))
                continue;
            for (int lane = 0; lane < 2; ++lane) {
                if (distance[lane] == previous[lane])
                    continue;
                for (int j = 0; j < n; ++j) {
                    for (int i = 0; i < n; ++i) {
                        const float d = std::sqrt(float(i * i + j * j)) * m_Spacing;
                        // Fraction of the tick at which the flight passes the cell: from 28 to 32,
                        // a cell at 30 gives 0.5. The half-open range keeps a cell on a tick
                        // boundary from counting twice in one lane.
                        const float f = (d - previous[lane]) / (distance[lane] - previous[lane]);
                        if (!(f > 0.0f && f <= 1.0f))
                            continue;
                        JumpReachEntry& e = m_JumpTables[k][size_t(j) * size_t(n) + size_t(i)];
                        // A cell can be landed on only once the flight is level or coming down; on
                        // the way up just the heights are kept.
                        if (vy <= 0.0f)
                            e.Reachable = 1;
                        const float height = std::max(std::min(f * y + (1.0f - f) * yPrev, 2.0f * d), lowest);
                        e.Highest = std::max(e.Highest, height);
                        e.Lowest = std::min(e.Lowest, height);
                    }
                }
            }
        }
        // Past the point where the held-back flight ends, a landing may come as late as the end of
        // the fall, so the lowest height applies.
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                if (std::sqrt(float(i * i + j * j)) * m_Spacing >= distance[1])
                    m_JumpTables[k][size_t(j) * size_t(n) + size_t(i)].Lowest = lowest;
    }
}

const JumpReachEntry* AISceneGraphService::GetJumpEntry(int kind, int dx, int dz) const
{
    // Offsets mirror into the one stored quadrant, so -3 reads column 3. Null means out of reach,
    // and also covers empty tables, where n is 0.
    const int k = kind & 1;
    const int n = m_JumpSize[k];
    dx = dx < 0 ? -dx : dx;
    dz = dz < 0 ? -dz : dz;
    if (dx >= n || dz >= n)
        return nullptr;
    return &m_JumpTables[k][size_t(dz) * size_t(n) + size_t(dx)];
}

PathingLandBlock* AISceneGraphService::FindBlock(int x, int z) const
{
    // Trying the last block found first saves the scan for queries close together. Const callers
    // write this cache too.
    if (m_CurrentBlock != nullptr && m_CurrentBlock->Contains(x, z))
        return m_CurrentBlock;
    for (const auto& block : m_Blocks) {
        if (block->Contains(x, z) && !block->State[0].empty()) {
            m_CurrentBlock = block.get();
            return block.get();
        }
    }
    return nullptr;
}

uint8_t AISceneGraphService::GetCellState(int x, int z, int layer) const
{
    const PathingLandBlock* block = FindBlock(x, z);
    // Anything outside the grid reads as water, which is not walkable.
    if (block == nullptr || layer < 0 || layer >= kPathingLayers)
        return kCellWater;
    return block->State[layer][block->Index(x, z)];
}

float AISceneGraphService::GetFloorMin(int x, int z, int layer) const
{
    const PathingLandBlock* block = FindBlock(x, z);
    if (block == nullptr || layer < 0 || layer >= kPathingLayers)
        return m_WaterLevel;
    return block->FloorMin[layer][block->Index(x, z)];
}

float AISceneGraphService::GetFloorMax(int x, int z, int layer) const
{
    const PathingLandBlock* block = FindBlock(x, z);
    if (block == nullptr || layer < 0 || layer >= kPathingLayers)
        return m_WaterLevel;
    return block->FloorMax[layer][block->Index(x, z)];
}

float AISceneGraphService::GetLayerHeight(int x, int z, int layer) const
{
    return (GetFloorMin(x, z, layer) + GetFloorMax(x, z, layer)) * 0.5f;
}

PathingNode AISceneGraphService::WorldToNode(const XVector3& point) const
{
    PathingNode node;
    node.X = GraphRound((point.x - m_BoundsMin.x) / m_Spacing);
    node.Z = GraphRound((point.z - m_BoundsMin.z) / m_Spacing);
    float best = 1000000.0f;
    // The layer with the nearest middle height wins. With flat floors at 100 and 40, a point at 55
    // gets layer 1 and is Near. Near may also come from the layer not chosen.
    for (int l = 0; l < kPathingLayers; ++l) {
        const float a = GetFloorMin(node.X, node.Z, l), b = GetFloorMax(node.X, node.Z, l);
        const float d = std::fabs((a + b) * 0.5f - point.y);
        if (d < best) {
            best = d;
            node.Layer = l;
        }
        if (b - point.y < 20.0f && point.y - a < 20.0f)
            node.Near = true;
    }
    return node;
}

XVector3 AISceneGraphService::NodeToWorld(int x, int z, int layer) const
{
    return {float(x) * m_Spacing + m_BoundsMin.x, GetLayerHeight(x, z, layer), float(z) * m_Spacing + m_BoundsMin.z};
}

XVector3 AISceneGraphService::NearestNodePosition(const XVector3& point) const
{
    const PathingNode node = WorldToNode(point);
    return NodeToWorld(node.X, node.Z, node.Layer);
}

int32_t AISceneGraphService::ThinkingGrib() const
{
    return GetPathSearchGlobals().ThinkingGrib;
}

void AISceneGraphService::SetBlockage(PathingBlockage* blockage, bool apply)
{
    const float r = blockage->Radius;
    const XVector3& p = blockage->Position;
    const int32_t firstX = GraphRound((p.x - r - m_BoundsMin.x) / m_Spacing);
    const int32_t lastX = GraphRound((p.x + r - m_BoundsMin.x) / m_Spacing);
    const int32_t firstZ = GraphRound((p.z - r - m_BoundsMin.z) / m_Spacing);
    const int32_t lastZ = GraphRound((p.z + r - m_BoundsMin.z) / m_Spacing);
    // Cells outside the grid are never blocked, so a huge or far blockage costs only the grid.
    for (int32_t z = std::max(firstZ, 0); z <= std::min(lastZ, m_GridEndZ - 1); ++z) {
        for (int32_t x = std::max(firstX, 0); x <= std::min(lastX, m_GridEndX - 1); ++x) {
            const float cx = float(x) * m_Spacing + m_BoundsMin.x, cz = float(z) * m_Spacing + m_BoundsMin.z;
            if ((cx - p.x) * (cx - p.x) + (cz - p.z) * (cz - p.z) > r * r)
                continue;
            PathingLandBlock* block = FindBlock(x, z);
            if (block == nullptr)
                continue;
            // Blocks one layer at the object's own height, so a Grib in a cave does not close the
            // ground far above.
            const PathingNode node = WorldToNode({cx, p.y, cz});
            if (!node.Near)
                continue;
            uint8_t& state = block->State[node.Layer][block->Index(x, z)];
            // Only valid cells change, and only blocked ones change back, so water, steep and
            // uneven cells keep their state.
            if (apply && state == kCellValid)
                state = kCellMoveableBlockage;
            else if (!apply && state == kCellMoveableBlockage)
                state = kCellValid;
        }
    }
    if (apply) {
        blockage->FirstX = int16_t(std::clamp(firstX, -kGraphGridLimit, kGraphGridLimit));
        blockage->FirstZ = int16_t(std::clamp(firstZ, -kGraphGridLimit, kGraphGridLimit));
        blockage->EndX = int16_t(std::clamp(lastX + 1, -kGraphGridLimit, kGraphGridLimit));
        blockage->EndZ = int16_t(std::clamp(lastZ + 1, -kGraphGridLimit, kGraphGridLimit));
        blockage->Applied = 1;
    }
}

void AISceneGraphService::RemoveBlockage(PathingBlockage* blockage)
{
    if (!blockage->Applied)
        return;
    SetBlockage(blockage, false);
    blockage->Applied = 0;
    // Cells keep no count of the blockages covering them, so lifting one frees shared cells too.
    // Applied neighbours in reach go on again: two radii of 25 look within 70.
    for (auto& other : m_Blockages) {
        if (other.get() == blockage || !other->Applied)
            continue;
        const float reach = other->Radius + blockage->Radius + 20.0f;
        const XVector3 d = other->Position - blockage->Position;
        if (d.LengthSquared() < reach * reach)
            SetBlockage(other.get(), true);
    }
}

PathingBlockage* AISceneGraphService::FindBlockage(const XVector3& position, float radius) const
{
    // Matches within about 1.4 units, but the radius must be exactly equal, so lookups have to
    // build it with the same expression that created it.
    for (const auto& blockage : m_Blockages)
        if ((blockage->Position - position).LengthSquared() < 2.0f && blockage->Radius == radius)
            return blockage.get();
    return nullptr;
}

void AISceneGraphService::AddOrMarkBlockage(const XVector3& position, float radius, int32_t kind)
{
    if (PathingBlockage* found = FindBlockage(position, radius)) {
        found->Present = 1;
        return;
    }
    auto blockage = std::make_unique<PathingBlockage>();
    blockage->Position = position;
    blockage->Radius = radius;
    blockage->Kind = kind;
    blockage->Present = 1;
    m_Blockages.push_back(std::move(blockage));
}

void AISceneGraphService::PrepareBlockages()
{
    if (m_BlockagesCurrent)
        return;
    PathingBlockageSources sources;
    for (int32_t slot = 0; slot < 16; ++slot) {
        const GribDataContainer* grib = ZNGetGribData(slot);
        if (grib != nullptr && grib->GetActive())
            sources.Gribs.push_back(grib->GetPosition());
    }
    PrepareBlockages(sources);
}

void AISceneGraphService::PrepareBlockages(const PathingBlockageSources& sources)
{
    // Mark and sweep: entries lose their mark, sources present now set it again, and those left
    // unmarked go. Failed-path entries keep theirs and last until Reset.
    for (auto& blockage : m_Blockages)
        if (blockage->Kind != kBlockagePathFailed)
            blockage->Present = 0;
    for (const XVector3& p : sources.OilDrums)
        AddOrMarkBlockage(p, m_Spacing + 9.0f, kBlockageOilDrum);
    // This radius is repeated in LiftBlockageAt and ApplyBlockageAt and has to match exactly for
    // them to find the entry.
    for (const XVector3& p : sources.Gribs)
        AddOrMarkBlockage(p, m_Spacing + 10.0f, kBlockageGrib);
    for (const XVector3& p : sources.Payloads)
        AddOrMarkBlockage(p, sources.LandmineArmingRadius + m_Spacing + 30.0f, kBlockagePayload);
    for (size_t i = 0; i < m_Blockages.size();) {
        PathingBlockage* blockage = m_Blockages[i].get();
        if (!blockage->Present) {
            // Frees the cells first, while the entry still holds its position and radius.
            RemoveBlockage(blockage);
            m_Blockages.erase(m_Blockages.begin() + std::ptrdiff_t(i));
            continue;
        }
        if (!blockage->Applied)
            SetBlockage(blockage, true);
        ++i;
    }
    m_BlockagesCurrent = true;
}

void AISceneGraphService::LiftBlockageAt(const XVector3& position)
{
    if (PathingBlockage* found = FindBlockage(position, m_Spacing + 10.0f))
        RemoveBlockage(found);
}

void AISceneGraphService::ApplyBlockageAt(const XVector3& position)
{
    PathingBlockage* found = FindBlockage(position, m_Spacing + 10.0f);
    if (found != nullptr && !found->Applied)
        SetBlockage(found, true);
}

void AISceneGraphService::LiftActiveGribBlockage(int32_t grib)
{
    const GribDataContainer* data = grib >= 0 && grib < 16 ? ZNGetGribData(grib) : nullptr;
    if (data != nullptr)
        LiftBlockageAt(data->GetPosition());
}

void AISceneGraphService::ApplyActiveGribBlockage(int32_t grib)
{
    const GribDataContainer* data = grib >= 0 && grib < 16 ? ZNGetGribData(grib) : nullptr;
    if (data != nullptr)
        ApplyBlockageAt(data->GetPosition());
}

void AISceneGraphService::OnBlockagesChanged(bool applyThinking)
{
    if (applyThinking)
        ApplyActiveGribBlockage(ThinkingGrib());
    m_BlockagesCurrent = false;
}

bool AISceneGraphService::AddPathFailedBlockage(const XVector3& position)
{
    const float radius = m_Spacing * 0.5f;
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z) ||
        FindBlockage(position, radius) != nullptr)
        return false;
    auto blockage = std::make_unique<PathingBlockage>();
    blockage->Position = position;
    blockage->Radius = radius;
    blockage->Kind = kBlockagePathFailed;
    blockage->Present = 1;
    SetBlockage(blockage.get(), true);
    m_Blockages.push_back(std::move(blockage));
    return true;
}

void AISceneGraphService::UpdateWaterLevel()
{
    UpdateWaterLevel(ZNDataFiniteFloatOr("Water.Level", m_LastWaterLevel));
}

void AISceneGraphService::UpdateWaterLevel(float level)
{
    if (level == m_LastWaterLevel || !std::isfinite(level))
        return;
    for (auto& block : m_Blocks) {
        for (int l = 0; l < kPathingLayers; ++l) {
            for (size_t i = 0; i < block->State[l].size(); ++i) {
                // Flooding overwrites the old floor height, so a falling level leaves the cell as
                // water until it is probed again. Rising from 10 to 15, a floor of 12 to 30
                // becomes water with range 15 to 30.
                if (level >= block->FloorMin[l][i]) {
                    block->FloorMin[l][i] = level;
                    block->FloorMax[l][i] = std::max(block->FloorMax[l][i], level);
                    block->State[l][i] = kCellWater;
                }
            }
        }
    }
    m_WaterRise = level - m_LastWaterLevel;
    m_WaterLevel = m_LastWaterLevel = level;
}

bool AISceneGraphService::PickRandomWalkableCell(int32_t* x, int32_t* z, int32_t* layer) const
{
    if (m_Blocks.empty() || !(m_TotalArea > 0.0f))
        return false;
    for (int attempt = 0; attempt < 500; ++attempt) {
        // Weights blocks by area: with areas of 100 and 300, a draw of 0.5 gives 200, which passes
        // the first and lands in the second. The last block is the default in case rounding leaves
        // a remainder.
        float pick = ZefLogicRandomFloat() * m_TotalArea;
        const PathingLandBlock* chosen = m_Blocks.back().get();
        for (const auto& block : m_Blocks) {
            if (pick < block->Area()) {
                chosen = block.get();
                break;
            }
            pick -= block->Area();
        }
        const int32_t width = chosen->EndX - chosen->FirstX, depth = chosen->EndZ - chosen->FirstZ;
        int32_t cx = chosen->FirstX + int32_t(ZefLogicRandomFloat() * float(width));
        int32_t cz = chosen->FirstZ + int32_t(ZefLogicRandomFloat() * float(depth));
        cx = std::min<int32_t>(cx, chosen->EndX - 1);
        cz = std::min<int32_t>(cz, chosen->EndZ - 1);
        // The generator's lowest bit alternates, so the layer comes from its higher bits.
        const int32_t l = std::min(1, int32_t(ZefLogicRandomFloat() * 2.0f));
        if (GetCellState(cx, cz, l) == kCellValid) {
            *x = cx;
            *z = cz;
            *layer = l;
            return true;
        }
    }
    return false;
}

bool AISceneGraphService::SearchPath(const XVector3& from, const XVector3& to, AIPathAction* path, int32_t cap)
{
    PathSearchGlobals& globals = GetPathSearchGlobals();
    if (!m_Search)
        m_Search = std::make_unique<AStarSearch>(this);
    // The order matters: PrepareBlockages can put the thinking Grib's blockage on again, and with
    // it in place the search would start from a blocked cell. It stays lifted when this method
    // returns.
    PrepareBlockages();
    LiftActiveGribBlockage(ThinkingGrib());
    m_Search->SetNodeCap(std::min(cap, 200));
    m_Search->Start(from, to);
    while (!m_Search->IsDone())
        m_Search->Step();
    const bool found = m_Search->GetPathNodeCount() > 0;
    if (found && path != nullptr) {
        while (m_Search->GetPathNodeCount() > 0) {
            const PathNode* node = m_Search->TakeNextPathNode();
            path->AddMove(NodeToWorld(node->X, node->Z, node->Layer), node->MoveKind);
        }
        // A full path ends at the exact goal instead of its cell's centre; a partial one stops at
        // the last node reached.
        if (!globals.PartialPath)
            path->AddMove(to, 0);
    }
    m_Search->FreePathNodes();
    if (found && path != nullptr && globals.PartialPath && globals.PartialPathMaxDistance > 0.0f) {
        const float limit = globals.PartialPathMaxDistance;
        if ((path->GetLastPoint() - to).LengthSquared() > limit * limit) {
            globals.LastResult = kPathPartialPathDidntGetCloseEnough;
            m_Search->Reset();
        } else {
            // Drops the last move while the point before it is already close enough: with a limit
            // of 50 and points 70, 45 and 20 from the goal, the walk ends at 45. One move is kept.
            while (path->GetMoveCount() >= 2 &&
                   (path->GetPoint(path->GetMoveCount() - 2) - to).LengthSquared() <= limit * limit)
                path->RemoveLastMove();
        }
    }
    // The partial request holds for one search; without this the next full search would be treated
    // as partial too.
    globals.PartialPath = 0;
    globals.PartialPathMaxDistance = 0.0f;
    return found;
}

int32_t AISceneGraphService::GetSearchIterations() const
{
    return m_Search ? m_Search->GetPops() : 0;
}

float AISceneGraphService::GetPathTimeEstimate() const
{
    // A cost of 100 at a spacing of 15 gives 4.35; without a search it is 0.
    return m_Search ? float(m_Search->GetPathCost()) * m_Spacing * 0.0029f : 0.0f;
}

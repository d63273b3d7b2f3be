/*
 * Finds a path over the scene graph's layered grid cells with A*, using walking steps and, where
 * allowed, forward jumps and backflips. Start sets up the search, Step is called until m_Done is
 * set, and TakeNextPathNode then hands out the path from the start cell onwards. Open and closed
 * nodes live in tables bucketed by X, while m_List is a short sorted list of borrowed pointers to
 * the cheapest open nodes that saves Pop a full scan. The tables own their nodes until BuildPath
 * moves the chosen chain into m_Path and frees the rest.
 */
#include "code/brantle/ai/AStarSearch.h"

#include "code/brantle/ai/AISceneGraphService.h"
#include "code/brantle/ai/AIThinkingGrib.h"
#include "code/brantle/ai/PathSearchGlobals.h"
#include "code/brantle/data/match/AIParametersContainer.h"

#include <algorithm>
#include <cstdlib>

namespace {
constexpr int kSearchExpansionsPerStep = 100;

// Costs are 16-bit; a long chain saturates rather than wrapping.
int16_t SearchCostClamp(int32_t cost)
{
    return int16_t(std::min(cost, 32767));
}
} // namespace

AStarSearch::AStarSearch(AISceneGraphService* graph) : m_Graph(graph) {}

AStarSearch::~AStarSearch()
{
    Reset();
}

// The bucket depends on X alone, so nodes from other cells share it and X, Z and layer must all be
// compared.
PathNode* AStarSearch::TableFind(Table& table, int x, int z, int layer)
{
    for (PathNode* node : table[Bucket(x)])
        if (node->X == x && node->Z == z && node->Layer == layer)
            return node;
    return nullptr;
}

// Only unlinks: the node isn't freed, and the caller adjusts the open or closed count. A node that
// isn't in the table is ignored, which BuildPath relies on.
void AStarSearch::TableRemove(Table& table, PathNode* node)
{
    std::vector<PathNode*>& bucket = table[Bucket(node->X)];
    const auto found = std::find(bucket.begin(), bucket.end(), node);
    if (found != bucket.end())
        bucket.erase(found);
}

void AStarSearch::ClearTables()
{
    for (int b = 0; b < kPathTableBuckets; ++b) {
        for (PathNode* node : m_Open[b])
            delete node;
        for (PathNode* node : m_Closed[b])
            delete node;
        m_Open[b].clear();
        m_Closed[b].clear();
    }
    m_OpenCount = m_ClosedCount = 0;
    // The short list only borrows nodes that were just freed, so it must be emptied along with the
    // tables.
    m_List.clear();
}

void AStarSearch::Reset()
{
    ClearTables();
    FreePathNodes();
    m_Pops = 0;
    // A count of -1 means no path has been built, and TakeNextPathNode then returns null.
    m_PathCount = -1;
    m_PathCost = 0;
    m_Worst = 0;
    // The highest cost there is, so at first no node is refused by the short list for costing more
    // than one outside it.
    m_BestOutside = 32767;
    m_Done = 0;
}

// Frees the nodes already handed out as well as the unread ones. A pointer from TakeNextPathNode
// is therefore good only until the next Start or Reset, and the caller must not delete it.
void AStarSearch::FreePathNodes()
{
    for (size_t i = m_PathRead; i < m_Path.size(); ++i)
        delete m_Path[i];
    for (size_t i = 0; i < m_PathRead && i < m_Path.size(); ++i)
        delete m_Path[i];
    m_Path.clear();
    m_PathRead = 0;
}

const PathNode* AStarSearch::TakeNextPathNode()
{
    if (m_PathRead >= m_Path.size() || m_PathCount <= 0)
        return nullptr;
    --m_PathCount;
    return m_Path[m_PathRead++];
}

int16_t AStarSearch::Octile(int x0, int z0, int x1, int z1) const
{
    const int dx = std::abs(x0 - x1), dz = std::abs(z0 - z1);
    // A straight step costs 10 and a diagonal 14. For dx 5 and dz 2 that is 10 * 5 + 4 * 2 = 58,
    // that is two diagonals (28) and three straight steps (30).
    return SearchCostClamp(10 * std::max(dx, dz) + 4 * std::min(dx, dz));
}

// Keeps m_List sorted by F, with m_Worst as the F of its last entry and m_BestOutside as a bound
// on open nodes left out. A node refused here is not lost: it is still in m_Open, where Pop's scan
// finds it once the list is empty.
void AStarSearch::ListInsert(PathNode* node)
{
    if (int(m_List.size()) >= kPathShortListSize && node->F >= m_Worst) {
        m_BestOutside = std::min(m_BestOutside, node->F);
        return;
    }
    // Even with room in the list, a node dearer than one left outside must stay out, or Pop would
    // take it first. With m_BestOutside at 80, a node of F 90 is refused.
    if (node->F > m_BestOutside)
        return;
    ++m_ListInserts;
    auto at = m_List.end();
    // Stops behind entries of equal F, so among equals the earlier one is popped first.
    while (at != m_List.begin() && (*(at - 1))->F > node->F)
        --at;
    const bool wasFull = int(m_List.size()) >= kPathShortListSize;
    m_List.insert(at, node);
    if (wasFull) {
        // m_Worst still holds the F of the entry about to be pushed out, which now counts as an
        // outside node.
        m_BestOutside = std::min(m_BestOutside, m_Worst);
        m_List.pop_back();
    }
    m_Worst = m_List.back()->F;
}

// Call this before changing the node's F: the early return compares the F it was listed under with
// m_Worst, and a raised or lowered value would mislead it.
void AStarSearch::ListRemove(PathNode* node)
{
    if (node->F > m_Worst)
        return;
    for (auto it = m_List.begin(); it != m_List.end(); ++it) {
        if ((*it)->X == node->X && (*it)->Z == node->Z && (*it)->Layer == node->Layer) {
            m_List.erase(it);
            break;
        }
    }
    if (!m_List.empty())
        m_Worst = m_List.back()->F;
}

PathNode* AStarSearch::Pop()
{
    if (!m_List.empty()) {
        PathNode* node = m_List.front();
        m_List.erase(m_List.begin());
        TableRemove(m_Open, node);
        --m_OpenCount;
        ++m_ListPops;
        return node;
    }
    // The list is empty, so the whole open table is scanned for the lowest F. The first pop of
    // each search comes this way, because Start puts its node only in the table.
    PathNode* best = nullptr;
    for (int b = 0; b < kPathTableBuckets; ++b)
        for (PathNode* node : m_Open[b])
            if (best == nullptr || node->F < best->F)
                best = node;
    if (best == nullptr)
        return nullptr;
    TableRemove(m_Open, best);
    --m_OpenCount;
    // Apart from Reset, this is the only place the bound rises. If it stayed at 60 while the
    // cheapest node left cost 72, successors of 72 would be refused and the list would stay empty.
    m_BestOutside = std::max(m_BestOutside, best->F);
    ++m_ScanPops;
    return best;
}

void AStarSearch::Start(const XVector3& from, const XVector3& to)
{
    PathSearchGlobals& globals = GetPathSearchGlobals();
    Reset();
    m_ListPops = m_ScanPops = m_ListInserts = 0;
    // Set as the result in advance; the tests below replace it when they can name a more exact
    // reason.
    globals.LastResult = kPathFailedToConnectUp;
    m_MaxStepUp = 20.0f;
    m_MaxDrop = m_Graph->GetMaximumDrop();
    const PathingNode start = m_Graph->WorldToNode(from);
    const PathingNode goal = m_Graph->WorldToNode(to);
    m_GoalX = goal.X;
    m_GoalZ = goal.Z;
    m_GoalLayer = goal.Layer;
    auto* node = new PathNode;
    node->X = int16_t(start.X);
    node->Z = int16_t(start.Z);
    node->Layer = uint8_t(start.Layer);
    node->G = 0;
    node->H = Octile(start.X, start.Z, goal.X, goal.Z);
    node->F = node->H;
    m_Open[Bucket(node->X)].push_back(node);
    ++m_OpenCount;
    bool failed = false;
    // A partial path may end short of the goal, so an unusable goal cell rules out the search only
    // when a full path is wanted.
    if (!globals.PartialPath) {
        if (!goal.Near) {
            globals.LastResult = kPathGoalNodeInvalid;
            failed = true;
        }
        const uint8_t state = m_Graph->GetCellState(goal.X, goal.Z, goal.Layer);
        if (state >= kCellWater && state <= kCellMoveableBlockage) {
            // Maps the cell states from kCellWater to kCellMoveableBlockage onto results by
            // offset, so the two enumerations must keep the same order.
            globals.LastResult = kPathGoalNodeWater + (state - kCellWater);
            failed = true;
        }
    }
    // Each computer player jumps only as its parameters allow.
    const AIParametersContainer& params = AIThinkingParams();
    SetJumpsAllowed(params.m_MovementJumpForwardAllowed, params.m_MovementJumpBackflipAllowed);
    if (start.X == goal.X && start.Z == goal.Z && start.Layer == goal.Layer) {
        globals.PartialPath = 0;
        globals.PartialPathMaxDistance = 0.0f;
        globals.LastResult = kPathStartAndGoalAreSame;
        failed = true;
    }
    if (failed) {
        // Frees the start node. m_PathCount is still -1 from Reset, so a finished search without a
        // path hands out nothing.
        ClearTables();
        m_Done = 1;
    }
}

void AStarSearch::Step()
{
    if (m_Done)
        return;
    for (int n = 0; n < kSearchExpansionsPerStep; ++n) {
        // m_Pops runs on across calls, so the cap limits the whole search and not one step. It is
        // a post-increment, so a cap of N allows N pops.
        if (m_OpenCount == 0 || m_Pops++ >= m_NodeCap) {
            FinishUnreached();
            return;
        }
        PathNode* node = Pop();
        if (node == nullptr) {
            FinishUnreached();
            return;
        }
        // The goal is tested when popped, not when first linked, so a cheaper route found in the
        // meantime still replaces the first one.
        if (node->X == m_GoalX && node->Z == m_GoalZ && node->Layer == m_GoalLayer) {
            PathNode* parent = node->Parent;
            const uint8_t kind = node->MoveKind;
            // Pop has already taken the node out of the tables, so it must be freed here.
            // BuildPath makes a fresh goal node from the saved parent and move kind.
            delete node;
            BuildPath(parent, kind, m_GoalX, m_GoalZ, m_GoalLayer, true);
            return;
        }
        // Closed before it is expanded, so that links leading back to this cell find it and are
        // refused as dearer.
        m_Closed[Bucket(node->X)].push_back(node);
        ++m_ClosedCount;
        Expand(node);
    }
}

void AStarSearch::FinishUnreached()
{
    if (GetPathSearchGlobals().PartialPath && m_ClosedCount > 0) {
        // For a partial path, the closed node with the smallest H, the one estimated nearest the
        // goal, becomes the end of the path.
        PathNode* best = nullptr;
        for (int b = 0; b < kPathTableBuckets; ++b)
            for (PathNode* node : m_Closed[b])
                if (best == nullptr || node->H < best->H)
                    best = node;
        TableRemove(m_Closed, best);
        --m_ClosedCount;
        // Copied before the node is freed, since BuildPath needs its parent, cell and move kind.
        const PathNode goal = *best;
        delete best;
        BuildPath(goal.Parent, goal.MoveKind, goal.X, goal.Z, goal.Layer, false);
        return;
    }
    Reset();
    m_Done = 1;
}

void AStarSearch::BuildPath(PathNode* goalParent, uint8_t kind, int goalX, int goalZ, int goalLayer, bool)
{
    auto* goal = new PathNode;
    goal->X = int16_t(goalX);
    goal->Z = int16_t(goalZ);
    goal->Layer = uint8_t(goalLayer);
    goal->MoveKind = kind;
    goal->Parent = goalParent;
    m_PathCost = goalParent != nullptr ? goalParent->F : 0;
    std::vector<PathNode*> chain;
    for (PathNode* node = goal; node != nullptr; node = node->Parent) {
        if (node != goal) {
            // A parent is normally closed but may have been reopened by a cheaper route, so both
            // tables are tried. Left in either one, it would be freed below while the path still
            // uses it.
            TableRemove(m_Open, node);
            TableRemove(m_Closed, node);
        }
        chain.push_back(node);
    }
    // Following the parents gives the chain from goal to start; reversed, the start cell is the
    // first node handed out.
    std::reverse(chain.begin(), chain.end());
    // The chain's nodes are out of the tables; what is left there is freed.
    for (int b = 0; b < kPathTableBuckets; ++b) {
        for (PathNode* node : m_Open[b])
            delete node;
        for (PathNode* node : m_Closed[b])
            delete node;
        m_Open[b].clear();
        m_Closed[b].clear();
    }
    m_OpenCount = m_ClosedCount = 0;
    m_List.clear();
    FreePathNodes();
    m_Path = std::move(chain);
    m_PathRead = 0;
    m_PathCount = int32_t(m_Path.size());
    m_Done = 1;
}

// Here a and b are the lowest and highest floor of the cell being left. Both tests take the worst
// case: the target's top against a for the climb, and b against the target's bottom for the drop.
// With a 0 and a step limit of 20, a target top of 18 passes and one of 22 fails, whatever b is.
bool AStarSearch::StepTest(float a, float b, int x, int z, int layer) const
{
    const float at = m_Graph->GetFloorMin(x, z, layer), bt = m_Graph->GetFloorMax(x, z, layer);
    return bt - a <= m_MaxStepUp && b - at <= m_MaxDrop;
}

void AStarSearch::Expand(PathNode* n)
{
    const float a = m_Graph->GetFloorMin(n->X, n->Z, n->Layer);
    const float b = m_Graph->GetFloorMax(n->X, n->Z, n->Layer);
    static const int kStraight[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    bool linked[4] = {false, false, false, false};
    for (int d = 0; d < 4; ++d) {
        const int x = n->X + kStraight[d][0], z = n->Z + kStraight[d][1];
        // Layers are tried from 0 upwards and the first that can be walked to wins, so each
        // direction gives at most one link.
        for (int l = 0; l < kPathingLayers; ++l) {
            if (m_Graph->GetCellState(x, z, l) == kCellValid && StepTest(a, b, x, z, l)) {
                Link(n, x, z, l, 0);
                linked[d] = true;
                break;
            }
        }
    }
    // A diagonal is walked only when both straight cells beside it are.
    static const int kDiagonal[4][4] = {{-1, -1, 0, 2}, {1, -1, 1, 2}, {-1, 1, 0, 3}, {1, 1, 1, 3}};
    // The last two numbers of each row index linked[]: 0 and 1 are -x and +x, 2 and 3 are -z and
    // +z. The row {1, -1, 1, 2} thus needs both the +x and the -z cell.
    for (const auto& diagonal : kDiagonal) {
        if (!linked[diagonal[2]] || !linked[diagonal[3]])
            continue;
        const int x = n->X + diagonal[0], z = n->Z + diagonal[1];
        for (int l = 0; l < kPathingLayers; ++l) {
            if (m_Graph->GetCellState(x, z, l) == kCellValid && StepTest(a, b, x, z, l)) {
                Link(n, x, z, l, 0);
                break;
            }
        }
    }
    // Jumps take off from layer 0 only; nodes on other layers can only walk.
    if (n->Layer != 0)
        return;
    for (int kind = 0; kind < 2; ++kind) {
        if (kind == 0 ? !m_ForwardJumpAllowed : !m_BackflipAllowed)
            continue;
        const int size = m_Graph->GetJumpTableSize(kind);
        // A table size of 5 gives offsets from -4 to 4 on each axis. Offset 0,0 on the node's own
        // layer changes nothing, as the node is already closed at a lower cost.
        for (int dx = 1 - size; dx <= size - 1; ++dx) {
            for (int dz = 1 - size; dz <= size - 1; ++dz) {
                const int x = n->X + dx, z = n->Z + dz;
                if (!m_Graph->IsInLandBlock(x, z))
                    continue;
                for (int l = 0; l < kPathingLayers; ++l) {
                    // Unlike walking, there is no break: every layer the jump can land on gets its
                    // own link.
                    if (m_Graph->GetCellState(x, z, l) == kCellValid && JumpClear(n, kind, x, z, l, a, b))
                        Link(n, x, z, l, uint8_t(kind == 0 ? 3 : 4));
                }
            }
        }
    }
}

bool AStarSearch::JumpClear(const PathNode* n, int kind, int tx, int tz, int layer, float a, float b) const
{
    const int dx = tx - n->X, dz = tz - n->Z;
    const JumpReachEntry* e = m_Graph->GetJumpEntry(kind, dx, dz);
    if (e == nullptr || !e->Reachable)
        return false;
    const float at = m_Graph->GetFloorMin(tx, tz, layer), bt = m_Graph->GetFloorMax(tx, tz, layer);
    // bt - a is the largest height gain the two floors allow and at - b the smallest. Both must
    // lie strictly between the entry's limits, so the jump works from any height in the cells.
    if (!(e->Lowest < bt - a && bt - a < e->Highest && e->Lowest < at - b && at - b < e->Highest))
        return false;
    const float mean = ((at - b) + (bt - a)) * 0.5f;
    // Places the mean gain between the limits: 0 at the highest, 1 at the lowest. With limits -20
    // and 30 and gains of 6 and 14, the mean is 10 and blend is (30 - 10) / 50 = 0.4.
    const float blend = e->Highest > e->Lowest ? (e->Highest - mean) / (e->Highest - e->Lowest) : 0.0f;
    // The direction of the jump as |dx| per |dz|, used below to keep the walk near the straight
    // line.
    const float slope = dz != 0 ? float(std::abs(dx)) / float(std::abs(dz)) : 0.0f;
    int c = tx, d = tz;
    bool atTarget = true;
    // Walk from the target back towards the take-off cell; every cell passed must lie under the arc.
    for (int guard = 0; guard < 4 * kMaxJumpReach + 4; ++guard) {
        if (!atTarget) {
            const int w = std::abs(c - n->X), v = std::abs(d - n->Z);
            const JumpReachEntry* y = m_Graph->GetJumpEntry(kind, w, v);
            if (y == nullptr)
                return false;
            // The arc's height over a passed cell is mixed from that cell's own limits. With blend
            // 0.4 and limits -10 and 40 it is 0.6 * 40 - 0.4 * 10 = 20, so a floor 20 or more
            // above a blocks the jump.
            if (!(m_Graph->GetFloorMax(c, d, 0) - a < (1.0f - blend) * y->Highest + blend * y->Lowest))
                return false;
            if (c == n->X && d == n->Z)
                return true;
        }
        if (c == n->X && d == n->Z && layer == 0)
            return true;
        atTarget = false;
        const int w = std::abs(c - n->X), v = std::abs(d - n->Z);
        // Steps along z while the ratio still to go is at or below the slope, otherwise along x.
        // For offset 4,2 (slope 2) the cells are 4,1, 3,1, 2,1, 2,0, 1,0 and then the take-off
        // cell.
        if (dz != 0 && v != 0 && float(w) / float(v) <= slope)
            d += d < n->Z ? 1 : -1;
        else if (dx != 0 && c != n->X)
            c += c < n->X ? 1 : -1;
        else if (dz != 0 && d != n->Z)
            d += d < n->Z ? 1 : -1;
        else
            return layer == 0;
        if (c == n->X && d == n->Z && layer == 0)
            return true;
    }
    return false;
}

// Records a route to a cell and keeps only the cheapest one. On equal cost the parent found first
// stays.
void AStarSearch::Link(PathNode* from, int x, int z, int layer, uint8_t kind)
{
    int32_t cost = int32_t(from->G) + Octile(from->X, from->Z, x, z);
    // Jumps pay a surcharge, so walking is preferred where it isn't much longer: three cells
    // straight cost 30 walked, 70 by forward jump and 90 by backflip.
    if (kind == 3)
        cost += 40;
    else if (kind == 4)
        cost += 60;
    const int16_t g = SearchCostClamp(cost);
    if (PathNode* open = TableFind(m_Open, x, z, layer)) {
        if (open->G > g) {
            // Taken out and put back because the list is sorted by F; the node itself stays in
            // m_Open, so the count doesn't change.
            ListRemove(open);
            open->G = g;
            open->F = SearchCostClamp(int32_t(g) + open->H);
            open->Parent = from;
            open->MoveKind = kind;
            ListInsert(open);
        }
        return;
    }
    // A closed cell reached more cheaply is reopened, so that it is expanded again and passes the
    // lower cost on to its neighbours. H stays as it was, since the cell is the same.
    if (PathNode* closed = TableFind(m_Closed, x, z, layer)) {
        if (closed->G > g) {
            closed->G = g;
            closed->F = SearchCostClamp(int32_t(g) + closed->H);
            closed->Parent = from;
            closed->MoveKind = kind;
            TableRemove(m_Closed, closed);
            --m_ClosedCount;
            ListInsert(closed);
            m_Open[Bucket(x)].push_back(closed);
            ++m_OpenCount;
        }
        return;
    }
    auto* node = new PathNode;
    node->X = int16_t(x);
    node->Z = int16_t(z);
    node->Layer = uint8_t(layer);
    node->G = g;
    node->H = Octile(x, z, m_GoalX, m_GoalZ);
    node->F = SearchCostClamp(int32_t(g) + node->H);
    node->Parent = from;
    node->MoveKind = kind;
    ListInsert(node);
    m_Open[Bucket(x)].push_back(node);
    ++m_OpenCount;
}

#pragma once
// A* over the path graph's nodes (one layer of one cell): eight walking neighbours and, from the
// lower layer, the cells a forward jump or a backflip reaches. Small integer costs; the open set
// lives in a hash table and a short sorted list of the best candidates; nodes come from a pool of
// fixed blocks. At most the node cap (200) pops per search, 100 expansions per Step.
#include "engine/runtime/math/XVector3.h"

#include <cstdint>
#include <vector>

class AISceneGraphService;

struct PathNode
{
    int16_t X = 0, Z = 0;
    uint8_t Layer = 0;
    // How the node is entered from its parent: 0 walk, 3 forward jump, 4 backflip.
    uint8_t MoveKind = 0;
    int16_t H = 32767, G = 32767, F = 32767;
    PathNode* Parent = nullptr;
};

constexpr int kPathTableBuckets = 1024;
constexpr int kPathShortListSize = 50;

class AStarSearch
{
public:
    explicit AStarSearch(AISceneGraphService* graph);
    ~AStarSearch();
    AStarSearch(const AStarSearch&) = delete;
    AStarSearch& operator=(const AStarSearch&) = delete;

    void Reset();
    void SetNodeCap(int32_t cap) { m_NodeCap = cap; }
    void Start(const XVector3& from, const XVector3& to);
    void Step();
    bool IsDone() const { return m_Done != 0; }
    int32_t GetPathNodeCount() const { return m_PathCount; }
    // The next node from the start; null when none is left.
    const PathNode* TakeNextPathNode();
    int32_t GetPops() const { return m_Pops; }
    int32_t GetPathCost() const { return m_PathCost; }
    void FreePathNodes();
    void SetJumpsAllowed(bool forward, bool backflip)
    {
        m_ForwardJumpAllowed = forward;
        m_BackflipAllowed = backflip;
    }
    int32_t GetListPops() const { return m_ListPops; }
    int32_t GetScanPops() const { return m_ScanPops; }

private:
    using Table = std::vector<PathNode*>[kPathTableBuckets];
    static int Bucket(int x) { return int((uint32_t(uint16_t(x)) * 34u) & 1023u); }
    static PathNode* TableFind(Table& table, int x, int z, int layer);
    static void TableRemove(Table& table, PathNode* node);
    void ClearTables();
    void ListInsert(PathNode* node);
    void ListRemove(PathNode* node);
    PathNode* Pop();
    void Expand(PathNode* node);
    void Link(PathNode* from, int x, int z, int layer, uint8_t kind);
    void BuildPath(PathNode* goalParent, uint8_t kind, int goalX, int goalZ, int goalLayer, bool goalIsReached);
    void FinishUnreached();
    bool StepTest(float a, float b, int x, int z, int layer) const;
    bool JumpClear(const PathNode* n, int kind, int tx, int tz, int layer, float a, float b) const;
    int16_t Octile(int x0, int z0, int x1, int z1) const;

    AISceneGraphService* m_Graph;
    Table m_Open;
    Table m_Closed;
    int32_t m_OpenCount = 0, m_ClosedCount = 0;
    int32_t m_GoalX = 0, m_GoalZ = 0, m_GoalLayer = 0;
    int32_t m_Pops = 0;
    uint8_t m_Done = 0;
    int32_t m_PathCount = -1;
    int32_t m_PathCost = 0;
    std::vector<PathNode*> m_Path;
    size_t m_PathRead = 0;
    float m_MaxStepUp = 20.0f;
    float m_MaxDrop = 0.0f;
    int32_t m_NodeCap = 200;
    bool m_ForwardJumpAllowed = true;
    bool m_BackflipAllowed = true;
    int16_t m_Worst = 0;
    int16_t m_BestOutside = 32767;
    std::vector<PathNode*> m_List;
    int32_t m_ListPops = 0, m_ScanPops = 0, m_ListInserts = 0;
};

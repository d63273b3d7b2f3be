#pragma once
// The computer players' walkability grid over the land: every cell is a column with up to two
// stacked walkable layers (a bridge and the ground beneath it); a node of the path search is one
// layer of one cell. Columns are measured with downward sweeps; blockages lay temporary obstacles
// over cells; the jump reach tables say where the two Grib jumps land. After the initial build a
// land change re-measures its region a few columns per update.
//
// Bounds: the grid holds about 8000 cells; a hostile land (many tiny far-apart blocks, huge
// boxes) is held to kMaxPathingBlocks blocks and kMaxPathingCells cells by widening the spacing,
// and grid coordinates stay within int16. Main thread only.
#include "code/brantle/ai/PathingColumnProbe.h"
#include "engine/runtime/math/XVector3.h"

#include <cstdint>
#include <memory>
#include <vector>

class AStarSearch;
class AIPathAction;

enum PathingCellState : uint8_t
{
    kCellValid = 0,
    kCellWater = 1,
    kCellTooSteep = 2,
    kCellTooUneven = 3,
    kCellMoveableBlockage = 4,
};

constexpr int kPathingLayers = 2;
constexpr int kMaxPathingBlocks = 1024;
constexpr int64_t kMaxPathingCells = 131072;
// Jump links cost (2N - 1)^2 cells per expanded node; 12 cells is far beyond a Grib's jump.
constexpr int kMaxJumpReach = 12;
constexpr float kMinPathingBlockArea = 250.0f;
constexpr float kPathingMergeGap = 40.0f;
constexpr float kPathingMaxUnevenness = 20.0f;
constexpr float kPathingUnmeasuredHeight = -1000000.0f;

struct PathingLandBlock
{
    XVector3 Minimum, Maximum;
    int16_t FirstX = 0, FirstZ = 0, EndX = 0, EndZ = 0;
    std::vector<uint8_t> State[kPathingLayers];
    std::vector<float> FloorMin[kPathingLayers];
    std::vector<float> FloorMax[kPathingLayers];

    float Area() const { return (Maximum.x - Minimum.x) * (Maximum.z - Minimum.z); }
    bool Contains(int x, int z) const { return x >= FirstX && x < EndX && z >= FirstZ && z < EndZ; }
    size_t Index(int x, int z) const { return size_t(z - FirstZ) * size_t(EndX - FirstX) + size_t(x - FirstX); }
};

// Whether two blocks' x-z rectangles overlap or lie within the merge gap of each other.
bool PathingBlocksTouch(const PathingLandBlock& a, const PathingLandBlock& b);

struct PathingBlockage
{
    XVector3 Position;
    float Radius = 0.0f;
    uint8_t Applied = 0;
    uint8_t Present = 0;
    int32_t Kind = 0;
    int16_t FirstX = 0, FirstZ = 0, EndX = 0, EndZ = 0;
};

enum PathingBlockageKind : int32_t
{
    kBlockageGrib = 0,
    kBlockagePayload = 1,
    kBlockagePathFailed = 2,
    kBlockageOilDrum = 3,
};

struct PopulateRegion
{
    uint8_t Done = 0;
    int32_t FirstX = 0, LastX = 0, FirstZ = 0, LastZ = 0;
    int32_t CurrentX = 0, CurrentZ = 0, CurrentLayer = 0;
};

struct JumpReachEntry
{
    uint8_t Reachable = 0;
    float Highest = -10000.0f;
    float Lowest = 10000.0f;
};

// What the jump reach tables are built from: gravity (per step squared, negative), the launch
// (x horizontal, y vertical speed) of the forward jump and of the backflip, and the aftertouch.
struct PathingJumpInputs
{
    float Gravity = 0.0f;
    XVector3 Jump[2] = {{0, 0, 0}, {0, 0, 0}};
    float AftertouchStrength = 0.0f;
    float AftertouchDelta = 0.0f;
};

struct PathingNode
{
    int32_t X = 0, Z = 0, Layer = 0;
    bool Near = false;
};

// The blockage sources of a PrepareBlockages: the active Gribs, the payload positions of the
// target list, the live oil drums; the ai library's services fill it.
struct PathingBlockageSources
{
    std::vector<XVector3> Gribs;
    std::vector<XVector3> Payloads;
    std::vector<XVector3> OilDrums;
    float LandmineArmingRadius = 0.0f;
};

class AISceneGraphService
{
public:
    AISceneGraphService();
    ~AISceneGraphService();
    AISceneGraphService(const AISceneGraphService&) = delete;
    AISceneGraphService& operator=(const AISceneGraphService&) = delete;

    // The land to measure (the landscape's by default).
    void SetColumnProbe(PathingColumnProbe* probe) { m_Probe = probe; }

    // Runs re-measuring while the game is not over; the next update is due in 10 ms.
    int32_t Update(bool gameOver);
    void OnLandNewShape(float radius, const XVector3& position);

    void AddLandBlock(const XVector3& minimum, const XVector3& maximum);
    // The whole grid, measured at once (the keep-alive runs every 102 column steps); water level
    // and jump inputs come from the game's data.
    void PopulatePathingNodes();
    void PopulatePathingNodes(float waterLevel, const PathingJumpInputs& jumps, const float slopeCosine[2],
                              void (*keepAlive)());
    void Reset();
    void QueuePopulateRegion(const XVector3& centre, float radius);
    void PopulateStep();
    bool IsReady() const { return m_Queue.empty(); }

    PathingNode WorldToNode(const XVector3& point) const;
    XVector3 NodeToWorld(int x, int z, int layer) const;
    XVector3 NearestNodePosition(const XVector3& point) const;
    uint8_t GetCellState(int x, int z, int layer) const;
    float GetFloorMin(int x, int z, int layer) const;
    float GetFloorMax(int x, int z, int layer) const;
    float GetLayerHeight(int x, int z, int layer) const;
    bool IsInLandBlock(int x, int z) const { return FindBlock(x, z) != nullptr; }

    // Searches from one world point to another; fills the path's moves (start node first, then
    // the exact goal unless a partial path was asked for). False when there is no path.
    bool SearchPath(const XVector3& from, const XVector3& to, AIPathAction* path, int32_t cap);
    int32_t GetSearchIterations() const;
    float GetPathTimeEstimate() const;
    AStarSearch* GetSearch() { return m_Search.get(); }

    void PrepareBlockages();
    void PrepareBlockages(const PathingBlockageSources& sources);
    void LiftActiveGribBlockage(int32_t grib);
    void ApplyActiveGribBlockage(int32_t grib);
    void LiftBlockageAt(const XVector3& position);
    void ApplyBlockageAt(const XVector3& position);
    void OnBlockagesChanged(bool applyThinking);
    bool AddPathFailedBlockage(const XVector3& position);
    const std::vector<std::unique_ptr<PathingBlockage>>& GetBlockages() const { return m_Blockages; }

    void UpdateWaterLevel();
    void UpdateWaterLevel(float level);
    // A random cell of state 0 (up to 500 tries, from the logic random numbers).
    bool PickRandomWalkableCell(int32_t* x, int32_t* z, int32_t* layer) const;

    float GetSpacing() const { return m_Spacing; }
    float GetWaterLevel() const { return m_WaterLevel; }
    // How far the water rose at its last flood update.
    float GetWaterRise() const { return m_WaterRise; }
    float GetMaximumDrop() const { return m_MaximumDrop; }
    int32_t GetJumpTableSize(int kind) const { return m_JumpSize[kind & 1]; }
    // The entry at (|dx|, |dz|); null outside the table.
    const JumpReachEntry* GetJumpEntry(int kind, int dx, int dz) const;
    const std::vector<std::unique_ptr<PathingLandBlock>>& GetBlocks() const { return m_Blocks; }
    const std::vector<PopulateRegion>& GetQueue() const { return m_Queue; }
    XVector3 GetBoundsMinimum() const { return m_BoundsMin; }
    XVector3 GetBoundsMaximum() const { return m_BoundsMax; }

private:
    PathingLandBlock* FindBlock(int x, int z) const;
    void MergeBlocks();
    void ProbeCell(int x, int z, int layer, bool* probed, bool* failed);
    bool ProbeColumn(const XVector3& start, const XVector3& velocity, float* minimum, float* maximum, uint8_t* state);
    void BuildJumpTables(const PathingJumpInputs& jumps);
    void SetBlockage(PathingBlockage* blockage, bool apply);
    void RemoveBlockage(PathingBlockage* blockage);
    PathingBlockage* FindBlockage(const XVector3& position, float radius) const;
    void AddOrMarkBlockage(const XVector3& position, float radius, int32_t kind);
    int32_t ThinkingGrib() const;

    PathingColumnProbe* m_Probe;
    mutable PathingLandBlock* m_CurrentBlock = nullptr;
    std::vector<std::unique_ptr<PathingBlockage>> m_Blockages;
    bool m_BlockagesCurrent = false;
    int32_t m_JumpSize[2] = {0, 0};
    std::vector<JumpReachEntry> m_JumpTables[2];
    std::unique_ptr<AStarSearch> m_Search;
    std::vector<PopulateRegion> m_Queue;
    std::vector<std::unique_ptr<PathingLandBlock>> m_Blocks;
    float m_Spacing = 15.0f;
    float m_WaterLevel = 0.0f;
    float m_LastWaterLevel = 0.0f;
    float m_WaterRise = 0.0f;
    XVector3 m_BoundsMin = {10000, 10000, 10000};
    XVector3 m_BoundsMax = {-10000, -10000, -10000};
    float m_TotalArea = 0.0f;
    float m_NextProbeStart = 0.0f;
    bool m_RestartColumn = true;
    float m_MaximumDrop = 0.0f;
    float m_SlopeCosine[2] = {0.6f, 0.97f};
    uint32_t m_KeepAliveSteps = 0;
    int32_t m_GridEndX = 0, m_GridEndZ = 0;
};

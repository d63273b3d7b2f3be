#pragma once
// The landscape's module-wide state: one landscape exists at a time, and the collision queries,
// the Grib code and the weapons reach it without a reference. The frame list (by LandFrameIndex),
// the land codes with their land-remaining counts, the spawn volumes, the build-time inherited
// flags and the editor switches live here; the VoxelPresenceTable is beside it. Main thread only.
#include "code/brantle/land/LandTypes.h"
#include "engine/runtime/math/XVector3.h"

#include <cstdint>
#include <vector>

class LandDetail;
class LandFramePseudoEntity;
class LandscapeLogicEntity;

constexpr uint32_t kSpawnVolumeCount = 10;
constexpr uint8_t kNoTeamBase = 255;
// A spawn volume whose centre x is still this after a build was set by no level.
constexpr float kSpawnVolumeUnset = 10000.0f;

struct SpawnVolume
{
    XVector3 Centre;
    XVector3 HalfExtents;
};

// One record of the frame bound hierarchy, a flat pre-order tree: a group record (a stored frame
// with at least two descendant stores) is followed by the records of its sub-tree, so a search
// that rejects it skips RecordCount records and FrameCount bits of the candidate set. A frame
// record has both counts 1.
struct LandBoundRecord
{
    XVector3 Minimum;
    XVector3 Maximum;
    float Radius; // half the box diagonal
    uint16_t RecordCount;
    uint16_t FrameCount;
};

// The relighting aids of the last build: chunks numbered over all frames in frame-list order,
// and within a frame in child order; for each chunk the chunks it may shade.
struct LandShadowTables
{
    uint32_t FrameCount = 0;          // frames the tables were built for
    std::vector<uint16_t> FirstChunk; // per frame, + 1: the total chunk count
    std::vector<uint16_t> ChunkFrame; // per chunk: its LandFrameIndex
    std::vector<uint32_t> ListStart;  // per chunk, + 1: the list's length
    std::vector<uint16_t> List;       // the shaded chunks of each chunk, in chunk order
};

struct LandscapeState
{
    // Frame handles (owned), indexed by LandFrameIndex; removed frames keep their slot.
    std::vector<LandFramePseudoEntity*> Frames;
    // Frames after the last build.
    uint32_t BuiltFrameCount = 0;

    // Inherited while the frame tree is built.
    bool Slippy = false;
    bool Permanent = false;
    bool CodeActive = false;
    uint32_t ActiveCode = 0; // the code entry the frames of the current sub-tree count towards
    uint8_t TeamBase = kNoTeamBase;

    // Land codes: entry 0 is "no code" and collects the uncoded voxels; entries 1 .. CodeCount.
    uint32_t CodeCount = 0;
    uint32_t CodeKeys[kMaxLandCodes + 1] = {};
    uint16_t LandRemaining[kMaxLandCodes + 1] = {};

    SpawnVolume SpawnVolumes[kSpawnVolumeCount] = {};

    // The next frame's first VoxelId (kept wider than 16 bits so an overflow shows).
    uint32_t NextBaseVoxelId = kFirstVoxelId;
    // Box of the visible frames of the last build; the land offset is minus its centre. The
    // centre of every frame's and chunk's Bounds sphere is held relative to the land centre
    // (world centre plus the offset): code that needs world positions subtracts the offset.
    XVector3 BuildMinimum = {1e6f, 1e6f, 1e6f};
    XVector3 BuildMaximum = {-1e6f, -1e6f, -1e6f};
    XVector3 LandOffset = {0, 0, 0};
    // Widened by every loaded frame and spawned piece; never reset.
    XVector3 ExtentMinimum = {0, 0, 0};
    XVector3 ExtentMaximum = {0, 0, 0};
    std::vector<LandBoundRecord> Bounds;
    // Decorations with keys (parallel arrays) and those explosions can remove.
    std::vector<LandDetail*> KeyedDetails;
    std::vector<uint32_t> DetailKeys;
    std::vector<LandDetail*> MortalDetails;
    // Written by the collision broad phases: one bit per LandFrameIndex, and the sweep direction
    // in each candidate frame's space, in candidate order.
    uint32_t CandidateFrames[kMaxLandFrames / 32] = {};
    XVector3 SweepDirections[kMaxLandFrames] = {};
    LandShadowTables Shadows;

    LandscapeLogicEntity* Live = nullptr;
    // Set by the landscape graphics; every land material is allowed until they say otherwise.
    uint32_t MaterialCount = kLandMaterialLimit;
    // Editor mode: set by InitialiseEmptyLand and never cleared.
    bool EditorEmptyLand = false;
    bool EditorLightingOff = false;
    bool DetailsVisible = false;
    // The level root is named "PERM": explosions make no crater in the heightmap.
    bool HeightmapPermanent = false;
    // Called between mesh-build slices while the loading screen shows (arguments 0 and 1).
    void (*Progress)(int, int) = nullptr;
};

LandscapeState& GetLandscapeState();
// The frame bound hierarchy changes (a build, a clear, a replaced or spawned frame) bump this
// number, which no new landscape resets: the collision queries rebuild their search tree when it
// moves on.
uint32_t GetLandBoundsVersion();
void MarkLandBoundsChanged();

// The frame handle of an index, or null (out of range, or the heightmap's 0xFFFF).
LandFramePseudoEntity* GetLandFrame(uint32_t index);
uint32_t GetLandFrameCount();
// True when the land code entry exists (1 .. CodeCount).
bool IsLandCode(uint32_t code);
// Lowers the land-remaining count of a code entry by one, or by count (never below 0).
void CountVoxelRemoved(uint32_t code);
void CountVoxelsRemoved(uint32_t code, uint32_t count);

// One log line for a refused part of a level or a refused request (a frame past the limits, a
// malformed record, a request naming no frame). A hostile level may hold thousands: during a
// build, after the first few a single line says the rest go unreported.
void ReportLandRefusal(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A build counts its refusals from 0; the number refused since it began.
void BeginLandRefusals();
void EndLandRefusals();
uint32_t GetLandRefusalCount();
// The global land scale ("Land.OverrideScale"; 1 when the value is missing).
float GetLandScale();

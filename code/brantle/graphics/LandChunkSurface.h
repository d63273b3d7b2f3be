#pragma once
// The rounded surface of one land chunk. The voxels around every corner point of the chunk's
// lattice are described by an 8-bit corner code (bit q the voxel of quadrant q above the point,
// bit q + 4 the one below; quadrants 0 (+x, +z), 1 (-x, +z), 2 (+x, -z), 3 (-x, -z)); every
// solid voxel that is not buried gets vertices at those of the 18 points of its top and bottom
// faces (corners, edge midpoints, centres) that its neighbours leave exposed: a flat-face vertex
// for floors and roofs and a wall vertex for walls, shared with the neighbours through a slot
// grid keyed by half-steps. Edges sink by the corner's falloff (EdgeFalloff), edge midpoints move
// inwards (EdgeCrinkle), cliffs are perturbed (PeturbCliffs), and the heightmap, the frame's
// edge offsets and its transform place the vertices in the world (heights cut to eighths).
// The strip tracing (LandStripTracing) then chains the triangles per shader and pass.
// Nothing here touches the scene graph, so it is tested on its own.
#include "engine/runtime/math/XMatrix43.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/scene/data/vertex/XTexCoord2fSet.h"

#include <cstdint>
#include <vector>

class LandChunk;
class LandFrame;

// A chunk mesh holds at most this many vertices; vertices past it are left out (and counted),
// and so are the triangles that would use them.
constexpr uint32_t kLandChunkVertexLimit = 3072;
// Slot keys: 18 half-steps in z x 18 in x x 9 levels.
constexpr uint32_t kLandSlotCount = 2916;
constexpr uint32_t kLandCornerGrid = 9 * 9 * 9;
constexpr uint16_t kLandNoVertex = 0xFFFF;
// A strip's length is a 16-bit count: triangles past it are left out.
constexpr uint32_t kLandStripLimit = 0xFFFF;

// Shader numbers of the materials for both passes, by the kind of face: the first pass is indexed
// by a voxel's first material byte, the second by its second.
struct LandSurfaceTables
{
    uint8_t Floor[256] = {};
    uint8_t Wall[256] = {};
    uint8_t Roof[256] = {};
    uint8_t SecondFloor[256] = {};
    uint8_t SecondWall[256] = {};
    uint8_t SecondRoof[256] = {};
    // Strips to keep per pass; 0 puts every triangle into strip 0.
    uint32_t ShaderCount = 0;
};

// One triangle strip per shader, with the parity its next triangle should have.
struct LandStrip
{
    std::vector<uint16_t> Indices;
    uint8_t Parity = 0;
};

// Appends triangle (a, b, c) of parity p to a strip, with the repeated indices that keep every
// triangle's winding: an empty strip starts with an extra a when p is not the strip's parity;
// when the strip ends in a, b only c is added; when it ends in a, the strip gets a (a again when
// p does not match), b, c; otherwise its last index again, a, a (a third a when p does not
// match), b, c. The strip's parity becomes 1 - p. False (strip unchanged) when the strip would
// pass kLandStripLimit.
bool StripAppendTriangle(LandStrip& strip, uint16_t a, uint16_t b, uint16_t c, uint8_t p);

struct LandChunkSurface
{
    // Per vertex.
    std::vector<XVector3> Positions; // world space
    std::vector<ZefVec2f> TexCoords;
    std::vector<XVector3> Normals;       // frame-local, not normalised
    std::vector<uint16_t> Keys;          // slot keys
    std::vector<uint8_t> Alphas;         // second-texture weights: 0 to 254
    std::vector<LandStrip> Strips;       // first pass, one per shader (at least one)
    std::vector<LandStrip> SecondStrips; // second pass, one per shader (at least one)
    uint32_t DroppedVertices = 0;
    uint32_t DroppedTriangles = 0;

    // The chunk's cell counts and, per lattice corner point (i, j, k) of the chunk, its code at
    // (j + 1) x 81 + (i + 1) x 9 + (k + 1); the slot grid: flat-face vertex in the low half, wall
    // vertex in the high half.
    uint32_t XCells = 0, YCells = 0, ZCells = 0;
    uint8_t Corner[kLandCornerGrid] = {};
    uint32_t Slot[kLandSlotCount] = {};
    // The run values of the voxels of the chunk and one more row at -x and -z (material of the
    // wall triangles): index (y x 8 + z + 1) x 8 + x + 1.
    uint16_t Runs[7 * 8 * 8] = {};

    // Empties everything, keeping the storage for the next chunk.
    void Clear(uint32_t strips);
    uint32_t GetVertexCount() const { return uint32_t(Positions.size()); }
    uint32_t GetIndexCount() const;
    uint8_t GetCorner(int i, int j, int k) const { return Corner[(j + 1) * 81 + (i + 1) * 9 + (k + 1)]; }
    uint16_t GetRun(int x, int y, int z) const { return Runs[(y * 8 + z + 1) * 8 + x + 1]; }
};

// Texture centres of the chunk (its RoofFloorTextureCentre and WallTextureCentre): taken off the
// texture coordinates so they stay small.
struct LandTextureCentres
{
    ZefVec2f Floor = {0, 0};
    ZefVec2f Wall = {0, 0};
};

// Builds the surface of the chunk of frame and traces its strips: positions through the frame's
// voxel grid (heightmap, edge offsets, centre offset) and toWorld. False (and an empty surface)
// for a frame whose grids do not fit its sizes.
bool BuildLandChunkSurface(const LandFrame& frame, const LandChunk& chunk, const XMatrix43& toWorld,
                           const LandSurfaceTables& tables, LandChunkSurface* out,
                           const LandTextureCentres& centres = {});

// The strip tracing of a built surface (LandStripTracing.cpp): walls along the outlines of every
// level, floors and roofs swept along the direction with the longest runs.
void TraceChunkStrips(LandChunkSurface& surface, const LandSurfaceTables& tables);

// Lookup tables of the corner codes.
struct LandCornerTables
{
    uint8_t Falloff[256]; // 7 with voxels above and below, else the number of voxels
    XVector3 Normal[256]; // N1: away from the code's voxels, unit; (0, 1, 0) for none
    XVector3 Flat[256];   // N2: N1 pushed half a unit further up or down, unit
};
const LandCornerTables& GetLandCornerTables();

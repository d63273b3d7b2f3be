#pragma once
// The surface of one land chunk as the mesh builder draws it for now: every face of a solid
// voxel whose neighbour across it is empty (outside the frame counts as empty) becomes one quad,
// the top faces textured as floors, the bottom faces as roofs and the four sides as walls, each
// quad sent into the triangle strip of the shader that the face's material table names. Faces
// are flat and carry their direction as the normal, which the land lighting turns into colours
// (no rounded edges, crinkles, fringes or second pass yet). Nothing here touches the scene graph,
// so it is tested on its own.
#include "engine/runtime/math/XMatrix43.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/scene/data/vertex/XColor4ubSet.h"
#include "engine/scene/data/vertex/XTexCoord2fSet.h"

#include <cstdint>
#include <vector>

class LandChunk;
class LandFrame;

// A chunk mesh holds at most this many vertices; faces past it are left out (and counted).
constexpr uint32_t kLandChunkVertexLimit = 3072;
// First-pass shader numbers of the materials: index a voxel's first material byte.
struct LandSurfaceTables
{
    uint8_t Floor[256] = {};
    uint8_t Wall[256] = {};
    uint8_t Roof[256] = {};
    // Strips to keep; 0 puts every face into strip 0.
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
// match), b, c. The strip's parity becomes 1 - p.
void AppendLandStripTriangle(LandStrip& strip, uint16_t a, uint16_t b, uint16_t c, uint8_t p);

struct LandChunkSurface
{
    std::vector<XVector3> Positions;
    std::vector<ZefVec2f> TexCoords;
    std::vector<XVector3> Normals; // frame-local, not normalised
    std::vector<LandStrip> Strips; // one per shader (at least one)
    uint32_t DroppedFaces = 0;

    // Empties everything, keeping the storage for the next chunk.
    void Clear(uint32_t strips);
    uint32_t GetVertexCount() const { return uint32_t(Positions.size()); }
    uint32_t GetIndexCount() const;
};

// Builds the surface of the chunk of frame: positions through the frame's voxel grid (heightmap,
// edge offsets, centre offset) and toWorld, world heights cut to a multiple of 1/8. False (and an empty surface) for a
// frame whose grids do not fit its sizes.
bool BuildLandChunkSurface(const LandFrame& frame, const LandChunk& chunk, const XMatrix43& toWorld,
                           const LandSurfaceTables& tables, LandChunkSurface* out);

#pragma once
// The land's fringe: small textured quads hung from the top edges of a chunk's floors, standing
// where a wall rises beside the floor, hanging where the floor ends at a drop, and across the cut
// corners of the floor's outline. Only materials with a fringe texture grow one, and variants
// (128 and up) never do. Each quad runs from two floor vertices (its roots) to their tips, one
// fringe length along the edge's axis; it takes the lit colours of its roots (alpha 255) and one
// of the eight cells of the fringe texture (a 2 x 4 atlas). Built from a traced surface, so it is
// tested on its own.
#include "code/brantle/graphics/LandChunkSurface.h"
#include "engine/scene/base/ZefSceneValues.h"

#include <cstdint>
#include <vector>

// A chunk's fringe holds at most this many vertices, and a material at most this many indices;
// quads past either are left out.
constexpr uint32_t kLandFringeVertexLimit = 1000;
constexpr uint32_t kLandFringeIndexLimit = 1500;

struct LandFringe
{
    std::vector<XVector3> Positions;
    std::vector<ZefVec2f> TexCoords;
    std::vector<ZefColor4ub> Colours;
    std::vector<uint16_t> Sources;      // per pair of vertices (root and tip), the land vertex
    std::vector<uint16_t> Indices[128]; // triangles per material
    bool Overrun = false;               // quads were left out for want of room

    void Clear();
};

// The fringe of a traced surface: materials m with hasFringe[m] grow one; colours are the land
// vertices' final colours; toWorld turns the fringe axes (frame-local) into the world.
void BuildLandFringe(const LandChunkSurface& surface, const ZefColor4ub* colours, const XMatrix43& toWorld,
                     float length, const bool (&hasFringe)[128], LandFringe* out);

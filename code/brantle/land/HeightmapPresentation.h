#pragma once
// What the heightmap terrain's logic asks of its drawing (HeightmapGraphicEntity): the terrain
// box, whole-mesh rebuilds and per-sample heights, blend values and colours, and the texture of
// the lumps a crater throws. The graphic entity installs itself here while it lives; without it
// (a match with no display) every call does nothing, and nothing here feeds back into the match:
// the logic applies the mesh's skirt to its own heights itself. Main thread only.
#include "engine/runtime/math/XVector3.h"

#include <cstdint>

class XTextureStage;

// Debris texture numbers of the terrain's lumps (LandDebris.h): the layer's texture, 0 the base
// and 1 the second one; none for a layer without a texture.
constexpr uint32_t kHeightmapDebrisTexture = 0x10000;
constexpr uint32_t kNoHeightmapDebrisTexture = 0xFFFFFFFF;

class HeightmapPresentation
{
public:
    // The mesh spans the box: unit coordinates scaled by its extents from its minimum corner.
    virtual void SetBounds(const XVector3& minimum, const XVector3& maximum) = 0;
    // Rebuilds the mesh from 100 x 100 normalised heights (the skirt is written into them) and
    // blend values (null: the entity's own); floorY is the world y of height 0, extent the
    // world height of 1. Returns the index count of both layers; with scratch set nothing built
    // is kept (the editor's polygon count).
    virtual uint32_t BuildMesh(float* heights, const uint8_t* blend, float floorY, float extent, bool scratch) = 0;
    // Per-sample updates; a sample without a vertex keeps its looks (the blend value is stored).
    virtual void SetCellHeight(uint32_t column, uint32_t row, float height, float worldY) = 0;
    virtual void SetCellBlend(uint32_t column, uint32_t row, uint8_t blend) = 0;
    virtual void SetCellColour(uint32_t column, uint32_t row, uint8_t tint, uint8_t shade) = 0;
    // The debris texture number of a sample's lumps.
    virtual uint32_t GetDebrisTexture(uint32_t column, uint32_t row) = 0;
    // The texture of a layer (kHeightmapDebrisTexture + layer), or null.
    virtual XTextureStage* GetLayerTexture(uint32_t texture) = 0;

protected:
    ~HeightmapPresentation() = default;
};

// The installed drawing, or null.
HeightmapPresentation* GetHeightmapPresentation();
void SetHeightmapPresentation(HeightmapPresentation* presentation);

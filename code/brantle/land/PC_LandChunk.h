#pragma once
// PC_LandChunk: the game's chunk, with the mesh builder's working state (all transient): its
// geometry, its queue flags (LandChunkFlag), the shading arrays that the lighting fills or the
// shading cache restores, texture centres, the heightmap cells it shades (bytes x0, z0, x1, z1
// from the lowest up; 0 none) and its point light (255 none).
#include "code/brantle/data/records/GameRecord.h"
#include "code/brantle/land/LandChunk.h"
#include "engine/scene/data/vertex/XColorSet.h"
#include "engine/scene/data/vertex/XCoordSet.h"

class PC_LandChunk : public LandChunk
{
    ZEF_DECLARE_CLASS(PC_LandChunk, LandChunk, "{3BD5592E-7F33-45A8-8BAA-1A876A2913E2}")
public:
    ~PC_LandChunk() override;

    XNode* m_HighDetailGeometry = nullptr;
    XNode* m_FringeGeometry = nullptr;
    uint8_t m_Flags = 0;
    MFieldArray<uint32_t> m_ShadowCache;
    MFieldArray<uint16_t> m_ShadingVoxelIds;
    MFieldArray<uint16_t> m_PointLightShadingVoxelIds;
    uint16_t m_VerticesToShadow = 0;
    uint16_t m_VertexCount = 0;
    uint16_t m_SiblingVertexCount = 0;
    XColorSet* m_QuickAccessColorSet = nullptr;
    XCoordSet* m_QuickAccessCoordSet = nullptr;
    ZnVector2f m_RoofFloorTextureCentre = {0, 0};
    ZnVector2f m_WallTextureCentre = {0, 0};
    uint32_t m_HeightmapShadowCoverage = 0;
    MFieldArray<uint16_t> m_FringeSourceIndices;
    uint8_t m_PointLightIndex = 255;
};

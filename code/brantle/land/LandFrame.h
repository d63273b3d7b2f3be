#pragma once
// LandFrame: a live land frame in the scene graph, built from a LandFrameStore. Its children are
// its chunks (LandChunk nodes of 7 x 7 x 7 voxels, z outermost, then x, then y). Voxel
// coordinates run from 0 to the sizes; frame-local space is voxel coordinates minus CentreOffset,
// and Transform carries frame-local points into the world.
//
// BitArray says which voxels are solid and SecondTextureBitArray which corners use the second
// texture (VoxelColumnGrid layout); RLEVoxelData holds the materials as runs (RunLengthCursor);
// CornerUsageCache holds one mask per lattice corner (x, y, z), index
// (z (XSize + 1) + x)(YSize + 1) + y, each bit the presence of one of the eight voxels that meet
// there (0x01 (x, y, z), 0x02 (x-1, y, z), 0x04 (x, y, z-1), 0x08 (x-1, y, z-1), the high four
// bits the same one layer lower); voxels outside the frame count as empty.
#include "code/brantle/data/records/GameRecord.h"
#include "engine/runtime/math/XMatrix43.h"
#include "engine/scene/graph/XInteriorNode.h"

class LandFrame : public XInteriorNode
{
    ZEF_DECLARE_CLASS(LandFrame, XInteriorNode, "{FB18F146-1626-4A61-8D48-AB2A9B16BFBC}")
public:
    LandFrame();

    XVector3 m_Position = {0, 0, 0};
    XVector3 m_Scale = {0, 0, 0};
    XMatrix43 m_Transform;
    XMatrix43 m_InvTransform;
    XVector3 m_MinBounds = {0, 0, 0};
    XVector3 m_MaxBounds = {0, 0, 0};
    XMatrix43 m_AccumulatedMatrixNoScale;
    XMatrix43 m_LocalMatrix;
    XMatrix43 m_LocalMatrixNoScale;
    float m_MinLandScale = 0.0f;
    XVector3 m_FloorTexXVec = {0, 0, 0};
    XVector3 m_FloorTexYVec = {0, 0, 0};
    XVector3 m_WallTexXVec = {0, 0, 0};
    XVector3 m_WallTexYVec = {0, 0, 0};
    ZnVector2f m_FloorTexOffset = {0, 0};
    ZnVector2f m_WallTexOffset = {0, 0};
    XVector3 m_CentreOffset = {0, 0, 0};
    MFieldArray<ZnVector2f> m_EdgeOffset1;
    MFieldArray<ZnVector2f> m_EdgeOffset2;
    MFieldArray<float> m_HeightMap;
    float m_PeturbCliffs = 0.0f;
    MFieldArray<uint32_t> m_BitArray;
    MFieldArray<uint32_t> m_SecondTextureBitArray;
    MFieldArray<uint32_t> m_RLEVoxelData;
    MFieldArray<uint8_t> m_CornerUsageCache; // transient
    uint8_t m_XSize = 0, m_YSize = 0, m_ZSize = 0;
    uint8_t m_XChildDim = 0, m_YChildDim = 0, m_ZChildDim = 0;
    uint8_t m_HeightMapXSize = 0, m_HeightMapZSize = 0;
    uint8_t m_Visible = 0, m_SmoothShading = 0, m_EdgeCrinkle = 0, m_EdgeFalloff = 0;
    Color4ub m_Tint = {0, 0, 0, 0};

    uint32_t GetVoxelCount() const { return uint32_t(m_XSize) * m_YSize * m_ZSize; }
    uint32_t GetChunkCount() const { return uint32_t(m_XChildDim) * m_YChildDim * m_ZChildDim; }
    // Child index of chunk (cx, cy, cz).
    uint32_t ChunkIndex(uint32_t cx, uint32_t cy, uint32_t cz) const
    {
        return cy + (cx + cz * m_XChildDim) * m_YChildDim;
    }
    // Null when the frame's sizes, arrays and chunks fit together (a frame from a land-piece
    // file is checked before it joins the land), else what is wrong.
    const char* CheckShape() const;

    // Fills every corner mask from the presence grid (the cache gets (X+1)(Y+1)(Z+1) bytes,
    // its block reused when private and that long).
    static void BuildCornerUsageCache(const MFieldArray<uint32_t>& grid, MFieldArray<uint8_t>& cache, uint32_t xSize,
                                      uint32_t ySize, uint32_t zSize);
    // Recomputes the corners of a box: sizes (X+1, Y+1, Z+1), then min x, y, z and max x, y, z;
    // every corner with min <= coordinate <= max on all three axes.
    static void UpdateCornerUsageCache(const MFieldArray<uint32_t>& grid, MFieldArray<uint8_t>& cache,
                                       const uint8_t box[9]);
};

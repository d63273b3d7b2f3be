#pragma once
// HeightmapGraphicEntity: draws the heightmap terrain of HeightmapLogicEntity: one mesh over the
// 100 x 100 samples, drawn twice, once with the base texture and once with the second texture
// blended over it per sample, coloured per vertex by the logic's relighting and faded out toward
// the bottom of the terrain box. The logic creates it as its child task and drives it through
// HeightmapPresentation (whole-mesh rebuilds and per-sample heights, blend values and colours);
// it has no behaviour of its own per frame and never influences the match.
//
// The mesh lives in unit coordinates: sample (i, j) at (i / 99, h, j / 99), the drawable placed
// at the terrain box's minimum corner and scaled by its extents. Its scene comes from the custom
// graphical resource "Heightmap" (HeightmapResourceRow), whose build makes the two layers' shapes
// "HeightMapShapeA" and "HeightMapShapeB" with their textures ("Heightmap.BaseTexture" and
// "Heightmap.SecondTexture", else "Test.HeightmapA" and "Test.HeightmapB"). Without a graphical
// resource manager or that resource the entity keeps its arrays and draws nothing. One exists
// at a time. Main thread only.
#include "code/brantle/data/shared/CheckedArray.h"
#include "code/brantle/land/HeightmapMesh.h"
#include "code/brantle/land/HeightmapPresentation.h"
#include "engine/kernel/tasks/Entity.h"
#include "engine/resources/descriptors/XCustomDescriptor.h"
#include "engine/runtime/object/ZefPtr.h"

class XColor4ubSet;
class XCustomInstance;
class XCoord3fSet;
class XGraphicalInstanceCore;
class XIndexedTriangleStripSet;
class XShape;

// The registration row of the custom resource "Heightmap" (default scene bin 5, the world's); the
// game registers it in its permanent section.
ZefCustomResourceRow HeightmapResourceRow(SectionId section);

class HeightmapGraphicEntity : public Entity, public HeightmapPresentation
{
    ZEF_DECLARE_CLASS(HeightmapGraphicEntity, Entity, "{F103DB1D-6F31-4213-98A5-06075CF9D9B1}")
public:
    HeightmapGraphicEntity();
    ~HeightmapGraphicEntity() override;

    // Never scheduled: the logic drives it.
    int32_t Update(uint32_t) override { return kTaskNoMoreUpdates; }
    ZefResult HandleMessage(TaskMessage* message) override;

    void SetBounds(const XVector3& minimum, const XVector3& maximum) override;
    uint32_t BuildMesh(float* heights, const uint8_t* blend, float floorY, float extent, bool scratch) override;
    // The index count a build from these heights would give (the land editor's polygon count);
    // the heights stay untouched.
    uint32_t CountMeshIndices(const float* heights, const uint8_t* blend, float floorY, float extent);
    void SetCellHeight(uint32_t column, uint32_t row, float height, float worldY) override;
    void SetCellBlend(uint32_t column, uint32_t row, uint8_t blend) override;
    void SetCellColour(uint32_t column, uint32_t row, uint8_t tint, uint8_t shade) override;
    uint32_t GetDebrisTexture(uint32_t column, uint32_t row) override;
    XTextureStage* GetLayerTexture(uint32_t texture) override;
    // The base layer's texture, or null; and its graphical instance with a reference for the
    // caller (the dirt ball takes the terrain's look with them).
    XTextureStage* GetBaseTexture();
    XGraphicalInstanceCore* GetBaseTextureInstance();

    // The custom resource's load (an empty node) and each instance's build: the two layers' shapes
    // under bin selectors of the scene bin "ZND.PreviewScene" (5 when 0).
    static ZefResult LoadResource(XCustomDescriptor* descriptor);
    static ZefResult BuildScene(XCustomInstance* instance);

    // What tests read.
    uint16_t GetVertex(uint32_t column, uint32_t row) const;
    uint8_t GetBlend(uint32_t column, uint32_t row) const;
    const HeightmapOccupiedArea& GetOccupiedArea() const { return m_Occupied; }
    XShape* GetShape(int layer) const { return m_Shapes[layer & 1].Get(); }
    XCoord3fSet* GetPositions() const { return m_Positions.Get(); }
    XColor4ubSet* GetColours(int layer) const { return m_Colours[layer & 1].Get(); }
    XIndexedTriangleStripSet* GetStrips(int layer) const { return m_Strips[layer & 1].Get(); }
    XGraphicalInstanceCore* GetDrawable() const { return m_Drawable.Get(); }

private:
    void Initialize();
    void CleanUp();
    void FindScene();
    int32_t Sample(uint32_t column, uint32_t row) const;

    ZefPtr<XGraphicalInstanceCore> m_Drawable;
    ZefPtr<XShape> m_Shapes[2];
    ZefPtr<XCoord3fSet> m_Positions;
    ZefPtr<XColor4ubSet> m_Colours[2];
    ZefPtr<XIndexedTriangleStripSet> m_Strips[2];
    CheckedArray<uint16_t> m_VertexMap;
    int32_t m_Columns = kHeightmapColumns;
    int32_t m_Rows = kHeightmapRows;
    CheckedArray<uint8_t> m_Blend;
    HeightmapOccupiedArea m_Occupied;
};

#pragma once
// HudBorderMesh: a stretchable panel frame drawn as one textured triangle list (a nine-slice
// grid of quads, six vertices to a cell, cells row by row from the top-left, each cell's
// vertices (left, top), (right, bottom), (left, bottom), (left, top), (right, top), (right,
// bottom)). The frame resources are custom resources: their create function gives the resource
// an empty "BorderRoot" node, their build function adds the mesh to each instance's copy once
// (texture coordinates from a table of cells, white vertex colours, the bitmap's texture), and
// the holder moves the vertices for the size wanted. Positions are HUD screen units, centred on
// the holder's place.
#include "code/brantle/flow/ZNGraphicalInstances.h"
#include "engine/kernel/dataresources/DataResourceKind.h"
#include "engine/resources/descriptors/XCustomDescriptor.h"
#include "engine/runtime/math/XVector3.h"

#include <cstdint>
#include <vector>

class XCustomInstance;
class XSimpleShader;

struct HudBorderCell
{
    float left, top, right, bottom; // pixels of the frame's texture, y down
};

// Texture coordinates of a cell: pixel / size, v counted from the texture's foot.
struct HudBorderUv
{
    float u0, v0, u1, v1;
};
HudBorderUv HudBorderCellUv(const HudBorderCell& cell, float textureSize);

// Gives the shader the bitmap's first texture stage and its render attributes (the bitmap's
// instance in the bin is made only to reach them). S_FALSE, reported, when there is no such bitmap:
// the frame is then drawn untextured.
ZefResult HudBorderShader(const char* bitmapName, SceneBinIndex bin, XSimpleShader* shader);

// The create function of the frame resources: an empty interior node "BorderRoot".
ZefResult HudBorderRootCreate(XCustomDescriptor* descriptor);
// Adds the frame mesh of columns x rows cells (row by row) cut from the bitmap (a square texture
// of textureSize pixels) to the instance's root node.
ZefResult HudBorderMeshBuild(XCustomInstance* instance, const HudBorderCell* cells, uint32_t columns, uint32_t rows,
                             float textureSize, const char* bitmapName);
// Moves the vertices of the frame mesh the instance shows onto the grid lines: xs left to right
// (columns + 1 of them), ys top to bottom (rows + 1); sets its bounds. A mesh of another size, or
// an instance of another kind, is left as it is.
void HudBorderMeshPlace(XGraphicalInstanceCore* instance, const float* xs, uint32_t xCount, const float* ys,
                        uint32_t yCount);
// The vertices of a mesh of so many cells.
constexpr uint32_t HudBorderMeshVertexCount(uint32_t columns, uint32_t rows)
{
    return 6u * columns * rows;
}

class HudBorderMesh
{
public:
    // An instance of the frame resource in the bin; false without a display or the resource.
    bool Create(const char* resourceName, uint8_t bin);
    void Release();
    // HudBorderMeshPlace on the instance.
    void Place(const float* xs, uint32_t xCount, const float* ys, uint32_t yCount);
    // The frame's centre on the HUD screen.
    void SetPosition(float x, float y);
    // Turned by angle radians about the screen's normal, round its centre.
    void SetRotation(float angle);
    void SetVisible(bool visible);
    // Every vertex colour.
    void SetColour(const Color4ub& colour);

    bool IsMade() const { return m_Instance.Get() != nullptr; }
    bool IsVisible() const { return m_Visible; }
    XGraphicalInstanceCore* GetInstance() const { return m_Instance.Get(); }
    // The mesh's vertex positions as placed; empty without an instance.
    std::vector<XVector3> GetVertices() const;

private:
    GraphicalInstanceHolder m_Instance;
    Color4ub m_Colour{255, 255, 255, 255};
    float m_X = 0.0f, m_Y = 0.0f, m_Angle = 0.0f;
    bool m_Visible = false;
};

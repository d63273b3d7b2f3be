/*
 * Builds a frame as one textured triangle list and then moves, colours and turns it.
 * HudBorderRootCreate gives the resource an interior node, HudBorderMeshBuild hangs a shape under
 * it with all vertices at the origin, and HudBorderMeshPlace spreads them over grid lines, so a
 * frame has no area until it is placed. HudBorderMesh holds one instance and reaches the mesh
 * through the chain instance, shape, geometry, coordinates or colours, where a null or an
 * unexpected class at one step ends the work quietly.
 */
#include "code/brantle/hud/HudBorderMesh.h"

#include "code/brantle/hud/HudPanelPriority.h"
#include "engine/resources/descriptors/XBitmapDescriptor.h"
#include "engine/resources/instances/XBitmapInstance.h"
#include "engine/resources/instances/XCustomInstance.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/math/XBoundSphere.h"
#include "engine/scene/base/ZefSceneClass.h"
#include "engine/scene/data/geometry/XTriangleSet.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/data/textures/XTextureStage.h"
#include "engine/scene/data/vertex/XColor4ubSet.h"
#include "engine/scene/data/vertex/XCoord3fSet.h"
#include "engine/scene/data/vertex/XTexCoord2fSet.h"
#include "engine/scene/graph/XInteriorNode.h"
#include "engine/scene/graph/XShape.h"

#include <cmath>

namespace {

template <class T> ZefPtr<T> HudBorderMake()
{
    return ZefPtr<T>(static_cast<T*>(T::sClass.CreateInstance()));
}

// Which corner of its cell each of a cell's six vertices stands on.
constexpr uint8_t kHudBorderRight[6] = {0, 1, 0, 0, 1, 1};
// Both tables are read together: vertex 4 has right 1 and down 0, the cell's top-right corner.
// HudBorderMeshBuild and HudBorderMeshPlace both use them, so each texture corner stays with its
// screen corner.
constexpr uint8_t kHudBorderDown[6] = {0, 1, 1, 0, 0, 1};

// The mesh's shape: the instance's node, its first child; null for anything else.
XShape* HudBorderShape(XGraphicalInstanceCore* instance)
{
    if (instance == nullptr || instance->GetKind() != kResourceKindCustom)
        return nullptr;
    XNode* node = static_cast<XCustomInstance*>(instance)->GetNode();
    if (node == nullptr || !node->GetClass()->IsDerivedFrom(&XInteriorNode::sClass))
        return nullptr;
    XNode* first = static_cast<XInteriorNode*>(node)->GetChild(0);
    if (first == nullptr || !first->GetClass()->IsDerivedFrom(&XShape::sClass))
        return nullptr;
    return static_cast<XShape*>(first);
}

XGeoSet* HudBorderGeometry(XShape* shape)
{
    XContainer* geometry = shape != nullptr ? shape->m_Geometry : nullptr;
    if (geometry == nullptr || !geometry->GetClass()->IsDerivedFrom(&XGeoSet::sClass))
        return nullptr;
    return static_cast<XGeoSet*>(geometry);
}

XCoord3fSet* HudBorderCoords(XGeoSet* set)
{
    if (set == nullptr || set->m_CoordSet == nullptr ||
        !set->m_CoordSet->GetClass()->IsDerivedFrom(&XCoord3fSet::sClass))
        return nullptr;
    return static_cast<XCoord3fSet*>(set->m_CoordSet);
}

// Screen positions stay finite and inside a little more than the HUD layer.
float HudBorderHeld(float v, float limit)
{
    return std::isfinite(v) ? std::fmax(-limit, std::fmin(limit, v)) : 0.0f;
}

} // namespace

HudBorderUv HudBorderCellUv(const HudBorderCell& cell, float textureSize)
{
    // A cell from (0, 0) to (32, 32) on a 128 pixel texture gives u 0 to 0.25 and v 1 to 0.75. A
    // size of 0 or less divides by 1 instead.
    const float s = textureSize > 0.0f ? textureSize : 1.0f;
    return {cell.left / s, 1.0f - cell.top / s, cell.right / s, 1.0f - cell.bottom / s};
}

ZefResult HudBorderShader(const char* bitmapName, SceneBinIndex bin, XSimpleShader* shader)
{
    if (shader == nullptr)
        return E_POINTER;
    GraphicalInstanceHolder bitmap;
    if (bitmapName == nullptr || ZefGetExistingGraphicalResourceManager() == nullptr ||
        ZefFailed(ZNSetGraphicalInstance(bitmapName, &bitmap, bin, kResourceKindBitmap))) {
        ZefReportErrorF("ERROR: no bitmap \"%.*s\" for a frame; it is drawn untextured\n", kZefReportEchoMax,
                        bitmapName != nullptr ? bitmapName : "");
        return S_FALSE;
    }
    (void)bitmap->SetVisible(false); // only its texture is used
    auto* descriptor = static_cast<XBitmapDescriptor*>(static_cast<XBaseResourceDescriptor*>(bitmap->GetDescriptor()));
    XShape* shape = descriptor != nullptr ? descriptor->GetShape(bitmap->GetBin()) : nullptr;
    XContainer* source = shape != nullptr ? shape->m_Shader : nullptr;
    // The shader of the descriptor's shape for this bin comes first, as it carries render
    // attributes too; the instance's own texture at the end is the fallback. S_OK is returned even
    // when neither gives a texture stage.
    if (source != nullptr && source->GetClass()->IsDerivedFrom(&XSimpleShader::sClass)) {
        auto* simple = static_cast<XSimpleShader*>(source);
        if (simple->m_TextureStages.GetCount() > 0)
            (void)shader->m_TextureStages.Append(simple->m_TextureStages[0]); // below an array's limit
        for (uint32_t i = 0; i < simple->m_Attributes.GetCount(); ++i)
            (void)shader->m_Attributes.Append(simple->m_Attributes[i]); // as above
        return S_OK;
    }
    XContainer* stage = static_cast<XBitmapInstance*>(bitmap.Get())->GetTexture();
    if (stage != nullptr && stage->GetClass()->IsDerivedFrom(&XTextureStage::sClass))
        (void)shader->m_TextureStages.Append(static_cast<XTextureStage*>(stage)); // as above
    return S_OK;
}

ZefResult HudBorderRootCreate(XCustomDescriptor* descriptor)
{
    if (descriptor == nullptr)
        return E_POINTER;
    // HudBorderMeshBuild needs an interior node here, since it adds the frame as a child and fails
    // on another kind.
    ZefPtr<XInteriorNode> root = HudBorderMake<XInteriorNode>();
    if (!root)
        return E_OUTOFMEMORY;
    root->m_Name = "BorderRoot";
    return descriptor->SetRootNode(root.Get());
}

ZefResult HudBorderMeshBuild(XCustomInstance* instance, const HudBorderCell* cells, uint32_t columns, uint32_t rows,
                             float textureSize, const char* bitmapName)
{
    // cells must hold columns x rows entries, as the loop below reads each of them; an empty grid
    // is refused with the same code as a null pointer.
    if (instance == nullptr || cells == nullptr || columns == 0 || rows == 0)
        return E_POINTER;
    XNode* node = instance->GetNode();
    if (node == nullptr || !node->GetClass()->IsDerivedFrom(&XInteriorNode::sClass))
        return E_FAIL;
    ZefPtr<XShape> frame = HudBorderMake<XShape>();
    ZefPtr<XTriangleSet> triangles = HudBorderMake<XTriangleSet>();
    ZefPtr<XCoord3fSet> coords = HudBorderMake<XCoord3fSet>();
    ZefPtr<XTexCoord2fSet> uv = HudBorderMake<XTexCoord2fSet>();
    ZefPtr<XColor4ubSet> colours = HudBorderMake<XColor4ubSet>();
    ZefPtr<XSimpleShader> shader = HudBorderMake<XSimpleShader>();
    // All parts are made before the node is touched, so running out of memory leaves the instance
    // as it was.
    if (!frame || !triangles || !coords || !uv || !colours || !shader)
        return E_OUTOFMEMORY;
    const uint32_t count = HudBorderMeshVertexCount(columns, rows);
    XVector3* at = coords->m_Coord.Edit(count);
    ZefVec2f* t = uv->m_TexCoord.Edit(count);
    ZefColor4ub* c = colours->m_Color.Edit(count);
    for (uint32_t v = 0; v < count; ++v) {
        // Six vertices share a cell: vertex 13 belongs to cell 2 and is its corner 1, right and
        // down, so it takes (u1, v1).
        const HudBorderUv cell = HudBorderCellUv(cells[v / 6], textureSize);
        at[v] = {0.0f, 0.0f, 0.0f}; // the holder places them
        t[v] = {kHudBorderRight[v % 6] != 0 ? cell.u1 : cell.u0, kHudBorderDown[v % 6] != 0 ? cell.v1 : cell.v0};
        c[v] = {255, 255, 255, 255};
    }
    triangles->m_PrimitiveCount = count / 3;
    triangles->SetCoordSet(coords.Get());
    triangles->SetTexCoordSet(uv.Get());
    triangles->SetColorSet(colours.Get());
    (void)HudBorderShader(bitmapName, instance->GetBin(), shader.Get()); // untextured when missing, reported
    frame->SetGeometry(triangles.Get());
    frame->SetShader(shader.Get());
    // HudBorderShape looks at child 0, so the root has to be empty before this or the later
    // lookups miss the frame.
    return static_cast<XInteriorNode*>(node)->AddChild(frame.Get());
}

bool HudBorderMesh::Create(const char* resourceName, uint8_t bin)
{
    m_Instance.Reset();
    if (ZefGetExistingGraphicalResourceManager() == nullptr || resourceName == nullptr ||
        ZefFailed(ZNSetGraphicalInstance(resourceName, &m_Instance, bin, kResourceKindCustom)))
        return false;
    (void)m_Instance->SetVisible(m_Visible);
    // The values set before Create, or kept from an earlier instance, are given to the new one.
    // The grid lines are not stored, so Place has to follow.
    SetColour(m_Colour);
    SetPosition(m_X, m_Y);
    SetRotation(m_Angle);
    return true;
}

void HudBorderMesh::Release()
{
    m_Instance.Reset();
}

void HudBorderMeshPlace(XGraphicalInstanceCore* instance, const float* xs, uint32_t xCount, const float* ys,
                        uint32_t yCount)
{
    XShape* shape = HudBorderShape(instance);
    XGeoSet* set = HudBorderGeometry(shape);
    XCoord3fSet* coords = HudBorderCoords(set);
    if (coords == nullptr || xs == nullptr || ys == nullptr || xCount < 2 || yCount < 2)
        return;
    // Four xs and four ys make 3 x 3 cells and 54 vertices, which must equal what the mesh was
    // built with.
    const uint32_t columns = xCount - 1, rows = yCount - 1;
    const uint32_t count = HudBorderMeshVertexCount(columns, rows);
    if (coords->m_Coord.GetCount() != count)
        return;
    XVector3* at = coords->m_Coord.Edit(count); // the instance's own copy
    float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
    for (uint32_t v = 0; v < count; ++v) {
        const uint32_t cell = v / 6;
        // With 3 columns, vertex 28 is corner 4 of cell 4, in column 1 and row 1, and so stands at
        // xs[2], ys[1].
        const float x = HudBorderHeld(xs[cell % columns + kHudBorderRight[v % 6]], 4096.0f);
        const float y = HudBorderHeld(ys[cell / columns + kHudBorderDown[v % 6]], 4096.0f);
        at[v] = {x, y, 0.0f};
        // The first vertex starts the box; starting from 0 would draw the origin into the bounds
        // of a frame that lies to one side of it. y grows upwards, so top is the largest.
        left = v == 0 ? x : std::fmin(left, x);
        right = v == 0 ? x : std::fmax(right, x);
        top = v == 0 ? y : std::fmax(top, y);
        bottom = v == 0 ? y : std::fmin(bottom, y);
    }
    ZefMarkModified(coords);
    const XBoundBox box{{left, bottom, 0.0f}, {right, top, 0.0f}};
    set->m_BoundBox = box;
    shape->m_Bounds.FromBox(box);
    shape->m_BoundMode = kUpdateModeStatic;
    shape->SetFlags(shape->GetFlags() & ~0x01000000u); // the bound is the one just set
    // Each object written to is marked: the coordinates above, then the set with its box and the
    // shape with its bound.
    ZefMarkModified(set);
    ZefMarkModified(shape);
}

void HudBorderMesh::Place(const float* xs, uint32_t xCount, const float* ys, uint32_t yCount)
{
    HudBorderMeshPlace(m_Instance.Get(), xs, xCount, ys, yCount);
}

void HudBorderMesh::SetPosition(float x, float y)
{
    m_X = HudBorderHeld(x, kHudReachX);
    m_Y = HudBorderHeld(y, kHudReachY);
    if (m_Instance)
        (void)m_Instance->SetPosition(m_X, m_Y, 0.0f, false);
}

void HudBorderMesh::SetRotation(float angle)
{
    // An infinite or NaN angle becomes 0; other angles are kept unreduced.
    m_Angle = std::isfinite(angle) ? angle : 0.0f;
    if (m_Instance)
        (void)m_Instance->SetRotation(0.0f, 0.0f, m_Angle, false);
}

void HudBorderMesh::SetVisible(bool visible)
{
    m_Visible = visible;
    if (m_Instance)
        (void)m_Instance->SetVisible(visible);
}

void HudBorderMesh::SetColour(const Color4ub& colour)
{
    // The colour is stored before the mesh is looked up, so a call without an instance still
    // counts at the next Create.
    m_Colour = colour;
    XGeoSet* set = HudBorderGeometry(HudBorderShape(m_Instance.Get()));
    XColorSet* colours = set != nullptr ? set->m_ColorSet : nullptr;
    if (colours == nullptr || !colours->GetClass()->IsDerivedFrom(&XColor4ubSet::sClass))
        return;
    auto* byteColours = static_cast<XColor4ubSet*>(colours);
    const uint32_t count = byteColours->m_Color.GetCount();
    ZefColor4ub* at = byteColours->m_Color.Edit(count);
    for (uint32_t i = 0; i < count; ++i)
        at[i] = {colour.r, colour.g, colour.b, colour.a};
    ZefMarkModified(byteColours);
}

std::vector<XVector3> HudBorderMesh::GetVertices() const
{
    const XCoord3fSet* coords = HudBorderCoords(HudBorderGeometry(HudBorderShape(m_Instance.Get())));
    if (coords == nullptr)
        return {};
    const XVector3* data = coords->m_Coord.GetData();
    // The caller gets a copy, six entries to a cell in the order the mesh was built, and later
    // calls of Place do not change it.
    return std::vector<XVector3>(data, data + coords->m_Coord.GetCount());
}

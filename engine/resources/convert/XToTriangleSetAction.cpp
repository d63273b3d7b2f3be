/*
 * Converts shape by shape: the shape's geometry is dispatched to the strip or fan handler, which
 * turns the primitive lengths into a flat list of source vertex numbers, three per triangle, and
 * rebuilds the vertex arrays in that order. The finished set travels back through m_NewGeometry,
 * which the shape handler clears before the dispatch and reads after it; null there means the
 * shape keeps its geometry.
 */
#include "engine/resources/convert/XToTriangleSetAction.h"

#include "engine/resources/convert/ZefVertexSetAccess.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/scene/data/geometry/XTriangleFanSet.h"
#include "engine/scene/data/geometry/XTriangleSet.h"
#include "engine/scene/data/geometry/XTriangleStripSet.h"
#include "engine/scene/graph/XShape.h"

#include <vector>

ZEF_IMPLEMENT_CLASS(XToTriangleSetAction, XAction)

namespace {
const XActionMethodRow kToTriangleSetActionRows[] = {
    {&XShape::kClassGuid, &XToTriangleSetAction::VisitShape, kActionModeExact, 0},
    {&XTriangleStripSet::kClassGuid, &XToTriangleSetAction::ConvertStrips, kActionModeExact, 0},
    {&XTriangleFanSet::kClassGuid, &XToTriangleSetAction::ConvertFans, kActionModeExact, 0},
    {nullptr, nullptr, 0, 0},
};

// The vertex list of strips (fan = false) or fans: the primitives' lengths, taken in order from
// vertex 0, for the first PrimitiveCount entries.
std::vector<uint32_t> TriangleVertices(const MFieldArray<uint16_t>& lengths, uint32_t primitives, bool fan)
{
    // For lengths 4 and 3, strips give 0 1 2, 1 2 3, 4 5 6, while fans give 0 1 2, 0 2 3, 4 5 6.
    std::vector<uint32_t> vertices;
    uint32_t start = 0;
    // The stored primitive count can exceed the length array, so the smaller of the two bounds the
    // reads.
    const uint32_t count = std::min(primitives, lengths.GetCount());
    for (uint32_t p = 0; p < count; ++p) {
        const uint32_t length = lengths[p];
        // Written as k + 2 < length because length - 2 would wrap for the unsigned lengths 0 and
        // 1. Such primitives give no triangle but still move start on.
        for (uint32_t k = 0; k + 2 < length; ++k) {
            if (fan)
                vertices.insert(vertices.end(), {start, start + k + 1, start + k + 2});
            else
                vertices.insert(vertices.end(), {start + k, start + k + 1, start + k + 2});
        }
        start += length;
    }
    return vertices;
}
} // namespace

ZEF_ACTION_METHODS(XToTriangleSetAction, kToTriangleSetActionRows)

XToTriangleSetAction::~XToTriangleSetAction() = default;

ZefResult XToTriangleSetAction::SetUserObject(ZefObjectBase* object)
{
    m_UserObject = object;
    return S_OK;
}

ZefResult XToTriangleSetAction::VisitShape(XAction* action, XContainer* container)
{
    auto* self = static_cast<XToTriangleSetAction*>(action);
    auto* shape = static_cast<XShape*>(container);
    if (shape->m_Geometry == nullptr)
        return S_OK;
    // Cleared first, so that a result left from an earlier dispatch cannot be put into this shape
    // when its geometry is of a class without a handler.
    self->m_NewGeometry = nullptr;
    const ZefResult result = action->Dispatch(shape->m_Geometry);
    if (ZefFailed(result))
        return result;
    if (self->m_NewGeometry != nullptr) {
        shape->SetGeometry(self->m_NewGeometry.Get());
        self->m_NewGeometry = nullptr;
    }
    return S_OK;
}

ZefResult XToTriangleSetAction::ConvertStrips(XAction* action, XContainer* container)
{
    auto* strips = static_cast<XTriangleStripSet*>(container);
    return static_cast<XToTriangleSetAction*>(action)->BuildTriangles(
        strips, TriangleVertices(strips->m_StripLength, strips->m_PrimitiveCount, false));
}

ZefResult XToTriangleSetAction::ConvertFans(XAction* action, XContainer* container)
{
    auto* fans = static_cast<XTriangleFanSet*>(container);
    return static_cast<XToTriangleSetAction*>(action)->BuildTriangles(
        fans, TriangleVertices(fans->m_FanLength, fans->m_PrimitiveCount, true));
}

ZefResult XToTriangleSetAction::BuildTriangles(XGeoSet* source, const std::vector<uint32_t>& vertices)
{
    ZefPtr<XTriangleSet> triangles(static_cast<XTriangleSet*>(XTriangleSet::CreateObject()));
    if (triangles == nullptr)
        return E_OUTOFMEMORY;
    triangles->m_PrimitiveCount = uint32_t(vertices.size() / 3);
    XContainer* const sets[] = {source->m_CoordSet, source->m_NormalSet, source->m_ColorSet, source->m_TexCoordSet,
                                source->m_WeightSet};
    XContainer* clones[5] = {};
    std::vector<ZefPtr<XContainer>> held;
    for (int s = 0; s < 5; ++s) {
        if (sets[s] == nullptr)
            continue;
        const ZefVertexSetInfo from = ZefVertexSetKind(sets[s]);
        const uint32_t available = ZefVertexSetCount(from);
        bool fits = from.Kind != kVertexSetOther;
        // The whole vertex list is checked before anything is copied. One number out of range ends
        // the conversion with S_OK and m_NewGeometry still null, so a single unfit array keeps the
        // complete source geometry.
        for (size_t v = 0; v < vertices.size() && fits; ++v)
            fits = vertices[v] < available;
        if (!fits) {
            ZefReportErrorF("XToTriangleSetAction: a %s cannot be expanded for these primitives\r\n",
                            sets[s]->GetClass()->GetName());
            return S_OK;
        }
        ZefPtr<XContainer> clone(XContainer::Clone(sets[s]));
        if (clone == nullptr)
            return E_OUTOFMEMORY;
        const ZefVertexSetInfo to = ZefVertexSetKind(clone.Get());
        // A null from the resize counts as out of memory only when elements are needed; for an
        // empty list the result of resizing to 0 is not looked at.
        if (!vertices.empty() && ZefVertexSetResize(to, uint32_t(vertices.size())) == nullptr)
            return E_OUTOFMEMORY;
        if (vertices.empty())
            ZefVertexSetResize(to, 0);
        for (size_t v = 0; v < vertices.size(); ++v)
            if (ZefFailed(ZefVertexSetCopyElement(to, uint32_t(v), from, vertices[v])))
                return E_FAIL;
        clones[s] = clone.Get();
        // The clones array holds bare pointers, so held keeps the clones referenced until the
        // triangle set has been given them.
        held.push_back(clone);
    }
    triangles->SetCoordSet(static_cast<XCoordSet*>(clones[0]));
    triangles->SetNormalSet(static_cast<XNormalSet*>(clones[1]));
    triangles->SetColorSet(static_cast<XColorSet*>(clones[2]));
    triangles->SetTexCoordSet(static_cast<XTexCoordSet*>(clones[3]));
    triangles->SetWeightSet(static_cast<XWeightSet*>(clones[4]));
    // Stored last, after the failing paths have returned, so VisitShape cannot pick up a
    // half-filled set.
    m_NewGeometry = triangles.Get();
    return S_OK;
}

/*
 * Walks a scene graph and hands its triangles to one of two sinks: a triangle receiver or a vertex
 * builder. The matrix handler composes m_currentMatrix on the way down and puts it back on the way
 * up, and the triangle handlers apply it when they emit world-space positions to the receiver.
 * With a builder instead, StreamSet dispatches a set's own vertex sets back through the same
 * action, once to declare attributes and then once per vertex. During this, m_emitting says which
 * pass is running and m_currentVertex which element to read. Set the sink before the walk starts,
 * since the handlers choose their path by which pointer is non-null.
 */
#include "engine/scene/actions/XExtractGeometryAction.h"

#include "engine/scene/data/geometry/XIndexedTriangleSet.h"
#include "engine/scene/data/geometry/XTriangleSet.h"
#include "engine/scene/data/vertex/XColor4fSet.h"
#include "engine/scene/data/vertex/XColor4ubSet.h"
#include "engine/scene/data/vertex/XCoord3fSet.h"
#include "engine/scene/data/vertex/XIndexSet.h"
#include "engine/scene/data/vertex/XNormal3fSet.h"
#include "engine/scene/data/vertex/XTexCoord2fSet.h"
#include "engine/scene/graph/XMatrix.h"
#include "engine/scene/graph/XShape.h"

ZEF_IMPLEMENT_CLASS(XExtractGeometryAction, XAction)

namespace {
// The rows for the general vertex-set classes answer E_NOTIMPL, while each concrete format that
// can be streamed has its own handler. The null row closes the table.
const XActionMethodRow kExtractRows[] = {
    {&XMatrix::kClassGuid, &XExtractGeometryAction::ExtractMatrix, kActionModeExact, 0},
    {&XShape::kClassGuid, &XExtractGeometryAction::ExtractShape, kActionModeExact, 0},
    {&XTriangleSet::kClassGuid, &XExtractGeometryAction::ExtractTriangles, kActionModeExact, 0},
    {&XIndexedTriangleSet::kClassGuid, &XExtractGeometryAction::ExtractIndexedTriangles, kActionModeExact, 0},
    {&XIndexSet::kClassGuid, &XExtractGeometryAction::StreamIndices, kActionModeExact, 0},
    {&XCoordSet::kClassGuid, &XExtractGeometryAction::Unsupported, kActionModeExact, 0},
    {&XNormalSet::kClassGuid, &XExtractGeometryAction::Unsupported, kActionModeExact, 0},
    {&XColorSet::kClassGuid, &XExtractGeometryAction::Unsupported, kActionModeExact, 0},
    {&XTexCoordSet::kClassGuid, &XExtractGeometryAction::Unsupported, kActionModeExact, 0},
    {&XCoord3fSet::kClassGuid, &XExtractGeometryAction::StreamPositions, kActionModeExact, 0},
    {&XNormal3fSet::kClassGuid, &XExtractGeometryAction::StreamNormals, kActionModeExact, 0},
    {&XColor4fSet::kClassGuid, &XExtractGeometryAction::StreamColors, kActionModeExact, 0},
    {&XColor4ubSet::kClassGuid, &XExtractGeometryAction::StreamColorBytes, kActionModeExact, 0},
    {&XTexCoord2fSet::kClassGuid, &XExtractGeometryAction::StreamTexCoords, kActionModeExact, 0},
    {nullptr, nullptr, 0, 0},
};

// The cast is unchecked, so these handlers may be registered only for this action class or one
// derived from it.
XExtractGeometryAction* Self(XAction* action)
{
    return static_cast<XExtractGeometryAction*>(action);
}

// Null gives false, so a caller can reject an absent set and one of the wrong class in a single
// test. Derived classes are accepted.
bool IsKindOf(XContainer* object, ZefClass* cls)
{
    return object != nullptr && object->GetClass()->IsDerivedFrom(cls);
}
} // namespace
ZEF_ACTION_METHODS(XExtractGeometryAction, kExtractRows)

XExtractGeometryAction::~XExtractGeometryAction()
{
    // Only the builder holds a reference. The receiver is a plain pointer and must outlive its use
    // here.
    if (m_builder != nullptr)
        m_builder->Release();
}

// A null receiver leaves the builder in place, so clearing the receiver does not end builder mode.
ZefResult XExtractGeometryAction::SetTriangleReceiver(XTriangleReceiver* receiver)
{
    // Clearing cannot fail.
    if (receiver != nullptr)
        (void)SetVertexBuilder(nullptr);
    m_receiver = receiver;
    return S_OK;
}

ZefResult XExtractGeometryAction::SetExtractMode(uint32_t mode)
{
    m_extractMode = mode;
    return S_OK;
}

ZefResult XExtractGeometryAction::SetVertexBuilder(XVertexStreamBuilder* builder)
{
    // The new builder gains its reference before the old one loses its own, so setting the same
    // builder again cannot destroy it. Null drops the builder and leaves the receiver as it was.
    if (builder != nullptr) {
        builder->AddRef();
        m_receiver = nullptr;
    }
    XVertexStreamBuilder* old = m_builder;
    m_builder = builder;
    if (old != nullptr)
        old->Release();
    return S_OK;
}

ZefResult XExtractGeometryAction::PreApply(XContainer*)
{
    // World space starts at the node given to the walk: matrices above that node are not included.
    m_currentMatrix = XMatrix43::Identity;
    m_emitting = 0;
    m_currentVertex = 0;
    return S_OK;
}

ZefResult XExtractGeometryAction::ExtractMatrix(XAction* action, XContainer* core)
{
    XExtractGeometryAction* extract = Self(action);
    // The matrix is saved on the stack, so nested matrix cores each undo only their own step. A
    // point (1,0,0) under a translation (0,2,0) inside a translation (5,0,0) is emitted at
    // (6,2,0).
    const XMatrix43 saved = extract->m_currentMatrix;
    XMatrix43 local;
    local.Multiply(static_cast<XMatrix*>(core)->m_Matrix, saved);
    extract->m_currentMatrix = local;
    // A part's status does not end the walk here.
    (void)XAction::TraverseCurrentGroup(action, core);
    // This runs even when a part failed, because otherwise later siblings would inherit this
    // core's matrix.
    extract->m_currentMatrix = saved;
    return S_OK;
}

ZefResult XExtractGeometryAction::ExtractShape(XAction* action, XContainer* container)
{
    XExtractGeometryAction* extract = Self(action);
    auto* shape = static_cast<XShape*>(container);
    // The receiver learns the shape and its shader before the base class goes on into the shape,
    // so triangles that follow belong to the last shape begun. A builder gets no such notice.
    if (extract->m_receiver != nullptr) {
        extract->m_receiver->BeginShape(shape);
        extract->m_receiver->SetShader(shape->m_Shader);
    }
    return XAction::ApplyToShape(action, container);
}

ZefResult XExtractGeometryAction::EmitTriangle(const XVector3& a, const XVector3& b, const XVector3& c)
{
    // The receiver is given the address of x and reads three floats from it, so x, y and z must
    // lie next to each other in XVector3.
    if (m_extractMode == kExtractObject) {
        m_receiver->AddTriangle(&a.x, &b.x, &c.x);
        return S_OK;
    }
    if (m_extractMode != kExtractWorld)
        return E_FAIL;
    XVector3 world[3];
    world[0].TransformPoint(a, m_currentMatrix);
    world[1].TransformPoint(b, m_currentMatrix);
    world[2].TransformPoint(c, m_currentMatrix);
    m_receiver->AddTriangle(&world[0].x, &world[1].x, &world[2].x);
    return S_OK;
}

ZefResult XExtractGeometryAction::ExtractTriangles(XAction* action, XContainer* container)
{
    XExtractGeometryAction* extract = Self(action);
    // The receiver is tested first, and the builder is used only without one. A plain triangle set
    // has no index set, hence the null argument.
    if (extract->m_receiver == nullptr)
        return extract->m_builder != nullptr ? extract->StreamSet(static_cast<XGeoSet*>(container), nullptr)
                                             : E_NOTIMPL;
    auto* set = static_cast<XTriangleSet*>(container);
    if (!IsKindOf(set->m_CoordSet, &XCoord3fSet::sClass))
        return S_OK;
    // The loop below counts in 64 bits so that 3 * i + 2 cannot wrap for a large primitive count.
    // With 7 positions and 3 primitives, i = 0 and i = 1 emit positions 0 to 5; i = 2 would need
    // position 8, so the loop ends.
    const auto& coords = static_cast<XCoord3fSet*>(set->m_CoordSet)->m_Coord;
    // Triangles past the stored positions are not there to give.
    // A triangle the receiver refuses is left out, as a degenerate one is.
    for (uint64_t i = 0; i < set->m_PrimitiveCount && 3 * i + 2 < coords.GetCount(); ++i)
        (void)extract->EmitTriangle(coords[uint32_t(3 * i)], coords[uint32_t(3 * i + 1)], coords[uint32_t(3 * i + 2)]);
    return S_OK;
}

ZefResult XExtractGeometryAction::ExtractIndexedTriangles(XAction* action, XContainer* container)
{
    XExtractGeometryAction* extract = Self(action);
    if (extract->m_receiver == nullptr)
        return extract->m_builder != nullptr
                   ? extract->StreamSet(static_cast<XGeoSet*>(container),
                                        static_cast<XIndexedTriangleSet*>(container)->m_IndexSet)
                   : S_OK;
    auto* set = static_cast<XIndexedTriangleSet*>(container);
    if (!IsKindOf(set->m_CoordSet, &XCoord3fSet::sClass) || !IsKindOf(set->m_IndexSet, &XIndexSet::sClass))
        return S_OK;
    const auto& coords = static_cast<XCoord3fSet*>(set->m_CoordSet)->m_Coord;
    const auto& index = static_cast<XIndexSet*>(set->m_IndexSet)->m_Index;
    const uint32_t count = coords.GetCount();
    // A short index list ends the loop, but an index past the positions drops only its own
    // triangle. With 4 positions and indices 0 1 2, 2 1 9, 1 3 2, the first and third triangles
    // are emitted.
    for (uint64_t i = 0; i < set->m_PrimitiveCount && 3 * i + 2 < index.GetCount(); ++i) {
        const uint16_t a = index[uint32_t(3 * i)], b = index[uint32_t(3 * i + 1)], c = index[uint32_t(3 * i + 2)];
        if (a < count && b < count && c < count)
            (void)extract->EmitTriangle(coords[a], coords[b], coords[c]);
    }
    return S_OK;
}

ZefResult XExtractGeometryAction::StreamSet(XGeoSet* set, XContainer* indexSet)
{
    // The index set must come first: StreamIndices replaces m_currentVertex, and the sets after it
    // read the replaced value. For v = 4 and index[4] = 2, they all read element 2.
    XContainer* const sets[] = {indexSet,        set->m_CoordSet,  set->m_TexCoordSet,
                                set->m_ColorSet, set->m_NormalSet, set->m_WeightSet};
    m_builder->Begin();
    m_emitting = 0;
    for (XContainer* part : sets) {
        ZefResult result = Dispatch(part);
        if (ZefFailed(result))
            return result;
    }
    // Declarations must be complete before this switch, since from here on the same handlers give
    // values instead.
    m_emitting = 1;
    m_builder->BeginPrimitives(XVertexStreamBuilder::kTriangleList);
    const uint64_t vertices = 3 * uint64_t(set->m_PrimitiveCount);
    for (uint64_t v = 0; v < vertices; ++v) {
        // This is set afresh for each vertex because StreamIndices may have overwritten it during
        // the previous one.
        m_currentVertex = uint32_t(v);
        for (XContainer* part : sets) {
            ZefResult result = Dispatch(part);
            if (ZefFailed(result))
                return result;
        }
        m_builder->EndVertex();
    }
    m_builder->End();
    return S_OK;
}

ZefResult XExtractGeometryAction::Stream(uint32_t attribute, uint32_t components, const float* values, uint32_t count)
{
    if (m_builder == nullptr)
        return S_OK;
    // The declaring pass does not touch values, so a caller may pass null there.
    if (m_emitting == 0) {
        m_builder->DeclareAttribute(attribute, 0, components);
        return S_OK;
    }
    // A vertex past the stored values (a damaged index list) ends the set's extraction.
    if (m_currentVertex >= count)
        return E_FAIL;
    // The offset is counted in floats: vertex 5 of a three-component attribute starts at float 15.
    m_builder->SetVertexAttribute(attribute, 0, values + size_t(m_currentVertex) * components);
    return S_OK;
}

ZefResult XExtractGeometryAction::StreamIndices(XAction* action, XContainer* container)
{
    XExtractGeometryAction* extract = Self(action);
    // Indices are not an attribute, so the declaring pass has nothing to do here.
    if (extract->m_builder == nullptr || extract->m_emitting == 0)
        return S_OK;
    const auto& index = static_cast<XIndexSet*>(container)->m_Index;
    if (extract->m_currentVertex >= index.GetCount())
        return E_FAIL;
    extract->m_currentVertex = index[extract->m_currentVertex];
    return S_OK;
}

ZefResult XExtractGeometryAction::StreamPositions(XAction* action, XContainer* container)
{
    const auto& coords = static_cast<XCoord3fSet*>(container)->m_Coord;
    return Self(action)->Stream(XVertexStreamBuilder::kPosition, 3, reinterpret_cast<const float*>(coords.GetData()),
                                coords.GetCount());
}

ZefResult XExtractGeometryAction::StreamNormals(XAction* action, XContainer* container)
{
    const auto& normals = static_cast<XNormal3fSet*>(container)->m_Normal;
    return Self(action)->Stream(XVertexStreamBuilder::kNormal, 3, reinterpret_cast<const float*>(normals.GetData()),
                                normals.GetCount());
}

ZefResult XExtractGeometryAction::StreamColors(XAction* action, XContainer* container)
{
    const auto& colors = static_cast<XColor4fSet*>(container)->m_Color;
    return Self(action)->Stream(XVertexStreamBuilder::kColor, 4, reinterpret_cast<const float*>(colors.GetData()),
                                colors.GetCount());
}

ZefResult XExtractGeometryAction::StreamColorBytes(XAction* action, XContainer* container)
{
    XExtractGeometryAction* extract = Self(action);
    const auto& colors = static_cast<XColor4ubSet*>(container)->m_Color;
    // One call covers three cases: no builder gives S_OK, the declaring pass declares four
    // components, and a vertex past the colors fails because the count passed is 0.
    if (extract->m_builder == nullptr || extract->m_emitting == 0 || extract->m_currentVertex >= colors.GetCount())
        return extract->Stream(XVertexStreamBuilder::kColor, 4, nullptr, 0);
    const ZefColor4ub& c = colors[extract->m_currentVertex];
    // Bytes become floats from 0 to 1, so 51 gives 0.2 and 255 gives 1. The builder thus sees the
    // same form as from StreamColors.
    const float values[4] = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
    extract->m_builder->SetVertexAttribute(XVertexStreamBuilder::kColor, 0, values);
    return S_OK;
}

ZefResult XExtractGeometryAction::StreamTexCoords(XAction* action, XContainer* container)
{
    const auto& coords = static_cast<XTexCoord2fSet*>(container)->m_TexCoord;
    return Self(action)->Stream(XVertexStreamBuilder::kTexCoord, 2, reinterpret_cast<const float*>(coords.GetData()),
                                coords.GetCount());
}

ZefResult XExtractGeometryAction::Unsupported(XAction*, XContainer*)
{
    // The failure stops StreamSet in its declaring pass, before any vertex is given out.
    return E_NOTIMPL;
}

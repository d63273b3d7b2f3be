/*
 * Describes a collision mesh to the class system and validates its triangles after loading. Read
 * runs the base read and then CheckCounts, and a mesh that fails loses its indices.
 */
#include "engine/scene/data/game/XCollisionGeometry.h"

#include "engine/runtime/described/XValueType.h"
#include "engine/scene/data/geometry/XGeoSetChecks.h"

ZEF_IMPLEMENT_CLASS(XCollisionGeometry, XNode, .Schema = true)

ZefResult XCollisionGeometry::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD_EX(XCollisionGeometry, m_Restitution, "Restitution", XVT_Float32, 0, nullptr, nullptr), 0.0f);
    cls->Add(ZEF_FIELD_EX(XCollisionGeometry, m_Friction, "Friction", XVT_Float32, 0, nullptr, nullptr), 0.0f);
    cls->Add(ZEF_FIELD_EX(XCollisionGeometry, m_Mass, "Mass", XVT_Float32, 0, nullptr, nullptr), 0.0f);
    cls->AddMField(XFieldDescriptor{"Indices",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XCollisionGeometry, m_Indices), kFieldArray),
                                    &XVT_Uint16, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"Vertices",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XCollisionGeometry, m_Vertices), kFieldArray),
                                    &XVT_Float32, nullptr, nullptr});
    return cls->FinishSchema();
}

ZefResult XCollisionGeometry::CheckCounts() const
{
    // Integer division drops an incomplete last vertex: 11 floats give 3 vertices, so index 2
    // passes and index 3 is refused.
    const uint32_t vertices = m_Vertices.GetCount() / 3;
    const uint32_t count = m_Indices.GetCount();
    // Zero indices pass, so a node without triangles is valid.
    if (count % 3 != 0)
        return ZefReportBadSet(this, "Indices does not hold whole triangles");
    for (uint32_t i = 0; i < count; ++i)
        if (m_Indices[i] >= vertices)
            return ZefReportBadSet(this, "an index selects a vertex that does not exist");
    return S_OK;
}

ZefResult XCollisionGeometry::Read(XObjectInputStream* stream)
{
    ZefResult result = XNode::Read(stream);
    // When the base read fails, its result is returned at once and the arrays are neither checked
    // nor cleared.
    if (ZefFailed(result))
        return result;
    result = CheckCounts();
    if (ZefFailed(result)) {
        // Emptying Indices is enough to remove the triangles; Vertices stays as loaded, and the
        // failure still goes back to the caller.
        m_Indices.Edit(0, kMFieldFreeEmpty);
    }
    return result;
}

/*
 * Describes XCollisionGeometry's fields to the class system: three floats that default to 0 and
 * two arrays. Schema ends with FinishSchema and passes on its result.
 */
#include "engine/scene/XCollisionGeometry.h"

#include "engine/runtime/XValueType.h"

ZEF_IMPLEMENT_SCENE_CONTAINER(XCollisionGeometry, XNode, 0)

ZefResult XCollisionGeometry::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddFloat32Field(
        ZEF_FIELD_EX(XCollisionGeometry, m_Restitution, "Restitution", XVT_Float32, 0, nullptr, nullptr), 0.0f);
    cls->AddFloat32Field(ZEF_FIELD_EX(XCollisionGeometry, m_Friction, "Friction", XVT_Float32, 0, nullptr, nullptr),
                         0.0f);
    cls->AddFloat32Field(ZEF_FIELD_EX(XCollisionGeometry, m_Mass, "Mass", XVT_Float32, 0, nullptr, nullptr), 0.0f);
    // Elements are 16 bits wide, so an index can be at most 65,535.
    cls->AddMField(XFieldDescriptor{"Indices",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XCollisionGeometry, m_Indices), kFieldArray),
                                    &XVT_Uint16, nullptr, nullptr});
    // The element type is a single float, not a three-component coordinate, so the array's count
    // is in floats.
    cls->AddMField(XFieldDescriptor{"Vertices",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XCollisionGeometry, m_Vertices), kFieldArray),
                                    &XVT_Float32, nullptr, nullptr});
    return cls->FinishSchema();
}

/*
 * Describes three array fields to the class system and checks the loaded references. Read lets the
 * base class load the record first and then tests the class of the geometry references, since
 * there is nothing to test before loading.
 */
#include "engine/scene/data/game/XCollisionData.h"

#include "engine/runtime/described/XValueType.h"

namespace {
// Names the class that Geom entries refer to; the descriptor below takes its address, so it has
// static lifetime.
const XContainerRefInfo kGeomRef = {"XCollisionGeometry", {nullptr, nullptr}};
} // namespace

ZEF_IMPLEMENT_CLASS(XCollisionData, XContainer, .Schema = true)

ZefResult XCollisionData::Schema(XContainerClass* cls)
{
    cls->AddMField(XFieldDescriptor{"SphereCentres",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XCollisionData, m_SphereCentres), kFieldArray),
                                    &XVT_Coord3f, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"SphereRadii",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XCollisionData, m_SphereRadii), kFieldArray),
                                    &XVT_Float32, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"Geom", ZefFieldWord(ZEF_FIELD_OFFSET(XCollisionData, m_Geom), kFieldArray),
                                    &XVT_Container, &kGeomRef, nullptr});
    return cls->FinishSchema();
}

ZefResult XCollisionData::Read(XObjectInputStream* stream)
{
    ZefResult result = XContainer::Read(stream);
    if (ZefFailed(result))
        return result;
    // Whatever failure the check reports, the caller sees E_NOINTERFACE; otherwise the base class
    // result is passed on.
    if (ZefFailed(ZefCheckReferenceArray(m_Geom, XCollisionGeometry::sClass, "Geom")))
        result = E_NOINTERFACE;
    return result;
}

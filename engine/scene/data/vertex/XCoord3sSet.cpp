/*
 * Publishes the 16-bit Coord array and supplies the base Decode that scaled subclasses override.
 */
#include "engine/scene/data/vertex/XCoord3sSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XCoord3sSet, XCoordSet, .Schema = true)

ZefResult XCoord3sSet::Schema(XContainerClass* cls)
{
    cls->AddMField(XFieldDescriptor{"Coord", ZefFieldWord(ZEF_FIELD_OFFSET(XCoord3sSet, m_Coord), kFieldArray),
                                    &XVT_Coord3s, nullptr, nullptr});
    return cls->FinishSchema();
}

// The conversion to float is exact for 16-bit values; i is not checked here.
XVector3 XCoord3sSet::Decode(uint32_t i) const
{
    const ZefVec3s& s = m_Coord[i];
    return XVector3{float(s.x), float(s.y), float(s.z)};
}

/*
 * Registers the float position set; its schema publishes the Coord array, with XVT_Coord3f
 * describing each XVector3 element.
 */
#include "engine/scene/data/vertex/XCoord3fSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XCoord3fSet, XCoordSet, .Schema = true)

ZefResult XCoord3fSet::Schema(XContainerClass* cls)
{
    cls->AddMField(XFieldDescriptor{"Coord", ZefFieldWord(ZEF_FIELD_OFFSET(XCoord3fSet, m_Coord), kFieldArray),
                                    &XVT_Coord3f, nullptr, nullptr});
    return cls->FinishSchema();
}

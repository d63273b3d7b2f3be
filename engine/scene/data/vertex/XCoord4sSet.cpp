/*
 * Registers the four-component 16-bit position set; its schema publishes the Coord array with
 * XVT_Coord4s as element type.
 */
#include "engine/scene/data/vertex/XCoord4sSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XCoord4sSet, XCoordSet, .Schema = true)

ZefResult XCoord4sSet::Schema(XContainerClass* cls)
{
    cls->AddMField(XFieldDescriptor{"Coord", ZefFieldWord(ZEF_FIELD_OFFSET(XCoord4sSet, m_Coord), kFieldArray),
                                    &XVT_Coord4s, nullptr, nullptr});
    return cls->FinishSchema();
}

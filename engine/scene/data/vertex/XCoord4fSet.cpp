/*
 * Registers the four-float position set with two arrays of the same element type.
 */
#include "engine/scene/data/vertex/XCoord4fSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XCoord4fSet, XCoordSet, .Schema = true)

ZefResult XCoord4fSet::Schema(XContainerClass* cls)
{
    cls->AddMField(XFieldDescriptor{"Coord", ZefFieldWord(ZEF_FIELD_OFFSET(XCoord4fSet, m_Coord), kFieldArray),
                                    &XVT_Coord4f, nullptr, nullptr});
    // The transient flag is what keeps Skinned out of stored data, while Coord above is stored.
    cls->AddMField(XFieldDescriptor{
        "Skinned", ZefFieldWord(ZEF_FIELD_OFFSET(XCoord4fSet, m_Skinned), kFieldArray | kFieldTransient), &XVT_Coord4f,
        nullptr, nullptr});
    return cls->FinishSchema();
}

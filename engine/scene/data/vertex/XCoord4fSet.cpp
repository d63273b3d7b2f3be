#include "engine/scene/data/vertex/XCoord4fSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XCoord4fSet, XCoordSet, .Initialise = &XCoord4fSet::Schema)

ZefResult XCoord4fSet::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddMField(XFieldDescriptor{"Coord", ZefFieldWord(ZEF_FIELD_OFFSET(XCoord4fSet, m_Coord), kFieldArray),
                                    &XVT_Coord4f, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{
        "Skinned", ZefFieldWord(ZEF_FIELD_OFFSET(XCoord4fSet, m_Skinned), kFieldArray | kFieldTransient), &XVT_Coord4f,
        nullptr, nullptr});
    return cls->FinishSchema();
}

#include "engine/scene/data/vertex/XNgcSkinCoordSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XNgcSkinCoordSet, XCoordSet, .Initialise = &XNgcSkinCoordSet::Schema)

ZefResult XNgcSkinCoordSet::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddMField(XFieldDescriptor{"Coord", ZefFieldWord(ZEF_FIELD_OFFSET(XNgcSkinCoordSet, m_Coord), kFieldArray),
                                    &XVT_Float32, nullptr, nullptr});
    return cls->FinishSchema();
}

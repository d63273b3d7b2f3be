#include "engine/scene/data/vertex/XCoord3fSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XCoord3fSet, XCoordSet, .Initialise = &XCoord3fSet::Schema)

ZefResult XCoord3fSet::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddMField(XFieldDescriptor{"Coord", ZefFieldWord(ZEF_FIELD_OFFSET(XCoord3fSet, m_Coord), kFieldArray),
                                    &XVT_Coord3f, nullptr, nullptr});
    return cls->FinishSchema();
}

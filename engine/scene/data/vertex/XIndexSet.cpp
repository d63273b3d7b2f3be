#include "engine/scene/data/vertex/XIndexSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XIndexSet, XIndexArray, .Initialise = &XIndexSet::Schema)

ZefResult XIndexSet::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddMField(XFieldDescriptor{"Index", ZefFieldWord(ZEF_FIELD_OFFSET(XIndexSet, m_Index), kFieldArray),
                                    &XVT_Uint16, nullptr, nullptr});
    return cls->FinishSchema();
}

#include "engine/scene/data/vertex/XIndexSet8.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XIndexSet8, XIndexArray, .Initialise = &XIndexSet8::Schema)

ZefResult XIndexSet8::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddMField(XFieldDescriptor{"Index", ZefFieldWord(ZEF_FIELD_OFFSET(XIndexSet8, m_Index), kFieldArray),
                                    &XVT_Uint8, nullptr, nullptr});
    return cls->FinishSchema();
}

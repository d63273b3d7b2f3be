#include "engine/scene/data/vertex/XColor4fSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XColor4fSet, XColorSet, .Initialise = &XColor4fSet::Schema)

ZefResult XColor4fSet::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddMField(XFieldDescriptor{"Color", ZefFieldWord(ZEF_FIELD_OFFSET(XColor4fSet, m_Color), kFieldArray),
                                    &XVT_Color4f, nullptr, nullptr});
    return cls->FinishSchema();
}

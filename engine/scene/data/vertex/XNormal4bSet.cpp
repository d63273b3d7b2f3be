#include "engine/scene/data/vertex/XNormal4bSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XNormal4bSet, XNormalSet, .Initialise = &XNormal4bSet::Schema)

ZefResult XNormal4bSet::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddMField(XFieldDescriptor{"Normal", ZefFieldWord(ZEF_FIELD_OFFSET(XNormal4bSet, m_Normal), kFieldArray),
                                    &XVT_Normal4b, nullptr, nullptr});
    return cls->FinishSchema();
}

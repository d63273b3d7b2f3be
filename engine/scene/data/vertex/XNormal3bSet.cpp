#include "engine/scene/data/vertex/XNormal3bSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XNormal3bSet, XNormalSet, .Initialise = &XNormal3bSet::Schema)

ZefResult XNormal3bSet::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddMField(XFieldDescriptor{"Normal", ZefFieldWord(ZEF_FIELD_OFFSET(XNormal3bSet, m_Normal), kFieldArray),
                                    &XVT_Normal3b, nullptr, nullptr});
    return cls->FinishSchema();
}

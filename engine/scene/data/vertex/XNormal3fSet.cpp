#include "engine/scene/data/vertex/XNormal3fSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XNormal3fSet, XNormalSet, .Initialise = &XNormal3fSet::Schema)

ZefResult XNormal3fSet::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddMField(XFieldDescriptor{"Normal", ZefFieldWord(ZEF_FIELD_OFFSET(XNormal3fSet, m_Normal), kFieldArray),
                                    &XVT_Normal3f, nullptr, nullptr});
    return cls->FinishSchema();
}

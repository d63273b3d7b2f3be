/*
 * Registers the four-component byte normal set; its schema publishes the Normal array with
 * XVT_Normal4b describing each ZefVec4b element.
 */
#include "engine/scene/data/vertex/XNormal4bSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XNormal4bSet, XNormalSet, .Schema = true)

ZefResult XNormal4bSet::Schema(XContainerClass* cls)
{
    cls->AddMField(XFieldDescriptor{"Normal", ZefFieldWord(ZEF_FIELD_OFFSET(XNormal4bSet, m_Normal), kFieldArray),
                                    &XVT_Normal4b, nullptr, nullptr});
    return cls->FinishSchema();
}

/*
 * Registers the float normal set; its schema publishes the Normal array, with XVT_Normal3f
 * describing each XVector3 element it holds.
 */
#include "engine/scene/data/vertex/XNormal3fSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XNormal3fSet, XNormalSet, .Schema = true)

ZefResult XNormal3fSet::Schema(XContainerClass* cls)
{
    cls->AddMField(XFieldDescriptor{"Normal", ZefFieldWord(ZEF_FIELD_OFFSET(XNormal3fSet, m_Normal), kFieldArray),
                                    &XVT_Normal3f, nullptr, nullptr});
    return cls->FinishSchema();
}

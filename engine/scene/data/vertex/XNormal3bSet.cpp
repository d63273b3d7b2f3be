/*
 * Registers the signed-byte normal set under XNormalSet; its schema publishes the Normal array
 * with XVT_Normal3b as the element type.
 */
#include "engine/scene/data/vertex/XNormal3bSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XNormal3bSet, XNormalSet, .Schema = true)

ZefResult XNormal3bSet::Schema(XContainerClass* cls)
{
    cls->AddMField(XFieldDescriptor{"Normal", ZefFieldWord(ZEF_FIELD_OFFSET(XNormal3bSet, m_Normal), kFieldArray),
                                    &XVT_Normal3b, nullptr, nullptr});
    return cls->FinishSchema();
}

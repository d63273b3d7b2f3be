/*
 * Registers the four-component float normal set; its schema publishes the Normal array with
 * XVT_Normal4f describing each ZefVec4f element.
 */
#include "engine/scene/data/vertex/XNormal4fSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XNormal4fSet, XNormalSet, .Schema = true)

ZefResult XNormal4fSet::Schema(XContainerClass* cls)
{
    cls->AddMField(XFieldDescriptor{"Normal", ZefFieldWord(ZEF_FIELD_OFFSET(XNormal4fSet, m_Normal), kFieldArray),
                                    &XVT_Normal4f, nullptr, nullptr});
    return cls->FinishSchema();
}

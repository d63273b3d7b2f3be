/*
 * Registers the 16-bit normal set and publishes its Normal array, which the fixed-point subclass
 * inherits and decodes to floats.
 */
#include "engine/scene/data/vertex/XNormal3sSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XNormal3sSet, XNormalSet, .Schema = true)

ZefResult XNormal3sSet::Schema(XContainerClass* cls)
{
    cls->AddMField(XFieldDescriptor{"Normal", ZefFieldWord(ZEF_FIELD_OFFSET(XNormal3sSet, m_Normal), kFieldArray),
                                    &XVT_Normal3s, nullptr, nullptr});
    return cls->FinishSchema();
}

/*
 * Registers the float colour set under XColorSet; its schema publishes the Color array with
 * XVT_Color4f as the element type.
 */
#include "engine/scene/data/vertex/XColor4fSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XColor4fSet, XColorSet, .Schema = true)

ZefResult XColor4fSet::Schema(XContainerClass* cls)
{
    cls->AddMField(XFieldDescriptor{"Color", ZefFieldWord(ZEF_FIELD_OFFSET(XColor4fSet, m_Color), kFieldArray),
                                    &XVT_Color4f, nullptr, nullptr});
    return cls->FinishSchema();
}

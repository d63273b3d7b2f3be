/*
 * Registers the byte colour set and publishes its Color array, whose ZefColor4ub elements are
 * described to the schema by XVT_Color4ub.
 */
#include "engine/scene/data/vertex/XColor4ubSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XColor4ubSet, XColorSet, .Schema = true)

ZefResult XColor4ubSet::Schema(XContainerClass* cls)
{
    cls->AddMField(XFieldDescriptor{"Color", ZefFieldWord(ZEF_FIELD_OFFSET(XColor4ubSet, m_Color), kFieldArray),
                                    &XVT_Color4ub, nullptr, nullptr});
    return cls->FinishSchema();
}

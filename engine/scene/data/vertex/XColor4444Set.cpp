/*
 * Registers the packed 16-bit colour set and describes its Color array to the class system, one
 * uint16_t per array entry.
 */
#include "engine/scene/data/vertex/XColor4444Set.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XColor4444Set, XColorSet, .Schema = true)

ZefResult XColor4444Set::Schema(XContainerClass* cls)
{
    cls->AddMField(XFieldDescriptor{"Color", ZefFieldWord(ZEF_FIELD_OFFSET(XColor4444Set, m_Color), kFieldArray),
                                    &XVT_Color4444, nullptr, nullptr});
    return cls->FinishSchema();
}

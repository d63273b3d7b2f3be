/*
 * Registers the 8-bit index set, which differs from XIndexSet in its element type: one entry
 * reaches at most vertex 255.
 */
#include "engine/scene/data/vertex/XIndexSet8.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XIndexSet8, XIndexArray, .Schema = true)

ZefResult XIndexSet8::Schema(XContainerClass* cls)
{
    cls->AddMField(XFieldDescriptor{"Index", ZefFieldWord(ZEF_FIELD_OFFSET(XIndexSet8, m_Index), kFieldArray),
                                    &XVT_Uint8, nullptr, nullptr});
    return cls->FinishSchema();
}

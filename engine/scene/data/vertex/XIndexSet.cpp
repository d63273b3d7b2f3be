/*
 * Registers the 16-bit index set; Index is added to the handle field that XIndexArray already
 * describes for its subclasses.
 */
#include "engine/scene/data/vertex/XIndexSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XIndexSet, XIndexArray, .Schema = true)

ZefResult XIndexSet::Schema(XContainerClass* cls)
{
    cls->AddMField(XFieldDescriptor{"Index", ZefFieldWord(ZEF_FIELD_OFFSET(XIndexSet, m_Index), kFieldArray),
                                    &XVT_Uint16, nullptr, nullptr});
    return cls->FinishSchema();
}

/*
 * Registers the index root, whose one field is a run-time handle, marked transient so that it
 * stays out of files.
 */
#include "engine/scene/data/vertex/XIndexArray.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XIndexArray, XContainer, .Schema = true)

ZefResult XIndexArray::Schema(XContainerClass* cls)
{
    cls->Add(
        ZEF_FIELD_EX(XIndexArray, m_IndexAPIHandle, "IndexAPIHandle", XVT_Uint32, kFieldTransient, nullptr, nullptr),
        0);
    return cls->FinishSchema();
}

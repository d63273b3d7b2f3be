/*
 * Registers the list class and appends entries to its described pointer array, growing it by one
 * each time.
 */
#include "engine/scene/display/XDisplayList.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XDisplayList, XContainer, .Schema = true)

ZefResult XDisplayList::Schema(XContainerClass* cls)
{
    cls->AddMField(ZEF_MFIELD(XDisplayList, m_Children, "Children", XVT_Pointer));
    return cls->FinishSchema();
}

ZefResult XDisplayList::Append(XContainer* container)
{
    const uint32_t count = m_Children.GetCount();
    // The old count is also the new entry's index, so it is read before the array grows.
    XDisplayListEntry* entries = m_Children.Edit(count + 1);
    if (entries == nullptr)
        return E_OUTOFMEMORY;
    entries[count].Container = container;
    return S_OK;
}

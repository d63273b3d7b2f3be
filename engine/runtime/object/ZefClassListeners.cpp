/*
 * Keeps two sets of observers of class objects and passes class events on to them. Plain listeners
 * carry their own links in a circular list, so adding one allocates nothing; listener objects sit
 * in an array guarded by a mutex. An initialised class is announced to the array first and then to
 * the global list, a removed class to the array alone.
 */
#include "engine/runtime/object/ZefClassListeners.h"

#include "engine/runtime/object/ZefRefArray.h"

#include <mutex>

void ZefListenerList::Construct()
{
    // An empty list is the anchor linked to itself, which spares Add and Remove a special case for
    // the first or last listener.
    m_anchor.m_next = &m_anchor;
    m_anchor.m_prev = &m_anchor;
}

void ZefListenerList::Add(ZefListener* listener)
{
    if (!listener)
        return;
    Lock();
    // A null m_next marks an unlinked listener, so adding one twice keeps its first position.
    if (!listener->m_next) {
        listener->m_prev = m_anchor.m_prev;
        listener->m_next = &m_anchor;
        m_anchor.m_prev->m_next = listener;
        m_anchor.m_prev = listener;
    }
    Unlock();
}

void ZefListenerList::Remove(ZefListener* listener)
{
    if (!listener)
        return;
    Lock();
    if (listener->m_next) {
        listener->m_prev->m_next = listener->m_next;
        listener->m_next->m_prev = listener->m_prev;
        // Nulling the links lets the listener be added again and turns a second Remove into a
        // no-op.
        listener->m_next = listener->m_prev = nullptr;
    }
    Unlock();
}

void ZefListenerList::Clear()
{
    Lock();
    ZefListener* l = m_anchor.m_next;
    while (l && l != &m_anchor) {
        ZefListener* next = l->m_next;
        l->m_next = l->m_prev = nullptr;
        l = next;
    }
    m_anchor.m_next = m_anchor.m_prev = &m_anchor;
    Unlock();
}

void ZefListenerList::NotifyAll(ZefClass* cls)
{
    for (ZefListener* l = m_anchor.m_next; l && l != &m_anchor;) {
        ZefListener* next = l->m_next; // a listener may remove itself
        l->Notify(cls);
        l = next;
    }
}

namespace {
ZefRefArray& ListenerArray()
{
    // Built on first call, so it is ready even for callers running during static initialisation.
    static ZefRefArray array;
    return array;
}
std::recursive_mutex sArrayLock;
} // namespace

ZefListenerList& ZefGetClassListenerList()
{
    static ZefListenerList list;
    return list;
}

void ZefClearClassListenerList()
{
    ZefGetClassListenerList().Clear();
}

ZefResult ZefAddClassListener(XClassListener* listener)
{
    if (!listener)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(sArrayLock);
    return ListenerArray().Append(listener) ? S_OK : E_OUTOFMEMORY;
}

ZefResult ZefRemoveClassListener(XClassListener* listener)
{
    std::lock_guard<std::recursive_mutex> lock(sArrayLock);
    return ListenerArray().Remove(listener) ? S_OK : E_FAIL;
}

void ZefClearClassListeners()
{
    std::lock_guard<std::recursive_mutex> lock(sArrayLock);
    ListenerArray().Clear();
}

static void NotifyArray(ZefClass* cls, bool initialised)
{
    // Copy first: a listener may add or remove listeners while being told.
    ZefRefArray copy;
    {
        std::lock_guard<std::recursive_mutex> lock(sArrayLock);
        if (ListenerArray().GetCount() == 0)
            return;
        (void)copy.Assign(ListenerArray());
    }
    // The lock is released by now, so callbacks do not hold up other threads that use the array.
    for (int i = 0; i < copy.GetCount(); ++i) {
        auto* listener = static_cast<XClassListener*>(copy.At(i));
        if (initialised)
            listener->ClassInitialised(cls);
        else
            listener->ClassRemoved(cls);
    }
}

void ZefNotifyClassInitialised(ZefClass* cls)
{
    NotifyArray(cls, true);
    ZefGetClassListenerList().NotifyAll(cls);
}

void ZefNotifyClassRemoved(ZefClass* cls)
{
    NotifyArray(cls, false);
}

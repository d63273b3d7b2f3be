/*
 * Keeps listeners in a vector in the order added, duplicates included; edits by key and
 * notification scan it from the front.
 */
#include "engine/runtime/described/XContainerClassListeners.h"

void XContainerListenerList::Add(const XContainerListener& listener)
{
    m_listeners.push_back(listener);
}

bool XContainerListenerList::Remove(const XContainerListener& listener)
{
    for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it) {
        if (it->Key == listener.Key && it->Function == listener.Function && it->Object == listener.Object) {
            m_listeners.erase(it);
            return true;
        }
    }
    return false;
}

uint32_t XContainerListenerList::RemoveByKey(uintptr_t key)
{
    uint32_t removed = 0;
    for (auto it = m_listeners.begin(); it != m_listeners.end();) {
        if (it->Key == key) {
            // erase hands back the element after the removed one, so only the other branch steps
            // forward.
            it = m_listeners.erase(it);
            ++removed;
        } else
            ++it;
    }
    return removed;
}

uint32_t XContainerListenerList::CloneByKey(uintptr_t key, uintptr_t newKey)
{
    // Fixed before appending: were newKey equal to key, a live size would make the loop chase its
    // own copies forever.
    size_t n = m_listeners.size();
    uint32_t cloned = 0;
    for (size_t i = 0; i < n; ++i) {
        if (m_listeners[i].Key == key) {
            XContainerListener copy = m_listeners[i];
            copy.Key = newKey;
            m_listeners.push_back(copy);
            ++cloned;
        }
    }
    return cloned;
}

void XContainerListenerList::NotifyAll(uint32_t argument) const
{
    // A listener removed during the round is still called; one added waits for the next.
    std::vector<XContainerListener> snapshot = m_listeners;
    for (const XContainerListener& l : snapshot)
        if (l.Function != nullptr)
            l.Function(l.Object, argument);
}

XContainerClassListenerLists& ZefGetContainerClassListeners()
{
    static XContainerClassListenerLists lists;
    return lists;
}

#pragma once
// Who hears about container classes. List 1 (Renumbered) is told, with no argument, after
// container-class ids have moved; list 2 (Initialised) is told, with the class's
// container-class id, when a container class has been initialised. The action dispatch
// listens on both to rebuild its tables. Main thread only.
#include <cstddef>
#include <cstdint>
#include <vector>

// Telling a listener calls Function(Object, argument).
using XContainerListenerFunc = void (*)(void* object, uint32_t argument);

struct XContainerListener
{
    uintptr_t Key;
    XContainerListenerFunc Function;
    void* Object;
};

class XContainerListenerList
{
public:
    void Add(const XContainerListener& listener);
    // Removes the first listener equal to this one; false when absent.
    bool Remove(const XContainerListener& listener);
    // Removes every listener with this key; returns how many went.
    uint32_t RemoveByKey(uintptr_t key);
    // Appends a copy, under the new key, of every listener whose key matches.
    uint32_t CloneByKey(uintptr_t key, uintptr_t newKey);
    void Clear() { m_listeners.clear(); }
    uint32_t GetCount() const { return uint32_t(m_listeners.size()); }
    // Tells every listener in the order they were added (a snapshot, so listeners may edit the list).
    void NotifyAll(uint32_t argument) const;

private:
    std::vector<XContainerListener> m_listeners;
};

struct XContainerClassListenerLists
{
    XContainerListenerList Renumbered;  // list 1
    XContainerListenerList Initialised; // list 2
};

// The two lists, made on first use.
XContainerClassListenerLists& ZefGetContainerClassListeners();

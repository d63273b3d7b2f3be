#pragma once
// ZefRefArray: growable array of reference-counted object pointers. It AddRefs what it stores,
// Releases what it drops and grows in doubling steps (4, 8, 16, ... elements). At most
// kMaxCount elements; growth past that is refused. Not locked: each array has one owner.
#include "engine/runtime/base/XUnknown.h"

#include <cstdint>

class ZefRefArray
{
public:
    static constexpr int kMaxCount = 65535;

    ZefRefArray() { Init(); }
    ZefRefArray(const ZefRefArray& other);
    ZefRefArray& operator=(const ZefRefArray& other);
    ~ZefRefArray() { Clear(); }

    void Init();
    void CopyConstruct(const ZefRefArray& other);
    ZefResult Assign(const ZefRefArray& other);
    void Clear();
    // Grows (new slots null) or shrinks (dropped elements released) to n elements.
    ZefResult SetSize(int n);
    // Makes room for n elements, rounding up to the growth step, which then doubles.
    ZefResult Reserve(int n);
    // Stores object (AddRef'd) at position, moving the rest up; returns the slot, or null when full.
    XUnknown** Insert(int position, XUnknown* object);
    XUnknown** Append(XUnknown* object)
    {
        // With room left an append only stores and counts; growing takes the general path.
        if (m_count >= m_capacity)
            return Insert(m_count, object);
        XUnknown** slot = &m_items[m_count];
        *slot = object;
        if (object)
            object->AddRef();
        ++m_count;
        return slot;
    }
    // Releases [first, last), moves the rest down; returns first.
    int EraseRange(int first, int last);
    // Removes the first slot holding object; true when found.
    bool Remove(XUnknown* object);

    int GetCount() const { return m_count; }
    int GetCapacity() const { return m_capacity; }
    // 0 stands for 65,536.
    int GetGrowthStep() const { return m_step; }
    XUnknown* At(int i) const { return i >= 0 && i < m_count ? m_items[i] : nullptr; }
    XUnknown* const* Items() const { return m_items; }

    // Releases every element of a storage block and frees it.
    static void FreeItems(XUnknown** items);

private:
    int32_t m_count;
    uint16_t m_capacity;
    uint16_t m_step;
    XUnknown** m_items;
};

// AddRefs the object in source (when set), Releases the one in target (when set), stores it.
void ZefRefAssign(XUnknown* const* source, XUnknown** target);

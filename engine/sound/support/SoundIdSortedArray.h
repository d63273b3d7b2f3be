#pragma once
// The system's bank arrays: elements kept ascending by their id (T::Id()), found by binary search,
// growing by 16 zeroed entries. The array holds the elements but does not own them.
#include "engine/sound/support/SoundMemory.h"

#include <cstdint>
#include <cstring>

template <class T> class SoundIdSortedArray
{
public:
    SoundIdSortedArray() = default;
    ~SoundIdSortedArray() { SoundFree(m_items); }
    SoundIdSortedArray(const SoundIdSortedArray&) = delete;
    SoundIdSortedArray& operator=(const SoundIdSortedArray&) = delete;

    int32_t Count() const { return m_count; }
    T* At(int32_t index) const { return index >= 0 && index < m_count ? m_items[index] : nullptr; }

    // The index of id, or where it would be inserted; -1 for an empty array.
    int32_t Search(int32_t id) const
    {
        if (m_count == 0)
            return -1;
        if (m_items[m_count - 1]->Id() < id)
            return m_count;
        int32_t lo = 0;
        int32_t hi = m_count - 1;
        while (hi >= lo) {
            int32_t mid = lo + (hi - lo) / 2;
            int32_t midId = m_items[mid]->Id();
            if (midId == id)
                return mid;
            if (id < midId)
                hi = mid - 1;
            else
                lo = mid + 1;
        }
        return lo;
    }
    T* Find(int32_t id) const
    {
        int32_t at = Search(id);
        return at >= 0 && at < m_count && m_items[at]->Id() == id ? m_items[at] : nullptr;
    }
    // Inserts in id order; an element with the same id is replaced and answered through replaced.
    // False when the array could not grow.
    bool Insert(T* item, T** replaced = nullptr)
    {
        if (replaced)
            *replaced = nullptr;
        int32_t at = Search(item->Id());
        if (at < 0)
            at = 0;
        if (at < m_count && m_items[at]->Id() == item->Id()) {
            if (replaced)
                *replaced = m_items[at];
            m_items[at] = item;
            return true;
        }
        if (m_count == m_capacity) {
            if (m_capacity > INT32_MAX - 16)
                return false;
            int32_t capacity = m_capacity + 16;
            auto** items = static_cast<T**>(SoundAlloc(sizeof(T*) * size_t(capacity)));
            if (!items)
                return false;
            std::memset(items, 0, sizeof(T*) * size_t(capacity));
            if (m_count > 0)
                std::memcpy(items, m_items, sizeof(T*) * size_t(m_count));
            SoundFree(m_items);
            m_items = items;
            m_capacity = capacity;
        }
        std::memmove(m_items + at + 1, m_items + at, sizeof(T*) * size_t(m_count - at));
        m_items[at] = item;
        ++m_count;
        return true;
    }
    void RemoveAt(int32_t index)
    {
        if (index < 0 || index >= m_count)
            return;
        std::memmove(m_items + index, m_items + index + 1, sizeof(T*) * size_t(m_count - index - 1));
        m_items[--m_count] = nullptr;
    }
    void Clear()
    {
        SoundFree(m_items);
        m_items = nullptr;
        m_count = 0;
        m_capacity = 0;
    }

private:
    int32_t m_count = 0;
    int32_t m_capacity = 0;
    T** m_items = nullptr;
};

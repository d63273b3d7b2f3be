/*
 * Keeps pointers packed in insertion order in a block that is replaced by a larger one when full.
 * Removal shifts the tail down and destroys nothing; destruction of owned elements happens in
 * Clear, which the destructor also runs.
 */
#include "engine/sound/support/SoundPointerArray.h"

#include "engine/sound/support/SoundMemory.h"

#include <cstring>

// A step of zero or less would make no room, so it becomes 16.
SoundPointerArray::SoundPointerArray(int32_t growth, DestroyFn destroyOwned)
    : m_destroy(destroyOwned), m_growth(growth > 0 ? growth : 16)
{
}

bool SoundPointerArray::Append(void* element)
{
    if (m_count == m_capacity) {
        // Tested before the addition, which would otherwise overflow int32_t.
        if (m_capacity > INT32_MAX - m_growth)
            return false;
        int32_t capacity = m_capacity + m_growth;
        auto** items = static_cast<void**>(SoundAlloc(sizeof(void*) * size_t(capacity)));
        if (!items)
            return false;
        std::memset(items, 0, sizeof(void*) * size_t(capacity));
        if (m_count > 0)
            std::memcpy(items, m_items, sizeof(void*) * size_t(m_count));
        // The old block goes only after the copy, so a failed allocation leaves the array as it
        // was.
        SoundFree(m_items);
        m_items = items;
        m_capacity = capacity;
    }
    m_items[m_count++] = element;
    return true;
}

void SoundPointerArray::RemoveAt(int32_t index)
{
    if (index < 0 || index >= m_count)
        return;
    std::memmove(m_items + index, m_items + index + 1, sizeof(void*) * size_t(m_count - index - 1));
    m_items[--m_count] = nullptr;
}

int32_t SoundPointerArray::IndexOf(const void* element) const
{
    for (int32_t i = 0; i < m_count; ++i)
        if (m_items[i] == element)
            return i;
    return -1;
}

void SoundPointerArray::Clear()
{
    if (m_destroy)
        for (int32_t i = 0; i < m_count; ++i)
            if (m_items[i])
                m_destroy(m_items[i]);
    SoundFree(m_items);
    m_items = nullptr;
    m_count = 0;
    m_capacity = 0;
}

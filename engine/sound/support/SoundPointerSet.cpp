/*
 * Stores members in slots that may have gaps, so lookups scan the whole capacity and not just the
 * member count. MemberAt remembers the last rank and slot it answered, and a walk in rising rank
 * continues from there. Insert, Remove and Clear drop that memory when they change the set.
 */
#include "engine/sound/support/SoundPointerSet.h"

#include "engine/sound/support/SoundMemory.h"

#include <cstring>

SoundPointerSet::SoundPointerSet(int32_t growth) : m_growth(growth > 0 ? growth : 16) {}

SoundPointerSet::~SoundPointerSet()
{
    SoundFree(m_slots);
}

bool SoundPointerSet::Insert(void* element)
{
    if (!element)
        return false;
    if (Contains(element))
        return true;
    // Filling a gap shifts later ranks: with slots A, empty, C, the cursor may hold rank 1 at slot
    // 2, but a new member in slot 1 takes rank 1.
    m_cursorRank = -1;
    for (int32_t i = 0; i < m_capacity; ++i)
        if (!m_slots[i]) {
            m_slots[i] = element;
            ++m_count;
            return true;
        }
    if (m_capacity > INT32_MAX - m_growth)
        return false;
    int32_t capacity = m_capacity + m_growth;
    auto** slots = static_cast<void**>(SoundAlloc(sizeof(void*) * size_t(capacity)));
    if (!slots)
        return false;
    std::memset(slots, 0, sizeof(void*) * size_t(capacity));
    if (m_capacity > 0)
        std::memcpy(slots, m_slots, sizeof(void*) * size_t(m_capacity));
    SoundFree(m_slots);
    m_slots = slots;
    // The old capacity is the index of the first new slot, so it must be used before m_capacity is
    // updated.
    m_slots[m_capacity] = element;
    m_capacity = capacity;
    ++m_count;
    return true;
}

bool SoundPointerSet::Remove(const void* element)
{
    // Empty slots hold null, so a null argument must be refused or it would match a gap and lower
    // the count.
    for (int32_t i = 0; i < m_capacity; ++i)
        if (m_slots[i] == element && element) {
            m_slots[i] = nullptr;
            --m_count;
            m_cursorRank = -1;
            return true;
        }
    return false;
}

bool SoundPointerSet::Contains(const void* element) const
{
    for (int32_t i = 0; i < m_capacity; ++i)
        if (m_slots[i] == element && element)
            return true;
    return false;
}

void SoundPointerSet::Clear()
{
    SoundFree(m_slots);
    m_slots = nullptr;
    m_capacity = 0;
    m_count = 0;
    m_cursorRank = -1;
}

void* SoundPointerSet::MemberAt(int32_t rank)
{
    if (rank < 0 || rank >= m_count)
        return nullptr;
    int32_t at = 0;
    int32_t slot = 0;
    // The walk only goes forward, so a rank below the cursor starts again from slot 0.
    if (m_cursorRank >= 0 && m_cursorRank <= rank) {
        at = m_cursorRank;
        slot = m_cursorSlot;
    } else {
        // This scan needs no bound: rank is below m_count, so a filled slot lies ahead.
        while (!m_slots[slot])
            ++slot;
    }
    while (at < rank) {
        ++slot;
        while (!m_slots[slot])
            ++slot;
        ++at;
    }
    m_cursorRank = at;
    m_cursorSlot = slot;
    return m_slots[slot];
}

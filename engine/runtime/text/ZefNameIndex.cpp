#include "engine/runtime/text/ZefNameIndex.h"

#include <cstring>
#include <type_traits>

void ZefNameIndex::Reset(uint32_t slotCount)
{
    uint64_t capacity = 16;
    while (capacity < 2ull * slotCount)
        capacity <<= 1;
    m_Entries.assign(size_t(capacity), Entry{0, kNone});
    m_Mask = uint32_t(capacity - 1);
    m_Count = 0;
}

void ZefNameIndex::Clear()
{
    // Removing shifts the entries after a hole back: an index without names is empty already.
    if (m_Count == 0)
        return;
    // An entry is empty by its slot alone, so all bits set empties it: one memset, not a loop per
    // entry, for an index that may be large and is cleared on every reset of its table.
    static_assert(std::is_trivially_copyable_v<Entry> && kNone == 0xFFFFFFFFu);
    std::memset(m_Entries.data(), 0xFF, m_Entries.size() * sizeof(Entry));
    m_Count = 0;
}

void ZefNameIndex::Place(Entry entry)
{
    uint32_t at = entry.Tag & m_Mask;
    while (m_Entries[at].Slot != kNone)
        at = (at + 1) & m_Mask;
    m_Entries[at] = entry;
}

void ZefNameIndex::Add(uint64_t hash, uint32_t slot)
{
    // At most half full, so searches stay short and always meet an empty entry.
    if (2ull * (m_Count + 1) > m_Entries.size()) {
        std::vector<Entry> old;
        old.swap(m_Entries);
        Reset(m_Count + 1);
        // From an empty entry on, so the entries of each run keep their order.
        size_t start = 0;
        while (start < old.size() && old[start].Slot != kNone)
            ++start;
        for (size_t i = 0; i < old.size(); ++i)
            if (const Entry& e = old[(start + i) % old.size()]; e.Slot != kNone) {
                Place(e);
                ++m_Count;
            }
    }
    Place(Entry{TagOf(hash), slot});
    ++m_Count;
}

void ZefNameIndex::Remove(uint64_t hash, uint32_t slot)
{
    if (m_Entries.empty())
        return;
    const uint32_t tag = TagOf(hash);
    uint32_t hole = tag & m_Mask;
    for (;; hole = (hole + 1) & m_Mask) {
        const Entry& e = m_Entries[hole];
        if (e.Slot == kNone)
            return;
        if (e.Tag == tag && e.Slot == slot)
            break;
    }
    // Backward shift: later entries whose home lies at or before the hole move into it, so every
    // search still reaches its entries without passing an empty one, in the order they were added.
    for (uint32_t next = (hole + 1) & m_Mask;; next = (next + 1) & m_Mask) {
        Entry& e = m_Entries[next];
        if (e.Slot == kNone)
            break;
        const uint32_t home = e.Tag & m_Mask;
        if (((next - home) & m_Mask) >= ((next - hole) & m_Mask)) {
            m_Entries[hole] = e;
            hole = next;
        }
    }
    m_Entries[hole] = Entry{0, kNone};
    --m_Count;
}

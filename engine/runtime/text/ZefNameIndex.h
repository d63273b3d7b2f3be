#pragma once
// ZefNameIndex: finds the slot of a name in a table that places its names by a rule of its own
// (the data values and graphical resources keep the slots their name hash and linear probing
// give, and those slots are visible). Names that hash near each other pile up in such a table,
// so a lookup there may walk a long run of slots; the index keeps {well-mixed hash, slot}
// entries at most half full instead, so a lookup reads one or two entries and then confirms the
// name once. Entries of equal hash are met in the order they were added.
#include <cstdint>
#include <vector>

class ZefNameIndex
{
public:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    // A 64-bit hash of the text's bytes (multiply-and-fold over 8-byte words, in the manner of
    // wyhash); equal texts hash alike on every machine.
    static uint64_t Hash(const char* text);

    // Room for slotCount entries without growing (capacity at least twice that); empties the index.
    void Reset(uint32_t slotCount);
    void Clear();
    // Grows when the index would be more than half full.
    void Add(uint64_t hash, uint32_t slot);
    // Takes out the entry of this hash and slot (nothing when there is none).
    void Remove(uint64_t hash, uint32_t slot);

    // The first slot stored under the hash, in the order added, for which matches(slot) holds;
    // kNone when there is none. Every search ends at an empty entry (the index is never full).
    template <class Matches> uint32_t Find(uint64_t hash, Matches matches) const
    {
        if (m_Entries.empty())
            return kNone;
        const uint32_t tag = TagOf(hash);
        for (uint32_t at = tag & m_Mask;; at = (at + 1) & m_Mask) {
            const Entry& e = m_Entries[at];
            if (e.Slot == kNone)
                return kNone;
            if (e.Tag == tag && matches(e.Slot))
                return e.Slot;
        }
    }

private:
    // The part of the hash an entry keeps; its low bits are the entry's home.
    static uint32_t TagOf(uint64_t hash) { return uint32_t(hash >> 32); }
    struct Entry
    {
        uint32_t Tag;
        uint32_t Slot; // kNone: empty
    };
    void Place(Entry entry);
    std::vector<Entry> m_Entries;
    uint32_t m_Mask = 0;
    uint32_t m_Count = 0;
};

#pragma once
// Names to 16-bit numbers (field lookup by name and the like): chained buckets of entry
// numbers into one growable entry array; entry number 0 ends a chain.
#include "engine/runtime/base/ZefTypes.h"
#include "engine/runtime/text/XString.h"

#include <cstdint>
#include <vector>

class ZefStringHashTable
{
public:
    // Room for 65,535 entries: entry numbers are 16-bit and 0 is the end mark.
    static constexpr uint32_t kMaxEntries = 0xFFFF;

    ZefStringHashTable() { (void)Init(1); } // one slot cannot be refused

    // Bucket count: size rounded up to a power of two (1 for 0). Drops every entry.
    // E_INVALIDARG above 2^31 buckets.
    ZefResult Init(uint32_t size);
    // S_OK with the name's value, or E_FAIL when the name is absent.
    ZefResult Find(const char* name, uint16_t* value) const;
    // Adds the name, or replaces the value of an equal name. E_FAIL when the table is full
    // or the name cannot be held.
    ZefResult Insert(const char* name, uint16_t value);

    uint32_t GetBucketCount() const { return uint32_t(m_Heads.size()); }
    uint32_t GetEntryCount() const { return uint32_t(m_Entries.size()); }

    static uint32_t Hash(const char* name);

private:
    struct Entry
    {
        XString Key;
        uint16_t Value;
        uint16_t Next;
    };

    std::vector<uint16_t> m_Heads;
    uint32_t m_Mask = 0;
    std::vector<Entry> m_Entries; // entry number n lives at index n - 1
};

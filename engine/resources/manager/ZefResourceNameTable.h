#pragma once
// The name table of the graphical resources: an open-addressing hash table of kNameTableSize
// descriptors (a resource's slot is its resource index) and a small cache that remembers, per
// address of a caller's name text, the slot found for it, so that repeated lookups with the
// same constant text skip the hash and the probe but for one confirming comparison. Other lookups
// go through an index of the names beside the slots, which reads one or two entries however
// crowded the slots around a name's home are.
#include "engine/resources/descriptors/XBaseResourceDescriptor.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/text/ZefNameIndex.h"

class ZefResourceNameTable
{
public:
    static constexpr uint32_t kCacheSize = 256;
    static constexpr uint16_t kNoIndex = 0xFFFF;

    ZefResourceNameTable();

    // h = (h << 4) + c over the bytes taken as signed, the top four bits folded back in.
    static uint32_t Hash(const char* name);
    static uint32_t HomeSlot(const char* name) { return Hash(name) % kNameTableSize; }
    // The cache entry of a text address: the sum of the address bytes, low 8 bits.
    static uint32_t CacheEntryOf(const char* address);

    // Stores the descriptor in the first empty slot from its home slot; a name met on the way
    // is logged and makes the result E_FAIL, the descriptor is stored all the same.
    // E_OUTOFMEMORY (nothing stored) when the table is full.
    ZefResult Insert(XBaseResourceDescriptor* descriptor);
    // S_OK and the slot of the first descriptor of that name; E_FAIL when there is none.
    ZefResult Lookup(const char* name, uint32_t* index);
    XBaseResourceDescriptor* Find(const char* name);
    XBaseResourceDescriptor* At(uint32_t index) const
    {
        return index < kNameTableSize ? m_Slots[index].Get() : nullptr;
    }
    // Puts another descriptor of the same name in the slot (the old one is released).
    void Replace(uint32_t index, XBaseResourceDescriptor* descriptor);
    // Releases every descriptor, empties the cache and the count.
    void Clear();
    // Descriptors inserted since the last Clear, duplicates included.
    uint32_t GetCount() const { return m_Count; }
    // Cache hits since construction (a measure for tests and benchmarks).
    uint32_t GetCacheHits() const { return m_CacheHits; }

private:
    struct CacheEntry
    {
        const char* Address;
        uint16_t Index;
    };
    ZefPtr<XBaseResourceDescriptor> m_Slots[kNameTableSize];
    // The index hash of each occupied slot's name.
    uint64_t m_NameHashes[kNameTableSize] = {};
    ZefNameIndex m_Index;
    CacheEntry m_Cache[kCacheSize];
    uint32_t m_Count = 0;
    uint32_t m_CacheHits = 0;
};

/*
 * Maps resource names to slot numbers. Descriptors sit in a fixed array probed linearly from a
 * home slot, while m_Index finds slots by a second, 64-bit hash of the name, and a cache keyed by
 * text address comes before both. Insert, Replace and Clear must keep the slots, their stored
 * hashes and the index in step, because Lookup trusts the index alone to tell which slots to
 * compare.
 */
#include "engine/resources/manager/ZefResourceNameTable.h"

#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/text/ZefNameHash.h"

#include <cstring>

ZefResourceNameTable::ZefResourceNameTable()
{
    for (CacheEntry& e : m_Cache)
        e = {nullptr, kNoIndex};
    m_Index.Reset(kNameTableSize);
}

uint32_t ZefResourceNameTable::Hash(const char* name)
{
    return ZefNameHash(name);
}

// The mask gives 0 to 255, one for each cache entry. Byte order plays no part: 0x1234 and 0x3412
// both sum to 0x46, entry 70, and displace each other.
uint32_t ZefResourceNameTable::CacheEntryOf(const char* address)
{
    return ZefAddressByteSum(address) & 0xFF;
}

// E_FAIL here means stored but duplicate; with E_POINTER and E_OUTOFMEMORY nothing was stored.
ZefResult ZefResourceNameTable::Insert(XBaseResourceDescriptor* descriptor)
{
    if (descriptor == nullptr)
        return E_POINTER;
    const char* name = descriptor->GetName();
    const uint64_t indexHash = ZefNameIndex::Hash(name);
    // Every descriptor of the name already stored is reported (none is a match, so all are met).
    bool duplicate = false;
    m_Index.Find(indexHash, [this, name, &duplicate](uint32_t slot) {
        if (std::strcmp(m_Slots[slot]->GetName(), name) == 0) {
            ZefReportErrorF("The specified resource name has already been used! (%s)\n", name);
            duplicate = true;
        }
        return false;
    });
    const uint32_t home = Hash(name) % kNameTableSize;
    for (uint32_t d = 0; d < kNameTableSize; ++d) {
        // The probe wraps: from home kNameTableSize - 1, the step d = 1 looks at slot 0.
        const uint32_t slot = (home + d) % kNameTableSize;
        if (!m_Slots[slot]) {
            m_Slots[slot] = descriptor;
            m_NameHashes[slot] = indexHash;
            m_Index.Add(indexHash, slot);
            ++m_Count;
            return duplicate ? E_FAIL : S_OK;
        }
    }
    ZefReportErrorF("The resource name table is full: %s was not registered\n", name);
    return E_OUTOFMEMORY;
}

ZefResult ZefResourceNameTable::Lookup(const char* name, uint32_t* index)
{
    if (name == nullptr || index == nullptr)
        return E_POINTER;
    CacheEntry& entry = m_Cache[CacheEntryOf(name)];
    // The same address may hold other text by now, and the slot may have been emptied or refilled,
    // so the name is compared again before a hit counts.
    if (entry.Address == name && entry.Index != kNoIndex && m_Slots[entry.Index] &&
        std::strcmp(m_Slots[entry.Index]->GetName(), name) == 0) {
        ++m_CacheHits;
        *index = entry.Index;
        return S_OK;
    }
    const size_t length = std::strlen(name);
    const uint32_t slot = m_Index.Find(ZefNameIndex::Hash(name, length), [this, name, length](uint32_t at) {
        const XString& stored = m_Slots[at]->GetNameString();
        return ZefNameIndex::SameName(stored.GetText(), size_t(stored.GetLength()), name, length);
    });
    // Misses are not cached and leave *index as it was.
    if (slot == ZefNameIndex::kNone)
        return E_FAIL;
    // The narrowing is lossless, and no slot equals kNoIndex, only while kNameTableSize is at most
    // 0xFFFF.
    entry = {name, uint16_t(slot)};
    *index = slot;
    return S_OK;
}

XBaseResourceDescriptor* ZefResourceNameTable::Find(const char* name)
{
    uint32_t index = 0;
    return ZefSucceeded(Lookup(name, &index)) ? m_Slots[index].Get() : nullptr;
}

void ZefResourceNameTable::Replace(uint32_t index, XBaseResourceDescriptor* descriptor)
{
    if (index >= kNameTableSize)
        return;
    const uint64_t indexHash = descriptor != nullptr ? ZefNameIndex::Hash(descriptor->GetName()) : 0;
    // A descriptor of the same name keeps the slot's place among the index entries of its hash,
    // so a name registered twice still finds the first slot.
    const bool same = m_Slots[index] && descriptor != nullptr && indexHash == m_NameHashes[index];
    // The old entry is removed under the hash it was added with, so this must run before
    // m_NameHashes is overwritten below. A null descriptor empties the slot and leaves no index
    // entry.
    if (!same && m_Slots[index])
        m_Index.Remove(m_NameHashes[index], index);
    if (!same && descriptor != nullptr)
        m_Index.Add(indexHash, index);
    m_Slots[index] = descriptor;
    m_NameHashes[index] = indexHash;
}

void ZefResourceNameTable::Clear()
{
    for (ZefPtr<XBaseResourceDescriptor>& slot : m_Slots)
        slot.Reset();
    for (uint64_t& hash : m_NameHashes)
        hash = 0;
    m_Index.Clear();
    // The addresses are forgotten along with the slots; the hit counter runs on.
    for (CacheEntry& e : m_Cache)
        e = {nullptr, kNoIndex};
    m_Count = 0;
}

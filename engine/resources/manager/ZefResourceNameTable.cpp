#include "engine/resources/manager/ZefResourceNameTable.h"

#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/text/ZefNameHash.h"

#include <cstring>

ZefResourceNameTable::ZefResourceNameTable()
{
    for (CacheEntry& e : m_Cache)
        e = {nullptr, kNoIndex};
}

uint32_t ZefResourceNameTable::Hash(const char* name)
{
    return ZefNameHash(name);
}

uint32_t ZefResourceNameTable::CacheEntryOf(const char* address)
{
    return ZefAddressByteSum(address) & 0xFF;
}

ZefResult ZefResourceNameTable::Insert(XBaseResourceDescriptor* descriptor)
{
    if (descriptor == nullptr)
        return E_POINTER;
    const char* name = descriptor->GetName();
    const uint32_t hash = Hash(name);
    const uint32_t home = hash % kNameTableSize;
    bool duplicate = false;
    for (uint32_t d = 0; d < kNameTableSize; ++d) {
        const uint32_t slot = (home + d) % kNameTableSize;
        if (!m_Slots[slot]) {
            m_Slots[slot] = descriptor;
            m_Hashes[slot] = hash;
            ++m_Count;
            return duplicate ? E_FAIL : S_OK;
        }
        if (m_Hashes[slot] == hash && std::strcmp(m_Slots[slot]->GetName(), name) == 0) {
            ZefReportErrorF("The specified resource name has already been used! (%s)\n", name);
            duplicate = true;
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
    if (entry.Address == name && entry.Index != kNoIndex && m_Slots[entry.Index] &&
        std::strcmp(m_Slots[entry.Index]->GetName(), name) == 0) {
        ++m_CacheHits;
        *index = entry.Index;
        return S_OK;
    }
    const uint32_t hash = Hash(name);
    uint32_t slot = hash % kNameTableSize;
    for (uint32_t d = 0; d < kNameTableSize; ++d, slot = slot + 1 < kNameTableSize ? slot + 1 : 0) {
        if (!m_Slots[slot])
            return E_FAIL;
        if (m_Hashes[slot] == hash && std::strcmp(m_Slots[slot]->GetName(), name) == 0) {
            entry = {name, uint16_t(slot)};
            *index = slot;
            return S_OK;
        }
    }
    return E_FAIL;
}

XBaseResourceDescriptor* ZefResourceNameTable::Find(const char* name)
{
    uint32_t index = 0;
    return ZefSucceeded(Lookup(name, &index)) ? m_Slots[index].Get() : nullptr;
}

void ZefResourceNameTable::Replace(uint32_t index, XBaseResourceDescriptor* descriptor)
{
    if (index < kNameTableSize) {
        m_Slots[index] = descriptor;
        m_Hashes[index] = descriptor != nullptr ? Hash(descriptor->GetName()) : 0;
    }
}

void ZefResourceNameTable::Clear()
{
    for (ZefPtr<XBaseResourceDescriptor>& slot : m_Slots)
        slot.Reset();
    for (uint32_t& hash : m_Hashes)
        hash = 0;
    for (CacheEntry& e : m_Cache)
        e = {nullptr, kNoIndex};
    m_Count = 0;
}

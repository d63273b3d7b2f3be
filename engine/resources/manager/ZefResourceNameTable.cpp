#include "engine/resources/manager/ZefResourceNameTable.h"

#include "engine/runtime/base/ZefReportError.h"

#include <cstring>

ZefResourceNameTable::ZefResourceNameTable()
{
    for (CacheEntry& e : m_Cache)
        e = {nullptr, kNoIndex};
}

uint32_t ZefResourceNameTable::Hash(const char* name)
{
    uint32_t h = 0;
    for (const char* p = name; *p != 0; ++p) {
        // Bytes of 0x80 and above count as negative numbers.
        h = (h << 4) + uint32_t(int32_t(static_cast<signed char>(*p)));
        const uint32_t g = h & 0xF0000000u;
        if (g != 0)
            h = h ^ (g >> 24) ^ g;
    }
    return h;
}

uint32_t ZefResourceNameTable::CacheEntryOf(const char* address)
{
    // Every byte of the address takes part, so texts in different 4 GB ranges stay apart.
    uintptr_t value = reinterpret_cast<uintptr_t>(address);
    uint32_t sum = 0;
    for (size_t i = 0; i < sizeof(value); ++i, value >>= 8)
        sum += uint32_t(value & 0xFF);
    return sum & 0xFF;
}

ZefResult ZefResourceNameTable::Insert(XBaseResourceDescriptor* descriptor)
{
    if (descriptor == nullptr)
        return E_POINTER;
    const char* name = descriptor->GetName();
    const uint32_t home = HomeSlot(name);
    bool duplicate = false;
    for (uint32_t d = 0; d < kNameTableSize; ++d) {
        const uint32_t slot = (home + d) % kNameTableSize;
        if (!m_Slots[slot]) {
            m_Slots[slot] = descriptor;
            ++m_Count;
            return duplicate ? E_FAIL : S_OK;
        }
        if (std::strcmp(m_Slots[slot]->GetName(), name) == 0) {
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
    const uint32_t home = HomeSlot(name);
    for (uint32_t d = 0; d < kNameTableSize; ++d) {
        const uint32_t slot = (home + d) % kNameTableSize;
        if (!m_Slots[slot])
            return E_FAIL;
        if (std::strcmp(m_Slots[slot]->GetName(), name) == 0) {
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
    if (index < kNameTableSize)
        m_Slots[index] = descriptor;
}

void ZefResourceNameTable::Clear()
{
    for (ZefPtr<XBaseResourceDescriptor>& slot : m_Slots)
        slot.Reset();
    for (CacheEntry& e : m_Cache)
        e = {nullptr, kNoIndex};
    m_Count = 0;
}

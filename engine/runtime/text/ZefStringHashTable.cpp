/*
 * Insert and Find hash a name, mask the hash to a bucket and follow entry numbers through Next,
 * comparing text with strcmp. Entries are only appended and the bucket count stays as Init set it,
 * so a small size costs longer chains, not failure.
 */
#include "engine/runtime/text/ZefStringHashTable.h"

#include "engine/runtime/base/ZefReportError.h"

#include <cstring>

ZefResult ZefStringHashTable::Init(uint32_t size)
{
    // Above 2^31 the doubling below would wrap to 0 and never reach size.
    if (size > 0x80000000u)
        return E_INVALIDARG;
    uint32_t count = 1;
    // Sizes 0 and 1 keep one bucket and 5 gives 8; the power of two lets count - 1 serve as the
    // mask.
    while (count < size)
        count <<= 1;
    m_Heads.assign(count, 0);
    m_Mask = count - 1;
    m_Entries.clear();
    m_Entries.reserve(8);
    return S_OK;
}

uint32_t ZefStringHashTable::Hash(const char* name)
{
    uint32_t h = 5381;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
        h = (h * 33u) ^ *p;
    return h;
}

ZefResult ZefStringHashTable::Find(const char* name, uint16_t* value) const
{
    if (!name || !value)
        return E_FAIL;
    for (uint16_t n = m_Heads[Hash(name) & m_Mask]; n != 0; n = m_Entries[n - 1].Next) {
        const Entry& e = m_Entries[n - 1];
        if (std::strcmp(e.Key.GetText(), name) == 0) {
            *value = e.Value;
            return S_OK;
        }
    }
    return E_FAIL;
}

ZefResult ZefStringHashTable::Insert(const char* name, uint16_t value)
{
    if (!name)
        return E_FAIL;
    uint32_t bucket = Hash(name) & m_Mask;
    uint16_t tail = 0;
    for (uint16_t n = m_Heads[bucket]; n != 0; n = m_Entries[n - 1].Next) {
        Entry& e = m_Entries[n - 1];
        if (std::strcmp(e.Key.GetText(), name) == 0) {
            e.Value = value;
            return S_OK;
        }
        tail = n;
    }
    if (m_Entries.size() >= kMaxEntries) {
        ZefReportError("ZefStringHashTable: table is full (65,535 entries)\n");
        return E_FAIL;
    }
    XString key;
    if (ZefFailed(key.Assign(name)))
        return E_FAIL;
    // Links are entry numbers, not pointers, so they stay right when push_back moves the array.
    m_Entries.push_back(Entry{key, value, 0});
    uint16_t number = uint16_t(m_Entries.size());
    if (tail)
        m_Entries[tail - 1].Next = number;
    else
        m_Heads[bucket] = number;
    return S_OK;
}

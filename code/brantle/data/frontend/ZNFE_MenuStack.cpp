/*
 * Keeps names as fixed-size, zero-padded arrays, so comparing whole entries compares the names.
 * Push and Remove turn their argument into such an entry before searching from the oldest; Pop
 * reads through Top. The mark is a plain count, changed only by MarkDepth and Clear.
 */
#include "code/brantle/data/frontend/ZNFE_MenuStack.h"

#include <cstring>

ZNFE_MenuStack::Entry ZNFE_MenuStack::MakeEntry(const char* name)
{
    Entry entry{};
    if (name != nullptr)
        std::strncpy(entry.data(), name, kMaxNameLength); // the rest stays zero, the last byte ends it
    return entry;
}

ZefResult ZNFE_MenuStack::Push(const char* name)
{
    const Entry entry = MakeEntry(name);
    for (size_t i = 0; i < m_Entries.size(); ++i) {
        if (m_Entries[i] == entry) {
            // With A, B, C held, pushing A matches at 0 and resizes to 1, leaving A alone.
            m_Entries.resize(i + 1);
            return S_OK;
        }
    }
    m_Entries.push_back(entry);
    return S_OK;
}

ZefResult ZNFE_MenuStack::Top(std::string* name) const
{
    if (m_Entries.empty())
        return E_FAIL;
    if (name != nullptr)
        *name = m_Entries.back().data();
    return S_OK;
}

ZefResult ZNFE_MenuStack::Pop(std::string* name)
{
    if (ZefFailed(Top(name)))
        return E_FAIL;
    m_Entries.pop_back();
    return S_OK;
}

ZefResult ZNFE_MenuStack::Remove(const char* name)
{
    const Entry entry = MakeEntry(name);
    for (size_t i = 0; i < m_Entries.size(); ++i) {
        if (m_Entries[i] == entry) {
            m_Entries.erase(m_Entries.begin() + std::ptrdiff_t(i));
            return S_OK;
        }
    }
    return S_FALSE;
}

uint32_t ZNFE_MenuStack::MarkDepth()
{
    m_Mark = Count();
    return m_Mark;
}

void ZNFE_MenuStack::RestoreDepth()
{
    // Without this test, resize would pad a shorter history with blank entries.
    if (Count() >= m_Mark)
        m_Entries.resize(m_Mark);
}

void ZNFE_MenuStack::Clear()
{
    m_Entries.clear();
    m_Mark = 0;
}

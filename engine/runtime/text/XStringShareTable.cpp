#include "engine/runtime/text/XStringShareTable.h"

#include <atomic>
#include <cstring>

void XStringShareTable::Clear()
{
    Settle();
    m_texts.clear();
    m_given.clear();
}

void XStringShareTable::Reset(size_t count)
{
    Clear();
    m_texts.resize(count);
    m_given.assign(count, kReservedHolders);
}

ZefResult XStringShareTable::Assign(size_t i, const char* text)
{
    if (i >= m_texts.size())
        return E_INVALIDARG;
    if (text == nullptr)
        return Assign(i, "", 0);
    size_t length = std::strlen(text);
    // Too long: the text's own refusal, reported as XString reports it.
    if (length > size_t(XString::kMaxLength))
        return m_texts[i].Assign(text);
    return Assign(i, text, length);
}

ZefResult XStringShareTable::Assign(size_t i, const char* text, size_t length)
{
    if (i >= m_texts.size() || length > size_t(XString::kMaxLength))
        return E_INVALIDARG;
    XString& entry = m_texts[i];
    // An empty entry (the table's usual case) takes a buffer of its own with the reserve counted
    // in at once: no old text to let go, and the length is known.
    if (entry.IsSharedEmpty() && length != 0) {
        char* own = XString::NewBuffer(int(length) + 1);
        std::memcpy(own, text, length);
        own[length] = 0;
        auto* header = reinterpret_cast<XStringHeader*>(own - sizeof(XStringHeader));
        header->Length = uint16_t(length);
        header->RefCount = uint16_t(1 + kReservedHolders);
        entry.m_text = own;
        m_given[i] = 0;
        return S_OK;
    }
    // Holders still reserved in the old buffer go back before it is let go.
    if (m_given[i] < kReservedHolders) {
        std::atomic_ref<uint16_t>(entry.Header()->RefCount)
            .fetch_sub(uint16_t(kReservedHolders - m_given[i]), std::memory_order_acq_rel);
        m_given[i] = kReservedHolders;
    }
    ZefResult r = entry.Assign(text, int(length));
    if (ZefFailed(r) || entry.IsSharedEmpty())
        return r;
    // A buffer of the entry's own, seen by nobody else yet: its count takes the reserve at once.
    std::atomic_ref<uint16_t> count(entry.Header()->RefCount);
    if (count.load(std::memory_order_relaxed) == 1) {
        count.store(uint16_t(1 + kReservedHolders), std::memory_order_relaxed);
        m_given[i] = 0;
    }
    return S_OK;
}

void XStringShareTable::Settle()
{
    for (size_t i = 0; i < m_texts.size(); ++i) {
        if (m_given[i] >= kReservedHolders)
            continue;
        // The entry itself still holds the buffer: the count stays above zero.
        std::atomic_ref<uint16_t>(m_texts[i].Header()->RefCount)
            .fetch_sub(uint16_t(kReservedHolders - m_given[i]), std::memory_order_acq_rel);
        m_given[i] = kReservedHolders;
    }
}

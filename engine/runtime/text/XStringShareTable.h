#pragma once
// XStringShareTable: texts that are handed out many times each over a short while (a file's
// string table while its records are read), without an atomic operation per hand-out.
//
// Each entry's buffer is made with a block of holders reserved in its count up front; a hand-out
// takes one of them by counting it in the table, and Settle (or Clear, or the table's end) gives
// back the unused ones in one step per entry. A buffer's count stays above its real holders
// while the table lives, so a holder never takes itself for the only one; an entry that has
// handed out its whole block shares the ordinary way.
//
//   XStringShareTable table;
//   table.Reset(2);
//   table.Assign(0, "common");
//   table.ShareInto(0, &object->m_Name);   // object->m_Name now shares the entry's buffer
//   table.Settle();                        // buffer counts are exact again
#include "engine/runtime/base/ZefTypes.h"
#include "engine/runtime/text/XString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class XStringShareTable
{
public:
    // Holders an entry reserves in its buffer's count (and hands out before sharing the ordinary
    // way); half the count's range, so its holders may still share on the ordinary way.
    static constexpr uint16_t kReservedHolders = 0x7FFF;

    XStringShareTable() = default;
    ~XStringShareTable() { Clear(); }
    XStringShareTable(const XStringShareTable&) = delete;
    XStringShareTable& operator=(const XStringShareTable&) = delete;

    // Settles, then drops every entry.
    void Clear();
    // Clears, then makes count empty entries.
    void Reset(size_t count);
    // Sets entry i to text (up to XString::kMaxLength bytes, else an error as XString::Assign).
    ZefResult Assign(size_t i, const char* text);
    // The same for a text whose length is known (at most XString::kMaxLength, no terminator
    // before it).
    ZefResult Assign(size_t i, const char* text, size_t length);
    size_t GetCount() const { return m_texts.size(); }
    // Null beyond the table.
    const XString* Get(size_t i) const { return i < m_texts.size() ? &m_texts[i] : nullptr; }
    // *out shares entry i (i below GetCount); what *out held is let go.
    void ShareInto(size_t i, XString* out)
    {
        uint16_t& given = m_given[i];
        if (given >= kReservedHolders) {
            *out = m_texts[i];
            return;
        }
        ++given;
        char* old = out->m_text;
        out->m_text = m_texts[i].m_text;
        XString::ReleaseHeader(old);
    }
    // Gives the holders that were not handed out back to the buffers; later hand-outs share the
    // ordinary way.
    void Settle();

private:
    std::vector<XString> m_texts;
    // Reserved holders handed out per entry; kReservedHolders for an entry that has none left
    // (or none reserved: the empty text).
    std::vector<uint16_t> m_given;
};

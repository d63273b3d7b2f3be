/*
 * Writes an object graph in the compact form, replacing the chunks in which it differs from
 * XBinaryObjectOut. ArrangeTypes does the main work: it checks that the graph fits the class
 * table, encodes the runs into m_typeBlock and reorders m_types to match. It has to run before
 * WriteTypes, which only emits the finished block and the root index.
 */
#include "engine/runtime/files/XValidatingObjectOutputStream.h"

#include "engine/runtime/base/ZefReportError.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

ZEF_IMPLEMENT_CLASS(XValidatingObjectOutputStream, XBinaryObjectOut)

ZEF_BEGIN_INTERFACE_MAP(XValidatingObjectOutputStream)
ZEF_INTERFACE_ENTRY(XValidatingObjectOutputStream, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XValidatingObjectOutputStream, XObjectOutputStream)
ZEF_INTERFACE_ENTRY(XValidatingObjectOutputStream, XClassTableStream)
ZEF_END_INTERFACE_MAP()

namespace {
// Largest value of one byte; it bounds the skip, the present entries and the instance count of a
// run as well as the length of the whole block.
constexpr uint32_t kMaxRun = 255;
} // namespace

XValidatingObjectOutputStream* XValidatingObjectOutputStream::Create()
{
    return static_cast<XValidatingObjectOutputStream*>(ZefCreateObject<XValidatingObjectOutputStream>(sClass));
}

XValidatingObjectOutputStream::~XValidatingObjectOutputStream() = default;

ZefResult XValidatingObjectOutputStream::SetClassTable(const ZefGuid* const* table)
{
    if (GetState() != kIdle)
        return E_FAIL;
    CopyClassTable(table, &m_table);
    return S_OK;
}

ZefResult XValidatingObjectOutputStream::ArrangeTypes()
{
    std::vector<int> entryType(m_table.size(), -1); // type entry of each table position
    for (size_t i = 0; i < m_types.size(); ++i) {
        const TypeEntry& t = m_types[i];
        if (t.Count == 0)
            continue; // ancestors without objects of their own are not stored
        const ZefGuid* guid = t.Class->GetGuid();
        // The first match counts, so the later copies of a GUID that the table repeats stay
        // absent.
        auto at = guid != nullptr ? std::find(m_table.begin(), m_table.end(), *guid) : m_table.end();
        if (at == m_table.end()) {
            char text[160];
            std::snprintf(text, sizeof text, "Class '%s' not in mapping table", t.Class->GetName());
            ZefReportErrorF("FATAL ERROR: %s (%08x)\n", text, 0u);
            return E_FAIL;
        }
        if (t.Count > kMaxRun) {
            ZefReportErrorF("XValidatingObjectOutputStream: %u objects of '%s'; at most %u fit\n", t.Count,
                            t.Class->GetName(), kMaxRun);
            return E_FAIL;
        }
        entryType[size_t(at - m_table.begin())] = int(i);
    }

    std::vector<TypeEntry> arranged;
    m_typeBlock.clear();
    // With five table entries and counts 0, 2, 1, 0, 3 this builds 01 02 02 01, then 01 01 03. A
    // gap of 300 absent entries becomes a run of skip 255 with nothing present, followed by one
    // that skips the other 45.
    size_t k = 0;
    while (k < m_table.size()) {
        uint32_t skip = 0;
        while (k < m_table.size() && entryType[k] < 0 && skip < kMaxRun) {
            ++skip;
            ++k;
        }
        if (k == m_table.size())
            break; // absent entries at the end need no run
        uint8_t n = 0;
        size_t countsAt = m_typeBlock.size() + 2;
        m_typeBlock.push_back(uint8_t(skip));
        // Placeholder for n, which is known only after the counts have been appended; it is filled
        // in below by index, as the vector may have moved.
        m_typeBlock.push_back(0);
        while (k < m_table.size() && entryType[k] >= 0 && n < kMaxRun) {
            const TypeEntry& t = m_types[size_t(entryType[k])];
            m_typeBlock.push_back(uint8_t(t.Count));
            arranged.push_back(t);
            ++n;
            ++k;
        }
        m_typeBlock[countsAt - 1] = n;
    }
    if (m_typeBlock.size() > kMaxRun) {
        ZefReportErrorF("XValidatingObjectOutputStream: the class runs take %zu bytes; at most %u fit\n",
                        m_typeBlock.size(), kMaxRun);
        return E_FAIL;
    }
    // From here the type entries stand in table order without the empty ones, the order in which
    // the reader rebuilds its records.
    m_types.swap(arranged);
    return S_OK;
}

ZefResult XValidatingObjectOutputStream::WriteHeader()
{
    const uint8_t header[2] = {0xD1, 0x00};
    Emit(header, sizeof header);
    return S_OK;
}

ZefResult XValidatingObjectOutputStream::WriteTypes()
{
    // ArrangeTypes refused blocks beyond 255 bytes, so the size fits its byte.
    EmitByte(uint8_t(m_typeBlock.size()));
    Emit(m_typeBlock.data(), m_typeBlock.size());
    // The compact header has no place for the root: it follows the runs.
    EmitLeb128(m_rootIndex);
    return S_OK;
}

ZefResult XValidatingObjectOutputStream::WriteGuids()
{
    return S_OK;
}

ZefResult XValidatingObjectOutputStream::WriteSchema()
{
    return S_OK;
}

ZefResult XValidatingObjectOutputStream::WriteStrings()
{
    std::vector<uint32_t> sorted;
    std::vector<uint32_t> offsets;
    uint64_t size = LayOutStrings(&sorted, &offsets);
    // Count, text size and offsets are stored in 16 bits each, so 65535 is the most for both
    // totals; the casts below rely on this test.
    if (m_strings.size() > 0xFFFF || size > 0xFFFF) {
        Fail(E_FAIL, "the strings do not fit a compact string table");
        return E_FAIL;
    }
    EmitLe16(uint16_t(m_strings.size()));
    EmitLe16(uint16_t(size));
    for (uint32_t offset : offsets)
        EmitLe16(uint16_t(offset));
    EmitStrings(sorted);
    return S_OK;
}

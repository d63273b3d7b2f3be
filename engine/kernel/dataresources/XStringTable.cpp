/*
 * Describes the three arrays of a string table and looks strings up in them. A lookup checks the
 * index first, then the recorded character range, and returns a pointer into the table's own
 * characters without copying.
 */
#include "engine/kernel/dataresources/XStringTable.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XStringTable, XContainer, .Schema = true)

ZefResult XStringTable::Schema(XContainerClass* cls)
{
    cls->AddMField(ZEF_MFIELD(XStringTable, m_StringData, "StringData", XVT_Uint16));
    cls->AddMField(ZEF_MFIELD(XStringTable, m_StringOffset, "StringOffset", XVT_Uint32));
    cls->AddMField(ZEF_MFIELD(XStringTable, m_StringLength, "StringLength", XVT_Uint16));
    return cls->FinishSchema();
}

const uint16_t* XStringTable::GetString(uint32_t i, uint32_t* length) const
{
    if (length != nullptr)
        *length = 0;
    if (i >= m_StringOffset.GetCount() || i >= m_StringLength.GetCount())
        return nullptr;
    uint64_t first = m_StringOffset[i];
    uint64_t n = m_StringLength[i];
    // The sum is 64 bits wide: offset 0xFFFFFFFF with length 2 would wrap to 1 in 32 bits and
    // pass.
    if (first + n > m_StringData.GetCount())
        return nullptr;
    if (length != nullptr)
        *length = uint32_t(n);
    // An empty string is a string, also in a table without characters: never the null of a miss.
    static const uint16_t kEmpty = 0;
    if (n == 0)
        return &kEmpty;
    return m_StringData.GetData() + first;
}

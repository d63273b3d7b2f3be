#pragma once
// XStringTable: a table of 16-bit strings kept as one character array with per-string offsets
// and lengths. String i is StringLength[i] characters of StringData from StringOffset[i].
// A data container only; data banks hold it as a resource kind of its own.
#include "engine/runtime/described/MField.h"
#include "engine/runtime/described/XContainer.h"

#include <cstdint>

class XStringTable : public XContainer
{
    ZEF_DECLARE_CLASS(XStringTable, XContainer, "{34CCA310-52F1-445A-9A88-86CCC2843140}")
public:
    MFieldArray<uint16_t> m_StringData;
    MFieldArray<uint32_t> m_StringOffset;
    MFieldArray<uint16_t> m_StringLength;

    uint32_t GetStringCount() const { return m_StringOffset.GetCount(); }
    // The characters of string i and their number; null (and 0) when i or the recorded range
    // lies outside the table, which can happen with tables read from files.
    const uint16_t* GetString(uint32_t i, uint32_t* length) const;
};

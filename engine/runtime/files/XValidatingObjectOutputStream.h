#pragma once
// XValidatingObjectOutputStream: a compact form of the binary object file for a fixed class
// table shared by writer and reader (XClassTableStream). Layout:
//   header    D1 00
//   types     one length byte L, then L bytes of runs over the class table:
//             {entries skipped, n entries present, n instance counts of one byte each}
//             (an entry is present when the graph holds objects of exactly that class)
//   root      the root's object index, LEB128
//   strings   {16-bit count, 16-bit text size}, 16-bit offsets, the sorted text block
//   objects   as in the binary object file, numbered by class-table order
// No GUID or schema chunk and no layout versions: both sides run the same program.
// A graph that does not fit (a class missing from the table, more than 255 objects of one
// class, a type block beyond 255 bytes, strings beyond 16 bits) is refused with E_FAIL.
#include "engine/runtime/files/XBinaryObjectOut.h"
#include "engine/runtime/files/XClassTableStream.h"

#include <vector>

class XValidatingObjectOutputStream : public XBinaryObjectOut, public XClassTableStream
{
    ZEF_DECLARE_CLASS(XValidatingObjectOutputStream, XBinaryObjectOut, "{A700BCBE-6DFF-43C0-A828-F37847660378}")
    ZEF_DECLARE_INTERFACES()

public:
    static XValidatingObjectOutputStream* Create();

    ZefResult SetClassTable(const ZefGuid* const* table) override;

    ZefResult WriteHeader() override;
    ZefResult WriteTypes() override;
    ZefResult WriteGuids() override;
    ZefResult WriteSchema() override;
    ZefResult WriteStrings() override;

    XValidatingObjectOutputStream() = default;
    ~XValidatingObjectOutputStream() override;

protected:
    // Class-table order; every class with objects must be in the table.
    ZefResult ArrangeTypes() override;

private:
    std::vector<ZefGuid> m_table;
    std::vector<uint8_t> m_typeBlock; // the runs, built by ArrangeTypes
};

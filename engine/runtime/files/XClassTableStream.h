#pragma once
// The class-table interface of the compact object streams: both sides of a compact stream
// share one fixed table of classes, and the stream stores positions in that table instead of
// class GUIDs and names.
#include "engine/runtime/base/XUnknown.h"

#include <vector>

class XClassTableStream : public XUnknown
{
public:
    static constexpr ZefGuid kIid = ZefMakeGuid("{BA9F6449-CBCE-416B-BE35-D7017EA0B9A1}");

    // table: class GUID pointers ended by a null pointer. The GUIDs are copied.
    virtual ZefResult SetClassTable(const ZefGuid* const* table) = 0;

protected:
    ~XClassTableStream() = default;

    // The copy both sides keep of a table handed to SetClassTable.
    static void CopyClassTable(const ZefGuid* const* table, std::vector<ZefGuid>* out)
    {
        out->clear();
        for (; table != nullptr && *table != nullptr; ++table)
            out->push_back(**table);
    }
};

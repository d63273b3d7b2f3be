#pragma once
// XValidatingObjectInputStream: reads what XValidatingObjectOutputStream writes (see there for
// the layout), resolving the class table's GUIDs through the class resolver (the core's class
// registry when none is set). As with the binary file, every count, run, offset and index is
// checked before it is used; a bad stream is refused with E_FAIL and one error line.
#include "engine/runtime/files/XBinaryObjectIn.h"
#include "engine/runtime/files/XClassTableStream.h"

#include <vector>

class XValidatingObjectInputStream : public XBinaryObjectIn, public XClassTableStream
{
    ZEF_DECLARE_CLASS(XValidatingObjectInputStream, XBinaryObjectIn, "{2C8ACACB-B3CE-432F-8814-5AFDB21A4BC2}")
    ZEF_DECLARE_INTERFACES()

public:
    static XValidatingObjectInputStream* Create();

    ZefResult SetClassTable(const ZefGuid* const* table) override;

    ZefResult ReadHeader() override;
    ZefResult ReadTypes() override;
    ZefResult SkipGuids() override;
    ZefResult SkipSchema() override;
    ZefResult ReadStrings() override;

    XValidatingObjectInputStream() = default;
    ~XValidatingObjectInputStream() override;

protected:
    ZefClass* ResolveClass(const TypeRecord& record) override;

private:
    ZefClass* FindClass(const ZefGuid& guid);

    std::vector<ZefGuid> m_table;
};

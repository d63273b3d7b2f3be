#pragma once
// XStringStream: a byte stream over an XString. Writing in the middle cuts the text there
// first, so whatever followed is discarded. Bounded by XString's length limit.
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/text/XString.h"

class XStringStream : public ZefObjectBase, public XStream
{
    ZEF_DECLARE_CLASS(XStringStream, ZefNoParent, ZEF_NO_GUID)
    ZEF_DECLARE_INTERFACES()

public:
    // A new stream (count 0) over a copy of text, positioned at the start.
    static XStringStream* Create(const XString& text = XStringEmpty);

    ZefResult Read(void* buffer, uint32_t length, uint32_t* read) override;
    ZefResult Write(const void* buffer, uint32_t length, uint32_t* written) override;
    ZefResult Seek(int64_t offset, uint32_t origin, uint64_t* oldPosition) override;
    // Only shortens; a longer length is E_NOTIMPL.
    ZefResult SetSize(uint64_t length) override;
    ZefResult Stat(XStreamStat* stat) override;

    const XString& GetString() const { return m_Text; }
    void SetString(const XString& text);

    XStringStream() = default;

private:
    XString m_Text;
    uint32_t m_Position = 0;
};

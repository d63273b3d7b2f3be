#pragma once
// XMultiStream: fan-out. Every write goes to each added stream in the order they were added.
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/object/ZefClass.h"

#include <vector>

class XMultiStream : public ZefObjectBase, public XStream
{
    ZEF_DECLARE_CLASS(XMultiStream, ZefNoParent, "{2109D20E-991B-435E-9DC4-115EAACE5290}")
    ZEF_DECLARE_INTERFACES()

public:
    static XMultiStream* Create();

    // Appends with a reference; E_FAIL for null or for this stream itself.
    ZefResult Add(XStream* stream);
    // Drops every output.
    void RemoveAll();
    uint32_t GetCount() const { return uint32_t(m_Streams.size()); }
    XStream* GetAt(uint32_t index) const { return index < m_Streams.size() ? m_Streams[index] : nullptr; }

    ZefResult Read(void* buffer, uint32_t length, uint32_t* read) override;
    // The first failure is returned and the remaining streams are not written.
    ZefResult Write(const void* buffer, uint32_t length, uint32_t* written) override;
    ZefResult Seek(int64_t offset, uint32_t origin, uint64_t* oldPosition) override;
    ZefResult SetSize(uint64_t length) override;
    ZefResult Stat(XStreamStat* stat) override;

    XMultiStream() = default;
    ~XMultiStream() override;

private:
    std::vector<XStream*> m_Streams;
};

#pragma once
// XStorageStream: opens a path through the default storage and forwards every operation to
// the stream it opened. Operations on a closed stream fail with E_FAIL.
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/object/ZefClass.h"

class XStorageStream : public ZefObjectBase, public XStream
{
    ZEF_DECLARE_CLASS(XStorageStream, ZefNoParent, ZEF_NO_GUID)
    ZEF_DECLARE_INTERFACES()

public:
    static XStorageStream* Create();

    // Closes an open stream first; the storage's failure is returned.
    ZefResult Open(const char* path, uint32_t mode);
    // E_FAIL when nothing is open.
    ZefResult Close();
    bool IsOpen() const { return m_pStream != nullptr; }

    ZefResult Read(void* buffer, uint32_t length, uint32_t* read) override;
    ZefResult Write(const void* buffer, uint32_t length, uint32_t* written) override;
    ZefResult Seek(int64_t offset, uint32_t origin, uint64_t* oldPosition) override;
    ZefResult SetSize(uint64_t length) override;
    ZefResult Stat(XStreamStat* stat) override;
    // Flushes the opened stream when it is flushable; E_NOTIMPL otherwise.
    ZefResult Flush() override;

    XStorageStream() = default;
    ~XStorageStream() override;

private:
    XStream* m_pStream = nullptr;
};

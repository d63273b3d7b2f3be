#pragma once
// XNullStream: takes every write and discards it. StaticNullStream() is the one static
// instance the log's sink sets share; it is never counted.
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/object/ZefClass.h"

class XNullStream : public ZefObjectBase, public XStream
{
    ZEF_DECLARE_CLASS(XNullStream, ZefNoParent, "{BEF7CE06-0A5A-4D76-9434-A89DF5E972FE}")
    ZEF_DECLARE_INTERFACES()

public:
    static XNullStream* Create();

    ZefResult Read(void* buffer, uint32_t length, uint32_t* read) override;
    ZefResult Write(const void* buffer, uint32_t length, uint32_t* written) override;
    ZefResult Seek(int64_t offset, uint32_t origin, uint64_t* oldPosition) override;
    ZefResult SetSize(uint64_t length) override;
    ZefResult Stat(XStreamStat* stat) override;

    XNullStream() = default;
};

// The static null stream: AddRef and Release do nothing; it lives for the whole run.
XNullStream* StaticNullStream();

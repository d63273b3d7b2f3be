/*
 * Accepts writes, reports them as complete and keeps nothing, so Seek and SetSize succeed without
 * effect and Stat gives size 0. Create makes an ordinary instance, while StaticNullStream hands
 * out a shared one that ignores reference counting.
 */
#include "engine/runtime/io/XNullStream.h"

#include <new>

ZEF_IMPLEMENT_CLASS(XNullStream, ZefNoParent)

ZEF_BEGIN_INTERFACE_MAP(XNullStream)
ZEF_INTERFACE_ENTRY(XNullStream, ZefObjectBase)
ZEF_INTERFACE_DELEGATE(&kZefOutputStreamIid, (&ZefCastInterface<XNullStream, XStream>), 0)
ZEF_END_INTERFACE_MAP()

XNullStream* XNullStream::Create()
{
    return static_cast<XNullStream*>(ZefCreateObject<XNullStream>(sClass));
}

ZefResult XNullStream::Read(void*, uint32_t, uint32_t* read)
{
    if (read)
        *read = 0;
    return E_NOTIMPL;
}

ZefResult XNullStream::Write(const void*, uint32_t length, uint32_t* written)
{
    if (written)
        *written = length;
    return S_OK;
}

ZefResult XNullStream::Seek(int64_t, uint32_t, uint64_t* oldPosition)
{
    if (oldPosition)
        *oldPosition = 0;
    return S_OK;
}

ZefResult XNullStream::SetSize(uint64_t)
{
    return S_OK;
}

ZefResult XNullStream::Stat(XStreamStat* stat)
{
    if (!stat)
        return E_POINTER;
    stat->Size = 0;
    stat->Name = "null";
    stat->Kind = kZefStreamKindFile;
    return S_OK;
}

namespace {
// Callers may pair AddRef and Release as with other streams. The constant answers keep the count
// from ever running out, which matters because this object lies in static storage and must not be
// deleted.
class XStaticNullStream final : public XNullStream
{
public:
    int AddRef() override { return 1; }
    int Release() override { return 1; }
};
} // namespace

XNullStream* StaticNullStream()
{
    // Built in static storage and never destroyed: log writes may come from late destructors.
    alignas(XStaticNullStream) static unsigned char storage[sizeof(XStaticNullStream)];
    // Only the pointer is a static object, so no destructor is registered for the stream at exit.
    // The first call constructs it, and C++ makes concurrent first calls wait for that
    // construction.
    static XNullStream* instance = new (storage) XStaticNullStream();
    return instance;
}

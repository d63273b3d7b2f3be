/*
 * Copies each write to a list of output streams, which is the only state kept here. Add takes one
 * reference per entry, and RemoveAll, which the destructor also calls, gives them back. The
 * interface map offers the output GUID but not the input one, matching Read, which always refuses.
 */
#include "engine/runtime/io/XMultiStream.h"

ZEF_IMPLEMENT_CLASS(XMultiStream, ZefNoParent)

ZEF_BEGIN_INTERFACE_MAP(XMultiStream)
ZEF_INTERFACE_ENTRY(XMultiStream, ZefObjectBase)
ZEF_INTERFACE_DELEGATE(&kZefOutputStreamIid, (&ZefCastInterface<XMultiStream, XStream>), 0)
ZEF_END_INTERFACE_MAP()

XMultiStream* XMultiStream::Create()
{
    return static_cast<XMultiStream*>(ZefCreateObject<XMultiStream>(sClass));
}

XMultiStream::~XMultiStream()
{
    RemoveAll();
}

ZefResult XMultiStream::Add(XStream* stream)
{
    // Adding the stream to itself would make Write call itself without end. Duplicates are
    // accepted: a stream added twice holds two references and gets the bytes twice.
    if (!stream || stream == static_cast<XStream*>(this))
        return E_FAIL;
    stream->AddRef();
    m_Streams.push_back(stream);
    return S_OK;
}

void XMultiStream::RemoveAll()
{
    std::vector<XStream*> old;
    // The member is emptied before the first Release, so code run by a release sees an empty list,
    // not dangling pointers.
    old.swap(m_Streams);
    for (XStream* s : old)
        s->Release();
}

ZefResult XMultiStream::Read(void*, uint32_t, uint32_t* read)
{
    if (read)
        *read = 0;
    return E_NOTIMPL;
}

ZefResult XMultiStream::Write(const void* buffer, uint32_t length, uint32_t* written)
{
    if (written)
        *written = 0;
    for (XStream* s : m_Streams) {
        ZefResult r = s->Write(buffer, length, nullptr);
        if (ZefFailed(r))
            return r;
    }
    // After a failure the count stays 0, even if earlier streams took the bytes. An empty list
    // succeeds with the full length.
    if (written)
        *written = length;
    return S_OK;
}

ZefResult XMultiStream::Seek(int64_t, uint32_t, uint64_t* oldPosition)
{
    if (oldPosition)
        *oldPosition = 0;
    return E_NOTIMPL;
}

ZefResult XMultiStream::SetSize(uint64_t)
{
    return E_NOTIMPL;
}
ZefResult XMultiStream::Stat(XStreamStat*)
{
    return E_NOTIMPL;
}

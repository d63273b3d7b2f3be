/*
 * Owns at most one inner stream, obtained by path from the default storage, and passes stream
 * calls on to it. Open replaces the inner stream, and Close or the destructor drops it; the object
 * can be opened again after a Close. The interface map answers both the input and output GUIDs
 * whatever mode was used, so a successful query does not tell what the opened stream supports.
 */
#include "engine/runtime/io/XStorageStream.h"

#include "engine/runtime/io/XStorage.h"
#include "engine/runtime/io/ZefStorage.h"

ZEF_IMPLEMENT_CLASS(XStorageStream, ZefNoParent)

ZEF_BEGIN_INTERFACE_MAP(XStorageStream)
ZEF_INTERFACE_ENTRY(XStorageStream, ZefObjectBase)
ZEF_INTERFACE_DELEGATE(&kZefInputStreamIid, (&ZefCastInterface<XStorageStream, XStream>), 0)
ZEF_INTERFACE_DELEGATE(&kZefOutputStreamIid, (&ZefCastInterface<XStorageStream, XStream>), 0)
ZEF_END_INTERFACE_MAP()

XStorageStream* XStorageStream::Create()
{
    return static_cast<XStorageStream*>(ZefCreateObject<XStorageStream>(sClass));
}

XStorageStream::~XStorageStream()
{
    // A close that fails has nobody to tell in the destructor.
    if (m_pStream)
        (void)Close();
}

ZefResult XStorageStream::Open(const char* path, uint32_t mode)
{
    // Whatever the old stream answers, a new one is opened.
    if (m_pStream)
        (void)Close();
    XStorage* storage = ZefGetDefaultStorage();
    if (!storage)
        return E_FAIL;
    // The reference handed back by the storage is kept as it is, without another AddRef, and Close
    // releases it. On failure the storage leaves null here, so the object stays closed; the
    // previous stream is already gone by then.
    return storage->OpenStream(path, mode, &m_pStream);
}

ZefResult XStorageStream::Close()
{
    if (!m_pStream)
        return E_FAIL;
    XStream* old = m_pStream;
    // Cleared before the release, so the object already counts as closed if the release runs other
    // code.
    m_pStream = nullptr;
    old->Release();
    return S_OK;
}

ZefResult XStorageStream::Read(void* buffer, uint32_t length, uint32_t* read)
{
    if (!m_pStream) {
        // No inner stream exists to set the count, so it is zeroed here for callers that look at
        // it.
        if (read)
            *read = 0;
        return E_FAIL;
    }
    return m_pStream->Read(buffer, length, read);
}

ZefResult XStorageStream::Write(const void* buffer, uint32_t length, uint32_t* written)
{
    if (!m_pStream) {
        if (written)
            *written = 0;
        return E_FAIL;
    }
    return m_pStream->Write(buffer, length, written);
}

ZefResult XStorageStream::Seek(int64_t offset, uint32_t origin, uint64_t* oldPosition)
{
    if (!m_pStream) {
        if (oldPosition)
            *oldPosition = 0;
        return E_FAIL;
    }
    return m_pStream->Seek(offset, origin, oldPosition);
}

ZefResult XStorageStream::SetSize(uint64_t length)
{
    return m_pStream ? m_pStream->SetSize(length) : E_FAIL;
}
ZefResult XStorageStream::Stat(XStreamStat* stat)
{
    return m_pStream ? m_pStream->Stat(stat) : E_FAIL;
}

ZefResult XStorageStream::Flush()
{
    if (!m_pStream)
        return E_FAIL;
    XStream* flushable = nullptr;
    // The query tells a flushable stream from one that merely inherits the default Flush. It
    // yields a reference of its own, which is dropped after the flush, separately from the one in
    // m_pStream.
    if (ZefFailed(m_pStream->QueryInterface(kZefFlushableStreamIid, reinterpret_cast<void**>(&flushable))) ||
        !flushable)
        return E_NOTIMPL;
    ZefResult r = flushable->Flush();
    flushable->Release();
    return r;
}

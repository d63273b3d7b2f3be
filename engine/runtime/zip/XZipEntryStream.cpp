/*
 * Delivers one archive entry as a forward-only stream, passing each Read to m_Reader, which is
 * given the archive's source every time. Create binds the reader to its entry before handing the
 * object out, and Read relies on the archive set there. Writing and resizing answer E_NOTIMPL.
 */
#include "engine/runtime/zip/XZipEntryStream.h"

#include "engine/runtime/zip/XZipArchive.h"

ZEF_IMPLEMENT_CLASS(XZipEntryStream, ZefNoParent)

ZEF_BEGIN_INTERFACE_MAP(XZipEntryStream)
ZEF_INTERFACE_ENTRY(XZipEntryStream, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XZipEntryStream, XStream)
ZEF_END_INTERFACE_MAP()

ZefResult XZipEntryStream::Create(XZipArchive* archive, uint32_t index, XZipEntryStream** stream)
{
    if (!archive || !stream)
        return E_POINTER;
    *stream = nullptr;
    auto* entry = static_cast<XZipEntryStream*>(ZefCreateObject<XZipEntryStream>(sClass));
    archive->AddRef();
    entry->m_pArchive = archive;
    entry->m_Stream = archive->GetStream();
    if (ZefFailed(entry->m_Reader.Open(archive->GetSource(), archive->GetDirectory(), index))) {
        // Count 0 to 1 and back destroys the new object and lets go of the archive.
        entry->AddRef();
        entry->Release();
        return E_FAIL;
    }
    *stream = entry;
    return S_OK;
}

XZipEntryStream::~XZipEntryStream()
{
    m_Stream.Reset();
    if (m_pArchive)
        m_pArchive->Release();
}

ZefResult XZipEntryStream::Read(void* buffer, uint32_t length, uint32_t* read)
{
    uint32_t count = 0;
    // The count goes through a local because read may be null, and it is reported even when the
    // reader fails.
    ZefResult r = m_Reader.Read(m_pArchive->GetSource(), buffer, length, &count);
    if (read)
        *read = count;
    return r;
}

ZefResult XZipEntryStream::Write(const void*, uint32_t, uint32_t* written)
{
    if (written)
        *written = 0;
    return E_NOTIMPL;
}

ZefResult XZipEntryStream::Seek(int64_t offset, uint32_t origin, uint64_t* oldPosition)
{
    // The position is reported even when the seek is then refused.
    uint64_t position = m_Reader.GetPosition();
    if (oldPosition)
        *oldPosition = position;
    switch (origin) {
    case kZefSeekSet:
        // At position 100 an offset of 100 answers S_OK without moving anything, while 0 answers
        // E_NOTIMPL: there is no rewinding.
        return offset >= 0 && uint64_t(offset) == position ? S_OK : E_NOTIMPL;
    case kZefSeekCurrent:
        // A move by 0 lets a caller ask for the current position through oldPosition.
        return offset == 0 ? S_OK : ZEF_E_BADSEEKORIGIN;
    case kZefSeekEnd:
        return E_NOTIMPL;
    default:
        return ZEF_E_BADSEEKORIGIN;
    }
}

ZefResult XZipEntryStream::SetSize(uint64_t)
{
    return E_NOTIMPL;
}

ZefResult XZipEntryStream::Stat(XStreamStat* stat)
{
    if (!stat)
        return E_POINTER;
    stat->Size = m_Reader.GetSize();
    stat->Name = nullptr;
    stat->Kind = kZefStreamKindFile;
    return S_OK;
}

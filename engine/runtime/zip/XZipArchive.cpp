/*
 * Serves a zip archive as read-only storage on top of one byte stream. Open keeps the stream and
 * reads the directory through m_Source; until that has succeeded, OpenStream finds nothing. Entry
 * streams and enumerators hold a reference to the archive, and the archive holds its manager,
 * which lists it in return without a reference.
 */
#include "engine/runtime/zip/XZipArchive.h"

#include "engine/runtime/zip/XZipEntryEnum.h"
#include "engine/runtime/zip/XZipEntryStream.h"
#include "engine/runtime/zip/XZipManager.h"

ZEF_IMPLEMENT_CLASS(XZipArchive, ZefNoParent)

ZEF_BEGIN_INTERFACE_MAP(XZipArchive)
ZEF_INTERFACE_ENTRY(XZipArchive, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XZipArchive, XStorage)
ZEF_END_INTERFACE_MAP()

ZefResult XZipArchive::StreamSource::GetSize(uint64_t* size)
{
    if (!Stream || !size)
        return E_POINTER;
    XStreamStat stat{};
    if (ZefSucceeded(Stream->Stat(&stat))) {
        *size = stat.Size;
        return S_OK;
    }
    // Streams without a stat answer their size by a seek to the end.
    ZefResult r = Stream->Seek(0, kZefSeekEnd, nullptr);
    // Seek reports the position held before the move, so a second seek, by 0 from the current
    // position, is needed to learn the end offset.
    if (ZefSucceeded(r))
        r = Stream->Seek(0, kZefSeekCurrent, size);
    return r;
}

ZefResult XZipArchive::StreamSource::ReadAt(uint64_t offset, void* buffer, uint32_t n, uint32_t* got)
{
    *got = 0;
    if (!Stream)
        return E_POINTER;
    uint64_t position = 0;
    ZefResult r = Stream->Seek(0, kZefSeekCurrent, &position);
    if (ZefSucceeded(r) && position != offset)
        r = Stream->Seek(int64_t(offset), kZefSeekSet, nullptr);
    if (ZefFailed(r))
        return r;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    // One Read may give fewer bytes than asked, so the loop runs until n bytes, an error or a zero
    // count. A short result answers the stream's own error, or ZEF_E_ENDOFDATA when it simply ran
    // dry; *got still counts what arrived.
    while (*got < n) {
        uint32_t count = 0;
        r = Stream->Read(out + *got, n - *got, &count);
        if (ZefFailed(r) || count == 0)
            break;
        *got += count;
    }
    return *got == n ? S_OK : (ZefFailed(r) ? r : ZEF_E_ENDOFDATA);
}

XZipArchive::~XZipArchive()
{
    // The manager's list keeps plain pointers, so the archive must leave it before it is gone.
    SetManager(nullptr);
    m_Source.Stream = nullptr;
}

void XZipArchive::SetManager(XZipManager* manager)
{
    if (manager == m_pManager)
        return;
    if (manager) {
        manager->AddRef();
        manager->AddArchive(this);
    }
    XZipManager* old = m_pManager;
    m_pManager = manager;
    // RemoveArchive comes before Release, since that may drop the last reference and destroy the
    // manager.
    if (old) {
        old->RemoveArchive(this);
        old->Release();
    }
}

ZefResult XZipArchive::Open(XStream* stream)
{
    if (m_OpenTried)
        return m_DirectoryRead ? S_OK : E_FAIL;
    // A null stream does not use up the one attempt, because m_OpenTried is set only after this
    // test.
    if (!stream)
        return E_POINTER;
    m_OpenTried = true;
    m_Stream = stream;
    m_Source.Stream = stream;
    if (ZefSucceeded(m_Stream->Seek(0, kZefSeekSet, nullptr)) && ZefSucceeded(m_Directory.Read(m_Source))) {
        m_DirectoryRead = true;
        return S_OK;
    }
    // The source's plain pointer is cleared before the holder lets the stream go. m_OpenTried
    // stays set, so a later call answers E_FAIL.
    m_Source.Stream = nullptr;
    m_Stream.Reset();
    return E_FAIL;
}

ZefResult XZipArchive::CreateStream(const char*, uint32_t, XStream** stream)
{
    if (stream)
        *stream = nullptr;
    return E_NOTIMPL;
}

ZefResult XZipArchive::OpenStream(const char* path, uint32_t mode, XStream** stream)
{
    if (!stream)
        return E_POINTER;
    *stream = nullptr;
    if (mode & (kZefOpenWriteBits | kZefOpenCreateFlag))
        return E_NOTIMPL;
    if (!m_DirectoryRead || !path)
        return E_FAIL;
    int index = m_Directory.Find(path);
    if (index < 0)
        return E_FAIL;
    XZipEntryStream* entry = nullptr;
    ZefResult r = XZipEntryStream::Create(this, uint32_t(index), &entry);
    if (ZefFailed(r))
        return r;
    // Create hands the stream over with count 0; this reference is the caller's.
    entry->AddRef();
    *stream = entry;
    return S_OK;
}

ZefResult XZipArchive::CreateStorage(const char*, XStorage** storage)
{
    if (storage)
        *storage = nullptr;
    return E_NOTIMPL;
}

ZefResult XZipArchive::OpenStorage(const char*, XStorage** storage)
{
    if (storage)
        *storage = nullptr;
    return E_NOTIMPL;
}

ZefResult XZipArchive::GetReserved(void** result)
{
    if (!result)
        return E_POINTER;
    XZipEntryEnum* enumerator = nullptr;
    // The enumerator goes out as an XUnknown pointer, so the caller must read the void* as that
    // type and not as XZipEntryEnum.
    ZefResult r = EnumEntries(&enumerator);
    *result = enumerator ? static_cast<XUnknown*>(static_cast<ZefObjectBase*>(enumerator)) : nullptr;
    return r;
}

ZefResult XZipArchive::Reserved()
{
    return S_OK;
}

ZefResult XZipArchive::EnumEntries(XZipEntryEnum** enumerator)
{
    if (!enumerator)
        return E_POINTER;
    *enumerator = XZipEntryEnum::Create(this);
    (*enumerator)->AddRef();
    return S_OK;
}

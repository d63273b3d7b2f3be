#pragma once
// XZipEntryStream: the read-only byte stream of one zip entry. No seeking: only a seek to the
// current position succeeds. Holds its archive (and so the archive's stream) while it lives.
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/zip/ZefZipEntryReader.h"

class XZipArchive;

class XZipEntryStream : public ZefObjectBase, public XStream
{
    ZEF_DECLARE_CLASS(XZipEntryStream, ZefNoParent, ZEF_NO_GUID)
    ZEF_DECLARE_INTERFACES()

public:
    // A new stream on entry index of archive (count 0 in *stream), or E_FAIL.
    static ZefResult Create(XZipArchive* archive, uint32_t index, XZipEntryStream** stream);

    // S_OK with a count; ZEF_E_ENDOFDATA once the whole entry was delivered; E_FAIL for a
    // damaged entry (then and on every later call).
    ZefResult Read(void* buffer, uint32_t length, uint32_t* read) override;
    ZefResult Write(const void* buffer, uint32_t length, uint32_t* written) override;
    ZefResult Seek(int64_t offset, uint32_t origin, uint64_t* oldPosition) override;
    ZefResult SetSize(uint64_t length) override;
    // Size: the uncompressed size; no name; kind 2.
    ZefResult Stat(XStreamStat* stat) override;

    XZipEntryStream() = default;
    ~XZipEntryStream() override;

private:
    XZipArchive* m_pArchive = nullptr; // held
    ZefPtr<XStream> m_Stream;
    ZefZipEntryReader m_Reader;
};

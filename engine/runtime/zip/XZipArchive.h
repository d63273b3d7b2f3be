#pragma once
// XZipArchive: a zip archive as a read-only storage. The central directory is read once when
// the archive is opened on a byte stream; OpenStream then gives an entry stream that copies or
// inflates the entry on the fly. Entry names are only looked up (ignoring case, '\' read as
// '/'); they never become file paths.
#include "engine/runtime/io/XStorage.h"
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/zip/ZefZipDirectory.h"
#include "engine/runtime/zip/ZefZipSource.h"

class XZipManager;
class XZipEntryEnum;

class XZipArchive : public ZefObjectBase, public XStorage
{
    ZEF_DECLARE_CLASS(XZipArchive, ZefNoParent, "{FAA02509-633D-47D0-BF66-EC67E20374AE}")
    ZEF_DECLARE_INTERFACES()

public:
    // Archives cannot create anything: E_NOTIMPL and a null result.
    ZefResult CreateStream(const char* path, uint32_t mode, XStream** stream) override;
    // Opens the entry named path for reading. E_FAIL when no entry has that name or the entry
    // cannot be read (unsupported method, encryption, damaged header); E_NOTIMPL for write modes.
    ZefResult OpenStream(const char* path, uint32_t mode, XStream** stream) override;
    ZefResult CreateStorage(const char* path, XStorage** storage) override;
    ZefResult OpenStorage(const char* path, XStorage** storage) override;
    // The enumeration: a new entry enumerator (an XZipEntryEnum, AddRef'd) in *result.
    ZefResult GetReserved(void** result) override;
    // The removal: archives are read-only, so there is nothing to do.
    ZefResult Reserved() override;

    // Reads the directory from stream (held from now on). Once per archive: a later call
    // answers S_OK when the directory was read and E_FAIL when it was not.
    ZefResult Open(XStream* stream);
    // Joins the manager's list of open archives and holds the manager.
    void SetManager(XZipManager* manager);
    ZefResult EnumEntries(XZipEntryEnum** enumerator);

    const ZefZipDirectory& GetDirectory() const { return m_Directory; }
    ZefZipSource& GetSource() { return m_Source; }
    XStream* GetStream() const { return m_Stream.Get(); }

    XZipArchive() = default;
    ~XZipArchive() override;

private:
    // The archive's byte stream as a zip source. The stream's position is asked before every
    // read and moved only when it differs, so entry streams of one archive may be read alternately.
    class StreamSource : public ZefZipSource
    {
    public:
        ZefResult GetSize(uint64_t* size) override;
        ZefResult ReadAt(uint64_t offset, void* buffer, uint32_t n, uint32_t* got) override;
        XStream* Stream = nullptr;
    };

    ZefPtr<XStream> m_Stream;
    XZipManager* m_pManager = nullptr; // held: one reference while set
    StreamSource m_Source;
    ZefZipDirectory m_Directory;
    bool m_OpenTried = false;
    bool m_DirectoryRead = false;
};

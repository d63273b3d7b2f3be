#pragma once
// XZipManager: the singleton service that opens zip archives, from a path (through the default
// storage) or from an already opened byte stream, and keeps the list of open archives. The
// application shell mounts ".zip" bundles with it into its multi-storage.
#include "engine/runtime/object/ZefClass.h"

#include <vector>

class XStream;
class XZipArchive;

class XZipManager : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(XZipManager, ZefNoParent, "{7C969D97-60AA-4C5E-B246-A9F30C82A944}")
    ZEF_DECLARE_INTERFACES()

public:
    // Class GUID and service GUID alike.
    static constexpr ZefGuid kIid = kClassGuid;
    // The first create makes the one manager and registers it; later creates answer that manager.
    template <class T, class C> static ZefObjectBase* NewRegistered(C&) { return MakeManager(); }

    // A new archive read from stream, AddRef'd in *archive; on failure null and the status.
    virtual ZefResult OpenArchiveStream(XStream* stream, XZipArchive** archive);
    // Opens a path the user or the program names (ZefOpenGivenPath: a data name through the
    // default storage, an absolute or ".." path as given), then as OpenArchiveStream.
    virtual ZefResult OpenArchive(const char* path, XZipArchive** archive);

    uint32_t GetArchiveCount() const { return uint32_t(m_Archives.size()); }
    XZipArchive* GetArchive(uint32_t index) const { return index < m_Archives.size() ? m_Archives[index] : nullptr; }
    void AddArchive(XZipArchive* archive);
    void RemoveArchive(XZipArchive* archive);

    XZipManager() = default;
    ~XZipManager() override;

private:
    static ZefObjectBase* MakeManager();
    static ZefObjectBase* ExistingManager();
    std::vector<XZipArchive*> m_Archives; // not held: each archive holds the manager
};

// The manager service (created and registered with the runtime core on first use). No
// reference is added: the core holds the manager until its services are released.
XZipManager* ZefGetZipManager();

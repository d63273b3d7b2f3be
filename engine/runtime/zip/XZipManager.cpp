/*
 * Keeps a single manager and opens archives through it. MakeManager creates and registers the
 * object, then switches the class's create function to ExistingManager; the destructor puts
 * CreateObject back. OpenArchive turns a path into a stream and leaves the rest to
 * OpenArchiveStream, and archives enter and leave m_Archives through their own SetManager.
 */
#include "engine/runtime/zip/XZipManager.h"

#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/zip/XZipArchive.h"

#include <algorithm>

ZEF_IMPLEMENT_CLASS(XZipManager, ZefNoParent, .Kind = kZefKindSingleton)

ZEF_BEGIN_INTERFACE_MAP(XZipManager)
ZEF_INTERFACE_ENTRY(XZipManager, ZefObjectBase)
ZEF_INTERFACE_DELEGATE(&XZipManager::kIid, (&ZefCastInterface<XZipManager, XZipManager>), 0)
ZEF_END_INTERFACE_MAP()

namespace {
// Holds no reference; the destructor clears it so that it does not outlive the object.
XZipManager* sManager = nullptr;
}

ZefObjectBase* XZipManager::MakeManager()
{
    if (sManager)
        return sManager;
    auto* manager = static_cast<XZipManager*>(ZefCreateObject<XZipManager>(sClass));
    sManager = manager;
    // The core's service table holds the manager from now on.
    // Cannot fail for an object.
    (void)ZefGetCore()->RegisterService(kIid, static_cast<ZefObjectBase*>(manager));
    sClass.SetCreateFunction(&XZipManager::ExistingManager);
    return manager;
}

ZefObjectBase* XZipManager::ExistingManager()
{
    return sManager;
}

XZipManager::~XZipManager()
{
    if (sManager == this) {
        sManager = nullptr;
        sClass.SetCreateFunction(&XZipManager::CreateObject);
    }
}

void XZipManager::AddArchive(XZipArchive* archive)
{
    // An archive is listed once at most, so a single RemoveArchive takes it out.
    if (archive && std::find(m_Archives.begin(), m_Archives.end(), archive) == m_Archives.end())
        m_Archives.push_back(archive);
}

void XZipManager::RemoveArchive(XZipArchive* archive)
{
    auto it = std::find(m_Archives.begin(), m_Archives.end(), archive);
    // Later archives move down by one index, which matters to a loop over GetArchive that closes
    // archives on its way.
    if (it != m_Archives.end())
        m_Archives.erase(it);
}

ZefResult XZipManager::OpenArchiveStream(XStream* stream, XZipArchive** archive)
{
    if (!archive)
        return E_POINTER;
    *archive = nullptr;
    if (!stream)
        return E_POINTER;
    ZefObjectBase* object = XZipArchive::sClass.CreateInstance();
    if (!object)
        return E_OUTOFMEMORY;
    ZefPtr<XZipArchive> created(static_cast<XZipArchive*>(object));
    // Joining comes before Open, so a failed archive is already listed; its destructor takes it
    // out again when the holder lets go.
    created->SetManager(this);
    ZefResult r = created->Open(stream);
    if (ZefFailed(r))
        return r; // the holder lets the archive go
    *archive = created.Detach();
    return S_OK;
}

ZefResult XZipManager::OpenArchive(const char* path, XZipArchive** archive)
{
    if (!archive)
        return E_POINTER;
    *archive = nullptr;
    if (!path)
        return E_POINTER;
    ZefPtr<XStream> stream;
    ZefResult r = ZefOpenGivenPath(path, kZefOpenRead, stream.Put());
    if (ZefFailed(r))
        return r;
    // The local holder drops the stream on return; an opened archive keeps its own reference.
    return OpenArchiveStream(stream.Get(), archive);
}

XZipManager* ZefGetZipManager()
{
    // The class's create function makes and registers the manager once, then answers it.
    return static_cast<XZipManager*>(XZipManager::sClass.CreateInstance());
}

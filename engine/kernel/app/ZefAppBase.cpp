/*
 * Builds the storages that files are opened through and supplies default answers for the
 * operations a derived application may override. Init creates a multi-storage with a plain file
 * storage as its first and writable member, publishes both, and only then runs AppInit.
 * MountBundle and AddStorage extend that multi-storage, so they return E_POINTER until Init has
 * created it. The storages outlive Shutdown; the destructor withdraws the published pointers.
 */
#include "engine/kernel/app/ZefAppBase.h"

#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/XMultiStorage.h"
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/zip/XZipArchive.h"
#include "engine/runtime/zip/XZipManager.h"

#include <cctype>
#include <cstring>

static ZefAppBase* s_pApp = nullptr;

ZefAppBase* ZefAppBase::Get()
{
    return s_pApp;
}

ZefAppBase::ZefAppBase()
{
    s_pApp = this;
}

ZefAppBase::~ZefAppBase()
{
    // The published storage is not counted: stop naming ours before it goes.
    if (m_pMultiStorage)
        ZefPublishDefaultStorage(nullptr);
    // Withdrawn only while it still names our storage, so one that was published since stays in
    // place.
    if (m_pDefaultStorage && ZefGetInstalledDataStorage() == m_pDefaultStorage.Get())
        ZefPublishInstalledDataStorage(nullptr);
    // An application constructed later has taken over the pointer and must keep it.
    if (s_pApp == this)
        s_pApp = nullptr;
}

// If a storage cannot be created, the name is already set but nothing has been published. A null
// name counts as an empty one.
ZefResult ZefAppBase::Init(const char* name)
{
    ZefGetCore()->SetAppName(XString(name ? name : ""));
    m_Name = name ? name : "";
    m_pMultiStorage = XMultiStorageImpl::Create();
    m_pDefaultStorage = XFileStorage::Create("");
    if (!m_pMultiStorage || !m_pDefaultStorage)
        return E_OUTOFMEMORY;
    // A new multi-storage takes its first storage.
    (void)m_pMultiStorage->AddStorage(m_pDefaultStorage.Get());
    (void)m_pMultiStorage->SetWritableStorage(m_pDefaultStorage.Get());
    ZefPublishDefaultStorage(m_pMultiStorage.Get());
    // Bundles mounted later go in front of it in the multi-storage; this one stays the
    // program's own data.
    ZefPublishInstalledDataStorage(m_pDefaultStorage.Get());
    // Last, so that an override can already open files through the published storage.
    return AppInit();
}

// The name is cleared even when AppShutdown fails, and that failure is still what the caller gets.
ZefResult ZefAppBase::Shutdown()
{
    const ZefResult r = AppShutdown();
    if (ZefCore* core = ZefPeekCore())
        core->SetAppName(XString(""));
    return r;
}

ZefResult ZefAppBase::MountBundle(const char* path)
{
    if (!path || !m_pMultiStorage)
        return E_POINTER;
    const size_t length = std::strlen(path);
    // The last four characters are compared without regard to case: "A.ZIP" has length 5, so
    // indices 1 to 4 are checked. Shorter paths are taken as folders.
    bool zip = length >= 4;
    for (size_t i = 0; zip && i < 4; ++i)
        zip = char(std::tolower(static_cast<unsigned char>(path[length - 4 + i]))) == ".zip"[i];
    ZefPtr<XStorage> storage;
    if (zip) {
        // The archive is looked for through our own storages, earlier bundles included.
        ZefPtr<XStream> stream;
        ZefResult r = m_pMultiStorage->OpenStream(path, kZefOpenRead, stream.Put());
        ZefPtr<XZipArchive> archive;
        XZipManager* manager = ZefGetZipManager();
        if (ZefSucceeded(r) && stream)
            r = manager ? manager->OpenArchiveStream(stream.Get(), archive.Put()) : E_FAIL;
        // An open that succeeds without giving a stream also ends here, as E_FAIL, because no
        // archive was made.
        if (ZefFailed(r) || !archive) {
            ZefReportErrorF("Cannot mount the archive '%s'\n", path);
            return ZefFailed(r) ? r : E_FAIL;
        }
        storage = static_cast<XStorage*>(archive.Get());
    } else {
        // Folders are opened from the file storage rather than the multi-storage, so unlike
        // archives they are not looked for in earlier bundles.
        XStorage* files = m_pDefaultStorage ? m_pDefaultStorage.Get() : ZefGetDefaultStorage();
        const ZefResult r = files->OpenStorage(path, storage.Put());
        if (ZefFailed(r) || !storage)
            return ZefFailed(r) ? r : E_FAIL;
    }
    return m_pMultiStorage->InsertStorage(storage.Get());
}

ZefResult ZefAppBase::AddStorage(XStorage* storage, bool append)
{
    if (!storage || !m_pMultiStorage)
        return E_POINTER;
    return append ? m_pMultiStorage->AddStorage(storage) : m_pMultiStorage->InsertStorage(storage);
}

int32_t ZefAppBase::HandleAppMessage(TaskMessage*)
{
    return 0;
}
float ZefAppBase::SetTimeScale(float)
{
    return 1.0f;
}
ZefResult ZefAppBase::SetTime(uint32_t)
{
    return E_NOTIMPL;
}
int32_t ZefAppBase::Pause()
{
    return 0;
}
int32_t ZefAppBase::Unpause()
{
    return 0;
}
ZefResult ZefAppBase::Quit()
{
    return E_NOTIMPL;
}
ZefResult ZefAppBase::Run()
{
    return E_NOTIMPL;
}
// Init returns this result, so an application without its own start-up counts as started.
ZefResult ZefAppBase::AppInit()
{
    return S_OK;
}
ZefResult ZefAppBase::AppShutdown()
{
    return S_OK;
}
int32_t ZefAppBase::PumpMessages()
{
    return 0;
}
ZefResult ZefAppBase::PreRun()
{
    return S_OK;
}
ZefResult ZefAppBase::Update(uint32_t)
{
    return S_OK;
}
ZefResult ZefAppBase::TaskUpdate(uint32_t)
{
    return S_OK;
}
ZefResult ZefAppBase::ShowDebugText(bool)
{
    return S_OK;
}
ZefResult ZefAppBase::ReleaseDevices()
{
    return S_OK;
}
ZefResult ZefAppBase::RestoreDevices()
{
    return S_OK;
}
ZefResult ZefAppBase::PostDisplayInit()
{
    return S_OK;
}
ZefResult ZefAppBase::PostAudioInit()
{
    return S_OK;
}
ZefResult ZefAppBase::LoadConfig()
{
    return S_OK;
}
bool ZefAppBase::HandleOption(const char*, const char*)
{
    return false;
}
ZefResult ZefAppBase::InitDisplay()
{
    return S_OK;
}

/*
 * Keeps one process-wide core that maps GUIDs to classes and services and makes objects on
 * request. AddClass fills the added-class table, a list per kind and, through RegisterClass, the
 * general class table. CreateInstance resolves through the registry member, which reads only the
 * added-class table, so a class put in by RegisterClass alone can be found but not created here.
 * Tables and strings share one recursive lock, which the service functions drop before a Release
 * that may run a destructor.
 */
#include "engine/runtime/object/ZefCore.h"

#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/memory/ZefHeap.h"
#include "engine/runtime/object/ZefClass.h"

#include <atomic>
#include <new>
#include <utility>
#include <vector>

namespace {
std::atomic<ZefCore*> sCore{nullptr};
std::mutex sCoreCreation;
} // namespace

// Tests the pointer again under the lock, because another thread may have built the core while
// this one waited. The release store pairs with the acquire loads, so a thread that sees the
// pointer also sees a fully constructed core.
ZefCore* ZefGetCore()
{
    if (ZefCore* core = sCore.load(std::memory_order_acquire))
        return core;
    std::lock_guard<std::mutex> lock(sCoreCreation);
    ZefCore* core = sCore.load(std::memory_order_acquire);
    if (!core) {
        core = new (ZefAllocAligned(sizeof(ZefCore), 16)) ZefCore();
        sCore.store(core, std::memory_order_release);
    }
    return core;
}

ZefCore* ZefPeekCore()
{
    return sCore.load(std::memory_order_acquire);
}

ZefObjectBase* ZefCreateInstance(const ZefGuid& classGuid)
{
    return ZefGetCore()->CreateInstance(classGuid);
}

ZefCore::ZefCore() : m_serverAddress("localhost")
{
    m_registry.Owner = this;
}

ZefCore::~ZefCore()
{
    m_browseManager.Reset();
    ZefGuidTable<XUnknown*> services;
    {
        // Swapping into a local leaves the member empty, so the releases below run without the
        // lock and a destructor that looks up a service finds none registered.
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        services.Swap(m_services);
    }
    for (int i = 0; i < services.Count(); ++i)
        services.At(i)->second->Release();
    ZefCore* self = this;
    // Cleared last, and only if it still names this core. Until then ZefGetCore, called from a
    // service's destructor, returns this object and does not build a second one.
    sCore.compare_exchange_strong(self, nullptr);
}

ZefResult ZefCore::QueryInterface(const ZefGuid& iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // The registry is a separate subobject with its own pointer. Its queries forward to the core,
    // so asking it for XUnknown gives the same pointer as asking the core.
    if (iid == ZefClassRegistry::kIid) {
        m_registry.AddRef();
        *out = static_cast<ZefClassRegistry*>(&m_registry);
        return S_OK;
    }
    if (iid == kIid || iid == ZefObjectBase::kIid || iid == XUnknown::kIid) {
        AddRef();
        *out = static_cast<ZefObjectBase*>(this);
        return S_OK;
    }
    return E_NOINTERFACE;
}

ZefResult ZefCore::RegisterClass(ZefClass* cls)
{
    if (!cls || !cls->GetGuid())
        return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Put overwrites, so the class registered last under a GUID wins. UnregisterClass removes by
    // GUID without comparing, which is why RemoveClass checks the entry first.
    m_classes.Put(*cls->GetGuid(), cls);
    return S_OK;
}

ZefResult ZefCore::UnregisterClass(ZefClass* cls)
{
    if (!cls || !cls->GetGuid())
        return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_classes.Remove(*cls->GetGuid()) ? S_OK : E_FAIL;
}

ZefClass* ZefCore::FindClass(const ZefGuid& guid)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_classes.Find(guid);
}

int ZefCore::ClassCount()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_classes.Count();
}

ZefClass* ZefCore::ClassAt(int n)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    auto* e = m_classes.At(n);
    return e ? e->second : nullptr;
}

ZefResult ZefCore::AddClass(ZefClass* cls)
{
    if (!cls || !cls->GetGuid())
        return E_INVALIDARG;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        ZefClass* previous = nullptr;
        // A different class under the same GUID must also leave its kind list, which may not be
        // the one the new class joins. If A is added and then B with the same GUID, A leaves the
        // list of its own kind and B is appended to the list of B's.
        if (m_addedClasses.Put(*cls->GetGuid(), cls, &previous) && previous != cls) {
            auto& old = m_kinds[previous->GetKind() % kZefClassKindCount];
            old.erase(std::remove(old.begin(), old.end(), previous), old.end());
        }
        auto& kind = m_kinds[cls->GetKind() % kZefClassKindCount];
        if (std::find(kind.begin(), kind.end(), cls) == kind.end())
            kind.push_back(cls);
    }
    // Browsable classes are published by the browse manager once the debug pages exist.
    return RegisterClass(cls);
}

ZefResult ZefCore::RemoveClass(ZefClass* cls)
{
    if (!cls || !cls->GetGuid())
        return E_INVALIDARG;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        // After B has replaced A under one GUID, removing A finds B in both tables, leaves it
        // there and returns S_FALSE.
        if (m_addedClasses.Find(*cls->GetGuid()) == cls)
            m_addedClasses.Remove(*cls->GetGuid());
        auto& kind = m_kinds[cls->GetKind() % kZefClassKindCount];
        kind.erase(std::remove(kind.begin(), kind.end(), cls), kind.end());
        if (m_classes.Find(*cls->GetGuid()) != cls)
            return S_FALSE;
    }
    return UnregisterClass(cls);
}

ZefClass* ZefCore::FindAddedClass(const ZefGuid& guid)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_addedClasses.Find(guid);
}

int ZefCore::AddedClassCount()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_addedClasses.Count();
}

ZefClass* ZefCore::AddedClassAt(int n)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    auto* e = m_addedClasses.At(n);
    return e ? e->second : nullptr;
}

int ZefCore::KindCount(int kind)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return kind >= 0 && kind < kZefClassKindCount ? int(m_kinds[kind].size()) : 0;
}

ZefClass* ZefCore::KindAt(int kind, int n)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (kind < 0 || kind >= kZefClassKindCount || n < 0 || size_t(n) >= m_kinds[kind].size())
        return nullptr;
    return m_kinds[kind][size_t(n)];
}

void ZefCore::SetServerAddress(const XString& address)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_serverAddress = address;
}

XString ZefCore::GetServerAddress()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_serverAddress;
}

void ZefCore::SetUserName(const XString& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_userName = name;
}

XString ZefCore::GetUserName()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_userName;
}

void ZefCore::SetAppName(const XString& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_appName = name;
}

XString ZefCore::GetAppName()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_appName;
}

ZefResult ZefCore::CreateInstanceAndQuery(const ZefGuid& classGuid, const ZefGuid& iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    ZefObjectBase* object = CreateInstance(classGuid);
    if (!object)
        return E_FAIL;
    ZefResult r = object->QueryInterface(iid, out);
    if (ZefFailed(r)) {
        // Nobody holds the new object: one round of counting destroys it.
        object->AddRef();
        object->Release();
    }
    return r;
}

ZefObjectBase* ZefCore::CreateInstance(const ZefGuid& classGuid)
{
    ZefClass* cls = m_registry.FindClass(classGuid);
    if (!cls) {
        ZefReportError("Unable to resolve class!\n");
        return nullptr;
    }
    return cls->CreateInstance();
}

XUnknown* ZefCore::GetService(const ZefGuid& guid)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (XUnknown* service = m_services.Find(guid))
            return service;
    }
    // Runs after the lock is dropped, so the constructor is not called under it. The result is not
    // stored: two calls with the same unregistered GUID make two objects.
    return CreateInstance(guid);
}

ZefResult ZefCore::RegisterService(const ZefGuid& guid, XUnknown* object)
{
    if (!object)
        return E_POINTER;
    // Taken before the table sees the pointer, so the entry has its reference from the start.
    // Registering the same object again balances: this adds one and the release of previous takes
    // one away.
    object->AddRef();
    XUnknown* previous = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        m_services.Put(guid, object, &previous);
    }
    // The replaced service's reference belonged to the table.
    if (previous)
        previous->Release();
    return S_OK;
}

ZefResult ZefCore::UnregisterService(const ZefGuid& guid, XUnknown* object)
{
    XUnknown* held;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        held = m_services.Find(guid);
        if (!held)
            return E_FAIL;
        m_services.Remove(guid);
    }
    // The table's reference is the one let go, whichever object the caller named.
    (void)object;
    held->Release();
    return S_OK;
}

ZefResult ZefCore::ReleaseService(const ZefGuid& guid)
{
    XUnknown* service;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        service = m_services.Find(guid);
        if (!service)
            return E_FAIL;
        // AddRef's result is read as the count before the call, so 1 means that only the table
        // holds the service. With one outside holder it is 2: the probe is undone and the service
        // stays registered.
        if (service->AddRef() != 1) {
            service->Release();
            return S_FALSE;
        }
        service->Release();
        m_services.Remove(guid);
    }
    service->Release();
    return S_OK;
}

ZefResult ZefCore::ReleaseAllServices()
{
    // Repeats because releasing one service can free another. Say A holds B and B comes first:
    // pass one skips B and destroys A, whose destructor lets go of B; pass two releases B; pass
    // three releases nothing and ends. Services held from outside stay registered.
    for (;;) {
        // The table stays in place during the pass, so a destructor that asks for a service
        // still registered gets that service; the pass walks a copy in GUID order.
        std::vector<std::pair<ZefGuid, XUnknown*>> pass;
        {
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            for (int i = 0; i < m_services.Count(); ++i)
                pass.push_back(*m_services.At(i));
        }
        int released = 0;
        for (const auto& [guid, service] : pass) {
            // A destructor earlier in the pass may have unregistered or replaced it.
            std::unique_lock<std::recursive_mutex> lock(m_lock);
            // A matching entry shows that the table still holds a reference, so the service may be
            // called; until then the copied pointer is only compared.
            if (m_services.Find(guid) != service)
                continue;
            if (service->AddRef() != 1) {
                lock.unlock();
                service->Release();
                continue;
            }
            // Held only by the table: its entry goes before it does, so nothing can reach a
            // destroyed service through the table.
            m_services.Remove(guid);
            lock.unlock();
            // Two releases: one undoes the AddRef used as a probe, the other gives up the table's
            // reference.
            service->Release();
            service->Release();
            ++released;
        }
        if (released == 0)
            return S_OK;
    }
}

int ZefCore::ServiceCount()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_services.Count();
}

void ZefCore::SetBrowseManager(XUnknown* manager)
{
    m_browseManager = manager;
}

ZefResult ZefCore::Registry::QueryInterface(const ZefGuid& iid, void** out)
{
    return Core()->QueryInterface(iid, out);
}
int ZefCore::Registry::AddRef()
{
    // The registry is a member of the core, so a reference to either has to count on the core to
    // keep both alive.
    return Core()->AddRef();
}
int ZefCore::Registry::Release()
{
    return Core()->Release();
}
ZefClass* ZefCore::Registry::FindClass(const ZefGuid& guid)
{
    return Core()->FindAddedClass(guid);
}
ZefClass* ZefCore::Registry::FindClassByName(const char* name)
{
    return ZefFindClassByName(name);
}

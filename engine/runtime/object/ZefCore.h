#pragma once
// ZefCore: the runtime's registry. The program asks it for classes by GUID, for new objects by
// class GUID (ZefCreateInstance) and for singleton services by GUID. It also keeps the debug
// server address, the user name and the application name. One core exists from the first
// ZefGetCore until its last reference is released at shut-down.
#include "engine/runtime/object/ZefObjectBase.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/text/XString.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

class ZefClass;

// The class-registry interface of the core (looks at the added-class table).
class ZefClassRegistry : public XUnknown
{
public:
    static constexpr ZefGuid kIid = ZefMakeGuid("{36869CBC-BB5E-4E41-8429-21F0EB2102CF}");
    virtual ZefClass* FindClass(const ZefGuid& guid) = 0;
    virtual ZefClass* FindClassByName(const char* name) = 0;

protected:
    ~ZefClassRegistry() = default;
};

// GUID-keyed table kept in GUID byte order.
template <class T> class ZefGuidTable
{
public:
    T Find(const ZefGuid& guid) const
    {
        auto it = LowerBound(guid);
        return it != m_entries.end() && it->first == guid ? it->second : T{};
    }
    // Returns the previous value (or T{}) and whether the key existed.
    bool Put(const ZefGuid& guid, T value, T* previous = nullptr)
    {
        auto it = LowerBound(guid);
        if (it != m_entries.end() && it->first == guid) {
            if (previous)
                *previous = it->second;
            it->second = value;
            return true;
        }
        m_entries.insert(it, {guid, value});
        return false;
    }
    bool Remove(const ZefGuid& guid)
    {
        auto it = LowerBound(guid);
        if (it == m_entries.end() || !(it->first == guid))
            return false;
        m_entries.erase(it);
        return true;
    }
    int Count() const { return int(m_entries.size()); }
    const std::pair<ZefGuid, T>* At(int n) const { return n >= 0 && n < Count() ? &m_entries[size_t(n)] : nullptr; }
    void Swap(ZefGuidTable& other) { m_entries.swap(other.m_entries); }
    void Clear() { m_entries.clear(); }

private:
    static bool Less(const std::pair<ZefGuid, T>& e, const ZefGuid& g) { return ZefCompareGuid(e.first, g) < 0; }
    auto LowerBound(const ZefGuid& guid) const
    {
        return std::lower_bound(m_entries.begin(), m_entries.end(), guid, Less);
    }
    auto LowerBound(const ZefGuid& guid) { return std::lower_bound(m_entries.begin(), m_entries.end(), guid, Less); }
    std::vector<std::pair<ZefGuid, T>> m_entries;
};

class ZefCore : public ZefObjectBase
{
public:
    static constexpr ZefGuid kIid = ZefMakeGuid("{2F7A9D3C-81B4-4E6A-B0C5-7D3E9F1A4B28}");
    static constexpr ZefGuid kBrowseIid = ZefMakeGuid("{5BA15352-ABAB-43A9-A932-61678E2CA4A9}");

    ZefCore();
    ~ZefCore() override;

    ZefResult QueryInterface(const ZefGuid& iid, void** out) override;
    virtual ZefResult RegisterClass(ZefClass* cls);
    virtual ZefResult UnregisterClass(ZefClass* cls);
    virtual ZefClass* FindClass(const ZefGuid& guid);
    virtual int ClassCount();
    virtual ZefClass* ClassAt(int n);
    virtual ZefResult AddClass(ZefClass* cls);
    virtual ZefResult RemoveClass(ZefClass* cls);
    virtual ZefClass* FindAddedClass(const ZefGuid& guid);
    virtual int AddedClassCount();
    virtual ZefClass* AddedClassAt(int n);
    virtual void SetServerAddress(const XString& address);
    virtual XString GetServerAddress();
    virtual void SetUserName(const XString& name);
    virtual XString GetUserName();
    virtual void SetAppName(const XString& name);
    virtual XString GetAppName();
    virtual ZefResult CreateInstanceAndQuery(const ZefGuid& classGuid, const ZefGuid& iid, void** out);
    virtual ZefObjectBase* CreateInstance(const ZefGuid& classGuid);
    // The registered service (no reference added), else a new unregistered object of that class.
    virtual XUnknown* GetService(const ZefGuid& guid);
    virtual ZefResult RegisterService(const ZefGuid& guid, XUnknown* object);
    virtual ZefResult UnregisterService(const ZefGuid& guid, XUnknown* object);
    virtual ZefResult ReleaseService(const ZefGuid& guid);
    virtual ZefResult ReleaseAllServices();

    // Classes of one kind, in the order they were added.
    int KindCount(int kind);
    ZefClass* KindAt(int kind, int n);
    int ServiceCount();
    // The browse manager of the debug pages (held); set once it exists.
    void SetBrowseManager(XUnknown* manager);
    XUnknown* GetBrowseManager() { return m_browseManager.Get(); }

private:
    struct Registry final : ZefClassRegistry
    {
        ZefResult QueryInterface(const ZefGuid& iid, void** out) override;
        int AddRef() override;
        int Release() override;
        ZefClass* FindClass(const ZefGuid& guid) override;
        ZefClass* FindClassByName(const char* name) override;
        ZefCore* Core() { return Owner; }
        ZefCore* Owner = nullptr;
    } m_registry;

    std::recursive_mutex m_lock;
    ZefPtr<XUnknown> m_browseManager;
    XString m_serverAddress;
    XString m_userName;
    XString m_appName;
    ZefGuidTable<ZefClass*> m_classes;
    ZefGuidTable<ZefClass*> m_addedClasses;
    std::vector<ZefClass*> m_kinds[13];
    ZefGuidTable<XUnknown*> m_services;
};

// The core, created on first use.
ZefCore* ZefGetCore();
// The core when it exists, without creating it.
ZefCore* ZefPeekCore();
// ZefGetCore()->CreateInstance(classGuid).
ZefObjectBase* ZefCreateInstance(const ZefGuid& classGuid);

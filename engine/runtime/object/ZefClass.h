#pragma once
// ZefClass: the one static class object of every engine and game class. Class objects are
// chained onto the pending list when they are constructed, registered with the runtime core at
// start-up (ZefRegisterPendingClasses), initialised on first use (parent first) and count and
// list their live instances.
//
// One macro pair per class does all of it:
//
//   // XFoo.h
//   class XFoo : public ZefObjectBase
//   {
//       ZEF_DECLARE_CLASS(XFoo)                  // or ZEF_DECLARE_CLASS_OF(XFoo, XContainerClass)
//   public:
//       ...
//   };
//   // XFoo.cpp
//   ZEF_IMPLEMENT_CLASS(XFoo, "XFoo", "{F00F00F0-0000-0000-0000-000000000001}", &XParent::sClass,
//                       kZefKindGeneric, nullptr)
//
// The implementation macro expands to the class-information record (name, instance size,
// GUID, unit, layout version), the static class object (parent, create function, kind,
// initialise callback) and the create function, which makes objects the engine way: 16-byte
// aligned engine-heap storage, constructor, linked into the class's instance list, count 0.
// A root class passes nullptr as parent (it then names itself). Classes of a unit and with a
// layout version use ZEF_IMPLEMENT_CLASS_EX; subclasses of ZefClass pass their own
// constructor arguments after the layout version. Abstract classes use
// ZEF_IMPLEMENT_ABSTRACT_CLASS (no GUID, no create function).
#include "engine/runtime/text/XString.h"
#include "engine/runtime/memory/ZefHeap.h"
#include "engine/runtime/object/ZefObjectBase.h"

#include "engine/runtime/system/ZefLock.h"

#include <cstddef>
#include <cstdint>
#include <new>

struct ZefUnit;
class ZefClass;

enum ZefClassKind : uint8_t
{
    kZefKindGeneric = 0,
    kZefKindAction = 1,
    kZefKindContainer = 2,
    kZefKindRenderAttribute = 3,
    kZefKindType = 4,
    kZefKindActionMethods = 5,
    kZefKindHttpCallback = 6,
    kZefKindSingleton = 7,
    kZefKindTypeConverter = 8,
    kZefKindEntity = 9,
    kZefKindService = 10,
    kZefKindLogicEntity = 11,
    kZefKindContainerBinding = 12,
};
constexpr int kZefClassKindCount = 13;
// "Generic", "Action", ... as the debug pages name the kinds; "?" outside 0..12.
const char* ZefClassKindName(int kind);

struct ZefClassInfo
{
    const char* Name;
    size_t InstanceSize;
    const ZefGuid* Guid; // null for classes that cannot be created by GUID
    ZefUnit* Unit;
    uint8_t LayoutVersion;
};

using ZefCreateFunc = ZefObjectBase* (*)();
using ZefClassInitFunc = ZefResult (*)(ZefClass* cls);

class ZefClass : public XUnknown
{
public:
    ZefClass(const ZefClassInfo* info, ZefClass* parent, ZefCreateFunc create, int kind, ZefClassInitFunc initialise);
    ZefClass(const ZefClass&) = delete;
    ZefClass& operator=(const ZefClass&) = delete;

    // Class objects are static: they are never counted.
    ZefResult QueryInterface(const ZefGuid& iid, void** out) override;
    int AddRef() override { return 1; }
    int Release() override { return 1; }
    // The metaclass: the class of class objects.
    virtual ZefClass* GetClass();
    virtual const ZefClassInfo* GetClassInfo() const { return m_info; }
    virtual ~ZefClass();
    // Initialises the class when needed, then calls the create function (count 0, or null).
    virtual ZefObjectBase* CreateInstance();
    // Appends "Complete list of instances:" and one line per live instance.
    virtual void PrintInstances(XString& out);

    // Parent first; 0 when already initialised; the callback's failure leaves the class uninitialised.
    ZefResult Initialise();
    // Links a new instance at the front of the instance list and counts it.
    void AddInstance(ZefObjectBase* object);
    // Unlinks an instance and stops counting it (nothing for objects not in the list).
    void RemoveInstance(ZefObjectBase* object);
    bool IsDerivedFrom(const ZefClass* other) const;
    void SetCreateFunction(ZefCreateFunc create) { m_create = create; }
    // Removes the class from the core and from whichever class list holds it.
    void Unlink();
    // Writes the "instances active on program termination" warning when instances live; true then.
    bool ReportLiveInstances() const;

    // Live instances, newest first; walk them while holding InstanceLock().
    ZefObjectBase* FirstInstance() const { return m_instances; }
    ZefLock& InstanceLock() const { return m_instanceLock; }

    const char* GetName() const { return m_info ? m_info->Name : ""; }
    const ZefGuid* GetGuid() const { return m_info ? m_info->Guid : nullptr; }
    ZefClass* GetParent() const { return m_parent; }
    ZefClass* GetNext() const { return m_next; }
    int GetKind() const { return m_kind; }
    int GetLiveCount() const { return __atomic_load_n(&m_liveCount, __ATOMIC_RELAXED); }
    uint16_t GetSerial() const { return m_serial; }
    bool IsInitialised() const { return m_state & kInitialised; }
    bool IsRegistered() const { return m_state & kRegistered; }
    uint16_t GetContainerId() const { return m_containerId; }
    void SetContainerId(uint16_t id) { m_containerId = uint16_t(id & 0x3FF); }
    ZefCreateFunc GetCreateFunction() const { return m_create; }

    static ZefClass sMetaClass;

private:
    friend ZefResult ZefRegisterPendingClasses();
    friend class ZefSubclassIterator;
    friend struct ZefClassLists;
    void UnlinkFromLists(bool notify);
    static constexpr uint8_t kInitialised = 0x01;
    static constexpr uint8_t kRegistered = 0x02;
    // Set while the initialise callback runs, so a callback that makes an instance of its own
    // class does not start the set-up over again.
    static constexpr uint8_t kInitialising = 0x04;

    ZefClass* m_next = nullptr;
    uint16_t m_serial;
    uint16_t m_containerId = 0;
    const ZefClassInfo* m_info;
    ZefClass* m_parent;
    ZefCreateFunc m_create;
    ZefClassInitFunc m_initialise;
    uint8_t m_state = 0;
    uint8_t m_kind;
    int m_liveCount = 0; // changed atomically (the object model's headers stay free of <atomic>)
    ZefObjectBase* m_instances = nullptr;
    mutable ZefLock m_instanceLock;
};

// Next serial number of the counter that class objects and value-type objects share.
uint16_t ZefNextSerialNumber();

// Registers every pending class with the core (those with a GUID) and marks it registered.
ZefResult ZefRegisterPendingClasses();
// Reports every class that still has live instances; returns how many classes it reported.
int ZefReportLiveInstances();
// Unlinks every class (initialised list first, then registered) and lets go of the core
// reference that registration took. Used by shut-down.
void ZefUnlinkAllClasses();

// Direct subclasses of a class: from the initialised list, then (when asked) the registered one.
class ZefSubclassIterator
{
public:
    ZefClass* First(const ZefClass* parent, bool includeRegistered);
    ZefClass* Next();

private:
    ZefClass* Scan(ZefClass* from);
    const ZefClass* m_parent = nullptr;
    ZefClass* m_current = nullptr;
    bool m_includeRegistered = false;
    bool m_inRegistered = false;
};

// Finds a class by name (strcmp): initialised classes first, then registered ones.
ZefClass* ZefFindClassByName(const char* name);
// Visits every class object of the initialised, registered and pending lists.
void ZefForEachClass(void (*visit)(ZefClass* cls, void* user), void* user);

// Interest band of a task object from its class's kind: service 1, logic entity 2, others 3.
int ZefGetTaskBand(ZefObjectBase* object);

// Creation the engine way: aligned engine-heap storage, constructor, instance list. Count 0.
template <class T> ZefObjectBase* ZefCreateObject(ZefClass& cls)
{
    constexpr size_t alignment = alignof(T) > 16 ? alignof(T) : 16;
    void* storage = ZefAllocAligned(sizeof(T), alignment);
    T* object = new (storage) T();
    ZefObjectBase* base = object;
    base->SetClassNumber(cls.GetSerial());
    cls.AddInstance(base);
    return base;
}

#define ZEF_DECLARE_CLASS_OF(Class, ClassType)                                                                         \
public:                                                                                                                \
    static const ZefClassInfo sClassInfo;                                                                              \
    static ClassType sClass;                                                                                           \
    static ZefObjectBase* CreateObject();                                                                              \
    ZefClass* GetClass() override                                                                                      \
    {                                                                                                                  \
        return &sClass;                                                                                                \
    }                                                                                                                  \
                                                                                                                       \
private:

#define ZEF_DECLARE_CLASS(Class) ZEF_DECLARE_CLASS_OF(Class, ZefClass)

#define ZEF_IMPLEMENT_CLASS_EX(Class, ClassType, name, guidText, parent, kind, initialise, unit, version, ...)         \
    static constexpr ZefGuid zefClassGuid_##Class = ZefMakeGuid(guidText);                                             \
    const ZefClassInfo Class::sClassInfo = {name, sizeof(Class), &zefClassGuid_##Class, unit, version};                \
    ClassType Class::sClass(&Class::sClassInfo, parent, &Class::CreateObject, kind,                                    \
                            initialise __VA_OPT__(, ) __VA_ARGS__);                                                    \
    ZefObjectBase* Class::CreateObject()                                                                               \
    {                                                                                                                  \
        return ZefCreateObject<Class>(Class::sClass);                                                                  \
    }

#define ZEF_IMPLEMENT_CLASS(Class, name, guidText, parent, kind, initialise)                                           \
    ZEF_IMPLEMENT_CLASS_EX(Class, ZefClass, name, guidText, parent, kind, initialise, nullptr, 0)

#define ZEF_IMPLEMENT_ABSTRACT_CLASS(Class, name, parent, kind, initialise)                                            \
    const ZefClassInfo Class::sClassInfo = {name, sizeof(Class), nullptr, nullptr, 0};                                 \
    ZefClass Class::sClass(&Class::sClassInfo, parent, nullptr, kind, initialise);                                     \
    ZefObjectBase* Class::CreateObject()                                                                               \
    {                                                                                                                  \
        return nullptr;                                                                                                \
    }

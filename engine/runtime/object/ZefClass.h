#pragma once
// ZefClass: the one static class object of every engine and game class. Class objects are
// chained onto the pending list when they are constructed, registered with the runtime core at
// start-up (ZefRegisterPendingClasses), initialised on first use (parent first) and count and
// list their live instances.
//
// One macro pair per class does all of it, with the same first two arguments (class, parent):
//
//   // XFoo.h
//   class XFoo : public XParent
//   {
//       ZEF_DECLARE_CLASS(XFoo, XParent, "{F00F00F0-0000-0000-0000-000000000001}")
//   public:
//       ...
//   };
//   // XFoo.cpp
//   ZEF_IMPLEMENT_CLASS(XFoo, XParent)                // or with options: .Kind, .Initialise, .Version, .Name
//
// The declaration names the GUID (kClassGuid; ZEF_NO_GUID for classes that cannot be created by
// GUID) and, for the root of a family, the class object type. The implementation expands to
// the class-information record (name, instance size, GUID, unit, layout version) and the static
// class object (parent, create function, kind, initialise callback): the class's one static
// registration. Objects are made the engine way (16-byte aligned engine-heap storage,
// constructor, linked into the class's instance list, count 0) or the way the nearest family
// base's NewRegistered says. A root class names ZefNoParent as parent.
#include "engine/runtime/memory/ZefHeap.h"
#include "engine/runtime/object/ZefObjectBase.h"
#include "engine/runtime/text/XString.h"

#include "engine/runtime/system/ZefLock.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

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
    // What ZEF_IMPLEMENT_CLASS gives classes of this class object that do not say otherwise.
    static constexpr int kDefaultKind = kZefKindGeneric;
    static constexpr ZefClassInitFunc kDefaultInitialise = nullptr;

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

    // Live instances, newest first (those made in an open ZefInstanceBatch once it ends); walk
    // them while holding InstanceLock().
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
    friend class ZefInstanceBatch;
    friend class ZefSubclassIterator;
    friend struct ZefClassLists;
    void UnlinkFromLists(bool notify);
    static constexpr uint8_t kInitialised = 0x01;
    static constexpr uint8_t kRegistered = 0x02;
    // Set while the initialise callback runs, so a callback that makes an instance of its own
    // class does not start the set-up over again.
    static constexpr uint8_t kInitialising = 0x04;

    ZefClass* m_next = nullptr;
    ZefClass* m_prev = nullptr;
    uint16_t m_serial;
    uint16_t m_containerId = 0;
    const ZefClassInfo* m_info;
    ZefClass* m_parent;
    ZefCreateFunc m_create;
    ZefClassInitFunc m_initialise;
    uint8_t m_state = 0;
    uint8_t m_kind;
    uint8_t m_list = 0;  // which of the class lists holds it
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
// Visits the class objects of the initialised list only, in its order (the order
// ZefSubclassIterator walks it in).
void ZefForEachInitialisedClass(void (*visit)(ZefClass* cls, void* user), void* user);

// The task manager's schedule band of a task, from its class's kind. The numbers are the bands'
// places in the task table and in the schedule listing the network game compares.
enum class ZefTaskBand : int
{
    None = 0, // the table's root entry; no task is ever in it
    Service = 1,
    LogicEntity = 2,
    Other = 3, // graphic entities and every other task
};
constexpr int kZefTaskBandCount = 4;
// The band of a task object: a service class is Service, a logic-entity class LogicEntity,
// any other (and null) Other.
ZefTaskBand ZefGetTaskBand(ZefObjectBase* object);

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

template <class T, class C> ZefObjectBase* ZefObjectBase::NewRegistered(C& cls)
{
    return ZefCreateObject<T>(cls);
}

// The parent of a root class in ZEF_DECLARE_CLASS / ZEF_IMPLEMENT_CLASS.
struct ZefNoParent
{
};

// A text for the GUID argument of classes that cannot be created by GUID.
#define ZEF_NO_GUID ""

constexpr bool ZefGuidIsNull(const ZefGuid& g)
{
    bool null = g.Data1 == 0 && g.Data2 == 0 && g.Data3 == 0;
    for (uint8_t b : g.Data4)
        null = null && b == 0;
    return null;
}
// The class GUID from its text; the null GUID for ZEF_NO_GUID.
constexpr ZefGuid ZefClassGuid(const char* text)
{
    return text[0] == '\0' ? ZefGuid{} : ZefMakeGuid(text);
}

// What a class implementation may set; unset members take the class object's defaults.
// Written as designated initialisers in this order: .Kind, .Initialise, .Schema, .Version, .Name.
struct ZefClassOptions
{
    int Kind = -1;                         // -1: ClassObject::kDefaultKind
    ZefClassInitFunc Initialise = nullptr; // null: ClassObject::kDefaultInitialise
    bool Schema = false;                   // true: Class::Schema initialises the class (declares its fields)
    uint8_t Version = 0;                   // layout version of stored objects
    const char* Name = nullptr;            // null: the C++ class name
};

namespace zef_detail {
template <class Parent> struct ParentClassObject
{
    using Type = typename Parent::ZefClassObject;
};
template <> struct ParentClassObject<ZefNoParent>
{
    using Type = ZefClass;
};
template <class Parent, class... Explicit> struct PickClassObject
{
    using Type = typename ParentClassObject<Parent>::Type;
};
template <class Parent, class Explicit> struct PickClassObject<Parent, Explicit>
{
    using Type = Explicit;
};
} // namespace zef_detail

// The class object type of a class: the one named in its declaration, else its parent's.
template <class Parent, class... Explicit>
using ZefClassObjectFor = typename zef_detail::PickClassObject<Parent, Explicit...>::Type;

template <class Parent> constexpr ZefClass* ZefParentClassObject()
{
    if constexpr (std::is_same_v<Parent, ZefNoParent>)
        return nullptr;
    else
        return &Parent::sClass;
}

template <class T> constexpr bool ZefIsCreatableByGuid()
{
    return !ZefGuidIsNull(T::kClassGuid);
}

// The create function of a registered class: a class without GUID has none; the others make
// their objects the way the nearest family base says (T::NewRegistered, ZefObjectBase's
// default is ZefCreateObject).
template <class T> ZefObjectBase* ZefNewRegistered()
{
    if constexpr (ZefIsCreatableByGuid<T>())
        return T::template NewRegistered<T>(T::sClass);
    else
        return nullptr;
}

template <class T> constexpr ZefClassInfo ZefMakeClassInfo(const ZefClassOptions& options, const char* className)
{
    return {options.Name != nullptr ? options.Name : className, sizeof(T),
            ZefIsCreatableByGuid<T>() ? &T::kClassGuid : nullptr, nullptr, options.Version};
}

template <class T> ZefCreateFunc ZefRegisteredCreateFunc()
{
    return ZefIsCreatableByGuid<T>() ? &T::CreateObject : nullptr;
}

template <class T> constexpr int ZefRegisteredKind(const ZefClassOptions& options)
{
    return options.Kind >= 0 ? options.Kind : int(T::ZefClassObject::kDefaultKind);
}

// The initialise callback of a class with .Schema: its schema function, handed its own class object.
template <class T> ZefResult ZefRunSchema(ZefClass* cls)
{
    return T::Schema(static_cast<typename T::ZefClassObject*>(cls));
}

template <class T, bool HasSchema> constexpr ZefClassInitFunc ZefRegisteredInitialise(const ZefClassOptions& options)
{
    if constexpr (HasSchema)
        return &ZefRunSchema<T>;
    else
        return options.Initialise != nullptr ? options.Initialise : T::ZefClassObject::kDefaultInitialise;
}

// Class declaration, in the class body of every registered class:
//   ZEF_DECLARE_CLASS(Class, Parent, guidText [, ClassObject])
// Parent is the registered parent (ZefNoParent for a root); guidText the class GUID or
// ZEF_NO_GUID; ClassObject the type of the class object when it differs from the parent's
// (family roots: XContainerClass, XActionClass, XServiceClass ...). It declares kClassGuid,
// the class-information record, the class object, the create function and the schema function
// Schema(ClassObject* cls) (defined by classes registered with .Schema = true, container classes
// that declare fields), all public, and leaves the class body private, as it is at the start of
// a class.
#define ZEF_DECLARE_CLASS(Class, Parent, guidText, ...)                                                                \
public:                                                                                                                \
    using ZefParentClass = Parent;                                                                                     \
    using ZefClassObject = ZefClassObjectFor<Parent __VA_OPT__(, ) __VA_ARGS__>;                                       \
    static constexpr ZefGuid kClassGuid = ZefClassGuid(guidText);                                                      \
    static const ZefClassInfo sClassInfo;                                                                              \
    static ZefClassObject sClass;                                                                                      \
    static ZefObjectBase* CreateObject();                                                                              \
    static ZefResult Schema(ZefClassObject* cls);                                                                      \
    ZefClass* GetClass() override                                                                                      \
    {                                                                                                                  \
        return &sClass;                                                                                                \
    }                                                                                                                  \
                                                                                                                       \
private:

// Class registration, once per registered class in its source file:
//   ZEF_IMPLEMENT_CLASS(Class, Parent [, .Kind = k, .Initialise = f, .Schema = true, .Version = v, .Name = "text"])
// Expands to the class-information record and the static class object (its registration).
#define ZEF_IMPLEMENT_CLASS(Class, Parent, ...)                                                                        \
    static_assert(std::is_same_v<Class::ZefParentClass, Parent>, "ZEF_IMPLEMENT_CLASS names another parent");          \
    static constexpr ZefClassOptions zefClassOptions_##Class{__VA_ARGS__};                                             \
    const ZefClassInfo Class::sClassInfo = ZefMakeClassInfo<Class>(zefClassOptions_##Class, #Class);                   \
    Class::ZefClassObject Class::sClass(                                                                               \
        &Class::sClassInfo, ZefParentClassObject<Parent>(), ZefRegisteredCreateFunc<Class>(),                          \
        ZefRegisteredKind<Class>(zefClassOptions_##Class),                                                             \
        ZefRegisteredInitialise<Class, zefClassOptions_##Class.Schema>(zefClassOptions_##Class));                      \
    ZefObjectBase* Class::CreateObject()                                                                               \
    {                                                                                                                  \
        return ZefNewRegistered<Class>();                                                                              \
    }

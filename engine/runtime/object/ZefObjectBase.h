#pragma once
// ZefObjectBase: the base of every engine object. It carries the intrusive reference count,
// the class number, a flag word and the links of its class's live-instance list.
//
// The count is 32 bits wide: a file can make tens of thousands of holders of one object, and a
// 16-bit count would wrap and free it while still held. At 3 x 2^30 holders the count sticks
// and the object is never freed (a leak instead of a use after free).
//
// Ownership: objects start with count 0; whoever stores an object AddRefs it and Releases it
// when done (ZefPtr<T> does this). At count 0 Release unlinks the object from its class,
// destroys it and frees its storage. Destruction nests only a few dozen levels deep: an object
// whose last holder goes deeper than that waits in a per-thread work list that the outermost
// Release empties, so a chain of any length is freed without deep recursion.
// Objects are made by their class's create function (see ZefClass.h), never with plain new.
//
// QueryInterface answers from a static interface map of the class:
//
//   // XFoo.h
//   class XFoo : public ZefObjectBase, public XStream
//   {
//       ZEF_DECLARE_CLASS(XFoo, ZefNoParent, "{...}") // class object, create function, GetClass
//       ZEF_DECLARE_INTERFACES()         // QueryInterface from sInterfaceMap, AddRef, Release
//       ...
//   };
//   // XFoo.cpp
//   ZEF_BEGIN_INTERFACE_MAP(XFoo)
//       ZEF_INTERFACE_ENTRY(XFoo, ZefObjectBase)   // first entry: the identity answer
//       ZEF_INTERFACE_ENTRY(XFoo, XStream)
//   ZEF_END_INTERFACE_MAP()
#include "engine/runtime/base/XUnknown.h"

#include <cstddef>
#include <cstdint>

class ZefClass;
class ZefObjectBase;
int ZefAddRef(ZefObjectBase* object);

// A delegate of an interface map: function(object, GUID, out, entry data). 0 answers.
using ZefInterfaceFunc = ZefResult (*)(ZefObjectBase* object, const ZefGuid& iid, void** out, uintptr_t data);

struct ZefInterfaceEntry
{
    const ZefGuid* Iid;    // null: the entry is tried for every GUID
    uintptr_t Data;        // byte offset of a direct answer, or the delegate's data
    ZefInterfaceFunc Func; // ZefInterfaceDirect, a delegate, or null at the end of the map
};

// The function of a map entry that answers with the object's address plus the entry's offset.
ZefResult ZefInterfaceDirect(ZefObjectBase* object, const ZefGuid& iid, void** out, uintptr_t offset);

// Flag word: low 24 bits name the object's run-time field block (0 = none), the top byte holds flags.
constexpr uint32_t kZefObjectFieldBlockMask = 0x00FFFFFFu;
constexpr uint32_t kZefObjectModified = 0x02000000u;

class ZefObjectBase : public XUnknown
{
public:
    // The object interface: answered by every engine object (used to tell objects from other pointers).
    static constexpr ZefGuid kIid = ZefMakeGuid("{E5B71E46-7A76-4972-828C-31C9A5E1211F}");

    ZefObjectBase() { Init(0); }
    ZefObjectBase(const ZefObjectBase&) = delete;
    ZefObjectBase& operator=(const ZefObjectBase&) = delete;

    ZefResult QueryInterface(const ZefGuid& iid, void** out) override;
    int AddRef() override;
    int Release() override;
    // The object's class; null for objects that belong to no class.
    virtual ZefClass* GetClass();
    virtual ~ZefObjectBase() { Cleanup(); }
    // How ZEF_IMPLEMENT_CLASS makes an object of registered class T (ZefCreateObject); a family
    // base that needs more declares its own NewRegistered, which hides this one.
    template <class T, class C> static ZefObjectBase* NewRegistered(C& cls);

    void Init(uint16_t classNumber);
    // Releases the object's run-time fields, when it has any.
    void Cleanup();

    int GetRefCount() const;
    uint16_t GetClassNumber() const { return m_classNumber; }
    void SetClassNumber(uint16_t number) { m_classNumber = number; }
    uint32_t GetFlags() const { return m_flags; }
    void SetFlags(uint32_t flags) { m_flags = flags; }
    ZefObjectBase* NextInstance() const { return m_nextInstance; }

    static const ZefInterfaceEntry sInterfaceMap[];

private:
    friend class ZefClass;
    friend class ZefInstanceBatch;
    friend int ZefAddRef(ZefObjectBase* object);
    uint32_t m_refCount;
    uint16_t m_classNumber;
    uint32_t m_flags;
    ZefObjectBase* m_nextInstance;
    ZefObjectBase* m_prevInstance;
};

// Sets the hook that releases an object's run-time fields (the dynamic field manager installs it).
using ZefFieldBlockRelease = void (*)(ZefObjectBase* object);
void ZefSetFieldBlockRelease(ZefFieldBlockRelease release);

ZefResult ZefInternalQueryInterface(ZefObjectBase* object, const ZefInterfaceEntry* map, const ZefGuid& iid,
                                    void** out);

// Delegate data for ZefChainQueryInterface: a member object and the function giving its map.
struct ZefChainData
{
    uintptr_t MemberOffset;
    const ZefInterfaceEntry* (*GetMap)(ZefObjectBase* member, const ZefGuid& iid);
};
ZefResult ZefChainQueryInterface(ZefObjectBase* object, const ZefGuid& iid, void** out, uintptr_t data);

int ZefAddRef(ZefObjectBase* object);

void ZefAtomicIncrement16(uint16_t* count);
void ZefAtomicDecrement16(uint16_t* count);
uint16_t ZefDecrementAndGet16(uint16_t* count);
uint16_t ZefIncrementAndGetOld16(uint16_t* count);
// The object count's operations: a count that reaches kZefRefCountStuck stays there.
constexpr uint32_t kZefRefCountStuck = 0xC0000000u;
uint32_t ZefDecrementAndGet32(uint32_t* count);
uint32_t ZefIncrementAndGetOld32(uint32_t* count);

// Holders of raw owning slots; every store goes through ZefReplaceRef (ZefPtr.h), so the new
// object is always AddRef'd before the old one is released.
void ZefInterfaceInit(XUnknown** holder, XUnknown* object);
void ZefInterfaceAssign(XUnknown** holder, XUnknown* object);
void ZefAssignRef(XUnknown** slot, XUnknown* object);
void ZefAssignRefAt(void* owner, XUnknown* object, size_t byteOffset);
void ZefSafeRelease(XUnknown** slot);

// Shared default operations.
[[noreturn]] void ZefStop();
inline int ZefReturnTrue()
{
    return 1;
}
inline int ZefReturnZero()
{
    return 0;
}
inline ZefResult ZefNotImplemented()
{
    return E_NOTIMPL;
}

// First entry of a name table (ended by an entry whose name is null) with the given name, or null.
template <class Entry> const Entry* ZefFindNamedEntry(const Entry* table, const char* name);

// Cast delegate used by ZEF_INTERFACE_ENTRY: answers the interface I of class C.
template <class C, class I> ZefResult ZefCastInterface(ZefObjectBase* object, const ZefGuid&, void** out, uintptr_t)
{
    I* answer = static_cast<I*>(static_cast<C*>(object));
    answer->AddRef();
    *out = answer;
    return S_OK;
}

#define ZEF_DECLARE_INTERFACES()                                                                                       \
public:                                                                                                                \
    static const ZefInterfaceEntry sInterfaceMap[];                                                                    \
    ZefResult QueryInterface(const ZefGuid& iid, void** out) override                                                  \
    {                                                                                                                  \
        return ZefInternalQueryInterface(static_cast<ZefObjectBase*>(this), sInterfaceMap, iid, out);                  \
    }                                                                                                                  \
    int AddRef() override                                                                                              \
    {                                                                                                                  \
        return ZefObjectBase::AddRef();                                                                                \
    }                                                                                                                  \
    int Release() override                                                                                             \
    {                                                                                                                  \
        return ZefObjectBase::Release();                                                                               \
    }

#define ZEF_BEGIN_INTERFACE_MAP(Class) const ZefInterfaceEntry Class::sInterfaceMap[] = {
#define ZEF_INTERFACE_ENTRY(Class, Interface) {&Interface::kIid, 0, &ZefCastInterface<Class, Interface>},
#define ZEF_INTERFACE_OFFSET(iidPointer, offset) {iidPointer, uintptr_t(offset), &ZefInterfaceDirect},
#define ZEF_INTERFACE_DELEGATE(iidPointer, function, data) {iidPointer, uintptr_t(data), function},
#define ZEF_END_INTERFACE_MAP()                                                                                        \
    {                                                                                                                  \
        nullptr, 0, nullptr                                                                                            \
    }                                                                                                                  \
    }                                                                                                                  \
    ;

#include <cstring>

template <class Entry> const Entry* ZefFindNamedEntry(const Entry* table, const char* name)
{
    if (!table || !name)
        return nullptr;
    for (const Entry* e = table; e->Name; ++e)
        if (std::strcmp(e->Name, name) == 0)
            return e;
    return nullptr;
}

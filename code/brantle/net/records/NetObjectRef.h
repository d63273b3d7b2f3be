#pragma once
// A counted reference to an engine object that is no record (a link channel, say), as a record
// field: one pointer, of value type Interface, released with its record. Copying a record shares
// the object and counts it; the stored encodings and the net stream carry nothing for it.
//
//   FIELD(16, Channel, ZnObjectRef, nullptr, nullptr)
#include "code/brantle/data/records/GameRecord.h"
#include "engine/runtime/object/ZefObjectBase.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstddef>

class ZnObjectRef
{
public:
    ZnObjectRef() = default;
    explicit ZnObjectRef(std::nullptr_t) {}
    ~ZnObjectRef() { Set(nullptr); }
    ZnObjectRef(const ZnObjectRef&) = delete;
    ZnObjectRef& operator=(const ZnObjectRef&) = delete;

    ZefObjectBase* Get() const { return m_Object; }
    // Stores the object with a reference taken, then drops the old one.
    void Set(ZefObjectBase* object) { ZefReplaceRef(m_Object, object); }

private:
    ZefObjectBase* m_Object = nullptr;
};

template <> struct ZnFieldTraits<ZnObjectRef>
{
    static_assert(sizeof(ZnObjectRef) == sizeof(void*), "a reference field is one pointer");
    static const XValueType& Type() { return XVT_Interface; }
    static const void* Extra() { return nullptr; }
    static XField* Add(XContainerClass* cls, const XFieldDescriptor& d, std::nullptr_t)
    {
        return cls->AddGenericField(d);
    }
};

template <> struct ZnFieldAccess<ZnObjectRef>
{
    using Get = ZefObjectBase*;
    using SetResult = void;
    static ZefObjectBase* Read(const ZnObjectRef& member) { return member.Get(); }
    static void Store(ZnObjectRef& member, ZefObjectBase* value) { member.Set(value); }
};

#include "engine/runtime/object/ZefObjectBase.h"

#include "engine/platform/debug/PlatDebug.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/memory/ZefHeap.h"

#include <atomic>

namespace {
std::atomic<ZefFieldBlockRelease> sFieldBlockRelease{nullptr};
}

const ZefInterfaceEntry ZefObjectBase::sInterfaceMap[] = {
    {&ZefObjectBase::kIid, 0, &ZefInterfaceDirect},
    {nullptr, 0, nullptr},
};

void ZefObjectBase::Init(uint16_t classNumber)
{
    m_refCount = 0;
    m_classNumber = classNumber;
    m_flags = kZefObjectModified;
    m_nextInstance = nullptr;
    m_prevInstance = nullptr;
}

void ZefObjectBase::Cleanup()
{
    if (m_flags & kZefObjectFieldBlockMask) {
        if (ZefFieldBlockRelease release = sFieldBlockRelease.load())
            release(this);
        m_flags &= ~kZefObjectFieldBlockMask;
    }
}

void ZefSetFieldBlockRelease(ZefFieldBlockRelease release)
{
    sFieldBlockRelease.store(release);
}

ZefResult ZefObjectBase::QueryInterface(const ZefGuid& iid, void** out)
{
    return ZefInternalQueryInterface(this, sInterfaceMap, iid, out);
}

int ZefObjectBase::AddRef()
{
    return ZefAddRef(this);
}

int ZefObjectBase::Release()
{
    uint16_t now = ZefDecrementAndGet16(&m_refCount);
    if (now != 0)
        return now;
    // Storage starts at the most derived object, which need not be this base.
    void* storage = dynamic_cast<void*>(this);
    if (ZefClass* cls = GetClass())
        cls->RemoveInstance(this);
    this->~ZefObjectBase();
    ZefFree(storage);
    return 0;
}

ZefClass* ZefObjectBase::GetClass()
{
    return nullptr;
}

int ZefObjectBase::GetRefCount() const
{
    return std::atomic_ref<uint16_t>(const_cast<uint16_t&>(m_refCount)).load(std::memory_order_relaxed);
}

ZefResult ZefInterfaceDirect(ZefObjectBase* object, const ZefGuid&, void** out, uintptr_t offset)
{
    auto* answer = reinterpret_cast<XUnknown*>(reinterpret_cast<char*>(object) + offset);
    answer->AddRef();
    *out = answer;
    return S_OK;
}

ZefResult ZefInternalQueryInterface(ZefObjectBase* object, const ZefInterfaceEntry* map, const ZefGuid& iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!object || !map)
        return E_NOINTERFACE;
    if (iid == XUnknown::kIid) {
        // The identity answer comes from the first entry, without scanning.
        if (map[0].Func && ZefSucceeded(map[0].Func(object, map[0].Iid ? *map[0].Iid : iid, out, map[0].Data)) && *out)
            return S_OK;
        *out = nullptr;
        return ZefInterfaceDirect(object, iid, out, 0);
    }
    for (const ZefInterfaceEntry* e = map; e->Func; ++e) {
        if (e->Iid && *e->Iid != iid)
            continue;
        ZefResult r = e->Func(object, iid, out, e->Data);
        if (r == S_OK && *out)
            return S_OK;
        *out = nullptr;
        if (ZefFailed(r) && e->Iid)
            return r;
        // A failed catch-all delegate, or a success that did not answer: keep scanning.
    }
    return E_NOINTERFACE;
}

ZefResult ZefChainQueryInterface(ZefObjectBase* object, const ZefGuid& iid, void** out, uintptr_t data)
{
    const auto* chain = reinterpret_cast<const ZefChainData*>(data);
    if (!chain || !chain->GetMap)
        return E_NOINTERFACE;
    auto* member = reinterpret_cast<ZefObjectBase*>(reinterpret_cast<char*>(object) + chain->MemberOffset);
    return ZefInternalQueryInterface(member, chain->GetMap(member, iid), iid, out);
}

int ZefAddRef(ZefObjectBase* object)
{
    return ZefIncrementAndGetOld16(&object->m_refCount);
}

void ZefAtomicIncrement16(uint16_t* count)
{
    std::atomic_ref<uint16_t>(*count).fetch_add(1);
}

void ZefAtomicDecrement16(uint16_t* count)
{
    std::atomic_ref<uint16_t>(*count).fetch_sub(1);
}

uint16_t ZefDecrementAndGet16(uint16_t* count)
{
    return uint16_t(std::atomic_ref<uint16_t>(*count).fetch_sub(1, std::memory_order_acq_rel) - 1);
}

uint16_t ZefIncrementAndGetOld16(uint16_t* count)
{
    return std::atomic_ref<uint16_t>(*count).fetch_add(1, std::memory_order_relaxed);
}

void ZefInterfaceInit(XUnknown** holder, XUnknown* object)
{
    *holder = object;
    if (object)
        object->AddRef();
}

void ZefInterfaceAssign(XUnknown** holder, XUnknown* object)
{
    ZefAssignRef(holder, object);
}

void ZefAssignRef(XUnknown** slot, XUnknown* object)
{
    if (object)
        object->AddRef();
    XUnknown* old = *slot;
    if (old)
        old->Release();
    *slot = object;
}

void ZefAssignRefAt(void* owner, XUnknown* object, size_t byteOffset)
{
    auto** slot = reinterpret_cast<XUnknown**>(static_cast<char*>(owner) + byteOffset);
    XUnknown* old = *slot;
    *slot = object;
    if (object)
        object->AddRef();
    if (old)
        old->Release();
}

void ZefSafeRelease(XUnknown** slot)
{
    if (*slot) {
        XUnknown* old = *slot;
        *slot = nullptr;
        old->Release();
    }
}

void ZefStop()
{
    PlatDebugBreak();
    __builtin_trap();
}

#include "engine/runtime/object/ZefObjectBase.h"

#include "engine/platform/debug/PlatDebug.h"
#include "engine/platform/thread/PlatSingleThreaded.h"
#include "engine/runtime/memory/ZefHeap.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"

#include <atomic>
#include <vector>

namespace {
std::atomic<ZefFieldBlockRelease> sFieldBlockRelease{nullptr};

// Destructors release what they hold, so a chain of n objects would nest n destructors. Up to
// this depth destruction nests as usual (an owned object may still reach its owner while it is
// destroyed); deeper objects wait in the thread's list, which the outermost Release empties.
constexpr int kMaxNestedDestruction = 64;

struct PendingDestruction
{
    int Depth = 0;
    std::vector<ZefObjectBase*> Objects;
};
thread_local PendingDestruction sPending;

void Destroy(ZefObjectBase* object)
{
    // Storage starts at the most derived object, which need not be this base.
    void* storage = dynamic_cast<void*>(object);
    if (ZefClass* cls = object->GetClass())
        cls->RemoveInstance(object);
    object->~ZefObjectBase();
    ZefFree(storage);
}
} // namespace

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
    uint32_t now = ZefDecrementAndGet32(&m_refCount);
    if (now != 0)
        return int(now > uint32_t(INT32_MAX) ? INT32_MAX : now);
    PendingDestruction& pending = sPending;
    if (pending.Depth >= kMaxNestedDestruction) {
        pending.Objects.push_back(this);
        return 0;
    }
    ++pending.Depth;
    Destroy(this);
    --pending.Depth;
    if (pending.Depth != 0)
        return 0;
    while (!pending.Objects.empty()) {
        ZefObjectBase* next = pending.Objects.back();
        pending.Objects.pop_back();
        ++pending.Depth;
        Destroy(next);
        --pending.Depth;
    }
    // A long chain leaves a large list behind; a short one keeps its small buffer for reuse.
    if (pending.Objects.capacity() > 4096)
        std::vector<ZefObjectBase*>().swap(pending.Objects);
    return 0;
}

ZefClass* ZefObjectBase::GetClass()
{
    return nullptr;
}

int ZefObjectBase::GetRefCount() const
{
    uint32_t count = std::atomic_ref<uint32_t>(const_cast<uint32_t&>(m_refCount)).load(std::memory_order_relaxed);
    return int(count > uint32_t(INT32_MAX) ? INT32_MAX : count);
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
    uint32_t old = ZefIncrementAndGetOld32(&object->m_refCount);
    return int(old > uint32_t(INT32_MAX) ? INT32_MAX : old);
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

// The stuck value lies a quarter of the range below the wrap: a plain increment or decrement
// moves a stuck count by at most one per thread in flight before it is put back, so it never
// comes near 0 or the wrap, and no compare-and-swap loop is needed. While the process has one
// thread, nobody else can touch a count, and the count needs no atomic instruction at all.
uint32_t ZefDecrementAndGet32(uint32_t* count)
{
    // A release of a count at 0 (a holder too many) sticks too: a leak, not a second free.
    const auto sticks = [](uint32_t old) { return old - 1u >= kZefRefCountStuck - 1u; };
    if (*PlatSingleThreadedFlag() != 0) {
        const uint32_t old = *count;
        *count = sticks(old) ? kZefRefCountStuck : old - 1;
        return *count;
    }
    std::atomic_ref<uint32_t> c(*count);
    const uint32_t old = c.fetch_sub(1, std::memory_order_acq_rel);
    if (!sticks(old))
        return old - 1;
    c.store(kZefRefCountStuck, std::memory_order_relaxed);
    return kZefRefCountStuck;
}

uint32_t ZefIncrementAndGetOld32(uint32_t* count)
{
    if (*PlatSingleThreadedFlag() != 0) {
        const uint32_t old = *count;
        *count = old < kZefRefCountStuck ? old + 1 : kZefRefCountStuck;
        return old < kZefRefCountStuck ? old : kZefRefCountStuck;
    }
    std::atomic_ref<uint32_t> c(*count);
    const uint32_t old = c.fetch_add(1, std::memory_order_relaxed);
    if (old < kZefRefCountStuck)
        return old;
    c.store(kZefRefCountStuck, std::memory_order_relaxed);
    return kZefRefCountStuck;
}

void ZefInterfaceInit(XUnknown** holder, XUnknown* object)
{
    *holder = object;
    if (object)
        object->AddRef();
}

void ZefInterfaceAssign(XUnknown** holder, XUnknown* object)
{
    ZefReplaceRef(*holder, object);
}

void ZefAssignRef(XUnknown** slot, XUnknown* object)
{
    ZefReplaceRef(*slot, object);
}

void ZefAssignRefAt(void* owner, XUnknown* object, size_t byteOffset)
{
    ZefReplaceRef(*reinterpret_cast<XUnknown**>(static_cast<char*>(owner) + byteOffset), object);
}

void ZefSafeRelease(XUnknown** slot)
{
    ZefReplaceRef(*slot, nullptr);
}

void ZefStop()
{
    PlatDebugBreak();
    __builtin_trap();
}

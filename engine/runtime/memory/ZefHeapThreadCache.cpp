#include "engine/runtime/memory/ZefHeapThreadCache.h"

ZefHeapThreadCache::ZefHeapThreadCache(ZefEngineHeap& heap) : m_heap(&heap), m_state(kBound)
{
    heap.AddCacheCounters(&m_counters);
}

bool ZefHeapThreadCache::Bind()
{
    if (m_state == kUnbound) {
        m_heap = &m_source();
        m_heap->AddCacheCounters(&m_counters);
        m_state = kBound;
        if (m_onAttach)
            m_onAttach(this);
    }
    return m_state == kBound;
}

void* ZefHeapThreadCache::AllocMore(size_t size)
{
    if (!Bind())
        return Heap().Alloc(size);
    if (size > ZefEngineHeap::kPoolLimit) {
        // Large blocks have whole 16-byte steps of payload: a cached block of the rounded size
        // holds the request.
        const size_t payload = (size + 15) & ~size_t(15);
        if (size > kLargePayloadLimit || !m_large[LargeBinOf(payload)] ||
            m_heap->UseSecondHeapSwitch().load(std::memory_order_relaxed))
            return m_heap->Alloc(size);
        void*& first = m_large[LargeBinOf(payload)];
        void* block = first;
        first = Next(block);
        m_largeBytes -= payload;
        SetMark(block, false);
        Count(m_counters.allocations);
        return block;
    }
    const int poolClass = ZefEngineHeap::PoolClassOf(size);
    SlotBin& bin = m_slots[size_t(poolClass)];
    if (!bin.first) {
        bin.first = m_heap->TakeSlots(poolClass, bin.limit / 2);
        bin.count = bin.limit / 2;
    }
    return Alloc(size);
}

void ZefHeapThreadCache::FreeSlow(void* block)
{
    if (!block)
        return;
    // A block freed before this thread allocated anything binds the cache too.
    if (Bind())
        return Free(block);
    Heap().Free(block);
}

void ZefHeapThreadCache::FreeLarge(void* block, size_t payload)
{
    // Only sizes a large request can ask for have a bin: a large block that Realloc shrank in
    // place can hold less than any large request (down to 16 bytes), and goes back.
    if (payload < kFirstLargePayload || payload > kLargePayloadLimit)
        return m_heap->Free(block);
    if (m_largeBytes + payload > kLargeByteBudget)
        GiveBackLarge();
    void*& first = m_large[LargeBinOf(payload)];
    SetMark(block, true);
    SetNext(block, first);
    first = block;
    m_largeBytes += payload;
    Count(m_counters.frees);
}

// The most recently cached half goes back; the older slots stay.
void ZefHeapThreadCache::GiveBackHalf(SlotBin& bin)
{
    const int half = bin.count / 2;
    void* last = bin.first;
    for (int i = 1; i < half; ++i)
        last = Next(last);
    void* rest = Next(last);
    SetNext(last, nullptr);
    m_heap->GiveBack(bin.first, half);
    bin.first = rest;
    bin.count -= half;
}

// Every cached large block in one list, given back under one lock.
void ZefHeapThreadCache::GiveBackLarge()
{
    void* all = nullptr;
    int count = 0;
    for (void*& first : m_large) {
        while (void* block = first) {
            first = Next(block);
            SetNext(block, all);
            all = block;
            ++count;
        }
    }
    if (count)
        m_heap->GiveBack(all, count);
    m_largeBytes = 0;
}

void ZefHeapThreadCache::Flush()
{
    if (m_state != kBound)
        return;
    for (SlotBin& bin : m_slots) {
        if (bin.count)
            m_heap->GiveBack(bin.first, bin.count);
        bin.first = nullptr;
        bin.count = 0;
    }
    GiveBackLarge();
}

void ZefHeapThreadCache::Detach()
{
    if (m_state == kBound) {
        Flush();
        m_heap->RemoveCacheCounters(&m_counters);
    }
    m_state = kDetached;
}

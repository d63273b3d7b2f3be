#pragma once
// A thread's own few blocks in front of the engine heap's lock. Small blocks (pool slots) and
// ordinary large blocks of up to 4 KB that the thread frees wait here and are the next ones it
// allocates of the same size, most recently freed first, with no lock taken; slots are fetched
// and everything is given back in batches under one lock each. Blocks aligned beyond the 16
// bytes every block has, larger ones, the second heap's, large requests while the second heap
// is switched on, and every call after the cache is detached go straight to the heap.
//
// Each thread uses only its own cache, and detaches it before it goes away (the cache has no
// destructor, so a thread_local one costs no guard on each use). Cached blocks count as in use
// in the heap's free-byte figures; the allocation and free counts are the calls made, as
// without a cache.
#include "engine/runtime/memory/ZefEngineHeap.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

class ZefHeapThreadCache
{
public:
    // Slots kept per pool class at most: 256, or fewer where that would be more than 32 KB.
    // Half of that moves in one batch.
    static constexpr int SlotLimit(int poolClass)
    {
        const int byBytes = int(kSlotBytesPerClass / (16 * size_t(poolClass + 1)));
        return byBytes < 256 ? byBytes & ~1 : 256;
    }
    // Large blocks kept: payloads up to this size, in bins of one 16-byte step each, and at
    // most this many payload bytes in all (past it, every large block goes back at once).
    static constexpr size_t kLargePayloadLimit = 4096;
    static constexpr size_t kLargeByteBudget = 128 * 1024;

    // A cache bound to a heap now.
    explicit ZefHeapThreadCache(ZefEngineHeap& heap);
    // A cache that binds itself on first use: to the heap the source gives, calling onAttach
    // with itself (a thread_local cache arms its thread-exit hook there).
    constexpr ZefHeapThreadCache(ZefEngineHeap& (*source)(), void (*onAttach)(ZefHeapThreadCache*))
        : m_source(source), m_onAttach(onAttach)
    {
    }
    ZefHeapThreadCache(const ZefHeapThreadCache&) = delete;
    ZefHeapThreadCache& operator=(const ZefHeapThreadCache&) = delete;

    void* Alloc(size_t size)
    {
        if (size <= ZefEngineHeap::kPoolLimit) {
            SlotBin& bin = m_slots[size_t(ZefEngineHeap::PoolClassOf(size))];
            if (void* block = bin.first) [[likely]] {
                bin.first = Next(block);
                --bin.count;
                SetMark(block, false);
                Count(m_counters.allocations);
                return block;
            }
        }
        return AllocMore(size);
    }
    void Free(void* block)
    {
        if (!block || m_state != kBound) [[unlikely]]
            return FreeSlow(block);
        const ZefEngineHeap::Cacheable kind = m_heap->ClassifyLive(block);
        if (kind.poolClass < 0) [[unlikely]]
            return FreeLarge(block, kind.largePayload);
        SlotBin& bin = m_slots[size_t(kind.poolClass)];
        if (bin.count == bin.limit) [[unlikely]]
            GiveBackHalf(bin);
        SetMark(block, true);
        SetNext(block, bin.first);
        bin.first = block;
        ++bin.count;
        Count(m_counters.frees);
    }
    // Gives every cached block back to the heap.
    void Flush();
    // Gives the cached large blocks back to the heap (the small ones stay).
    void GiveBackLargeBlocks()
    {
        if (m_state == kBound)
            GiveBackLarge();
    }
    // Flushes, hands the counts to the heap and stops caching: later calls go to the heap.
    void Detach();

    int CachedSlots(int poolClass) const { return m_slots[size_t(poolClass)].count; }
    size_t CachedLargeBytes() const { return m_largeBytes; }

private:
    static constexpr size_t kSlotBytesPerClass = 16 * 1024;
    static constexpr size_t kFirstLargePayload = ZefEngineHeap::kPoolLimit + 16;
    static constexpr int kLargeBinCount = int((kLargePayloadLimit - kFirstLargePayload) / 16 + 1);

    enum State : uint8_t
    {
        kUnbound,
        kBound,
        kDetached,
    };
    struct SlotBin
    {
        void* first;
        int32_t count;
        int32_t limit;
    };
    static constexpr std::array<SlotBin, ZefEngineHeap::kPoolClassCount> EmptySlotBins()
    {
        std::array<SlotBin, ZefEngineHeap::kPoolClassCount> bins{};
        for (int c = 0; c < ZefEngineHeap::kPoolClassCount; ++c)
            bins[size_t(c)] = SlotBin{nullptr, 0, SlotLimit(c)};
        return bins;
    }

    static int LargeBinOf(size_t payload) { return int((payload - kFirstLargePayload) / 16); }
    // The link of a cached block is its first word, read and written bytewise: the block's
    // owner may have used that memory as anything, and a store of another type must not be
    // moved past ours.
    static void* Next(const void* block)
    {
        void* next;
        std::memcpy(&next, block, sizeof next);
        return next;
    }
    static void SetNext(void* block, void* next) { std::memcpy(block, &next, sizeof next); }
    // The mark lives in the block's header word, which only this thread touches while the
    // block is live or cached here.
    static void SetMark(void* block, bool cached)
    {
        uint8_t* header = static_cast<uint8_t*>(block) - ZefEngineHeap::kTagBytes;
        uint64_t tag;
        std::memcpy(&tag, header, sizeof tag);
        tag = cached ? tag | ZefEngineHeap::kCachedMark : tag & ~ZefEngineHeap::kCachedMark;
        std::memcpy(header, &tag, sizeof tag);
    }
    // Only the owning thread writes the counters, so a plain read and store does.
    static void Count(std::atomic<int64_t>& counter)
    {
        counter.store(counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    bool Bind();
    ZefEngineHeap& Heap() { return m_heap ? *m_heap : m_source(); }
    void* AllocMore(size_t size);
    void FreeSlow(void* block);
    void FreeLarge(void* block, size_t payload);
    void GiveBackHalf(SlotBin& bin);
    void GiveBackLarge();

    ZefEngineHeap& (*m_source)() = nullptr;
    void (*m_onAttach)(ZefHeapThreadCache*) = nullptr;
    ZefEngineHeap* m_heap = nullptr;
    State m_state = kUnbound;
    size_t m_largeBytes = 0;
    std::array<SlotBin, ZefEngineHeap::kPoolClassCount> m_slots = EmptySlotBins();
    void* m_large[kLargeBinCount] = {};
    ZefEngineHeap::CacheCounters m_counters;
};

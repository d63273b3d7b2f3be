#pragma once
// The engine heap proper. Small blocks (up to 256 bytes) live in per-size pools of fixed
// slots inside 10,240-byte pages; larger blocks come from a boundary-tag heap over one
// region reserved at start, with 32 size bins and a top block. A second heap inside it serves
// large requests while its switch is on. One lock guards the heap.
//
// Threads may keep a few blocks of their own in front of the lock (ZefHeapThreadCache): the
// heap hands out slots and takes blocks back in batches, and counts what the caches hand out in
// its statistics.
//
// The program's heap is ZefGetEngineHeap(); tests make heaps of their own.
#include "engine/runtime/base/ZefTypes.h"
#include "engine/runtime/memory/ZefHeap.h"
#include "engine/runtime/memory/ZefHeapLock.h"
#include "engine/runtime/memory/ZefSecondHeap.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>

struct ZefHeapConfig
{
    size_t regionBytes = size_t(128) << 20;
    int sparePages = 400;
    size_t secondHeapBytes = 3700000;
};

class ZefEngineHeap
{
public:
    static constexpr size_t kAlignment = 16;
    static constexpr size_t kTagBytes = 8;
    static constexpr size_t kPoolLimit = 256;
    // Element sizes 8, 24, 40, ..., 264: a slot is an 8-byte header plus the element, and
    // slots follow each other in steps of 16 so every element starts on a 16-byte boundary.
    static constexpr int kPoolClassCount = 17;
    static constexpr size_t kPageBytes = 10240;
    static constexpr size_t kPageHeaderBytes = 40;
    static constexpr size_t kPageBlockBytes = kPageBytes + 2 * kTagBytes;
    static constexpr int kBinCount = 32;
    // Two tags and the two bin links of a free block.
    static constexpr size_t kMinLargeBlock = 32;

    // Reserves and lays out the region; a region the system refuses is fatal. Without a
    // switch of its own the heap uses a private one (see UseSecondHeapSwitch).
    explicit ZefEngineHeap(const ZefHeapConfig& config = ZefHeapConfig(),
                           std::atomic<uint8_t>* useSecondHeap = nullptr);
    ~ZefEngineHeap();
    ZefEngineHeap(const ZefEngineHeap&) = delete;
    ZefEngineHeap& operator=(const ZefEngineHeap&) = delete;

    void* Alloc(size_t size);
    void* AllocAligned(size_t size, size_t alignment);
    void* Realloc(void* block, size_t size);
    void Free(void* block);

    ZefHeapStatistics Stats() const;
    void RollFrame();
    size_t LargestFreeBlock() const;
    size_t TopSize() const;
    size_t FreePoolBytes() const;

    std::atomic<uint8_t>& UseSecondHeapSwitch() { return *m_useSecondHeap; }
    // Lays the second heap out first if nothing has used it yet, so it reports as it always has.
    ZefSecondHeap& SecondHeap();

    // Introspection for tests and debug pages; the pointer must be a live block.
    size_t UsableSize(const void* block) const;
    bool IsPoolSlot(const void* block) const;
    bool IsInSecondHeap(const void* block) const;
    size_t SparePageCount() const;
    size_t BinnedBlockCount() const;
    // Walks every block, bin and pool page and recomputes the free bytes; S_OK when all agree.
    ZefResult Verify() const;

    static size_t PoolElementSize(size_t request);
    static size_t PoolSlotsPerPage(size_t request);
    static int PoolClassOf(size_t request) { return int((request + 7) / 16); }

    // ---- for per-thread caches ----------------------------------------------------------------
    // A cached block is in use as far as the heap is concerned; its header (a large block's
    // first tag) carries a mark that makes freeing it again fatal, as for any block freed twice.
    static constexpr uint64_t kCachedMark = 8;
    // Allocation and free counts of one cache. Only the cache's thread writes the atomics;
    // the heap reads them under its lock and keeps what it has already rolled into a frame.
    struct CacheCounters
    {
        std::atomic<int64_t> allocations{0};
        std::atomic<int64_t> frees{0};
        int64_t rolledAllocations = 0;
        int64_t rolledFrees = 0;
        CacheCounters* next = nullptr;
        CacheCounters* prev = nullptr;
    };
    // What a cache may keep of a live block: a pool slot of its class, or an ordinary large
    // block of the main heap with its payload bytes. Aligned blocks and the second heap's are
    // neither (both fields 0 or below).
    struct Cacheable
    {
        int poolClass; // -1 when no pool slot
        size_t largePayload;
    };
    // Hands out count slots of a pool class under one lock, in the order single allocations
    // would have had them, marked cached and linked through their first word; returns the first.
    void* TakeSlots(int poolClass, int count);
    // Takes back count cached blocks (slots and large blocks) linked through their first word.
    void GiveBack(void* first, int count);
    // Checks a live block as a free checks it and says what a cache may keep of it. Takes no
    // lock: nothing it reads changes while the block is live.
    Cacheable ClassifyLive(const void* block) const;
    void AddCacheCounters(CacheCounters* counters);
    // Folds what the counters hold into the heap's own and forgets them.
    void RemoveCacheCounters(CacheCounters* counters);

private:
    struct PoolClass;
    // A page taken for a class threads no slot up front: its slots at indexes below
    // freshCount have never been handed out since, and are handed out from the highest index
    // down once freeSlot (the slots freed since, most recent first) is empty. That is the
    // order a list built by pushing every slot in address order would give.
    struct PoolPage
    {
        uint8_t* freeSlot;
        uint16_t slotCount;
        uint16_t freshCount;
        int32_t usedCount;
        PoolClass* owner;
        PoolPage* next;
        PoolPage* prev;
    };
    struct PoolClass
    {
        size_t elementSize;
        size_t stride;
        int32_t slotsPerPage;
        // Checks a slot offset without a division: (granules * reciprocal) >> kReciprocalShift
        // is granules / (stride / 16) for every offset inside a page.
        uint32_t strideReciprocal;
        size_t slotBytes;  // slotsPerPage * stride
        PoolPage withFree; // head of the pages that have free slots
        PoolPage full;     // head of the full pages
    };
    // A bin's head looks like a free block whose tag is 0: links at offsets 8 and 16.
    struct BinHead
    {
        uint64_t tag;
        uint8_t* next;
        uint8_t* prev;
    };
    struct Resolved
    {
        PoolPage* page;  // pool slot: its page
        uint8_t* block;  // large block: start of the underlying block
        size_t distance; // from the underlying payload to the pointer handed out
    };

    void* AllocLocked(size_t size);
    void* AllocAlignedLocked(size_t size, size_t alignment);
    void FreeLocked(void* block);
    Resolved ResolveLocked(const void* block) const;
    PoolPage* CheckedPoolPage(const uint8_t* pointer, uint64_t tag) const;
    Resolved ResolveLarge(const uint8_t* pointer, uint64_t tag) const;

    static void UnlinkPage(PoolPage* page);
    static void PushPage(PoolPage* head, PoolPage* page);
    void* PoolAlloc(size_t size);
    void PoolFree(PoolPage* page, uint8_t* slot);
    PoolPage* StartPage(PoolClass& cls);
    void RetirePage(PoolPage* page);
    PoolPage* TakeSparePage();
    void ReserveSparePages(int count);
    void LayOutReservedPage();
    void ReserveSecondHeap();
    void LayOutSecondHeap();

    uint8_t* LargeAlloc(size_t size, unsigned alignLog2);
    void LargeFree(uint8_t* block);
    void* ResizeLarge(void* pointer, const Resolved& r, size_t size, bool* done);

    uint8_t* BinHeadBlock(int bin);
    void File(uint8_t* block, size_t size);
    void Unbin(uint8_t* block);
    void SetTop(uint8_t* block, size_t size);
    bool InRegion(const void* p, size_t bytes) const;

    ZefHeapConfig m_config;
    std::atomic<uint8_t> m_ownSwitch{0};
    std::atomic<uint8_t>* m_useSecondHeap;
    mutable ZefHeapLock m_lock;

    uint8_t* m_region = nullptr;
    uint8_t* m_first = nullptr;    // the low fence block
    uint8_t* m_endFence = nullptr; // the high fence block
    uint8_t* m_top = nullptr;
    PoolPage* m_spare = nullptr;
    size_t m_spareCount = 0; // the spare list and the reserved pages
    // Spare pages carved (at start, or one when none is left) but not written yet, in address
    // order from m_reserved up. Each is laid out when it is first taken, in the order the spare
    // list would have handed them out, so memory the program never uses is never touched.
    uint8_t* m_reserved = nullptr;
    size_t m_reservedCount = 0;
    // The second heap's block, carved at start above the top block but not written until the
    // heap is first used (while its switch is on): a program that never switches it on never
    // touches its memory, and large blocks start at the region's low end.
    uint8_t* m_secondReserved = nullptr;
    size_t m_secondBlockBytes = 0;
    uint32_t m_binMask = 0; // bit b set while bin b holds a block
    BinHead m_bins[kBinCount];
    PoolClass m_classes[kPoolClassCount];
    ZefHeapStatistics m_stats{};
    CacheCounters m_caches; // head of the registered caches' counters
    ZefSecondHeap m_second;
};

// The program's engine heap, set up on first use and never torn down (blocks may still be
// freed by destructors that run late at exit; the system takes the region back). Inline, so
// the entry points pay only the check that it exists.
inline ZefEngineHeap& ZefGetEngineHeap()
{
    alignas(ZefEngineHeap) static unsigned char storage[sizeof(ZefEngineHeap)];
    static ZefEngineHeap* heap = new (storage) ZefEngineHeap(ZefHeapConfig(), &ZefUseSecondHeap);
    return *heap;
}

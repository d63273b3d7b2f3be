#include "engine/runtime/memory/ZefEngineHeap.h"

#include "engine/platform/memory/PlatAddressSpace.h"
#include "engine/runtime/memory/ZefHeapGranule.h"

#include <bit>
#include <cstring>
#include <new>

// Every large block is {tag, payload, tag}. A tag is one 64-bit word:
//   bits 0-1   kind: 0 pool slot (then the word is the slot's page address), 1 free large
//              block, 2 used large block, 3 alignment link
//   bits 4-55  size in bytes (a multiple of 16): the whole block with both tags for kinds
//              1 and 2, the distance from the underlying payload to the pointer for kind 3
//   bits 56-63 log2 of the alignment the block was allocated with (4 for ordinary blocks)
// Blocks start 8 bytes past a 16-byte boundary, so every payload is 16-aligned.
namespace {

constexpr uint64_t kKindMask = 3;
constexpr uint64_t kKindPool = 0;
constexpr uint64_t kKindFree = 1;
constexpr uint64_t kKindUsed = 2;
constexpr uint64_t kKindLink = 3;
constexpr uint64_t kSizeMask = 0x00FFFFFFFFFFFFF0ull;
constexpr unsigned kAlignShift = 56;
constexpr unsigned kOrdinaryAlignLog2 = 4;
// The region header {next region, region size, first block, end fence}, then padding that
// puts the first block 8 bytes past a 16-byte boundary.
constexpr size_t kRegionHeaderBytes = 40;
constexpr size_t kFenceBytes = 16;
// What a spare page adds to the free bytes: its payload less the page header.
constexpr int64_t kSparePageCredit = int64_t(ZefEngineHeap::kPageBytes - ZefEngineHeap::kPageHeaderBytes);

uint64_t Load(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
void Store(uint8_t* p, uint64_t v)
{
    std::memcpy(p, &v, sizeof v);
}
uint8_t* LoadPtr(const uint8_t* p)
{
    uint8_t* v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
void StorePtr(uint8_t* p, uint8_t* v)
{
    std::memcpy(p, &v, sizeof v);
}

uint64_t KindOf(uint64_t tag)
{
    return tag & kKindMask;
}
size_t SizeOf(uint64_t tag)
{
    return size_t(tag & kSizeMask);
}
unsigned AlignOf(uint64_t tag)
{
    return unsigned(tag >> kAlignShift);
}
size_t BlockSize(const uint8_t* block)
{
    return SizeOf(Load(block));
}

void WriteTags(uint8_t* block, size_t size, uint64_t kind, unsigned alignLog2)
{
    uint64_t tag = uint64_t(size) | kind | (uint64_t(alignLog2) << kAlignShift);
    Store(block, tag);
    Store(block + size - ZefEngineHeap::kTagBytes, tag);
}

// Pool slot offsets are checked by multiplying with a reciprocal of the stride in 16-byte
// granules; the shift makes the quotient exact for every offset inside a page.
constexpr unsigned kReciprocalShift = 20;
constexpr uint32_t StrideReciprocal(uint32_t granules)
{
    return (uint32_t(1) << kReciprocalShift) / granules + 1;
}
constexpr bool ReciprocalsAreExact()
{
    for (uint32_t k = 1; k <= uint32_t(ZefEngineHeap::kPoolClassCount); ++k)
        for (uint32_t g = 0; g <= ZefEngineHeap::kPageBytes / 16; ++g)
            if (((g * StrideReciprocal(k)) >> kReciprocalShift) != g / k)
                return false;
    return true;
}
static_assert(ReciprocalsAreExact());

// Bin of a free block: floor(log2(payload)).
int BinOf(size_t payload)
{
    int b = std::bit_width(payload) - 1;
    return b < ZefEngineHeap::kBinCount ? b : ZefEngineHeap::kBinCount - 1;
}

} // namespace

ZefEngineHeap::ZefEngineHeap(const ZefHeapConfig& config, std::atomic<uint8_t>* useSecondHeap)
    : m_config(config), m_useSecondHeap(useSecondHeap ? useSecondHeap : &m_ownSwitch)
{
    static_assert(sizeof(PoolPage) == kPageHeaderBytes);
    m_config.regionBytes &= ~size_t(15);
    const size_t overhead = kRegionHeaderBytes + 2 * kFenceBytes + 8;
    if (m_config.regionBytes < overhead + kMinLargeBlock)
        ZefOutOfMemory(kZefHeapOutOfMemory);

    m_caches.next = m_caches.prev = &m_caches;
    for (int b = 0; b < kBinCount; ++b) {
        m_bins[b].tag = 0;
        m_bins[b].next = m_bins[b].prev = BinHeadBlock(b);
    }
    for (int c = 0; c < kPoolClassCount; ++c) {
        PoolClass& cls = m_classes[c];
        cls.elementSize = 16 * size_t(c) + 8;
        cls.stride = 16 * size_t(c + 1);
        cls.slotsPerPage = int32_t((kPageBytes - kPageHeaderBytes) / cls.stride);
        cls.strideReciprocal = StrideReciprocal(uint32_t(c + 1));
        cls.slotBytes = size_t(cls.slotsPerPage) * cls.stride;
        cls.withFree = PoolPage{nullptr, 0, 0, 0, &cls, &cls.withFree, &cls.withFree};
        cls.full = PoolPage{nullptr, 0, 0, 0, &cls, &cls.full, &cls.full};
    }

    // Reserved, not committed: the system backs pages as the heap first touches them.
    void* region = PlatReserveMemory(m_config.regionBytes);
    if (!region)
        ZefOutOfMemory(kZefHeapOutOfMemory);
    m_region = static_cast<uint8_t*>(region);
    // Only the high fence lives at the region's far end until the pool pages reach it (before it
    // is written, or its large page would be taken already).
    PlatUseSmallPagesAtEnd(m_region, m_config.regionBytes);
    m_stats.reservedBytes = int64_t(m_config.regionBytes);

    m_first = m_region + kRegionHeaderBytes;
    m_endFence = m_region + m_config.regionBytes - kFenceBytes - 8;
    StorePtr(m_region, nullptr);
    Store(m_region + 8, m_config.regionBytes);
    StorePtr(m_region + 16, m_first);
    StorePtr(m_region + 24, m_endFence);
    WriteTags(m_first, kFenceBytes, kKindUsed, kOrdinaryAlignLog2);
    WriteTags(m_endFence, kFenceBytes, kKindUsed, kOrdinaryAlignLog2);
    SetTop(m_first + kFenceBytes, size_t(m_endFence - (m_first + kFenceBytes)));

    ReserveSparePages(m_config.sparePages);
    if (m_config.secondHeapBytes)
        ReserveSecondHeap();
    m_useSecondHeap->store(0, std::memory_order_relaxed);
}

ZefEngineHeap::~ZefEngineHeap()
{
    if (m_region)
        PlatReleaseMemory(m_region, m_config.regionBytes);
}

// ---- entry points ------------------------------------------------------------------------

void* ZefEngineHeap::Alloc(size_t size)
{
    std::lock_guard<ZefHeapLock> guard(m_lock);
    return AllocLocked(size);
}

void* ZefEngineHeap::AllocAligned(size_t size, size_t alignment)
{
    std::lock_guard<ZefHeapLock> guard(m_lock);
    return AllocAlignedLocked(size, alignment);
}

void ZefEngineHeap::Free(void* block)
{
    if (!block)
        return;
    std::lock_guard<ZefHeapLock> guard(m_lock);
    FreeLocked(block);
}

void* ZefEngineHeap::Realloc(void* block, size_t size)
{
    std::lock_guard<ZefHeapLock> guard(m_lock);
    if (!block)
        return AllocLocked(size);
    if (size == 0) {
        FreeLocked(block);
        return nullptr;
    }
    Resolved r = ResolveLocked(block);
    size_t usable;
    size_t alignment = kAlignment;
    if (r.page) {
        usable = r.page->owner->elementSize;
        // Slots never shrink.
        if (usable >= size)
            return block;
    } else {
        bool done = false;
        void* same = ResizeLarge(block, r, size, &done);
        if (done)
            return same;
        uint64_t tag = Load(r.block);
        usable = SizeOf(tag) - 2 * kTagBytes - r.distance;
        alignment = size_t(1) << AlignOf(tag);
    }
    void* moved = AllocAlignedLocked(size, alignment);
    std::memcpy(moved, block, size < usable ? size : usable);
    FreeLocked(block);
    return moved;
}

// The paths every small block takes are inlined into the entry points; the rare steps
// (a page taken or given back, large blocks) stay out of line.
#define ZEF_HEAP_HOT [[gnu::always_inline]] inline

ZEF_HEAP_HOT void* ZefEngineHeap::AllocLocked(size_t size)
{
    ++m_stats.runningAllocations;
    if (size <= kPoolLimit)
        return PoolAlloc(size);
    return LargeAlloc(size, kOrdinaryAlignLog2) + kTagBytes;
}

void* ZefEngineHeap::AllocAlignedLocked(size_t size, size_t alignment)
{
    if (alignment == 0 || (alignment & (alignment - 1)) != 0)
        ZefOutOfMemory(kZefHeapInvalidAlignment);
    if (alignment <= kAlignment)
        return AllocLocked(size);
    if (alignment > m_config.regionBytes || size > m_config.regionBytes)
        ZefOutOfMemory(kZefHeapOutOfMemory);
    unsigned alignLog2 = unsigned(std::countr_zero(alignment));
    // Small sizes count as one granule, so the pointer never sits on the block's last tag.
    if (size < kAlignment)
        size = kAlignment;
    // The payload is 16-aligned, so the aligned pointer lies at most alignment - 16 bytes in.
    uint8_t* block = LargeAlloc(size + alignment - kAlignment, alignLog2);
    ++m_stats.runningAllocations;
    uint8_t* p = block + kTagBytes;
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    if (a % alignment == 0)
        return p;
    uint8_t* q = p + (alignment - a % alignment);
    Store(q - kTagBytes, uint64_t(q - p) | kKindLink | (uint64_t(alignLog2) << kAlignShift));
    return q;
}

ZEF_HEAP_HOT void ZefEngineHeap::FreeLocked(void* block)
{
    Resolved r = ResolveLocked(block);
    ++m_stats.runningFrees;
    if (r.page)
        PoolFree(r.page, static_cast<uint8_t*>(block) - kTagBytes);
    else
        LargeFree(r.block);
}

bool ZefEngineHeap::InRegion(const void* p, size_t bytes) const
{
    const uint8_t* b = static_cast<const uint8_t*>(p);
    return b >= m_first && b < m_endFence && bytes <= size_t(m_endFence - b);
}

// Checks a pointer handed back by a caller before anything is written through it. A
// pointer the heap did not hand out (or no longer owns) is fatal: carrying on would
// corrupt the heap silently.
ZEF_HEAP_HOT ZefEngineHeap::Resolved ZefEngineHeap::ResolveLocked(const void* pointer) const
{
    const uint8_t* p = static_cast<const uint8_t*>(pointer);
    if (reinterpret_cast<uintptr_t>(p) % kAlignment != 0 || !InRegion(p - kTagBytes, kTagBytes))
        ZefOutOfMemory(kZefHeapInvalidPointer);
    uint64_t tag = Load(p - kTagBytes);
    if (KindOf(tag) == kKindPool)
        return Resolved{CheckedPoolPage(p, tag), nullptr, 0};
    return ResolveLarge(p, tag);
}

ZEF_HEAP_HOT ZefEngineHeap::PoolPage* ZefEngineHeap::CheckedPoolPage(const uint8_t* p, uint64_t tag) const
{
    // A free slot's header is 0, so a second free of a slot lands here and fails.
    const uint8_t* page = reinterpret_cast<const uint8_t*>(uintptr_t(tag));
    if ((tag & 15) != 0 || !InRegion(page, kPageBytes))
        ZefOutOfMemory(kZefHeapInvalidPointer);
    const PoolPage* pp = reinterpret_cast<const PoolPage*>(page);
    uintptr_t owner = reinterpret_cast<uintptr_t>(pp->owner);
    uintptr_t classes = reinterpret_cast<uintptr_t>(&m_classes[0]);
    if (owner < classes || owner >= classes + sizeof m_classes || (owner - classes) % sizeof(PoolClass) != 0)
        ZefOutOfMemory(kZefHeapInvalidPointer);
    // The slot must start a slot of its page that has been handed out: p is 16-aligned
    // and slots start 8 bytes past a 16-byte boundary, so the offset is whole granules.
    const PoolClass& cls = *pp->owner;
    size_t offset = size_t(p - kTagBytes - (page + kPageHeaderBytes));
    if (offset >= cls.slotBytes)
        ZefOutOfMemory(kZefHeapInvalidPointer);
    uint32_t granules = uint32_t(offset >> 4);
    uint32_t index = (granules * cls.strideReciprocal) >> kReciprocalShift;
    if (size_t(index) * (cls.stride >> 4) != granules || index < pp->freshCount)
        ZefOutOfMemory(kZefHeapInvalidPointer);
    return const_cast<PoolPage*>(pp);
}

ZefEngineHeap::Resolved ZefEngineHeap::ResolveLarge(const uint8_t* p, uint64_t tag) const
{
    Resolved r{nullptr, nullptr, 0};
    switch (KindOf(tag)) {
    case kKindLink: {
        size_t distance = SizeOf(tag);
        if (distance < kAlignment || distance > size_t(p - m_first) - kTagBytes)
            ZefOutOfMemory(kZefHeapInvalidPointer);
        r.distance = distance;
        p -= distance;
        uint64_t under = Load(p - kTagBytes);
        if (KindOf(under) != kKindUsed || AlignOf(under) != AlignOf(tag))
            ZefOutOfMemory(kZefHeapInvalidPointer);
        tag = under;
        [[fallthrough]];
    }
    case kKindUsed: {
        uint8_t* block = const_cast<uint8_t*>(p - kTagBytes);
        size_t size = SizeOf(tag);
        if (size < kMinLargeBlock || !InRegion(block, size) || Load(block + size - kTagBytes) != tag ||
            (r.distance && r.distance >= size - 2 * kTagBytes))
            ZefOutOfMemory(kZefHeapInvalidPointer);
        r.block = block;
        return r;
    }
    default: // a free block: freed twice
        ZefOutOfMemory(kZefHeapInvalidPointer);
    }
}

// ---- pools -------------------------------------------------------------------------------

ZEF_HEAP_HOT void ZefEngineHeap::UnlinkPage(PoolPage* page)
{
    page->prev->next = page->next;
    page->next->prev = page->prev;
}

ZEF_HEAP_HOT void ZefEngineHeap::PushPage(PoolPage* head, PoolPage* page)
{
    page->next = head->next;
    page->prev = head;
    head->next->prev = page;
    head->next = page;
}

// A spare page joins the class with every slot fresh: nothing is written into the slots.
ZEF_HEAP_HOT ZefEngineHeap::PoolPage* ZefEngineHeap::StartPage(PoolClass& cls)
{
    PoolPage* page = TakeSparePage();
    page->owner = &cls;
    page->slotCount = uint16_t(cls.slotsPerPage);
    page->freshCount = uint16_t(cls.slotsPerPage);
    page->usedCount = 0;
    page->freeSlot = nullptr;
    m_stats.freeBytes += int64_t(cls.elementSize) * page->slotCount;
    PushPage(&cls.withFree, page);
    return page;
}

ZEF_HEAP_HOT void* ZefEngineHeap::PoolAlloc(size_t size)
{
    PoolClass& cls = m_classes[(size + 7) / 16];
    PoolPage* page = cls.withFree.next;
    if (page == &cls.withFree) [[unlikely]]
        page = StartPage(cls);
    uint8_t* slot = page->freeSlot;
    if (slot) {
        page->freeSlot = LoadPtr(slot + kTagBytes);
    } else {
        // The last slot never handed out; the others stay untouched until their turn.
        --page->freshCount;
        slot = reinterpret_cast<uint8_t*>(page) + kPageHeaderBytes + size_t(page->freshCount) * cls.stride;
    }
    Store(slot, reinterpret_cast<uintptr_t>(page));
    ++page->usedCount;
    m_stats.freeBytes -= int64_t(cls.elementSize);
    if (page->usedCount == page->slotCount) [[unlikely]] {
        UnlinkPage(page);
        PushPage(&cls.full, page);
    }
    return slot + kTagBytes;
}

ZEF_HEAP_HOT void ZefEngineHeap::PoolFree(PoolPage* page, uint8_t* slot)
{
    PoolClass& cls = *page->owner;
    bool wasFull = page->usedCount == page->slotCount;
    Store(slot, 0);
    StorePtr(slot + kTagBytes, page->freeSlot);
    page->freeSlot = slot;
    --page->usedCount;
    m_stats.freeBytes += int64_t(cls.elementSize);
    if (page->usedCount == 0) [[unlikely]] {
        RetirePage(page);
    } else if (wasFull) [[unlikely]] {
        UnlinkPage(page);
        PushPage(&cls.withFree, page);
    }
}

// An empty page goes back to the spare list for any class; pages never return to the large
// heap.
ZEF_HEAP_HOT void ZefEngineHeap::RetirePage(PoolPage* page)
{
    UnlinkPage(page);
    m_stats.freeBytes -= int64_t(page->owner->elementSize) * page->slotCount;
    page->owner = nullptr;
    page->freeSlot = nullptr;
    page->freshCount = 0;
    page->next = m_spare;
    m_spare = page;
    ++m_spareCount;
    m_stats.freeBytes += kSparePageCredit;
}

ZEF_HEAP_HOT ZefEngineHeap::PoolPage* ZefEngineHeap::TakeSparePage()
{
    if (!m_spare) {
        if (m_reservedCount == 0)
            ReserveSparePages(1);
        LayOutReservedPage();
    }
    PoolPage* page = m_spare;
    m_spare = page->next;
    --m_spareCount;
    m_stats.freeBytes -= kSparePageCredit;
    return page;
}

// Pages come from the high end of the top block, large blocks from its low end, so the
// two grow towards each other. Carves count pages there, one after another (the reserved ones
// are all taken by now), but writes none of them yet: each is laid out when first taken.
void ZefEngineHeap::ReserveSparePages(int count)
{
    size_t topSize = BlockSize(m_top);
    for (int i = 0; i < count; ++i) {
        if (topSize < kPageBlockBytes)
            ZefOutOfMemory(kZefHeapMemoryCollision);
        topSize -= kPageBlockBytes;
        if (topSize < kMinLargeBlock)
            ZefOutOfMemory(kZefHeapTopUsedUp);
    }
    if (count <= 0)
        return;
    SetTop(m_top, topSize);
    m_reserved = m_top + topSize;
    m_reservedCount = size_t(count);
    m_spareCount += size_t(count);
    m_stats.freeBytes += int64_t(count) * kSparePageCredit;
}

// Writes the lowest reserved page and makes it the spare list; it is counted as spare already.
void ZefEngineHeap::LayOutReservedPage()
{
    uint8_t* block = m_reserved;
    WriteTags(block, kPageBlockBytes, kKindUsed, kOrdinaryAlignLog2);
    m_spare = new (block + kTagBytes) PoolPage{nullptr, 0, 0, 0, nullptr, m_spare, nullptr};
    m_reserved += kPageBlockBytes;
    --m_reservedCount;
}

// Carves the second heap's block from the high end of the top block, below the spare pages,
// and leaves it unwritten. A size the second heap cannot take is refused here, at start, as when
// it was laid out at once.
void ZefEngineHeap::ReserveSecondHeap()
{
    const size_t bytes = m_config.secondHeapBytes;
    if (bytes < ZefSecondHeap::kMinHeapBytes || bytes > ZefSecondHeap::kMaxHeapBytes)
        ZefOutOfMemory(kZefHeapOutOfMemory);
    const size_t need = ZefRoundUp16(bytes) + 2 * kTagBytes;
    const size_t topSize = BlockSize(m_top);
    if (topSize < need)
        ZefOutOfMemory(kZefHeapOutOfMemory);
    if (topSize - need < kMinLargeBlock)
        ZefOutOfMemory(kZefHeapTopUsedUp);
    SetTop(m_top, topSize - need);
    m_secondReserved = m_top + (topSize - need);
    m_secondBlockBytes = need;
}

void ZefEngineHeap::LayOutSecondHeap()
{
    if (!m_secondReserved)
        return;
    uint8_t* block = m_secondReserved;
    m_secondReserved = nullptr;
    WriteTags(block, m_secondBlockBytes, kKindUsed, kOrdinaryAlignLog2);
    if (ZefFailed(m_second.Init(block + kTagBytes, m_config.secondHeapBytes)))
        ZefOutOfMemory(kZefHeapOutOfMemory);
}

ZefSecondHeap& ZefEngineHeap::SecondHeap()
{
    std::lock_guard<ZefHeapLock> guard(m_lock);
    LayOutSecondHeap();
    return m_second;
}

// ---- large blocks ------------------------------------------------------------------------

uint8_t* ZefEngineHeap::BinHeadBlock(int bin)
{
    return reinterpret_cast<uint8_t*>(&m_bins[bin]);
}

void ZefEngineHeap::File(uint8_t* block, size_t size)
{
    WriteTags(block, size, kKindFree, 0);
    int bin = BinOf(size - 2 * kTagBytes);
    uint8_t* head = BinHeadBlock(bin);
    uint8_t* next = LoadPtr(head + 8);
    StorePtr(block + 8, next);
    StorePtr(block + 16, head);
    StorePtr(next + 16, block);
    StorePtr(head + 8, block);
    m_binMask |= 1u << bin;
    m_stats.freeBytes += int64_t(size - 2 * kTagBytes);
}

void ZefEngineHeap::Unbin(uint8_t* block)
{
    size_t size = BlockSize(block);
    uint8_t* next = LoadPtr(block + 8);
    uint8_t* prev = LoadPtr(block + 16);
    StorePtr(prev + 8, next);
    StorePtr(next + 16, prev);
    int bin = BinOf(size - 2 * kTagBytes);
    if (m_bins[bin].next == BinHeadBlock(bin))
        m_binMask &= ~(1u << bin);
    m_stats.freeBytes -= int64_t(size - 2 * kTagBytes);
}

// Moves or resizes the top block; what it held before is no longer counted as free. The top
// carries its first tag only: no block above it is ever freed into it, so nothing reads a last
// one, and writing it would touch the top's far end, under the spare pages or the second heap,
// memory the program may never use.
void ZefEngineHeap::SetTop(uint8_t* block, size_t size)
{
    if (m_top)
        m_stats.freeBytes -= int64_t(BlockSize(m_top) - 2 * kTagBytes);
    m_top = block;
    Store(block, uint64_t(size) | kKindFree);
    m_stats.freeBytes += int64_t(size - 2 * kTagBytes);
}

// Returns the start of a used block (its tag) holding at least size bytes of payload.
uint8_t* ZefEngineHeap::LargeAlloc(size_t size, unsigned alignLog2)
{
    if (size > m_config.regionBytes)
        ZefOutOfMemory(kZefHeapOutOfMemory);
    size_t payload = ZefRoundUp16(size < kAlignment ? kAlignment : size);
    size_t need = payload + 2 * kTagBytes;

    if (m_useSecondHeap->load(std::memory_order_relaxed)) {
        LayOutSecondHeap();
        uint8_t* block = static_cast<uint8_t*>(m_second.Alloc(need));
        if (block) {
            WriteTags(block, need, kKindUsed, alignLog2);
            return block;
        }
    }

    // Best fit within the first bin that has a fitting block; bin k-1 may hold some.
    int k = std::bit_width(payload - 1);
    int firstBin = k > 0 ? k - 1 : 0;
    uint32_t mask = firstBin < kBinCount ? m_binMask & (~0u << firstBin) : 0;
    uint8_t* best = nullptr;
    size_t bestSize = 0;
    while (mask && !best) {
        int bin = std::countr_zero(mask);
        mask &= mask - 1;
        uint8_t* head = BinHeadBlock(bin);
        for (uint8_t* b = LoadPtr(head + 8); b != head; b = LoadPtr(b + 8)) {
            size_t s = BlockSize(b);
            if (s >= need && (!best || s < bestSize)) {
                best = b;
                bestSize = s;
                if (s == need)
                    break;
            }
        }
    }
    if (best) {
        Unbin(best);
        size_t rest = bestSize - need;
        if (rest >= kMinLargeBlock) {
            WriteTags(best, need, kKindUsed, alignLog2);
            File(best + need, rest);
        } else {
            WriteTags(best, bestSize, kKindUsed, alignLog2);
        }
        return best;
    }

    size_t topSize = BlockSize(m_top);
    if (topSize < need)
        ZefOutOfMemory(kZefHeapOutOfMemory);
    size_t rest = topSize - need;
    if (rest < kMinLargeBlock)
        ZefOutOfMemory(kZefHeapTopUsedUp);
    uint8_t* block = m_top;
    SetTop(block + need, rest);
    WriteTags(block, need, kKindUsed, alignLog2);
    return block;
}

void ZefEngineHeap::LargeFree(uint8_t* block)
{
    if (m_second.Contains(block)) {
        if (ZefFailed(m_second.Free(block)))
            ZefOutOfMemory(kZefHeapInvalidPointer);
        return;
    }
    size_t total = BlockSize(block);
    uint8_t* start = block;
    uint64_t before = Load(block - kTagBytes);
    if (KindOf(before) == kKindFree) {
        start = block - SizeOf(before);
        Unbin(start);
        total += SizeOf(before);
    }
    uint8_t* next = block + BlockSize(block);
    uint64_t after = Load(next);
    if (KindOf(after) == kKindFree) {
        if (next == m_top) {
            SetTop(start, total + SizeOf(after));
            return;
        }
        Unbin(next);
        total += SizeOf(after);
    }
    File(start, total);
}

// In-place resize of a large block. Sets *done when the block stayed where it is;
// otherwise the caller moves it.
void* ZefEngineHeap::ResizeLarge(void* pointer, const Resolved& r, size_t size, bool* done)
{
    *done = false;
    uint8_t* block = r.block;
    // The second heap has its own placement policy; its blocks always move.
    if (m_second.Contains(block) || size > m_config.regionBytes)
        return nullptr;
    uint64_t tag = Load(block);
    size_t current = SizeOf(tag);
    unsigned alignLog2 = AlignOf(tag);
    size_t wanted = size + r.distance;
    size_t need = ZefRoundUp16(wanted < kAlignment ? kAlignment : wanted) + 2 * kTagBytes;

    if (need <= current) {
        *done = true;
        size_t excess = current - need;
        if (excess < kMinLargeBlock)
            return pointer;
        WriteTags(block, need, kKindUsed, alignLog2);
        uint8_t* tail = block + need;
        uint8_t* next = block + current;
        uint64_t after = Load(next);
        if (KindOf(after) == kKindFree) {
            if (next == m_top) {
                SetTop(tail, excess + SizeOf(after));
                return pointer;
            }
            Unbin(next);
            excess += SizeOf(after);
        }
        File(tail, excess);
        return pointer;
    }

    uint8_t* next = block + current;
    uint64_t after = Load(next);
    if (KindOf(after) != kKindFree || current + SizeOf(after) < need)
        return nullptr;
    size_t rest = current + SizeOf(after) - need;
    if (next == m_top) {
        // Growing into the top must leave a top block; otherwise move (a bin may fit).
        if (rest < kMinLargeBlock)
            return nullptr;
        SetTop(block + need, rest);
        WriteTags(block, need, kKindUsed, alignLog2);
    } else {
        Unbin(next);
        if (rest >= kMinLargeBlock) {
            WriteTags(block, need, kKindUsed, alignLog2);
            File(block + need, rest);
        } else {
            WriteTags(block, current + SizeOf(after), kKindUsed, alignLog2);
        }
    }
    *done = true;
    return pointer;
}

// ---- statistics and introspection ----------------------------------------------------------

ZefHeapStatistics ZefEngineHeap::Stats() const
{
    std::lock_guard<ZefHeapLock> guard(m_lock);
    ZefHeapStatistics s = m_stats;
    for (const CacheCounters* c = m_caches.next; c != &m_caches; c = c->next) {
        s.runningAllocations += c->allocations.load(std::memory_order_relaxed) - c->rolledAllocations;
        s.runningFrees += c->frees.load(std::memory_order_relaxed) - c->rolledFrees;
    }
    return s;
}

void ZefEngineHeap::RollFrame()
{
    std::lock_guard<ZefHeapLock> guard(m_lock);
    for (CacheCounters* c = m_caches.next; c != &m_caches; c = c->next) {
        const int64_t allocations = c->allocations.load(std::memory_order_relaxed);
        const int64_t frees = c->frees.load(std::memory_order_relaxed);
        m_stats.runningAllocations += allocations - c->rolledAllocations;
        m_stats.runningFrees += frees - c->rolledFrees;
        c->rolledAllocations = allocations;
        c->rolledFrees = frees;
    }
    m_stats.liveAllocations += m_stats.runningAllocations - m_stats.runningFrees;
    m_stats.allocationsLastFrame = m_stats.runningAllocations;
    m_stats.freesLastFrame = m_stats.runningFrees;
    m_stats.runningAllocations = 0;
    m_stats.runningFrees = 0;
}

// ---- per-thread caches -----------------------------------------------------------------------

void* ZefEngineHeap::TakeSlots(int poolClass, int count)
{
    std::lock_guard<ZefHeapLock> guard(m_lock);
    const size_t elementSize = m_classes[poolClass].elementSize;
    uint8_t* first = nullptr;
    uint8_t* last = nullptr;
    for (int i = 0; i < count; ++i) {
        uint8_t* p = static_cast<uint8_t*>(PoolAlloc(elementSize));
        Store(p - kTagBytes, Load(p - kTagBytes) | kCachedMark);
        StorePtr(p, nullptr);
        if (last)
            StorePtr(last, p);
        else
            first = p;
        last = p;
    }
    return first;
}

void ZefEngineHeap::GiveBack(void* first, int count)
{
    std::lock_guard<ZefHeapLock> guard(m_lock);
    uint8_t* p = static_cast<uint8_t*>(first);
    for (int i = 0; i < count && p; ++i) {
        uint8_t* next = LoadPtr(p);
        uint8_t* header = p - kTagBytes;
        const uint64_t tag = Load(header) & ~kCachedMark;
        if (KindOf(tag) == kKindPool) {
            PoolFree(reinterpret_cast<PoolPage*>(uintptr_t(tag)), header);
        } else {
            Store(header, tag);
            LargeFree(header);
        }
        p = next;
    }
}

ZefEngineHeap::Cacheable ZefEngineHeap::ClassifyLive(const void* block) const
{
    const uint8_t* p = static_cast<const uint8_t*>(block);
    if (reinterpret_cast<uintptr_t>(p) % kAlignment != 0 || !InRegion(p - kTagBytes, kTagBytes))
        ZefOutOfMemory(kZefHeapInvalidPointer);
    const uint64_t tag = Load(p - kTagBytes);
    // A cached slot's mark fails the page check like a freed slot's zero header.
    if (KindOf(tag) == kKindPool)
        return Cacheable{int(CheckedPoolPage(p, tag)->owner - m_classes), 0};
    if (KindOf(tag) != kKindUsed || AlignOf(tag) != kOrdinaryAlignLog2)
        return Cacheable{-1, 0};
    // A cached large block's first tag no longer matches its last.
    const uint8_t* start = p - kTagBytes;
    const size_t size = SizeOf(tag);
    if (size < kMinLargeBlock || !InRegion(start, size) || Load(start + size - kTagBytes) != tag)
        ZefOutOfMemory(kZefHeapInvalidPointer);
    if (m_second.Contains(start))
        return Cacheable{-1, 0};
    return Cacheable{-1, size - 2 * kTagBytes};
}

void ZefEngineHeap::AddCacheCounters(CacheCounters* counters)
{
    std::lock_guard<ZefHeapLock> guard(m_lock);
    counters->next = m_caches.next;
    counters->prev = &m_caches;
    m_caches.next->prev = counters;
    m_caches.next = counters;
}

void ZefEngineHeap::RemoveCacheCounters(CacheCounters* counters)
{
    std::lock_guard<ZefHeapLock> guard(m_lock);
    m_stats.runningAllocations += counters->allocations.load(std::memory_order_relaxed) - counters->rolledAllocations;
    m_stats.runningFrees += counters->frees.load(std::memory_order_relaxed) - counters->rolledFrees;
    counters->rolledAllocations = counters->allocations.load(std::memory_order_relaxed);
    counters->rolledFrees = counters->frees.load(std::memory_order_relaxed);
    counters->prev->next = counters->next;
    counters->next->prev = counters->prev;
    counters->next = counters->prev = nullptr;
}

size_t ZefEngineHeap::LargestFreeBlock() const
{
    std::lock_guard<ZefHeapLock> guard(m_lock);
    if (!m_binMask)
        return 0;
    int bin = 31 - std::countl_zero(m_binMask);
    const uint8_t* head = reinterpret_cast<const uint8_t*>(&m_bins[bin]);
    size_t largest = 0;
    for (const uint8_t* b = LoadPtr(head + 8); b != head; b = LoadPtr(b + 8))
        largest = BlockSize(b) > largest ? BlockSize(b) : largest;
    return largest;
}

size_t ZefEngineHeap::TopSize() const
{
    std::lock_guard<ZefHeapLock> guard(m_lock);
    return BlockSize(m_top);
}

size_t ZefEngineHeap::FreePoolBytes() const
{
    std::lock_guard<ZefHeapLock> guard(m_lock);
    size_t total = 0;
    for (const PoolClass& cls : m_classes)
        for (const PoolPage* p = cls.withFree.next; p != &cls.withFree; p = p->next)
            total += cls.elementSize * size_t(p->slotCount - p->usedCount);
    return total;
}

size_t ZefEngineHeap::UsableSize(const void* block) const
{
    std::lock_guard<ZefHeapLock> guard(m_lock);
    Resolved r = ResolveLocked(block);
    if (r.page)
        return r.page->owner->elementSize;
    return BlockSize(r.block) - 2 * kTagBytes - r.distance;
}

bool ZefEngineHeap::IsPoolSlot(const void* block) const
{
    std::lock_guard<ZefHeapLock> guard(m_lock);
    return ResolveLocked(block).page != nullptr;
}

bool ZefEngineHeap::IsInSecondHeap(const void* block) const
{
    std::lock_guard<ZefHeapLock> guard(m_lock);
    Resolved r = ResolveLocked(block);
    return !r.page && m_second.Contains(r.block);
}

size_t ZefEngineHeap::SparePageCount() const
{
    std::lock_guard<ZefHeapLock> guard(m_lock);
    return m_spareCount;
}

size_t ZefEngineHeap::BinnedBlockCount() const
{
    std::lock_guard<ZefHeapLock> guard(m_lock);
    size_t count = 0;
    for (int bin = 0; bin < kBinCount; ++bin) {
        const uint8_t* head = reinterpret_cast<const uint8_t*>(&m_bins[bin]);
        for (const uint8_t* b = LoadPtr(head + 8); b != head; b = LoadPtr(b + 8))
            ++count;
    }
    return count;
}

ZefResult ZefEngineHeap::Verify() const
{
    std::lock_guard<ZefHeapLock> guard(m_lock);
    int64_t freeBytes = 0;
    size_t binnable = 0;

    // Every block from the low fence to the high fence, tags matching, no two free neighbours.
    if (Load(m_first) != (kFenceBytes | kKindUsed | (uint64_t(kOrdinaryAlignLog2) << kAlignShift)))
        return E_FAIL;
    bool prevFree = false;
    bool sawTop = false;
    const uint8_t* b = m_first;
    while (b < m_endFence) {
        if (b == m_reserved && m_reservedCount > 0) {
            // Reserved spare pages carry no tags until they are laid out.
            if (m_reservedCount > size_t(m_endFence - b) / kPageBlockBytes)
                return E_FAIL;
            b += m_reservedCount * kPageBlockBytes;
            prevFree = false;
            continue;
        }
        if (b == m_secondReserved) {
            // The second heap's block, not written yet.
            if (m_secondBlockBytes > size_t(m_endFence - b))
                return E_FAIL;
            b += m_secondBlockBytes;
            prevFree = false;
            continue;
        }
        // A block a thread keeps in its cache carries the cache mark on its first tag only.
        uint64_t tag = Load(b);
        if (KindOf(tag) == kKindUsed)
            tag &= ~kCachedMark;
        size_t size = SizeOf(tag);
        if (size < kFenceBytes || size % 16 != 0 || size > size_t(m_endFence - b) ||
            (b != m_top && Load(b + size - kTagBytes) != tag))
            return E_FAIL;
        bool isFree = KindOf(tag) == kKindFree;
        if (!isFree && KindOf(tag) != kKindUsed)
            return E_FAIL;
        if (isFree) {
            if (prevFree || size < kMinLargeBlock)
                return E_FAIL;
            freeBytes += int64_t(size - 2 * kTagBytes);
            if (b != m_top)
                ++binnable;
            else
                sawTop = true;
        }
        prevFree = isFree;
        b += size;
    }
    // Pool pages sit above the top block; the top itself is one of the free blocks walked.
    if (b != m_endFence || !sawTop)
        return E_FAIL;
    if (Load(m_endFence) != Load(m_first))
        return E_FAIL;

    // Bins: exactly the free blocks other than the top, each in the bin of its payload.
    size_t binned = 0;
    for (int bin = 0; bin < kBinCount; ++bin) {
        const uint8_t* head = reinterpret_cast<const uint8_t*>(&m_bins[bin]);
        const uint8_t* prev = head;
        bool any = false;
        for (const uint8_t* e = LoadPtr(head + 8); e != head; e = LoadPtr(e + 8)) {
            if (++binned > binnable || !InRegion(e, kMinLargeBlock) || LoadPtr(e + 16) != prev)
                return E_FAIL;
            uint64_t tag = Load(e);
            if (KindOf(tag) != kKindFree || BinOf(SizeOf(tag) - 2 * kTagBytes) != bin || e == m_top)
                return E_FAIL;
            prev = e;
            any = true;
        }
        if (any != ((m_binMask >> bin) & 1))
            return E_FAIL;
    }
    if (binned != binnable)
        return E_FAIL;

    // Pools: spare pages, then each class's pages and their free lists.
    size_t spare = 0;
    for (const PoolPage* p = m_spare; p; p = p->next) {
        if (++spare > m_spareCount || p->owner)
            return E_FAIL;
    }
    if (spare + m_reservedCount != m_spareCount)
        return E_FAIL;
    freeBytes += int64_t(m_spareCount) * kSparePageCredit;
    const size_t pageLimit = m_config.regionBytes / kPageBlockBytes;
    for (const PoolClass& cls : m_classes) {
        size_t pages = 0;
        for (const PoolPage* p = cls.withFree.next; p != &cls.withFree; p = p->next) {
            if (++pages > pageLimit || p->owner != &cls || p->slotCount != cls.slotsPerPage || p->usedCount < 1 ||
                p->usedCount >= p->slotCount || p->freshCount > p->slotCount - p->usedCount)
                return E_FAIL;
            const uint8_t* slots = reinterpret_cast<const uint8_t*>(p) + kPageHeaderBytes;
            int32_t freeSlots = p->freshCount;
            for (const uint8_t* s = p->freeSlot; s; s = LoadPtr(s + kTagBytes)) {
                if (++freeSlots > p->slotCount - p->usedCount || s < slots || size_t(s - slots) % cls.stride != 0 ||
                    size_t(s - slots) / cls.stride >= size_t(p->slotCount) ||
                    size_t(s - slots) / cls.stride < p->freshCount || Load(s) != 0)
                    return E_FAIL;
            }
            if (freeSlots != p->slotCount - p->usedCount)
                return E_FAIL;
            freeBytes += int64_t(cls.elementSize) * freeSlots;
        }
        for (const PoolPage* p = cls.full.next; p != &cls.full; p = p->next) {
            if (++pages > pageLimit || p->owner != &cls || p->usedCount != p->slotCount || p->freeSlot || p->freshCount)
                return E_FAIL;
        }
    }
    if (freeBytes != m_stats.freeBytes)
        return E_FAIL;
    return m_second.Verify();
}

size_t ZefEngineHeap::PoolElementSize(size_t request)
{
    return request <= kPoolLimit ? 16 * ((request + 7) / 16) + 8 : 0;
}

size_t ZefEngineHeap::PoolSlotsPerPage(size_t request)
{
    return request <= kPoolLimit ? (kPageBytes - kPageHeaderBytes) / (16 * ((request + 7) / 16 + 1)) : 0;
}

#include "engine/runtime/memory/ZefEngineHeap.h"
#include "tests/engine/runtime/memory/HeapTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Heap = ZefEngineHeap;

bool Aligned(const void* p, size_t alignment)
{
    return reinterpret_cast<uintptr_t>(p) % alignment == 0;
}

// The page a pool slot belongs to, for a slot that was the first handed out of a fresh
// page (which is the page's last slot).
const uint8_t* PageOfFirstSlot(const void* p, size_t request)
{
    size_t stride = Heap::PoolElementSize(request) + Heap::kTagBytes;
    return static_cast<const uint8_t*>(p) - Heap::kTagBytes - Heap::kPageHeaderBytes -
           (Heap::PoolSlotsPerPage(request) - 1) * stride;
}

class ZefEngineHeapTest : public ::testing::Test
{
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    Heap m_heap;
};

// ---- sizes --------------------------------------------------------------------------------

struct SizeCase
{
    const char* name;
    size_t size;
    bool pool;
    size_t usable;
};

const SizeCase kSizes[] = {
    {"zero", 0, true, 8},
    {"one", 1, true, 8},
    {"sixteen", 16, true, 24},
    {"255", 255, true, 264},
    {"256, largest pool size", 256, true, 264},
    {"257, smallest large block", 257, false, 272},
    {"4096", 4096, false, 4096},
    {"1 MB", 1 << 20, false, 1 << 20},
};

TEST_F(ZefEngineHeapTest, EverySizeIsAlignedResizableAndAccounted)
{
    const ZefHeapStatistics before = m_heap.Stats();
    for (const SizeCase& c : kSizes) {
        SCOPED_TRACE(c.name);
        void* p = m_heap.Alloc(c.size);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(Aligned(p, 16));
        EXPECT_EQ(m_heap.IsPoolSlot(p), c.pool);
        EXPECT_EQ(m_heap.UsableSize(p), c.usable);
        Fill(p, c.size, 11);

        void* grown = m_heap.Realloc(p, c.size * 2 + 1);
        EXPECT_TRUE(Aligned(grown, 16));
        EXPECT_TRUE(Holds(grown, c.size, 11));
        Fill(grown, c.size * 2 + 1, 23);
        void* shrunk = m_heap.Realloc(grown, c.size / 2 + 1);
        EXPECT_TRUE(Holds(shrunk, c.size / 2 + 1, 23));
        EXPECT_EQ(m_heap.Verify(), S_OK);
        m_heap.Free(shrunk);
        EXPECT_EQ(m_heap.Verify(), S_OK);
    }
    // Every block went back: pool pages to the spare list, large blocks into the top.
    const ZefHeapStatistics after = m_heap.Stats();
    EXPECT_EQ(after.freeBytes, before.freeBytes);
    EXPECT_EQ(after.reservedBytes, before.reservedBytes);
    EXPECT_EQ(after.runningAllocations - after.runningFrees, 0);
    EXPECT_EQ(m_heap.SparePageCount(), size_t(ZefHeapConfig().sparePages));
}

TEST_F(ZefEngineHeapTest, LargeBlocksCostTheirSizePlusTwoTags)
{
    const int64_t free0 = m_heap.Stats().freeBytes;
    const size_t top0 = m_heap.TopSize();
    void* p = m_heap.Alloc(4096);
    EXPECT_EQ(m_heap.Stats().freeBytes, free0 - 4096 - 16);
    EXPECT_EQ(m_heap.TopSize(), top0 - 4096 - 16);
    m_heap.Free(p);
    EXPECT_EQ(m_heap.Stats().freeBytes, free0);
}

TEST_F(ZefEngineHeapTest, FreeBytesMatchTheFigureTheHeapDisplayReads)
{
    // Region less the region header and fences, the second heap block, and the pool pages
    // (which count as their payload less the page header while spare).
    const ZefHeapConfig config;
    const ZefHeapStatistics s = m_heap.Stats();
    EXPECT_EQ(s.reservedBytes, int64_t(config.regionBytes));
    const int64_t topPayload = int64_t(m_heap.TopSize()) - 16;
    EXPECT_EQ(s.freeBytes, topPayload + config.sparePages * int64_t(Heap::kPageBytes - Heap::kPageHeaderBytes));
    EXPECT_EQ(m_heap.TopSize(),
              config.regionBytes - 80 - config.sparePages * Heap::kPageBlockBytes - (config.secondHeapBytes + 16));
}

TEST_F(ZefEngineHeapTest, FrameRollMovesRunningCountersIntoLiveAndLastFrame)
{
    void* a = m_heap.Alloc(10);
    void* b = m_heap.Alloc(1000);
    void* c = m_heap.AllocAligned(10, 64);
    m_heap.Free(a);
    ZefHeapStatistics s = m_heap.Stats();
    EXPECT_EQ(s.runningAllocations, 3);
    EXPECT_EQ(s.runningFrees, 1);
    EXPECT_EQ(s.liveAllocations, 0);

    m_heap.RollFrame();
    s = m_heap.Stats();
    EXPECT_EQ(s.liveAllocations, 2);
    EXPECT_EQ(s.allocationsLastFrame, 3);
    EXPECT_EQ(s.freesLastFrame, 1);
    EXPECT_EQ(s.runningAllocations, 0);
    EXPECT_EQ(s.runningFrees, 0);

    m_heap.Free(b);
    m_heap.Free(c);
    m_heap.RollFrame();
    s = m_heap.Stats();
    EXPECT_EQ(s.liveAllocations, 0);
    EXPECT_EQ(s.allocationsLastFrame, 0);
    EXPECT_EQ(s.freesLastFrame, 2);
}

// ---- pools --------------------------------------------------------------------------------

TEST_F(ZefEngineHeapTest, FreshPageHandsOutItsLastSlotFirstAndReusesAFreedSlot)
{
    void* first = m_heap.Alloc(8);
    const uint8_t* page = PageOfFirstSlot(first, 8);
    void* second = m_heap.Alloc(8);
    EXPECT_EQ(static_cast<uint8_t*>(second), static_cast<uint8_t*>(first) - 16);
    EXPECT_EQ(m_heap.FreePoolBytes(), 8 * (Heap::PoolSlotsPerPage(8) - 2));

    m_heap.Free(second);
    void* again = m_heap.Alloc(5);
    EXPECT_EQ(again, second);
    EXPECT_EQ(PageOfFirstSlot(first, 8), page);
    m_heap.Free(again);
    m_heap.Free(first);
}

// The order a page hands out its slots, as a list built by pushing every slot in address
// order when the page is taken, popped by allocations and pushed by frees.
class SlotOrderModel
{
public:
    void Take(size_t slotCount)
    {
        m_free.clear();
        for (size_t i = 0; i < slotCount; ++i)
            m_free.push_back(i); // the back is the list's head
    }
    size_t Pop()
    {
        size_t index = m_free.back();
        m_free.pop_back();
        return index;
    }
    void Push(size_t index) { m_free.push_back(index); }

private:
    std::vector<size_t> m_free;
};

struct SlotOrderCase
{
    const char* name;
    size_t firstSize;  // the class that takes the page first
    size_t secondSize; // the class that takes it after it has been emptied
};

class ZefEngineHeapSlotOrder : public ::testing::TestWithParam<SlotOrderCase>
{
};

// Random allocations and frees on one page, then the page emptied and taken by another class:
// every slot handed out is the one the model names, in both lives of the page.
TEST_P(ZefEngineHeapSlotOrder, SlotsComeInTheOrderOfAListBuiltWhenThePageIsTaken)
{
    Heap heap;
    std::mt19937 random(7);
    const uint8_t* page = nullptr;
    for (size_t size : {GetParam().firstSize, GetParam().secondSize}) {
        const size_t stride = Heap::PoolElementSize(size) + Heap::kTagBytes;
        const size_t slots = Heap::PoolSlotsPerPage(size);
        SlotOrderModel model;
        model.Take(slots);
        std::vector<uint8_t*> live;
        live.push_back(static_cast<uint8_t*>(heap.Alloc(size)));
        const uint8_t* base = PageOfFirstSlot(live[0], size) + Heap::kPageHeaderBytes + Heap::kTagBytes;
        ASSERT_EQ(model.Pop(), slots - 1);
        if (page != nullptr) {
            EXPECT_EQ(PageOfFirstSlot(live[0], size), page) << "the emptied page is taken again";
        }
        page = PageOfFirstSlot(live[0], size);
        for (int step = 0; step < 2000; ++step) {
            // Keep at least one slot in use (so the page stays) and the page never full.
            bool alloc = live.size() < 2 || (live.size() + 1 < slots && random() % 2 == 0);
            if (alloc) {
                uint8_t* p = static_cast<uint8_t*>(heap.Alloc(size));
                ASSERT_EQ(size_t(p - base) / stride, model.Pop()) << "step " << step;
                ASSERT_EQ(size_t(p - base) % stride, 0u);
                live.push_back(p);
            } else {
                size_t pick = 1 + random() % (live.size() - 1);
                model.Push(size_t(live[pick] - base) / stride);
                heap.Free(live[pick]);
                live.erase(live.begin() + std::ptrdiff_t(pick));
            }
        }
        EXPECT_EQ(heap.Verify(), S_OK);
        for (uint8_t* p : live)
            heap.Free(p);
    }
    EXPECT_EQ(heap.Verify(), S_OK);
}

const SlotOrderCase kSlotOrderCases[] = {
    {"Element8ThenElement40", 8, 40},
    {"Element40ThenElement8", 40, 8},
    {"Element248ThenElement24", 248, 24},
};
INSTANTIATE_TEST_SUITE_P(Classes, ZefEngineHeapSlotOrder, ::testing::ValuesIn(kSlotOrderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A page taken again writes nothing into its slots, so a slot not handed out since may still
// hold what an earlier class left there; freeing it is refused all the same.
TEST_F(ZefEngineHeapTest, SlotNotHandedOutSinceThePageWasTakenIsNoPointerToFree)
{
    void* first = m_heap.Alloc(100); // stride 112
    const uint8_t* page = PageOfFirstSlot(first, 100);
    m_heap.Free(first);
    void* again = m_heap.Alloc(8); // stride 16: the same page, its last slot
    ASSERT_EQ(PageOfFirstSlot(again, 8), page);
    // The header word of the page's first 16-byte slot, made to look like a slot in use.
    uint8_t* firstSlot = const_cast<uint8_t*>(page) + Heap::kPageHeaderBytes;
    uintptr_t pageAddress = reinterpret_cast<uintptr_t>(page);
    std::memcpy(firstSlot, &pageAddress, sizeof pageAddress);
    EXPECT_DEATH(m_heap.Free(firstSlot + Heap::kTagBytes), "Out of memory becase 'Invalid pointer'");
    std::memset(firstSlot, 0, sizeof pageAddress);
    m_heap.Free(again);
    EXPECT_EQ(m_heap.Verify(), S_OK);
}

TEST_F(ZefEngineHeapTest, EmptiedPageGoesToTheSpareListAndServesTheNextClass)
{
    const size_t spare = m_heap.SparePageCount();
    void* p = m_heap.Alloc(100);
    EXPECT_EQ(m_heap.SparePageCount(), spare - 1);
    const uint8_t* page = PageOfFirstSlot(p, 100);
    m_heap.Free(p);
    EXPECT_EQ(m_heap.SparePageCount(), spare);
    EXPECT_EQ(m_heap.FreePoolBytes(), 0u);

    void* q = m_heap.Alloc(200);
    EXPECT_EQ(PageOfFirstSlot(q, 200), page);
    m_heap.Free(q);
    EXPECT_EQ(m_heap.Verify(), S_OK);
}

// The pages carved at start are handed out from the lowest up, each written only when taken;
// once they are used up, new pages are carved from the top below them.
TEST(ZefEngineHeapSparePages, ComeInAddressOrderAndAreWrittenOnlyWhenTaken)
{
    ZefHeapConfig config;
    config.regionBytes = size_t(8) << 20;
    config.secondHeapBytes = 0;
    config.sparePages = 3;
    Heap heap(config);
    const size_t top = heap.TopSize();
    const size_t sizes[] = {8, 40, 72, 104, 136};
    std::vector<const uint8_t*> pages;
    std::vector<void*> blocks;
    for (size_t size : sizes) {
        blocks.push_back(heap.Alloc(size));
        pages.push_back(PageOfFirstSlot(blocks.back(), size));
        EXPECT_EQ(heap.Verify(), S_OK) << size;
        if (pages.size() == 1) {
            // The next page, still reserved, holds nothing yet.
            const uint8_t* next = pages[0] + Heap::kPageBlockBytes - Heap::kTagBytes;
            EXPECT_TRUE(std::all_of(next, next + Heap::kPageBlockBytes, [](uint8_t b) { return b == 0; }));
        }
    }
    EXPECT_EQ(pages[1], pages[0] + Heap::kPageBlockBytes);
    EXPECT_EQ(pages[2], pages[1] + Heap::kPageBlockBytes);
    EXPECT_EQ(pages[3], pages[0] - Heap::kPageBlockBytes) << "carved below the reserved pages";
    EXPECT_EQ(pages[4], pages[3] - Heap::kPageBlockBytes);
    EXPECT_EQ(heap.SparePageCount(), 0u);
    EXPECT_EQ(heap.TopSize(), top - 2 * Heap::kPageBlockBytes);

    // An emptied page comes back first, before anything is carved.
    heap.Free(blocks[1]);
    EXPECT_EQ(heap.SparePageCount(), 1u);
    void* again = heap.Alloc(168);
    EXPECT_EQ(PageOfFirstSlot(again, 168), pages[1]);
    heap.Free(again);
    for (size_t i = 0; i < blocks.size(); ++i)
        if (i != 1)
            heap.Free(blocks[i]);
    EXPECT_EQ(heap.SparePageCount(), 5u);
    EXPECT_EQ(heap.Verify(), S_OK);
}

// The second heap's block lies above the top block, below the spare pages, so large blocks start
// at the region's low end; it is written only when the heap is first used with its switch on.
TEST(ZefEngineHeapSecondHeap, LiesAboveTheTopAndIsWrittenOnlyWhenFirstUsed)
{
    ZefHeapConfig config;
    config.regionBytes = size_t(8) << 20;
    config.secondHeapBytes = size_t(1) << 20;
    config.sparePages = 1;
    Heap heap(config);
    const int64_t free0 = heap.Stats().freeBytes;
    const size_t top0 = heap.TopSize();
    EXPECT_EQ(top0, config.regionBytes - 80 - Heap::kPageBlockBytes - (config.secondHeapBytes + 16));

    // A fresh heap's first large block starts just above the low fence; the top follows it.
    uint8_t* large = static_cast<uint8_t*>(heap.Alloc(1000));
    const uint8_t* topStart = large - Heap::kTagBytes + 1008 + 2 * Heap::kTagBytes;
    const uint8_t* secondBlock = topStart + heap.TopSize();
    const uint8_t* secondMemory = secondBlock + Heap::kTagBytes;
    // Nothing is written there, nor at the top's far end just below it.
    const auto untouched = [&](const uint8_t* from) {
        return std::all_of(from, secondBlock + config.secondHeapBytes + 2 * Heap::kTagBytes,
                           [](uint8_t b) { return b == 0; });
    };
    EXPECT_TRUE(untouched(secondBlock - Heap::kTagBytes));
    EXPECT_EQ(heap.Verify(), S_OK);
    EXPECT_FALSE(heap.IsInSecondHeap(large));

    // Two pool pages: the reserved one above the second heap, then one carved below it.
    void* slot1 = heap.Alloc(8);
    void* slot2 = heap.Alloc(40);
    const uint8_t* page1 = PageOfFirstSlot(slot1, 8);
    const uint8_t* page2 = PageOfFirstSlot(slot2, 40);
    EXPECT_EQ(page1, secondBlock + config.secondHeapBytes + 16 + Heap::kTagBytes);
    EXPECT_EQ(page2, secondBlock - Heap::kPageBlockBytes + Heap::kTagBytes);
    EXPECT_EQ(heap.Verify(), S_OK);
    EXPECT_TRUE(untouched(secondBlock));

    // Switched on, it is laid out where it was carved, and counted as it always was: one used block.
    const int64_t free1 = heap.Stats().freeBytes;
    heap.UseSecondHeapSwitch() = 1;
    void* inSecond = heap.Alloc(5000);
    heap.UseSecondHeapSwitch() = 0;
    EXPECT_TRUE(heap.IsInSecondHeap(inSecond));
    EXPECT_EQ(heap.SecondHeap().Base(), secondMemory);
    EXPECT_EQ(heap.SecondHeap().Size(), config.secondHeapBytes);
    EXPECT_EQ(heap.Stats().freeBytes, free1);
    EXPECT_EQ(heap.Verify(), S_OK);
    heap.Free(inSecond);
    heap.Free(slot1);
    heap.Free(slot2);
    heap.Free(large);
    EXPECT_EQ(heap.TopSize(), top0 - Heap::kPageBlockBytes);
    EXPECT_EQ(heap.Stats().freeBytes,
              free0 - int64_t(Heap::kPageBlockBytes) + int64_t(Heap::kPageBytes - Heap::kPageHeaderBytes));
    EXPECT_EQ(heap.Verify(), S_OK);
}

// Asking for the second heap lays it out too: a display reads its free space before any use.
TEST(ZefEngineHeapSecondHeap, ReportsItsWholeSizeFreeBeforeAnyUse)
{
    ZefHeapConfig config;
    config.regionBytes = size_t(8) << 20;
    config.secondHeapBytes = size_t(1) << 20;
    Heap heap(config);
    EXPECT_EQ(heap.SecondHeap().BytesInUse(), 0u);
    EXPECT_GT(heap.SecondHeap().LargestFreeBlock(), config.secondHeapBytes - 64);
    EXPECT_EQ(heap.SecondHeap().Verify(), S_OK);
    EXPECT_EQ(heap.Verify(), S_OK);
}

TEST_F(ZefEngineHeapTest, FullPagesLeaveRoomForANewPageAndComeBackWhenASlotFrees)
{
    const size_t slots = Heap::PoolSlotsPerPage(64);
    std::vector<void*> blocks;
    for (size_t i = 0; i < slots + 1; ++i)
        blocks.push_back(m_heap.Alloc(64));
    EXPECT_EQ(m_heap.SparePageCount(), size_t(ZefHeapConfig().sparePages) - 2);
    EXPECT_EQ(m_heap.Verify(), S_OK);
    m_heap.Free(blocks[3]); // from the full page
    EXPECT_EQ(m_heap.Verify(), S_OK);
    for (size_t i = 0; i < blocks.size(); ++i)
        if (i != 3)
            m_heap.Free(blocks[i]);
    EXPECT_EQ(m_heap.SparePageCount(), size_t(ZefHeapConfig().sparePages));
    EXPECT_EQ(m_heap.Verify(), S_OK);
}

TEST_F(ZefEngineHeapTest, PoolSlotKeepsItsAddressWhileTheNewSizeFits)
{
    void* p = m_heap.Alloc(20); // element size 24
    Fill(p, 20, 3);
    EXPECT_EQ(m_heap.Realloc(p, 4), p) << "smaller";
    EXPECT_EQ(m_heap.Realloc(p, 24), p) << "larger within the element size";
    void* moved = m_heap.Realloc(p, 25);
    EXPECT_NE(moved, p);
    EXPECT_TRUE(Holds(moved, 4, 3));
    EXPECT_EQ(m_heap.Realloc(moved, 0), nullptr) << "size 0 frees";
    EXPECT_EQ(m_heap.Verify(), S_OK);
}

// ---- large blocks -------------------------------------------------------------------------

TEST_F(ZefEngineHeapTest, BlockNextToTheTopMergesIntoIt)
{
    const size_t top = m_heap.TopSize();
    void* p = m_heap.Alloc(1000);
    EXPECT_EQ(m_heap.TopSize(), top - 1024);
    m_heap.Free(p);
    EXPECT_EQ(m_heap.TopSize(), top);
    EXPECT_EQ(m_heap.BinnedBlockCount(), 0u);
    EXPECT_EQ(m_heap.LargestFreeBlock(), 0u);
}

TEST_F(ZefEngineHeapTest, AdjacentFreedBlocksMergeIntoOneBinEntry)
{
    void* a = m_heap.Alloc(1000);
    void* b = m_heap.Alloc(1000);
    void* guard = m_heap.Alloc(1000);
    m_heap.Free(a);
    EXPECT_EQ(m_heap.BinnedBlockCount(), 1u);
    EXPECT_EQ(m_heap.LargestFreeBlock(), 1024u);
    m_heap.Free(b);
    EXPECT_EQ(m_heap.BinnedBlockCount(), 1u);
    EXPECT_EQ(m_heap.LargestFreeBlock(), 2048u);
    EXPECT_EQ(m_heap.Verify(), S_OK);

    // The merged block is reused before the top is touched.
    const size_t top = m_heap.TopSize();
    void* c = m_heap.Alloc(2000);
    EXPECT_EQ(c, a);
    EXPECT_EQ(m_heap.TopSize(), top);
    m_heap.Free(c);
    m_heap.Free(guard);
    EXPECT_EQ(m_heap.BinnedBlockCount(), 0u);
    EXPECT_EQ(m_heap.Verify(), S_OK);
}

TEST_F(ZefEngineHeapTest, BestFitPicksTheSmallestBlockThatHolds)
{
    void* big = m_heap.Alloc(3000);
    void* g1 = m_heap.Alloc(300);
    void* fit = m_heap.Alloc(1200);
    void* g2 = m_heap.Alloc(300);
    m_heap.Free(big);
    m_heap.Free(fit);
    EXPECT_EQ(m_heap.Alloc(1100), fit);
    m_heap.Free(fit);
    m_heap.Free(g1);
    m_heap.Free(g2);
    EXPECT_EQ(m_heap.Verify(), S_OK);
}

TEST_F(ZefEngineHeapTest, ReallocResizesLargeBlocksInPlaceWhereItCan)
{
    void* a = m_heap.Alloc(4000);
    void* b = m_heap.Alloc(1000);
    void* guard = m_heap.Alloc(1000);
    Fill(a, 4000, 5);

    EXPECT_EQ(m_heap.Realloc(a, 1000), a) << "shrinks, the tail becomes free";
    EXPECT_EQ(m_heap.BinnedBlockCount(), 1u);
    EXPECT_EQ(m_heap.Realloc(a, 4000), a) << "grows back over its freed tail";
    EXPECT_EQ(m_heap.BinnedBlockCount(), 0u);
    EXPECT_TRUE(Holds(a, 1000, 5));
    EXPECT_EQ(m_heap.Verify(), S_OK);

    m_heap.Free(b);
    EXPECT_EQ(m_heap.Realloc(a, 4500), a) << "grows into the freed neighbour";
    EXPECT_EQ(m_heap.Verify(), S_OK);

    // The last block grows into the top block.
    Fill(guard, 1000, 9);
    EXPECT_EQ(m_heap.Realloc(guard, 100000), guard);
    EXPECT_TRUE(Holds(guard, 1000, 9));
    void* moved = m_heap.Realloc(a, 200000);
    EXPECT_NE(moved, a);
    EXPECT_TRUE(Holds(moved, 1000, 5));
    m_heap.Free(moved);
    m_heap.Free(guard);
    EXPECT_EQ(m_heap.BinnedBlockCount(), 0u);
    EXPECT_EQ(m_heap.Verify(), S_OK);
}

struct AlignCase
{
    size_t size;
    size_t alignment;
};

TEST_F(ZefEngineHeapTest, AlignedBlocksKeepTheirAlignmentWhenTheyMove)
{
    const AlignCase cases[] = {{100, 64}, {0, 128}, {1, 32}, {300, 128}, {5000, 4096}, {10, 16}, {10, 8}};
    for (const AlignCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " aligned to " + std::to_string(c.alignment));
        void* filler = m_heap.Alloc(300); // shifts later blocks off any lucky alignment
        void* p = m_heap.AllocAligned(c.size, c.alignment);
        void* blocker = m_heap.Alloc(1000); // forces the resize to move
        ASSERT_TRUE(Aligned(p, c.alignment));
        EXPECT_GE(m_heap.UsableSize(p), c.size);
        Fill(p, c.size, 17);

        void* moved = m_heap.Realloc(p, c.size + 20000);
        EXPECT_NE(moved, p);
        EXPECT_TRUE(Aligned(moved, c.alignment));
        EXPECT_TRUE(Holds(moved, c.size, 17));
        void* same = m_heap.Realloc(moved, c.size);
        EXPECT_TRUE(Aligned(same, c.alignment));
        EXPECT_TRUE(Holds(same, c.size, 17));
        m_heap.Free(same);
        m_heap.Free(blocker);
        m_heap.Free(filler);
        EXPECT_EQ(m_heap.Verify(), S_OK);
    }
    EXPECT_EQ(m_heap.BinnedBlockCount(), 0u);
}

// ---- second heap --------------------------------------------------------------------------

TEST_F(ZefEngineHeapTest, SecondHeapServesLargeRequestsWhileSwitchedOn)
{
    void* before = m_heap.Alloc(1000);
    EXPECT_FALSE(m_heap.IsInSecondHeap(before));

    m_heap.UseSecondHeapSwitch() = 1;
    const int64_t free0 = m_heap.Stats().freeBytes;
    void* p = m_heap.Alloc(1000);
    EXPECT_TRUE(m_heap.IsInSecondHeap(p));
    EXPECT_TRUE(Aligned(p, 16));
    EXPECT_GE(m_heap.SecondHeap().BytesInUse(), 1000u + 16u);
    EXPECT_EQ(m_heap.Stats().freeBytes, free0) << "the second heap is one used block already";
    void* small = m_heap.Alloc(100);
    EXPECT_FALSE(m_heap.IsInSecondHeap(small)) << "pool sizes never go there";

    // Its blocks always move on resize, even when shrinking.
    Fill(p, 1000, 7);
    void* q = m_heap.Realloc(p, 800);
    EXPECT_NE(q, p);
    EXPECT_TRUE(m_heap.IsInSecondHeap(q));
    EXPECT_TRUE(Holds(q, 800, 7));

    m_heap.UseSecondHeapSwitch() = 0;
    m_heap.Free(q);
    EXPECT_EQ(m_heap.SecondHeap().BytesInUse(), 0u);
    before = m_heap.Realloc(before, 2000);
    EXPECT_FALSE(m_heap.IsInSecondHeap(before));

    // When it is full, requests fall through to the main heap.
    m_heap.UseSecondHeapSwitch() = 1;
    void* huge = m_heap.Alloc(ZefHeapConfig().secondHeapBytes);
    EXPECT_FALSE(m_heap.IsInSecondHeap(huge));
    m_heap.UseSecondHeapSwitch() = 0;
    m_heap.Free(huge);
    m_heap.Free(small);
    m_heap.Free(before);
    EXPECT_EQ(m_heap.Verify(), S_OK);
}

// ---- failures -----------------------------------------------------------------------------

TEST(ZefOutOfMemoryReport, FormatsEveryReasonText)
{
    const struct
    {
        int reason;
        const char* text;
    } cases[] = {
        {kZefHeapOutOfMemory, "Out of memory becase 'Out of memory'\n"},
        {kZefHeapMemoryCollision, "Out of memory becase 'Memory collision'\n"},
        {kZefHeapInvalidPointer, "Out of memory becase 'Invalid pointer'\n"},
        {kZefHeapInvalidAlignment, "Out of memory becase 'Invalid alignment'\n"},
        {kZefHeapTopUsedUp, "Out of memory becase 'Out of memory: Used high free block'\n"},
        {99, "Out of memory becase 'Out of memory'\n"},
    };
    for (const auto& c : cases) {
        char buffer[1024];
        EXPECT_EQ(ZefFormatOutOfMemory(buffer, sizeof buffer, c.reason), strlen(c.text));
        EXPECT_STREQ(buffer, c.text);
    }
    char tiny[8];
    EXPECT_EQ(ZefFormatOutOfMemory(tiny, sizeof tiny, kZefHeapOutOfMemory), 7u);
    EXPECT_STREQ(tiny, "Out of ");
    EXPECT_EQ(ZefFormatOutOfMemory(nullptr, 0, 0), 0u);
}

TEST_F(ZefEngineHeapTest, PointersTheHeapDidNotHandOutAreFatal)
{
    int onStack = 0;
    void* slot = m_heap.Alloc(16);
    void* large = m_heap.Alloc(5000);
    void* aligned = m_heap.AllocAligned(100, 256);
    const char* kInvalid = "Out of memory becase 'Invalid pointer'";

    EXPECT_DEATH(m_heap.Free(&onStack), kInvalid);
    EXPECT_DEATH(m_heap.Free(static_cast<uint8_t*>(slot) + 1), kInvalid);
    EXPECT_DEATH(m_heap.Realloc(&onStack, 10), kInvalid);
    EXPECT_DEATH(m_heap.Free(static_cast<uint8_t*>(large) + 4096), kInvalid) << "inside a block, never written";
    EXPECT_DEATH(
        {
            m_heap.Free(slot);
            m_heap.Free(slot);
        },
        kInvalid);
    EXPECT_DEATH(
        {
            m_heap.Free(large);
            m_heap.Free(large);
        },
        kInvalid);
    EXPECT_DEATH(
        {
            m_heap.Free(aligned);
            m_heap.Free(aligned);
        },
        kInvalid);

    m_heap.Free(nullptr); // ignored
    m_heap.Free(slot);
    m_heap.Free(large);
    m_heap.Free(aligned);
    EXPECT_EQ(m_heap.Verify(), S_OK);
}

TEST_F(ZefEngineHeapTest, AlignmentThatIsNoPowerOfTwoIsFatal)
{
    EXPECT_DEATH(m_heap.AllocAligned(10, 48), "Out of memory becase 'Invalid alignment'");
    EXPECT_DEATH(m_heap.AllocAligned(10, 0), "Out of memory becase 'Invalid alignment'");
}

TEST(ZefEngineHeapLimits, ExhaustionEndsTheProgramWithItsReason)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ZefHeapConfig small;
    small.regionBytes = 1 << 20;
    small.sparePages = 0;
    small.secondHeapBytes = 0;
    // Region header, fences and padding take 80 bytes; the rest is the top block.
    const size_t top = small.regionBytes - 80;

    EXPECT_DEATH(
        {
            Heap heap(small);
            heap.Alloc(top);
        },
        "Out of memory becase 'Out of memory'");
    EXPECT_DEATH(
        {
            Heap heap(small);
            heap.Alloc(size_t(-1));
        },
        "Out of memory becase 'Out of memory'");
    EXPECT_DEATH(
        {
            Heap heap(small);
            heap.Alloc(top - 16 - 16); // would leave a top too small to be a block
        },
        "Out of memory becase 'Out of memory: Used high free block'");
    EXPECT_DEATH(
        {
            ZefHeapConfig crowded = small;
            crowded.sparePages = 200; // 200 pages do not fit in 1 MB
            Heap heap(crowded);
        },
        "Out of memory becase 'Memory collision'");
    // A second heap that does not fit, or that is too small to hold a block, is refused at start.
    EXPECT_DEATH(
        {
            ZefHeapConfig crowded = small;
            crowded.secondHeapBytes = small.regionBytes;
            Heap heap(crowded);
        },
        "Out of memory becase 'Out of memory'");
    EXPECT_DEATH(
        {
            ZefHeapConfig tiny = small;
            tiny.secondHeapBytes = ZefSecondHeap::kMinHeapBytes - 16;
            Heap heap(tiny);
        },
        "Out of memory becase 'Out of memory'");

    // Just short of the limit still works.
    Heap heap(small);
    void* p = heap.Alloc(top - 16 - 32);
    EXPECT_NE(p, nullptr);
    EXPECT_EQ(heap.TopSize(), 32u);
    heap.Free(p);
    EXPECT_EQ(heap.TopSize(), top);
    EXPECT_EQ(heap.Verify(), S_OK);
}

// ---- threads ------------------------------------------------------------------------------

TEST_F(ZefEngineHeapTest, EightThreadsAllocatingAndFreeingStayConsistent)
{
    constexpr int kThreads = 8;
    constexpr int kSteps = 12000;
    struct Block
    {
        void* p;
        size_t n;
        size_t alignment;
        uint8_t seed;
    };
    std::atomic<int> failures{0};
    auto worker = [&](int id) {
        std::mt19937 rng(uint32_t(1000 + id));
        std::vector<Block> live;
        auto size = [&]() -> size_t {
            uint32_t r = rng() % 100;
            return r < 75 ? rng() % 257 : r < 98 ? 257 + rng() % 8000 : 8192 + rng() % 200000;
        };
        auto check = [&](const Block& b) {
            if (!Holds(b.p, b.n, b.seed) || !Aligned(b.p, b.alignment))
                ++failures;
        };
        for (int step = 0; step < kSteps; ++step) {
            uint32_t op = rng() % 100;
            if (id == 0 && step % 1000 == 0) {
                m_heap.UseSecondHeapSwitch() = uint8_t(step / 1000 % 2);
                if (m_heap.Verify() != S_OK)
                    ++failures;
            }
            if (live.empty() || op < 38) {
                Block b{nullptr, size(), 16, uint8_t(rng())};
                b.p = m_heap.Alloc(b.n);
                Fill(b.p, b.n, b.seed);
                live.push_back(b);
            } else if (op < 45) {
                Block b{nullptr, size(), size_t(32) << (rng() % 4), uint8_t(rng())};
                b.p = m_heap.AllocAligned(b.n, b.alignment);
                Fill(b.p, b.n, b.seed);
                live.push_back(b);
            } else if (op < 60) {
                Block& b = live[rng() % live.size()];
                check(b);
                size_t n = size();
                b.p = m_heap.Realloc(b.p, n ? n : 1);
                b.n = std::min(b.n, n ? n : 1);
                check(b);
                b.n = n ? n : 1;
                Fill(b.p, b.n, b.seed);
            } else {
                size_t i = rng() % live.size();
                check(live[i]);
                m_heap.Free(live[i].p);
                live[i] = live.back();
                live.pop_back();
            }
        }
        for (const Block& b : live) {
            check(b);
            m_heap.Free(b.p);
        }
    };
    RunOnThreads(kThreads, worker);

    EXPECT_EQ(failures.load(), 0);
    ExpectEmptiedHeap(m_heap, kThreads * kSteps / 2);
}

// ---- the program's entry points -------------------------------------------------------------

TEST(ZefHeapEntryPoints, AllocateResizeAndFreeThroughTheProgramHeap)
{
    const ZefHeapStatistics before = ZefHeapStats();
    void* p = ZefAlloc(40);
    ASSERT_TRUE(Aligned(p, 16));
    Fill(p, 40, 1);
    p = ZefRealloc(p, 5000);
    ASSERT_TRUE(Aligned(p, 16));
    EXPECT_TRUE(Holds(p, 40, 1));
    void* a = ZefAllocAligned(100, 64);
    ASSERT_TRUE(Aligned(a, 64));
    a = ZefRealloc(a, 10000);
    EXPECT_TRUE(Aligned(a, 64));
    void* c = ZefAllocCallback(24);
    ZefFreeCallback(c);
    ZefFree(nullptr);
    ZefDelete(p);
    EXPECT_EQ(ZefRealloc(a, 0), nullptr);

    const ZefHeapStatistics after = ZefHeapStats();
    EXPECT_GE(after.runningAllocations - before.runningAllocations, 4);
    EXPECT_EQ(after.runningAllocations - before.runningAllocations, after.runningFrees - before.runningFrees);
    EXPECT_GT(after.reservedBytes, 0);
    EXPECT_GT(ZefHeapTopSize(), 0u);
}

#if !(defined(ZEF_SYSTEM_HEAP) && ZEF_SYSTEM_HEAP)
// Only where the entry points reach the engine heap (the sanitizer build checks the C heap).
TEST(ZefHeapEntryPoints, FreeingAStackAddressIsReportedAsInvalidPointer)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    int onStack = 0;
    EXPECT_DEATH(ZefFree(&onStack), "Out of memory becase 'Invalid pointer'");
    ZefFree(nullptr);
}

// Each thread keeps blocks of its own in front of the heap; they go back when the thread ends.
TEST(ZefHeapEntryPoints, AThreadsCachedBlocksGoBackToTheHeapWhenItEnds)
{
    ZefEngineHeap& heap = ZefGetEngineHeap();
    const size_t spareBefore = heap.SparePageCount();
    const ZefHeapStatistics before = ZefHeapStats();
    std::thread([] {
        // Three pages' worth of the largest pool size, which nothing else here allocates.
        std::vector<void*> blocks;
        for (size_t i = 0; i < 3 * Heap::PoolSlotsPerPage(250); ++i)
            blocks.push_back(ZefAlloc(250));
        void* large = ZefAlloc(3000);
        for (void* p : blocks)
            ZefFree(p);
        ZefFree(large);
    }).join();
    EXPECT_EQ(heap.SparePageCount(), spareBefore) << "every page the thread used is spare again";
    EXPECT_EQ(heap.Verify(), S_OK);
    const ZefHeapStatistics after = ZefHeapStats();
    EXPECT_EQ(after.runningAllocations - before.runningAllocations, after.runningFrees - before.runningFrees);
    EXPECT_GE(after.runningAllocations - before.runningAllocations, int64_t(3 * Heap::PoolSlotsPerPage(250)));
}
#endif

} // namespace

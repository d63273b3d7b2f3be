/*
 * Checks a cache that sits between its user and a shared heap, holding freed blocks so that later
 * requests can be met without the heap. Tests allocate and free through the cache, then compare
 * its own counters (cached slots, cached large bytes) with what the heap reports through Stats and
 * Verify. Cached memory still counts as in use in the heap, so tests call Flush or Detach before
 * they expect an emptied one. The last test gives each thread a cache of its own over one heap and
 * lets blocks cross between threads.
 */
#include "engine/runtime/memory/ZefHeapThreadCache.h"

#include "engine/runtime/memory/ZefEngineHeap.h"
#include "tests/engine/runtime/memory/HeapTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

namespace {

using Cache = ZefHeapThreadCache;

// gtest builds a new fixture object for each test, so m_heap starts empty and its counters start
// at zero. The caches are locals of the tests and so go away before the heap they point to.
class ZefHeapThreadCacheTest : public ::testing::Test
{
protected:
    // In the threadsafe style the child process of a death test runs the test again from its start
    // instead of going on from a bare fork, so it does not depend on the state of other threads at
    // that moment.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    ZefEngineHeap m_heap;
};

TEST_F(ZefHeapThreadCacheTest, FirstSlotsComeInTheHeapsOrderAndAFreedSlotIsTheNextHandedOut)
{
    // What the heap alone hands out from a fresh page...
    ZefEngineHeap plain;
    std::vector<void*> expected;
    for (int i = 0; i < 5; ++i)
        expected.push_back(plain.Alloc(40));

    // ...is what a fresh cache hands out from its first batch.
    Cache cache(m_heap);
    std::vector<void*> got;
    for (int i = 0; i < 5; ++i)
        got.push_back(cache.Alloc(40));
    // The two heaps lie at different addresses, so only the distance of each slot from its own
    // first slot can be compared.
    for (size_t i = 1; i < got.size(); ++i)
        EXPECT_EQ(static_cast<uint8_t*>(got[i]) - static_cast<uint8_t*>(got[0]),
                  static_cast<uint8_t*>(expected[i]) - static_cast<uint8_t*>(expected[0]))
            << "slot " << i;

    // The cached slots behave as a stack: slot 1 goes in, then slot 3, so slot 3 comes out first
    // and slot 1 second.
    cache.Free(got[1]);
    cache.Free(got[3]);
    EXPECT_EQ(cache.Alloc(33), got[3]) << "same pool class, most recently freed first";
    EXPECT_EQ(cache.Alloc(40), got[1]);
    // Both freed slots were handed out again above, so the five pointers are once more all live
    // and each is freed exactly once.
    for (void* p : got)
        cache.Free(p);
    cache.Detach();
    EXPECT_EQ(m_heap.Verify(), S_OK);
}

TEST_F(ZefHeapThreadCacheTest, CountsAreTheCallsMadeAndSurviveDetaching)
{
    Cache cache(m_heap);
    std::vector<void*> blocks;
    for (size_t size : {1, 100, 256, 300, 4096, 5000, 1 << 20})
        blocks.push_back(cache.Alloc(size));
    // The calls went to the cache but the counts are read from the heap, so they have to show up
    // there while the cache is still attached.
    ZefHeapStatistics s = m_heap.Stats();
    EXPECT_EQ(s.runningAllocations, 7);
    EXPECT_EQ(s.runningFrees, 0);

    // Rolling here puts the seven allocations in the finished frame and the frees below in the
    // next one, so the two kinds can be told apart.
    m_heap.RollFrame();
    for (void* p : blocks)
        cache.Free(p);
    s = m_heap.Stats();
    // The frees are already in runningFrees, yet the live count is still the 7 of the last roll.
    // It is expected to reach 0 only after Detach and the second RollFrame.
    EXPECT_EQ(s.liveAllocations, 7);
    EXPECT_EQ(s.allocationsLastFrame, 7);
    EXPECT_EQ(s.runningFrees, 7);

    cache.Detach();
    m_heap.RollFrame();
    s = m_heap.Stats();
    EXPECT_EQ(s.liveAllocations, 0);
    EXPECT_EQ(s.freesLastFrame, 7);
    EXPECT_EQ(m_heap.Verify(), S_OK);
    EXPECT_EQ(m_heap.FreePoolBytes(), 0u) << "every page back on the spare list";
    EXPECT_EQ(m_heap.BinnedBlockCount(), 0u) << "every large block merged back into the top";
}

TEST_F(ZefHeapThreadCacheTest, FullClassGivesBackHalfAndTheHeapStaysConsistent)
{
    Cache cache(m_heap);
    const int poolClass = ZefEngineHeap::PoolClassOf(64);
    const int limit = Cache::SlotLimit(poolClass);
    std::vector<void*> blocks;
    // Three times the limit guarantees that the frees below overflow the class more than once.
    for (int i = 0; i < 3 * limit; ++i) {
        blocks.push_back(cache.Alloc(64));
        Fill(blocks.back(), 64, uint8_t(i));
    }
    for (int i = 0; i < 3 * limit; ++i) {
        // The content has to be checked before the free, because afterwards the block belongs to
        // the cache. The pattern is the index cut to a byte, so it repeats after 256 blocks.
        ASSERT_TRUE(Holds(blocks[size_t(i)], 64, uint8_t(i)));
        cache.Free(blocks[size_t(i)]);
        ASSERT_LE(cache.CachedSlots(poolClass), limit);
    }
    // An overflow hands back only half of the slots, so at least half a limit must remain however
    // the last free fell.
    EXPECT_GE(cache.CachedSlots(poolClass), limit / 2);
    EXPECT_EQ(m_heap.Verify(), S_OK) << "cached slots count as in use on their pages";
    // Flush empties the cache but leaves it attached. With no slot in use any more, no page is
    // partly filled and the free pool bytes drop to 0.
    cache.Flush();
    EXPECT_EQ(cache.CachedSlots(poolClass), 0);
    EXPECT_EQ(m_heap.FreePoolBytes(), 0u);
    cache.Detach();
}

TEST_F(ZefHeapThreadCacheTest, LargeBlocksComeBackBySizeWithinTheirBudget)
{
    Cache cache(m_heap);
    void* a = cache.Alloc(1000);
    void* b = cache.Alloc(2000);
    cache.Free(a);
    cache.Free(b);
    // Payloads round up to a multiple of 16: 1000 becomes 1008, while 2000 is 125 * 16 and stays
    // as it is.
    EXPECT_EQ(cache.CachedLargeBytes(), 1008u + 2000u);
    EXPECT_EQ(cache.Alloc(1001), a) << "1001 rounds to the same 1008-byte payload";
    EXPECT_NE(cache.Alloc(1500), b) << "no other size is served from a bin";
    EXPECT_EQ(cache.Alloc(2000), b);

    // Past the budget every cached block goes back at once.
    std::vector<void*> blocks;
    // The bound is inclusive, so the loop makes one block more than the budget holds. With a
    // budget of 8192, for example, i would run over 0, 1 and 2 and give 12288 bytes.
    for (size_t i = 0; i * 4096 <= Cache::kLargeByteBudget; ++i)
        blocks.push_back(cache.Alloc(4096));
    for (void* p : blocks)
        cache.Free(p);
    EXPECT_LE(cache.CachedLargeBytes(), Cache::kLargeByteBudget);
    EXPECT_EQ(m_heap.Verify(), S_OK) << "cached large blocks carry their mark on the first tag only";
    cache.Detach();
    EXPECT_EQ(m_heap.Verify(), S_OK);
}

// A long run of large allocations can ask for the large blocks to go back first: they leave
// the cache, the small slots stay, and the heap hands its own blocks out again.
TEST_F(ZefHeapThreadCacheTest, LargeBlocksGoBackOnRequestAndSmallSlotsStay)
{
    Cache cache(m_heap);
    void* small = cache.Alloc(32);
    void* large = cache.Alloc(1000);
    cache.Free(small);
    cache.Free(large);
    const int poolClass = ZefEngineHeap::PoolClassOf(32);
    // The count is stored rather than assumed to be 1, because the cache fetches small slots in
    // batches and holds the others too.
    const int slots = cache.CachedSlots(poolClass);
    ASSERT_EQ(cache.CachedLargeBytes(), 1008u);
    cache.GiveBackLargeBlocks();
    EXPECT_EQ(cache.CachedLargeBytes(), 0u);
    EXPECT_EQ(cache.CachedSlots(poolClass), slots);
    EXPECT_EQ(m_heap.Verify(), S_OK) << "the block given back is free in the heap, unmarked";
    EXPECT_EQ(cache.Alloc(32), small) << "small slots still come from the cache";
    cache.GiveBackLargeBlocks(); // nothing cached: no change
    EXPECT_EQ(cache.CachedLargeBytes(), 0u);
    cache.Detach();
    cache.GiveBackLargeBlocks(); // a detached cache holds nothing
    EXPECT_EQ(m_heap.Verify(), S_OK);
}

// Realloc may shrink a large block in place to any size, below what a large request can ask
// for: such a block has no bin of its own and goes back to the heap, never into a bin of
// another size. Blocks Realloc grew or kept come back by their new size.
TEST_F(ZefHeapThreadCacheTest, BlocksReallocShrankOrGrewAreFiledByTheirNewSize)
{
    Cache cache(m_heap);
    struct Case
    {
        size_t from, to;
        size_t cached; // large payload bytes the cache keeps after the free
    };
    // The first four rows shrink to 256 bytes or less and must leave nothing cached. Then 500 is
    // kept as 512 and 3000 as 3008, both rounded up to 16, while a block grown to 5000 is not
    // kept.
    const Case cases[] = {
        {1000, 16, 0},    {1000, 100, 0},    {600, 256, 0},      {4096, 200, 0},
        {1000, 500, 512}, {300, 3000, 3008}, {2000, 2000, 2000}, {300, 5000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        void* block = cache.Alloc(c.from);
        // Only the smaller of the two sizes survives Realloc, so only that many bytes are filled
        // and checked.
        Fill(block, c.from < c.to ? c.from : c.to, 0x5A);
        // Realloc is called on the heap, so the cache sees the new size only when the block
        // reaches its Free.
        block = m_heap.Realloc(block, c.to);
        ASSERT_TRUE(Holds(block, c.from < c.to ? c.from : c.to, 0x5A));
        cache.Free(block);
        EXPECT_EQ(cache.CachedLargeBytes(), c.cached);
        // A block shrunk to 16 bytes is still not a pool slot, so no pool class may have gained
        // one.
        for (int poolClass = 0; poolClass < ZefEngineHeap::kPoolClassCount; ++poolClass)
            EXPECT_EQ(cache.CachedSlots(poolClass), 0) << "pool class " << poolClass;
        // Every size is then served as a fresh block of its own kind.
        for (size_t size : {size_t(16), size_t(200), size_t(256), size_t(300), size_t(1000)}) {
            void* fresh = cache.Alloc(size);
            Fill(fresh, size, 0x11);
            EXPECT_TRUE(Holds(fresh, size, 0x11));
            cache.Free(fresh);
        }
        // The fresh blocks above leave slots and large blocks in the cache. Without this flush the
        // zero slot counts and exact byte counts of the next case would fail.
        cache.Flush();
        ASSERT_EQ(m_heap.Verify(), S_OK);
    }
    cache.Detach();
    EXPECT_EQ(m_heap.Verify(), S_OK);
    EXPECT_EQ(m_heap.Stats().liveAllocations, 0);
}

TEST_F(ZefHeapThreadCacheTest, BlocksACacheDoesNotKeepGoStraightToTheHeap)
{
    Cache cache(m_heap);
    // Aligned and big blocks.
    void* aligned = m_heap.AllocAligned(300, 64);
    // This is one 16-byte step over the largest payload the cache keeps.
    void* big = cache.Alloc(Cache::kLargePayloadLimit + 16);
    cache.Free(aligned);
    cache.Free(big);
    EXPECT_EQ(cache.CachedLargeBytes(), 0u);

    // While the second heap is on, large requests are the second heap's, never a cached block.
    void* cached = cache.Alloc(600);
    cache.Free(cached);
    // The 608-byte block freed above would fit the next request exactly, so getting a different
    // address shows that the switch is looked at before the bins.
    m_heap.UseSecondHeapSwitch() = 1;
    void* second = cache.Alloc(600);
    EXPECT_NE(second, cached);
    EXPECT_TRUE(m_heap.IsInSecondHeap(second));
    cache.Free(second);
    // Had the cache kept this block as well, the count would be 1216.
    EXPECT_EQ(cache.CachedLargeBytes(), 608u) << "the second heap's block went back to it";
    m_heap.UseSecondHeapSwitch() = 0;
    EXPECT_EQ(m_heap.SecondHeap().BytesInUse(), 0u);

    // A detached cache passes everything on.
    cache.Detach();
    void* after = cache.Alloc(24);
    cache.Free(after);
    EXPECT_EQ(cache.CachedSlots(ZefEngineHeap::PoolClassOf(24)), 0);
    EXPECT_EQ(m_heap.Verify(), S_OK);
}

TEST_F(ZefHeapThreadCacheTest, FreeingACachedBlockAgainIsFatal)
{
    struct Case
    {
        const char* name;
        size_t size;
        bool throughHeap;
    };
    const Case cases[] = {
        {"slot, through the cache", 24, false},
        {"slot, through the heap", 24, true},
        {"large block, through the cache", 700, false},
        {"large block, through the heap", 700, true},
    };
    // EXPECT_DEATH runs its statement in a child process, so the cache made inside it and the
    // damage done there do not reach the parent's m_heap, and the next case starts clean.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(
            {
                Cache cache(m_heap);
                void* p = cache.Alloc(c.size);
                cache.Free(p);
                if (c.throughHeap)
                    m_heap.Free(p);
                else
                    cache.Free(p);
            },
            "Out of memory becase 'Invalid pointer'");
    }
    int onStack = 0;
    Cache cache(m_heap);
    EXPECT_DEATH(cache.Free(&onStack), "Out of memory becase 'Invalid pointer'");
    cache.Detach();
}

TEST_F(ZefHeapThreadCacheTest, ThreadsWithCachesOfTheirOwnTradeBlocksAndLeaveTheHeapWhole)
{
    constexpr int kThreads = 6;
    constexpr int kSteps = 20000;
    // Every thread frees what the next one allocated, through its own cache.
    std::vector<std::vector<std::pair<void*, size_t>>> handedOver(kThreads);
    // The flags start out false, and each is set once by its own thread.
    std::vector<std::atomic<bool>> ready(kThreads);
    std::atomic<int> failures{0};
    auto worker = [&](int id) {
        Cache cache(m_heap);
        // Fixed seeds, different for each thread, repeat the same requests on every run; only the
        // interleaving of the threads varies.
        std::mt19937 rng(uint32_t(77 + id));
        std::vector<std::pair<void*, size_t>> live;
        auto size = [&]() -> size_t {
            uint32_t r = rng() % 100;
            // 80 in 100 requests are for 0 to 256 bytes, 17 for 257 to 5256 and 3 for 8192 to
            // 108191. Zero is among them, so Alloc(0) must return something that can be freed.
            return r < 80 ? rng() % 257 : r < 97 ? 257 + rng() % 5000 : 8192 + rng() % 100000;
        };
        for (int step = 0; step < kSteps; ++step) {
            // With 55 allocations to 45 frees, about 2000 blocks per thread are still live after
            // 20000 steps, which gives the hand-over real work.
            if (live.empty() || rng() % 100 < 55) {
                size_t n = size();
                void* p = cache.Alloc(n);
                Fill(p, n, uint8_t(n));
                live.emplace_back(p, n);
            } else {
                size_t i = rng() % live.size();
                if (!Holds(live[i].first, live[i].second, uint8_t(live[i].second)))
                    ++failures;
                cache.Free(live[i].first);
                live[i] = live.back();
                live.pop_back();
            }
            // One thread verifies, ten times in all, while the others keep allocating, so Verify
            // has to cope with a heap in use.
            if (id == 0 && step % 2000 == 0 && m_heap.Verify() != S_OK)
                ++failures;
        }
        handedOver[size_t(id)] = live;
        // The list must be stored before the flag is set: a neighbour that reads true may then
        // read the list without a lock. Setting the flag before waiting also keeps the ring of
        // threads from blocking itself.
        ready[size_t(id)] = true;
        while (!ready[size_t((id + 1) % kThreads)])
            std::this_thread::yield();
        for (auto& [p, n] : handedOver[size_t((id + 1) % kThreads)]) {
            if (!Holds(p, n, uint8_t(n)))
                ++failures;
            cache.Free(p);
        }
        // Detach comes after the last free, so that nothing stays behind in this cache when the
        // emptied heap is checked.
        cache.Detach();
    };
    RunOnThreads(kThreads, worker);

    EXPECT_EQ(failures.load(), 0);
    ExpectEmptiedHeap(m_heap, kThreads * kSteps / 2);
}

} // namespace

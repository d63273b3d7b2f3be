#pragma once
// What the heap tests share: a byte pattern written into a block and checked later (to see that
// no other block or the heap's own bookkeeping overwrote it), running workers on threads, and
// the checks that a heap every thread has emptied again is whole.
#include "engine/runtime/memory/ZefEngineHeap.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

inline void Fill(void* p, size_t n, uint8_t seed)
{
    uint8_t* b = static_cast<uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(seed + i * 7);
}

inline bool Holds(const void* p, size_t n, uint8_t seed)
{
    const uint8_t* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i] != uint8_t(seed + i * 7))
            return false;
    return true;
}

// Runs worker(0) ... worker(count - 1) each on a thread of its own and waits for all of them.
template <typename Worker> void RunOnThreads(int count, Worker worker)
{
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
        threads.emplace_back(worker, i);
    for (std::thread& t : threads)
        t.join();
}

// After every block has been freed: the heap checks out, counts no live allocation, and has
// merged every large block back into the top and every page back onto the spare list.
inline void ExpectEmptiedHeap(ZefEngineHeap& heap, int64_t leastAllocations)
{
    EXPECT_EQ(heap.Verify(), S_OK);
    heap.RollFrame();
    const ZefHeapStatistics s = heap.Stats();
    EXPECT_EQ(s.liveAllocations, 0);
    EXPECT_EQ(s.allocationsLastFrame, s.freesLastFrame);
    EXPECT_GT(s.allocationsLastFrame, leastAllocations);
    EXPECT_EQ(heap.SecondHeap().BytesInUse(), 0u);
    EXPECT_EQ(heap.BinnedBlockCount(), 0u) << "everything merged back into the top";
    EXPECT_EQ(heap.FreePoolBytes(), 0u) << "every page back on the spare list";
}

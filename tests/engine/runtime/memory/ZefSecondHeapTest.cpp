/*
 * Checks a heap that manages one region of memory supplied by its caller. Init puts a sentinel at
 * each end and leaves one free block between them; Alloc cuts blocks from it and Free merges
 * neighbours again. Because the layout is fixed, the tests can work out exact addresses, block
 * counts and sizes. Misuse is reported through null or E_INVALIDARG, so refusals are tested as
 * ordinary return values, and Verify is called after changes to check the structure.
 */
#include "engine/runtime/memory/ZefSecondHeap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

// This is 231250 * 16: aligned_alloc needs a size that is a multiple of the alignment, and the
// tests count in whole granules.
constexpr size_t kHeapBytes = 3700000;

class ZefSecondHeapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_memory = static_cast<uint8_t*>(std::aligned_alloc(16, kHeapBytes));
        ASSERT_NE(m_memory, nullptr);
        ASSERT_EQ(m_heap.Init(m_memory, kHeapBytes), S_OK);
    }
    // TearDown also runs when an assertion in SetUp failed, and std::free accepts the null pointer
    // left in that case.
    void TearDown() override { std::free(m_memory); }

    // Block start of memory handed out.
    static uint8_t* BlockOf(void* p) { return static_cast<uint8_t*>(p) - ZefSecondHeap::kHeaderBytes; }
    uint8_t* EndSentinel() const { return m_memory + kHeapBytes - 16; }

    uint8_t* m_memory = nullptr;
    ZefSecondHeap m_heap;
};

TEST_F(ZefSecondHeapTest, FreshHeapServesItsWholeFreeBlockOnceThenNothing)
{
    // Start and end sentinel take one granule each; the rest is one free block.
    const size_t freeBlock = kHeapBytes - 32;
    EXPECT_EQ(m_heap.LargestFreeBlock(), freeBlock);
    EXPECT_EQ(m_heap.BytesInUse(), 0u);

    // The header shares the block with the payload: 3699960 requested bytes plus 8 make exactly
    // the 3699968 free ones.
    void* all = m_heap.Alloc(freeBlock - ZefSecondHeap::kHeaderBytes);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(m_heap.BytesInUse(), freeBlock);
    EXPECT_EQ(m_heap.Alloc(1), nullptr);
    EXPECT_EQ(m_heap.Alloc(1000), nullptr);
    EXPECT_EQ(m_heap.Verify(), S_OK);

    EXPECT_EQ(m_heap.Free(all), S_OK);
    EXPECT_EQ(m_heap.BytesInUse(), 0u);
    EXPECT_EQ(m_heap.LargestFreeBlock(), freeBlock);
    EXPECT_EQ(m_heap.Verify(), S_OK);
}

TEST_F(ZefSecondHeapTest, OneByteMoreThanTheFreeBlockFails)
{
    // One byte more needs 3699969 bytes with the header, which rounds up to 3699984, one granule
    // beyond the free block.
    EXPECT_EQ(m_heap.Alloc(kHeapBytes - 32 - ZefSecondHeap::kHeaderBytes + 1), nullptr);
    EXPECT_EQ(m_heap.BytesInUse(), 0u);
}

TEST_F(ZefSecondHeapTest, LargeRequestsComeFromTheEndSmallOnesFromTheFront)
{
    void* large = m_heap.Alloc(1000);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(BlockOf(large) + 1008, EndSentinel()) << "1000 bytes and the header, a multiple of 16";

    // 100 bytes and the 8-byte header make 108, rounded up to 112.
    void* small = m_heap.Alloc(100);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(BlockOf(small), m_memory + 16) << "right after the start sentinel";

    // Memory sits 8 bytes past a 16-byte boundary, where the engine heap puts its tag.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(large) % 16, 8u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(small) % 16, 8u);
    EXPECT_EQ(m_heap.BytesInUse(), 1008u + 112u);
    EXPECT_EQ(m_heap.Verify(), S_OK);
}

TEST_F(ZefSecondHeapTest, FreeingTwoNeighboursLeavesOneBlockOfTheirCombinedSize)
{
    void* a = m_heap.Alloc(100);
    void* b = m_heap.Alloc(100);
    // The guard stays in use between b and the rest of the heap. Without it, freeing b would merge
    // everything and the count would be 1 instead of 2.
    void* guard = m_heap.Alloc(100);
    ASSERT_TRUE(a && b && guard);
    EXPECT_EQ(BlockOf(b), BlockOf(a) + 112);
    EXPECT_EQ(m_heap.FreeBlockCount(), 1u);

    EXPECT_EQ(m_heap.Free(a), S_OK);
    EXPECT_EQ(m_heap.FreeBlockCount(), 2u);
    EXPECT_EQ(m_heap.Free(b), S_OK);
    EXPECT_EQ(m_heap.FreeBlockCount(), 2u) << "a and b merged; the rest of the heap is the other";
    EXPECT_EQ(m_heap.Verify(), S_OK);

    // The merged block is exactly 224 bytes: a request that needs all of it lands there.
    void* both = m_heap.Alloc(224 - ZefSecondHeap::kHeaderBytes);
    EXPECT_EQ(both, a);
    EXPECT_EQ(m_heap.FreeBlockCount(), 1u);

    EXPECT_EQ(m_heap.Free(both), S_OK);
    // This block now has free memory on both sides, so its free must join three blocks into one.
    EXPECT_EQ(m_heap.Free(guard), S_OK);
    EXPECT_EQ(m_heap.FreeBlockCount(), 1u);
    EXPECT_EQ(m_heap.LargestFreeBlock(), kHeapBytes - 32);
}

TEST_F(ZefSecondHeapTest, RefusesPointersItDidNotHandOut)
{
    void* p = m_heap.Alloc(300);
    ASSERT_NE(p, nullptr);
    // Zeroing gives the pointer inside the block a known, all-zero header in front of it, so the
    // result does not hang on leftover bytes.
    std::memset(p, 0, 300);
    int onStack = 0;
    struct Case
    {
        const char* name;
        void* pointer;
    } cases[] = {
        {"null", nullptr},
        {"stack address", &onStack},
        {"inside a block", static_cast<uint8_t*>(p) + 16},
        {"misaligned", static_cast<uint8_t*>(p) + 1},
        {"start sentinel", m_memory + ZefSecondHeap::kHeaderBytes},
        {"end sentinel", EndSentinel() + ZefSecondHeap::kHeaderBytes},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_heap.Free(c.pointer), E_INVALIDARG) << c.name;
    // The refused calls must have changed nothing: the real pointer is still accepted, once.
    EXPECT_EQ(m_heap.Free(p), S_OK);
    EXPECT_EQ(m_heap.Free(p), E_INVALIDARG) << "freed twice";
    EXPECT_EQ(m_heap.Verify(), S_OK);
    EXPECT_EQ(m_heap.BytesInUse(), 0u);
}

TEST(ZefSecondHeap, InitRefusesUnusableMemory)
{
    alignas(16) static uint8_t buffer[256];
    // One heap object goes through all the calls, so a refused Init must leave it unusable but
    // still ready for a later good one.
    ZefSecondHeap heap;
    EXPECT_EQ(heap.Init(nullptr, 4096), E_INVALIDARG);
    EXPECT_EQ(heap.Init(buffer + 8, 128), E_INVALIDARG) << "misaligned";
    EXPECT_EQ(heap.Init(buffer, ZefSecondHeap::kMinHeapBytes - 16), E_INVALIDARG) << "too small";
    EXPECT_EQ(heap.Alloc(16), nullptr) << "not set up";
    EXPECT_EQ(heap.Init(buffer, sizeof buffer), S_OK);
    EXPECT_NE(heap.Alloc(16), nullptr);
}

// Random churn over a small heap checks the tree (all removal cases) and the block chain
// after every step, and that no block ever overlaps another.
TEST(ZefSecondHeap, RandomChurnKeepsTreeAndContentIntact)
{
    constexpr size_t kBytes = 64 * 1024;
    std::vector<uint8_t> storage(kBytes + 16);
    // A vector of bytes promises no 16-byte alignment, so the start is rounded up. An address
    // ending in hex 8 moves by 8; the move is at most 15, which the 16 extra bytes cover.
    uint8_t* base = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(storage.data()) + 15) & ~uintptr_t(15));
    ZefSecondHeap heap;
    ASSERT_EQ(heap.Init(base, kBytes), S_OK);

    struct Live
    {
        uint8_t* p;
        size_t n;
        uint8_t fill;
    };
    std::vector<Live> live;
    std::mt19937 rng(1234);
    for (int step = 0; step < 4000; ++step) {
        bool allocate = live.empty() || rng() % 100 < 55;
        if (allocate) {
            // One request in four is for 256 to 3255 bytes, the others for 1 to 255, so both large
            // and small requests are mixed.
            size_t n = rng() % 4 == 0 ? 256 + rng() % 3000 : 1 + rng() % 255;
            uint8_t* p = static_cast<uint8_t*>(heap.Alloc(n));
            // Allocations outnumber frees, so the 64 KiB fill up and a null result is expected
            // here. The heap is not verified in such a step.
            if (!p)
                continue;
            uint8_t fill = uint8_t(rng());
            std::memset(p, fill, n);
            live.push_back({p, n, fill});
        } else {
            size_t i = rng() % live.size();
            Live l = live[i];
            // The whole block is compared before it is freed, as a block overlapping it would have
            // overwritten some of its bytes with another fill.
            for (size_t k = 0; k < l.n; ++k)
                ASSERT_EQ(l.p[k], l.fill) << "step " << step;
            ASSERT_EQ(heap.Free(l.p), S_OK);
            // The last entry takes the freed one's place, which avoids shifting the list; its
            // order does not matter because victims are picked at random.
            live[i] = live.back();
            live.pop_back();
        }
        ASSERT_EQ(heap.Verify(), S_OK) << "step " << step;
    }
    for (const Live& l : live)
        ASSERT_EQ(heap.Free(l.p), S_OK);
    // Whatever order the blocks were freed in, merging must end with the single free block that
    // Init made.
    EXPECT_EQ(heap.BytesInUse(), 0u);
    EXPECT_EQ(heap.FreeBlockCount(), 1u);
    EXPECT_EQ(heap.Verify(), S_OK);
}

} // namespace

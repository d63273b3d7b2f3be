#include "engine/platform/memory/PlatSystemHeap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
struct AlignCase
{
    size_t size;
    size_t alignment;
};
} // namespace

TEST(PlatSystemHeap, BlocksHaveTheAlignmentAndAtLeastTheSizeAsked)
{
    const AlignCase cases[] = {{0, 16}, {1, 16}, {24, 32}, {1000, 64}, {5000, 4096}, {1 << 20, 16}};
    for (const AlignCase& c : cases) {
        void* block = PlatSystemAllocAligned(c.size, c.alignment);
        ASSERT_NE(block, nullptr) << c.size << " at " << c.alignment;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % c.alignment, 0u) << c.size << " at " << c.alignment;
        size_t usable = PlatSystemBlockSize(block);
        EXPECT_GE(usable, c.size ? c.size : 1) << c.size << " at " << c.alignment;
        std::memset(block, 0xA5, usable);
        std::free(block);
    }
}

TEST(PlatSystemHeap, NoBlockHasNoSize)
{
    EXPECT_EQ(PlatSystemBlockSize(nullptr), 0u);
}

// Tuned, the heap still gives and takes blocks of every size, large ones included (which it then
// takes from its own range rather than from mappings of their own).
TEST(PlatSystemHeap, ATunedHeapGivesAndTakesBlocksOfEverySize)
{
    PlatTuneSystemHeap();
    PlatTuneSystemHeap(); // a second call changes nothing
    for (size_t size : {size_t(1), size_t(4096), size_t(1) << 20, size_t(40) << 20}) {
        auto* block = static_cast<uint8_t*>(std::malloc(size));
        ASSERT_NE(block, nullptr) << size;
        std::memset(block, 0x5a, size);
        EXPECT_EQ(block[size - 1], 0x5a) << size;
        std::free(block);
    }
}

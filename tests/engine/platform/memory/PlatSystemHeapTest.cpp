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

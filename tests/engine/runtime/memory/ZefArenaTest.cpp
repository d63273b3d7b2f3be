// The deterministic arena: same requests, same addresses modulo 2^32; reuse by size class;
// a full region refuses instead of failing the program.
#include "engine/runtime/memory/ZefArena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// A fixed mix of allocations, resizes and frees; the low 32 bits of every address it got.
std::vector<uint32_t> Replay(ZefArena& arena)
{
    std::vector<uint32_t> seen;
    std::vector<std::pair<void*, size_t>> live;
    uint32_t state = 12345;
    for (int i = 0; i < 5000; ++i) {
        state = state * 1664525u + 1013904223u;
        size_t size = 1 + (state >> 8) % ((state & 0x10) ? 5000 : 200);
        if (!live.empty() && (state & 0x3) == 0) {
            size_t pick = (state >> 4) % live.size();
            arena.Free(live[pick].first, live[pick].second);
            live.erase(live.begin() + std::ptrdiff_t(pick));
        } else if (!live.empty() && (state & 0x3) == 1) {
            size_t pick = (state >> 4) % live.size();
            void* grown = arena.Resize(live[pick].first, live[pick].second, size);
            EXPECT_NE(grown, nullptr);
            live[pick] = {grown, size};
            seen.push_back(uint32_t(reinterpret_cast<uintptr_t>(grown)));
        } else {
            void* block = arena.Allocate(size);
            EXPECT_NE(block, nullptr);
            std::memset(block, 0xAB, size);
            live.push_back({block, size});
            seen.push_back(uint32_t(reinterpret_cast<uintptr_t>(block)));
        }
    }
    for (auto& [block, size] : live)
        arena.Free(block, size);
    return seen;
}

TEST(ZefArenaTest, TheSameRequestsGiveTheSameLowAddressBits)
{
    ZefArena first(size_t(64) << 20);
    ZefArena second(size_t(64) << 20);
    ASSERT_TRUE(first.IsValid());
    ASSERT_TRUE(second.IsValid());
    EXPECT_NE(first.GetRegion(), second.GetRegion());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first.GetRegion()) % ZefArena::kRegionAlignment, 0u);
    EXPECT_EQ(Replay(first), Replay(second));
}

TEST(ZefArenaTest, BlocksAreAlignedAndReusedBySizeClass)
{
    ZefArena arena(size_t(1) << 20);
    void* a = arena.Allocate(40);
    void* b = arena.Allocate(3000);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % ZefArena::kAlignment, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % ZefArena::kAlignment, 0u);
    arena.Free(a, 40);
    EXPECT_EQ(arena.Allocate(48), a); // same 16-byte class
    // A resize within the class keeps the block and its bytes.
    std::memset(b, 7, 3000);
    EXPECT_EQ(arena.Resize(b, 3000, 4000), b);
    void* moved = arena.Resize(b, 4000, 5000);
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, b);
    EXPECT_EQ(static_cast<uint8_t*>(moved)[2999], 7);
}

TEST(ZefArenaTest, AFullRegionRefusesAndStaysUsable)
{
    ZefArena arena((size_t(1) << 20) + 4096);
    EXPECT_EQ(arena.Allocate(size_t(2) << 20), nullptr);
    EXPECT_EQ(arena.Allocate(0), nullptr);
    std::vector<void*> blocks;
    while (void* block = arena.Allocate(100000))
        blocks.push_back(block);
    EXPECT_FALSE(blocks.empty());
    void* small = arena.Allocate(16);
    EXPECT_NE(small, nullptr); // what is left still serves
    // A resize without room leaves the block as it was.
    EXPECT_EQ(arena.Resize(blocks[0], 100000, size_t(900) << 10), nullptr);
    arena.Free(blocks.back(), 100000);
    EXPECT_EQ(arena.Allocate(100000), blocks.back());
    EXPECT_GE(ZefArena::ClassBytes(ZefArena::ClassOf(100000)), 100000u);
}

} // namespace

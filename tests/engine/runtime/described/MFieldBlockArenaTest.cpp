// Array blocks carved from a load's arena: freed, resized and outliving the rest like heap blocks,
// and their chunk given back with its last block.
#include "engine/runtime/described/MFieldBlockArena.h"
#include "engine/runtime/described/MField.h"
#include "engine/runtime/memory/ZefStreamingCopy.h"
#include "engine/runtime/text/XString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// count floats 0, 1, 2, ... in a block carved from arena.
float* ArenaFill(MFieldArray<float>& array, uint32_t count, MFieldBlockArena* arena)
{
    auto* values = static_cast<float*>(
        MField::Detach(array.GetSlot(), count, sizeof(float), kMFieldDiscard | kMFieldUncleared, arena));
    for (uint32_t i = 0; values != nullptr && i < count; ++i)
        values[i] = float(i);
    return values;
}

bool ArenaValuesIntact(const MFieldArray<float>& array, uint32_t count)
{
    if (array.GetCount() != count)
        return false;
    for (uint32_t i = 0; i < count; ++i)
        if (array[i] != float(i))
            return false;
    return true;
}

} // namespace

TEST(MFieldBlockArena, BlocksAreCarvedAndTheChunkGoesWithTheLastOfThem)
{
    const int64_t before = MFieldBlockArena::GetLiveChunkCount();
    auto arena = std::make_unique<MFieldBlockArena>(1000);
    std::vector<std::unique_ptr<MFieldArray<float>>> arrays;
    for (int i = 0; i < 4; ++i) {
        arrays.push_back(std::make_unique<MFieldArray<float>>());
        ASSERT_NE(ArenaFill(*arrays.back(), 20, arena.get()), nullptr);
        EXPECT_TRUE(arrays.back()->GetBlock()->IsCarved());
    }
    // A small file's arena takes one chunk of about its size.
    EXPECT_EQ(arena->GetChunkCount(), 1u);
    EXPECT_EQ(MFieldBlockArena::GetLiveChunkCount(), before + 1);

    // Freed while the arena still carves: the chunk stays for the others.
    arrays[0].reset();
    EXPECT_TRUE(ArenaValuesIntact(*arrays[1], 20));
    arena.reset();
    EXPECT_EQ(MFieldBlockArena::GetLiveChunkCount(), before + 1);
    arrays[1].reset();
    arrays[2].reset();
    // The last block keeps its chunk, and only it, alive.
    EXPECT_EQ(MFieldBlockArena::GetLiveChunkCount(), before + 1);
    EXPECT_TRUE(ArenaValuesIntact(*arrays[3], 20));
    arrays[3].reset();
    EXPECT_EQ(MFieldBlockArena::GetLiveChunkCount(), before);
}

TEST(MFieldBlockArena, ABlockFreedBeforeTheArenaEndsLeavesNothingBehind)
{
    const int64_t before = MFieldBlockArena::GetLiveChunkCount();
    {
        MFieldBlockArena arena(0);
        MFieldArray<float> array;
        ASSERT_NE(ArenaFill(array, 8, &arena), nullptr);
    }
    EXPECT_EQ(MFieldBlockArena::GetLiveChunkCount(), before);
}

TEST(MFieldBlockArena, ResizedBlocksKeepTheirValues)
{
    struct Case
    {
        uint32_t NewCount;
        bool StaysCarved; // within the carved capacity (exactly the count read)
    };
    const Case cases[] = {{30, true}, {10, true}, {31, false}, {5000, false}};
    const int64_t before = MFieldBlockArena::GetLiveChunkCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.NewCount);
        auto arena = std::make_unique<MFieldBlockArena>(size_t(1) << 20);
        MFieldArray<float> array;
        MFieldArray<float> neighbour;
        ASSERT_NE(ArenaFill(array, 30, arena.get()), nullptr);
        ASSERT_NE(ArenaFill(neighbour, 30, arena.get()), nullptr);
        float* grown = array.Edit(c.NewCount);
        ASSERT_NE(grown, nullptr);
        EXPECT_EQ(array.GetBlock()->IsCarved(), c.StaysCarved);
        uint32_t kept = c.NewCount < 30 ? c.NewCount : 30;
        for (uint32_t i = 0; i < kept; ++i)
            EXPECT_EQ(grown[i], float(i));
        for (uint32_t i = 30; i < c.NewCount; ++i)
            EXPECT_EQ(grown[i], 0.0f);
        // Writing the whole resized block leaves the neighbour in the chunk untouched.
        for (uint32_t i = 0; i < c.NewCount; ++i)
            grown[i] = -1.0f;
        EXPECT_TRUE(ArenaValuesIntact(neighbour, 30));
        arena.reset();
    }
    EXPECT_EQ(MFieldBlockArena::GetLiveChunkCount(), before);
}

TEST(MFieldBlockArena, SharedBlocksAndStringBlocksAreFreedOnce)
{
    const int64_t before = MFieldBlockArena::GetLiveChunkCount();
    {
        MFieldBlockArena arena(0);
        MFieldArray<float> a;
        MFieldArray<float> b;
        ASSERT_NE(ArenaFill(a, 4, &arena), nullptr);
        // A second holder of the same block (as a copied container shares it).
        MFieldBlock* shared = a.GetBlock();
        shared->AddRef();
        (*b.GetSlot())->Release();
        *b.GetSlot() = shared;
        // The first writer gets a heap copy; the carved block stays with the other holder.
        float* own = b.Edit(4);
        ASSERT_NE(own, nullptr);
        EXPECT_FALSE(b.GetBlock()->IsCarved());
        EXPECT_TRUE(ArenaValuesIntact(a, 4));
        EXPECT_TRUE(ArenaValuesIntact(b, 4));

        MFieldArray<XString> names;
        auto* texts =
            static_cast<XString*>(MField::Detach(names.GetSlot(), 2, sizeof(XString), kMFieldDiscard, &arena));
        ASSERT_NE(texts, nullptr);
        EXPECT_TRUE(names.GetBlock()->IsCarved());
        texts[0] = "one";
        texts[1] = "two";
        EXPECT_STREQ(names[1].GetText(), "two");
    }
    EXPECT_EQ(MFieldBlockArena::GetLiveChunkCount(), before);
}

TEST(MFieldBlockArena, LargeBlocksTakeHeapBlocksOfTheirOwn)
{
    MFieldBlockArena arena(size_t(64) << 20);
    MFieldArray<uint8_t> large;
    auto* bytes = static_cast<uint8_t*>(
        MField::Detach(large.GetSlot(), uint32_t(MFieldBlockArena::kMaxCarvedBytes), 1, kMFieldDiscard, &arena));
    ASSERT_NE(bytes, nullptr);
    EXPECT_FALSE(large.GetBlock()->IsCarved());
    EXPECT_EQ(arena.GetChunkCount(), 0u);
    MFieldArray<uint8_t> small;
    ASSERT_NE(MField::Detach(small.GetSlot(), 100, 1, kMFieldDiscard, &arena), nullptr);
    EXPECT_TRUE(small.GetBlock()->IsCarved());
}

TEST(MFieldBlockArena, ManyBlocksSpreadOverFullChunks)
{
    const int64_t before = MFieldBlockArena::GetLiveChunkCount();
    std::vector<MFieldArray<float>> arrays(200);
    {
        MFieldBlockArena arena(size_t(64) << 20);
        for (MFieldArray<float>& a : arrays)
            ASSERT_NE(ArenaFill(a, 900, &arena), nullptr);
        // 200 blocks of 3,632 bytes: 36 to a chunk.
        EXPECT_EQ(arena.GetChunkCount(), 6u);
    }
    for (const MFieldArray<float>& a : arrays)
        EXPECT_TRUE(ArenaValuesIntact(a, 900));
    // Every block but one from the middle chunk gone: that chunk alone stays.
    for (size_t i = 0; i < arrays.size(); ++i)
        if (i != 100)
            (void)arrays[i].Edit(0, kMFieldFreeEmpty);
    EXPECT_EQ(MFieldBlockArena::GetLiveChunkCount(), before + 1);
    EXPECT_TRUE(ArenaValuesIntact(arrays[100], 900));
    (void)arrays[100].Edit(0, kMFieldFreeEmpty);
    EXPECT_EQ(MFieldBlockArena::GetLiveChunkCount(), before);
}

TEST(MFieldBlockArena, OnlyALoadLargerThanTheLastLevelCacheFillsPastTheCaches)
{
    const uint64_t streamed = MFieldBlockArena::StreamedLoadBytes();
    EXPECT_GE(streamed, MFieldBlockArena::kStreamedLoadBytes);
    EXPECT_GE(streamed, uint64_t(ZefLastLevelCacheBytes()));
    EXPECT_FALSE(MFieldBlockArena(streamed - 1).FillsPastCaches());
    // Both ways land every byte of a block, short runs and long ones.
    for (uint64_t hint : {streamed - 1, streamed}) {
        SCOPED_TRACE(hint);
        MFieldBlockArena arena(hint);
        EXPECT_EQ(arena.FillsPastCaches(), hint >= streamed);
        std::vector<uint8_t> from(3000);
        for (size_t i = 0; i < from.size(); ++i)
            from[i] = uint8_t(i * 13 + 1);
        for (size_t n : {size_t(16), MFieldBlockArena::kMinStreamedBytes, from.size()}) {
            MFieldBlockChunk* chunk = nullptr;
            auto* to = static_cast<uint8_t*>(arena.Carve(n, &chunk));
            ASSERT_NE(to, nullptr);
            arena.Fill(to, from.data(), n);
            ZefStreamingCopyFence();
            EXPECT_EQ(std::memcmp(to, from.data(), n), 0) << n << " bytes";
            MFieldBlockArena::ReleaseCarved(chunk, to, n);
        }
    }
}

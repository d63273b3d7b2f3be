// The runtime's support: pooled allocation, paths, containers, result ring, ticks.
#include "engine/sound/support/SoundBlockPools.h"
#include "engine/sound/support/SoundFile.h"
#include "engine/sound/support/SoundIdSortedArray.h"
#include "engine/sound/support/SoundPointerArray.h"
#include "engine/sound/support/SoundPointerSet.h"
#include "engine/sound/support/SoundPoolList.h"
#include "engine/sound/support/SoundResult.h"
#include "engine/sound/support/SoundTicks.h"
#include "engine/sound/support/SoundWaveVolume.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {
// One request size with the pool it must land in. A BlockSize of -1 marks pool 9, which has no
// fixed block size.
struct PoolCase
{
    size_t Request;
    int32_t Pool;
    int64_t BlockSize;
};

TEST(SoundBlockPools, RequestsGoToTheFirstPoolThatHoldsThem)
{
    // The rows stand at the limits: 4 still fits pool 1, 13 needs the 28-byte blocks of pool 3,
    // 1020 is the largest pooled request and 1021 the first to go to pool 9. A request of 0 still
    // gets a block.
    const PoolCase cases[] = {{0, 0, 0},       {1, 1, 4},     {4, 1, 4},      {13, 3, 28},
                              {1020, 8, 1020}, {1021, 9, -1}, {100000, 9, -1}};
    SoundBlockPools pools(&std::malloc, &std::free);
    for (const PoolCase& c : cases) {
        EXPECT_EQ(SoundBlockPools::PoolFor(c.Request), c.Pool) << c.Request;
        EXPECT_EQ(SoundBlockPools::BlockSize(c.Pool), c.BlockSize) << c.Request;
        void* block = pools.Allocate(c.Request);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
        // The pool is found from the block's address alone, which is why Free needs no size.
        EXPECT_EQ(SoundBlockPools::PoolOf(block), c.Pool);
        pools.Free(block);
    }
}

TEST(SoundBlockPools, GrowsTenBlocksAtATimeAndReusesFreedBlocks)
{
    SoundBlockPools pools(&std::malloc, &std::free);
    void* blocks[11];
    for (void*& block : blocks)
        block = pools.Allocate(20);
    // Requests of 20 bytes use the 28-byte blocks of pool 3. Ten fill the first chunk, and the
    // eleventh makes a second one.
    EXPECT_EQ(pools.ChunkCount(3), 2);
    pools.Free(blocks[4]);
    // 28 bytes belong to the same pool, so the block just freed comes back. That makes blocks[4]
    // live again, and the loop below frees each block exactly once.
    EXPECT_EQ(pools.Allocate(28), blocks[4]);
    for (void* block : blocks)
        pools.Free(block);
}

void* SoundNoMemory(size_t)
{
    return nullptr;
}

TEST(SoundBlockPools, AnEmptyBackingAnswersNone)
{
    // 8 bytes would come from a pool and 5000 would not, so both ways of allocating have to pass
    // the failure on as null.
    SoundBlockPools pools(&SoundNoMemory, &std::free);
    EXPECT_EQ(pools.Allocate(8), nullptr);
    EXPECT_EQ(pools.Allocate(5000), nullptr);
}

struct PathCase
{
    const char* Folder;
    const char* Name;
    const char* Extension;
    const char* Path; // none: refused
};

TEST(SoundBuildPath, AppendsTheExtensionOnlyWhenMissing)
{
    static const std::string longName(255, 'a');
    // One character over: 255 + 4 = 259 fits and 256 + 4 = 260 does not. The name that already
    // ends in .sob is 259 long, and the folder "a/" takes it to 261.
    static const std::string tooLong(256, 'a');
    static const std::string longWithExtension = longName + ".sob";
    // The extension is compared with case, so "weapons.SOB" gets a second one.
    const PathCase cases[] = {
        {"Data/", "weapons", ".sob", "Data/weapons.sob"}, {"Data/", "weapons.sob", ".sob", "Data/weapons.sob"},
        {"", "brantle", ".cpd", "brantle.cpd"},           {"", "weapons.SOB", ".sob", "weapons.SOB.sob"},
        {"", longName.c_str(), ".sob", nullptr}, // 259 characters: the longest path
        {"", tooLong.c_str(), ".sob", nullptr},           {"a/", longWithExtension.c_str(), ".sob", nullptr},
    };
    for (const PathCase& c : cases) {
        char path[kSoundMaxPath + 1];
        bool built = SoundBuildPath(c.Folder, c.Name, c.Extension, path, sizeof path);
        // The longest path is built, but its row holds no text to compare, so it is told apart
        // here by name. The comparison is by characters, since one side is a std::string.
        bool longest = c.Name == longName;
        EXPECT_EQ(built, c.Path != nullptr || longest) << c.Name;
        if (built && c.Path) {
            EXPECT_STREQ(path, c.Path);
        }
    }
}

struct IdItem
{
    int32_t Value;
    int32_t Id() const { return Value; }
};

TEST(SoundIdSortedArray, SearchAnswersTheIndexOrTheInsertionPoint)
{
    SoundIdSortedArray<IdItem> array;
    // An empty array answers -1, not insertion point 0.
    EXPECT_EQ(array.Search(5), -1);
    IdItem nine{9}, two{2}, five{5};
    ASSERT_TRUE(array.Insert(&nine));
    ASSERT_TRUE(array.Insert(&two));
    ASSERT_TRUE(array.Insert(&five));
    // The ids are now 2, 5, 9, whatever order they went in. 7 would go at 2, before the 9; 12 at
    // 3, the end; and 1 at 0. The index does not say whether the id was found, so callers who need
    // that use Find.
    EXPECT_EQ(array.Search(5), 1);
    EXPECT_EQ(array.Search(7), 2);
    EXPECT_EQ(array.Search(12), 3);
    EXPECT_EQ(array.Search(1), 0);
    EXPECT_EQ(array.Find(7), nullptr);
    IdItem otherFive{5};
    IdItem* replaced = nullptr;
    // An equal id takes over the old item's place and hands the old pointer back, so the count
    // stays at 3.
    ASSERT_TRUE(array.Insert(&otherFive, &replaced));
    EXPECT_EQ(replaced, &five);
    EXPECT_EQ(array.Count(), 3);
    EXPECT_EQ(array.Find(5), &otherFive);
    array.RemoveAt(0);
    EXPECT_EQ(array.At(0), &otherFive);
}

TEST(SoundPointerSet, MembersKeepTheirSlotsAndTheCursorWalksInOrder)
{
    SoundPointerSet set(2);
    int a, b, c, d;
    ASSERT_TRUE(set.Insert(&a));
    ASSERT_TRUE(set.Insert(&b));
    ASSERT_TRUE(set.Insert(&c));
    EXPECT_TRUE(set.Remove(&a));
    ASSERT_TRUE(set.Insert(&d)); // fills a's slot
    EXPECT_EQ(set.Count(), 3);
    // The order is that of the slots, not of insertion: d went in last but is met first.
    EXPECT_EQ(set.MemberAt(0), &d);
    EXPECT_EQ(set.MemberAt(1), &b);
    EXPECT_EQ(set.MemberAt(2), &c);
    EXPECT_EQ(set.MemberAt(3), nullptr);
    EXPECT_FALSE(set.Remove(&a));
}

int g_soundDestroyed = 0;
void SoundCountDestroyed(void*)
{
    ++g_soundDestroyed;
}

TEST(SoundPointerArray, GrowsByItsStepAndDestroysOwnedElements)
{
    int x, y, z;
    {
        // The inner block ends the array's life before the count is checked.
        SoundPointerArray array(2, &SoundCountDestroyed);
        ASSERT_TRUE(array.Append(&x));
        ASSERT_TRUE(array.Append(&y));
        ASSERT_TRUE(array.Append(&z));
        // The third element needs a second step of 2, so the capacity is 2 + 2.
        EXPECT_EQ(array.Capacity(), 4);
        array.RemoveAt(0);
        EXPECT_EQ(array.At(0), &y);
        EXPECT_EQ(array.IndexOf(&z), 1);
    }
    // Two and not three: x was taken out by RemoveAt without being destroyed, and only y and z
    // were left when the array went.
    EXPECT_EQ(g_soundDestroyed, 2);
}

TEST(SoundPoolList, UsedAndFreeListsCount)
{
    // Declared before the list, so the nodes outlive the list that links them.
    SoundListNode nodes[3];
    SoundPoolList list;
    EXPECT_FALSE(list.HasPool());
    list.MakePool();
    for (SoundListNode& node : nodes)
        list.PushFree(&node);
    EXPECT_EQ(list.FreeCount(), 3);
    SoundListNode* taken = list.PopFree();
    list.PushUsed(taken);
    list.PushUsed(list.PopFree());
    EXPECT_EQ(list.UsedCount(), 2);
    // Unlinking does not return the node to the free list, so the free count stays at 3 - 2 = 1.
    list.UnlinkUsed(taken);
    EXPECT_EQ(list.UsedCount(), 1);
    EXPECT_EQ(list.FreeCount(), 1);
}

TEST(SoundResult, TheRingKeepsTheFirstTenCodesOfAnUpdate)
{
    // The ring and the pending result are shared by the whole process, so codes left by other
    // tests have to go first.
    SoundClearErrorRing();
    (void)SoundTakePendingResult();
    for (int32_t i = 1; i <= 12; ++i)
        SoundRecordError(-i);
    SoundRecordError(0);
    // Codes -1 to -10 filled the ring, and -11 and -12 were dropped without pushing out older
    // ones. Entry 9 is therefore -10.
    EXPECT_EQ(SoundErrorRingCount(), 10);
    EXPECT_EQ(SoundErrorRingEntry(9).Code, -10);
    SoundClearErrorRing();
    EXPECT_EQ(SoundErrorRingCount(), 0);
}

int32_t g_soundCallbackCode = 0;
void SoundSeeCode(int32_t code)
{
    g_soundCallbackCode = code;
}

TEST(SoundResult, ThePendingResultKeepsTheFirstCodeUntilTaken)
{
    SoundClearErrorRing();
    SoundSetErrorCallback(&SoundSeeCode);
    SoundSetError(-9);
    SoundSetError(-8);
    // The second error came while -9 was still pending, so the callback was not told of -8.
    EXPECT_EQ(g_soundCallbackCode, -9);
    // Checking takes the pending code and files it in the ring with Source 1. The second check
    // below finds nothing pending and succeeds.
    EXPECT_FALSE(SoundCheckResult());
    EXPECT_EQ(SoundErrorRingEntry(0).Source, 1);
    EXPECT_EQ(SoundErrorRingEntry(0).Code, -9);
    EXPECT_TRUE(SoundCheckResult());
    // A positive code is not a failure.
    SoundSetError(3);
    EXPECT_TRUE(SoundCheckResult());
    // The callback is shared too; left in place, it would be called by later tests.
    SoundSetErrorCallback(nullptr);
    SoundClearErrorRing();
}

TEST(SoundTicks, SecondsBecomeTruncatedSaturatedTicks)
{
    EXPECT_EQ(SoundSecondsToTicks(0.5f, 3000000), 1500000);
    EXPECT_EQ(SoundSecondsToTicks(0.0f, 3000000), 0);
    EXPECT_EQ(SoundSecondsToTicks(-0.25f, 1000), -250);
    // Converting a float too large for int64_t is undefined in C++, so the limits must be applied
    // before the cast. NaN has no nearest value and becomes 0.
    EXPECT_EQ(SoundSecondsToTicks(1.0e30f, 1000), INT64_MAX);
    EXPECT_EQ(SoundSecondsToTicks(-1.0e30f, 1000), INT64_MIN);
    EXPECT_EQ(SoundSecondsToTicks(__builtin_nanf(""), 1000), 0);
    // 1200 cents make an octave, so -1200 halves the ratio: 2 to the power -1.
    EXPECT_FLOAT_EQ(SoundCentsToRatio(-1200), 0.5f);
    EXPECT_FLOAT_EQ(SoundCentsToRatio(0), 1.0f);
}
TEST(SoundWaveVolume, WithoutAMixerLineTheControlStaysClosed)
{
    SoundWaveVolume volume;
    volume.Init();
    EXPECT_FALSE(volume.Open("Default device"));
    EXPECT_FALSE(volume.IsOpen());
    // Setting the volume and closing are both tried on a control that never opened, and must leave
    // it closed.
    volume.SetVolume(0.5f);
    volume.Close();
    EXPECT_FALSE(volume.IsOpen());
}
} // namespace

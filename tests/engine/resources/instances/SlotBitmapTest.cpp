// The slot bitmap of shared sprite sets: the lowest free slot first, slots appended past a
// word, and searches that skip full and empty words.
#include "engine/resources/instances/SlotBitmap.h"

#include <gtest/gtest.h>

namespace {

TEST(SlotBitmap, EmptyBitmapFindsNothing)
{
    SlotBitmap slots;
    EXPECT_EQ(slots.FindFirst(false), -1);
    EXPECT_EQ(slots.FindFirst(true), -1);
}

TEST(SlotBitmap, ReleasedSlotIsTheNextOneTaken)
{
    SlotBitmap slots;
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(slots.Append(true), i);
    EXPECT_EQ(slots.FindFirst(false), -1);
    slots.Set(2, false);
    slots.Set(1, false);
    EXPECT_EQ(slots.FindFirst(false), 1);
    slots.Set(1, true);
    EXPECT_EQ(slots.FindFirst(false), 2);
    EXPECT_EQ(slots.FindFirst(true), 0);
}

TEST(SlotBitmap, SearchesCrossWordsBothWays)
{
    SlotBitmap slots;
    for (uint32_t i = 0; i < 100; ++i)
        slots.Append(true);
    EXPECT_EQ(slots.GetCount(), 100u);
    slots.Set(70, false);
    EXPECT_EQ(slots.FindFirst(false), 70) << "two full words skipped";
    for (uint32_t i = 0; i < 100; ++i)
        slots.Set(i, false);
    EXPECT_EQ(slots.FindFirst(true), -1);
    slots.Set(99, true);
    EXPECT_EQ(slots.FindFirst(true), 99);
    slots.Set(200, true); // past the count: ignored
    EXPECT_FALSE(slots.Get(200));
    slots.Set(99, false);
    EXPECT_EQ(slots.FindFirst(true), -1);
    slots.Set(3, true);
    EXPECT_EQ(slots.FindFirst(true), 3) << "a hint of -1 does not hide a later set";
}

} // namespace

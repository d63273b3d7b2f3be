/*
 * Checks the table that hands out frame slots in a space of limited size and counts the frame and
 * visibility references on a slot. Allocation, release, visibility and version calls act on the
 * same table, so each test builds a fresh one and its later calls depend on the earlier ones. Slot
 * 0 is a real slot, which is why a failed allocation is told by Given and not by the index.
 */
#include "code/brantle/devtools/EditorFrameSlots.h"

#include <gtest/gtest.h>

namespace {

TEST(EditorFrameSlotsTest, SlotsAreHandedOutInOrderAtCumulativeOffsets)
{
    EditorFrameSlots slots;
    EXPECT_EQ(slots.Allocate(10).Index, 0);
    EXPECT_EQ(slots.Allocate(5).Index, 1);
    const EditorFrameSlots::Allocation third = slots.Allocate(7);
    EXPECT_TRUE(third.Given);
    EXPECT_EQ(third.Index, 2);
    EXPECT_FALSE(third.Overflow);
    EXPECT_EQ(slots.GetOffset(0), 0u);
    EXPECT_EQ(slots.GetOffset(1), 10u);
    EXPECT_EQ(slots.GetOffset(2), 15u);
    EXPECT_EQ(slots.GetTotalSize(), 22u);
    EXPECT_EQ(slots.GetFrameRefs(2), 1);
}

TEST(EditorFrameSlotsTest, OnlyAStrictlyLargerFreeSlotIsTakenOver)
{
    EditorFrameSlots slots;
    (void)slots.Allocate(10);
    (void)slots.Allocate(4);
    // Dropping the last reference frees slot 0, of size 10, for a later and smaller request.
    EXPECT_TRUE(slots.Release(0));
    EXPECT_EQ(slots.Allocate(10).Index, 2) << "the same size does not reuse the freed slot";
    // 9 is below 10, so slot 0 is taken and the total stays 10 + 4 + 10 = 24.
    const EditorFrameSlots::Allocation reused = slots.Allocate(9);
    EXPECT_EQ(reused.Index, 0);
    EXPECT_EQ(slots.GetSize(0), 10) << "a slot taken over keeps its size and offset";
    EXPECT_EQ(slots.GetTotalSize(), 24u);
}

TEST(EditorFrameSlotsTest, TheSpaceOverflowsAboveItsLimitAndAFullTableGivesNoSlot)
{
    EditorFrameSlots slots;
    // 38535 fills the space exactly; one more makes 38536 and overflows.
    EXPECT_FALSE(slots.Allocate(38535).Overflow);
    const EditorFrameSlots::Allocation over = slots.Allocate(1);
    EXPECT_TRUE(over.Given);
    EXPECT_TRUE(over.Overflow) << "the slot is still handed out";
    // Takes slots 2 to 1022, which leaves 1023 as the last free one.
    for (uint32_t i = 2; i < EditorFrameSlots::kSlots - 1; ++i)
        (void)slots.Allocate(1);
    const EditorFrameSlots::Allocation last = slots.Allocate(1);
    EXPECT_EQ(last.Index, 1023);
    EXPECT_TRUE(last.Overflow);
    const EditorFrameSlots::Allocation none = slots.Allocate(1);
    EXPECT_FALSE(none.Given) << "no slot rather than slot 0, which is still in use";
    EXPECT_TRUE(none.Overflow);
    EXPECT_EQ(slots.GetFrameRefs(0), 1);
}

TEST(EditorFrameSlotsTest, AFrameWithoutVisibilityReferencesIsTakenOutOnceAndComesBack)
{
    EditorFrameSlots slots;
    (void)slots.Allocate(3);
    slots.AddVisRef(0);
    EXPECT_TRUE(slots.TakeOutHidden().empty());
    slots.RemoveVisRef(0);
    slots.RemoveVisRef(0); // never below 0, so the frame is still taken out below
    EXPECT_EQ(slots.TakeOutHidden(), std::vector<uint16_t>{0});
    EXPECT_EQ(slots.GetVisRefs(0), EditorFrameSlots::kTakenOut);
    EXPECT_TRUE(slots.TakeOutHidden().empty());
    // The taken-out mark is not a count: the next reference starts again at 1.
    slots.AddVisRef(0);
    EXPECT_EQ(slots.GetVisRefs(0), 1);
    EXPECT_TRUE(slots.Release(0));
    EXPECT_FALSE(slots.Release(0)) << "a frame without references keeps none";
    EXPECT_EQ(slots.GetFrameRefs(0), 0);
}

TEST(EditorFrameSlotsTest, AnInvalidatedFrameTakesTheSameVersionAgain)
{
    EditorFrameSlots slots;
    EXPECT_FALSE(slots.IsCurrent(4, EditorFrameSlots::kNoVersion)) << "no version is known at first";
    slots.SetVersion(4, 65535);
    EXPECT_TRUE(slots.IsCurrent(4, 65535));
    slots.Invalidate(4);
    EXPECT_FALSE(slots.IsCurrent(4, 65535)) << "whatever version the editor sends";
    slots.Invalidate(5000); // past the table: nothing
    slots.SetVersion(4, 1);
    slots.ForgetVersions();
    EXPECT_EQ(slots.GetVersion(4), EditorFrameSlots::kNoVersion);
}

} // namespace

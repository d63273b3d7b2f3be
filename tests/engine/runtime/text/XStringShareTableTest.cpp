// Texts handed out from a table with holders reserved in bulk: exact counts once settled, holders
// that let go or write during the hand-outs, and an entry that runs out of reserved holders.
#include "engine/runtime/text/XStringShareTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

TEST(XStringShareTable, HandedOutTextsAreCountedExactlyOnceSettled)
{
    XStringShareTable table;
    table.Reset(3);
    ASSERT_EQ(table.Assign(0, "common"), S_OK);
    ASSERT_EQ(table.Assign(1, ""), S_OK);
    ASSERT_EQ(table.Assign(2, "once"), S_OK);
    std::vector<XString> holders(5);
    for (XString& h : holders)
        table.ShareInto(0, &h);
    XString empty;
    table.ShareInto(1, &empty);
    XString once("old text");
    table.ShareInto(2, &once);
    EXPECT_STREQ(holders[4].GetText(), "common");
    EXPECT_TRUE(empty.IsSharedEmpty());
    EXPECT_STREQ(once.GetText(), "once");
    // Before settling the count stays above the holders, so nobody takes a buffer for its own.
    EXPECT_GT(holders[0].GetRefCount(), 6);
    table.Settle();
    EXPECT_EQ(holders[0].GetRefCount(), 6); // five holders and the table
    EXPECT_EQ(once.GetRefCount(), 2);
    // Later hand-outs share the ordinary way.
    XString late;
    table.ShareInto(0, &late);
    EXPECT_EQ(late.GetRefCount(), 7);
    table.Clear();
    EXPECT_EQ(late.GetRefCount(), 6);
    holders.clear();
    EXPECT_EQ(late.GetRefCount(), 1);
}

TEST(XStringShareTable, HoldersThatLetGoOrWriteBeforeSettlingLeaveTheTableIntact)
{
    auto table = std::make_unique<XStringShareTable>();
    table->Reset(1);
    ASSERT_EQ(table->Assign(0, "abc"), S_OK);
    auto gone = std::make_unique<XString>();
    table->ShareInto(0, gone.get());
    gone.reset(); // let go while the table still reserves holders
    XString writer;
    table->ShareInto(0, &writer);
    ASSERT_EQ(writer.AppendChar('d'), S_OK); // a shared buffer: the writer gets its own
    ASSERT_EQ(writer.Append("ef"), S_OK);
    XString again;
    table->ShareInto(0, &again);
    table->ShareInto(0, &again); // the same text once more: the old share is let go
    EXPECT_STREQ(writer.GetText(), "abcdef");
    EXPECT_EQ(writer.GetRefCount(), 1);
    EXPECT_STREQ(table->Get(0)->GetText(), "abc");
    table->Settle();
    EXPECT_EQ(again.GetRefCount(), 2);
    table.reset();
    EXPECT_EQ(again.GetRefCount(), 1);
    EXPECT_STREQ(again.GetText(), "abc");
}

TEST(XStringShareTable, AnEntryOutOfReservedHoldersSharesTheOrdinaryWay)
{
    XStringShareTable table;
    table.Reset(1);
    ASSERT_EQ(table.Assign(0, "many"), S_OK);
    // More holders than a buffer's count can hold: the last ones get copies of their own.
    const size_t count = size_t(XStringShareTable::kReservedHolders) * 2 + 10;
    std::vector<XString> holders(count);
    for (XString& h : holders)
        table.ShareInto(0, &h);
    table.Settle();
    for (size_t i = 0; i < count; i += 997)
        EXPECT_STREQ(holders[i].GetText(), "many");
    EXPECT_EQ(holders[0].GetRefCount(), 0xFFFF);
    EXPECT_EQ(holders.back().GetRefCount(), 1);
    holders.clear();
    EXPECT_EQ(table.Get(0)->GetRefCount(), 1);
}

TEST(XStringShareTable, ReassignedEntriesGiveTheirReserveBack)
{
    XStringShareTable table;
    table.Reset(1);
    ASSERT_EQ(table.Assign(0, "first"), S_OK);
    XString held;
    table.ShareInto(0, &held);
    ASSERT_EQ(table.Assign(0, "second"), S_OK);
    EXPECT_STREQ(held.GetText(), "first");
    EXPECT_EQ(held.GetRefCount(), 1);
    EXPECT_EQ(table.Assign(5, "beyond"), E_INVALIDARG);
    EXPECT_EQ(table.Get(5), nullptr);
    EXPECT_STREQ(table.Get(0)->GetText(), "second");
}

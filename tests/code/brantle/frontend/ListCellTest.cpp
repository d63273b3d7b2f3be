// List cells: accessory meshes show the record's front-end mesh, mesh clips hand over from the
// entry clip to the looping one, counts and bars read from data values of the wrong kind or out
// of range keep the column's own number and say why, bars are coloured per segment, and an icon
// named by a text value follows that value.
#include "tests/code/brantle/flow/FlowTestSupport.h"
#include "tests/support/InfoLogCapture.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_GribDescs.h"
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/frontend/ZNFE_ListControlEntity.h"
#include "code/brantle/frontend/ZNFE_ListRow.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each test fills a column record, has it turned into a cell and compares the cell's fields with a
// table or fixed values. Most call ZNFE_MakeListCell directly with the state of an unused 300-wide
// row, so no list is needed. The icon test instead builds contents, row and column, binds a list
// to them and advances it, because it checks what happens after a value changes. Columns refer to
// data values by name, so a test adds its values before it makes the cells that read them.
template <class Record> ZefPtr<Record> CellTestRecord()
{
    return ZefPtr<Record>(static_cast<Record*>(Record::sClass.CreateInstance()));
}

// Returns a new state on each call, with the whole width still remaining, so a cell made for one
// case takes no room from the next.
ZNFE_CellRowState CellTestRow()
{
    ZNFE_CellRowState state;
    state.RowWidth = state.Remaining = 300.0f;
    return state;
}

class ListCellTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        RegisterVocabulary();
    }
};

TEST_F(ListCellTest, AnAccessoryMeshCellShowsTheRecordsFrontEndMesh)
{
    ZefPtr<ZNFE_GribAttachments> both = CellTestRecord<ZNFE_GribAttachments>();
    both->m_MeshID = XString("Hat.Game");
    both->m_FrontEndMeshID = XString("Hat.Menu");
    // With no front-end mesh set, the cell is expected to fall back to the game mesh, Tash.Game.
    ZefPtr<ZNFE_GribAttachments> gameOnly = CellTestRecord<ZNFE_GribAttachments>();
    gameOnly->m_MeshID = XString("Tash.Game");
    // This value exists and holds a record, but of another class, so no cell may be made from it.
    ZefPtr<ZNFE_ListBoxRows> notAccessory = CellTestRecord<ZNFE_ListBoxRows>();
    AddValue<XContainer*>("Test.Both", both.Get());
    AddValue<XContainer*>("Test.GameOnly", gameOnly.Get());
    AddValue<XContainer*>("Test.Other", notAccessory.Get());
    // The text spells a mesh name used above, yet a text value must not pass for an accessory
    // record.
    AddValue("Test.Text", "Hat.Game");
    struct MeshCase
    {
        const char* MeshId;
        bool Made;
        const char* Shown;
    };
    const MeshCase cases[] = {{"Test.Both", true, "Hat.Menu"}, {"Test.GameOnly", true, "Tash.Game"},
                              {"Test.Other", false, ""},       {"Test.Text", false, ""},
                              {"No.Such.Value", false, ""},    {"", false, ""}};
    for (const MeshCase& c : cases) {
        ZefPtr<ZNFE_MeshAttachmentColumns> column = CellTestRecord<ZNFE_MeshAttachmentColumns>();
        column->m_MeshId = XString(c.MeshId);
        // A fresh cell for each case, so a refused one must still have an empty picture rather
        // than the previous case's.
        ZNFE_ListCell cell;
        EXPECT_EQ(ZNFE_MakeListCell(column.Get(), CellTestRow(), &cell), c.Made) << c.MeshId;
        EXPECT_EQ(cell.Picture, c.Shown) << c.MeshId;
    }
    // A cell wider than the room left is not made.
    ZefPtr<ZNFE_MeshAttachmentColumns> wide = CellTestRecord<ZNFE_MeshAttachmentColumns>();
    wide->m_MeshId = XString("Test.Both");
    // One unit more than the 300 remaining. The same value made a cell in the loop, so the width
    // alone causes the refusal.
    wide->m_Width = 301.0f;
    ZNFE_ListCell cell;
    EXPECT_FALSE(ZNFE_MakeListCell(wide.Get(), CellTestRow(), &cell));
}

TEST_F(ListCellTest, AMeshPlaysItsEntryClipOnceThenLoopsItsNormalClip)
{
    struct ClipCase
    {
        const char* Incoming;
        const char* Normal;
        const char* First;
        bool FirstLoops;
        const char* Then;
    };
    // With both clips, In plays once and Idle follows. Without an entry clip, Idle loops from the
    // start and finishing changes nothing. Without a normal clip there is nothing to hand over to,
    // so In stays.
    const ClipCase cases[] = {{"In", "Idle", "In", false, "Idle"},
                              {"", "Idle", "Idle", true, "Idle"},
                              {"", "", "", false, ""},
                              {"In", "", "In", false, "In"}};
    for (const ClipCase& c : cases) {
        ZefPtr<ZNFE_MeshColumns> column = CellTestRecord<ZNFE_MeshColumns>();
        column->m_MeshId = XString("Crate");
        column->m_AnimIncomming = XString(c.Incoming);
        column->m_AnimNormal = XString(c.Normal);
        ZNFE_ListCell cell;
        ASSERT_TRUE(ZNFE_MakeListCell(column.Get(), CellTestRow(), &cell));
        EXPECT_EQ(cell.Anim, c.First) << c.Incoming << "/" << c.Normal;
        EXPECT_EQ(cell.AnimLooping, c.FirstLoops) << c.Incoming << "/" << c.Normal;
        // The end of the clip is reported by hand, so no time has to pass.
        cell.AnimFinished();
        EXPECT_EQ(cell.Anim, c.Then) << c.Incoming << "/" << c.Normal;
        // A 300-wide row centred on zero starts at -150, which puts the cell's middle at -134
        // whichever clips are set.
        EXPECT_FLOAT_EQ(cell.Centre, -150.0f + 16.0f);
    }
}

TEST_F(ListCellTest, CountsAndBarsFromDataValuesOfTheWrongKindSayWhy)
{
    AddValue("Test.Int", int32_t(3));
    AddValue("Test.Text", "three");
    AddValue("Test.Big", int32_t(250));
    AddValue("Test.Half", 0.5f);
    struct ValueCase
    {
        const char* Name;
        size_t Marks;      // tally of own number 2 reading the value
        int32_t Lit;       // bar of own number 0.25 reading the value
        const char* Tally; // what the tally's log says ("" nothing)
        const char* Bar;   // what the bar's log says
    };
    // Test.Half suits the bar, 0.5 of ten segments being 5, but the tally rejects a float and
    // keeps its own 2. Test.Text suits neither, so both keep their own numbers. Test.Big is
    // readable but out of range: the tally shrinks to one mark without a message, and the bar
    // lights 0 segments, not the 2 of its own number.
    const ValueCase cases[] = {
        {"Test.Int", 3, 0, "", ""},
        {"Test.Half", 2, 5, " is not an int or uint", ""},
        {"Test.Text", 2, 2, " is not an int or uint", " is not an float"},
        {"Test.Big", 1, 0, "", " value is <0.0f or >1.0f"},
        {"No.Such.Value", 2, 2, " does not exist", " does not exist"},
    };
    for (const ValueCase& c : cases) {
        ZefPtr<ZNFE_TallyColumns> tally = CellTestRecord<ZNFE_TallyColumns>();
        tally->m_TallyNumber = 2;
        tally->m_TallyResource = XString(c.Name);
        ZefPtr<ZNFE_PowerColumns> power = CellTestRecord<ZNFE_PowerColumns>();
        // A quarter of ten segments is 2.5, rounded down to 2 lit, which marks the cases where the
        // bar kept its own number.
        power->m_PowerNumber = 0.25f;
        power->m_PowerResource = XString(c.Name);
        ZNFE_ListCell marks;
        ZNFE_ListCell bar;
        std::string tallyLog;
        std::string barLog;
        {
            // Each cell is made under its own capture, read before the block ends, so the two logs
            // stay apart. The cell must be made even when its value cannot be read.
            InfoLogCapture errors(kZefLogError);
            ASSERT_TRUE(ZNFE_MakeListCell(tally.Get(), CellTestRow(), &marks));
            tallyLog = errors.Text();
        }
        {
            InfoLogCapture errors(kZefLogError);
            ASSERT_TRUE(ZNFE_MakeListCell(power.Get(), CellTestRow(), &bar));
            barLog = errors.Text();
        }
        EXPECT_EQ(marks.Marks.size(), c.Marks) << c.Name;
        EXPECT_EQ(bar.Lit, c.Lit) << c.Name;
        // Builds the entire expected log, such as "ERROR: Data resource 'Test.Text' is not an int
        // or uint" and a line end. Comparing all of it also catches a message logged twice.
        const auto expected = [&](const char* what) {
            return what[0] == '\0' ? std::string() : "ERROR: Data resource '" + std::string(c.Name) + "'" + what + "\n";
        };
        EXPECT_EQ(tallyLog, expected(c.Tally)) << c.Name;
        EXPECT_EQ(barLog, expected(c.Bar)) << c.Name;
    }
}

TEST_F(ListCellTest, BarSegmentsRunFromGreenToRedWhenLit)
{
    struct ColourCase
    {
        int32_t Segment;
        bool Lit;
        Color4ub Colour;
    };
    // Segments count from 0 to 9. Unlit ones share one colour wherever they stand, and segment 10,
    // past the end, gets that colour even when asked for as lit.
    const ColourCase cases[] = {{0, true, {0, 129, 157, 255}},   {4, true, {127, 224, 15, 255}},
                                {9, true, {229, 12, 0, 255}},    {0, false, {72, 104, 121, 200}},
                                {9, false, {72, 104, 121, 200}}, {10, true, {72, 104, 121, 200}}};
    for (const ColourCase& c : cases) {
        const Color4ub got = ZNFE_PowerSegmentColour(c.Segment, c.Lit);
        EXPECT_EQ(got.r, c.Colour.r) << c.Segment << c.Lit;
        EXPECT_EQ(got.g, c.Colour.g) << c.Segment << c.Lit;
        EXPECT_EQ(got.b, c.Colour.b) << c.Segment << c.Lit;
        EXPECT_EQ(got.a, c.Colour.a) << c.Segment << c.Lit;
    }
}

TEST_F(ListCellTest, AnIconNamedByATextValueFollowsIt)
{
    // The part before the colon is the picture and the number after it the frame, here FE.Flag and
    // 2.
    AddValue("Test.Icon", "FE.Flag:2");
    ZefPtr<ZNFE_ListBoxContents> contents = CellTestRecord<ZNFE_ListBoxContents>();
    ZefPtr<ZNFE_ListBoxRows> row = CellTestRecord<ZNFE_ListBoxRows>();
    ZefPtr<ZNFE_IconColumns> icon = CellTestRecord<ZNFE_IconColumns>();
    // This is the name of the data value, not of a picture; the cell has to look the picture up
    // through it.
    icon->m_IconName = XString("Test.Icon");
    (void)row->m_Columns.Append(icon.Get());
    (void)contents->m_Rows.Append(row.Get());
    AddValue<XContainer*>("Test.Rows", contents.Get());
    ZefPtr<ZNFE_ListControlDesc> descriptor = CellTestRecord<ZNFE_ListControlDesc>();
    descriptor->m_ItemName = XString("Rows");
    descriptor->m_GameDataId = XString("Test.Rows");
    // These are half sizes: the window is 200 wide and 90 high.
    descriptor->m_Scale = XVector3{100.0f, 45.0f, 1.0f};
    ZNFE_ListControlEntity list;
    // The description goes in first, since it names the value that the list takes its rows from.
    list.SetDescription(descriptor.Get());
    list.BindData();
    list.Initialise(0);
    // The list owns this row. The pointer is used again after the update, so the test relies on
    // the row being laid out anew in place, not replaced.
    const ZNFE_ListRow* shown = list.GetElements()->GetRows().at(0).get();
    ASSERT_EQ(shown->GetCells().size(), 1u);
    EXPECT_EQ(shown->GetCells()[0].Picture, "FE.Flag");
    EXPECT_EQ(shown->GetCells()[0].Frame, 2);
    // Setting the value is not enough by itself: the row picks the change up when the list next
    // advances.
    ASSERT_EQ(ZNSetDataString("Test.Icon", "FE.Star"), S_OK);
    list.Advance(40);
    // The cells are fetched again because the update may have rebuilt them.
    EXPECT_EQ(shown->GetCells().at(0).Picture, "FE.Star");
    // A name without a colon gives frame -1, so the earlier frame 2 must not linger.
    EXPECT_EQ(shown->GetCells().at(0).Frame, -1);
}

} // namespace

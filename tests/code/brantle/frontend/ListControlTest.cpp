// Lists: rows are laid out from the scroll offset and squeezed at the window's edges, cells share
// a row's width, rows follow their enable bindings, the list's selection passes over decorative
// rows and follows the keys, the page keys and a data change, scrolling approaches its target in
// 20 ms steps, and hostile contents (no rows, rows without height, bad row numbers) stay calm.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/data/shared/TwoTextMessage.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/flow/schemes/SchemeControlService.h"
#include "code/brantle/frontend/ZNFE_ListCellPictures.h"
#include "code/brantle/frontend/ZNFE_ListControlEntity.h"
#include "engine/kernel/tasks/TaskMessage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

template <class Record> ZefPtr<Record> ListTestRecord()
{
    return ZefPtr<Record>(static_cast<Record*>(Record::sClass.CreateInstance()));
}

void ListTestMessages(MFieldArray<XString>& list, std::initializer_list<const char*> actions)
{
    XString* at = list.Edit(uint32_t(actions.size()));
    for (const char* action : actions)
        *at++ = XString(action);
}

// A row of one text cell (its text is the row's index text too).
ZefPtr<ZNFE_ListBoxRows> ListTestRow(const char* text, float height = 30.0f, bool decorative = false)
{
    ZefPtr<ZNFE_ListBoxRows> row = ListTestRecord<ZNFE_ListBoxRows>();
    row->m_RowHeight = height;
    row->m_Decorative = decorative;
    row->m_Index = XString(text);
    ZefPtr<ZNFE_StringColumns> cell = ListTestRecord<ZNFE_StringColumns>();
    cell->m_Text = XString(text);
    (void)row->m_Columns.Append(cell.Get());
    return row;
}

class ListTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        RegisterVocabulary();
        m_Noter = Noter({"ZNMsg.CreatePopUp", "ZNMsg.KillPopUp"});
        m_Contents = ListTestRecord<ZNFE_ListBoxContents>();
        m_Descriptor = ListTestRecord<ZNFE_ListControlDesc>();
        m_Descriptor->m_ItemName = XString("Rows");
        m_Descriptor->m_GameDataId = XString("Test.Rows");
        m_Descriptor->m_Scale = XVector3{100.0f, 45.0f, 1.0f}; // three rows of 30 in view
    }
    void AddRows(std::initializer_list<ZefPtr<ZNFE_ListBoxRows>> rows)
    {
        for (const ZefPtr<ZNFE_ListBoxRows>& row : rows)
            (void)m_Contents->m_Rows.Append(row.Get());
    }
    void AddPlainRows(int count)
    {
        for (int i = 0; i < count; ++i)
            (void)m_Contents->m_Rows.Append(ListTestRow(std::to_string(i).c_str()).Get());
    }
    void Make(bool highlighted = true)
    {
        AddValue<XContainer*>("Test.Rows", m_Contents.Get());
        m_List.SetDescription(m_Descriptor.Get());
        m_List.BindData();
        m_List.Initialise(0);
        if (highlighted)
            (void)m_List.SetHighlighted(true);
    }
    int32_t Offer(const char* name)
    {
        TaskMessage message{uint16_t(ZNFindMessageId(name))};
        return m_List.HandleInput(&message);
    }
    // The stored contents, for an edit that tells the hooks when the guard ends it.
    ZNFE_ListBoxContents* Edit(DataResourceEdit* guard)
    {
        ZefPtr<XDataResource> value;
        EXPECT_EQ(ZNGetDataResource("Test.Rows", &value), S_OK);
        return static_cast<ZNFE_ListBoxContents*>(value->BeginEdit(guard));
    }
    MessageNoter* m_Noter = nullptr;
    ZefPtr<ZNFE_ListBoxContents> m_Contents;
    ZefPtr<ZNFE_ListControlDesc> m_Descriptor;
    ZNFE_ListControlEntity m_List;
};

TEST_F(ListTest, RowGeometryAnswersTopsAndRowsAtHeights)
{
    AddRows({ListTestRow("a", 30.0f), ListTestRow("b", 20.0f), ListTestRow("c", 50.0f)});
    Make();
    const ZNFE_ListBoxElementsEntity& rows = *m_List.GetElements();
    EXPECT_FLOAT_EQ(rows.GetTotalHeight(), 100.0f);
    EXPECT_FLOAT_EQ(rows.RowTop(2), 50.0f);
    EXPECT_FLOAT_EQ(rows.RowTop(1, true), 50.0f);
    EXPECT_FLOAT_EQ(rows.RowTop(-1), 0.0f);
    EXPECT_FLOAT_EQ(rows.RowTop(9), 0.0f);
    const std::pair<float, int32_t> at[] = {{0.0f, 0}, {29.9f, 0}, {30.0f, 1}, {99.0f, 2}, {100.0f, -2}, {-1.0f, -1}};
    for (const auto& [y, row] : at)
        EXPECT_EQ(rows.RowAt(y), row) << y;
    EXPECT_EQ(rows.FindRowByIndex("b"), 1);
    EXPECT_EQ(rows.FindRowByIndex(""), -1);
}

TEST_F(ListTest, OnlyRowsInTheWindowAreShownAndTheCutOnesAreSqueezed)
{
    AddPlainRows(10);
    Make();
    const ZNFE_ListBoxElementsEntity& rows = *m_List.GetElements();
    // Three rows fill the 90 high window exactly.
    ASSERT_EQ(rows.GetRows().size(), 3u);
    EXPECT_FLOAT_EQ(rows.GetRows()[0]->GetY(), 30.0f);
    EXPECT_FLOAT_EQ(rows.GetRows()[0]->GetClipScale(), 1.0f);
    // Half a row down: the first row is cut by 15 at the top, the fourth by 15 at the bottom.
    m_List.Advance(0);
    const_cast<ZNFE_ListBoxElementsEntity&>(rows).SetScroll(15.0f);
    ASSERT_EQ(rows.GetRows().size(), 4u);
    const ZNFE_ListRow& top = *rows.GetRows()[0];
    EXPECT_EQ(top.GetIndex(), 0);
    EXPECT_FLOAT_EQ(top.GetClipScale(), 0.5f);
    EXPECT_FLOAT_EQ(top.GetClipShift(), -7.5f);
    EXPECT_GT(rows.GetRows()[3]->GetClipShift(), 0.0f);
    // Under 14 pixels in view a row is dropped.
    const_cast<ZNFE_ListBoxElementsEntity&>(rows).SetScroll(20.0f);
    EXPECT_EQ(rows.GetRows()[0]->GetIndex(), 1);
    // Past the end nothing is placed.
    const_cast<ZNFE_ListBoxElementsEntity&>(rows).SetScroll(500.0f);
    EXPECT_TRUE(rows.GetRows().empty());
}

TEST_F(ListTest, CellsShareTheRowsWidth)
{
    // Width 300, gap 2: a fixed 100 and two fills of (300 - 102 - 2 - 2) / 2 = 97 each.
    ZefPtr<ZNFE_ListBoxRows> row = ListTestRecord<ZNFE_ListBoxRows>();
    ZefPtr<ZNFE_GapColumns> fixed = ListTestRecord<ZNFE_GapColumns>();
    fixed->m_ExpandToFitAvailableSpace = false;
    fixed->m_GapWidth = 100.0f;
    ZefPtr<ZNFE_GapColumns> fill = ListTestRecord<ZNFE_GapColumns>();
    ZefPtr<ZNFE_GapColumns> fill2 = ListTestRecord<ZNFE_GapColumns>();
    (void)row->m_Columns.Append(fixed.Get());
    (void)row->m_Columns.Append(fill.Get());
    (void)row->m_Columns.Append(fill2.Get());
    AddRows({row});
    m_Descriptor->m_Scale.x = 150.0f;
    Make();
    const std::vector<ZNFE_ListCell>& cells = m_List.GetElements()->GetRows().at(0)->GetCells();
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_FLOAT_EQ(cells[0].Left, -150.0f);
    EXPECT_FLOAT_EQ(cells[1].Left, -48.0f);
    EXPECT_FLOAT_EQ(cells[1].Right, 49.0f);
    EXPECT_FLOAT_EQ(cells[2].Left, 51.0f);
    EXPECT_FLOAT_EQ(cells[2].Right, 148.0f);
    // A click between two cells reports the last cell; outside the row nothing.
    int32_t cell = 0;
    EXPECT_TRUE(m_List.GetElements()->GetRows()[0]->HitTest(60.0f, 30.0f, &cell));
    EXPECT_EQ(cell, 2);
    EXPECT_TRUE(m_List.GetElements()->GetRows()[0]->HitTest(-100.0f, 30.0f, &cell));
    EXPECT_EQ(cell, 0);
    EXPECT_FALSE(m_List.GetElements()->GetRows()[0]->HitTest(50.0f, 60.0f, &cell));
}

TEST_F(ListTest, ATextBetweenTwoFillsSitsInTheirMiddle)
{
    // Width 300, gap 2, a 4-wide text offered 100 between two fills: (300 - 4 - 4 * 2) / 2 = 144
    // each; the text takes -4 .. 0 and is drawn there, not 50 to the right of its left edge.
    ZefPtr<ZNFE_ListBoxRows> row = ListTestRecord<ZNFE_ListBoxRows>();
    ZefPtr<ZNFE_StringColumns> text = ListTestRecord<ZNFE_StringColumns>();
    text->m_Text = XString("abcd");
    text->m_KeepWhiteSpace = false; // laid out once the fixed cells have their room
    text->m_ScaleTextToFit = false;
    text->m_FontSize = 1.0f; // the monospace measure: one unit a byte
    text->m_WidthIsInPercent = false;
    text->m_Width = 100.0f;
    ZefPtr<ZNFE_GapColumns> fill = ListTestRecord<ZNFE_GapColumns>();
    ZefPtr<ZNFE_GapColumns> fill2 = ListTestRecord<ZNFE_GapColumns>();
    (void)row->m_Columns.Append(fill.Get());
    (void)row->m_Columns.Append(text.Get());
    (void)row->m_Columns.Append(fill2.Get());
    // Alone in its row the same text is centred in the width it was offered.
    ZefPtr<ZNFE_ListBoxRows> alone = ListTestRecord<ZNFE_ListBoxRows>();
    (void)alone->m_Columns.Append(text.Get());
    AddRows({row, alone});
    m_Descriptor->m_Scale.x = 150.0f;
    Make();
    const std::vector<ZNFE_ListCell>& cells = m_List.GetElements()->GetRows().at(0)->GetCells();
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_FLOAT_EQ(cells[0].Right, -6.0f);
    EXPECT_FLOAT_EQ(cells[1].Left, -4.0f);
    EXPECT_FLOAT_EQ(cells[1].Right, 0.0f);
    EXPECT_FLOAT_EQ(cells[1].DrawX, -2.0f);
    EXPECT_FLOAT_EQ(cells[1].ExtentLeft, -4.0f);
    EXPECT_FLOAT_EQ(cells[1].ExtentRight, 0.0f);
    EXPECT_FLOAT_EQ(cells[2].Left, 2.0f);
    EXPECT_FLOAT_EQ(cells[2].Right, 146.0f);
    const std::vector<ZNFE_ListCell>& single = m_List.GetElements()->GetRows().at(1)->GetCells();
    ASSERT_EQ(single.size(), 1u);
    EXPECT_FLOAT_EQ(single[0].DrawX, -150.0f + 50.0f);
}

// A text laid out to its own width is centred in the width it was offered, unless its column keeps
// its justification: then it stands at the offered width's left or right edge as the column says.
TEST_F(ListTest, AColumnThatKeepsItsJustificationPlacesItsText)
{
    const struct
    {
        bool Keep;
        EdgeJustificationEnum Justify;
        float DrawX;
    } cases[] = {
        {false, kEdgeJustifyCentreLeft, -100.0f},
        {true, kEdgeJustifyCentreLeft, -148.0f},
        {true, kEdgeJustifyTopRight, -52.0f},
        {true, kEdgeJustifyBottomCentre, -100.0f},
    };
    for (const auto& c : cases) {
        ZefPtr<ZNFE_ListBoxRows> row = ListTestRecord<ZNFE_ListBoxRows>();
        ZefPtr<ZNFE_StringColumns> text = ListTestRecord<ZNFE_StringColumns>();
        text->m_Text = XString("abcd");
        text->m_KeepWhiteSpace = false;
        text->m_KeepJustification = c.Keep;
        text->m_Justification = c.Justify;
        text->m_ScaleTextToFit = false;
        text->m_FontSize = 1.0f; // the monospace measure: one unit a byte
        text->m_WidthIsInPercent = false;
        text->m_Width = 100.0f;
        (void)row->m_Columns.Append(text.Get());
        (void)m_Contents->m_Rows.Append(row.Get());
    }
    m_Descriptor->m_Scale = XVector3{150.0f, 100.0f, 1.0f};
    Make();
    const auto& rows = m_List.GetElements()->GetRows();
    ASSERT_EQ(rows.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::vector<ZNFE_ListCell>& cells = rows[i]->GetCells();
        ASSERT_EQ(cells.size(), 1u) << i;
        EXPECT_FLOAT_EQ(cells[0].DrawX, cases[i].DrawX) << i;
        EXPECT_FLOAT_EQ(cells[0].ExtentRight - cells[0].ExtentLeft, cells[0].Width) << i;
    }
}

TEST_F(ListTest, AFirstTextSitsInItsOwnPlaceBeforeTheLineThatFollowsIt)
{
    // Width 300: a 4-wide label from -150, a line filling up to a 2-wide value at the right edge.
    // The label is drawn over -150 .. -146, not centred in the width it was offered, where the
    // line would run through it.
    ZefPtr<ZNFE_ListBoxRows> row = ListTestRecord<ZNFE_ListBoxRows>();
    ZefPtr<ZNFE_StringColumns> label = ListTestRecord<ZNFE_StringColumns>();
    label->m_Text = XString("abcd");
    label->m_KeepWhiteSpace = false;
    label->m_ScaleTextToFit = false;
    label->m_FontSize = 1.0f; // the monospace measure: one unit a byte
    label->m_WidthIsInPercent = false;
    label->m_Width = 100.0f;
    ZefPtr<ZNFE_GapColumns> line = ListTestRecord<ZNFE_GapColumns>();
    line->m_GapType = kGAP_Line;
    ZefPtr<ZNFE_StringColumns> value = ListTestRecord<ZNFE_StringColumns>();
    value->m_Text = XString("ef");
    value->m_KeepWhiteSpace = false;
    value->m_ScaleTextToFit = false;
    value->m_FontSize = 1.0f;
    value->m_WidthIsInPercent = false;
    value->m_Width = 100.0f;
    (void)row->m_Columns.Append(label.Get());
    (void)row->m_Columns.Append(line.Get());
    (void)row->m_Columns.Append(value.Get());
    AddRows({row});
    m_Descriptor->m_Scale.x = 150.0f;
    Make();
    const std::vector<ZNFE_ListCell>& cells = m_List.GetElements()->GetRows().at(0)->GetCells();
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_FLOAT_EQ(cells[0].DrawX, -148.0f);
    EXPECT_FLOAT_EQ(cells[0].ExtentLeft, -150.0f);
    EXPECT_FLOAT_EQ(cells[0].ExtentRight, -146.0f);
    EXPECT_LT(cells[0].ExtentRight, cells[1].Left);
    EXPECT_LT(cells[1].Right, cells[2].ExtentLeft);
    EXPECT_FLOAT_EQ(cells[2].ExtentRight, cells[2].Right);
}

// The scheme editor's rule rows: label, line, left arrow, value, right arrow. Highlighted, both
// arrows are drawn inside the row with the value between them; otherwise the right arrow still
// keeps its room at the row's end, so the values stand in one column.
TEST_F(ListTest, TheSchemeEditorsRuleRowsKeepBothArrowsInsideTheRow)
{
    AddValue("ZNFE.IsSchemeListRO", int32_t(0));
    AddValue("Q.Wins", int32_t(2));
    AddValue("QQ.TTime", "30");
    AddValue<XContainer*>("ZNFE.SchemeList", m_Contents.Get());
    ZefPtr<SchemeControlService> schemes = ListTestRecord<SchemeControlService>();
    schemes->ShowSchemePage(0);
    m_Descriptor->m_GameDataId = XString("ZNFE.SchemeList");
    m_Descriptor->m_Scale = XVector3{150.0f, 120.0f, 1.0f};
    Make();
    TwoTextMessage first(uint16_t(ZNFindMessageId("ZNMsg.HighlightListItem")), "Rows", "1");
    m_List.OnHighlightListItem(&first);
    const auto& rows = m_List.GetElements()->GetRows();
    ASSERT_GE(rows.size(), 3u);
    const auto valueAndArrows = [](const ZNFE_ListRow& row) {
        std::vector<const ZNFE_ListCell*> found;
        for (const ZNFE_ListCell& cell : row.GetCells())
            if (cell.ColumnIndex >= 2)
                found.push_back(&cell);
        return found;
    };
    const std::vector<const ZNFE_ListCell*> lit = valueAndArrows(*rows[1]);
    ASSERT_EQ(lit.size(), 3u);
    EXPECT_EQ(lit[0]->Kind, ZNFE_ListCellKind::Icon);
    EXPECT_EQ(lit[1]->Kind, ZNFE_ListCellKind::Text);
    EXPECT_EQ(lit[1]->Text, "2");
    EXPECT_EQ(lit[2]->Kind, ZNFE_ListCellKind::Icon);
    EXPECT_TRUE(lit[2]->HasGraphic);
    EXPECT_LE(lit[0]->Right, lit[1]->ExtentLeft);
    EXPECT_LE(lit[1]->ExtentRight, lit[2]->Left);
    EXPECT_LE(lit[2]->Right, 150.0f);
    const std::vector<const ZNFE_ListCell*> plain = valueAndArrows(*rows[2]);
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain[0]->Text, "30");
    EXPECT_FALSE(plain[1]->HasGraphic);
    EXPECT_FLOAT_EQ(plain[1]->Right, lit[2]->Right);
    EXPECT_LE(plain[0]->ExtentRight, plain[1]->Left);
}

TEST_F(ListTest, TextCellsFitTheirTextAndReadTheirValues)
{
    ZefPtr<ZNFE_ListBoxRows> row = ListTestRecord<ZNFE_ListBoxRows>();
    ZefPtr<ZNFE_StringColumns> longText = ListTestRecord<ZNFE_StringColumns>();
    longText->m_Text = XString(" <DIs>a text far too long for its cell");
    longText->m_ScaleTextToFit = false;
    longText->m_FontSize = 1.0f; // the monospace measure: one unit a byte
    longText->m_WidthIsInPercent = false;
    longText->m_Width = 12.0f;
    ZefPtr<ZNFE_StringTableColumns> missing = ListTestRecord<ZNFE_StringTableColumns>();
    missing->m_Text = XString("No.Such.Value");
    missing->m_ScaleTextToFit = false;
    missing->m_FontSize = 1.0f;
    (void)row->m_Columns.Append(longText.Get());
    (void)row->m_Columns.Append(missing.Get());
    AddRows({row});
    Make();
    const std::vector<ZNFE_ListCell>& cells = m_List.GetElements()->GetRows().at(0)->GetCells();
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].Text, "a text fa...");
    EXPECT_EQ(cells[0].FrontColour, uint32_t(longText->m_ColourFRONT_Disabled));
    EXPECT_EQ(cells[1].Text, ">No.Such.Value<");
}

TEST_F(ListTest, TalliesAndBarsCountTheirValues)
{
    struct CountCase
    {
        int32_t Tally;
        std::vector<uint8_t> Wide; // the marks that are not single strokes
        size_t Marks;
    };
    const CountCase tallies[] = {{7, {4}, 3}, {-1, {5}, 1}, {0, {6}, 1}, {11, {6}, 1}, {10, {4, 4}, 2}};
    for (const CountCase& c : tallies) {
        ZefPtr<ZNFE_TallyColumns> tally = ListTestRecord<ZNFE_TallyColumns>();
        tally->m_TallyNumber = c.Tally;
        ZNFE_CellRowState state;
        state.RowWidth = state.Remaining = 300.0f;
        ZNFE_ListCell cell;
        ASSERT_TRUE(ZNFE_MakeListCell(tally.Get(), state, &cell));
        std::vector<uint8_t> wide;
        for (uint8_t mark : cell.Marks)
            if (mark >= 4)
                wide.push_back(mark);
        EXPECT_EQ(wide, c.Wide) << c.Tally;
        EXPECT_EQ(cell.Marks.size(), c.Marks) << c.Tally;
    }
    const std::pair<float, int32_t> bars[] = {{0.5f, 5}, {0.45f, 4}, {1.0f, 10}, {1.5f, 0}, {-0.1f, 0}};
    for (const auto& [value, lit] : bars) {
        ZefPtr<ZNFE_PowerColumns> power = ListTestRecord<ZNFE_PowerColumns>();
        power->m_PowerNumber = value;
        ZNFE_CellRowState state;
        state.RowWidth = state.Remaining = 300.0f;
        ZNFE_ListCell cell;
        ASSERT_TRUE(ZNFE_MakeListCell(power.Get(), state, &cell));
        EXPECT_EQ(cell.Lit, lit) << value;
    }
}

TEST_F(ListTest, RowsFollowTheirEnableBindings)
{
    AddValue("Test.Zero", int32_t(0));
    AddValue("Test.Two", "ab");
    AddValue("Test.Three", "abc");
    AddValue("Test.Spaced", " abc");
    const std::pair<const char*, bool> cases[] = {
        {"", true},          {"false", false},     {"!Test.Zero", true},   {"Test.Zero", false},
        {"Test.Two", false}, {"Test.Three", true}, {"Test.Spaced", false}, {"No.Such.Value", true}};
    for (const auto& [enable, enabled] : cases) {
        ZefPtr<ZNFE_ListBoxRows> row = ListTestRow("x");
        row->m_Enable = XString(enable);
        (void)m_Contents->m_Rows.Append(row.Get());
    }
    m_Descriptor->m_Scale.y = 500.0f;
    Make();
    const auto& rows = m_List.GetElements()->GetRows();
    ASSERT_EQ(rows.size(), std::size(cases));
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i]->IsEnabled(), cases[i].second) << cases[i].first;
    // A change of the bound value is seen at the row's next update.
    ASSERT_EQ(ZNSetDataInt("Test.Zero", 1), S_OK);
    m_List.Advance(40);
    EXPECT_TRUE(rows[3]->IsEnabled());
}

TEST_F(ListTest, ValueCellsWithACallBackFollowTheirValues)
{
    AddValue("Test.Shown", int32_t(30));
    ZefPtr<ZNFE_ListBoxRows> row = ListTestRecord<ZNFE_ListBoxRows>();
    for (bool callBack : {true, false}) {
        ZefPtr<ZNFE_StringTableColumns> value = ListTestRecord<ZNFE_StringTableColumns>();
        value->m_Text = XString("Test.Shown");
        value->m_CallBack = callBack;
        value->m_ScaleTextToFit = false;
        value->m_FontSize = 1.0f;
        value->m_WidthIsInPercent = false;
        value->m_Width = 10.0f;
        (void)row->m_Columns.Append(value.Get());
    }
    AddRows({row});
    Make();
    const ZNFE_ListRow* shown = m_List.GetElements()->GetRows().at(0).get();
    ASSERT_EQ(shown->GetCells().size(), 2u);
    ASSERT_EQ(ZNSetDataInt("Test.Shown", 45), S_OK);
    m_List.Advance(40);
    // The whole row is laid out again, so the cell without a call-back reads the new value too.
    EXPECT_EQ(shown->GetCells().at(0).Text, "45");
    EXPECT_EQ(shown->GetCells().at(1).Text, "45");
}

// The weapon factory's rows: a label of a whole row's width, a line, the arrows round the value.
// Texts that keep their white space take their whole width at once; texts that do not share
// what the fixed cells leave by their measured widths, so value and arrows show beside the label.
TEST_F(ListTest, TextsThatShareTheRowLeaveRoomForTheValueAndItsArrows)
{
    m_Descriptor->m_Scale = XVector3{200.0f, 45.0f, 1.0f};
    for (bool share : {false, true}) {
        ZefPtr<ZNFE_ListBoxRows> row = ListTestRecord<ZNFE_ListBoxRows>();
        row->m_RowHeight = 22.0f;
        row->m_GapBetweenItems = 2.0f;
        ZefPtr<ZNFE_StringColumns> label = ListTestRecord<ZNFE_StringColumns>();
        label->m_Text = XString("Maximum launch power");
        label->m_KeepWhiteSpace = !share;
        ZefPtr<ZNFE_GapColumns> line = ListTestRecord<ZNFE_GapColumns>();
        line->m_GapType = kGAP_Line;
        ZefPtr<ZNFE_StringColumns> value = ListTestRecord<ZNFE_StringColumns>();
        value->m_Text = XString("Revolver");
        value->m_KeepWhiteSpace = !share;
        (void)row->m_Columns.Append(label.Get());
        (void)row->m_Columns.Append(line.Get());
        for (const char* arrow :
             std::initializer_list<const char*>{"ZNFE.ListLRArrows:0", nullptr, "ZNFE.ListLRArrows:1"}) {
            if (arrow == nullptr) {
                (void)row->m_Columns.Append(value.Get());
                continue;
            }
            ZefPtr<ZNFE_IconColumns> icon = ListTestRecord<ZNFE_IconColumns>();
            icon->m_IconName = XString(arrow);
            icon->m_ScaleX = 8.0f;
            icon->m_ScaleY = 12.0f;
            (void)row->m_Columns.Append(icon.Get());
        }
        AddRows({row});
    }
    Make();
    const auto cellFor = [](const ZNFE_ListRow& row, int32_t column) -> const ZNFE_ListCell* {
        for (const ZNFE_ListCell& cell : row.GetCells())
            if (cell.ColumnIndex == column)
                return &cell;
        return nullptr;
    };
    const ZNFE_ListRow& kept = *m_List.GetElements()->GetRows().at(0);
    const ZNFE_ListRow& shared = *m_List.GetElements()->GetRows().at(1);
    EXPECT_EQ(cellFor(kept, 3), nullptr); // the label took the row: no value
    const ZNFE_ListCell* shown = cellFor(shared, 3);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Text, "Revolver");
    EXPECT_GT(shown->Width, 0.0f);
    ASSERT_NE(cellFor(shared, 4), nullptr); // the right arrow too
    EXPECT_GT(cellFor(shared, 4)->Left, shown->Left);
}

TEST_F(ListTest, TheSelectionPassesOverDecorativeRows)
{
    AddRows({ListTestRow("0"), ListTestRow("1", 30.0f, true), ListTestRow("2", 30.0f, true),
             ListTestRow("3", 30.0f, true), ListTestRow("4", 30.0f, true), ListTestRow("5")});
    Make();
    EXPECT_EQ(m_List.GetSelected(), 0);
    EXPECT_EQ(Offer("Input.Menu.Down"), 0);
    EXPECT_EQ(m_List.GetSelected(), 5);
    EXPECT_EQ(Offer("Input.Menu.Down"), 1); // the end: the menu moves on
    EXPECT_EQ(Offer("Input.Menu.Up"), 0);
    EXPECT_EQ(m_List.GetSelected(), 0);
    EXPECT_EQ(Offer("Input.Menu.Up"), 1);
    // The search turns once at an end, then gives up.
    EXPECT_EQ(m_List.FindSelectableRow(3, true), 5);
    EXPECT_EQ(m_List.FindSelectableRow(3, false), 0);
    EXPECT_EQ(m_List.FindSelectableRow(-7, true), 0);
    EXPECT_EQ(m_List.FindSelectableRow(99, false), 5);
}

TEST_F(ListTest, EmptyAndDecorativeListsTakeNoFocusAndNoKeys)
{
    struct EmptyCase
    {
        int Rows;
        bool Decorative;
    };
    for (const EmptyCase c : {EmptyCase{0, false}, EmptyCase{3, true}}) {
        ZNFE_ListControlEntity list;
        ZefPtr<ZNFE_ListBoxContents> contents = ListTestRecord<ZNFE_ListBoxContents>();
        for (int i = 0; i < c.Rows; ++i)
            (void)contents->m_Rows.Append(ListTestRow("d", 30.0f, c.Decorative).Get());
        const std::string name = "Test.Empty" + std::to_string(c.Rows);
        AddValue<XContainer*>(name.c_str(), contents.Get());
        ZefPtr<ZNFE_ListControlDesc> descriptor = ListTestRecord<ZNFE_ListControlDesc>();
        descriptor->m_GameDataId = XString(name.c_str());
        list.SetDescription(descriptor.Get());
        list.Initialise(0);
        (void)list.SetHighlighted(true);
        EXPECT_FALSE(list.IsA("ZNFE_BaseNavItem")) << c.Rows;
        EXPECT_TRUE(list.IsA("ZNFE_ListControlEntity"));
        EXPECT_FALSE(list.HitTest(0.0f, 0.0f));
        EXPECT_FALSE(list.IsArrowVisible(0) || list.IsArrowVisible(1));
        if (c.Decorative) {
            EXPECT_EQ(list.FindSelectableRow(2, true), 2);
            list.Shutdown();
            continue;
        }
        for (const char* key : {"Input.Menu.Down", "Input.Menu.Up", "Input.PageDown", "Input.PageUp"}) {
            TaskMessage message{uint16_t(ZNFindMessageId(key))};
            EXPECT_EQ(list.HandleInput(&message), 1) << key;
        }
        list.Shutdown();
    }
}

TEST_F(ListTest, ScrollingApproachesItsTargetInSteps)
{
    AddPlainRows(20);
    Make();
    EXPECT_TRUE(m_List.IsArrowVisible(1));
    EXPECT_FALSE(m_List.IsArrowVisible(0));
    for (int i = 0; i < 6; ++i)
        (void)Offer("Input.Menu.Down");
    const float target = m_List.GetTargetScroll();
    EXPECT_FLOAT_EQ(target, 6 * 30.0f + 15.0f - 45.0f); // the selection centred
    EXPECT_FLOAT_EQ(m_List.GetScroll(), 0.0f);
    // 15 ms: no step, carried over; then 5 ms more make one step of 12 %.
    m_List.Advance(15);
    EXPECT_FLOAT_EQ(m_List.GetScroll(), 0.0f);
    m_List.Advance(20);
    EXPECT_FLOAT_EQ(m_List.GetScroll(), target * 0.12f);
    // A frame of 250 ms counts as five steps.
    const float before = m_List.GetScroll();
    m_List.Advance(270);
    float expected = before;
    for (int i = 0; i < 5; ++i)
        expected = expected * 0.88f + target * 0.12f;
    EXPECT_NEAR(m_List.GetScroll(), expected, 1e-3f);
    // Long enough and it snaps onto the target.
    for (uint32_t t = 370; t < 10000; t += 100)
        m_List.Advance(t);
    EXPECT_FLOAT_EQ(m_List.GetScroll(), target);
    EXPECT_TRUE(m_List.IsArrowVisible(0));
}

// The scroll arrows are the list's arrow picture, frame 0 up and frame 1 down, at the arrow size,
// drifting outward with the bob, each over a darker shadow set off down and to the right.
TEST_F(ListTest, ScrollArrowsArePicturesOverTheirShadows)
{
    AddPlainRows(20);
    m_Descriptor->m_Arrow_ScaleX = 24.0f;
    m_Descriptor->m_Arrow_ScaleY = 12.0f;
    Make();
    m_List.Advance(0);
    m_List.Advance(60); // three steps of the bob
    ZNFE_ScrollArrowLook arrows[2];
    ZNFE_ScrollArrowLooks(m_List, arrows);
    EXPECT_FALSE(arrows[0].Shown);
    ASSERT_TRUE(arrows[1].Shown);
    const float drift = m_List.GetArrowDrift();
    EXPECT_GT(drift, 0.0f);
    for (int i = 0; i < 2; ++i) {
        const ZNFE_CellPiece& arrow = arrows[i].Arrow;
        const ZNFE_CellPiece& shadow = arrows[i].Shadow;
        EXPECT_EQ(arrow.Picture, kZNFE_ScrollArrowPicture);
        EXPECT_EQ(shadow.Picture, kZNFE_ScrollArrowPicture);
        EXPECT_EQ(arrow.Frame, i);
        EXPECT_EQ(shadow.Frame, i);
        EXPECT_FLOAT_EQ(arrow.HalfWidth, 24.0f);
        EXPECT_FLOAT_EQ(arrow.HalfHeight, 12.0f);
        EXPECT_FLOAT_EQ(arrow.X, 0.0f);
        const float y = 12.0f * 0.8f + 45.0f + drift;
        EXPECT_FLOAT_EQ(arrow.Y, i == 0 ? y : -y);
        EXPECT_FLOAT_EQ(shadow.X, 2.0f);
        EXPECT_FLOAT_EQ(shadow.Y, arrow.Y - 2.0f);
    }
    const Color4ub& normal = m_Descriptor->m_Arrow_Colour_Normal;
    const Color4ub& shade = m_Descriptor->m_Arrow_Colour_ShadowNormal;
    EXPECT_EQ(arrows[1].Arrow.Colour.r, normal.r);
    EXPECT_EQ(arrows[1].Arrow.Colour.a, normal.a);
    EXPECT_EQ(arrows[1].Shadow.Colour.r, shade.r);
    EXPECT_EQ(arrows[1].Shadow.Colour.a, shade.a);
    EXPECT_EQ(arrows[0].Arrow.Colour.a, 0);
}

TEST_F(ListTest, PageKeysJumpAWindowAndStopNearTheEnds)
{
    AddPlainRows(10);
    Make();
    EXPECT_EQ(Offer("Input.PageDown"), 0);
    EXPECT_EQ(m_List.GetSelected(), 2); // the last row of the window below the first
    EXPECT_EQ(Offer("Input.PageDown"), 0);
    EXPECT_EQ(m_List.GetSelected(), 4);
    for (int i = 0; i < 5; ++i)
        (void)Offer("Input.PageDown");
    EXPECT_EQ(m_List.GetSelected(), 8); // the second-last row
    EXPECT_EQ(Offer("Input.PageUp"), 0);
    EXPECT_EQ(m_List.GetSelected(), 6);
    for (int i = 0; i < 5; ++i)
        (void)Offer("Input.PageUp");
    EXPECT_EQ(m_List.GetSelected(), 1);
}

TEST_F(ListTest, ChoosingARowPostsItsMessages)
{
    ZefPtr<ZNFE_ListBoxRows> row = ListTestRow("a");
    ListTestMessages(row->m_Messages_Selected, {"ZNMsg.KillPopUp"});
    ListTestMessages(row->m_Messages_Highlighted, {"ZNMsg.CreatePopUp"});
    ZefPtr<ZNFE_ListBoxRows> off = ListTestRow("b");
    off->m_Enable = XString("false");
    ListTestMessages(off->m_Messages_Selected, {"ZNMsg.KillPopUp"});
    AddRows({row, off});
    Make();
    EXPECT_EQ(m_Noter->Count("ZNMsg.CreatePopUp"), 1u); // the row came under the focus
    EXPECT_EQ(Offer("Input.Menu.Select"), 0);
    EXPECT_EQ(m_Noter->Count("ZNMsg.KillPopUp"), 1u);
    // A disabled row is chosen in vain; a click on a row picks and chooses it.
    (void)Offer("Input.Menu.Down");
    EXPECT_EQ(Offer("Input.Menu.Select"), 0);
    EXPECT_EQ(m_Noter->Count("ZNMsg.KillPopUp"), 1u);
    TwoFloatMessage click(uint16_t(ZNFindMessageId("Input.LeftMousePressed")), 0.0f, 30.0f);
    EXPECT_EQ(m_List.HandleInput(&click), 0);
    EXPECT_EQ(m_List.GetSelected(), 0);
    EXPECT_EQ(m_Noter->Count("ZNMsg.KillPopUp"), 2u);
}

// A chosen row plays its click clip once (a choice posting nothing plays none); its pose shrinks
// the row a little and is back at rest when the clip ends.
TEST_F(ListTest, AChosenRowPlaysItsClickClipOnce)
{
    ZefPtr<ZNFE_ListBoxRows> clicked = ListTestRow("a");
    clicked->m_Anim_Clicked = kANIM_Click;
    ListTestMessages(clicked->m_Messages_Selected, {"ZNMsg.KillPopUp"});
    ZefPtr<ZNFE_ListBoxRows> still = ListTestRow("b");
    still->m_Anim_Clicked = kANIM_None;
    ListTestMessages(still->m_Messages_Selected, {"ZNMsg.KillPopUp"});
    ZefPtr<ZNFE_ListBoxRows> mute = ListTestRow("c");
    mute->m_Anim_Clicked = kANIM_Click;
    AddRows({clicked, still, mute});
    Make();
    uint32_t now = 0;
    m_List.Advance(now);
    const ZNFE_ListRow& first = *m_List.GetElements()->GetRows()[0];
    EXPECT_EQ(first.GetClickAnim(), uint32_t(kANIM_Click));
    EXPECT_FALSE(first.IsClicking());
    EXPECT_EQ(Offer("Input.Menu.Select"), 0);
    EXPECT_TRUE(first.IsClicking());
    for (int i = 0; i < 3; ++i)
        m_List.Advance(now += 20);
    EXPECT_TRUE(first.IsClicking());
    EXPECT_LT(first.GetClickPose().ScaleX, 1.0f);
    EXPECT_GT(first.GetClickPose().ScaleX, 0.9f);
    for (int i = 0; i < 20; ++i)
        m_List.Advance(now += 20);
    EXPECT_FALSE(first.IsClicking());
    EXPECT_EQ(first.GetClickPose().ScaleX, 1.0f);
    for (int row = 1; row <= 2; ++row) {
        (void)Offer("Input.Menu.Down");
        (void)Offer("Input.Menu.Select");
        EXPECT_FALSE(m_List.GetElements()->GetRows()[size_t(row)]->IsClicking()) << row;
    }
    EXPECT_EQ(m_Noter->Count("ZNMsg.KillPopUp"), 2u);
}

TEST_F(ListTest, ADataChangeKeepsTheSelectionWhereItCan)
{
    AddPlainRows(6);
    Make();
    for (int i = 0; i < 4; ++i)
        (void)Offer("Input.Menu.Down");
    ASSERT_EQ(m_List.GetSelected(), 4);
    const std::pair<uint32_t, uint32_t> removals[] = {{5, 1}, {2, 3}, {0, 2}};
    const int32_t selections[] = {4, 1, -1}; // kept; past the end: the last row; no rows
    for (size_t i = 0; i < 3; ++i) {
        DataResourceEdit guard;
        (void)Edit(&guard)->m_Rows.Remove(removals[i].first, removals[i].second);
        (void)guard.EndEdit();
        EXPECT_EQ(m_List.GetSelected(), selections[i]) << i;
    }
    EXPECT_EQ(m_List.GetSelected(), -1);
    EXPECT_FALSE(m_List.IsA("ZNFE_BaseNavItem"));
}

TEST_F(ListTest, ForceBottomFollowsTheNewestRowWhileUnfocused)
{
    m_Descriptor->m_IndexID = XString("FORCE_Bottom");
    AddPlainRows(3);
    Make(false);
    EXPECT_EQ(m_List.GetSelected(), 0);
    DataResourceEdit guard;
    ZNFE_ListBoxContents* stored = Edit(&guard);
    for (int i = 0; i < 5; ++i)
        (void)stored->m_Rows.Append(ListTestRow("more").Get());
    (void)guard.EndEdit();
    EXPECT_EQ(m_List.GetSelected(), 7);
    EXPECT_FLOAT_EQ(m_List.GetTargetScroll(), 8 * 30.0f - 90.0f);
}

TEST_F(ListTest, TheStartRowComesFromTheIndexValueOrTheEnd)
{
    AddPlainRows(8);
    AddValue("Test.Chosen", "5");
    m_Descriptor->m_IndexID = XString("Test.Chosen");
    Make();
    EXPECT_EQ(m_List.GetSelected(), 5);
    ZNFE_ListControlEntity scrolled;
    ZefPtr<ZNFE_ListControlDesc> descriptor = ListTestRecord<ZNFE_ListControlDesc>();
    descriptor->m_GameDataId = XString("Test.Rows");
    descriptor->m_Scale = XVector3{100.0f, 45.0f, 1.0f};
    descriptor->m_AutoScroll = true;
    descriptor->m_BorderSize = 60.0f;
    scrolled.SetDescription(descriptor.Get());
    scrolled.Initialise(0);
    EXPECT_FLOAT_EQ(descriptor->m_Scale.y, 60.0f); // never smaller than its border
    EXPECT_FLOAT_EQ(scrolled.GetScroll(), 8 * 30.0f - 120.0f);
    scrolled.Shutdown();
}

TEST_F(ListTest, LoopingListRunsOnlyWhenItsRowsAreTallerThanTheWindow)
{
    // The window shows 90 pixels: rows are compared with it by their heights, not their number.
    struct LoopCase
    {
        int Rows;
        float Height;
        bool Runs;
    };
    const LoopCase cases[] = {{5, 30.0f, true}, {2, 30.0f, false}, {3, 30.0f, false}, {4, 25.0f, true}};
    for (const LoopCase& c : cases) {
        m_Contents = ListTestRecord<ZNFE_ListBoxContents>();
        for (int i = 0; i < c.Rows; ++i)
            (void)m_Contents->m_Rows.Append(ListTestRow(std::to_string(i).c_str(), c.Height).Get());
        m_Descriptor->m_LoopContents = 0.05f;
        ASSERT_EQ(m_Data->Reset(), S_OK);
        ZNFE_ListControlEntity list;
        AddValue<XContainer*>("Test.Rows", m_Contents.Get());
        list.SetDescription(m_Descriptor.Get());
        list.BindData();
        list.Initialise(0);
        const float start = list.GetScroll();
        // Past the wait before a list starts running.
        for (uint32_t t = 100; t <= 3000; t += 100)
            list.Advance(t);
        EXPECT_EQ(list.GetScroll() > start, c.Runs) << c.Rows << " rows of " << c.Height;
        list.Shutdown();
    }
}

TEST_F(ListTest, HostileContentsStayCalm)
{
    // A missing value: the item says so and has no rows.
    {
        ZNFE_ListControlEntity list;
        ZefPtr<ZNFE_ListControlDesc> descriptor = ListTestRecord<ZNFE_ListControlDesc>();
        descriptor->m_GameDataId = XString("No.Such.List");
        list.SetDescription(descriptor.Get());
        list.Initialise(0);
        EXPECT_EQ(list.GetErrorText(), "ERROR: Could not get game data 'No.Such.List'");
        EXPECT_EQ(list.GetElements()->GetRowCount(), 0);
    }
    // Rows without height (or with no number for one) that loop: the window never fills, the
    // layout still ends.
    AddRows({ListTestRow("a", 0.0f), ListTestRow("b", -5.0f), ListTestRow("c", std::nanf(""))});
    (void)m_Contents->m_Rows.Append(nullptr);
    m_Descriptor->m_LoopContents = 1.0f;
    Make();
    EXPECT_LE(m_List.GetElements()->GetRows().size(), size_t(ZNFE_ListBoxElementsEntity::kMostPlacedRows));
    m_List.Advance(2000);
    m_List.Advance(4000);
    // Row numbers from a message are only looked up.
    for (const char* row : {"99999999999999", "-5", "abc", "3"}) {
        TwoTextMessage message(uint16_t(ZNFindMessageId("ZNMsg.HighlightListItem")), "Rows", row);
        m_List.OnHighlightListItem(&message);
        EXPECT_GE(m_List.GetSelected(), -1) << row;
        EXPECT_LT(m_List.GetSelected(), 4) << row;
    }
}

} // namespace

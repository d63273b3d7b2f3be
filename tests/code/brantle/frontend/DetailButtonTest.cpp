// Detail buttons: one row of a list in the item's place, as high as that row, chosen like a
// button; a decorative row cannot be hit, and an Index past the rows shows and runs nothing.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_ControlItemDescs.h"
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/frontend/ZNFE_DetailButtonEntity.h"
#include "engine/kernel/tasks/TaskMessage.h"

#include <gtest/gtest.h>

namespace {

// The cast from CreateInstance is unchecked, so Record must have its own sClass; one inherited
// from a base would create a base object under the wrong type.
template <class Record> ZefPtr<Record> DetailTestRecord()
{
    return ZefPtr<Record>(static_cast<Record*>(Record::sClass.CreateInstance()));
}

// SetUp publishes three rows under "Test.Detail", Make builds a button that finds them by that id,
// and Offer sends it input by name while the noter counts what the rows send.
class DetailButtonTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        RegisterVocabulary();
        m_Noter = Noter({"ZNMsg.KillPopUp"});
        ZefPtr<ZNFE_ListBoxContents> contents = DetailTestRecord<ZNFE_ListBoxContents>();
        for (int i = 0; i < 3; ++i) {
            ZefPtr<ZNFE_ListBoxRows> row = DetailTestRecord<ZNFE_ListBoxRows>();
            row->m_RowHeight = 40.0f;
            row->m_Decorative = i == 1;
            // All three rows carry the same message, so a count of zero means that no row ran,
            // whichever index was asked for.
            XString* actions = row->m_Messages_Selected.Edit(1);
            actions[0] = XString("ZNMsg.KillPopUp");
            ZefPtr<ZNFE_StringColumns> cell = DetailTestRecord<ZNFE_StringColumns>();
            cell->m_Text = XString("row");
            (void)row->m_Columns.Append(cell.Get());
            (void)contents->m_Rows.Append(row.Get());
        }
        AddValue<XContainer*>("Test.Detail", contents.Get());
    }
    // The index goes in unchecked, so a test can ask for a row that does not exist. The
    // description is set before Initialise, and the caller ends with Shutdown.
    void Make(ZNFE_DetailButtonEntity& button, int32_t index)
    {
        ZefPtr<ZNFE_ListDetailDesc> descriptor = DetailTestRecord<ZNFE_ListDetailDesc>();
        descriptor->m_ListDataId = XString("Test.Detail");
        descriptor->m_Index = index;
        // The y scale of 10 differs from half the row height, 40 / 2 = 20, so the height check
        // shows which of the two the button uses.
        descriptor->m_Scale = XVector3{100.0f, 10.0f, 1.0f};
        button.SetDescription(descriptor.Get());
        button.Initialise();
    }
    // Returns HandleInput's own result: 1 from a button that is not highlighted, 0 from a
    // highlighted one, even when it has no row to run.
    int32_t Offer(ZNFE_DetailButtonEntity& button, const char* name)
    {
        TaskMessage message{uint16_t(ZNFindMessageId(name))};
        return button.HandleInput(&message);
    }
    MessageNoter* m_Noter = nullptr;
};

TEST_F(DetailButtonTest, TheRowSetsTheHeightAndRunsItsSelection)
{
    ZNFE_DetailButtonEntity button;
    Make(button, 2);
    EXPECT_FLOAT_EQ(button.GetHalfHeight(), 20.0f);
    EXPECT_TRUE(button.HitTest(0.0f, 19.0f));
    EXPECT_FALSE(button.HitTest(0.0f, 21.0f));
    // One row element is built, not three, and it keeps its list index of 2 rather than 0.
    ASSERT_EQ(button.GetElements()->GetRows().size(), 1u);
    EXPECT_EQ(button.GetElements()->GetRows()[0]->GetIndex(), 2);
    EXPECT_EQ(Offer(button, "Input.Menu.Select"), 1); // not highlighted
    (void)button.SetHighlighted(true);
    EXPECT_TRUE(button.GetElements()->GetRows()[0]->IsHighlighted());
    EXPECT_EQ(Offer(button, "Input.Menu.Select"), 0);
    // The count covers both offers, so the one made before highlighting sent nothing.
    EXPECT_EQ(m_Noter->Count("ZNMsg.KillPopUp"), 1u);
    button.Shutdown();
}

TEST_F(DetailButtonTest, ADecorativeOrMissingRowGivesNothingToHit)
{
    ZNFE_DetailButtonEntity decorative;
    Make(decorative, 1);
    EXPECT_FALSE(decorative.HitTest(0.0f, 0.0f));
    decorative.Shutdown();
    // With three rows, 7 lies past the end and -3 before the start.
    for (const int32_t index : {7, -3}) {
        ZNFE_DetailButtonEntity button;
        Make(button, index);
        EXPECT_FALSE(button.HitTest(0.0f, 0.0f)) << index;
        EXPECT_EQ(button.GetElements(), nullptr) << index;
        (void)button.SetHighlighted(true);
        // The result is 0 as for a real selection, so only the message count shows that nothing
        // ran.
        EXPECT_EQ(Offer(button, "Input.Menu.Select"), 0) << index;
        EXPECT_EQ(m_Noter->Count("ZNMsg.KillPopUp"), 0u) << index;
        button.Shutdown();
    }
}

} // namespace

// The menu's task as FrontEndService makes it: the tree is built on initialisation, the menu hears
// the common message set (and only a live root menu on the top layer acts), items added by
// message start like the rest, a menu that went out leaves the task tree on its next update, and on
// a display the menu's graphic draws its items where they answer the pointer.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/frontend/ZNFE_ControlItemDescs.h"
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/data/frontend/ZNFE_MenuDescription.h"
#include "code/brantle/data/frontend/ZNFE_TextItemDescs.h"
#include "code/brantle/flow/FrontEndService.h"
#include "code/brantle/frontend/ZNFE_ActionMessage.h"
#include "code/brantle/frontend/ZNFE_BorderResources.h"
#include "code/brantle/frontend/ZNFE_MenuTask.h"
#include "engine/resources/descriptors/XBitmapDescriptor.h"

#include <gtest/gtest.h>

#include <string>

namespace {

template <class Record> ZefPtr<Record> MenuTaskRecord(const char* name)
{
    ZefPtr<Record> record(static_cast<Record*>(Record::sClass.CreateInstance()));
    record->m_ItemName = XString(name);
    return record;
}

void MenuTaskList(MFieldArray<XString>& list, const char* action)
{
    *list.Edit(1) = XString(action);
}

class MenuTaskTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        RegisterVocabulary();
        m_Noter = Noter({"ZNMsg.KillPopUp", "ZNMsg.KillAllPopUp"});
    }
    void TearDown() override
    {
        FrontEndService::SetCurrentPopUpLayer(0);
        FlowTest::TearDown();
    }
    MessageNoter* m_Noter = nullptr;
};

TEST_F(MenuTaskTest, ATaskCarriesItsMenuFromBuildToRemoval)
{
    ZefPtr<ZNFE_MenuDescription> menu = MenuTaskRecord<ZNFE_MenuDescription>("Main");
    MenuTaskList(menu->m_Messages_CancelPressed, "ZNMsg.KillPopUp");
    menu->m_DefaultSelectedItem = XString("Play");
    ZefPtr<ZNFE_MenuButtonDesc> play = MenuTaskRecord<ZNFE_MenuButtonDesc>("Play");
    MenuTaskList(play->m_Messages_Selected, "ZNMsg.KillAllPopUp");
    ZefPtr<ZNFE_TitleControlDesc> title = MenuTaskRecord<ZNFE_TitleControlDesc>("Title");
    ZefPtr<ZNFE_ListControlDesc> list = MenuTaskRecord<ZNFE_ListControlDesc>("List");
    ZefPtr<ZNFE_TextBoxDesc> extra = MenuTaskRecord<ZNFE_TextBoxDesc>("Extra");
    ASSERT_EQ(menu->m_ChildrenItems.Append(play.Get()), S_OK);
    ASSERT_EQ(menu->m_ChildrenItems.Append(title.Get()), S_OK);
    ASSERT_EQ(menu->m_ChildrenItems.Append(list.Get()), S_OK);
    AddValue("M.Extra", static_cast<XContainer*>(extra.Get()));

    ZefPtr<ZNFE_MenuTask> task(static_cast<ZNFE_MenuTask*>(ZNFE_MenuTask::sClass.CreateInstance()));
    task->SetPopUpLayer(0);
    ASSERT_EQ(task->InitFromDescription(menu.Get()), S_OK);
    EXPECT_NE(task->InitFromDescription(nullptr), S_OK);
    task->SetMenuName("Main");
    const TaskId id = m_Tasks->AddTask(task.Get());
    ASSERT_NE(id, kNoTask);
    EXPECT_EQ(task->GetItemCount(), 3u);
    EXPECT_TRUE(task->GetMenu().FindItem("List")->IsA("ZNFE_ListControlEntity"));
    Pass(16);
    ASSERT_NE(task->GetMenu().GetFocus(), nullptr);
    EXPECT_STREQ(task->GetMenu().GetFocus()->GetItemName(), "Play");

    // The player's keys, as the input service broadcasts them.
    EXPECT_TRUE(ZNFE_PostActionMessage("Input.Menu.Select"));
    EXPECT_EQ(m_Noter->Count("ZNMsg.KillAllPopUp"), 1u);
    FrontEndService::SetCurrentPopUpLayer(1);
    EXPECT_TRUE(ZNFE_PostActionMessage("Input.Menu.Select"));
    EXPECT_EQ(m_Noter->Count("ZNMsg.KillAllPopUp"), 1u);
    FrontEndService::SetCurrentPopUpLayer(0);
    EXPECT_TRUE(ZNFE_PostActionMessage("ZNMsg.AddItem^M.Extra^Title"));
    EXPECT_EQ(task->GetItemCount(), 4u);
    EXPECT_EQ(task->GetMenu().FindItem("Extra")->GetParent(), task->GetMenu().FindItem("Title"));

    EXPECT_TRUE(ZNFE_PostActionMessage("FE.KillMenu"));
    Pass(16);
    EXPECT_EQ(m_Tasks->GetTask(id), nullptr);
}

} // namespace

namespace {

class MenuTaskPictureTest : public MenuTaskTest
{
};

TEST_F(MenuTaskPictureTest, AMenuOnADisplayDrawsItsButtonsWhereTheyAnswerThePointer)
{
    LoadLoadingSection();
    uint32_t bitmaps = 0;
    const ZefBitmapResourceRow* rows = ZNFE_GetBorderBitmapRows(&bitmaps);
    for (uint32_t i = 0; i < bitmaps; ++i)
        WriteTga(rows[i].ImageFile, 256, 256);
    // The sections hold more of the game than this test has files for: what loads is drawn.
    (void)Resources()->LoadSection(46);
    (void)Resources()->LoadSection(2);
    AddValue("M.Play", "Play");

    ZefPtr<ZNFE_MenuDescription> menu = MenuTaskRecord<ZNFE_MenuDescription>("Main");
    menu->m_DefaultSelectedItem = XString("Play");
    menu->m_BorderType = kMT_PaperNormalBorder;
    ZefPtr<ZNFE_MenuButtonDesc> play = MenuTaskRecord<ZNFE_MenuButtonDesc>("Play");
    play->m_ResourceName = XString("M.Play");
    play->m_Position = XVector3{100.0f, -40.0f, 0.0f};
    play->m_Scale = XVector3{60.0f, 20.0f, 1.0f};
    play->m_SquareButton = true;
    MenuTaskList(play->m_Messages_Selected, "ZNMsg.KillAllPopUp");
    ASSERT_EQ(menu->m_ChildrenItems.Append(play.Get()), S_OK);
    // A team flag is an item of its own, whose frame the menu draws.
    ZefPtr<ZNFE_FlagObjectDesc> flag = MenuTaskRecord<ZNFE_FlagObjectDesc>("Flag");
    flag->m_Position = XVector3{-100.0f, 40.0f, 0.0f};
    ASSERT_EQ(menu->m_ChildrenItems.Append(flag.Get()), S_OK);

    ZefPtr<ZNFE_MenuTask> task(static_cast<ZNFE_MenuTask*>(ZNFE_MenuTask::sClass.CreateInstance()));
    task->SetPopUpLayer(0);
    ASSERT_EQ(task->InitFromDescription(menu.Get()), S_OK);
    ASSERT_NE(m_Tasks->AddTask(task.Get()), kNoTask);
    Pass(16);
    ASSERT_NE(task->GetGraphic(), nullptr);
    EXPECT_EQ(task->GetGraphic()->GetPictureCount(), 3u); // the paper, the button and the flag's frame
    ZNFE_BaseItem* shown = task->GetMenu().FindItem("Flag");
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->IsA("ZNFE_FlagObjectEntity"));
    EXPECT_TRUE(shown->HitTest(-100.0f, 40.0f));
    // The button was told where it is drawn: the pointer finds it there.
    ZNFE_BaseItem* button = task->GetMenu().FindItem("Play");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->HitTest(100.0f, -40.0f));
    EXPECT_FALSE(button->HitTest(0.0f, 0.0f));
    Pass(32);
}

} // namespace

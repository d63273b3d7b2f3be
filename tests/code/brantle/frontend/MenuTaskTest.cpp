// The menu's task as FrontEndService makes it: the tree is built on initialisation, the menu hears
// the common message set (and only a live root menu on the top layer acts), items added by
// message start like the rest, a menu that went out leaves the task tree on its next update, and on
// a display the menu's graphic draws its items where they answer the pointer.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_ControlItemDescs.h"
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/data/frontend/ZNFE_MenuDescription.h"
#include "code/brantle/data/frontend/ZNFE_TextItemDescs.h"
#include "code/brantle/flow/FrontEndService.h"
#include "code/brantle/frontend/ZNFE_ActionMessage.h"
#include "code/brantle/frontend/ZNFE_BorderResources.h"
#include "code/brantle/frontend/ZNFE_MenuTask.h"
#include "code/brantle/frontend/ZNFE_SoftwareKeyboardEntity.h"
#include "engine/resources/descriptors/XBitmapDescriptor.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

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

// The keyboard's pop-up as a text entry box opens it: the keyboard starts with the menu, takes the
// menu keys, writes the text on accept and closes its pop-up.
TEST_F(MenuTaskTest, TheOnScreenKeyboardStartsWithItsMenuAndTypesWithTheMenuKeys)
{
    AddValue("FETXT.SK.Full", "aA:bB:cC:  :");
    AddValue("Keys.Title", "Team /*Keys.Who*/");
    AddValue("Keys.Who", "name");
    AddValue("Keys.Name", "");
    for (const auto& [name, text] :
         {std::pair{"KEY.PS2.SQUARE", "Del"}, std::pair{"FETXT.KeyName211", "Delete"},
          std::pair{"KEY.PS2.LEFT.SHOULDER.1", "Caps Lock"}, std::pair{"FETXT.Cancel", "Cancel"},
          std::pair{"KEY.PS2.CIRCLE", "Tab"}, std::pair{"FETXT.Accept", "Accept"}})
        AddValue(name, text);
    ZefPtr<ZNFE_SoftwareKeyBoardData> data(
        static_cast<ZNFE_SoftwareKeyBoardData*>(ZNFE_SoftwareKeyBoardData::sClass.CreateInstance()));
    data->m_TextGameDataId = XString("Keys.Name");
    data->m_SoftwareKeyboardTitleID = XString("Keys.Title");
    AddValue("Keys.Template", static_cast<XContainer*>(data.Get()));

    ZefPtr<ZNFE_MenuDescription> menu = MenuTaskRecord<ZNFE_MenuDescription>("SoftwareKeyboard");
    menu->m_DefaultSelectedItem = XString("Keyboard");
    ZefPtr<ZNFE_SoftwareKeyBoardDesc> keys = MenuTaskRecord<ZNFE_SoftwareKeyBoardDesc>("Keyboard");
    keys->m_SoftwareKeyBoardDataID = XString("Keys.Template");
    MenuTaskList(keys->m_Messages_FinishedUsing, "ZNMsg.KillPopUp");
    ASSERT_EQ(menu->m_ChildrenItems.Append(keys.Get()), S_OK);
    ZefPtr<ZNFE_MenuTask> task(static_cast<ZNFE_MenuTask*>(ZNFE_MenuTask::sClass.CreateInstance()));
    task->SetPopUpLayer(0);
    ASSERT_EQ(task->InitFromDescription(menu.Get()), S_OK);
    ASSERT_NE(m_Tasks->AddTask(task.Get()), kNoTask);
    Pass(16);

    auto* keyboard = dynamic_cast<ZNFE_SoftwareKeyboardEntity*>(task->GetMenu().FindItem("Keyboard"));
    ASSERT_NE(keyboard, nullptr);
    EXPECT_TRUE(keyboard->IsActive()) << "a keyboard that never started draws nothing";
    EXPECT_EQ(keyboard->GetTitle(), "Team name");
    const std::vector<ZNFE_KeyboardHelp> help = keyboard->GetHelp();
    ASSERT_EQ(help.size(), 4u);
    EXPECT_EQ(help[0].Key, "Del");
    EXPECT_EQ(help[1].Action, ""); // no text for the caps key's action: only its key is shown
    EXPECT_EQ(help[3].Action, "Accept");
    ASSERT_EQ(task->GetMenu().GetFocus(), keyboard);
    // Right to "b" and type it (a capital: the text was empty), then left to "a" in lower case.
    for (const char* key : {"Input.Menu.Right", "Input.Menu.Select", "Input.Menu.Left", "Input.Menu.Select"})
        EXPECT_TRUE(ZNFE_PostActionMessage(key)) << key;
    EXPECT_EQ(keyboard->GetText(), "Ba");
    EXPECT_EQ(keyboard->GetRowKeys(false).size(), 5u); // the blank came with the first character
    EXPECT_TRUE(ZNFE_PostActionMessage("Input.Menu.Caps"));
    EXPECT_TRUE(keyboard->IsCaps());
    EXPECT_TRUE(ZNFE_PostActionMessage("Input.Menu.Delete"));
    EXPECT_EQ(keyboard->GetText(), "B");
    EXPECT_TRUE(ZNFE_PostActionMessage("Input.Menu.AcceptKeys"));
    const char* written = nullptr;
    ASSERT_EQ(ZNGetDataString("Keys.Name", &written), S_OK);
    EXPECT_STREQ(written, "B");
    EXPECT_EQ(m_Noter->Count("ZNMsg.KillPopUp"), 1u);
    EXPECT_FALSE(keyboard->IsActive());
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

// On a display the keyboard draws its paper, title, text, rows and help with the menu font while
// it is typed on and after it finished.
TEST_F(MenuTaskPictureTest, TheOnScreenKeyboardIsDrawnOnADisplay)
{
    LoadLoadingSection();
    uint32_t bitmaps = 0;
    const ZefBitmapResourceRow* rows = ZNFE_GetBorderBitmapRows(&bitmaps);
    for (uint32_t i = 0; i < bitmaps; ++i)
        WriteTga(rows[i].ImageFile, 256, 256);
    (void)Resources()->LoadSection(46); // as above
    (void)Resources()->LoadSection(2);
    AddValue("FETXT.SK.Full", "aA\xC3\xA0\xC3\x80:bB:  :");
    AddValue("Keys.Title", "Name");
    AddValue("Keys.Name", "");
    for (const char* name : {"KEY.PS2.SQUARE", "FETXT.KeyName211", "KEY.PS2.CIRCLE", "FETXT.Accept"})
        AddValue(name, name);
    ZefPtr<ZNFE_SoftwareKeyBoardData> data(
        static_cast<ZNFE_SoftwareKeyBoardData*>(ZNFE_SoftwareKeyBoardData::sClass.CreateInstance()));
    data->m_TextGameDataId = XString("Keys.Name");
    data->m_SoftwareKeyboardTitleID = XString("Keys.Title");
    AddValue("Keys.Template", static_cast<XContainer*>(data.Get()));
    ZefPtr<ZNFE_MenuDescription> menu = MenuTaskRecord<ZNFE_MenuDescription>("SoftwareKeyboard");
    menu->m_DefaultSelectedItem = XString("Keyboard");
    ZefPtr<ZNFE_SoftwareKeyBoardDesc> keys = MenuTaskRecord<ZNFE_SoftwareKeyBoardDesc>("Keyboard");
    keys->m_SoftwareKeyBoardDataID = XString("Keys.Template");
    ASSERT_EQ(menu->m_ChildrenItems.Append(keys.Get()), S_OK);

    ZefPtr<ZNFE_MenuTask> task(static_cast<ZNFE_MenuTask*>(ZNFE_MenuTask::sClass.CreateInstance()));
    task->SetPopUpLayer(0);
    ASSERT_EQ(task->InitFromDescription(menu.Get()), S_OK);
    ASSERT_NE(m_Tasks->AddTask(task.Get()), kNoTask);
    Pass(16);
    ASSERT_NE(task->GetGraphic(), nullptr);
    EXPECT_EQ(task->GetGraphic()->GetPictureCount(), 2u); // the menu and the keyboard
    auto* keyboard = dynamic_cast<ZNFE_SoftwareKeyboardEntity*>(task->GetMenu().FindItem("Keyboard"));
    ASSERT_NE(keyboard, nullptr);
    EXPECT_TRUE(keyboard->IsActive());
    EXPECT_TRUE(keyboard->HasVariantRow());
    for (const char* key : {"Input.Menu.Down", "Input.Menu.Select", "Input.Menu.Up", "Input.Menu.Right"})
        EXPECT_TRUE(ZNFE_PostActionMessage(key)) << key;
    Pass(16);
    EXPECT_EQ(keyboard->GetText(), "\xC3\x80");
    EXPECT_TRUE(ZNFE_PostActionMessage("Input.Menu.AcceptKeys"));
    Pass(16);
    EXPECT_FALSE(keyboard->IsActive());
}

} // namespace

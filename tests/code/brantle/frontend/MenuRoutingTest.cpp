// The menu and its input routing: only a shown root menu on the top pop-up layer acts, only its
// usable focused item is offered a message, and the menu applies its defaults (navigation by
// name, accept and cancel lists) when the item lets it; selections wait for the menu's arrival,
// and the action lists are posted once at their marked moments.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_ControlItemDescs.h"
#include "code/brantle/data/frontend/ZNFE_GribDescs.h"
#include "code/brantle/data/frontend/ZNFE_MenuDescription.h"
#include "code/brantle/data/frontend/ZNFE_TextItemDescs.h"
#include "code/brantle/data/shared/TwoTextMessage.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/flow/FrontEndService.h"
#include "code/brantle/frontend/ZNFE_InterestCameraEntity.h"
#include "code/brantle/frontend/ZNFE_MenuEntity.h"
#include "code/brantle/frontend/ZNFE_MenuGraphic.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/runtime/system/ZefTimer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

// A navigable item with a square hit area of half-size 1 around (X, Y) that consumes the
// messages named in Consumes and notes every message it is offered.
class MenuRoutingItem : public ZNFE_BaseNavItem
{
public:
    bool HitTest(float x, float y) const override
    {
        const float corners[4][2] = {{X - 1, Y + 1}, {X + 1, Y + 1}, {X + 1, Y - 1}, {X - 1, Y - 1}};
        return ZNFE_HitTestCorners(corners, x, y);
    }
    bool IsShown() const override { return Arriving; }
    int32_t HandleInput(const TaskMessage* message) override
    {
        const char* name = ZNFE_MenuMessageName(ZNFE_ClassifyMenuMessage(message));
        Offered.push_back(name != nullptr ? name : "?");
        for (const std::string& consumed : Consumes)
            if (name != nullptr && consumed == name)
                return 0;
        return 1;
    }
    void OnRemoved() override { Removed = true; }

    float X = 0;
    float Y = 0;
    bool Arriving = false;
    bool Removed = false;
    std::vector<std::string> Consumes;
    std::vector<std::string> Offered;
};

class MenuRoutingMenu : public ZNFE_MenuEntity
{
public:
    bool IsShown() const override { return Arriving; }
    void OnRemoved() override { Removed = true; }
    bool Arriving = false;
    bool Removed = false;
};

class MenuRoutingFactory : public ZNFE_ItemFactory
{
public:
    ZNFE_BaseItem* CreateItem(ZNFE_BaseItemDesc* descriptor, const char*) override
    {
        m_Items.push_back(std::make_unique<MenuRoutingItem>());
        m_Items.back()->SetDescription(descriptor);
        m_Items.back()->BindData();
        return m_Items.back().get();
    }
    std::vector<std::unique_ptr<MenuRoutingItem>> m_Items;
};

ZefPtr<ZNFE_MenuButtonDesc> MenuRoutingButton(const char* name, const char* right = "", const char* enable = "")
{
    ZefPtr<ZNFE_MenuButtonDesc> button(static_cast<ZNFE_MenuButtonDesc*>(ZNFE_MenuButtonDesc::sClass.CreateInstance()));
    button->m_ItemName = XString(name);
    button->m_Navigate_Right = XString(right);
    button->m_EnableId = XString(enable);
    return button;
}

void MenuRoutingList(MFieldArray<XString>& list, std::initializer_list<const char*> actions)
{
    XString* texts = list.Edit(uint32_t(actions.size()));
    for (const char* action : actions)
        *texts++ = XString(action);
}

class MenuRoutingTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        RegisterVocabulary();
        AddValue("R.Off", int32_t(0));
        AddValue("R.Pick", "B");
        m_Noter = Noter({"ZNMsg.CreatePopUp", "ZNMsg.KillPopUp", "ZNMsg.KillAllPopUp", "ZNMsg.KillPopUpNamed"});
        m_Description = ZefPtr<ZNFE_MenuDescription>(
            static_cast<ZNFE_MenuDescription*>(ZNFE_MenuDescription::sClass.CreateInstance()));
        m_Description->m_ItemName = XString("Menu");
        MenuRoutingList(m_Description->m_Messages_AcceptPressed, {"ZNMsg.CreatePopUp$Accept"});
        MenuRoutingList(m_Description->m_Messages_CancelPressed, {"ZNMsg.KillPopUp"});
        for (const auto& button :
             {MenuRoutingButton("A", "B"), MenuRoutingButton("B", "Nowhere"), MenuRoutingButton("Off", "A", "R.Off")})
            (void)m_Description->m_ChildrenItems.Append(button.Get());
    }
    void TearDown() override
    {
        FrontEndService::SetCurrentPopUpLayer(0);
        m_Menu.reset();
        m_Factory.m_Items.clear();
        FlowTest::TearDown();
    }
    // Builds the menu as its task does, then lets it arrive.
    void Build(bool arrive = true)
    {
        m_Menu = std::make_unique<MenuRoutingMenu>();
        m_Menu->SetDescription(m_Description.Get());
        m_Menu->SetMenuName("Menu");
        m_Menu->SetItemFactory(&m_Factory);
        m_Menu->BindData();
        (void)m_Menu->CreateChildren(m_Factory);
        m_Menu->Initialise();
        m_Menu->PostAfterDisplayed(0);
        float x = 0;
        for (auto& item : m_Factory.m_Items) {
            item->X = x;
            x += 10;
        }
        if (arrive)
            m_Menu->Update(0);
    }
    MenuRoutingItem* Item(const char* name) { return static_cast<MenuRoutingItem*>(m_Menu->FindItem(name)); }
    int32_t Send(const char* name, const char* text = nullptr)
    {
        const int32_t id = ZNFindMessageId(name);
        EXPECT_NE(id, -1) << name;
        if (text == nullptr) {
            TaskMessage message{uint16_t(id)};
            return m_Menu->HandleMenuMessage(&message);
        }
        PointerMessage message(uint16_t(id), reinterpret_cast<uintptr_t>(text));
        return m_Menu->HandleMenuMessage(&message);
    }
    int32_t Mouse(const char* name, float x, float y)
    {
        TwoFloatMessage message(uint16_t(ZNFindMessageId(name)), x, y);
        return m_Menu->HandleMenuMessage(&message);
    }
    const char* FocusName() const { return m_Menu->GetFocus() != nullptr ? m_Menu->GetFocus()->GetItemName() : ""; }

    MessageNoter* m_Noter = nullptr;
    ZefPtr<ZNFE_MenuDescription> m_Description;
    MenuRoutingFactory m_Factory;
    std::unique_ptr<MenuRoutingMenu> m_Menu;
};

TEST_F(MenuRoutingTest, KeysReachTheFocusedItemOrTheMenuDefaults)
{
    Build();
    // Without focus: accept and cancel lists, arrows unused.
    EXPECT_EQ(Send("Input.Menu.Right"), 1);
    EXPECT_EQ(Send("Input.Menu.Cancel"), 0);
    EXPECT_EQ(m_Noter->m_Heard, std::vector<std::string>{"ZNMsg.KillPopUp"});
    m_Noter->m_Heard.clear();

    ASSERT_TRUE(m_Menu->SelectItemByName("A", false));
    MenuRoutingItem* a = Item("A");
    EXPECT_TRUE(a->IsHighlighted());
    struct KeyCase
    {
        const char* Message;
        const char* Consumes; // what A consumes, or null
        int32_t Result;
        const char* Focus;
        size_t Accepts;
    };
    const KeyCase cases[] = {
        {"Input.Menu.Select", "Input.Menu.Select", 0, "A", 0}, // the item used it: no accept list
        {"Input.Menu.Select", nullptr, 0, "A", 1},             // it did not: the accept list too
        {"Input.PageUp", nullptr, 1, "A", 0},
        {"Input.PageUp", "Input.PageUp", 0, "A", 0},
        {"Input.Menu.Right", "Input.Menu.Right", 0, "A", 0}, // a list moving its row
        {"Input.Menu.Right", nullptr, 0, "B", 0},            // A names B on its right
        {"Input.Menu.Right", nullptr, 1, "B", 0},            // B names no item: focus stays
        {"Input.Menu.Left", nullptr, 1, "B", 0},             // no name at all
    };
    for (const KeyCase& c : cases) {
        for (auto& item : m_Factory.m_Items)
            item->Consumes = c.Consumes != nullptr ? std::vector<std::string>{c.Consumes} : std::vector<std::string>{};
        m_Noter->m_Heard.clear();
        EXPECT_EQ(Send(c.Message), c.Result) << c.Message;
        EXPECT_STREQ(FocusName(), c.Focus) << c.Message;
        EXPECT_EQ(m_Noter->Count("ZNMsg.CreatePopUp"), c.Accepts) << c.Message;
    }
    EXPECT_FALSE(a->IsHighlighted());
    EXPECT_TRUE(Item("B")->IsHighlighted());

    // A pop-up above silences the menu; closing it brings the keys back.
    m_Noter->m_Heard.clear();
    FrontEndService::SetCurrentPopUpLayer(1);
    EXPECT_EQ(Send("Input.Menu.Select"), 1);
    EXPECT_TRUE(m_Noter->m_Heard.empty());
    FrontEndService::SetCurrentPopUpLayer(0);
    EXPECT_EQ(Send("Input.Menu.Select"), 0);
    EXPECT_EQ(m_Noter->Count("ZNMsg.CreatePopUp"), 1u);

    // Stopped input survives until started again.
    EXPECT_EQ(Send("Input.Stop"), 0);
    EXPECT_EQ(Send("Input.Menu.Cancel"), 1);
    EXPECT_EQ(Send("Input.Start"), 0);
    EXPECT_EQ(Send("Input.Menu.Cancel"), 0);

    // While the application is busy only selections get through.
    AddValue("FE.Busy", int32_t(1));
    m_Noter->m_Heard.clear();
    EXPECT_EQ(Send("Input.Menu.Cancel"), 1);
    EXPECT_TRUE(m_Noter->m_Heard.empty());
    EXPECT_EQ(Send("ZNMsg.SelectItem", "A"), 0);
    EXPECT_STREQ(FocusName(), "A");
}

TEST_F(MenuRoutingTest, ADisabledFocusStillNavigatesButIsNotOffered)
{
    Build();
    ASSERT_TRUE(m_Menu->SelectItemByName("Off", false));
    MenuRoutingItem* off = Item("Off");
    EXPECT_FALSE(off->IsEnabled());
    EXPECT_EQ(Send("Input.Menu.Select"), 0); // the accept list, not the item
    EXPECT_TRUE(off->Offered.empty());
    EXPECT_EQ(Send("Input.Menu.Right"), 0);
    EXPECT_STREQ(FocusName(), "A");
}

TEST_F(MenuRoutingTest, TheMouseMovesTheFocusOnlyOntoSelectableItems)
{
    Build();
    ASSERT_TRUE(m_Menu->SelectItemByName("A", false));
    struct MouseCase
    {
        float X, Y;
        const char* Focus;
        int32_t Result;
    };
    const MouseCase cases[] = {
        {0.5f, 0.5f, "A", 1},   // still over A: A is offered it (and lets it pass)
        {10.0f, 1.0f, "B", 1},  // onto B's edge
        {20.0f, 0.0f, "B", 1},  // over the disabled item: no move
        {50.0f, 50.0f, "B", 1}, // empty space: the focus stays
    };
    for (const MouseCase& c : cases) {
        EXPECT_EQ(Mouse("Input.MouseMoved", c.X, c.Y), c.Result) << c.X;
        EXPECT_STREQ(FocusName(), c.Focus) << c.X;
    }
    Item("B")->Consumes = {"Input.LeftMousePressed"};
    EXPECT_EQ(Mouse("Input.LeftMousePressed", 10.0f, 0.0f), 0);
    // A mouse message without a point is no mouse message.
    EXPECT_EQ(Send("Input.MouseMoved"), 1);
}

// The front-end camera leans after the focus: the pointer finds the item the picture shows under it,
// the lean added back to the pointer's place.
TEST_F(MenuRoutingTest, ThePointerFindsTheItemUnderItWhileTheCameraLeans)
{
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    AddValue("ZNFE.InterestPosition", static_cast<const float*>(origin));
    Build();
    ASSERT_TRUE(m_Menu->SelectItemByName("A", false));
    ZefPtr<ZNFE_InterestCameraEntity> camera(
        static_cast<ZNFE_InterestCameraEntity*>(ZNFE_InterestCameraEntity::sClass.CreateInstance()));
    ASSERT_NE(m_Tasks->AddTask(camera.Get()), kNoTask);
    ASSERT_EQ(ZNSetDataVector("ZNFE.InterestPosition", XVector3{250.0f, 0.0f, 0.0f}), S_OK);
    uint32_t now = uint32_t(ZefGetTimeMs()) + 1000000u;
    for (int i = 0; i < 60; ++i)
        camera->Advance(now += 100);
    ASSERT_FLOAT_EQ(ZNFE_GetCameraLean().x, 1.0f);
    // B stands at 10 (9 to 11); the picture shows it 1 further left.
    EXPECT_EQ(Mouse("Input.MouseMoved", 8.5f, 0.0f), 1);
    EXPECT_STREQ(FocusName(), "B");
    EXPECT_EQ(Mouse("Input.MouseMoved", -1.5f, 0.0f), 1);
    EXPECT_STREQ(FocusName(), "A");
    (void)camera->RemoveTask();
    Pass(20);
    EXPECT_EQ(ZNFE_GetCameraLean().x, 0.0f);
}

// A Grib figure is a navigable item without neighbours: focused by the pointer it would keep the
// focus from every arrow.
TEST_F(MenuRoutingTest, ThePointerPassesOverAnItemTheArrowsCouldNotLeave)
{
    ZefPtr<ZNFE_GribDesc> figure(static_cast<ZNFE_GribDesc*>(ZNFE_GribDesc::sClass.CreateInstance()));
    figure->m_ItemName = XString("Figure");
    (void)m_Description->m_ChildrenItems.Append(figure.Get());
    Build();
    ASSERT_TRUE(m_Menu->SelectItemByName("A", false));
    EXPECT_EQ(Mouse("Input.MouseMoved", 30.0f, 0.0f), 1);
    EXPECT_STREQ(FocusName(), "A");
    EXPECT_EQ(Send("Input.Menu.Right"), 0);
    EXPECT_STREQ(FocusName(), "B");
}

TEST_F(MenuRoutingTest, SelectionsWaitForTheMenuToArrive)
{
    MenuRoutingList(m_Description->m_Messages_AfterMenuDisplayed,
                    {"After", "ZNMsg.KillAllPopUp", "ZNMsg.KillPopUpNamed$x"});
    m_Description->m_DefaultSelectedItem = XString("+R.Pick");
    Build(false);
    Item("B")->Arriving = true;
    m_Menu->Update(0);
    EXPECT_FALSE(m_Menu->IsSelectionApplied());
    EXPECT_EQ(Send("ZNMsg.SelectItem", "A"), 0); // remembered, not applied
    EXPECT_EQ(Send("Input.Menu.Cancel"), 1);     // nothing else before arrival
    EXPECT_STREQ(FocusName(), "");
    EXPECT_TRUE(m_Noter->m_Heard.empty());
    Item("B")->Arriving = false;
    m_Menu->Update(0);
    EXPECT_STREQ(FocusName(), "A");
    EXPECT_EQ(m_Noter->m_Heard, (std::vector<std::string>{"ZNMsg.KillAllPopUp", "ZNMsg.KillPopUpNamed"}));
    m_Menu->Update(0);
    EXPECT_EQ(m_Noter->m_Heard.size(), 2u); // once only
    // After arrival a selection of an unknown name drops the focus.
    EXPECT_EQ(Send("ZNMsg.SelectItem", "Nowhere"), 0);
    EXPECT_STREQ(FocusName(), "");
}

TEST_F(MenuRoutingTest, TheDefaultSelectionMayComeFromADataValue)
{
    m_Description->m_DefaultSelectedItem = XString("+R.Pick");
    Build();
    EXPECT_STREQ(FocusName(), "B");
}

TEST_F(MenuRoutingTest, MenuMessagesChangeHideAndKillByName)
{
    MenuRoutingList(m_Description->m_Messages_MenuGoingAway, {"Before", "ZNMsg.KillAllPopUp"});
    Build(false);
    // Made during the change that asked for it: the change waits for the first update.
    EXPECT_EQ(Send("FE.ChangeMenu", "Other"), 0);
    EXPECT_EQ(Send("FE.KillMenu"), 0);
    EXPECT_FALSE(m_Menu->Removed);
    m_Menu->Update(0);
    EXPECT_EQ(Send("FE.ChangeMenu", "Menu"), 0);
    EXPECT_FALSE(m_Menu->Removed);

    // Hidden by name even below the top layer; a hidden menu hears no input.
    FrontEndService::SetCurrentPopUpLayer(1);
    EXPECT_EQ(Send("ZNMsg.HideMenu", "Other"), 1);
    EXPECT_TRUE(m_Menu->IsMenuShown());
    EXPECT_EQ(Send("ZNMsg.HideMenu", "Menu"), 1);
    EXPECT_FALSE(m_Menu->IsMenuShown());
    FrontEndService::SetCurrentPopUpLayer(0);
    EXPECT_EQ(Send("Input.Menu.Cancel"), 1);
    EXPECT_EQ(Send("ZNMsg.ShowMenu", "Menu"), 1); // shown, and passed on as no input
    EXPECT_TRUE(m_Menu->IsMenuShown());

    // Removing an item takes it alone.
    EXPECT_EQ(Send("ZNMsg.RemoveItem", "B"), 0);
    EXPECT_TRUE(m_Factory.m_Items[1]->Removed);
    EXPECT_EQ(m_Menu->FindItem("B"), nullptr);
    EXPECT_NE(m_Menu->FindItem("A"), nullptr);

    EXPECT_EQ(Send("FE.ChangeMenu", "Other"), 0);
    EXPECT_TRUE(m_Menu->Removed);
    EXPECT_TRUE(m_Factory.m_Items[0]->Removed);
    EXPECT_EQ(m_Noter->Count("ZNMsg.KillAllPopUp"), 1u);
    m_Menu->Shutdown();
    EXPECT_EQ(m_Noter->Count("ZNMsg.KillAllPopUp"), 1u);
}

// A pop-up under another is hidden whole: none of its items is drawn (its title would lie where the
// top one's is) until it is shown again; an item going out is not drawn either.
TEST_F(MenuRoutingTest, AHiddenMenuDrawsNoneOfItsItems)
{
    Build();
    auto drawn = [this]() {
        std::string names;
        for (const auto& item : m_Factory.m_Items)
            names += ZNFE_IsItemDrawn(item.get()) ? item->GetItemName() : std::string("-");
        return (ZNFE_IsItemDrawn(m_Menu.get()) ? "Menu:" : "-:") + names;
    };
    EXPECT_EQ(drawn(), "Menu:ABOff");
    FrontEndService::SetCurrentPopUpLayer(2);
    EXPECT_EQ(Send("ZNMsg.HideMenu", "Menu"), 1);
    EXPECT_EQ(drawn(), "-:---");
    EXPECT_EQ(Send("ZNMsg.ShowMenu", "Menu"), 1);
    EXPECT_EQ(drawn(), "Menu:ABOff");
    FrontEndService::SetCurrentPopUpLayer(0);
    EXPECT_EQ(Send("ZNMsg.RemoveItem", "B"), 0);
    EXPECT_FALSE(ZNFE_IsItemDrawn(m_Factory.m_Items[1].get()));
    EXPECT_FALSE(ZNFE_IsItemDrawn(nullptr));
}

TEST_F(MenuRoutingTest, AddedItemsComeFromDescriptorValues)
{
    Build();
    ZefPtr<ZNFE_MenuButtonDesc> extra = MenuRoutingButton("Extra");
    AddValue("R.Extra", static_cast<XContainer*>(extra.Get()));
    AddValue("R.Text", "not a descriptor");
    ErrorReportCapture errors;
    struct AddCase
    {
        const char* First;
        const char* Second;
        size_t Items;
    };
    const AddCase cases[] = {
        {"R.Extra", "A", 4}, {"R.Text", "A", 4}, {"No.Such", "A", 4}, {"R.Extra", "Nowhere", 4}, {"", "", 4},
    };
    for (const AddCase& c : cases) {
        TwoTextMessage message(uint16_t(ZNFindMessageId("ZNMsg.AddItem")), c.First, c.Second);
        EXPECT_EQ(m_Menu->HandleMenuMessage(&message), 0) << c.First;
        EXPECT_EQ(m_Factory.m_Items.size(), c.Items) << c.First;
    }
    ASSERT_NE(m_Menu->FindItem("Extra"), nullptr);
    EXPECT_EQ(m_Menu->FindItem("Extra")->GetParent(), m_Menu->FindItem("A"));
    EXPECT_EQ(errors.Occurrences("ERROR: counld not add 'R.Extra' to 'Nowhere'"), 1) << errors.Text();
}

TEST(MenuMessagesTest, MenusRegisterTheirShareOfTheCommonSet)
{
    ZNFE_MenuMessage kinds[64];
    struct InterestCase
    {
        bool Nested;
        int32_t Controller;
        size_t Count;
    };
    for (const InterestCase& c : {InterestCase{false, 16, 39}, InterestCase{false, 0, 38}, InterestCase{true, 16, 20},
                                  InterestCase{true, 255, 0}, InterestCase{false, 255, 39}})
        EXPECT_EQ(ZNFE_MenuInterests(c.Nested, c.Controller, kinds, 64), c.Count) << c.Nested << c.Controller;
    EXPECT_EQ(ZNFE_MenuInterests(false, 16, kinds, 3), 3u);
    EXPECT_STREQ(ZNFE_MenuMessageName(ZNFE_MenuMessage::HighlightListItem), "ZNMsg.HighlightListItem");
    EXPECT_EQ(ZNFE_MenuMessageName(ZNFE_MenuMessage::None), nullptr);
    EXPECT_EQ(ZNFE_ClassifyMenuMessage(nullptr), ZNFE_MenuMessage::None);
}

} // namespace

// The item that takes the focus is the front end's point of interest, where it stands on the
// screen; while a pop-up is open the point stays on the item focused below it.
TEST_F(MenuRoutingTest, TheItemInFocusIsThePointOfInterest)
{
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    AddValue("ZNFE.InterestPosition", static_cast<const float*>(origin));
    static_cast<ZNFE_MenuButtonDesc*>(m_Description->m_ChildrenItems[1])->m_Position = XVector3{40.0f, -20.0f, 0.0f};
    Build();
    ASSERT_TRUE(m_Menu->SelectItemByName("B", false));
    XVector3 at{};
    ASSERT_EQ(ZNGetDataVector("ZNFE.InterestPosition", &at), S_OK);
    EXPECT_FLOAT_EQ(at.x, 40.0f);
    EXPECT_FLOAT_EQ(at.y, -20.0f);
    FrontEndService::SetCurrentPopUpLayer(1);
    ASSERT_TRUE(m_Menu->SelectItemByName("A", false));
    ASSERT_EQ(ZNGetDataVector("ZNFE.InterestPosition", &at), S_OK);
    EXPECT_FLOAT_EQ(at.x, 40.0f);
    FrontEndService::SetCurrentPopUpLayer(0);
    ASSERT_TRUE(m_Menu->SelectItemByName("A", false));
    ASSERT_EQ(ZNGetDataVector("ZNFE.InterestPosition", &at), S_OK);
    EXPECT_FLOAT_EQ(at.x, 0.0f);
}

// The first screens of the front end as menu descriptors: the language pop-up that a first run
// shows over the main menu, the main menu with its quick match, its tips and its way out, and the
// tips pop-up (a list of the loading screen's tips); and the match's own pop-ups: the pause menu
// with its questions (quit, draw, restart) and its mission briefing, and the lists the hints show
// (the blimp view's help, how to drop a carried weapon). Items are placed in the menus' 640 x 480
// screen space; the front end's labels are the front-end language bank's, the hints' the full bank's.
#include "code/brantle/data/frontend/ZNFE_ControlItemDescs.h"
#include "code/brantle/data/frontend/ZNFE_GribDescs.h"
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/data/frontend/ZNFE_MenuDescription.h"
#include "code/brantle/data/frontend/ZNFE_TextItemDescs.h"
#include "code/brantle/data/setup/WeaponFactoryContainer.h"
#include "tools/databanks/DataBank.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

// The deepest item tree the front end builds from menu data.
constexpr int kMenuItemDepth = 32;
// The least room an auto-sized frame leaves round its items: a list's frame stands 12 outside its rows.
constexpr float kLeastMargin = 14.0f;

template <class Record> ZefPtr<Record> NewMenuItem(const char* name)
{
    ZefPtr<Record> record(static_cast<Record*>(Record::sClass.CreateInstance()));
    record->m_ItemName = XString(name);
    return record;
}

void SetMenuList(MFieldArray<XString>& list, std::initializer_list<const char*> actions)
{
    XString* at = list.Edit(uint32_t(actions.size()));
    for (const char* action : actions)
        *at++ = XString(action);
}

ZefPtr<ZNFE_BaseItemDesc> NewMenuTitle(const char* text, float y)
{
    ZefPtr<ZNFE_TitleControlDesc> title = NewMenuItem<ZNFE_TitleControlDesc>("Title");
    title->m_TextResourceID = XString(text);
    title->m_Position = XVector3{0.0f, y, 0.0f};
    title->m_Scale = XVector3{260.0f, 30.0f, 1.0f};
    return ZefPtr<ZNFE_BaseItemDesc>(title.Get());
}

ZefPtr<ZNFE_BaseItemDesc> NewMenuButton(const char* name, const char* label, float y, const char* up, const char* down,
                                        std::initializer_list<const char*> actions)
{
    ZefPtr<ZNFE_MenuButtonDesc> button = NewMenuItem<ZNFE_MenuButtonDesc>(name);
    button->m_ResourceName = XString(label);
    button->m_Position = XVector3{0.0f, y, 0.0f};
    // 48 high: buttons stacked 50 apart leave a gap between their frames.
    button->m_Scale = XVector3{130.0f, 24.0f, 1.0f};
    button->m_SquareButton = true;
    button->m_Navigate_Up = XString(up);
    button->m_Navigate_Down = XString(down);
    button->m_Audio_Activated = kAUDIO_Click;
    SetMenuList(button->m_Messages_Selected, actions);
    return ZefPtr<ZNFE_BaseItemDesc>(button.Get());
}

// A list row of one text cell showing the language text of that name; a decorative row is a
// heading nobody can choose.
ZefPtr<ZNFE_ListBoxRows> NewTextRow(const std::string& text, float height, bool decorative)
{
    ZefPtr<ZNFE_ListBoxRows> row(static_cast<ZNFE_ListBoxRows*>(ZNFE_ListBoxRows::sClass.CreateInstance()));
    row->m_RowHeight = height;
    row->m_Decorative = decorative;
    row->m_Index = XString(text.c_str());
    row->m_BorderWidthAdjust = 0.0f; // the highlight stays inside the list
    ZefPtr<ZNFE_StringTableColumns> cell(
        static_cast<ZNFE_StringTableColumns*>(ZNFE_StringTableColumns::sClass.CreateInstance()));
    cell->m_Text = XString(text.c_str());
    cell->m_FontSize = 16.0f;
    cell->m_ColourFRONT_Normal = decorative ? kGC_Header_Orange : kGC_Solid_White;
    cell->m_ColourFRONT_Highlight = kGC_TextBox_Yellow;
    (void)row->m_Columns.Append(cell.Get()); // a fresh row always takes a cell
    return row;
}

ZefPtr<ZNFE_BaseItemDesc> NewMenuList(const char* name, const char* data, float y, XVector3 scale, const char* down)
{
    ZefPtr<ZNFE_ListControlDesc> list = NewMenuItem<ZNFE_ListControlDesc>(name);
    list->m_GameDataId = XString(data);
    list->m_Position = XVector3{0.0f, y, 0.0f};
    list->m_Scale = scale;
    list->m_Navigate_Down = XString(down);
    list->m_Border_Normal = kMT_BlueListBorder;
    list->m_Border_Disabled = kMT_BlueListBorder;
    list->m_Border_Highlight = kMT_OrangeListBorder;
    return ZefPtr<ZNFE_BaseItemDesc>(list.Get());
}

// The controller pages: one row per control, its caption a button that captures a new binding
// (or toggles or steps an option) and the name of its binding beside it. The pages hold the
// controls of the places the set-up data service counts for them.
struct ControllerRow
{
    const char* Request; // the capture request, or the option's verb
    const char* Label;   // the data value that shows the binding's name or the option's value
    bool Option;
};

const ControllerRow kControllerPages[6][8] = {
    {{"Up", "FETXT.Control.Forwards", false},
     {"Down", "FETXT.Control.Backwards", false},
     {"Left", "FETXT.Control.Left", false},
     {"Right", "FETXT.Control.Right", false},
     {"Jump", "FETXT.Control.Jump", false},
     {"RollLeft", "FETXT.Control.RollLeft", false},
     {"RollRight", "FETXT.Control.RollRight", false},
     {"Backflip", "FETXT.Control.Backflip", true}},
    {{"AimUp", "FETXT.Control.AimUp", false},
     {"AimDown", "FETXT.Control.AimDown", false},
     {"AimLeft", "FETXT.Control.AimLeft", false},
     {"AimRight", "FETXT.Control.AimRight", false},
     {"Fire", "FETXT.Control.Fire", false},
     {"Fire2", "FETXT.Control.Secondry", false},
     {"Fuse", "FETXT.Control.Fuse", false},
     {"Taunt", "FETXT.Control.Taunt", false}},
    {{"LookLeft", "FETXT.Control.LookLeft", false},
     {"LookRight", "FETXT.Control.LookRight", false},
     {"LookUp", "FETXT.Control.LookUp", false},
     {"LookDown", "FETXT.Control.LookDown", false},
     {"ZoomIn", "FETXT.Control.ZoomIn", false},
     {"ZoomOut", "FETXT.Control.ZoomOut", false},
     {"LocalCam", "FETXT.Control.LocalCam", false},
     {"CenterGrib", "FETXT.Control.CenterGrib", false}},
    {{"1stPerson", "FETXT.Control.1stPerson", false},
     {"Blimp", "FETXT.Control.Blimp", false},
     {"Inventory", "FETXT.Control.Inventory", false},
     {"GribSelect", "FETXT.Control.GribSelect", false}},
    {{"MenuUp", "FETXT.Control.MenuUp", false},
     {"MenuDown", "FETXT.Control.MenuDown", false},
     {"MenuLeft", "FETXT.Control.MenuLeft", false},
     {"MenuRight", "FETXT.Control.MenuRight", false},
     {"MenuSelect", "FETXT.Control.MenuSelect", false},
     {"MenuCancel", "FETXT.Control.MenuCancel", false}},
    {{"Sensitivity", "FETXT.Control.Sensitivity", true},
     {"InvertX", "FETXT.Control.InvertX", true},
     {"InvertY", "FETXT.Control.InvertY", true},
     {"InvertYFP", "FETXT.Control.InvertYFP", true}},
};

void FillControllerMenus(Bank& bank)
{
    constexpr float kTopRow = 150.0f;
    constexpr float kRowStep = 30.0f;
    for (uint32_t page = 0; page < 6; ++page) {
        const std::string name = "ZNFE.ControlsPC" + std::to_string(page + 1);
        ZNFE_TitleControlDesc* holder = bank.AddNew<ZNFE_TitleControlDesc>(name);
        holder->m_ItemName = XString(("PC Controller Page" + std::to_string(page + 1)).c_str());
        holder->m_TextAnim = kTA_None;
        uint32_t rows = 0;
        while (rows < 8 && kControllerPages[page][rows].Request != nullptr)
            ++rows;
        for (uint32_t r = 0; r < rows; ++r) {
            const ControllerRow& row = kControllerPages[page][r];
            const std::string caption = std::string("FETXT.ControlCaption.") + row.Request;
            const std::string action = row.Option ? std::string("ZNMsg.ControllerSetup^") + row.Request + "^"
                                                  : std::string("ZNMsg.ControllerSetup^GetInput^") + row.Request;
            // Rows are named by their place, so the keys reach the rows of whichever page shows.
            const std::string item = "ControlRow" + std::to_string(r + 1);
            const std::string up = r == 0 ? std::string("Back") : "ControlRow" + std::to_string(r);
            const std::string down = r + 1 == rows ? std::string("NextPage") : "ControlRow" + std::to_string(r + 2);
            const float y = kTopRow - kRowStep * float(r);
            ZefPtr<ZNFE_BaseItemDesc> button =
                NewMenuButton(item.c_str(), caption.c_str(), y, up.c_str(), down.c_str(), {action.c_str()});
            auto* input = static_cast<ZNFE_MenuButtonDesc*>(button.Get());
            input->m_Position.x = -115.0f;
            input->m_Scale = XVector3{105.0f, 12.0f, 1.0f};
            input->m_Navigate_Right = XString("Accept");
            ZefPtr<ZNFE_TextBoxDesc> value =
                NewMenuItem<ZNFE_TextBoxDesc>(("ControlBinding" + std::to_string(r + 1)).c_str());
            value->m_TextGameDataId = XString(row.Label);
            value->m_Position = XVector3{115.0f, y, 0.0f};
            value->m_Scale = XVector3{100.0f, 11.0f, 1.0f};
            // Rows this close leave no room for the text strip's frame: the binding stands on the
            // menu's background beside its caption.
            value->m_Border_Normal = kMT_NoBorder;
            value->m_Border_Disabled = kMT_NoBorder;
            value->m_Border_Highlight = kMT_NoBorder;
            value->m_Border_Active = kMT_NoBorder;
            (void)holder->m_ChildrenItems.Append(button.Get()); // at most eight rows
            (void)holder->m_ChildrenItems.Append(value.Get());
        }
        bank.Note(name, "a page of the controller set-up, added to the controls menu by the set-up data service");
    }

    ZNFE_MenuDescription* menu = bank.AddNew<ZNFE_MenuDescription>("ZNFE.ControlsPC");
    menu->m_ItemName = XString("PC Controller Menu");
    menu->m_DefaultSelectedItem = XString("NextPage");
    SetMenuList(menu->m_Messages_AfterMenuDisplayed, {"ZNMsg.ControllerSetup^Init^"});
    SetMenuList(menu->m_Messages_CancelPressed, {"FE.PreviousMenu"});
    ZefPtr<ZNFE_TextBoxDesc> counter = NewMenuItem<ZNFE_TextBoxDesc>("PageCounter");
    counter->m_TextGameDataId = XString("ZNFE.MissionPage");
    // Its strip between the last row's and the buttons'.
    counter->m_Position = XVector3{0.0f, -113.0f, 0.0f};
    counter->m_Scale = XVector3{45.0f, 11.5f, 1.0f};
    const ZefPtr<ZNFE_BaseItemDesc> items[] = {
        NewMenuTitle("FETXT.Controls.Title", 200.0f),
        ZefPtr<ZNFE_BaseItemDesc>(counter.Get()),
        // Up from the page turns reaches the shown page's last row, whose name the page sets.
        NewMenuButton("PrevPage", "FETXT.Controls.PreviousPage", -110.0f, "+ZNFE.Controller.LastRow", "Accept",
                      {"ZNMsg.ControllerSetup^PrevPage^"}),
        NewMenuButton("NextPage", "FETXT.Controls.NextPage", -110.0f, "+ZNFE.Controller.LastRow", "Accept",
                      {"ZNMsg.ControllerSetup^NextPage^"}),
        NewMenuButton("Defaults", "FETXT.Controls.Defaults", -155.0f, "NextPage", "Back",
                      {"ZNMsg.ControllerSetup^RestoreDefault^"}),
        NewMenuButton("Accept", "FETXT.Controls.Accept", -155.0f, "NextPage", "Back",
                      {"ZNMsg.ControllerSetup^Update^", "FE.PreviousMenu"}),
        NewMenuButton("Back", "FETXT.Back", -200.0f, "Accept", "ControlRow1", {"FE.PreviousMenu"}),
    };
    const struct
    {
        uint32_t Item;
        float X;
        const char* Left;
        const char* Right;
        const char* Enable;
    } sides[] = {{2, -170.0f, "NextPage", "NextPage", "ZNFE.Controller.EnablePrev"},
                 {3, 170.0f, "PrevPage", "PrevPage", "ZNFE.Controller.EnableNext"},
                 {4, -120.0f, "Accept", "Accept", ""},
                 {5, 120.0f, "Defaults", "Defaults", "Q.Changed"}};
    for (const auto& side : sides) {
        auto* input = static_cast<ZNFE_BaseInputItemDesc*>(items[side.Item].Get());
        input->m_Position.x = side.X;
        input->m_Navigate_Left = XString(side.Left);
        input->m_Navigate_Right = XString(side.Right);
        input->m_EnableId = XString(side.Enable);
    }
    // The menu's buttons smaller than the main menu's, below the rows.
    for (uint32_t item = 2; item < std::size(items); ++item)
        static_cast<ZNFE_BaseGfxItemDesc*>(items[item].Get())->m_Scale = XVector3{90.0f, 16.0f, 1.0f};
    for (const ZefPtr<ZNFE_BaseItemDesc>& item : items)
        (void)menu->m_ChildrenItems.Append(item.Get()); // a short list
    bank.Note("ZNFE.ControlsPC", "the controls menu: six pages of bindings, the defaults, accept or back");
}

// Back from one of the pause menu's questions to the pause menu, rebuilt as the flow builds it.
const std::initializer_list<const char*> kInGameBackToPause = {"ZNMsg.KillPopUp", "FE.PopulateTable$Pause",
                                                               "ZNMsg.CreatePopUp$ZNFEP.Pause"};

// A yes-or-no question of the pause menu: "ZNFEP.<name>" over the list "ZNFEP.<name>List", no first;
// yes resumes the match and posts the ending.
void AddInGameQuestion(Bank& bank, const std::string& name, const char* title, const char* ending, const char* note)
{
    const std::string menuName = "ZNFEP." + name;
    const std::string listName = menuName + "List";
    ZNFE_ListBoxContents* answers = bank.AddNew<ZNFE_ListBoxContents>(listName.c_str());
    ZefPtr<ZNFE_ListBoxRows> no = NewTextRow("FETXT.ConfirmQuit.No", 25.0f, false);
    SetMenuList(no->m_Messages_Selected, kInGameBackToPause);
    ZefPtr<ZNFE_ListBoxRows> yes = NewTextRow("FETXT.ConfirmQuit.Yes", 25.0f, false);
    SetMenuList(yes->m_Messages_Selected, {"ZNMsg.KillPopUp", "App.Resume", ending});
    (void)answers->m_Rows.Append(no.Get()); // a short list
    (void)answers->m_Rows.Append(yes.Get());
    bank.Note(listName.c_str(), "the answers to the question, no first");
    ZNFE_MenuDescription* question = bank.AddNew<ZNFE_MenuDescription>(menuName.c_str());
    question->m_ItemName = XString(name.c_str());
    question->m_DefaultSelectedItem = XString("Answers");
    question->m_BorderType = kMT_PaperNormalBorder;
    question->m_Scale = XVector3{180.0f, 100.0f, 1.0f};
    SetMenuList(question->m_Messages_CancelPressed, kInGameBackToPause);
    const ZefPtr<ZNFE_BaseItemDesc> items[] = {
        NewMenuTitle(title, 65.0f),
        NewMenuList("Answers", listName.c_str(), -24.0f, XVector3{150.0f, 60.0f, 1.0f}, ""), // under the title
    };
    for (const ZefPtr<ZNFE_BaseItemDesc>& item : items)
        (void)question->m_ChildrenItems.Append(item.Get()); // a short list
    bank.Note(menuName.c_str(), note);
}

// A small button of the Gribpot screen: highlighting it shows which of the machine's buttons it
// is, choosing it presses that button.
ZefPtr<ZNFE_BaseItemDesc> NewGribpotButton(const char* name, const char* label, float x, float y)
{
    ZefPtr<ZNFE_MenuButtonDesc> button = NewMenuItem<ZNFE_MenuButtonDesc>(name);
    button->m_ResourceName = XString(label);
    button->m_Position = XVector3{x, y, 0.0f};
    button->m_Scale = XVector3{80.0f, 16.0f, 1.0f};
    button->m_SquareButton = true;
    button->m_Audio_Activated = kAUDIO_Click;
    const std::string over = std::string("ZNMsg.Gribpot$Over_") + name;
    SetMenuList(button->m_Messages_Highlighted, {over.c_str()});
    SetMenuList(button->m_Messages_Selected, {over.c_str(), "ZNMsg.Gribpot$Selected_"});
    return ZefPtr<ZNFE_BaseItemDesc>(button.Get());
}

// A pop-up of a title, an optional text box showing a data value and one button.
ZNFE_MenuDescription* NewOneButtonPopUp(Bank& bank, const char* name, const char* title, const char* info,
                                        const char* label, std::initializer_list<const char*> actions)
{
    ZNFE_MenuDescription* popUp = bank.AddNew<ZNFE_MenuDescription>(name);
    popUp->m_ItemName = XString(name);
    popUp->m_DefaultSelectedItem = XString("OK");
    popUp->m_BorderType = kMT_PaperNormalBorder;
    popUp->m_Scale = XVector3{240.0f, 110.0f, 1.0f};
    SetMenuList(popUp->m_Messages_CancelPressed, {"ZNMsg.KillPopUp"});
    (void)popUp->m_ChildrenItems.Append(NewMenuTitle(title, 70.0f).Get()); // a short list
    if (info != nullptr) {
        ZefPtr<ZNFE_TextBoxDesc> text = NewMenuItem<ZNFE_TextBoxDesc>("Info");
        text->m_TextGameDataId = XString(info);
        text->m_Position = XVector3{0.0f, 5.0f, 0.0f};
        text->m_Scale = XVector3{220.0f, 40.0f, 1.0f};
        text->m_FontSizeOverride = 14.0f;
        text->m_Border_Normal = kMT_NoBorder; // the text sits on the pop-up's paper
        text->m_Border_Disabled = kMT_NoBorder;
        text->m_Border_Highlight = kMT_NoBorder;
        (void)popUp->m_ChildrenItems.Append(text.Get()); // as above
    }
    (void)popUp->m_ChildrenItems.Append(NewMenuButton("OK", label, -70.0f, "", "", actions).Get()); // as above
    return popUp;
}

// A pop-up telling the player something: its title, the text the front end service leaves in
// "FE.ErrorMessage" and an OK button; Escape does what OK does.
void AddMessagePopUp(Bank& bank, const char* name, const char* title, std::initializer_list<const char*> actions,
                     const char* note)
{
    ZNFE_MenuDescription* popUp = NewOneButtonPopUp(bank, name, title, "FE.ErrorMessage", "FETXT.OK", actions);
    popUp->m_ItemName = XString(std::strchr(name, '.') != nullptr ? std::strchr(name, '.') + 1 : name); // past "ZNFEP."
    SetMenuList(popUp->m_Messages_CancelPressed, actions);
    bank.Note(name, note);
}

// The pop-ups the front end opens over whichever menu shows: the errors and notes it tells the
// player, and the capture of a new binding for the controls menu's rows.
void FillMessagePopUps(Bank& bank)
{
    // Closing an error drops it from the queue of errors and shows the next one queued.
    AddMessagePopUp(bank, "ZNFEP.DisplayError", "FETXT.DisplayError.Title", {"ZNMsg.KillPopUp", "FE.HideError"},
                    "an error the front end tells the player (\"FE.ShowError\"); OK shows the next one queued");
    AddMessagePopUp(bank, "ZNFEP.DisplayInfo", "FETXT.DisplayInfo.Title", {"ZNMsg.KillPopUp"},
                    "a note the front end tells the player (\"FE.ShowInfo\")");

    // The capture item takes the next key, button or stick push itself and closes the pop-up, so
    // the pop-up has nothing to choose and no cancel of its own (Escape reaches the item).
    ZNFE_MenuDescription* capture = bank.AddNew<ZNFE_MenuDescription>("ZNFEP.GetControllerInput");
    capture->m_ItemName = XString("GetControllerInput");
    capture->m_BorderType = kMT_BubbleBorder; // a speech bubble pointing at the row it binds
    capture->m_Scale = XVector3{200.0f, 70.0f, 1.0f};
    ZefPtr<ZNFE_TextBoxDesc> hint = NewMenuItem<ZNFE_TextBoxDesc>("Hint");
    hint->m_TextGameDataId = XString("FETXT.GetInput.Hint");
    hint->m_Position = XVector3{0.0f, -25.0f, 0.0f};
    hint->m_Scale = XVector3{180.0f, 14.0f, 1.0f};
    hint->m_FontSizeOverride = 14.0f;
    hint->m_Border_Normal = kMT_NoBorder; // the text sits on the pop-up's paper
    hint->m_Border_Disabled = kMT_NoBorder;
    hint->m_Border_Highlight = kMT_NoBorder;
    ZefPtr<ZNFE_GetControllerInputDesc> listener = NewMenuItem<ZNFE_GetControllerInputDesc>("Capture");
    listener->m_Scale = XVector3{1.0f, 1.0f, 1.0f};
    const ZefPtr<ZNFE_BaseItemDesc> items[] = {
        NewMenuTitle("FETXT.GetInput.Title", 25.0f),
        ZefPtr<ZNFE_BaseItemDesc>(hint.Get()),
        ZefPtr<ZNFE_BaseItemDesc>(listener.Get()),
    };
    for (const ZefPtr<ZNFE_BaseItemDesc>& item : items)
        (void)capture->m_ChildrenItems.Append(item.Get()); // a short list
    bank.Note("ZNFEP.GetControllerInput", "opened by a row of the controls menu: the next key, button or stick push "
                                          "becomes the row's binding, Escape keeps the old one");
}

void AddChoicePopUp(Bank& bank, const char* name, const char* title,
                    std::initializer_list<std::pair<const char*, std::initializer_list<const char*>>> rows,
                    std::initializer_list<const char*> cancel, const char* note);

ZefPtr<ZNFE_TextBoxDesc> NewValueBox(const char* name, const char* data, float x, float y, float width);

// The shop: the shopkeeper at its counter, the stock list beside it (the shop fills it and sorts
// each kind's heading before its items), the coins the player has under their pile, the way back,
// and the question before a sale.
void FillShopMenus(Bank& bank)
{
    ZNFE_MenuDescription* menu = bank.AddNew<ZNFE_MenuDescription>("ZNFE.ItemShop");
    menu->m_ItemName = XString("ItemShop");
    menu->m_DefaultSelectedItem = XString("StockList");
    SetMenuList(menu->m_Messages_CancelPressed, {"FE.PreviousMenu"});
    ZefPtr<ZNFE_ShopDesc> keeper = NewMenuItem<ZNFE_ShopDesc>("Shopkeeper");
    keeper->m_Scale = XVector3{100.0f, 100.0f, 100.0f};
    keeper->m_Anim = XString("ZND.GribAnim");
    keeper->m_Interest = XString("NONE");
    ZefPtr<ZNFE_BaseItemDesc> stock =
        NewMenuList("StockList", "ZNFE.ItemShop.StockList", 20.0f, XVector3{150.0f, 150.0f, 1.0f}, "Back");
    // Its frame clear of the divide's curve at the right, which stays from the main menu.
    static_cast<ZNFE_BaseGfxItemDesc*>(stock.Get())->m_Position.x = 115.0f;
    auto* stockList = static_cast<ZNFE_ListControlDesc*>(stock.Get());
    stockList->m_SortContents = true;
    stockList->m_Navigate_Up = XString("Back");
    // The coins the player has, piled on the counter; once they have dropped, a glint sparkles on
    // the pile now and then.
    ZefPtr<ZNFE_MeshObjectParticleDesc> coins = NewMenuItem<ZNFE_MeshObjectParticleDesc>("Coins");
    coins->m_EffectNames.Edit(1)[0] = XString("ZNP_FE_CoinGlint");
    coins->m_LocatorNames.Edit(1)[0] = XString("Glint");
    coins->m_SpawnDelay.Edit(1)[0] = 600;
    coins->m_SpawnLoopTime.Edit(1)[0] = 3000;
    coins->m_MeshName = XString("FE.ShopCoins");
    coins->m_Anim_In_Mesh = XString("Drop");
    coins->m_Anim_Looping_Mesh = XString("Turn");
    coins->m_Position = XVector3{-180.0f, -30.0f, 0.0f};
    coins->m_Scale = XVector3{6.0f, 6.0f, 6.0f};
    // The count follows the balance as the shop changes it.
    ZefPtr<ZNFE_TextBoxDesc> coinLabel = NewValueBox("CoinLabel", "FETXT.Shop.Coins", -225.0f, -150.0f, 60.0f);
    ZefPtr<ZNFE_TextBoxDesc> coinCount = NewValueBox("CoinCount", "ZNFE.Shop.Balance", -125.0f, -150.0f, 40.0f);
    coinLabel->m_Justification = kEdgeJustifyCentreRight;
    coinCount->m_Justification = kEdgeJustifyCentreLeft;
    for (ZNFE_TextBoxDesc* text : {coinLabel.Get(), coinCount.Get()}) {
        text->m_FontSizeOverride = 20.0f;
        text->m_Colour_Front = kGC_TextBox_Yellow;
    }
    // What the shopkeeper says to a sale or a refusal (the shop writes it).
    ZefPtr<ZNFE_TextBoxDesc> answer = NewValueBox("Answer", "ZNFE.Shop.Answer", -180.0f, 110.0f, 120.0f);
    answer->m_Scale.y = 30.0f;
    answer->m_FontSizeOverride = 16.0f;
    answer->m_Justification = kEdgeJustifyCentreCentre;
    // The shop's texts stand on the counter's scene without a strip.
    for (ZNFE_TextBoxDesc* text : {coinLabel.Get(), coinCount.Get(), answer.Get()}) {
        text->m_Border_Normal = kMT_NoBorder;
        text->m_Border_Disabled = kMT_NoBorder;
        text->m_Border_Highlight = kMT_NoBorder;
    }
    const ZefPtr<ZNFE_BaseItemDesc> items[] = {
        NewMenuTitle("FETXT.Shop.Title", 200.0f),
        ZefPtr<ZNFE_BaseItemDesc>(answer.Get()),
        ZefPtr<ZNFE_BaseItemDesc>(keeper.Get()),
        ZefPtr<ZNFE_BaseItemDesc>(coins.Get()),
        stock,
        ZefPtr<ZNFE_BaseItemDesc>(coinLabel.Get()),
        ZefPtr<ZNFE_BaseItemDesc>(coinCount.Get()),
        NewMenuButton("Back", "FETXT.Back", -200.0f, "StockList", "StockList", {"FE.PreviousMenu"}),
    };
    for (const ZefPtr<ZNFE_BaseItemDesc>& item : items)
        (void)menu->m_ChildrenItems.Append(item.Get()); // a short list
    bank.Note("ZNFE.ItemShop", "the item shop, opened from the start menu: the coins buy locked weapons");
    bank.Add("ZNFE.Shop.Answer", "");
    bank.Note("ZNFE.Shop.Answer", "the shopkeeper's answer to the last sale or refusal, written by the shop");
    bank.AddNew<ZNFE_ListBoxContents>("ZNFE.ItemShop.StockList");
    bank.Note("ZNFE.ItemShop.StockList", "the shop's stock, filled by the shop as it opens and after each sale");
    AddChoicePopUp(bank, "ZNFEP.ConfirmBuyItem", "FETXT.ConfirmBuyItem.Title",
                   {{"FETXT.ConfirmQuit.No", {"ZNMsg.KillAllPopUp"}},
                    {"FETXT.ConfirmQuit.Yes", {"ZNMsg.KillAllPopUp", "Shop.BuyItem$NOW", "FE.PCSave"}}},
                   {"ZNMsg.KillAllPopUp"}, "asks before the shop sells the item chosen (its name in Q.Name)");
}

// The Gribpot screen: the slot machine, its eleven buttons as a grid of small buttons (a column
// per reel: up, info, down; then the handle and the reset), the way back and the machine's pop-ups.
void FillGribpotMenus(Bank& bank)
{
    ZNFE_MenuDescription* menu = bank.AddNew<ZNFE_MenuDescription>("ZNFE.Gribpot");
    menu->m_ItemName = XString("Gribpot");
    menu->m_DefaultSelectedItem = XString("Handle");
    SetMenuList(menu->m_Messages_CancelPressed, {"ZNMsg.Request^Store^Gribpot", "ZNMsg.Request^Leave^ZNFE.Gribpot"});
    (void)menu->m_ChildrenItems.Append(NewMenuTitle("FETXT.Gribpot.Title", 210.0f).Get()); // a short list

    ZefPtr<ZNFE_MeshObjectDesc> body = NewMenuItem<ZNFE_MeshObjectDesc>("Body");
    body->m_MeshName = XString("FE.Gribpot");
    body->m_Anim_In_Mesh = XString("Intro");
    ZefPtr<ZNFE_GribPotControlDesc> pot = NewMenuItem<ZNFE_GribPotControlDesc>("SlotMachine");
    pot->m_Position = XVector3{0.0f, 85.0f, 0.0f};
    pot->m_Scale = XVector3{270.0f, 95.0f, 1.0f};
    pot->m_Mesh.Set(body.Get());
    (void)menu->m_ChildrenItems.Append(pot.Get()); // as above

    // The grid: columns x = -180, 0, 180 (reels 1 to 3), rows up, info, down.
    static const char* const kRows[3][3] = {{"NudgeUp1", "NudgeUp2", "NudgeUp3"},
                                            {"InfoButton1", "InfoButton2", "InfoButton3"},
                                            {"NudgeDown1", "NudgeDown2", "NudgeDown3"}};
    static const char* const kLabels[3] = {"FETXT.Gribpot.Up", "FETXT.Gribpot.Info", "FETXT.Gribpot.Down"};
    for (int row = 0; row < 3; ++row)
        for (int reel = 0; reel < 3; ++reel) {
            ZefPtr<ZNFE_BaseItemDesc> item = NewGribpotButton(
                kRows[row][reel], kLabels[row], -180.0f + 180.0f * float(reel), -35.0f - 40.0f * float(row));
            auto* button = static_cast<ZNFE_BaseInputItemDesc*>(item.Get());
            button->m_Navigate_Left = XString(kRows[row][(reel + 2) % 3]);
            button->m_Navigate_Right = XString(kRows[row][(reel + 1) % 3]);
            button->m_Navigate_Up = XString(row == 0 ? "Back" : kRows[row - 1][reel]);
            button->m_Navigate_Down = XString(row == 2 ? (reel == 2 ? "Reset" : "Handle") : kRows[row + 1][reel]);
            (void)menu->m_ChildrenItems.Append(item.Get()); // as above
        }
    ZefPtr<ZNFE_BaseItemDesc> handle = NewGribpotButton("Handle", "FETXT.Gribpot.Handle", -90.0f, -155.0f);
    ZefPtr<ZNFE_BaseItemDesc> reset = NewGribpotButton("Reset", "FETXT.Gribpot.Reset", 90.0f, -155.0f);
    for (auto* button :
         {static_cast<ZNFE_BaseInputItemDesc*>(handle.Get()), static_cast<ZNFE_BaseInputItemDesc*>(reset.Get())}) {
        button->m_Navigate_Up = XString(button == handle.Get() ? "NudgeDown1" : "NudgeDown3");
        button->m_Navigate_Down = XString("Back");
        button->m_Navigate_Left = XString(button == handle.Get() ? "Reset" : "Handle");
        button->m_Navigate_Right = button->m_Navigate_Left;
        (void)menu->m_ChildrenItems.Append(button); // as above
    }
    (void)menu->m_ChildrenItems.Append(
        NewMenuButton("Back", "FETXT.Back", -205.0f, "Handle", "NudgeUp2",
                      {"ZNMsg.Request^Store^Gribpot", "ZNMsg.Request^Leave^ZNFE.Gribpot"})
            .Get()); // as above
    bank.Note("ZNFE.Gribpot", "the Gribpot slot machine, opened from the start menu");

    (void)NewOneButtonPopUp(bank, "ZNFEP.GribpotInfo", "ZNFE.Gribpot.Title", "ZNFE.Gribpot.Info", "FETXT.Back",
                            {"ZNMsg.KillPopUp"});
    bank.Note("ZNFEP.GribpotInfo", "the description of the mode on a reel of the Gribpot");
    (void)NewOneButtonPopUp(bank, "ZNFEP.GribpotWin", "FETXT.Gribpot.Win", nullptr, "FETXT.Gribpot.Collect",
                            {"ZNMsg.KillPopUp"});
    bank.Note("ZNFEP.GribpotWin", "shown when a spin of the Gribpot lands three equal modes");
}

// A pop-up of a title over a list the front end's tables fill, and a way back below it. A sorted
// list shows its rows in the order of their sort keys (headers, own entries, then the rest).
ZNFE_MenuDescription* AddListPopUp(Bank& bank, const char* name, const char* title, const char* list, float height,
                                   const char* note, bool sorted = false)
{
    ZNFE_MenuDescription* popUp = bank.AddNew<ZNFE_MenuDescription>(name);
    popUp->m_ItemName = XString(std::strchr(name, '.') != nullptr ? std::strchr(name, '.') + 1 : name); // past "ZNFEP."
    popUp->m_DefaultSelectedItem = XString("List");
    popUp->m_BorderType = kMT_PaperNormalBorder;
    popUp->m_Scale = XVector3{220.0f, height + 70.0f, 1.0f};
    SetMenuList(popUp->m_Messages_CancelPressed, {"ZNMsg.KillPopUp"});
    const ZefPtr<ZNFE_BaseItemDesc> items[] = {
        NewMenuTitle(title, height + 35.0f),
        NewMenuList("List", list, 0.0f, XVector3{190.0f, height, 1.0f}, "Back"),
        NewMenuButton("Back", "FETXT.Back", -height - 35.0f, "List", "List", {"ZNMsg.KillPopUp"}),
    };
    static_cast<ZNFE_BaseInputItemDesc*>(items[1].Get())->m_Navigate_Up = XString("Back");
    auto* rows = static_cast<ZNFE_ListControlDesc*>(items[1].Get());
    rows->m_SortContents = sorted;
    // The tables write these rows in the pop-up colours, dark brown on a light outline: they are
    // read on the pop-up's paper, not on a coloured list frame.
    rows->m_Border_Normal = kMT_NoBorder;
    rows->m_Border_Disabled = kMT_NoBorder;
    rows->m_Border_Highlight = kMT_NoBorder;
    static_cast<ZNFE_BaseGfxItemDesc*>(items[2].Get())->m_Scale = XVector3{90.0f, 16.0f, 1.0f};
    for (const ZefPtr<ZNFE_BaseItemDesc>& item : items)
        (void)popUp->m_ChildrenItems.Append(item.Get()); // a short list
    bank.Note(name, note);
    return popUp;
}

// The local game's set-up: the team slots and the scheme (the list the set-up's table fills), the
// landscape, two persons' teams at once, the start tip and the start, which stays off until teams
// of two sides are in. The game's set-up ("ZNMsg.SetUpGame") runs before the page opens; its
// pop-ups add a team, change a team's settings, pick a scheme or a landscape; leaving with teams
// in asks first.
// A text box of the results screens: a data value's text (a language text's, or the winner's).
ZefPtr<ZNFE_BaseItemDesc> NewResultText(const char* name, const char* value, float y, float width, float height)
{
    ZefPtr<ZNFE_TextBoxDesc> box = NewMenuItem<ZNFE_TextBoxDesc>(name);
    box->m_TextGameDataId = XString(value);
    box->m_Position = XVector3{0.0f, y, 0.0f};
    box->m_Scale = XVector3{width, height, 1.0f};
    return ZefPtr<ZNFE_BaseItemDesc>(box.Get());
}

// What a local game shows when a round or the whole match is over: who won ("FE.WinString",
// written by the match rules), then the next round or the way back to the main menu.
void FillResultMenus(Bank& bank)
{
    ZNFE_MenuDescription* round = bank.AddNew<ZNFE_MenuDescription>("ZNFE.WinRound");
    round->m_ItemName = XString("WinRound");
    round->m_DefaultSelectedItem = XString("NextRound");
    SetMenuList(round->m_Messages_CancelPressed, {"FE.ChangeMenu$ZNFE.MainMenu"});
    const ZefPtr<ZNFE_BaseItemDesc> roundItems[] = {
        NewMenuTitle("FETXT.WinRound.Title", 205.0f),
        NewResultText("Winner", "FE.WinString", 143.0f, 180.0f, 20.0f),
        NewResultText("Wins", "FETXT.WinRound.Wins", 68.0f, 130.0f, 12.0f),
        // The round's accolades, which the statistics write as the round ends.
        NewMenuList("Accolades", "ZNFE.WinRoundList", -19.0f, XVector3{250.0f, 44.0f, 1.0f}, "NextRound"),
        // The same teams play again; the round count goes on.
        NewMenuButton("NextRound", "FETXT.WinRound.Next", -100.0f, "Accolades", "MainMenu",
                      {"ZNMsg.StartGame$NextRound"}),
        NewMenuButton("MainMenu", "FETXT.WinRound.Quit", -160.0f, "NextRound", "NextRound",
                      {"FE.ChangeMenu$ZNFE.MainMenu"}),
    };
    for (const ZefPtr<ZNFE_BaseItemDesc>& item : roundItems)
        (void)round->m_ChildrenItems.Append(item.Get()); // a short list
    bank.Note("ZNFE.WinRound", "after a round that did not decide the match: its winner, the next round or leave");

    // The match's end pages through its statistics: the front end adds one page at a time to this
    // menu by its item name, the summary (the last round's accolades) and then one page a team.
    ZNFE_MenuDescription* match = bank.AddNew<ZNFE_MenuDescription>("ZNFE.WinMatch");
    match->m_ItemName = XString("ZNFE.WinMatch");
    match->m_DefaultSelectedItem = XString("Continue");
    SetMenuList(match->m_Messages_AfterMenuDisplayed, {"ZNMsg.Match.TeamStats.Init"});
    SetMenuList(match->m_Messages_CancelPressed, {"FE.ChangeMenu$ZNFE.MainMenu"});
    const ZefPtr<ZNFE_BaseItemDesc> matchItems[] = {
        NewMenuTitle("FETXT.WinMatch.Title", 205.0f),
        NewResultText("Winner", "FE.WinString", 143.0f, 180.0f, 20.0f),
        NewResultText("Wins", "FETXT.WinMatch.Wins", 68.0f, 130.0f, 12.0f),
        NewMenuButton("PagePrev", "FETXT.Schemes.PreviousPage", -95.0f, "Continue", "Continue",
                      {"ZNMsg.Match.TeamStats.Prev"}),
        NewMenuButton("PageNext", "FETXT.Schemes.NextPage", -95.0f, "Continue", "Continue",
                      {"ZNMsg.Match.TeamStats.Next"}),
        NewMenuButton("Continue", "FETXT.WinMatch.Continue", -150.0f, "PageNext", "PageNext",
                      {"FE.ChangeMenu$ZNFE.MainMenu"}),
    };
    for (uint32_t item = 3; item < 5; ++item) {
        auto* step = static_cast<ZNFE_BaseInputItemDesc*>(matchItems[item].Get());
        step->m_Position.x = item == 3 ? -80.0f : 80.0f;
        static_cast<ZNFE_BaseGfxItemDesc*>(step)->m_Scale = XVector3{70.0f, 16.0f, 1.0f};
        step->m_Navigate_Left = XString(item == 3 ? "PageNext" : "PagePrev");
        step->m_Navigate_Right = step->m_Navigate_Left;
        step->m_EnableId = XString(item == 3 ? "ZNFE.EnableTeamPagePrev" : "ZNFE.EnableTeamPageNext");
    }
    for (const ZefPtr<ZNFE_BaseItemDesc>& item : matchItems)
        (void)match->m_ChildrenItems.Append(item.Get()); // a short list
    bank.Note("ZNFE.WinMatch", "after the match's last round: its winner, its statistics page by page and the way "
                               "back to the main menu");
    for (uint32_t page = 0; page <= 4; ++page) {
        const std::string name = "ZNFE.MatchStatsDetail.Team" + std::to_string(page);
        ZNFE_TitleControlDesc* holder = bank.AddNew<ZNFE_TitleControlDesc>(name);
        holder->m_ItemName = XString(name.c_str()); // removed again by this name
        holder->m_TextAnim = kTA_None;
        const std::string list =
            page == 0 ? std::string("ZNFE.WinRoundList") : "ZNFE.MatchStatsList.Team" + std::to_string(page);
        (void)holder->m_ChildrenItems.Append(
            NewMenuList("Statistics", list.c_str(), -10.0f, XVector3{250.0f, 50.0f, 1.0f}, "Continue").Get());
        bank.Note(name, page == 0 ? std::string("the match's summary page: the last round's accolades")
                                  : "the match's statistics of team " + std::to_string(page));
    }

    // A network game's results: the game browser names these at a round's or the match's end.
    // After a round every player goes back to the lobby to ready up for the next; after the match,
    // to the LAN screen.
    const struct
    {
        const char* Name;
        const char* Title;
        const char* Wins;
        const char* Next;
        const char* Note;
    } networkResults[] = {
        {"ZNNET.WinRound", "FETXT.WinRound.Title", "FETXT.WinRound.Wins", "FE.ChangeMenu$ZNNET.GameLobby",
         "after a network round that did not decide the match: its winner, then the lobby for the next"},
        {"ZNNET.WinMatch", "FETXT.WinMatch.Title", "FETXT.WinMatch.Wins", "FE.ChangeMenu$ZNNET.MainMenu",
         "after a network match's last round: its winner, then the LAN screen"},
    };
    for (const auto& result : networkResults) {
        ZNFE_MenuDescription* menu = bank.AddNew<ZNFE_MenuDescription>(result.Name);
        menu->m_ItemName = XString(result.Name + 6); // without "ZNNET."
        menu->m_DefaultSelectedItem = XString("Continue");
        SetMenuList(menu->m_Messages_CancelPressed, {result.Next});
        const ZefPtr<ZNFE_BaseItemDesc> items[] = {
            NewMenuTitle(result.Title, 180.0f),
            NewResultText("Winner", "FE.WinString", 115.0f, 180.0f, 20.0f),
            NewResultText("Wins", result.Wins, 30.0f, 130.0f, 12.0f),
            NewMenuButton("Continue", "FETXT.WinMatch.Continue", -90.0f, "Continue", "Continue", {result.Next}),
        };
        for (const ZefPtr<ZNFE_BaseItemDesc>& item : items)
            (void)menu->m_ChildrenItems.Append(item.Get()); // a short list
        bank.Note(result.Name, result.Note);
    }

    // A network round the machines could not finish together: the reason pops up over the round's
    // standing, then the lobby, where the host starts the round again.
    ZNFE_MenuDescription* preRound = bank.AddNew<ZNFE_MenuDescription>("ZNNET.PreRound");
    preRound->m_ItemName = XString("PreRound");
    preRound->m_DefaultSelectedItem = XString("Continue");
    SetMenuList(preRound->m_Messages_BeforeMenuDisplayed, {"FE.PopulateTable$ZNPreRound"});
    SetMenuList(preRound->m_Messages_CancelPressed, {"FE.ChangeMenu$ZNNET.GameLobby"});
    const ZefPtr<ZNFE_BaseItemDesc> preRoundItems[] = {
        NewMenuTitle("FETXT.NetPreRound.Title", 180.0f),
        NewResultText("Round", "ZNFE.PreRoundTitle", 120.0f, 180.0f, 20.0f),
        NewMenuList("Teams", "ZNFE.PreRoundList", -5.0f, XVector3{190.0f, 60.0f, 1.0f}, "Continue"),
        NewMenuButton("Continue", "FETXT.WinMatch.Continue", -120.0f, "Teams", "Teams",
                      {"FE.ChangeMenu$ZNNET.GameLobby"}),
    };
    static_cast<ZNFE_BaseInputItemDesc*>(preRoundItems[2].Get())->m_Navigate_Up = XString("Continue");
    for (const ZefPtr<ZNFE_BaseItemDesc>& item : preRoundItems)
        (void)preRound->m_ChildrenItems.Append(item.Get()); // a short list
    bank.Note("ZNNET.PreRound", "a network round the machines could not finish together (the reason pops up over "
                                "it): the round's standing, then the lobby, where the host starts the round again");

    // Awards and finds go in front of the results: the end of a game puts them over the results
    // menu. The award page shows one award at a time ("Awards.ShowFirst" as it opens, the next on
    // continue); after the last the awards close it and the results show again.
    ZNFE_MenuDescription* award = bank.AddNew<ZNFE_MenuDescription>("ZNFE.WinAward");
    award->m_ItemName = XString("WinAward");
    award->m_DefaultSelectedItem = XString("Continue");
    SetMenuList(award->m_Messages_AfterMenuDisplayed, {"Awards.ShowFirst"});
    SetMenuList(award->m_Messages_CancelPressed, {"Awards.ShowNext"});
    const ZefPtr<ZNFE_BaseItemDesc> awardItems[] = {
        NewMenuTitle("FETXT.WinAward.Title", 180.0f),
        NewResultText("Name", "ZNFE.Award.Name", 122.0f, 180.0f, 20.0f),
        NewResultText("Summary", "ZNFE.Award.Summary", 20.0f, 240.0f, 25.0f),
        NewResultText("Coins", "ZNFE.Award.Coins", -70.0f, 180.0f, 12.0f),
        NewMenuButton("Continue", "FETXT.WinMatch.Continue", -125.0f, "Continue", "Continue", {"Awards.ShowNext"}),
    };
    for (const ZefPtr<ZNFE_BaseItemDesc>& item : awardItems)
        (void)award->m_ChildrenItems.Append(item.Get()); // a short list
    bank.Note("ZNFE.WinAward", "the awards won in the game, one after another, then the results under them");

    ZNFE_MenuDescription* egg = bank.AddNew<ZNFE_MenuDescription>("ZNFE.EasterEggFound");
    egg->m_ItemName = XString("EasterEggFound");
    egg->m_DefaultSelectedItem = XString("Continue");
    SetMenuList(egg->m_Messages_CancelPressed, {"FE.PreviousMenu"});
    const ZefPtr<ZNFE_BaseItemDesc> eggItems[] = {
        NewMenuTitle("FETXT.EasterEgg.Title", 180.0f),
        NewResultText("Name", "ZNFE.EasterEgg.Name", 100.0f, 220.0f, 20.0f),
        NewResultText("Coins", "ZNFE.EasterEgg.Coins", 20.0f, 180.0f, 12.0f),
        NewMenuButton("Continue", "FETXT.WinMatch.Continue", -90.0f, "Continue", "Continue", {"FE.PreviousMenu"}),
    };
    for (const ZefPtr<ZNFE_BaseItemDesc>& item : eggItems)
        (void)egg->m_ChildrenItems.Append(item.Get()); // a short list
    bank.Note("ZNFE.EasterEggFound", "a find made in the game: the item it unlocked and its coins, then the results");
}

// The sound and video options: each row's button toggles a volume or the output mode, steps the
// window size or toggles full screen, the box beside it shows what it is now; accept writes the
// save game, back (or Escape) puts the sound and the display as they were. What they were is kept
// by the main menu's button that opens the page: a new window size or full screen builds the page
// again in place ("FE.ResetMenu": at once, without its items coming in), laid out for the new
// window, with the button that changed it in focus.
void FillSoundMenu(Bank& bank)
{
    ZNFE_MenuDescription* sound = bank.AddNew<ZNFE_MenuDescription>("ZNFE.SoundAndVideo");
    sound->m_ItemName = XString("SoundAndVideo");
    sound->m_DefaultSelectedItem = XString("+ZNFE.SoundAndVideo.Focus");
    SetMenuList(sound->m_Messages_AfterMenuDisplayed,
                {"ZNMsg.SetupData^SoundOptions^Display", "ZNMsg.SetupData^VideoOptions^Display"});
    SetMenuList(sound->m_Messages_CancelPressed,
                {"ZNMsg.SetupData^SoundOptions^Revert", "ZNMsg.SetupData^VideoOptions^Revert", "FE.PreviousMenu"});
    (void)sound->m_ChildrenItems.Append(NewMenuTitle("FETXT.Sound.Title", 200.0f).Get()); // a short list
    const struct
    {
        const char* Item;
        const char* Label;
        const char* Verb; // "SoundOptions^..." or "VideoOptions^..."
        const char* Shown;
    } rows[] = {{"Sfx", "FETXT.Sound.Effects", "SoundOptions^Sfx", "ZND.Vol.Sfx"},
                {"Music", "FETXT.Sound.Music", "SoundOptions^Music", "ZND.Vol.Mus"},
                {"Ambient", "FETXT.Sound.Ambience", "SoundOptions^Ambient", "ZND.Vol.Amb"},
                {"Output", "FETXT.Sound.Output", "SoundOptions^Audio", "Q.NameTemp"},
                {"WindowSize", "FETXT.Video.Size", "VideoOptions^Size", "ZND.Video.Size"},
                {"FullScreen", "FETXT.Video.FullScreen", "VideoOptions^FullScreen", "ZND.Video.FullScreen"}};
    constexpr uint32_t kRows = std::size(rows);
    for (uint32_t r = 0; r < kRows; ++r) {
        const float y = 146.0f - 44.0f * float(r);
        const std::string action = std::string("ZNMsg.SetupData^") + rows[r].Verb;
        const bool display = std::strncmp(rows[r].Verb, "VideoOptions^", 13) == 0;
        const std::string focus = std::string("ZNMsg.SetDataResource^ZNFE.SoundAndVideo.Focus^") + rows[r].Item;
        ZefPtr<ZNFE_BaseItemDesc> button =
            NewMenuButton(rows[r].Item, rows[r].Label, y, r == 0 ? "Back" : rows[r - 1].Item,
                          r + 1 == kRows ? "Accept" : rows[r + 1].Item,
                          display ? std::initializer_list<const char*>{focus.c_str(), action.c_str(), "FE.ResetMenu"}
                                  : std::initializer_list<const char*>{action.c_str()});
        auto* input = static_cast<ZNFE_MenuButtonDesc*>(button.Get());
        input->m_Position.x = -110.0f;
        input->m_Scale = XVector3{100.0f, 20.0f, 1.0f};
        // The options spring in as the page opens; built again in place, the page shows them at once.
        input->m_Anim_Incoming = kANIM_In_SpringX;
        ZefPtr<ZNFE_TextBoxDesc> value = NewMenuItem<ZNFE_TextBoxDesc>((std::string(rows[r].Item) + "Value").c_str());
        value->m_TextGameDataId = XString(rows[r].Shown);
        value->m_Position = XVector3{120.0f, y, 0.0f};
        // Low enough that the text strip's padded frames of neighbouring rows stay apart.
        value->m_Scale = XVector3{90.0f, 10.0f, 1.0f};
        (void)sound->m_ChildrenItems.Append(button.Get()); // as above
        (void)sound->m_ChildrenItems.Append(value.Get());
    }
    const ZefPtr<ZNFE_BaseItemDesc> buttons[] = {
        NewMenuButton("Accept", "FETXT.Controls.Accept", -126.0f, rows[kRows - 1].Item, "Back",
                      {"ZNMsg.SetupData^SoundOptions^Save", "FE.PreviousMenu"}),
        NewMenuButton(
            "Back", "FETXT.Back", -178.0f, "Accept", rows[0].Item,
            {"ZNMsg.SetupData^SoundOptions^Revert", "ZNMsg.SetupData^VideoOptions^Revert", "FE.PreviousMenu"}),
    };
    // The language the game speaks: its flag, a bitmap label as on the first run's question, with
    // its name under it. Choosing it leaves the page as Back does and asks the question, which an
    // install with the texts of one language never asks by itself.
    ZefPtr<ZNFE_BaseItemDesc> language =
        NewMenuButton("Language", "FE.Language.English", -150.0f, rows[kRows - 1].Item, "Back",
                      {"ZNMsg.SetupData^SoundOptions^Revert", "ZNMsg.SetupData^VideoOptions^Revert",
                       "FE.ChangeMenu$ZNFEP.SelectLanguage"});
    auto* flag = static_cast<ZNFE_MenuButtonDesc*>(language.Get());
    flag->m_Position.x = 200.0f;
    flag->m_Scale = XVector3{36.0f, 18.0f, 1.0f}; // the flag's 2:1
    flag->m_BorderBehind = true;
    flag->m_Navigate_Left = XString("Accept");
    for (const ZefPtr<ZNFE_BaseItemDesc>& item : buttons)
        static_cast<ZNFE_BaseInputItemDesc*>(item.Get())->m_Navigate_Right = XString("Language");
    ZefPtr<ZNFE_TextBoxDesc> languageName =
        NewValueBox("LanguageName", "FETXT.Language.English", 200.0f, -188.0f, 40.0f);
    languageName->m_Scale.y = 10.0f;
    languageName->m_Justification = kEdgeJustifyCentreCentre;
    languageName->m_Border_Normal = kMT_NoBorder; // the name sits on the page
    languageName->m_Border_Disabled = kMT_NoBorder;
    languageName->m_Border_Highlight = kMT_NoBorder;
    for (const ZefPtr<ZNFE_BaseItemDesc>& item : buttons)
        (void)sound->m_ChildrenItems.Append(item.Get()); // as above
    (void)sound->m_ChildrenItems.Append(language.Get());
    (void)sound->m_ChildrenItems.Append(languageName.Get());
    bank.Note("ZNFE.SoundAndVideo", "the sound and video options: effects, music and ambience on or off, stereo or "
                                    "mono, the window size and full screen; the language's flag asks for the "
                                    "language");
}

void FillCreateAGameMenus(Bank& bank)
{
    ZNFE_MenuDescription* menu = bank.AddNew<ZNFE_MenuDescription>("ZNFE.CreateAGame");
    menu->m_ItemName = XString("CreateAGame");
    menu->m_DefaultSelectedItem = XString("Teams");
    SetMenuList(menu->m_Messages_BeforeMenuDisplayed,
                {"FE.PopulateTable$ZNCreateAGame", "FE.CheckGameStart$LocalGame"});
    // The set-up page is framed by the split divide (the main menu's curve goes out first).
    SetMenuList(menu->m_Messages_AfterMenuDisplayed, {"ZNMsg.AnimDivide$In_Split"});
    SetMenuList(menu->m_Messages_CancelPressed, {"ZNMsg.Request^Leave^ZNFE.CreateAGame"});
    ZefPtr<ZNFE_LandscapeBoxDesc> landscape = NewMenuItem<ZNFE_LandscapeBoxDesc>("Landscape");
    landscape->m_ResourceId = XString("ZND.Level.Current");
    landscape->m_Position = XVector3{175.0f, 60.0f, 0.0f};
    landscape->m_Scale = XVector3{110.0f, 85.0f, 1.0f};
    landscape->m_Navigate_Left = XString("Teams");
    landscape->m_Navigate_Right = XString("Teams");
    landscape->m_Navigate_Up = XString("Back");
    landscape->m_Navigate_Down = XString("TwoSides");
    landscape->m_Border_Normal = kMT_BlueListBorder;
    landscape->m_Border_Highlight = kMT_OrangeListBorder;
    SetMenuList(landscape->m_Messages_Selected, {"ZNMsg.Request^Menu^Landscape"});
    // The chosen landscape's name over its box, as the set-up and the landscape list write it.
    ZefPtr<ZNFE_TextBoxDesc> landscapeName = NewMenuItem<ZNFE_TextBoxDesc>("LandscapeName");
    landscapeName->m_TextGameDataId = XString("ZND.Level.PrettyName");
    landscapeName->m_Position = XVector3{175.0f, 160.0f, 0.0f};
    landscapeName->m_Scale = XVector3{110.0f, 12.0f, 1.0f};
    landscapeName->m_FontSizeOverride = 18.0f;
    landscapeName->m_Border_Normal = kMT_NoBorder;
    landscapeName->m_Border_Disabled = kMT_NoBorder;
    landscapeName->m_Border_Highlight = kMT_NoBorder;
    ZefPtr<ZNFE_TextBoxDesc> tip = NewMenuItem<ZNFE_TextBoxDesc>("StartTip");
    tip->m_TextGameDataId = XString("Game.Start.Text");
    tip->m_Position = XVector3{0.0f, -110.0f, 0.0f};
    tip->m_Scale = XVector3{280.0f, 14.0f, 1.0f};
    tip->m_FontSizeOverride = 16.0f;
    tip->m_Border_Normal = kMT_NoBorder;
    tip->m_Border_Disabled = kMT_NoBorder;
    tip->m_Border_Highlight = kMT_NoBorder;
    const ZefPtr<ZNFE_BaseItemDesc> items[] = {
        NewMenuTitle("FETXT.CreateAGame.Title", 205.0f), // under the divide's top bar
        NewMenuList("Teams", "ZNFE.CreateAGameList", 50.0f, XVector3{150.0f, 115.0f, 1.0f}, "Start"),
        ZefPtr<ZNFE_BaseItemDesc>(landscape.Get()),
        ZefPtr<ZNFE_BaseItemDesc>(tip.Get()),
        ZefPtr<ZNFE_BaseItemDesc>(landscapeName.Get()),
        // A fresh player's barracks has no persons' teams yet (only the stock computer teams):
        // two persons' teams at this machine fill the first two slots, as the destruction game's do.
        NewMenuButton("TwoSides", "FETXT.CreateAGame.TwoSides", -60.0f, "Landscape", "Start",
                      {"FE.Prepare$TwoLocalSides", "FE.PopulateTable$ZNCreateAGame", "FE.CheckGameStart$LocalGame"}),
        NewMenuButton("Start", "FETXT.CreateAGame.Start", -155.0f, "Teams", "Back", {"ZNMsg.StartGame$Multiplayer"}),
        NewMenuButton("Back", "FETXT.Back", -205.0f, "Start", "Teams", {"ZNMsg.Request^Leave^ZNFE.CreateAGame"}),
    };
    auto* teams = static_cast<ZNFE_BaseInputItemDesc*>(items[1].Get());
    teams->m_Position.x = -120.0f;
    teams->m_Navigate_Up = XString("Back");
    teams->m_Navigate_Right = XString("Landscape");
    teams->m_Navigate_Left = XString("Landscape");
    auto* twoSides = static_cast<ZNFE_BaseInputItemDesc*>(items[5].Get());
    twoSides->m_Position.x = 175.0f;
    static_cast<ZNFE_BaseGfxItemDesc*>(twoSides)->m_Scale = XVector3{110.0f, 16.0f, 1.0f};
    twoSides->m_Navigate_Left = XString("Teams");
    twoSides->m_Navigate_Right = XString("Teams");
    static_cast<ZNFE_BaseInputItemDesc*>(items[6].Get())->m_EnableId = XString("FE.CanGameStart");
    for (const ZefPtr<ZNFE_BaseItemDesc>& item : items)
        (void)menu->m_ChildrenItems.Append(item.Get()); // a short list
    bank.Note("ZNFE.CreateAGame", "a local game's set-up: its teams and scheme, its landscape, start or back");

    // Starting: the page names the game type and opens this one, which starts the match.
    ZNFE_MenuDescription* preStart = bank.AddNew<ZNFE_MenuDescription>("ZNFE.PreStart");
    preStart->m_ItemName = XString("PreStart");
    SetMenuList(preStart->m_Messages_AfterMenuDisplayed, {"ZNMsg.StartGame$NOW"});
    (void)preStart->m_ChildrenItems.Append(NewMenuTitle("FETXT.PreStart.Title", 0.0f).Get()); // a short list
    bank.Note("ZNFE.PreStart", "shown while a set-up game starts; opening it starts the match");
    FillResultMenus(bank);
    FillSoundMenu(bank);

    for (const char* list : {"ZNFEP.SelectSchemeList", "ZNFEP.SelectLandscapeList"})
        bank.AddNew<ZNFE_ListBoxContents>(list);
    bank.Note("ZNFEP.SelectSchemeList", "the schemes to play, filled by the table Schemes");
    bank.Note("ZNFEP.SelectLandscapeList", "the landscapes of the game type, filled by its landscape table");
    AddListPopUp(bank, "ZNFEP.InsertTeam", "FETXT.SelectTeam", "ZNFEP.SelectTeamList", 100.0f,
                 "the barracks teams that may join the set-up's game, or a new one");
    for (const char* name : {"ZNFEP.TeamSettings", "ZNFEP.TeamSettingsNoAlly", "ZNFEP.TeamSettingsNoHandicap"})
        AddListPopUp(bank, name, "FETXT.TeamSettings.Title", "ZNFEP.TeamSettingsList", 80.0f,
                     "a team's Gribs, side and handicap as the game type allows, remove or accept");
    AddListPopUp(bank, "ZNFEP.SelectScheme", "FETXT.SelectScheme.Title", "ZNFEP.SelectSchemeList", 100.0f,
                 "the schemes the set-up's game may be played with", true);
    for (const char* name : {"ZNFEP.SelectLandscape", "ZNFEP.SelectLandscape2"})
        AddListPopUp(bank, name, "FETXT.SelectLandscape.Title", "ZNFEP.SelectLandscapeList", 100.0f,
                     "the landscapes the set-up's game may be played on", true);

    // Leaving a set-up that has teams in asks first; no is what a slip of Return picks.
    ZNFE_ListBoxContents* answers = bank.AddNew<ZNFE_ListBoxContents>("ZNFEP.QuitCreateAGameList");
    ZefPtr<ZNFE_ListBoxRows> no = NewTextRow("FETXT.ConfirmQuit.No", 25.0f, false);
    SetMenuList(no->m_Messages_Selected, {"ZNMsg.KillPopUp"});
    ZefPtr<ZNFE_ListBoxRows> yes = NewTextRow("FETXT.ConfirmQuit.Yes", 25.0f, false);
    SetMenuList(yes->m_Messages_Selected,
                {"ZNMsg.KillPopUp", "FE.RemoveAllTeamsFromGame", "FE.ChangeMenu$ZNFE.MainMenu"});
    (void)answers->m_Rows.Append(no.Get()); // a short list
    (void)answers->m_Rows.Append(yes.Get());
    bank.Note("ZNFEP.QuitCreateAGameList", "the answers to leaving the set-up, no first");
    ZNFE_MenuDescription* quit = bank.AddNew<ZNFE_MenuDescription>("ZNFEP.QuitCreateAGame");
    quit->m_ItemName = XString("QuitCreateAGame");
    quit->m_DefaultSelectedItem = XString("Answers");
    quit->m_BorderType = kMT_PaperNormalBorder;
    quit->m_Scale = XVector3{180.0f, 100.0f, 1.0f};
    SetMenuList(quit->m_Messages_CancelPressed, {"ZNMsg.KillPopUp"});
    const ZefPtr<ZNFE_BaseItemDesc> quitItems[] = {
        NewMenuTitle("FETXT.QuitCreateAGame.Title", 65.0f),
        NewMenuList("Answers", "ZNFEP.QuitCreateAGameList", -24.0f, XVector3{150.0f, 60.0f, 1.0f}, ""),
    };
    for (const ZefPtr<ZNFE_BaseItemDesc>& item : quitItems)
        (void)quit->m_ChildrenItems.Append(item.Get()); // as above
    bank.Note("ZNFEP.QuitCreateAGame", "asks before leaving a set-up that has teams in; yes drops them");
}

ZefPtr<ZNFE_TextEditBoxDesc> NewEditBox(const char* name, const char* data, float y, XVector3 scale);
void OpenOnTheName(ZNFE_MenuDescription* popUp, ZNFE_TextEditBoxDesc* typed);

// The lobby's list: for each of four players a row with the nick (shown from its display value)
// and a row with the team they bring. The lobby tables change these rows in place and never add
// or remove one; until then the team rows show nothing and take no choice.
void FillLobbyPlayersList(Bank& bank)
{
    ZNFE_ListBoxContents* list = bank.AddNew<ZNFE_ListBoxContents>("ZNNET.GameLobbyPlayersList");
    for (uint32_t player = 1; player <= 4; ++player) {
        char nick[40];
        (void)std::snprintf(nick, sizeof(nick), "ZNNET.Display.Player%u.Nick", player);
        ZefPtr<ZNFE_ListBoxRows> playerRow(static_cast<ZNFE_ListBoxRows*>(ZNFE_ListBoxRows::sClass.CreateInstance()));
        playerRow->m_RowHeight = 22.0f;
        playerRow->m_BorderFitContents = true;
        playerRow->m_Anim_Highlight = kANIM_None;
        playerRow->m_Decorative = true;
        ZefPtr<ZNFE_StringTableColumns> cell(
            static_cast<ZNFE_StringTableColumns*>(ZNFE_StringTableColumns::sClass.CreateInstance()));
        cell->m_Text = XString(nick);
        cell->m_CallBack = true; // the cell follows the nick's display value
        cell->m_FontSize = 20.0f;
        cell->m_Width = 190.0f;
        cell->m_WidthIsInPercent = false;
        cell->m_ColourFRONT_Normal = kGC_Header_Orange;
        cell->m_ColourFRONT_Highlight = kGC_Solid_White;
        (void)playerRow->m_Columns.Append(cell.Get()); // a fresh row
        ZefPtr<ZNFE_ListBoxRows> teamRow(static_cast<ZNFE_ListBoxRows*>(ZNFE_ListBoxRows::sClass.CreateInstance()));
        teamRow->m_RowHeight = 20.0f;
        teamRow->m_BorderFitContents = true;
        teamRow->m_Anim_Highlight = kANIM_None;
        teamRow->m_Decorative = true;
        (void)list->m_Rows.Append(playerRow.Get()); // eight rows
        (void)list->m_Rows.Append(teamRow.Get());
    }
    bank.Note("ZNNET.GameLobbyPlayersList",
              "the lobby's four players, each a nick row and a team row, changed in place by the tables Players and "
              "TeamsNetwork");
}

// A line of the LAN screen's preview: a text box showing the data value of that name, without a
// border (the preview is read, never chosen).
void SetPreviewText(ZNFE_TextBoxDesc* text, const char* name, const char* data, float y, XVector3 scale)
{
    text->m_ItemName = XString(name);
    text->m_TextGameDataId = XString(data);
    text->m_Position = XVector3{0.0f, y, 0.0f};
    text->m_Scale = scale;
    text->m_FontSizeOverride = 14.0f;
    text->m_Border_Normal = kMT_NoBorder;
    text->m_Border_Disabled = kMT_NoBorder;
    text->m_Border_Highlight = kMT_NoBorder;
    text->m_Border_Active = kMT_NoBorder;
}

// The preview under the LAN screen's games list. The game browser swaps these in as a game row is
// highlighted: the game's details (the display values it fills from the game's keys), or, with the
// host row or no game, a line saying no game is chosen and a hint. The browser removes the details
// by their item name "GamePreview" and the others by their resource names.
void FillGamePreview(Bank& bank)
{
    struct PreviewLine
    {
        const char* Label;
        const char* Value;
    };
    static const PreviewLine kLines[] = {{"FETXT.Preview.GameName", "ZNNET.Display.GameName"},
                                         {"FETXT.Preview.GameType", "ZNNET.Display.SubGameType"},
                                         {"FETXT.Preview.Scheme", "ZNNET.Display.Scheme"},
                                         {"FETXT.Preview.MaxPlayers", "ZNNET.Display.MaxPlayers"},
                                         {"FETXT.Preview.Password", "ZNNET.Display.Password"}};
    ZNFE_TitleControlDesc* details = bank.AddNew<ZNFE_TitleControlDesc>("ZNNET.MainMenu.GamePreview");
    details->m_ItemName = XString("GamePreview");
    details->m_TextAnim = kTA_None;
    float y = 5.0f;
    for (const PreviewLine& line : kLines) {
        ZefPtr<ZNFE_TextBoxDesc> label = NewMenuItem<ZNFE_TextBoxDesc>("");
        SetPreviewText(label.Get(), (std::string("Label.") + line.Value).c_str(), line.Label, y,
                       XVector3{110.0f, 10.0f, 1.0f});
        label->m_Position.x = -160.0f;
        label->m_Justification = kEdgeJustifyCentreLeft;
        label->m_Colour_Front = kGC_Header_Orange;
        ZefPtr<ZNFE_TextBoxDesc> value = NewMenuItem<ZNFE_TextBoxDesc>("");
        SetPreviewText(value.Get(), line.Value, line.Value, y, XVector3{160.0f, 10.0f, 1.0f});
        value->m_Position.x = 120.0f;
        value->m_Justification = kEdgeJustifyCentreLeft;
        (void)details->m_ChildrenItems.Append(label.Get()); // five lines
        (void)details->m_ChildrenItems.Append(value.Get());
        y -= 25.0f;
    }
    bank.Note("ZNNET.MainMenu.GamePreview", "the highlighted LAN game's details, under the games list");

    ZNFE_TextBoxDesc* none = bank.AddNew<ZNFE_TextBoxDesc>("ZNNET.MainMenu.NoGamePreview");
    SetPreviewText(none, "ZNNET.MainMenu.NoGamePreview", "FETXT.Lan.NoGame", -20.0f, XVector3{280.0f, 10.0f, 1.0f});
    none->m_Colour_Front = kGC_Header_Orange;
    ZNFE_TextBoxDesc* hint = bank.AddNew<ZNFE_TextBoxDesc>("ZNNET.MainMenu.NoGamePreview2");
    SetPreviewText(hint, "ZNNET.MainMenu.NoGamePreview2", "FETXT.Lan.NoGameHint", -50.0f,
                   XVector3{280.0f, 10.0f, 1.0f});
    bank.Note("ZNNET.MainMenu.NoGamePreview", "under the games list while no game is highlighted");
    bank.Note("ZNNET.MainMenu.NoGamePreview2", "the hint under the no-game line");
}

// The LAN game's screens. The LAN screen lists the games other machines host (choosing one joins
// it) and hosts one under the player's nick; the game's lobby shows its players with the teams
// they bring (the local player picks one from the barracks, the host may open a team's settings
// or pick a player to kick), ready and the host's start. The lists are filled by the front end's
// tables as the lobby reports changes.
void FillNetworkMenus(Bank& bank)
{
    bank.AddNew<ZNFE_ListBoxContents>("ZNNET.GameList");
    bank.Note("ZNNET.GameList", "the LAN games found, filled by the table Games");
    FillLobbyPlayersList(bank);
    bank.AddNew<ZNFE_ListBoxContents>("ZNNETP.SelectTeamList");
    // The pop-up fills its list as it opens: the lobby's team row only opens it.
    ZNFE_MenuDescription* pick =
        AddListPopUp(bank, "ZNNETP.SelectTeam", "FETXT.SelectTeam", "ZNNETP.SelectTeamList", 100.0f,
                     "the barracks' human teams not yet in the network game; choosing one asks the host to add it");
    SetMenuList(pick->m_Messages_BeforeMenuDisplayed, {"FE.PopulateTable$ZNNETP.SelectTeam"});
    for (const char* name : {"ZNNETP.TeamSettings", "ZNNETP.TeamSettingsNoAlly", "ZNNETP.TeamSettingsNoHandicap"})
        AddListPopUp(bank, name, "FETXT.TeamSettings.Title", "ZNNETP.TeamSettingsList", 80.0f,
                     "the host's settings of a network game's team, as the game type allows");
    ZNFE_MenuDescription* kick =
        NewOneButtonPopUp(bank, "ZNNETP.KickPlayer", "FETXT.KickPlayer.Title", "GS.SelectedPlayer",
                          "FETXT.KickPlayer.Kick", {"ZNMsg.KillPopUp", "GS.KickPlayer"});
    kick->m_ItemName = XString("KickPlayer");
    ZNFE_MenuDescription* building = NewOneButtonPopUp(bank, "ZNNETP.RandomConstruct", "FETXT.RandomConstruct.Title",
                                                       "FETXT.RandomConstruct.Info", "FETXT.OK", {"ZNMsg.KillPopUp"});
    building->m_ItemName = XString("RandomConstruct");
    bank.Note("ZNNETP.RandomConstruct", "shown while a guest builds the host's level with its chosen theme");
    bank.Note("ZNNETP.KickPlayer", "the host removes the player picked in the lobby; Escape keeps them");
    AddChoicePopUp(bank, "ZNFEP.ConfirmFEQuit", "FETXT.ConfirmFEQuit.Title",
                   {{"FETXT.ConfirmQuit.No", {"ZNMsg.KillAllPopUp"}},
                    {"FETXT.ConfirmQuit.Yes", {"ZNMsg.KillAllPopUp", "FE.ChangeMenu$ZNNET.MainMenu"}}},
                   {"ZNMsg.KillAllPopUp"},
                   "asks a host started from the command line before it leaves its host page for the games list");

    FillGamePreview(bank);

    // The games list starts with the row that opens the host page. The browser adds the preview
    // items to the menu by its resource name, so the menu goes by that name too.
    ZNFE_MenuDescription* lan = bank.AddNew<ZNFE_MenuDescription>("ZNNET.MainMenu");
    lan->m_ItemName = XString("ZNNET.MainMenu");
    lan->m_DefaultSelectedItem = XString("Games");
    SetMenuList(lan->m_Messages_CancelPressed, {"GS.LeaveBrowser", "FE.ChangeMenu$ZNFE.MainMenu"});
    const ZefPtr<ZNFE_BaseItemDesc> lanItems[] = {
        NewMenuTitle("FETXT.Lan.Title", 210.0f),
        NewMenuList("Games", "ZNNET.GameList", 100.0f, XVector3{280.0f, 70.0f, 1.0f}, "Join"),
        NewMenuButton("Join", "FETXT.Lan.Join", -145.0f, "Games", "Back", {"GS.JoinPreviewedGame"}),
        NewMenuButton("Refresh", "FETXT.Lan.Refresh", -145.0f, "Games", "Back", {"GS.RefreshGames"}),
        NewMenuButton("Back", "FETXT.Back", -200.0f, "Join", "Games",
                      {"GS.LeaveBrowser", "FE.ChangeMenu$ZNFE.MainMenu"}),
    };
    static_cast<ZNFE_BaseInputItemDesc*>(lanItems[1].Get())->m_Navigate_Up = XString("Back");
    // Join and refresh side by side; join is open once the browser has previewed a game.
    auto* join = static_cast<ZNFE_MenuButtonDesc*>(lanItems[2].Get());
    auto* refresh = static_cast<ZNFE_MenuButtonDesc*>(lanItems[3].Get());
    join->m_EnableId = XString("ZNNET.JoinGameEnabled");
    join->m_Position.x = -70.0f;
    refresh->m_Position.x = 70.0f;
    for (ZNFE_MenuButtonDesc* button : {join, refresh}) {
        button->m_Scale.x = 62.0f;
        button->m_Navigate_Left = XString(button == join ? "Refresh" : "Join");
        button->m_Navigate_Right = button->m_Navigate_Left;
    }
    for (const ZefPtr<ZNFE_BaseItemDesc>& item : lanItems)
        (void)lan->m_ChildrenItems.Append(item.Get()); // a short list
    bank.Note(
        "ZNNET.MainMenu",
        "the LAN screen: a new game and the games found, join the previewed one, refresh or back to the start menu");

    // Hosting: the game's title (the player's nick until changed), then host or go back.
    ZNFE_MenuDescription* host = bank.AddNew<ZNFE_MenuDescription>("ZNNET.HostGame");
    host->m_ItemName = XString("HostGame");
    host->m_DefaultSelectedItem = XString("Host");
    SetMenuList(host->m_Messages_CancelPressed, {"FE.ChangeMenu$ZNNET.MainMenu"});
    // Not "Title": the menu's heading has that name, and the keys would find the heading.
    ZefPtr<ZNFE_TextEditBoxDesc> title = NewEditBox("GameTitle", "Game.hostname", 60.0f, XVector3{200.0f, 10.0f, 1.0f});
    title->m_MaxTextWidthChars = 24;
    title->m_SoftwareKeyboardTitleID = XString("FETXT.Lan.GameTitle");
    title->m_Navigate_Up = XString("Back");
    title->m_Navigate_Down = XString("Host");
    const ZefPtr<ZNFE_BaseItemDesc> hostItems[] = {
        NewMenuTitle("FETXT.Lan.Host", 210.0f),
        ZefPtr<ZNFE_BaseItemDesc>(title.Get()),
        NewMenuButton("Host", "FETXT.Lan.Host", -90.0f, "GameTitle", "Back", {"GS.HostGame"}),
        NewMenuButton("Back", "FETXT.Back", -200.0f, "Host", "GameTitle", {"FE.ChangeMenu$ZNNET.MainMenu"}),
    };
    for (const ZefPtr<ZNFE_BaseItemDesc>& item : hostItems)
        (void)host->m_ChildrenItems.Append(item.Get()); // as above
    bank.Note("ZNNET.HostGame", "hosting a network game: its title, then host or back to the games");

    ZNFE_MenuDescription* lobby = bank.AddNew<ZNFE_MenuDescription>("ZNNET.GameLobby");
    lobby->m_ItemName = XString("GameLobby");
    lobby->m_DefaultSelectedItem = XString("Slots");
    SetMenuList(lobby->m_Messages_CancelPressed, {"GS.LeaveGame"});
    SetMenuList(lobby->m_Messages_BeforeMenuDisplayed, {"FE.PopulateTable$Players", "FE.PopulateTable$TeamsNetwork"});
    // The lobby selects "Slots" when this player arrives in it.
    const ZefPtr<ZNFE_BaseItemDesc> lobbyItems[] = {
        NewMenuTitle("FETXT.Lobby.Title", 215.0f),
        NewMenuList("Slots", "ZNNET.GameLobbyPlayersList", 65.0f, XVector3{280.0f, 105.0f, 1.0f}, "Ready"),
        NewMenuButton("Ready", "FETXT.Lobby.Ready", -100.0f, "Slots", "Start", {"GS.RequestReadyChange#1"}),
        NewMenuButton("Start", "FETXT.Lobby.Start", -155.0f, "Ready", "Leave", {"Net.BeginGame"}),
        NewMenuButton("Leave", "FETXT.Lobby.Leave", -210.0f, "Start", "Slots", {"GS.LeaveGame"}),
    };
    static_cast<ZNFE_BaseInputItemDesc*>(lobbyItems[1].Get())->m_Navigate_Up = XString("Leave");
    // The team rows start at the list's edge and their highlight is widened round them: the frame
    // keeps a margin wide enough to hold it.
    static_cast<ZNFE_ListControlDesc*>(lobbyItems[1].Get())->m_BorderSize = 18.0f;
    // Start opens only when the game can start; pressed early it would close the lobby to joiners
    // while the match refuses to begin.
    static_cast<ZNFE_BaseInputItemDesc*>(lobbyItems[3].Get())->m_EnableId = XString("GS.StartEnabled");
    for (const ZefPtr<ZNFE_BaseItemDesc>& item : lobbyItems)
        (void)lobby->m_ChildrenItems.Append(item.Get()); // as above
    bank.Note("ZNNET.GameLobby", "a LAN game's lobby: the players and their teams, ready, start, leave");

    // The lobbies' own pop-ups. A nick another machine already uses closes the LAN lobby, so OK
    // only closes the pop-up; the message of the day gets room for a few lines.
    ZNFE_MenuDescription* duplicate = NewOneButtonPopUp(bank, "ZNNETP.DuplicateNick", "FETXT.DisplayError.Title",
                                                        "GS.Error.DuplicateNick", "FETXT.OK", {"ZNMsg.KillPopUp"});
    duplicate->m_ItemName = XString("DuplicateNick");
    bank.Note("ZNNETP.DuplicateNick", "shown when another machine of the LAN already plays under the player's nick");
    ZNFE_MenuDescription* motd = NewOneButtonPopUp(bank, "ZNNETP.DisplayMotd", "FETXT.Motd.Title", "ZNNET.Display.Motd",
                                                   "FETXT.OK", {"ZNMsg.KillPopUp"});
    motd->m_ItemName = XString("DisplayMotd");
    motd->m_Scale = XVector3{300.0f, 150.0f, 1.0f};
    // The title above the text and OK below it, each clear of the other.
    for (uint32_t i = 0; i < motd->m_ChildrenItems.GetCount(); ++i) {
        auto* item = static_cast<ZNFE_BaseGfxItemDesc*>(motd->m_ChildrenItems[i]);
        if (auto* text = dynamic_cast<ZNFE_TextBoxDesc*>(item))
            text->m_Scale = XVector3{280.0f, 80.0f, 1.0f};
        item->m_Position.y = item->m_Position.y > 20.0f ? 110.0f : item->m_Position.y < -20.0f ? -105.0f : 10.0f;
    }
    bank.Note("ZNNETP.DisplayMotd", "the internet lobby's message of the day from the maker's web server");
}

// A text box the player types into, showing and writing the data value of that name. An item
// name holding "Chat" makes it a chat line: Enter sends it.
ZefPtr<ZNFE_TextEditBoxDesc> NewEditBox(const char* name, const char* data, float y, XVector3 scale)
{
    ZefPtr<ZNFE_TextEditBoxDesc> edit = NewMenuItem<ZNFE_TextEditBoxDesc>(name);
    edit->m_TextGameDataId = XString(data);
    edit->m_Position = XVector3{0.0f, y, 0.0f};
    edit->m_Scale = scale;
    edit->m_FontSizeOverride = 14.0f;
    edit->m_Justification = kEdgeJustifyCentreLeft;
    edit->m_AutoActive = true;
    return edit;
}

// A naming pop-up opens on its name, a proposal that the first typed character replaces (Backspace
// edits it instead), so what the player types goes in; Return then presses OK, which stays off
// while the name is refused.
void OpenOnTheName(ZNFE_MenuDescription* popUp, ZNFE_TextEditBoxDesc* typed)
{
    popUp->m_DefaultSelectedItem = typed->m_ItemName;
    typed->m_AutoActive = true;
    SetMenuList(popUp->m_Messages_AcceptPressed, {"Input.Menu.ForceSelect$OK"});
}

// The chat console the chat service opens over the lobby or the match: the history above (rows
// of the table ChatMessages, laid out by the service for 440 units), the players beside it (table
// ChatPlayers: choosing one starts a private line to them in the entry line) and the entry line
// below, which Enter sends. Escape closes the console. The match needs it as much as the lobbies,
// so it lives in the in-game bank, which both load.
void FillChatConsole(Bank& bank)
{
    bank.AddNew<ZNFE_ListBoxContents>("ZNNET.ChatHistory");
    bank.Note("ZNNET.ChatHistory", "the chat console's lines, filled by the table ChatMessages");
    bank.AddNew<ZNFE_ListBoxContents>("ZNNETP.ChatNames");
    bank.Note("ZNNETP.ChatNames", "the chat console's players, filled by the table ChatPlayers");

    ZNFE_MenuDescription* console = bank.AddNew<ZNFE_MenuDescription>("ZNNETP.Chat");
    console->m_ItemName = XString("Chat");
    console->m_DefaultSelectedItem = XString("Chat Edit");
    console->m_BorderType = kMT_PaperNormalBorder;
    console->m_Scale = XVector3{300.0f, 150.0f, 1.0f};
    SetMenuList(console->m_Messages_CancelPressed, {"Chat.CloseConsole"});
    ZefPtr<ZNFE_BaseItemDesc> history =
        NewMenuList("Messages", "ZNNET.ChatHistory", 35.0f, XVector3{200.0f, 100.0f, 1.0f}, "Chat Edit");
    static_cast<ZNFE_BaseGfxItemDesc*>(history.Get())->m_Position.x = -85.0f; // its frame clear of the players'
    ZefPtr<ZNFE_BaseItemDesc> players =
        NewMenuList("Players", "ZNNETP.ChatNames", 35.0f, XVector3{65.0f, 100.0f, 1.0f}, "Chat Edit");
    static_cast<ZNFE_BaseGfxItemDesc*>(players.Get())->m_Position.x = 225.0f;
    static_cast<ZNFE_BaseInputItemDesc*>(players.Get())->m_Navigate_Up = XString("Chat Edit");
    // The lines so far scroll with the keys too: up from the entry line, beside the players.
    static_cast<ZNFE_BaseInputItemDesc*>(players.Get())->m_Navigate_Left = XString("Messages");
    static_cast<ZNFE_BaseInputItemDesc*>(history.Get())->m_Navigate_Right = XString("Players");
    ZefPtr<ZNFE_TextEditBoxDesc> entry = NewEditBox("Chat Edit", "ZNNET.Chat.Out", -110.0f, {250.0f, 10.0f, 1.0f});
    entry->m_MaxTextWidthChars = 200;
    entry->m_Navigate_Up = XString("Messages");
    entry->m_Navigate_Down = XString("Players");
    SetMenuList(entry->m_Messages_Edited, {"Chat.Send"});
    for (ZNFE_BaseItemDesc* item : {history.Get(), players.Get(), static_cast<ZNFE_BaseItemDesc*>(entry.Get())})
        (void)console->m_ChildrenItems.Append(item); // a short list
    bank.Note("ZNNETP.Chat", "the chat console: the lines so far, the players, the line being typed (Enter sends it)");
}

// Joining a game that asks for a password: the player types it and joins again (the lobby then
// checks it with the host); Escape gives up.
void FillPasswordPopUp(Bank& bank)
{
    ZNFE_MenuDescription* popUp = bank.AddNew<ZNFE_MenuDescription>("ZNNETP.EnterPassword");
    popUp->m_ItemName = XString("EnterPassword");
    popUp->m_DefaultSelectedItem = XString("Password");
    popUp->m_BorderType = kMT_PaperNormalBorder;
    popUp->m_Scale = XVector3{220.0f, 100.0f, 1.0f};
    SetMenuList(popUp->m_Messages_CancelPressed, {"ZNMsg.KillPopUp"});
    ZefPtr<ZNFE_TextEditBoxDesc> password =
        NewEditBox("Password", "ZNNET.Value.Password", 5.0f, XVector3{150.0f, 10.0f, 1.0f});
    password->m_PassWord = true;
    password->m_MaxTextWidthChars = 32;
    password->m_SoftwareKeyboardTitleID = XString("FETXT.Password.Title");
    password->m_Navigate_Up = XString("Join");
    password->m_Navigate_Down = XString("Join");
    const ZefPtr<ZNFE_BaseItemDesc> items[] = {
        NewMenuTitle("FETXT.Password.Title", 60.0f),
        ZefPtr<ZNFE_BaseItemDesc>(password.Get()),
        NewMenuButton("Join", "FETXT.Password.Join", -60.0f, "Password", "Password",
                      {"ZNMsg.KillPopUp", "GS.JoinPreviewedGame"}),
    };
    for (const ZefPtr<ZNFE_BaseItemDesc>& item : items)
        (void)popUp->m_ChildrenItems.Append(item.Get()); // as above
    bank.Note("ZNNETP.EnterPassword", "asked when the game being joined has a password and none was typed yet");
}

// A text box showing the text of a data value, on the menu's paper without a frame.
ZefPtr<ZNFE_TextBoxDesc> NewValueBox(const char* name, const char* data, float x, float y, float width)
{
    ZefPtr<ZNFE_TextBoxDesc> value = NewMenuItem<ZNFE_TextBoxDesc>(name);
    value->m_TextGameDataId = XString(data);
    value->m_Position = XVector3{x, y, 0.0f};
    value->m_Scale = XVector3{width, 12.0f, 1.0f};
    value->m_FontSizeOverride = 14.0f;
    value->m_Justification = kEdgeJustifyCentreLeft;
    return value;
}

// A pop-up of a title over a list of fixed rows (each a language text and its actions); Escape
// does what cancel says.
void AddChoicePopUp(Bank& bank, const char* name, const char* title,
                    std::initializer_list<std::pair<const char*, std::initializer_list<const char*>>> rows,
                    std::initializer_list<const char*> cancel, const char* note)
{
    const std::string listName = std::string(name) + "List";
    ZNFE_ListBoxContents* answers = bank.AddNew<ZNFE_ListBoxContents>(listName);
    for (const auto& [text, actions] : rows) {
        ZefPtr<ZNFE_ListBoxRows> row = NewTextRow(text, 25.0f, false);
        SetMenuList(row->m_Messages_Selected, actions);
        (void)answers->m_Rows.Append(row.Get()); // a short list
    }
    bank.Note(listName, std::string("the rows of ") + name);
    const float height = 30.0f * float(rows.size());
    ZNFE_MenuDescription* popUp = bank.AddNew<ZNFE_MenuDescription>(name);
    popUp->m_ItemName = XString(name + 6); // past "ZNFEP."
    popUp->m_DefaultSelectedItem = XString("Answers");
    popUp->m_BorderType = kMT_PaperNormalBorder;
    popUp->m_Scale = XVector3{200.0f, height / 2.0f + 60.0f, 1.0f};
    SetMenuList(popUp->m_Messages_CancelPressed, cancel);
    const ZefPtr<ZNFE_BaseItemDesc> items[] = {
        NewMenuTitle(title, height / 2.0f + 25.0f),
        NewMenuList("Answers", listName.c_str(), -15.0f, XVector3{170.0f, height / 2.0f + 5.0f, 1.0f}, ""),
    };
    for (const ZefPtr<ZNFE_BaseItemDesc>& item : items)
        (void)popUp->m_ChildrenItems.Append(item.Get()); // as above
    bank.Note(name, note);
}

// The last item of every team page has this name, so the page turns below reach whichever page shows.
constexpr const char* kTeamPageLastRow = "Last Row";

// One page of the team editor: a holder the team control service adds to the editor's menu
// ("ZNFE.TeamPage<n>", item "Team Page <n>") and takes away when the page turns.
ZNFE_TitleControlDesc* NewTeamPage(Bank& bank, int page, const char* note)
{
    const std::string name = "ZNFE.TeamPage" + std::to_string(page);
    ZNFE_TitleControlDesc* holder = bank.AddNew<ZNFE_TitleControlDesc>(name);
    holder->m_ItemName = XString(("Team Page " + std::to_string(page)).c_str());
    holder->m_TextAnim = kTA_None;
    bank.Note(name, note);
    return holder;
}

// A row of a team page: a button that opens a choice and the chosen value beside it.
void AddTeamPageRow(ZNFE_TitleControlDesc* page, const char* item, const char* label, float y, const char* up,
                    const char* down, const char* shown, std::initializer_list<const char*> actions)
{
    ZefPtr<ZNFE_BaseItemDesc> button = NewMenuButton(item, label, y, up, down, actions);
    auto* input = static_cast<ZNFE_MenuButtonDesc*>(button.Get());
    input->m_Position.x = -215.0f;
    input->m_Scale = XVector3{75.0f, 14.0f, 1.0f};
    (void)page->m_ChildrenItems.Append(button.Get()); // a short list
    if (shown != nullptr) {
        const std::string value = std::string(item) + " Value";
        ZefPtr<ZNFE_TextBoxDesc> box = NewValueBox(value.c_str(), shown, -50.0f, y, 80.0f);
        box->m_Scale.y = 10.0f;                        // the padded frames of rows 45 apart stay apart
        (void)page->m_ChildrenItems.Append(box.Get()); // as above
    }
}

// The team screens: the barracks (the stored teams: edit one, make a new one, delete one), the
// team editor over three pages (the Gribs' names; flag, grave, voice and special weapon; the
// custom weapon and the outfit) with the team's Grib wearing the outfit beside them, and their
// pop-ups. The team control service does the work; these only bind its values and post its
// commands.
void FillTeamScreens(Bank& bank)
{
    ZNFE_MenuDescription* barracks = bank.AddNew<ZNFE_MenuDescription>("ZNFE.Barracks");
    barracks->m_ItemName = XString("Barracks");
    barracks->m_DefaultSelectedItem = XString("NewTeam");
    SetMenuList(barracks->m_Messages_BeforeMenuDisplayed,
                {"FE.RoomForTeam$ZNFE.BarracksRoom", "FE.PopulateTable$ZNEditTeam", "ZNMsg.SetupData^CustomiseMenu^"});
    SetMenuList(barracks->m_Messages_CancelPressed, {"FE.PreviousMenu"});
    const ZefPtr<ZNFE_BaseItemDesc> barracksItems[] = {
        NewMenuTitle("FETXT.Barracks.Title", 210.0f),
        NewMenuList("Teams", "ZNFEP.TeamList", 60.0f, XVector3{190.0f, 100.0f, 1.0f}, "NewTeam"),
        NewMenuButton("NewTeam", "FETXT.CreateTeam", -105.0f, "Teams", "DeleteTeam", {"ZNMsg.PrepareTeam$CreateNew"}),
        NewMenuButton("DeleteTeam", "FETXT.Barracks.Delete", -155.0f, "NewTeam", "Back",
                      {"ZNMsg.CreatePopUp$ZNFEP.DeleteTeam"}),
        NewMenuButton("Back", "FETXT.Back", -205.0f, "DeleteTeam", "Teams", {"FE.PreviousMenu"}),
        // The player's own factory weapons beside the teams: change one, or delete one no team carries.
        NewMenuButton("EditWeapon", "FETXT.Barracks.EditWeapon", -105.0f, "Teams", "DeleteWeapon",
                      {"ZNMsg.CreatePopUp$ZNFEP.EditWeapon"}),
        NewMenuButton("DeleteWeapon", "FETXT.Barracks.DeleteWeapon", -155.0f, "EditWeapon", "Back",
                      {"ZNMsg.CreatePopUp$ZNFEP.DeleteWeapon"}),
    };
    for (uint32_t row = 0; row < 2; ++row) {
        auto* team = static_cast<ZNFE_BaseInputItemDesc*>(barracksItems[2 + row].Get());
        auto* weapon = static_cast<ZNFE_BaseInputItemDesc*>(barracksItems[5 + row].Get());
        static_cast<ZNFE_BaseGfxItemDesc*>(team)->m_Position.x = -105.0f;
        static_cast<ZNFE_BaseGfxItemDesc*>(weapon)->m_Position.x = 105.0f;
        static_cast<ZNFE_BaseGfxItemDesc*>(team)->m_Scale.x = 95.0f;
        static_cast<ZNFE_BaseGfxItemDesc*>(weapon)->m_Scale.x = 95.0f;
        team->m_Navigate_Left = weapon->m_ItemName;
        team->m_Navigate_Right = weapon->m_ItemName;
        weapon->m_Navigate_Left = team->m_ItemName;
        weapon->m_Navigate_Right = team->m_ItemName;
    }
    // The customise flags say when there is no team to delete (the last one stays), no weapon to
    // change or none free to delete.
    static_cast<ZNFE_BaseInputItemDesc*>(barracksItems[3].Get())->m_EnableId = XString("!ZND.E.DeleteTeam");
    static_cast<ZNFE_BaseInputItemDesc*>(barracksItems[5].Get())->m_EnableId = XString("!ZND.E.EditWeapon");
    static_cast<ZNFE_BaseInputItemDesc*>(barracksItems[6].Get())->m_EnableId = XString("!ZND.E.DeleteWeapon");
    static_cast<ZNFE_BaseInputItemDesc*>(barracksItems[1].Get())->m_Navigate_Up = XString("Back");
    static_cast<ZNFE_ListControlDesc*>(barracksItems[1].Get())->m_SortContents = true;
    // The team rows are the pop-ups' rows (brown names outlined in white): they sit on paper, as
    // in a pop-up, not on the blue of a list frame, where brown cannot be read.
    {
        auto* teams = static_cast<ZNFE_ListControlDesc*>(barracksItems[1].Get());
        teams->m_Border_Normal = kMT_PaperNormalBorder;
        teams->m_Border_Disabled = kMT_PaperNormalBorder;
        teams->m_Border_Highlight = kMT_PaperShadowBorder;
    }
    // A new team only while the barracks has room for one.
    static_cast<ZNFE_BaseInputItemDesc*>(barracksItems[2].Get())->m_EnableId = XString("ZNFE.BarracksRoom");
    for (const ZefPtr<ZNFE_BaseItemDesc>& item : barracksItems)
        (void)barracks->m_ChildrenItems.Append(item.Get()); // a short list
    bank.Note("ZNFE.Barracks", "the barracks: the stored teams (choose one to edit it), a new team, delete, back");

    // Deleting: the teams that may go (never the last human team), then a question.
    // The list is the barracks page's own, so closing the pop-up fills it with the teams to edit again.
    ZNFE_MenuDescription* deleting =
        AddListPopUp(bank, "ZNFEP.DeleteTeam", "FETXT.Barracks.Delete", "ZNFEP.TeamList", 100.0f,
                     "the teams that may be deleted; choosing one asks first", true);
    const std::initializer_list<const char*> backToBarracks = {"ZNMsg.KillPopUp", "FE.PopulateTable$ZNEditTeam"};
    SetMenuList(deleting->m_Messages_BeforeMenuDisplayed, {"FE.PopulateTable$ZNDeleteTeam"});
    SetMenuList(deleting->m_Messages_CancelPressed, backToBarracks);
    for (uint32_t i = 0; i < deleting->m_ChildrenItems.GetCount(); ++i)
        if (auto* button = dynamic_cast<ZNFE_MenuButtonDesc*>(deleting->m_ChildrenItems[i]))
            SetMenuList(button->m_Messages_Selected, backToBarracks);
    AddChoicePopUp(bank, "ZNFEP.ConfirmDeleteTeam", "FETXT.ConfirmDeleteTeam.Title",
                   {{"FETXT.ConfirmQuit.No", {"ZNMsg.KillAllPopUp", "FE.PopulateTable$ZNEditTeam"}},
                    {"FETXT.ConfirmQuit.Yes",
                     {"ZNMsg.KillAllPopUp", "FE.DeleteTeam$Delete", "FE.RoomForTeam$ZNFE.BarracksRoom",
                      "FE.PopulateTable$ZNEditTeam"}}},
                   {"ZNMsg.KillAllPopUp", "FE.PopulateTable$ZNEditTeam"},
                   "asks before the chosen team leaves the barracks for good; no is what a slip of Return picks");

    // Who plays a new team: a person, or the computer at one of its five skills.
    AddChoicePopUp(bank, "ZNFEP.NewTeamControl", "FETXT.NewTeamControl.Title",
                   {{"FETXT.Controller.Human", {"ZNMsg.SetDataResource^User.Skill^0", "ZNMsg.PrepareTeam$SetUpNew"}},
                    {"FETXT.Controller.CPU1", {"ZNMsg.SetDataResource^User.Skill^1", "ZNMsg.PrepareTeam$SetUpNew"}},
                    {"FETXT.Controller.CPU2", {"ZNMsg.SetDataResource^User.Skill^2", "ZNMsg.PrepareTeam$SetUpNew"}},
                    {"FETXT.Controller.CPU3", {"ZNMsg.SetDataResource^User.Skill^3", "ZNMsg.PrepareTeam$SetUpNew"}},
                    {"FETXT.Controller.CPU4", {"ZNMsg.SetDataResource^User.Skill^4", "ZNMsg.PrepareTeam$SetUpNew"}},
                    {"FETXT.Controller.CPU5", {"ZNMsg.SetDataResource^User.Skill^5", "ZNMsg.PrepareTeam$SetUpNew"}}},
                   {"ZNMsg.KillPopUp"}, "who plays a new team: a person, or the computer at a skill");

    // Naming a new team at its first save: the proposal stands until the player types another;
    // every change is checked, and OK stays off while the name is refused.
    ZNFE_MenuDescription* naming = bank.AddNew<ZNFE_MenuDescription>("ZNFEP.NewTeamName");
    naming->m_ItemName = XString("NewTeamName");
    naming->m_BorderType = kMT_PaperNormalBorder;
    naming->m_Scale = XVector3{220.0f, 100.0f, 1.0f};
    SetMenuList(naming->m_Messages_CancelPressed, {"ZNMsg.KillPopUp"});
    ZefPtr<ZNFE_TextEditBoxDesc> typed = NewEditBox("TeamName", "User.TeamName", 5.0f, XVector3{150.0f, 10.0f, 1.0f});
    OpenOnTheName(naming, typed.Get());
    typed->m_SoftwareKeyboardTitleID = XString("FETXT.NewTeamName.Title");
    typed->m_MaxTextWidthChars = 20;
    typed->m_Navigate_Up = XString("OK");
    typed->m_Navigate_Down = XString("OK");
    SetMenuList(typed->m_Messages_Edited, {"FE.CheckTeamName$USER.NameCheck"});
    SetMenuList(typed->m_Messages_NewChar, {"FE.CheckTeamName$USER.NameCheck"});
    ZefPtr<ZNFE_BaseItemDesc> ok = NewMenuButton(
        "OK", "FETXT.OK", -60.0f, "TeamName", "TeamName",
        {"ZNMsg.CopyString^User.TeamName^User.HumanTeamName", "ZNMsg.KillPopUp", "ZNMsg.PrepareTeam$AcceptChanges"});
    static_cast<ZNFE_BaseInputItemDesc*>(ok.Get())->m_EnableId = XString("!USER.NameCheck");
    const ZefPtr<ZNFE_BaseItemDesc> namingItems[] = {
        NewMenuTitle("FETXT.NewTeamName.Title", 60.0f),
        ZefPtr<ZNFE_BaseItemDesc>(typed.Get()),
        ok,
    };
    for (const ZefPtr<ZNFE_BaseItemDesc>& item : namingItems)
        (void)naming->m_ChildrenItems.Append(item.Get()); // a short list
    bank.Note("ZNFEP.NewTeamName", "names a new team at its first save; OK saves it under the name");

    // Leaving the editor with changes: keep editing (what a slip of Return picks), save or drop them.
    AddChoicePopUp(
        bank, "ZNFEP.QuitTeamOptions", "FETXT.QuitTeamOptions.Title",
        {{"FETXT.QuitTeamOptions.Stay", {"ZNMsg.KillPopUp"}},
         {"FETXT.QuitTeamOptions.Save", {"ZNMsg.KillPopUp", "ZNMsg.PrepareTeam$AcceptChanges"}},
         {"FETXT.QuitTeamOptions.Drop", {"ZNMsg.KillPopUp", "FE.RevertTeam", "ZNMsg.PrepareTeam$CancelEdit"}}},
        {"ZNMsg.KillPopUp"}, "asked when the team editor is left with unsaved changes");

    // The editor's choices, filled by their tables as they open.
    for (const char* list :
         {"ZNFEP.SelectFlagList", "ZNFEP.SelectGraveList", "ZNFEP.SelectSoundbankList", "ZNFE.TeamPage2aList"})
        bank.AddNew<ZNFE_ListBoxContents>(list);
    bank.Note("ZNFE.TeamPage2aList", "the outfit rows of the team editor, filled by the table ZNTeamAttachments");
    // The flag choice shows the flag of the row under the focus beside the list, starting with the
    // team's own.
    ZNFE_MenuDescription* flags = AddListPopUp(bank, "ZNFEP.SelectFlag", "FETXT.SelectFlag.Title",
                                               "ZNFEP.SelectFlagList", 100.0f, "the flags a team may fly", true);
    flags->m_Scale.x = 300.0f;
    SetMenuList(flags->m_Messages_BeforeMenuDisplayed, {"ZNMsg.CopyString^User.Flag^ZND.CurrentFlag"});
    for (uint32_t i = 0; i < flags->m_ChildrenItems.GetCount(); ++i)
        if (auto* list = dynamic_cast<ZNFE_ListControlDesc*>(flags->m_ChildrenItems[i])) {
            list->m_Position.x = -70.0f;
            list->m_Scale.x = 200.0f;
        }
    ZefPtr<ZNFE_FlagObjectDesc> shown = NewMenuItem<ZNFE_FlagObjectDesc>("Flag");
    shown->m_FlagID = XString("ZND.CurrentFlag");
    shown->m_Position = XVector3{200.0f, 10.0f, 0.0f};
    shown->m_Scale = XVector3{70.0f, 50.0f, 1.0f};
    // The flag mesh stands on its pole with the cloth to the right: the cloth goes to the middle.
    shown->m_FlagScale = XVector3{60.0f, 40.0f, 1.0f};
    shown->m_FlagPosition = XVector3{-45.0f, -8.0f, 0.0f};
    shown->m_Border_Normal = kMT_NoBorder;
    shown->m_Border_Highlight = kMT_NoBorder;
    shown->m_Border_Disabled = kMT_NoBorder;
    (void)flags->m_ChildrenItems.Append(shown.Get()); // a short list
    AddListPopUp(bank, "ZNFEP.SelectGrave", "FETXT.SelectGrave.Title", "ZNFEP.SelectGraveList", 100.0f,
                 "the gravestones a team's Gribs may leave", true);
    AddListPopUp(bank, "ZNFEP.SelectSoundbank", "FETXT.SelectSoundbank.Title", "ZNFEP.SelectSoundbankList", 100.0f,
                 "the voices a team may speak with", true);
    AddListPopUp(bank, "ZNFEP.SelectWeapon", "FETXT.SelectWeapon.Title", "ZNFEP.WeaponList", 100.0f,
                 "the custom weapons a team may carry, the player's own first", true);
    AddListPopUp(bank, "ZNFEP.Outfit", "FETXT.Outfit.Title", "ZNFEP.OutfitList", 100.0f,
                 "what the team's Gribs may wear on one part of the body", true);
    // Each choice also names the weapon beside the editor's row.
    AddChoicePopUp(
        bank, "ZNFEP.SelectSpecialWeapon", "FETXT.SpecialWeapon",
        {{"Text.kWeaponBananaBomb",
          {"ZNMsg.SetDataResource^User.SWeapon^0", "ZNMsg.CopyString^Text.kWeaponBananaBomb^ZND.CurrentSWeaponName",
           "FE.DoneSomething", "ZNMsg.KillPopUp"}},
         {"Text.kWeaponRidoViriVavoziv",
          {"ZNMsg.SetDataResource^User.SWeapon^1",
           "ZNMsg.CopyString^Text.kWeaponRidoViriVavoziv^ZND.CurrentSWeaponName", "FE.DoneSomething",
           "ZNMsg.KillPopUp"}},
         {"Text.kWeaponOldWoman",
          {"ZNMsg.SetDataResource^User.SWeapon^2", "ZNMsg.CopyString^Text.kWeaponOldWoman^ZND.CurrentSWeaponName",
           "FE.DoneSomething", "ZNMsg.KillPopUp"}},
         {"Text.kWeaponSuperSheep",
          {"ZNMsg.SetDataResource^User.SWeapon^3", "ZNMsg.CopyString^Text.kWeaponSuperSheep^ZND.CurrentSWeaponName",
           "FE.DoneSomething", "ZNMsg.KillPopUp"}}},
        {"ZNMsg.KillPopUp"}, "the four special weapons a team may take into a game");

    // The editor: its page, the page turns, accept and back below, the team's Grib on the right.
    ZNFE_MenuDescription* editor = bank.AddNew<ZNFE_MenuDescription>("ZNFE.TeamOptions");
    editor->m_ItemName = XString("Team Options Menu");
    editor->m_DefaultSelectedItem = XString("Accept");
    SetMenuList(editor->m_Messages_BeforeMenuDisplayed, {"FE.PopulateTable$ZNTeamAttachments"});
    SetMenuList(editor->m_Messages_AfterMenuDisplayed, {"ZNMsg.PrepareTeam$DisplayCurrentPage"});
    SetMenuList(editor->m_Messages_CancelPressed, {"ZNMsg.Request^Leave^ZNFE.TeamOptions"});
    ZefPtr<ZNFE_GribDesc> grib = NewMenuItem<ZNFE_GribDesc>("Grib");
    // The model stands 20 units tall from its feet; the item scales it by 0.07 of its scale.
    grib->m_Position = XVector3{195.0f, -110.0f, 0.0f};
    grib->m_Scale = XVector3{120.0f, 120.0f, 120.0f};
    // The outfit values hold the accessories' names; the Grib reads them through the values.
    grib->m_Hat = XString("User.Hat");
    grib->m_Glasses = XString("User.Glasses");
    grib->m_Tash = XString("User.Tash");
    grib->m_Gloves = XString("User.Gloves");
    // The team's name over its Grib and the page number between the page turns sit on the
    // menu's background without a frame.
    ZefPtr<ZNFE_TextBoxDesc> teamName = NewValueBox("TeamName", "User.HumanTeamName", 190.0f, 150.0f, 100.0f);
    ZefPtr<ZNFE_TextBoxDesc> pageNumber = NewValueBox("PageNumber", "Q.PageNumber", -120.0f, -130.0f, 45.0f);
    for (ZNFE_TextBoxDesc* text : {teamName.Get(), pageNumber.Get()}) {
        text->m_Justification = kEdgeJustifyCentreCentre;
        text->m_Border_Normal = kMT_NoBorder;
        text->m_Border_Disabled = kMT_NoBorder;
        text->m_Border_Highlight = kMT_NoBorder;
    }
    teamName->m_FontSizeOverride = 20.0f;
    const ZefPtr<ZNFE_BaseItemDesc> editorItems[] = {
        NewMenuTitle("FETXT.TeamOptions.Title", 210.0f),
        ZefPtr<ZNFE_BaseItemDesc>(grib.Get()),
        ZefPtr<ZNFE_BaseItemDesc>(teamName.Get()),
        ZefPtr<ZNFE_BaseItemDesc>(pageNumber.Get()),
        NewMenuButton("PagePrev", "FETXT.Schemes.PreviousPage", -130.0f, kTeamPageLastRow, "Accept",
                      {"ZNMsg.PrepareTeam$PagePrev"}),
        NewMenuButton("PageNext", "FETXT.Schemes.NextPage", -130.0f, kTeamPageLastRow, "Accept",
                      {"ZNMsg.PrepareTeam$PageNext"}),
        NewMenuButton("Accept", "FETXT.Accept", -170.0f, "PageNext", "Back", {"ZNMsg.PrepareTeam$AcceptChanges"}),
        NewMenuButton("Back", "FETXT.Back", -210.0f, "Accept", "", {"ZNMsg.Request^Leave^ZNFE.TeamOptions"}),
        // Beside accept, the accessory editor, where the outfits' places on the Grib are fitted.
        NewMenuButton("FitOutfit", "FETXT.Team.FitOutfit", -170.0f, "PageNext", "Back",
                      {"FE.ChangeMenu$ZNFE.AccessoryEditor"}),
    };
    auto* prev = static_cast<ZNFE_BaseInputItemDesc*>(editorItems[4].Get());
    prev->m_Position.x = -225.0f;
    prev->m_Navigate_Right = XString("PageNext");
    prev->m_EnableId = XString("ZNFE.EnableTeamPagePrev");
    auto* next = static_cast<ZNFE_BaseInputItemDesc*>(editorItems[5].Get());
    next->m_Position.x = -15.0f;
    next->m_Navigate_Left = XString("PagePrev");
    next->m_EnableId = XString("ZNFE.EnableTeamPageNext");
    static_cast<ZNFE_BaseInputItemDesc*>(editorItems[6].Get())->m_EnableId = XString("TM.Accept");
    for (uint32_t item = 4; item < std::size(editorItems); ++item) {
        auto* button = static_cast<ZNFE_BaseGfxItemDesc*>(editorItems[item].Get());
        button->m_Scale = XVector3{item < 6 ? 55.0f : 70.0f, 14.0f, 1.0f};
        if (item >= 6)
            button->m_Position.x = -120.0f;
    }
    auto* fit = static_cast<ZNFE_BaseInputItemDesc*>(editorItems[8].Get());
    fit->m_Position.x = 40.0f;
    fit->m_Navigate_Left = XString("Accept");
    static_cast<ZNFE_BaseInputItemDesc*>(editorItems[6].Get())->m_Navigate_Right = XString("FitOutfit");
    for (const ZefPtr<ZNFE_BaseItemDesc>& item : editorItems)
        (void)editor->m_ChildrenItems.Append(item.Get()); // a short list
    bank.Note("ZNFE.TeamOptions", "the team editor: three pages of the team's settings, its Grib, accept or back");

    // Page 1: the six Gribs' names, each typed over or drawn at random.
    ZNFE_TitleControlDesc* names = NewTeamPage(bank, 1, "the team editor's first page: the Gribs' names");
    for (int i = 1; i <= 6; ++i) {
        const std::string item = i == 6 ? std::string(kTeamPageLastRow) : "Grib" + std::to_string(i);
        const std::string value = "User.HumanGrib" + std::to_string(i);
        const std::string random = "Random" + std::to_string(i);
        const std::string draw = "FE.GenRandomName#" + std::to_string(i);
        const float y = 150.0f - 40.0f * float(i - 1);
        // Low enough that the padded frames of rows 40 apart stay apart.
        ZefPtr<ZNFE_TextEditBoxDesc> edit = NewEditBox(item.c_str(), value.c_str(), y, XVector3{110.0f, 9.0f, 1.0f});
        edit->m_Position.x = -170.0f;
        edit->m_AutoActive = false; // Return opens the name for editing, the cursor at its end
        edit->m_SoftwareKeyboardTitleID = XString("FETXT.GribName.Title");
        edit->m_MaxTextWidthChars = 16;
        edit->m_Navigate_Up = XString(i == 1 ? "Back" : ("Grib" + std::to_string(i - 1)).c_str());
        edit->m_Navigate_Down = XString(
            i == 6 ? "PageNext" : (i == 5 ? std::string(kTeamPageLastRow) : "Grib" + std::to_string(i + 1)).c_str());
        edit->m_Navigate_Left = XString(random.c_str());
        edit->m_Navigate_Right = XString(random.c_str());
        SetMenuList(edit->m_Messages_Edited, {"FE.DoneSomething"});
        ZefPtr<ZNFE_BaseItemDesc> button =
            NewMenuButton(random.c_str(), "FETXT.Team.RandomName", y, edit->m_Navigate_Up.c_str(),
                          edit->m_Navigate_Down.c_str(), {draw.c_str(), "FE.DoneSomething"});
        auto* input = static_cast<ZNFE_MenuButtonDesc*>(button.Get());
        input->m_Position.x = 10.0f; // clear of the name's strip
        input->m_Scale = XVector3{50.0f, 12.0f, 1.0f};
        input->m_Navigate_Left = XString(item.c_str());
        input->m_Navigate_Right = XString(item.c_str());
        if (i > 1)
            input->m_Navigate_Up = XString(("Random" + std::to_string(i - 1)).c_str());
        if (i < 6)
            input->m_Navigate_Down = XString(("Random" + std::to_string(i + 1)).c_str());
        (void)names->m_ChildrenItems.Append(edit.Get()); // six rows
        (void)names->m_ChildrenItems.Append(button.Get());
    }

    // Page 2: flag, gravestone, voice (with a sample) and special weapon.
    ZNFE_TitleControlDesc* looks =
        NewTeamPage(bank, 2, "the team editor's second page: flag, gravestone, voice, special weapon");
    AddTeamPageRow(looks, "Detail 2", "FETXT.Team.Flag", 140.0f, "Back", "Detail 3", "User.FlagName",
                   {"FE.PopulateTable$ZNFlags", "ZNMsg.CreatePopUp$ZNFEP.SelectFlag"});
    AddTeamPageRow(looks, "Detail 3", "FETXT.Team.Grave", 95.0f, "Detail 2", "Detail 4", "ZND.CurrentGraveName",
                   {"FE.PopulateTable$ZNGraves", "ZNMsg.CreatePopUp$ZNFEP.SelectGrave"});
    AddTeamPageRow(looks, "Detail 4", "FETXT.Team.Speech", 50.0f, "Detail 3", "Listen", "ZND.CurrentSpeechName",
                   {"FE.PopulateTable$SoundBanks", "ZNMsg.CreatePopUp$ZNFEP.SelectSoundbank"});
    AddTeamPageRow(looks, "Listen", "FETXT.Team.Listen", 10.0f, "Detail 4", kTeamPageLastRow, nullptr,
                   {"FE.PlayRandomSpeech"});
    AddTeamPageRow(looks, kTeamPageLastRow, "FETXT.SpecialWeapon", -35.0f, "Listen", "PageNext",
                   "ZND.CurrentSWeaponName", {"ZNMsg.CreatePopUp$ZNFEP.SelectSpecialWeapon"});
    // The team's flag waving beside its row (the right of the flag row leads to it); choosing it
    // opens the flag choice as the row does.
    ZefPtr<ZNFE_FlagObjectDesc> flag = NewMenuItem<ZNFE_FlagObjectDesc>("Flag");
    flag->m_FlagID = XString("User.Flag");
    flag->m_Position = XVector3{95.0f, 105.0f, 0.0f};
    flag->m_Scale = XVector3{42.0f, 32.0f, 1.0f};
    flag->m_FlagScale = XVector3{45.0f, 30.0f, 1.0f}; // the cloth in the middle, as in the flag choice
    flag->m_FlagPosition = XVector3{-34.0f, -6.0f, 0.0f};
    flag->m_Navigate_Left = XString("Detail 2");
    flag->m_Navigate_Up = XString("Back");
    flag->m_Navigate_Down = XString("Detail 3");
    SetMenuList(flag->m_Messages_Selected, {"FE.PopulateTable$ZNFlags", "ZNMsg.CreatePopUp$ZNFEP.SelectFlag"});
    for (uint32_t i = 0; i < looks->m_ChildrenItems.GetCount(); ++i)
        if (auto* row = dynamic_cast<ZNFE_MenuButtonDesc*>(looks->m_ChildrenItems[i]);
            row != nullptr && row->m_ItemName == "Detail 2")
            row->m_Navigate_Right = XString("Flag");
    (void)looks->m_ChildrenItems.Append(flag.Get()); // a short list

    // Page 3: the custom weapon and the outfit (the outfit table's rows step and choose).
    ZNFE_TitleControlDesc* kit = NewTeamPage(bank, 3, "the team editor's third page: custom weapon and outfit");
    AddTeamPageRow(kit, "DETAIL Weapon", "FETXT.Team.CustomWeapon", 140.0f, "Back", kTeamPageLastRow,
                   "User.CustomWeaponName", {"ZNMsg.CustomWeapon^SelectList^", "ZNMsg.CreatePopUp$ZNFEP.SelectWeapon"});
    ZefPtr<ZNFE_BaseItemDesc> outfit =
        NewMenuList(kTeamPageLastRow, "ZNFE.TeamPage2aList", 40.0f, XVector3{190.0f, 60.0f, 1.0f}, "PageNext");
    static_cast<ZNFE_BaseGfxItemDesc*>(outfit.Get())->m_Position.x = -95.0f;
    static_cast<ZNFE_BaseInputItemDesc*>(outfit.Get())->m_Navigate_Up = XString("DETAIL Weapon");
    (void)kit->m_ChildrenItems.Append(outfit.Get()); // as above
}

// The accessory editor (from the team editor's "Fit outfit"): the accessories by slot and the
// offset sets of the chosen one, side by side; the Grib wearing them; under the lists, a button
// showing the accessory list's first row, the hat slot's "Nothing" (the Grib takes its hat off);
// save (once something changed) and back. Over the Grib, the arrows
// nudge the chosen set's place: left and right across, up and down, a tenth at a time. The
// editor's lists and values are the set-up data service's ("ZNMsg.Request"); opening it starts
// the editor afresh.
void FillAccessoryEditor(Bank& bank)
{
    ZNFE_MenuDescription* menu = bank.AddNew<ZNFE_MenuDescription>("ZNFE.AccessoryEditor");
    menu->m_ItemName = XString("AccessoryEditor");
    menu->m_DefaultSelectedItem = XString("AttachList");
    SetMenuList(menu->m_Messages_BeforeMenuDisplayed, {"ZNMsg.Request^AttachList^Create"});
    SetMenuList(menu->m_Messages_CancelPressed, {"FE.PreviousMenu"});

    ZefPtr<ZNFE_BaseItemDesc> accessories =
        NewMenuList("AttachList", "ZNFED.AttachList", 20.0f, XVector3{110.0f, 150.0f, 1.0f}, "NoHat");
    static_cast<ZNFE_BaseGfxItemDesc*>(accessories.Get())->m_Position.x = -180.0f;
    static_cast<ZNFE_ListControlDesc*>(accessories.Get())->m_SortContents = true; // by slot, then by name
    static_cast<ZNFE_BaseInputItemDesc*>(accessories.Get())->m_Navigate_Right = XString("Offsets");
    ZefPtr<ZNFE_BaseItemDesc> offsets =
        NewMenuList("Offsets", "ZNFED.NoOfOffsets", 60.0f, XVector3{50.0f, 110.0f, 1.0f}, "NoHat");
    static_cast<ZNFE_BaseGfxItemDesc*>(offsets.Get())->m_Position.x = 20.0f; // the frames stay apart
    static_cast<ZNFE_BaseInputItemDesc*>(offsets.Get())->m_Navigate_Left = XString("AttachList");
    static_cast<ZNFE_BaseInputItemDesc*>(offsets.Get())->m_Navigate_Right = XString("Nudge");

    ZefPtr<ZNFE_GribDesc> grib = NewMenuItem<ZNFE_GribDesc>("Preview");
    grib->m_Position = XVector3{190.0f, -120.0f, 0.0f};
    grib->m_Scale = XVector3{120.0f, 120.0f, 120.0f};
    grib->m_Hat = XString("ZND.TempHat");
    grib->m_Glasses = XString("ZND.TempGlasses");
    grib->m_Tash = XString("ZND.TempTash");
    ZefPtr<ZNFE_TextBoxDesc> name = NewValueBox("AttachName", "ZND.TempAttachName", 190.0f, 150.0f, 100.0f);
    name->m_Justification = kEdgeJustifyCentreCentre;
    name->m_Border_Normal = kMT_NoBorder;
    name->m_Border_Disabled = kMT_NoBorder;
    name->m_Border_Highlight = kMT_NoBorder;

    // The Grib's own keys, only while a set is there to edit, on two items so that neither keeps
    // the focus for good: "Nudge" (the Grib's upper half) moves the set across with left and right
    // and leaves with up and down; "Lift" (its lower half) moves it up and down and leaves with
    // left and right.
    ZefPtr<ZNFE_InputDesc> nudge = NewMenuItem<ZNFE_InputDesc>("Nudge");
    nudge->m_Position = XVector3{190.0f, 40.0f, 0.0f};
    nudge->m_Scale = XVector3{80.0f, 58.0f, 1.0f};
    nudge->m_EnableId = XString("ZND.TempEnableXYZ");
    nudge->m_Navigate_Up = XString("Offsets");
    nudge->m_Navigate_Down = XString("Lift");
    SetMenuList(nudge->m_Messages_Left, {"ZNMsg.Request^PositionX^--"});
    SetMenuList(nudge->m_Messages_Right, {"ZNMsg.Request^PositionX^++"});
    ZefPtr<ZNFE_InputDesc> lift = NewMenuItem<ZNFE_InputDesc>("Lift");
    lift->m_Position = XVector3{190.0f, -80.0f, 0.0f};
    lift->m_Scale = XVector3{80.0f, 58.0f, 1.0f};
    lift->m_EnableId = XString("ZND.TempEnableXYZ");
    lift->m_Navigate_Left = XString("Nudge");
    lift->m_Navigate_Right = XString("Back");
    SetMenuList(lift->m_Messages_Up, {"ZNMsg.Request^PositionY^++"});
    SetMenuList(lift->m_Messages_Down, {"ZNMsg.Request^PositionY^--"});

    std::vector<ZefPtr<ZNFE_BaseItemDesc>> items = {
        NewMenuTitle("FETXT.AccessoryEditor.Title", 210.0f),
        accessories,
        offsets,
        ZefPtr<ZNFE_BaseItemDesc>(grib.Get()),
        ZefPtr<ZNFE_BaseItemDesc>(name.Get()),
        ZefPtr<ZNFE_BaseItemDesc>(nudge.Get()),
        ZefPtr<ZNFE_BaseItemDesc>(lift.Get()),
    };
    // The list keeps its rows sorted, so only its first row stands still: the hat slot's "Nothing".
    ZefPtr<ZNFE_ListDetailDesc> noHat = NewMenuItem<ZNFE_ListDetailDesc>("NoHat");
    noHat->m_ListDataId = XString("ZNFED.AttachList");
    noHat->m_Index = 0;
    noHat->m_Position = XVector3{-170.0f, -165.0f, 0.0f};
    noHat->m_Scale = XVector3{60.0f, 17.5f, 1.0f};
    noHat->m_Navigate_Up = XString("AttachList");
    noHat->m_Navigate_Down = XString("Save");
    items.emplace_back(noHat.Get());
    ZefPtr<ZNFE_BaseItemDesc> save = NewMenuButton("Save", "FETXT.AccessoryEditor.Save", -210.0f, "NoHat", "AttachList",
                                                   {"ZNMsg.Request^AttachmentSave^"});
    ZefPtr<ZNFE_BaseItemDesc> back =
        NewMenuButton("Back", "FETXT.Back", -210.0f, "NoHat", "AttachList", {"FE.PreviousMenu"});
    for (ZNFE_BaseItemDesc* button : {save.Get(), back.Get()}) {
        auto* input = static_cast<ZNFE_BaseInputItemDesc*>(button);
        static_cast<ZNFE_BaseGfxItemDesc*>(button)->m_Scale = XVector3{60.0f, 14.0f, 1.0f};
        input->m_Navigate_Left = XString(button == save.Get() ? "Back" : "Save");
        input->m_Navigate_Right = input->m_Navigate_Left;
    }
    static_cast<ZNFE_BaseGfxItemDesc*>(save.Get())->m_Position.x = -170.0f;
    static_cast<ZNFE_BaseGfxItemDesc*>(back.Get())->m_Position.x = -30.0f;
    static_cast<ZNFE_BaseInputItemDesc*>(save.Get())->m_EnableId = XString("ZND.TempLoadEnable");
    items.push_back(save);
    items.push_back(back);
    for (const ZefPtr<ZNFE_BaseItemDesc>& item : items)
        (void)menu->m_ChildrenItems.Append(item.Get()); // a short list
    bank.Note("ZNFE.AccessoryEditor",
              "the accessory editor: fits the outfits to the Grib and saves the accessory bank");
}

// The weapon factory: the launch types side by side over the list of the weapon's settings (the
// team control service fills it a page at a time; left and right on a row step its value) with
// the weapon on the factory machine beside it (its gauge shows the cost), the page turns, accept
// (only while the weapon is changed and affordable) and back. Its pop-ups name a new weapon,
// choose a payload, and ask before changes are dropped.
void FillWeaponFactoryMenus(Bank& bank)
{
    ZNFE_MenuDescription* factory = bank.AddNew<ZNFE_MenuDescription>("ZNFE.WeaponFactory1");
    factory->m_ItemName = XString("Weapon Factory");
    factory->m_DefaultSelectedItem = XString("FactoryList");
    SetMenuList(factory->m_Messages_BeforeMenuDisplayed, {"ZNMsg.CreateFactoryList"});
    SetMenuList(factory->m_Messages_CancelPressed, {"ZNMsg.Request^Leave^ZNFE.WeaponFactory1"});
    ZefPtr<ZNFE_TextBoxDesc> type = NewValueBox("LaunchType", "ZNFE.WeaponFactoryType", 0.0f, 180.0f, 120.0f);
    ZefPtr<ZNFE_TextBoxDesc> page = NewValueBox("PageNumber", "ZNFE.MissionPage", -90.0f, -130.0f, 45.0f);
    for (ZNFE_TextBoxDesc* text : {type.Get(), page.Get()}) {
        text->m_Justification = kEdgeJustifyCentreCentre;
        text->m_Border_Normal = kMT_NoBorder;
        text->m_Border_Disabled = kMT_NoBorder;
        text->m_Border_Highlight = kMT_NoBorder;
    }
    type->m_FontSizeOverride = 20.0f;
    ZefPtr<ZNFE_BaseItemDesc> list =
        NewMenuList("FactoryList", "ZNFE.WeaponFactory1List", 8.0f, XVector3{180.0f, 110.0f, 1.0f}, "PageNext");
    static_cast<ZNFE_BaseInputItemDesc*>(list.Get())->m_Navigate_Up = XString("Launched");
    // Its frame clear of the screen's left edge and the divide beside it.
    static_cast<ZNFE_BaseGfxItemDesc*>(list.Get())->m_Position.x = -105.0f;
    // The machine stands right of the list; its model is about 32 units wide.
    ZefPtr<ZNFE_WeaponFactoryMeshDesc> machine = NewMenuItem<ZNFE_WeaponFactoryMeshDesc>("FactoryMachine");
    machine->m_Position = XVector3{205.0f, -20.0f, 0.0f};
    machine->m_Scale = XVector3{3.5f, 3.5f, 3.5f};
    (void)factory->m_ChildrenItems.Append(machine.Get());                                           // a short list
    (void)factory->m_ChildrenItems.Append(NewMenuTitle("FETXT.WeaponFactory.Title", 215.0f).Get()); // a short list
    (void)factory->m_ChildrenItems.Append(type.Get());
    // A launch type of each kind; choosing the weapon's own changes nothing.
    const struct
    {
        const char* Item;
        const char* Label;
    } launches[] = {{"Airstrike", "FETXT.AirStrike"},
                    {"Launched", "FETXT.Launched"},
                    {"Thrown", "FETXT.Thrown"},
                    {"Dropped", "FETXT.Dropped"}};
    for (uint32_t i = 0; i < std::size(launches); ++i) {
        const std::string action = std::string("ZNMsg.AdjustFactoryList^LaunchType") + launches[i].Item + "^";
        ZefPtr<ZNFE_BaseItemDesc> button =
            NewMenuButton(launches[i].Item, launches[i].Label, 145.0f, "Back", "FactoryList", {action.c_str()});
        auto* input = static_cast<ZNFE_MenuButtonDesc*>(button.Get());
        input->m_Position.x = -195.0f + 130.0f * float(i);
        input->m_Scale = XVector3{60.0f, 14.0f, 1.0f};
        input->m_Navigate_Left = XString(launches[(i + 3) % 4].Item);
        input->m_Navigate_Right = XString(launches[(i + 1) % 4].Item);
        (void)factory->m_ChildrenItems.Append(button.Get()); // as above
    }
    const ZefPtr<ZNFE_BaseItemDesc> items[] = {
        list,
        ZefPtr<ZNFE_BaseItemDesc>(page.Get()),
        NewMenuButton("PagePrev", "FETXT.Schemes.PreviousPage", -130.0f, "FactoryList", "Accept",
                      {"ZNMsg.AdjustFactoryList^PagePrev^"}),
        NewMenuButton("PageNext", "FETXT.Schemes.NextPage", -130.0f, "FactoryList", "Accept",
                      {"ZNMsg.AdjustFactoryList^PageNext^"}),
        NewMenuButton("Accept", "FETXT.Accept", -170.0f, "PageNext", "Back", {"ZNMsg.CustomWeapon^SelectName^"}),
        NewMenuButton("Back", "FETXT.Back", -210.0f, "Accept", "Launched", {"ZNMsg.Request^Leave^ZNFE.WeaponFactory1"}),
    };
    auto* prev = static_cast<ZNFE_BaseInputItemDesc*>(items[2].Get());
    prev->m_Position.x = -195.0f;
    prev->m_Navigate_Right = XString("PageNext");
    prev->m_EnableId = XString("ZNFE.EnableWFPagePrev");
    auto* next = static_cast<ZNFE_BaseInputItemDesc*>(items[3].Get());
    next->m_Position.x = 15.0f;
    next->m_Navigate_Left = XString("PagePrev");
    next->m_EnableId = XString("ZNFE.EnableWFPageNext");
    // The change check: the weapon differs from what was loaded and costs at most the allowance.
    static_cast<ZNFE_BaseInputItemDesc*>(items[4].Get())->m_EnableId = XString("Q.Changed");
    for (uint32_t item = 2; item < std::size(items); ++item)
        static_cast<ZNFE_BaseGfxItemDesc*>(items[item].Get())->m_Scale =
            XVector3{item < 4 ? 55.0f : 70.0f, 14.0f, 1.0f};
    for (const ZefPtr<ZNFE_BaseItemDesc>& item : items)
        (void)factory->m_ChildrenItems.Append(item.Get()); // as above
    bank.Note("ZNFE.WeaponFactory1", "the weapon factory: launch type, the weapon's settings a page at a time, "
                                     "the weapon on the factory machine, accept (then name a new weapon) or back");
    // The thrown weapon's thrower on the machine's turntable, placed from the machine; scared
    // while the weapon costs too much.
    ZNFE_GribDesc* thrower = bank.AddNew<ZNFE_GribDesc>("ZNFE.WFGrib");
    thrower->m_ItemName = XString("WeaponFactoryGrib");
    thrower->m_Position = XVector3{0.0f, 40.0f, 0.0f};
    thrower->m_Scale = XVector3{50.0f, 50.0f, 50.0f};
    thrower->m_Mood = XString("ZND.GribMood");
    thrower->m_Anim = XString("ZND.GribAnim");
    bank.Note("ZNFE.WFGrib", "the Grib on the factory machine that throws a thrown weapon");

    // The payloads a player may choose (the gun families' own projectiles are not among them).
    ZNFE_ListBoxContents* payloads = bank.AddNew<ZNFE_ListBoxContents>("ZNFEP.SelectDroppedList");
    for (uint32_t payload = 0; payload < kWP_Bullet; ++payload) {
        ZefPtr<ZNFE_ListBoxRows> row = NewTextRow(FactoryPayloadTextName(payload), 25.0f, false);
        const std::string choose = "ZNMsg.AdjustFactoryList^Payload^" + std::to_string(payload);
        SetMenuList(row->m_Messages_Selected, {choose.c_str(), "ZNMsg.KillPopUp"});
        (void)payloads->m_Rows.Append(row.Get()); // a fixed list
    }
    bank.Note("ZNFEP.SelectDroppedList", "the payloads of the weapon factory, each setting its number");
    AddListPopUp(bank, "ZNFEP.SelectDropped", "FETXT.Payload", "ZNFEP.SelectDroppedList", 100.0f,
                 "the payload of a factory weapon that is not launched from a gun");

    // Naming a new weapon at its acceptance: the service proposes a free name and checks every
    // change; OK stays off while the name is refused, and takes the weapon back to the team.
    ZNFE_MenuDescription* naming = bank.AddNew<ZNFE_MenuDescription>("ZNFEP.NewWeaponName");
    naming->m_ItemName = XString("NewWeaponName");
    naming->m_BorderType = kMT_PaperNormalBorder;
    naming->m_Scale = XVector3{220.0f, 100.0f, 1.0f};
    SetMenuList(naming->m_Messages_BeforeMenuDisplayed, {"ZNMsg.CustomWeapon^CheckName^Q.WeaponNameCheck"});
    SetMenuList(naming->m_Messages_CancelPressed, {"ZNMsg.KillPopUp"});
    ZefPtr<ZNFE_TextEditBoxDesc> typed =
        NewEditBox("WeaponName", "Q.WeaponNewName", 5.0f, XVector3{150.0f, 10.0f, 1.0f});
    OpenOnTheName(naming, typed.Get());
    typed->m_SoftwareKeyboardTitleID = XString("FETXT.NewWeaponName.Title");
    typed->m_MaxTextWidthChars = 20;
    typed->m_Navigate_Up = XString("OK");
    typed->m_Navigate_Down = XString("OK");
    SetMenuList(typed->m_Messages_Edited, {"ZNMsg.CustomWeapon^CheckName^Q.WeaponNameCheck"});
    SetMenuList(typed->m_Messages_NewChar, {"ZNMsg.CustomWeapon^CheckName^Q.WeaponNameCheck"});
    ZefPtr<ZNFE_BaseItemDesc> ok =
        NewMenuButton("OK", "FETXT.OK", -60.0f, "WeaponName", "WeaponName",
                      {"ZNMsg.CopyString^Q.WeaponNewName^Q.NameWeapon", "ZNMsg.KillPopUp",
                       "ZNMsg.CustomWeapon^CreateNew^", "FE.DoneSomething", "FE.PreviousMenu"});
    static_cast<ZNFE_BaseInputItemDesc*>(ok.Get())->m_EnableId = XString("!Q.WeaponNameCheck");
    const ZefPtr<ZNFE_BaseItemDesc> namingItems[] = {
        NewMenuTitle("FETXT.NewWeaponName.Title", 60.0f),
        ZefPtr<ZNFE_BaseItemDesc>(typed.Get()),
        ok,
    };
    for (const ZefPtr<ZNFE_BaseItemDesc>& item : namingItems)
        (void)naming->m_ChildrenItems.Append(item.Get()); // a short list
    bank.Note("ZNFEP.NewWeaponName", "names a new factory weapon; OK stores it and makes it the team's weapon");

    // Changing a stored weapon opens it in the factory, whose accept replaces it; deleting one asks
    // first. The lists are the weapon choice's own, filled as the pop-ups open.
    ZNFE_MenuDescription* editing =
        AddListPopUp(bank, "ZNFEP.EditWeapon", "FETXT.Barracks.EditWeapon", "ZNFEP.WeaponList", 100.0f,
                     "the player's own weapons; choosing one opens it in the weapon factory", true);
    SetMenuList(editing->m_Messages_BeforeMenuDisplayed, {"ZNMsg.CustomWeapon^EditList^"});
    ZNFE_MenuDescription* deleting =
        AddListPopUp(bank, "ZNFEP.DeleteWeapon", "FETXT.Barracks.DeleteWeapon", "ZNFEP.WeaponList", 100.0f,
                     "the player's own weapons no team carries; choosing one asks first", true);
    SetMenuList(deleting->m_Messages_BeforeMenuDisplayed, {"ZNMsg.CustomWeapon^DeleteList^"});
    const std::initializer_list<const char*> backToBarracks = {"ZNMsg.KillAllPopUp", "ZNMsg.SetupData^CustomiseMenu^"};
    AddChoicePopUp(bank, "ZNFEP.ConfirmDeleteWeapon", "FETXT.ConfirmDeleteWeapon.Title",
                   {{"FETXT.ConfirmQuit.No", backToBarracks},
                    {"FETXT.ConfirmQuit.Yes",
                     {"ZNMsg.KillAllPopUp", "ZNMsg.CustomWeapon^Remove^", "ZNMsg.SetupData^CustomiseMenu^"}}},
                   backToBarracks,
                   "asks before the chosen weapon is deleted for good; no is what a slip of Return picks");

    // Leaving the factory with changes: keep editing (what a slip of Return picks) or drop them.
    AddChoicePopUp(bank, "ZNFEP.QuitWeaponFactory", "FETXT.QuitWeaponFactory.Title",
                   {{"FETXT.QuitTeamOptions.Stay", {"ZNMsg.KillPopUp"}},
                    {"FETXT.QuitTeamOptions.Drop", {"ZNMsg.KillPopUp", "FE.PreviousMenu"}}},
                   {"ZNMsg.KillPopUp"}, "asked when the weapon factory is left with a changed weapon");
}

// The player's schemes: a page to make a new one (from a stock scheme, an own one or a clean
// base), change or delete an own one; the editor's settings pages, left through the save (a new
// scheme is named first); and their pop-ups. Stock schemes are only ever bases: the editor never
// opens one for change. The scheme control service does the work; these only post its messages.
void FillSchemeScreens(Bank& bank)
{
    ZNFE_MenuDescription* menu = bank.AddNew<ZNFE_MenuDescription>("ZNFE.SchemeMenu");
    menu->m_ItemName = XString("SchemeMenu");
    menu->m_DefaultSelectedItem = XString("NewScheme");
    SetMenuList(menu->m_Messages_BeforeMenuDisplayed, {"ZNMsg.SetupData^CustomiseMenu^"});
    SetMenuList(menu->m_Messages_CancelPressed, {"FE.PreviousMenu"});
    const ZefPtr<ZNFE_BaseItemDesc> items[] = {
        NewMenuTitle("FETXT.SchemeMenu.Title", 210.0f),
        NewMenuButton("NewScheme", "FETXT.SchemeMenu.New", 60.0f, "Back", "EditScheme", {"ZNMsg.Scheme^CreateNew^"}),
        NewMenuButton("EditScheme", "FETXT.SchemeMenu.Edit", 10.0f, "NewScheme", "DeleteScheme",
                      {"ZNMsg.CreatePopUp$ZNFEP.EditScheme"}),
        NewMenuButton("DeleteScheme", "FETXT.SchemeMenu.Delete", -40.0f, "EditScheme", "Back",
                      {"ZNMsg.CreatePopUp$ZNFEP.DeleteScheme"}),
        NewMenuButton("Back", "FETXT.Back", -205.0f, "DeleteScheme", "NewScheme", {"FE.PreviousMenu"}),
    };
    // The customise flags: room for another own scheme, none to change or delete.
    static_cast<ZNFE_BaseInputItemDesc*>(items[1].Get())->m_EnableId = XString("ZND.E.CreateScheme");
    static_cast<ZNFE_BaseInputItemDesc*>(items[2].Get())->m_EnableId = XString("!ZND.E.EditScheme");
    static_cast<ZNFE_BaseInputItemDesc*>(items[3].Get())->m_EnableId = XString("!ZND.E.DeleteScheme");
    for (const ZefPtr<ZNFE_BaseItemDesc>& item : items)
        (void)menu->m_ChildrenItems.Append(item.Get()); // a short list
    bank.Note("ZNFE.SchemeMenu",
              "the player's schemes: a new one, change one or delete one, opened from the start menu");

    // The editor: the settings list the scheme control service fills one page at a time. Left and
    // right on a row step its value; the buttons below turn the pages. Leaving with changes asks
    // whether to save them (a new scheme is named first).
    ZNFE_MenuDescription* editor = bank.AddNew<ZNFE_MenuDescription>("ZNFE.SchemeBuilderBase");
    editor->m_ItemName = XString("SchemeBuilder");
    editor->m_DefaultSelectedItem = XString("SchemeList");
    SetMenuList(editor->m_Messages_BeforeMenuDisplayed, {"ZNMsg.Scheme^SetUpPage^"});
    SetMenuList(editor->m_Messages_CancelPressed, {"ZNMsg.Request^Leave^ZNFE.SchemeBuilderBase"});
    const ZefPtr<ZNFE_BaseItemDesc> editorItems[] = {
        NewMenuTitle("FETXT.Schemes.Title", 210.0f),
        NewMenuList("SchemeList", "ZNFE.SchemeList", 45.0f, XVector3{280.0f, 135.0f, 1.0f}, "NextPage"),
        NewMenuButton("PreviousPage", "FETXT.Schemes.PreviousPage", -145.0f, "SchemeList", "Back",
                      {"ZNMsg.Scheme^Page^-"}),
        NewMenuButton("NextPage", "FETXT.Schemes.NextPage", -145.0f, "SchemeList", "Back", {"ZNMsg.Scheme^Page^+"}),
        NewMenuButton("Back", "FETXT.Back", -205.0f, "NextPage", "SchemeList",
                      {"ZNMsg.Request^Leave^ZNFE.SchemeBuilderBase"}),
    };
    // The page buttons side by side, left and right keys between them.
    static_cast<ZNFE_BaseInputItemDesc*>(editorItems[1].Get())->m_Navigate_Up = XString("Back");
    ZNFE_BaseInputItemDesc* previous = static_cast<ZNFE_BaseInputItemDesc*>(editorItems[2].Get());
    previous->m_Position.x = -140.0f;
    previous->m_Navigate_Right = XString("NextPage");
    ZNFE_BaseInputItemDesc* next = static_cast<ZNFE_BaseInputItemDesc*>(editorItems[3].Get());
    next->m_Position.x = 140.0f;
    next->m_Navigate_Left = XString("PreviousPage");
    for (const ZefPtr<ZNFE_BaseItemDesc>& item : editorItems)
        (void)editor->m_ChildrenItems.Append(item.Get()); // as above
    bank.Note("ZNFE.SchemeBuilderBase", "the scheme editor's settings pages; leaving with changes asks first");
    // Leaving the editor with changes: keep editing (what a slip of Return picks), save or drop them.
    AddChoicePopUp(bank, "ZNFEP.QuitSchemeBuilder", "FETXT.QuitSchemeBuilder.Title",
                   {{"FETXT.QuitTeamOptions.Stay", {"ZNMsg.KillPopUp"}},
                    {"FETXT.QuitSchemeBuilder.Save", {"ZNMsg.KillPopUp", "ZNMsg.Scheme^CheckForNew^"}},
                    {"FETXT.QuitTeamOptions.Drop", {"ZNMsg.KillPopUp", "FE.PreviousMenu"}}},
                   {"ZNMsg.KillPopUp"}, "asked when the scheme editor is left with unsaved changes");

    // The base of a new scheme: a clean one, a stock one or an own one. The list is the set-up's
    // scheme list, which its own pop-up fills again as it opens.
    ZNFE_MenuDescription* copy =
        AddListPopUp(bank, "ZNFEP.NewSchemeCopy", "FETXT.NewSchemeCopy.Title", "ZNFEP.SelectSchemeList", 100.0f,
                     "the base of a new scheme: a clean one, a stock one or an own one", true);
    SetMenuList(copy->m_Messages_BeforeMenuDisplayed, {"FE.PopulateTable$CopySchemes"});
    for (const char* list : {"ZNFEP.EditSchemeList", "ZNFEP.DeleteSchemeList"})
        bank.AddNew<ZNFE_ListBoxContents>(list);
    bank.Note("ZNFEP.EditSchemeList", "the player's own schemes to change, filled by the table EditSchemes");
    bank.Note("ZNFEP.DeleteSchemeList", "the player's own schemes to delete, filled by the table DeleteSchemes");
    ZNFE_MenuDescription* edit = AddListPopUp(bank, "ZNFEP.EditScheme", "FETXT.SchemeMenu.Edit", "ZNFEP.EditSchemeList",
                                              100.0f, "the player's own schemes to change", true);
    SetMenuList(edit->m_Messages_BeforeMenuDisplayed, {"FE.PopulateTable$EditSchemes"});
    ZNFE_MenuDescription* deleting =
        AddListPopUp(bank, "ZNFEP.DeleteScheme", "FETXT.SchemeMenu.Delete", "ZNFEP.DeleteSchemeList", 100.0f,
                     "the player's own schemes to delete; choosing one asks first", true);
    SetMenuList(deleting->m_Messages_BeforeMenuDisplayed, {"FE.PopulateTable$DeleteSchemes"});
    AddChoicePopUp(
        bank, "ZNFEP.ConfirmDeleteSettings", "FETXT.ConfirmDeleteScheme.Title",
        {{"FETXT.ConfirmQuit.No", {"ZNMsg.KillAllPopUp"}},
         {"FETXT.ConfirmQuit.Yes", {"ZNMsg.KillAllPopUp", "ZNMsg.Scheme^Remove^", "ZNMsg.SetupData^CustomiseMenu^"}}},
        {"ZNMsg.KillAllPopUp"}, "asks before the chosen scheme is deleted for good; no is what a slip of Return picks");

    // Naming a new scheme as it is first saved: the proposal stands until the player types
    // another; every change is checked, and OK stays off while the name is refused. Not saving
    // leaves the editor and drops the new scheme; Escape goes back to the editor.
    ZNFE_MenuDescription* naming = bank.AddNew<ZNFE_MenuDescription>("ZNFEP.NewSchemeName");
    naming->m_ItemName = XString("NewSchemeName");
    naming->m_BorderType = kMT_PaperNormalBorder;
    naming->m_Scale = XVector3{220.0f, 135.0f, 1.0f};
    SetMenuList(naming->m_Messages_BeforeMenuDisplayed, {"FE.CheckSchemeName$Q.NameRefused"});
    SetMenuList(naming->m_Messages_CancelPressed, {"ZNMsg.KillPopUp"});
    ZefPtr<ZNFE_TextEditBoxDesc> typed = NewEditBox("SchemeName", "Q.NameTemp", 20.0f, XVector3{150.0f, 10.0f, 1.0f});
    OpenOnTheName(naming, typed.Get());
    typed->m_MaxTextWidthChars = 20;
    typed->m_SoftwareKeyboardTitleID = XString("FETXT.NewSchemeName.Title");
    typed->m_Navigate_Up = XString("DontSave");
    typed->m_Navigate_Down = XString("OK");
    SetMenuList(typed->m_Messages_Edited, {"FE.CheckSchemeName$Q.NameRefused"});
    SetMenuList(typed->m_Messages_NewChar, {"FE.CheckSchemeName$Q.NameRefused"});
    ZefPtr<ZNFE_BaseItemDesc> ok =
        NewMenuButton("OK", "FETXT.OK", -40.0f, "SchemeName", "DontSave",
                      {"ZNMsg.CopyString^Q.NameTemp^Q.Name", "ZNMsg.KillPopUp", "ZNMsg.Scheme^CheckForNew^"});
    static_cast<ZNFE_BaseInputItemDesc*>(ok.Get())->m_EnableId = XString("!Q.NameRefused");
    const ZefPtr<ZNFE_BaseItemDesc> namingItems[] = {
        NewMenuTitle("FETXT.NewSchemeName.Title", 80.0f),
        ZefPtr<ZNFE_BaseItemDesc>(typed.Get()),
        ok,
        NewMenuButton("DontSave", "FETXT.NewSchemeName.DontSave", -90.0f, "OK", "SchemeName",
                      {"ZNMsg.KillPopUp", "FE.PreviousMenu"}),
    };
    for (const ZefPtr<ZNFE_BaseItemDesc>& item : namingItems)
        (void)naming->m_ChildrenItems.Append(item.Get()); // a short list
    bank.Note("ZNFEP.NewSchemeName", "names a new scheme at its first save; OK saves it under the name");
}

} // namespace

namespace {

// The trophy room: the cabinet, then one trophy for each of the fifteen awards on its places (the
// cabinet, scaled by 10, puts them 100 apart across and 70 down; they move in a grid, the left and
// right ends wrapping), the name of the award under the focus, and the way back. A trophy adds the
// summary of its award (a ticker of "ZNFE.TrophyStats") or its requirements (a list of
// "ZNFE.TrophyCabinetList") to the room by their names while it has the focus.
void FillTrophyRoom(Bank& bank)
{
    constexpr uint32_t kColumns = 5;
    constexpr uint32_t kRows = 3;
    const XVector3 cabinetAt{0.0f, 50.0f, 0.0f};
    ZNFE_MenuDescription* room = bank.AddNew<ZNFE_MenuDescription>("ZNFE.TrophyCabinet");
    room->m_ItemName = XString("ZNFE.TrophyCabinet"); // the trophies add their items to it by this name
    room->m_DefaultSelectedItem = XString("Trophy0");
    SetMenuList(room->m_Messages_CancelPressed, {"FE.ChangeMenu$ZNFE.MainMenu"});
    (void)room->m_ChildrenItems.Append(NewMenuTitle("FETXT.Trophies.Title", 215.0f).Get()); // a short list

    ZefPtr<ZNFE_MeshObjectDesc> body = NewMenuItem<ZNFE_MeshObjectDesc>("CabinetMesh");
    body->m_MeshName = XString("ZN.Mesh.Cabinet");
    body->m_Scale = XVector3{10.0f, 10.0f, 10.0f};
    ZefPtr<ZNFE_TrophyCabinetDesc> cabinet = NewMenuItem<ZNFE_TrophyCabinetDesc>("Cabinet");
    cabinet->m_Position = cabinetAt;
    cabinet->m_Scale = XVector3{265.0f, 120.0f, 1.0f};
    cabinet->m_Mesh.Set(body.Get());
    (void)room->m_ChildrenItems.Append(cabinet.Get()); // as above

    auto name = [](uint32_t column, uint32_t row) { return "Trophy" + std::to_string(row * kColumns + column); };
    for (uint32_t row = 0; row < kRows; ++row)
        for (uint32_t column = 0; column < kColumns; ++column) {
            ZefPtr<ZNFE_TrophyDesc> trophy = NewMenuItem<ZNFE_TrophyDesc>(name(column, row).c_str());
            trophy->m_AwardIndex = row * kColumns + column;
            trophy->m_Position =
                XVector3{cabinetAt.x - 200.0f + 100.0f * float(column), cabinetAt.y + 80.0f - 70.0f * float(row), 0.0f};
            trophy->m_Scale = XVector3{45.0f, 32.0f, 1.0f};
            trophy->m_Navigate_Left = XString(name((column + kColumns - 1) % kColumns, row).c_str());
            trophy->m_Navigate_Right = XString(name((column + 1) % kColumns, row).c_str());
            trophy->m_Navigate_Up = XString(row == 0 ? "Back" : name(column, row - 1).c_str());
            trophy->m_Navigate_Down = XString(row + 1 == kRows ? "Back" : name(column, row + 1).c_str());
            (void)room->m_ChildrenItems.Append(trophy.Get()); // as above
        }

    ZefPtr<ZNFE_TextBoxDesc> awardName = NewMenuItem<ZNFE_TextBoxDesc>("AwardName");
    awardName->m_TextGameDataId = XString("ZNFE.TrophyName");
    awardName->m_Position = XVector3{0.0f, -82.0f, 0.0f};
    awardName->m_Scale = XVector3{250.0f, 16.0f, 1.0f};
    awardName->m_FontSizeOverride = 22.0f;
    awardName->m_Colour_Front = kGC_TextBox_Yellow;
    awardName->m_Border_Normal = kMT_NoBorder;
    awardName->m_Border_Disabled = kMT_NoBorder;
    awardName->m_Border_Highlight = kMT_NoBorder;
    (void)room->m_ChildrenItems.Append(awardName.Get()); // as above
    ZefPtr<ZNFE_BaseItemDesc> back =
        NewMenuButton("Back", "FETXT.Back", -220.0f, "Trophy12", "Trophy2", {"FE.ChangeMenu$ZNFE.MainMenu"});
    static_cast<ZNFE_BaseGfxItemDesc*>(back.Get())->m_Scale.y = 14.0f; // below the requirements' frame
    (void)room->m_ChildrenItems.Append(back.Get());                    // as above
    bank.Note("ZNFE.TrophyCabinet", "the trophy room: the awards won and what the others ask, from the start menu");

    // A won award's summary runs once across the room, and again after a pause.
    ZNFE_ScrollingTextDesc* summary = bank.AddNew<ZNFE_ScrollingTextDesc>("ZNFE.TrophySummary");
    summary->m_ItemName = XString("ZNFE.TrophySummary");
    summary->m_TextResourceID = XString("ZNFE.TrophyStats");
    summary->m_Position = XVector3{0.0f, -125.0f, 0.0f};
    summary->m_Scale = XVector3{250.0f, 14.0f, 1.0f};
    summary->m_Colour_Front = kGC_Solid_White;
    summary->m_Colour_Back = kBC_Black;
    summary->m_Speed = 1.5f;
    summary->m_Wrap = false;
    bank.Note("ZNFE.TrophySummary", "added to the trophy room while a won award has the focus");

    // An award not won: two fixed lines, then its three requirements, made from the third row.
    ZNFE_ListBoxContents* requirements = bank.AddNew<ZNFE_ListBoxContents>("ZNFE.TrophyCabinetList");
    for (const char* text : {"FETXT.Trophies.NotWon", "FETXT.Trophies.ToWin"})
        (void)requirements->m_Rows.Append(NewTextRow(text, 16.0f, true).Get()); // a short list
    ZefPtr<ZNFE_ListBoxRows> requirement(static_cast<ZNFE_ListBoxRows*>(ZNFE_ListBoxRows::sClass.CreateInstance()));
    requirement->m_RowHeight = 16.0f;
    requirement->m_Decorative = true;
    requirement->m_BorderWidthAdjust = 0.0f;
    ZefPtr<ZNFE_GapColumns> indent(static_cast<ZNFE_GapColumns*>(ZNFE_GapColumns::sClass.CreateInstance()));
    ZefPtr<ZNFE_StringColumns> line(static_cast<ZNFE_StringColumns*>(ZNFE_StringColumns::sClass.CreateInstance()));
    line->m_FontSize = 15.0f;
    line->m_ColourFRONT_Normal = kGC_Solid_White;
    (void)requirement->m_Columns.Append(indent.Get()); // a fresh row takes its cells
    (void)requirement->m_Columns.Append(line.Get());
    (void)requirements->m_Rows.Append(requirement.Get()); // as above
    bank.Note("ZNFE.TrophyCabinetList", "an award's requirements; the third row is the template of the three");
    ZNFE_ListControlDesc* list = bank.AddNew<ZNFE_ListControlDesc>("ZNFE.TrophyRequirements");
    list->m_ItemName = XString("ZNFE.TrophyRequirements");
    list->m_GameDataId = XString("ZNFE.TrophyCabinetList");
    // Its five rows of 16; with its frame, between the award's name and Back.
    list->m_Position = XVector3{0.0f, -151.0f, 0.0f};
    list->m_Scale = XVector3{250.0f, 40.0f, 1.0f};
    list->m_Border_Normal = kMT_BlueListBorder;
    list->m_Border_Disabled = kMT_BlueListBorder;
    bank.Note("ZNFE.TrophyRequirements", "added to the trophy room while an award not won has the focus");
}

// How to play, from the tips: a picture over a briefing of three pages; each press of Return turns
// a page, and after the last the pop-up closes.
void FillHowToPlay(Bank& bank)
{
    ZNFE_MenuDescription* popUp = bank.AddNew<ZNFE_MenuDescription>("ZNFEP.HowToPlay");
    popUp->m_ItemName = XString("HowToPlay");
    popUp->m_DefaultSelectedItem = XString("Briefing");
    popUp->m_BorderType = kMT_PaperNormalBorder;
    popUp->m_Scale = XVector3{290.0f, 210.0f, 1.0f};
    SetMenuList(popUp->m_Messages_CancelPressed, {"ZNMsg.KillPopUp"});
    (void)popUp->m_ChildrenItems.Append(NewMenuTitle("FETXT.HowToPlay.Title", 172.0f).Get()); // a short list
    ZefPtr<ZNFE_ImageViewDesc> picture = NewMenuItem<ZNFE_ImageViewDesc>("Picture");
    picture->m_ImageId = XString("FE.TempMission");
    picture->m_Position = XVector3{0.0f, 80.0f, 0.0f};
    picture->m_Scale = XVector3{80.0f, 60.0f, 1.0f};
    picture->m_Border = kMT_TextCharcoalBorder;
    (void)popUp->m_ChildrenItems.Append(picture.Get()); // as above
    ZefPtr<ZNFE_BriefingDesc> briefing = NewMenuItem<ZNFE_BriefingDesc>("Briefing");
    briefing->m_Briefing_DataId = XString("FETXT.HowToPlay.Text");
    briefing->m_Briefing_FontSize = 18.0f;
    briefing->m_Continue_FontSize = 16.0f;
    briefing->m_MaximumHeight = 108.0f;
    briefing->m_Border_Type = kMT_NoBorder; // on the pop-up's paper
    briefing->m_Position = XVector3{0.0f, -80.0f, 0.0f};
    briefing->m_Scale = XVector3{260.0f, 90.0f, 1.0f};
    briefing->m_ControlPositionAdjustment = kPO_Top;
    SetMenuList(briefing->m_Messages_Selected, {"ZNMsg.KillPopUp"});
    (void)popUp->m_ChildrenItems.Append(briefing.Get()); // as above
    bank.Note("ZNFEP.HowToPlay", "how to play, a briefing of three pages, opened from the tips");
}

} // namespace

void FitPopUpTitles(Bank& bank)
{
    constexpr float kTitleMargin = 25.0f; // clear of the paper's rim
    bank.ForEach<ZNFE_MenuDescription>([](ZNFE_MenuDescription* popUp) {
        if (popUp->m_BorderType == kMT_NoBorder || popUp->m_Scale.x <= kTitleMargin)
            return;
        for (uint32_t i = 0; i < popUp->m_ChildrenItems.GetCount(); ++i) {
            ZNFE_BaseItemDesc* item = popUp->m_ChildrenItems[i];
            if (item == nullptr || item->GetClass() == nullptr ||
                !item->GetClass()->IsDerivedFrom(&ZNFE_TitleControlDesc::sClass))
                continue;
            auto* title = static_cast<ZNFE_TitleControlDesc*>(item);
            const float room = popUp->m_Scale.x - kTitleMargin - std::fabs(title->m_Position.x);
            if (title->m_Scale.x > room)
                title->m_Scale.x = std::max(room, 0.0f);
        }
    });
}

namespace {

// The extents of a descriptor's items (each its Position +- Scale, children placed from their
// parent) as the front end measures a menu's contents; a nested menu with a frame counts as the
// frame it was written with. rect: left, bottom, right, top.
void GrowOverItems(ZNFE_BaseItemDesc* parent, float x, float y, float rect[4], int depth)
{
    if (depth > kMenuItemDepth)
        return;
    for (uint32_t i = 0; i < parent->m_ChildrenItems.GetCount(); ++i) {
        ZNFE_BaseItemDesc* item = parent->m_ChildrenItems[i];
        if (item == nullptr || item->GetClass() == nullptr)
            continue;
        if (!item->GetClass()->IsDerivedFrom(&ZNFE_BaseGfxItemDesc::sClass)) {
            GrowOverItems(item, x, y, rect, depth + 1);
            continue;
        }
        const auto* gfx = static_cast<const ZNFE_BaseGfxItemDesc*>(item);
        const float cx = x + gfx->m_Position.x;
        const float cy = y + gfx->m_Position.y;
        rect[0] = std::min(rect[0], cx - std::fabs(gfx->m_Scale.x));
        rect[1] = std::min(rect[1], cy - std::fabs(gfx->m_Scale.y));
        rect[2] = std::max(rect[2], cx + std::fabs(gfx->m_Scale.x));
        rect[3] = std::max(rect[3], cy + std::fabs(gfx->m_Scale.y));
        const bool framed = item->GetClass()->IsDerivedFrom(&ZNFE_MenuDescription::sClass) &&
                            static_cast<ZNFE_MenuDescription*>(item)->m_BorderType != kMT_NoBorder;
        if (!framed)
            GrowOverItems(item, cx, cy, rect, depth + 1);
    }
}

} // namespace

void FitFramesToItems(Bank& bank)
{
    std::vector<std::pair<ZNFE_MenuDescription*, XVector3>> margins;
    bank.ForEach<ZNFE_MenuDescription>([&margins](ZNFE_MenuDescription* menu) {
        if (menu->m_BorderType == kMT_NoBorder || !menu->m_BorderAutoSize)
            return;
        float rect[4] = {5000.0f, 5000.0f, -5000.0f, -5000.0f};
        GrowOverItems(menu, 0.0f, 0.0f, rect, 0);
        if (rect[0] > rect[2] || rect[1] > rect[3])
            return; // no items: the frame keeps its size
        const float x = std::max(menu->m_Scale.x - (rect[2] - rect[0]) / 2.0f, kLeastMargin);
        const float y = std::max(menu->m_Scale.y - (rect[3] - rect[1]) / 2.0f, kLeastMargin);
        margins.emplace_back(menu, XVector3{x, y, menu->m_Scale.z});
    });
    // All measured first: a nested menu counts as the frame it was written with.
    for (const auto& [menu, margin] : margins)
        menu->m_Scale = margin;
}

namespace {

// A page of single-player levels: the title and briefing of the level shown (and a line more, the
// challenges' record or a mission's time bonus), previous and next, each open only where the list
// goes on, play the one shown, or back to the main menu.
struct LevelPage
{
    const char* Name;
    const char* Title;
    const char* Before; // what fills the page's values as it opens
    const char* LevelTitle;
    const char* Briefing;
    const char* Extra; // a third line, or none
    const char* Previous;
    const char* PreviousOpen;
    const char* Next;
    const char* NextOpen;
    std::initializer_list<const char*> Play;
    const char* Note;
};

void AddLevelPage(Bank& bank, const LevelPage& desc)
{
    ZNFE_MenuDescription* page = bank.AddNew<ZNFE_MenuDescription>(desc.Name);
    page->m_ItemName = XString(desc.Name + 5); // past "ZNFE."
    page->m_DefaultSelectedItem = XString("Play");
    SetMenuList(page->m_Messages_BeforeMenuDisplayed, {desc.Before});
    SetMenuList(page->m_Messages_CancelPressed, {"FE.RemoveAllTeamsFromGame", "FE.ChangeMenu$ZNFE.MainMenu"});
    // A page with a third line keeps its briefing shorter and its buttons lower, clear of the line.
    const bool extra = desc.Extra != nullptr;
    const float buttons = extra ? -110.0f : -60.0f;
    std::vector<ZefPtr<ZNFE_BaseItemDesc>> items = {
        NewMenuTitle(desc.Title, 180.0f),
        NewResultText("Name", desc.LevelTitle, 130.0f, 220.0f, 16.0f),
        // With its strip, between the level's name and the buttons (or the third line).
        NewResultText("Briefing", desc.Briefing, 30.0f, 240.0f, extra ? 25.0f : 29.0f),
        NewMenuButton("Play", "FETXT.Tutorials.Play", buttons, "Back", "Previous", desc.Play),
        NewMenuButton("Previous", "FETXT.Tutorials.Previous", buttons - 50.0f, "Play", "Back", {desc.Previous}),
        NewMenuButton("Next", "FETXT.Tutorials.Next", buttons - 50.0f, "Play", "Back", {desc.Next}),
        NewMenuButton("Back", "FETXT.Back", buttons - 100.0f, "Previous", "Play",
                      {"FE.RemoveAllTeamsFromGame", "FE.ChangeMenu$ZNFE.MainMenu"}),
    };
    // Previous and next side by side.
    for (uint32_t item = 4; item < 6; ++item) {
        auto* button = static_cast<ZNFE_BaseInputItemDesc*>(items[item].Get());
        button->m_Position.x = item == 4 ? -80.0f : 80.0f;
        static_cast<ZNFE_BaseGfxItemDesc*>(button)->m_Scale.x = 75.0f;
        button->m_Navigate_Left = XString(item == 4 ? "Next" : "Previous");
        button->m_Navigate_Right = button->m_Navigate_Left;
        button->m_EnableId = XString(item == 4 ? desc.PreviousOpen : desc.NextOpen);
    }
    if (extra)
        items.push_back(NewResultText("Extra", desc.Extra, -63.0f, 220.0f, 10.0f));
    for (const ZefPtr<ZNFE_BaseItemDesc>& item : items)
        (void)page->m_ChildrenItems.Append(item.Get()); // a short list
    bank.Note(desc.Name, desc.Note);
}

// What a won story mission shows: the game's words for it and the coins it paid, then the story
// page again (or, after the story's last mission, the main menu).
void AddMissionWonPage(Bank& bank, const char* name, const char* title, const char* next, const char* note,
                       bool timed = true)
{
    ZNFE_MenuDescription* menu = bank.AddNew<ZNFE_MenuDescription>(name);
    menu->m_ItemName = XString(name + 5); // past "ZNFE."
    menu->m_DefaultSelectedItem = XString("Continue");
    SetMenuList(menu->m_Messages_CancelPressed, {next});
    const ZefPtr<ZNFE_BaseItemDesc> items[] = {
        NewMenuTitle(title, 180.0f),
        NewResultText("Winner", "FE.WinString", 120.0f, 180.0f, 20.0f), // its strip under the title
        NewResultText("Coins", "ZNFE.Mission.Coins", 47.0f, 180.0f, 12.0f),
        NewResultText("Time", "ZND.MissionRecord", -5.0f, 180.0f, 12.0f),
        NewMenuButton("Continue", "FETXT.WinMatch.Continue", -90.0f, "Continue", "Continue", {next}),
    };
    for (const ZefPtr<ZNFE_BaseItemDesc>& item : items)
        if (timed || item.Get() != items[3].Get())          // a tutorial keeps no time
            (void)menu->m_ChildrenItems.Append(item.Get()); // a short list
    bank.Note(name, note);
}

// A mission, tutorial or challenge lost: its title says so over the game's own words for the end
// ("FE.WinString"), and the one way on is back to the page it was played from, where it can be
// played again. No coins or time: a loss earns none.
void AddMissionLostPage(Bank& bank, const char* name, const char* title, const char* next, const char* note)
{
    ZNFE_MenuDescription* menu = bank.AddNew<ZNFE_MenuDescription>(name);
    menu->m_ItemName = XString(name + 5); // past "ZNFE."
    menu->m_DefaultSelectedItem = XString("Continue");
    SetMenuList(menu->m_Messages_CancelPressed, {next});
    const ZefPtr<ZNFE_BaseItemDesc> items[] = {
        NewMenuTitle(title, 180.0f),
        NewResultText("Winner", "FE.WinString", 120.0f, 180.0f, 20.0f), // its strip under the title
        NewMenuButton("Continue", "FETXT.WinMatch.Continue", -90.0f, "Continue", "Continue", {next}),
    };
    for (const ZefPtr<ZNFE_BaseItemDesc>& item : items)
        (void)menu->m_ChildrenItems.Append(item.Get()); // a short list
    bank.Note(name, note);
}

// The single-player levels. The tutorials and the challenges: the main menu's buttons set up the
// game and ask which stored team plays (the picker the set-up's table "ZNTutorial" or
// "ZNChallenge" fills; a pick adds the team and opens the page). The tutorial page shows the
// tutorial the team has come to, and steps back to the ones before it and forward as far as the
// team has finished; the challenge page steps through every challenge and shows its record. The
// story: its button asks for the team ("ZNStoryTeam"); a team new to the story reads the story's
// opening first. The story page shows the team's missions, the one it has come to first. Each
// game's end comes back to its page.
void FillTutorialMenus(Bank& bank)
{
    AddListPopUp(bank, "ZNFEP.SelectTeam", "FETXT.SelectTeam", "ZNFEP.SelectTeamList", 100.0f,
                 "the human teams that may play the story, a tutorial or a challenge, or a new one");
    AddLevelPage(bank, {"ZNFE.Tutorial",
                        "FETXT.Tutorials.Title",
                        "ZNMsg.Tutorial^SetUp^",
                        "ZND.MissionTitle",
                        "ZND.MissionBriefing",
                        nullptr,
                        "ZNMsg.Tutorial^Previous^",
                        "ZND.Previous",
                        "ZNMsg.Tutorial^Next^",
                        "ZND.Next",
                        {"ZNMsg.StartGame$NOW"},
                        "a tutorial's title and briefing, the ones before it and after it, play or leave"});
    AddLevelPage(bank, {"ZNFE.Challenges",
                        "FETXT.Challenges.Title",
                        "ZNMsg.Challenge^SetUp^",
                        "ZND.MissionTitle",
                        "ZND.MissionBriefing",
                        "ZND.MissionRecord",
                        "ZNMsg.Challenge^Previous^",
                        "ZND.Previous",
                        "ZNMsg.Challenge^Next^",
                        "ZND.Next",
                        {"ZNMsg.StartGame$NOW"},
                        "a challenge's title, briefing and record, the others before and after it, play or leave"});
    AddLevelPage(bank, {"ZNFE.Story",
                        "FETXT.Story.Title",
                        "ZNFE.ShowCurLevel",
                        "ZNFE.MissionTitle",
                        "ZNFE.MissionBriefing",
                        "ZNFE.MissionBonusTime",
                        "ZNFE.ShowPrevLevel",
                        "ZNFE.PrevLevelEnabled",
                        "ZNFE.ShowNextLevel",
                        "ZNFE.NextLevelEnabled",
                        {"FE.Prepare$Story", "ZNMsg.StartGame$NOW"},
                        "the story team's missions: the one it has come to, the ones before it, play or leave"});
    // The story's opening, for a team new to it (the story has no film of its own).
    ZNFE_MenuDescription* opening = bank.AddNew<ZNFE_MenuDescription>("ZNFE.PlayMovieThenMenu");
    opening->m_ItemName = XString("PlayMovieThenMenu");
    opening->m_DefaultSelectedItem = XString("Continue");
    opening->m_BorderType = kMT_PaperNormalBorder;
    opening->m_Scale = XVector3{260.0f, 150.0f, 1.0f};
    SetMenuList(opening->m_Messages_CancelPressed, {"ZNMsg.KillPopUp", "FE.ChangeMenu$ZNFE.Story"});
    const ZefPtr<ZNFE_BaseItemDesc> openingItems[] = {
        NewMenuTitle("FETXT.Story.Opening.Title", 110.0f),
        NewResultText("Opening", "FETXT.Story.Opening", 10.0f, 230.0f, 70.0f),
        NewMenuButton("Continue", "FETXT.WinMatch.Continue", -110.0f, "Continue", "Continue",
                      {"ZNMsg.KillPopUp", "FE.ChangeMenu$ZNFE.Story"}),
    };
    // The opening is written on the pop-up's paper: a strip round a text this tall would leave the screen.
    for (ZNFE_BaseItemDesc* item : {openingItems[1].Get()}) {
        auto* text = static_cast<ZNFE_TextBoxDesc*>(item);
        text->m_Border_Normal = kMT_NoBorder;
        text->m_Border_Disabled = kMT_NoBorder;
        text->m_Border_Highlight = kMT_NoBorder;
    }
    for (const ZefPtr<ZNFE_BaseItemDesc>& item : openingItems)
        (void)opening->m_ChildrenItems.Append(item.Get()); // a short list
    bank.Note("ZNFE.PlayMovieThenMenu", "the story's opening for a team new to it, then the story page");
    AddMissionWonPage(bank, "ZNFE.WinMission", "FETXT.WinMission.Title", "FE.ChangeMenu$ZNFE.Story",
                      "after a story mission won: the coins it paid, the time, then the story page");
    AddMissionWonPage(bank, "ZNFE.WinAllMissions", "FETXT.WinAllMissions.Title", "FE.ChangeMenu$ZNFE.MainMenu",
                      "after the story's last mission: the coins it paid, then the main menu");
    AddMissionWonPage(bank, "ZNFE.WinTutorial", "FETXT.WinTutorial.Title", "FE.ChangeMenu$ZNFE.Tutorial",
                      "after a tutorial won: the coins it paid, then the tutorial page at the next one", false);
    AddMissionWonPage(bank, "ZNFE.WinAllTutorials", "FETXT.WinAllTutorials.Title", "FE.ChangeMenu$ZNFE.MainMenu",
                      "after the last tutorial won the first time: the coins it paid, then the main menu", false);
    AddMissionWonPage(bank, "ZNFE.WinChallenge", "FETXT.WinChallenge.Title", "FE.ChangeMenu$ZNFE.Challenges",
                      "after a challenge won: the coins it paid, the time against the record, then the challenges");
    AddMissionLostPage(bank, "ZNFE.LoseMission", "FETXT.LoseMission.Title", "FE.ChangeMenu$ZNFE.Story",
                       "after a story mission lost: says so, then the story page to play it again");
    AddMissionLostPage(bank, "ZNFE.LoseTutorial", "FETXT.LoseTutorial.Title", "FE.ChangeMenu$ZNFE.Tutorial",
                       "after a tutorial lost: says so, then the tutorial page to play it again");
    AddMissionLostPage(bank, "ZNFE.LoseChallenge", "FETXT.LoseChallenge.Title", "FE.ChangeMenu$ZNFE.Challenges",
                       "after a challenge lost: says so, then the challenges to try it again");
}

} // namespace

void FillFrontEndMenus(Bank& bank)
{
    // The main menu: a quick match (the default teams on a random land), beside it a local game
    // of the player's own teams and the destruction game (two persons' teams at this machine, each
    // with a keep to defend on the destruction level), or the way out.
    AddChoicePopUp(bank, "ZNFEP.ConfirmQuitGame", "FETXT.ConfirmQuitGame.Title",
                   {{"FETXT.ConfirmQuit.No", {"ZNMsg.KillAllPopUp"}},
                    {"FETXT.ConfirmQuit.Yes", {"ZNMsg.KillAllPopUp", "FCS.QuitApp"}}},
                   {"ZNMsg.KillAllPopUp"}, "asks before the game is left; no is what a slip of Return picks");
    ZNFE_MenuDescription* main = bank.AddNew<ZNFE_MenuDescription>("ZNFE.MainMenu");
    main->m_ItemName = XString("MainMenu");
    // The menu comes back with the button that led away from it in focus (a button's choice
    // writes its name first), so a stray Return does not start the quick match.
    main->m_DefaultSelectedItem = XString("+ZNFE.MainMenu.Focus");
    // Framed by the divide's curve, which comes in once the menu shows.
    SetMenuList(main->m_Messages_AfterMenuDisplayed, {"ZNMsg.AnimDivide$In_Curve"});
    const ZefPtr<ZNFE_BaseItemDesc> mainItems[] = {
        NewMenuTitle("FETXT.MainMenu.Title", 180.0f),
        NewMenuButton("QuickMatch", "FETXT.MainMenu.QuickMatch", 110.0f, "Quit", "Lan",
                      {"ZNMsg.SetDataResource^GameOver.GameType^QuickStart", "ZNMsg.StartGame$NOW"}),
        // A local game of the player's own teams, set up on the create-a-game page.
        NewMenuButton("Multiplayer", "FETXT.MainMenu.Multiplayer", 110.0f, "Quit", "Lan",
                      {"ZNMsg.SetDataResource^GameOver.GameType^Multiplayer", "ZNMsg.SetUpGame$Multiplayer",
                       "FE.ChangeMenu$ZNFE.CreateAGame"}),
        NewMenuButton("Destruction", "FETXT.MainMenu.Destruction", 110.0f, "Quit", "Lan",
                      {"ZNMsg.SetDataResource^GameOver.GameType^Multiplayer", "ZNMsg.SetUpGame$Destruction",
                       "FE.Prepare$TwoLocalSides", "FE.SetLevel$Dest.Strongholds", "ZNMsg.StartGame$NOW"}),
        // Statue defence in the same way: each side's island is the land it defends.
        NewMenuButton("Statue", "FETXT.MainMenu.Statue", 110.0f, "Quit", "Lan",
                      {"ZNMsg.SetDataResource^GameOver.GameType^Multiplayer", "ZNMsg.SetUpGame$Statue",
                       "FE.Prepare$TwoLocalSides", "FE.SetLevel$Stat.CastleIsles", "ZNMsg.StartGame$NOW"}),
        // A LAN game: the lobby opens the LAN screen once the nick has passed the other machines.
        NewMenuButton("Lan", "FETXT.MainMenu.Lan", 60.0f, "QuickMatch", "Schemes",
                      {"GameLogic.SetGameScope#1", "GS.Logon"}),
        // The player's stored teams, to make, change or delete them.
        NewMenuButton("Teams", "FETXT.MainMenu.Teams", 60.0f, "Multiplayer", "Tutorials",
                      {"FE.ChangeMenu$ZNFE.Barracks"}),
        NewMenuButton("Schemes", "FETXT.MainMenu.Schemes", 10.0f, "Lan", "Tips", {"FE.ChangeMenu$ZNFE.SchemeMenu"}),
        // The tutorials, the challenges and the story, each played by one of the player's stored teams.
        NewMenuButton("Tutorials", "FETXT.MainMenu.Tutorials", 10.0f, "Teams", "Tips",
                      {"ZNMsg.SetDataResource^GameOver.GameType^Tutorial", "ZNMsg.SetUpGame$Tutorial",
                       "ZNMsg.CreatePopUp$ZNFEP.SelectTeam"}),
        NewMenuButton("Challenges", "FETXT.MainMenu.Challenges", 10.0f, "Teams", "Tips",
                      {"ZNMsg.SetDataResource^GameOver.GameType^Challenge", "ZNMsg.SetUpGame$Challenges",
                       "ZNMsg.CreatePopUp$ZNFEP.SelectTeam"}),
        NewMenuButton("Story", "FETXT.MainMenu.Story", 10.0f, "Teams", "Tips",
                      {"ZNMsg.SetDataResource^GameOver.GameType^Story", "FE.PopulateTable$ZNStoryTeam",
                       "ZNMsg.CreatePopUp$ZNFEP.SelectTeam"}),
        NewMenuButton("Tips", "FETXT.MainMenu.Tips", -40.0f, "Schemes", "Controls", {"ZNMsg.CreatePopUp$ZNFEP.Tips"}),
        NewMenuButton("Controls", "FETXT.MainMenu.Controls", -90.0f, "Tips", "Gribpot",
                      {"FE.ChangeMenu$ZNFE.ControlsPC"}),
        NewMenuButton("Sound", "FETXT.MainMenu.Sound", -90.0f, "Tips", "Shop",
                      {"ZNMsg.SetDataResource^ZNFE.SoundAndVideo.Focus^Sfx", "ZNMsg.SetupData^SoundOptions^Store",
                       "ZNMsg.SetupData^VideoOptions^Store", "FE.ChangeMenu$ZNFE.SoundAndVideo"}),
        NewMenuButton("Gribpot", "FETXT.MainMenu.Gribpot", -140.0f, "Controls", "Quit",
                      {"ZNMsg.Request^Store^Gribpot", "FE.ChangeMenu$ZNFE.Gribpot"}),
        // The shop, where the coins earned buy what the game keeps locked.
        NewMenuButton("Shop", "FETXT.MainMenu.Shop", -140.0f, "Sound", "Quit", {"FE.ChangeMenu$ZNFE.ItemShop"}),
        NewMenuButton("Trophies", "FETXT.MainMenu.Trophies", -140.0f, "Sound", "Quit",
                      {"FE.ChangeMenu$ZNFE.TrophyCabinet"}),
        // Leaving the game asks first, as every other step that cannot be taken back does.
        NewMenuButton("Quit", "FETXT.MainMenu.Quit", -190.0f, "Gribpot", "QuickMatch",
                      {"ZNMsg.CreatePopUp$ZNFEP.ConfirmQuitGame"}),
    };
    // A row of buttons side by side about the middle, left and right going round the row.
    const auto sideBySide = [&mainItems](const std::vector<const char*>& names, float spacing, float width) {
        for (size_t i = 0; i < names.size(); ++i)
            for (const ZefPtr<ZNFE_BaseItemDesc>& item : mainItems)
                if (std::string(item->m_ItemName.c_str()) == names[i]) {
                    auto* button = static_cast<ZNFE_BaseInputItemDesc*>(item.Get());
                    button->m_Position.x = spacing * (float(i) - 0.5f * float(names.size() - 1));
                    static_cast<ZNFE_BaseGfxItemDesc*>(button)->m_Scale.x = width;
                    button->m_Navigate_Left = XString(names[(i + names.size() - 1) % names.size()]);
                    button->m_Navigate_Right = XString(names[(i + 1) % names.size()]);
                }
    };
    // The four games; under them the LAN game and the teams, then the schemes and the single-player
    // games (the tutorials, the challenges and the story); the
    // controls and the sound options; under them the Gribpot, the shop and the trophies.
    // Every row keeps clear of the divide's curve at the sides (from x = 284 out) with a gap
    // between neighbours.
    sideBySide({"QuickMatch", "Multiplayer", "Destruction", "Statue"}, 140.0f, 66.0f);
    sideBySide({"Lan", "Teams"}, 210.0f, 100.0f);
    sideBySide({"Schemes", "Tutorials", "Challenges", "Story"}, 140.0f, 66.0f);
    sideBySide({"Controls", "Sound"}, 160.0f, 75.0f);
    sideBySide({"Gribpot", "Shop", "Trophies"}, 180.0f, 88.0f);
    for (const ZefPtr<ZNFE_BaseItemDesc>& item : mainItems)
        if (auto* button = dynamic_cast<ZNFE_MenuButtonDesc*>(item.Get())) {
            const std::string remember =
                std::string("ZNMsg.SetDataResource^ZNFE.MainMenu.Focus^") + button->m_ItemName.c_str();
            const uint32_t count = button->m_Messages_Selected.GetCount();
            XString* texts = button->m_Messages_Selected.Edit(count + 1);
            for (uint32_t i = count; texts != nullptr && i > 0; --i)
                texts[i] = texts[i - 1];
            if (texts != nullptr)
                texts[0] = XString(remember.c_str());
        }
    // The buttons shrink away as the menu is left for another page (a game or a pop-up takes it
    // at once); one of them carries the sound, which would be a din eleven times over.
    for (const ZefPtr<ZNFE_BaseItemDesc>& item : mainItems)
        if (auto* button = dynamic_cast<ZNFE_MenuButtonDesc*>(item.Get())) {
            button->m_Anim_Outgoing = kANIM_Out_ScaleX;
            if (button == mainItems[1].Get())
                button->m_Audio_Outgoing = kAUDIO_Out_Scale;
        }
    for (const ZefPtr<ZNFE_BaseItemDesc>& item : mainItems)
        (void)main->m_ChildrenItems.Append(item.Get()); // a short list
    bank.Note("ZNFE.MainMenu", "the start menu: a quick match, a local game or the destruction game, a LAN game, "
                               "the team barracks, the schemes, the tutorials, the challenges, the story, the "
                               "tips, the controls, the "
                               "Gribpot, the shop, the trophy room or quit");
    FillControllerMenus(bank);
    FillTrophyRoom(bank);
    FillCreateAGameMenus(bank);
    FillTutorialMenus(bank);
    FillGribpotMenus(bank);
    FillShopMenus(bank);
    FillMessagePopUps(bank);

    FillSchemeScreens(bank);

    // The tips pop-up: the loading screen's tips in a list the keys scroll, and a way back.
    ZNFE_ListBoxContents* tips = bank.AddNew<ZNFE_ListBoxContents>("ZNFE.TipList");
    for (uint32_t i = 1; i <= kFrontEndTipCount; ++i)
        (void)tips->m_Rows.Append(NewTextRow("FETXT.Tip" + std::to_string(i), 26.0f, false).Get()); // as above
    bank.Note("ZNFE.TipList", "the rows of the tips pop-up's list");
    ZNFE_MenuDescription* tipsMenu = bank.AddNew<ZNFE_MenuDescription>("ZNFEP.Tips");
    tipsMenu->m_ItemName = XString("Tips");
    tipsMenu->m_DefaultSelectedItem = XString("TipList");
    tipsMenu->m_BorderType = kMT_PaperNormalBorder;
    tipsMenu->m_Scale = XVector3{300.0f, 210.0f, 1.0f};
    SetMenuList(tipsMenu->m_Messages_CancelPressed, {"ZNMsg.KillPopUp"});
    const ZefPtr<ZNFE_BaseItemDesc> tipsItems[] = {
        NewMenuTitle("FETXT.Tips.Title", 172.0f),
        NewMenuList("TipList", "ZNFE.TipList", 0.0f, XVector3{270.0f, 120.0f, 1.0f}, "Back"),
        NewMenuButton("Back", "FETXT.Back", -170.0f, "TipList", "", {"ZNMsg.KillPopUp"}),
        NewMenuButton("HowToPlay", "FETXT.Tips.HowToPlay", -170.0f, "TipList", "",
                      {"ZNMsg.CreatePopUp$ZNFEP.HowToPlay"}),
    };
    // The way back and how to play side by side; right of the list is how to play.
    for (uint32_t item = 2; item < 4; ++item) {
        auto* button = static_cast<ZNFE_BaseInputItemDesc*>(tipsItems[item].Get());
        button->m_Position.x = item == 2 ? -110.0f : 110.0f;
        static_cast<ZNFE_BaseGfxItemDesc*>(button)->m_Scale.x = 100.0f;
        button->m_Navigate_Left = XString(item == 2 ? "HowToPlay" : "Back");
        button->m_Navigate_Right = button->m_Navigate_Left;
    }
    static_cast<ZNFE_BaseInputItemDesc*>(tipsItems[1].Get())->m_Navigate_Right = XString("HowToPlay");
    // Its way back springs in as the tips open and shrinks away as they close.
    auto* tipsBack = static_cast<ZNFE_BaseInputItemDesc*>(tipsItems[2].Get());
    tipsBack->m_Anim_Incoming = kANIM_In_SpringX;
    tipsBack->m_Audio_Incoming = kAUDIO_In_SpringX;
    tipsBack->m_Anim_Outgoing = kANIM_Out_ScaleX;
    tipsBack->m_Audio_Outgoing = kAUDIO_Out_Scale;
    for (const ZefPtr<ZNFE_BaseItemDesc>& item : tipsItems)
        (void)tipsMenu->m_ChildrenItems.Append(item.Get()); // as above
    bank.Note("ZNFEP.Tips", "the tips, opened from the main menu");
    FillHowToPlay(bank);

    // The first run's language question, asked over the main menu; English is the language there is.
    ZNFE_MenuDescription* language = bank.AddNew<ZNFE_MenuDescription>("ZNFEP.SelectLanguage");
    language->m_ItemName = XString("SelectLanguage");
    language->m_DefaultSelectedItem = XString("English");
    language->m_BorderType = kMT_PaperNormalBorder;
    language->m_Scale = XVector3{200.0f, 90.0f, 1.0f};
    // Each language is its flag, a bitmap label, with its name under it.
    ZefPtr<ZNFE_BaseItemDesc> english =
        NewMenuButton("English", "FE.Language.English", -15.0f, "", "",
                      {"FE.SetLanguage$English", "FE.SetLanguage$NOW", "FE.ChangeMenu$ZNFE.MainMenu"});
    auto* flag = static_cast<ZNFE_MenuButtonDesc*>(english.Get());
    flag->m_Scale = XVector3{36.0f, 18.0f, 1.0f}; // the flag's 2:1
    flag->m_BorderBehind = true;
    ZefPtr<ZNFE_TextBoxDesc> englishName = NewValueBox("EnglishName", "FETXT.Language.English", 0.0f, -55.0f, 80.0f);
    englishName->m_Justification = kEdgeJustifyCentreCentre;
    englishName->m_Border_Normal = kMT_NoBorder; // the name sits on the pop-up's paper
    englishName->m_Border_Disabled = kMT_NoBorder;
    englishName->m_Border_Highlight = kMT_NoBorder;
    const ZefPtr<ZNFE_BaseItemDesc> languageItems[] = {
        NewMenuTitle("FETXT.SelectLanguage.Title", 40.0f),
        english,
        ZefPtr<ZNFE_BaseItemDesc>(englishName.Get()),
    };
    for (const ZefPtr<ZNFE_BaseItemDesc>& item : languageItems)
        (void)language->m_ChildrenItems.Append(item.Get()); // as above
    bank.Note("ZNFEP.SelectLanguage", "asked on the first run, before the start menu");

    FillNetworkMenus(bank);
    FillPasswordPopUp(bank);
    FillTeamScreens(bank);
    FillAccessoryEditor(bank);
    FillWeaponFactoryMenus(bank);

    // The developers' list of every menu is filled on request.
    bank.AddNew<ZNFE_ListBoxContents>("DEBUG.AllMenusList");

    // What a text entry box hands the on-screen keyboard ("/KEY"): filled by the box each time.
    bank.AddNew<ZNFE_SoftwareKeyBoardData>("ZNFE.KeyboardTemplate");
    // The keyboard's pop-up: the keyboard alone (it draws its own paper), which closes it when
    // the text is accepted or left.
    ZNFE_MenuDescription* keys = bank.AddNew<ZNFE_MenuDescription>("ZNFE.SoftwareKeyboard");
    keys->m_ItemName = XString("SoftwareKeyboard");
    keys->m_DefaultSelectedItem = XString("Keyboard");
    keys->m_BorderType = kMT_NoBorder;
    ZefPtr<ZNFE_SoftwareKeyBoardDesc> keyboard = NewMenuItem<ZNFE_SoftwareKeyBoardDesc>("Keyboard");
    keyboard->m_SoftwareKeyBoardDataID = XString("ZNFE.KeyboardTemplate");
    SetMenuList(keyboard->m_Messages_FinishedUsing, {"ZNMsg.KillPopUp"});
    (void)keys->m_ChildrenItems.Append(keyboard.Get()); // a fresh list always takes one
    bank.Note("ZNFE.SoftwareKeyboard", "the on-screen keyboard (\"/KEY\"), opened by a text entry box");
}

void FillInGameMenus(Bank& bank)
{
    // A match clears the front end's menu banks, so the match's pop-ups and the hints' lists live
    // in the in-game bank.
    // The pause menu: its list's stored row is the template its table copies for every entry, a
    // framed text in the pop-up style. Escape, like continue, goes back to the match.
    ZNFE_ListBoxContents* pause = bank.AddNew<ZNFE_ListBoxContents>("ZNFEP.PauseList");
    ZefPtr<ZNFE_ListBoxRows> pauseRow(static_cast<ZNFE_ListBoxRows*>(ZNFE_ListBoxRows::sClass.CreateInstance()));
    pauseRow->m_RowHeight = 25.0f;
    pauseRow->m_BorderFitContents = true;
    ZefPtr<ZNFE_GapColumns> pauseGap(static_cast<ZNFE_GapColumns*>(ZNFE_GapColumns::sClass.CreateInstance()));
    ZefPtr<ZNFE_StringTableColumns> pauseText(
        static_cast<ZNFE_StringTableColumns*>(ZNFE_StringTableColumns::sClass.CreateInstance()));
    pauseText->m_Text = XString("Lang.Continue");
    pauseText->m_FontSize = 20.0f;
    pauseText->m_KeepWhiteSpace = false;
    pauseText->m_ColourFRONT_Normal = kGC_PopUp_Brown;
    pauseText->m_ColourBACK_Normal = kBC_White;
    pauseText->m_ColourBACK_Highlight = kBC_Dark;
    (void)pauseRow->m_Columns.Append(pauseGap.Get()); // a fresh row takes its cells
    (void)pauseRow->m_Columns.Append(pauseText.Get());
    (void)pauseRow->m_Columns.Append(pauseGap.Get());
    (void)pause->m_Rows.Append(pauseRow.Get()); // as above
    bank.Note("ZNFEP.PauseList", "the pause entries; the first row is the template of the others");
    ZNFE_MenuDescription* pauseMenu = bank.AddNew<ZNFE_MenuDescription>("ZNFEP.Pause");
    pauseMenu->m_ItemName = XString("Pause");
    pauseMenu->m_DefaultSelectedItem = XString("PauseList");
    pauseMenu->m_BorderType = kMT_PaperNormalBorder;
    pauseMenu->m_Scale = XVector3{180.0f, 100.0f, 1.0f};
    SetMenuList(pauseMenu->m_Messages_CancelPressed, {"ZNMsg.KillPopUp", "App.Resume"});
    const ZefPtr<ZNFE_BaseItemDesc> pauseItems[] = {
        NewMenuTitle("FETXT.Pause.Title", 65.0f),
        NewMenuList("PauseList", "ZNFEP.PauseList", -24.0f, XVector3{150.0f, 60.0f, 1.0f}, ""),
    };
    for (const ZefPtr<ZNFE_BaseItemDesc>& item : pauseItems)
        (void)pauseMenu->m_ChildrenItems.Append(item.Get()); // a short list
    bank.Note("ZNFEP.Pause", "the pause menu a match opens on Escape");

    // Quitting, calling the round a draw and restarting ask first, each in a list as the pause menu
    // does (the front end's button frames are not loaded in a match); yes resumes the match and
    // ends it the rules' way (they pick where to go), no goes back to the pause menu, rebuilt as
    // the flow builds it, and is what a slip of Return picks.
    AddInGameQuestion(bank, "ConfirmQuit", "FETXT.ConfirmQuit.Title", "GameLogic.QuitGame",
                      "asks before the pause menu's quit leaves the match");
    AddInGameQuestion(bank, "ConfirmDraw", "FETXT.ConfirmDraw.Title", "GameLogic.DrawImmediately",
                      "asks before the pause menu's draw ends the round with no winner");
    AddInGameQuestion(bank, "ConfirmRestart", "FETXT.ConfirmRestart.Title", "GameLogic.RestartGame",
                      "asks before the pause menu's restart plays the match again from its start");

    // The mission briefing: the level's three objectives, which the briefing table fills as the
    // pop-up opens, and the way back to the pause menu.
    for (const char* name : {"ZND.Mission.Obj1", "ZND.Mission.Obj2", "ZND.Mission.Obj3", "ZND.Mission.Obj1_Icon",
                             "ZND.Mission.Obj2_Icon", "ZND.Mission.Obj3_Icon"})
        bank.Add(name, "");
    ZNFE_ListBoxContents* objectives = bank.AddNew<ZNFE_ListBoxContents>("ZNFEP.MissionBriefingList");
    for (const char* text : {"ZND.Mission.Obj1", "ZND.Mission.Obj2", "ZND.Mission.Obj3"})
        (void)objectives->m_Rows.Append(NewTextRow(text, 25.0f, true).Get()); // a short list
    ZefPtr<ZNFE_ListBoxRows> back = NewTextRow("Lang.Continue", 25.0f, false);
    SetMenuList(back->m_Messages_Selected, kInGameBackToPause);
    (void)objectives->m_Rows.Append(back.Get());
    bank.Note("ZNFEP.MissionBriefingList", "the objectives of the level, then the way back to the pause menu");
    ZNFE_MenuDescription* briefing = bank.AddNew<ZNFE_MenuDescription>("ZNFEP.MissionBriefing");
    briefing->m_ItemName = XString("MissionBriefing");
    briefing->m_DefaultSelectedItem = XString("Objectives");
    briefing->m_BorderType = kMT_PaperNormalBorder;
    briefing->m_Scale = XVector3{260.0f, 120.0f, 1.0f};
    SetMenuList(briefing->m_Messages_BeforeMenuDisplayed, {"FE.PopulateTable$Briefing"});
    SetMenuList(briefing->m_Messages_CancelPressed, kInGameBackToPause);
    const ZefPtr<ZNFE_BaseItemDesc> briefingItems[] = {
        NewMenuTitle("FETXT.MissionBriefing", 95.0f),
        NewMenuList("Objectives", "ZNFEP.MissionBriefingList", -20.0f, XVector3{230.0f, 88.0f, 1.0f}, ""),
    };
    for (const ZefPtr<ZNFE_BaseItemDesc>& item : briefingItems)
        (void)briefing->m_ChildrenItems.Append(item.Get()); // as above
    bank.Note("ZNFEP.MissionBriefing", "the pause menu's mission briefing: the level's objectives");

    // The blimp view's help: how the mouse steers the view (its keys are the player's own).
    ZNFE_ListBoxContents* blimp = bank.AddNew<ZNFE_ListBoxContents>("ZND.HelpBlimp");
    for (const char* text :
         {"FETXT.HelpBlimp.Title", "FETXT.HelpBlimp.Move", "FETXT.HelpBlimp.Turn", "FETXT.HelpBlimp.Zoom"})
        (void)blimp->m_Rows.Append(NewTextRow(text, 22.0f, true).Get()); // a short list
    bank.Note("ZND.HelpBlimp", "the rows of the blimp view's help");
    ZNFE_ListControlDesc* blimpHelp = bank.AddNew<ZNFE_ListControlDesc>("ZNFE.HelpBlimpPC");
    blimpHelp->m_ItemName = XString("HelpBlimp");
    blimpHelp->m_GameDataId = XString("ZND.HelpBlimp");
    blimpHelp->m_Position = XVector3{0.0f, -150.0f, 0.0f};
    blimpHelp->m_Scale = XVector3{150.0f, 44.0f, 1.0f};
    blimpHelp->m_Border_Normal = kMT_BlueListBorder;
    bank.Note("ZNFE.HelpBlimpPC", "the list the blimp view's hint shows");

    // The drop hint: a weapon carried on the rope or in the air is let go with the fire key.
    ZNFE_ListBoxContents* drop = bank.AddNew<ZNFE_ListBoxContents>("ZND.HelpDrop");
    for (const char* text : {"FETXT.HelpDrop.Title", "FETXT.HelpDrop.Drop"})
        (void)drop->m_Rows.Append(NewTextRow(text, 22.0f, true).Get()); // as above
    bank.Note("ZND.HelpDrop", "the rows of the drop hint");
    ZNFE_ListControlDesc* dropHelp = bank.AddNew<ZNFE_ListControlDesc>("ZNFE.HelpDropPC");
    dropHelp->m_ItemName = XString("HelpDrop");
    dropHelp->m_GameDataId = XString("ZND.HelpDrop");
    dropHelp->m_Position = XVector3{0.0f, -150.0f, 0.0f};
    dropHelp->m_Scale = XVector3{150.0f, 22.0f, 1.0f};
    dropHelp->m_Border_Normal = kMT_BlueListBorder;
    bank.Note("ZNFE.HelpDropPC", "the list the drop hint shows while a weapon is carried");

    FillChatConsole(bank);
}

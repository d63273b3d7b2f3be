// The first screens of the front end as menu descriptors: the language pop-up that a first run
// shows over the main menu, the main menu with its quick match, its tips and its way out, and the
// tips pop-up (a list of the loading screen's tips); and the match's own pop-ups: the pause menu
// with its quit question, and the lists the hints show (the blimp view's help, how to drop a
// carried weapon). Items are placed in the menus' 640 x 480 screen
// space; the front end's labels are the front-end language bank's, the hints' the full bank's.
#include "code/brantle/data/frontend/ZNFE_ControlItemDescs.h"
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/data/frontend/ZNFE_MenuDescription.h"
#include "code/brantle/data/frontend/ZNFE_TextItemDescs.h"
#include "tools/databanks/DataBank.h"

#include <initializer_list>
#include <string>

namespace {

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
    button->m_Scale = XVector3{130.0f, 26.0f, 1.0f};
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

// The LAN game's screens. The LAN screen lists the games other machines host (choosing one joins
// it) and hosts one under the player's nick; the game's lobby shows its players and teams, the
// player's own teams to bring, and the host's start. The lists are filled by the front end's
// tables as the lobby reports changes.
void FillNetworkMenus(Bank& bank)
{
    for (const char* list : {"ZNNET.GameList", "ZNNET.PlayerList", "ZNNET.TeamList", "ZNNET.BarracksList"})
        bank.AddNew<ZNFE_ListBoxContents>(list);
    bank.Note("ZNNET.GameList", "the LAN games found, filled by the table Games");
    bank.Note("ZNNET.PlayerList", "the players of the game's lobby, filled by the table Players");
    bank.Note("ZNNET.TeamList", "the teams in the network game, filled by the table TeamsNetwork");
    bank.Note("ZNNET.BarracksList", "the player's own teams to bring, filled by the table BarracksNetwork");

    ZNFE_MenuDescription* lan = bank.AddNew<ZNFE_MenuDescription>("ZNNET.MainMenu");
    lan->m_ItemName = XString("LanMenu");
    lan->m_DefaultSelectedItem = XString("Host");
    SetMenuList(lan->m_Messages_CancelPressed, {"GS.LeaveBrowser", "FE.ChangeMenu$ZNFE.MainMenu"});
    const ZefPtr<ZNFE_BaseItemDesc> lanItems[] = {
        NewMenuTitle("FETXT.Lan.Title", 210.0f),
        NewMenuList("Games", "ZNNET.GameList", 60.0f, XVector3{280.0f, 110.0f, 1.0f}, "Host"),
        NewMenuButton("Host", "FETXT.Lan.Host", -90.0f, "Games", "Refresh", {"GS.HostGame"}),
        NewMenuButton("Refresh", "FETXT.Lan.Refresh", -145.0f, "Host", "Back", {"GS.RefreshGames"}),
        NewMenuButton("Back", "FETXT.Back", -200.0f, "Refresh", "Games",
                      {"GS.LeaveBrowser", "FE.ChangeMenu$ZNFE.MainMenu"}),
    };
    static_cast<ZNFE_BaseInputItemDesc*>(lanItems[1].Get())->m_Navigate_Up = XString("Back");
    for (const ZefPtr<ZNFE_BaseItemDesc>& item : lanItems)
        (void)lan->m_ChildrenItems.Append(item.Get()); // a short list
    bank.Note("ZNNET.MainMenu", "the LAN screen: the games found, host, refresh or back to the start menu");

    ZNFE_MenuDescription* lobby = bank.AddNew<ZNFE_MenuDescription>("ZNNET.GameLobby");
    lobby->m_ItemName = XString("GameLobby");
    lobby->m_DefaultSelectedItem = XString("Slots");
    SetMenuList(lobby->m_Messages_CancelPressed, {"GS.LeaveGame"});
    SetMenuList(lobby->m_Messages_BeforeMenuDisplayed, {"FE.PopulateTable$BarracksNetwork"});
    const ZefPtr<ZNFE_BaseItemDesc> lobbyItems[] = {
        NewMenuTitle("FETXT.Lobby.Title", 215.0f),
        NewMenuList("Players", "ZNNET.PlayerList", 140.0f, XVector3{280.0f, 35.0f, 1.0f}, "Teams"),
        NewMenuList("Teams", "ZNNET.TeamList", 55.0f, XVector3{280.0f, 35.0f, 1.0f}, "Slots"),
        NewMenuList("Slots", "ZNNET.BarracksList", -30.0f, XVector3{280.0f, 35.0f, 1.0f}, "Ready"),
        NewMenuButton("Ready", "FETXT.Lobby.Ready", -100.0f, "Slots", "Start", {"GS.RequestReadyChange#1"}),
        NewMenuButton("Start", "FETXT.Lobby.Start", -155.0f, "Ready", "Leave", {"Net.BeginGame"}),
        NewMenuButton("Leave", "FETXT.Lobby.Leave", -210.0f, "Start", "Players", {"GS.LeaveGame"}),
    };
    static_cast<ZNFE_BaseInputItemDesc*>(lobbyItems[1].Get())->m_Navigate_Up = XString("Leave");
    static_cast<ZNFE_BaseInputItemDesc*>(lobbyItems[2].Get())->m_Navigate_Up = XString("Players");
    static_cast<ZNFE_BaseInputItemDesc*>(lobbyItems[3].Get())->m_Navigate_Up = XString("Teams");
    for (const ZefPtr<ZNFE_BaseItemDesc>& item : lobbyItems)
        (void)lobby->m_ChildrenItems.Append(item.Get()); // as above
    bank.Note("ZNNET.GameLobby", "a LAN game's lobby: players, teams, the own teams to bring, ready, start, leave");
}

} // namespace

void FillFrontEndMenus(Bank& bank)
{
    // The main menu: a quick match (the default teams on a random land) or the way out.
    ZNFE_MenuDescription* main = bank.AddNew<ZNFE_MenuDescription>("ZNFE.MainMenu");
    main->m_ItemName = XString("MainMenu");
    main->m_DefaultSelectedItem = XString("QuickMatch");
    const ZefPtr<ZNFE_BaseItemDesc> mainItems[] = {
        NewMenuTitle("FETXT.MainMenu.Title", 150.0f),
        NewMenuButton("QuickMatch", "FETXT.MainMenu.QuickMatch", 60.0f, "Quit", "Lan",
                      {"ZNMsg.SetDataResource^GameOver.GameType^QuickStart", "ZNMsg.StartGame$NOW"}),
        // A LAN game: the lobby opens the LAN screen once the nick has passed the other machines.
        NewMenuButton("Lan", "FETXT.MainMenu.Lan", 10.0f, "QuickMatch", "Schemes",
                      {"GameLogic.SetGameScope#1", "GS.Logon"}),
        NewMenuButton("Schemes", "FETXT.MainMenu.Schemes", -40.0f, "Lan", "Tips",
                      {"FE.LoadScheme$", "ZNMsg.Scheme^SetUpPage^", "FE.ChangeMenu$ZNFE.SchemeBuilderBase"}),
        NewMenuButton("Tips", "FETXT.MainMenu.Tips", -90.0f, "Schemes", "Quit", {"ZNMsg.CreatePopUp$ZNFEP.Tips"}),
        NewMenuButton("Quit", "FETXT.MainMenu.Quit", -140.0f, "Tips", "QuickMatch", {"FCS.QuitApp"}),
    };
    for (const ZefPtr<ZNFE_BaseItemDesc>& item : mainItems)
        (void)main->m_ChildrenItems.Append(item.Get()); // a short list
    bank.Note("ZNFE.MainMenu", "the start menu: a quick match, a LAN game, the scheme editor, the tips or quit");

    // The scheme editor: the settings list the scheme control service fills one page at a time. Left
    // and right on a row step its value; the buttons below turn the pages and pick the weapon setting.
    ZNFE_MenuDescription* schemes = bank.AddNew<ZNFE_MenuDescription>("ZNFE.SchemeBuilderBase");
    schemes->m_ItemName = XString("SchemeBuilder");
    schemes->m_DefaultSelectedItem = XString("SchemeList");
    SetMenuList(schemes->m_Messages_CancelPressed, {"FE.PreviousMenu"});
    const ZefPtr<ZNFE_BaseItemDesc> schemeItems[] = {
        NewMenuTitle("FETXT.Schemes.Title", 210.0f),
        NewMenuList("SchemeList", "ZNFE.SchemeList", 45.0f, XVector3{280.0f, 135.0f, 1.0f}, "NextPage"),
        NewMenuButton("PreviousPage", "FETXT.Schemes.PreviousPage", -145.0f, "SchemeList", "Back",
                      {"ZNMsg.Scheme^Page^-"}),
        NewMenuButton("NextPage", "FETXT.Schemes.NextPage", -145.0f, "SchemeList", "Back", {"ZNMsg.Scheme^Page^+"}),
        NewMenuButton("Back", "FETXT.Back", -205.0f, "NextPage", "SchemeList", {"FE.UpdateScheme$", "FE.PreviousMenu"}),
    };
    // The page buttons side by side, left and right keys between them.
    static_cast<ZNFE_BaseInputItemDesc*>(schemeItems[1].Get())->m_Navigate_Up = XString("Back");
    ZNFE_BaseInputItemDesc* previous = static_cast<ZNFE_BaseInputItemDesc*>(schemeItems[2].Get());
    previous->m_Position.x = -140.0f;
    previous->m_Navigate_Right = XString("NextPage");
    ZNFE_BaseInputItemDesc* next = static_cast<ZNFE_BaseInputItemDesc*>(schemeItems[3].Get());
    next->m_Position.x = 140.0f;
    next->m_Navigate_Left = XString("PreviousPage");
    for (const ZefPtr<ZNFE_BaseItemDesc>& item : schemeItems)
        (void)schemes->m_ChildrenItems.Append(item.Get()); // as above
    bank.Note("ZNFE.SchemeBuilderBase", "the scheme editor's settings pages, opened from the start menu");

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
    };
    for (const ZefPtr<ZNFE_BaseItemDesc>& item : tipsItems)
        (void)tipsMenu->m_ChildrenItems.Append(item.Get()); // as above
    bank.Note("ZNFEP.Tips", "the tips, opened from the main menu");

    // The first run's language question, asked over the main menu; English is the language there is.
    ZNFE_MenuDescription* language = bank.AddNew<ZNFE_MenuDescription>("ZNFEP.SelectLanguage");
    language->m_ItemName = XString("SelectLanguage");
    language->m_DefaultSelectedItem = XString("English");
    language->m_BorderType = kMT_PaperNormalBorder;
    language->m_Scale = XVector3{200.0f, 90.0f, 1.0f};
    const ZefPtr<ZNFE_BaseItemDesc> languageItems[] = {
        NewMenuTitle("FETXT.SelectLanguage.Title", 40.0f),
        NewMenuButton("English", "FETXT.Language.English", -30.0f, "", "",
                      {"FE.SetLanguage$English", "FE.SetLanguage$NOW", "FE.ChangeMenu$ZNFE.MainMenu"}),
    };
    for (const ZefPtr<ZNFE_BaseItemDesc>& item : languageItems)
        (void)language->m_ChildrenItems.Append(item.Get()); // as above
    bank.Note("ZNFEP.SelectLanguage", "asked on the first run, before the start menu");

    FillNetworkMenus(bank);

    // The developers' list of every menu is filled on request.
    bank.AddNew<ZNFE_ListBoxContents>("DEBUG.AllMenusList");

    // What a text entry box hands the on-screen keyboard ("/KEY"): filled by the box each time.
    bank.AddNew<ZNFE_SoftwareKeyBoardData>("ZNFE.KeyboardTemplate");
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
        NewMenuList("PauseList", "ZNFEP.PauseList", -20.0f, XVector3{150.0f, 60.0f, 1.0f}, ""),
    };
    for (const ZefPtr<ZNFE_BaseItemDesc>& item : pauseItems)
        (void)pauseMenu->m_ChildrenItems.Append(item.Get()); // a short list
    bank.Note("ZNFEP.Pause", "the pause menu a match opens on Escape");

    // Quitting asks first, in a list as the pause menu does (the front end's button frames are not
    // loaded in a match); yes leaves the match (the rules' end of game picks where to), no goes
    // back to the pause menu, rebuilt as the flow builds it, and is what a slip of Return picks.
    ZNFE_ListBoxContents* answers = bank.AddNew<ZNFE_ListBoxContents>("ZNFEP.ConfirmQuitList");
    const std::initializer_list<const char*> backToPause = {"ZNMsg.KillPopUp", "FE.PopulateTable$Pause",
                                                            "ZNMsg.CreatePopUp$ZNFEP.Pause"};
    ZefPtr<ZNFE_ListBoxRows> no = NewTextRow("FETXT.ConfirmQuit.No", 25.0f, false);
    SetMenuList(no->m_Messages_Selected, backToPause);
    ZefPtr<ZNFE_ListBoxRows> yes = NewTextRow("FETXT.ConfirmQuit.Yes", 25.0f, false);
    SetMenuList(yes->m_Messages_Selected, {"ZNMsg.KillPopUp", "App.Resume", "GameLogic.QuitGame"});
    (void)answers->m_Rows.Append(no.Get()); // a short list
    (void)answers->m_Rows.Append(yes.Get());
    bank.Note("ZNFEP.ConfirmQuitList", "the answers to the quit question, no first");
    ZNFE_MenuDescription* confirmQuit = bank.AddNew<ZNFE_MenuDescription>("ZNFEP.ConfirmQuit");
    confirmQuit->m_ItemName = XString("ConfirmQuit");
    confirmQuit->m_DefaultSelectedItem = XString("Answers");
    confirmQuit->m_BorderType = kMT_PaperNormalBorder;
    confirmQuit->m_Scale = XVector3{180.0f, 100.0f, 1.0f};
    SetMenuList(confirmQuit->m_Messages_CancelPressed, backToPause);
    const ZefPtr<ZNFE_BaseItemDesc> confirmItems[] = {
        NewMenuTitle("FETXT.ConfirmQuit.Title", 65.0f),
        NewMenuList("Answers", "ZNFEP.ConfirmQuitList", -20.0f, XVector3{150.0f, 60.0f, 1.0f}, ""),
    };
    for (const ZefPtr<ZNFE_BaseItemDesc>& item : confirmItems)
        (void)confirmQuit->m_ChildrenItems.Append(item.Get()); // as above
    bank.Note("ZNFEP.ConfirmQuit", "asks before the pause menu's quit leaves the match");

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
}

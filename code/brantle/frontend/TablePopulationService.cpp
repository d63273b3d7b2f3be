/*
 * Turns a request for a named table into the rebuilding of a front-end list. On initialise the
 * service registers for "FE.PopulateTable"; the text of each such message goes to Populate, which
 * looks it up in kTablePopulationRows and calls the method for its handler. The methods open a
 * list or record under a DataResourceEdit guard, write to it and end the guard. The rows they make
 * carry messages as their actions, and some of those, as in the scheme lists, name a table again
 * and so bring control back to Populate.
 */
#include "code/brantle/frontend/TablePopulationService.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_LevelDetails.h"
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/data/frontend/ZNFE_MenuDescription.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/flow/GameSetUpValues.h"
#include "code/brantle/frontend/TablePopulationRows.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/log/ZefLog.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

ZEF_IMPLEMENT_CLASS(TablePopulationService, Service)

namespace {

// A table that needs code of its own takes a value here, a row in kTablePopulationRows and a case
// in Populate. The switch there has no default, so a value without a case would fill nothing and
// still be answered with true.
enum class TableHandler : uint8_t
{
    // For names that are known but fill nothing: Populate returns true for them without a report
    // line, where an unknown name is reported and gives false.
    Inert,
    Menus,
    Pause,
    CreateAGame,
    AllTeamAvailable,
    TeamSettings,
    TutorialTeam,
    ChallengeTeam,
    StoryTeam,
    EditTeam,
    DeleteTeam,
    Briefing,
    Games,
    Players,
    TeamsNetwork,
    Flags,
    Graves,
    SoundBanks,
    TeamAttachments,
    PreRound,
    ChatPlayers,
    ChatMessages,
    NetworkSelectTeam,
    GamePassword,
    Schemes,
    CopySchemes,
    DeleteSchemes,
    EditSchemes,
    NetworkSchemes,
    Landscapes,
    // Known tables whose sources this build does not fill yet.
    Unfilled,
};

// Ties a table name to its handler. Several names may share one handler, as the landscape and
// network scheme tables do. If a name stood here twice, only the first row would ever be used.
struct TableRow
{
    const char* Name;
    TableHandler Handler;
};

// clang-format off
constexpr TableRow kTablePopulationRows[] = {
    {"Levels", TableHandler::Inert}, {"Barracks", TableHandler::Inert}, {"BarracksChallenge", TableHandler::Inert},
    {"ZNTutorial", TableHandler::TutorialTeam}, {"ZNChallenge", TableHandler::ChallengeTeam},
    {"Schemes", TableHandler::Schemes}, {"CopySchemes", TableHandler::CopySchemes},
    {"DeleteSchemes", TableHandler::DeleteSchemes}, {"EditSchemes", TableHandler::EditSchemes},
    {"Menus", TableHandler::Menus},
    {"NetworkSchemes", TableHandler::Inert}, {"RandomLevels", TableHandler::Inert},
    {"CustomLevels", TableHandler::Inert}, {"Flags", TableHandler::Inert},
    {"TeamsInLocalGame", TableHandler::Inert}, {"TutorialLevels", TableHandler::Inert},
    {"LandscapeTypes", TableHandler::Inert}, {"ChallengeLevels", TableHandler::Inert},
    {"MultiLevels", TableHandler::Inert}, {"GribList", TableHandler::Inert},
    {"AlliesList", TableHandler::Inert}, {"SpecialWeapons", TableHandler::Inert},
    {"SoundBanks", TableHandler::SoundBanks}, {"Pause", TableHandler::Pause},
    {"TeamResult", TableHandler::Inert}, {"GribNames", TableHandler::Inert},
    {"ZNCreateAGame", TableHandler::CreateAGame}, {"ZNAllTeamAvailable", TableHandler::AllTeamAvailable},
    {"ZNTeamSettings", TableHandler::TeamSettings}, {"ZNTeamAttachments", TableHandler::TeamAttachments},
    {"ZNLandscapesMulti", TableHandler::Landscapes}, {"ZNLandscapesMultiNet", TableHandler::Landscapes},
    {"ZNLandscapesMultiMatch", TableHandler::Landscapes}, {"ZNLandscapesStatue", TableHandler::Landscapes},
    {"ZNLandscapesStatueMatch", TableHandler::Landscapes}, {"ZNLandscapesSurvivor", TableHandler::Landscapes},
    {"ZNLandscapesSurvivorNet", TableHandler::Landscapes}, {"ZNLandscapesSurvivorMatch", TableHandler::Landscapes},
    {"ZNLandscapesDestruction", TableHandler::Landscapes}, {"ZNLandscapesDestructionMatch", TableHandler::Landscapes},
    {"ZNLandscapesFort", TableHandler::Landscapes}, {"ZNLandscapesFortMatch", TableHandler::Landscapes},
    {"ZNLandscapesNet", TableHandler::Landscapes}, {"ZNFlags", TableHandler::Flags},
    {"ZNGraves", TableHandler::Graves}, {"ZNEditTeam", TableHandler::EditTeam},
    {"ZNDeleteTeam", TableHandler::DeleteTeam}, {"ZNStoryTeam", TableHandler::StoryTeam},
    {"ZNPreRound", TableHandler::PreRound}, {"BarracksNetwork", TableHandler::Inert},
    {"ChatPlayers", TableHandler::ChatPlayers}, {"Games", TableHandler::Games},
    {"Players", TableHandler::Players}, {"Rooms", TableHandler::Inert}, {"RoomsTitle", TableHandler::Inert},
    {"MeetlineProfiles", TableHandler::Inert}, {"MaxPlayers", TableHandler::Inert},
    {"ChatMessages", TableHandler::ChatMessages}, {"TeamsNetwork", TableHandler::TeamsNetwork},
    {"ZNNET.List.Scheme", TableHandler::NetworkSchemes}, {"ZNNET.List.Host.Scheme", TableHandler::NetworkSchemes},
    {"ZNNET.List.Opti.Scheme", TableHandler::NetworkSchemes}, {"ZNNETP.SelectTeam", TableHandler::NetworkSelectTeam},
    {"Briefing", TableHandler::Briefing}, {"ZNNET.GamePassword", TableHandler::GamePassword},
};
// clang-format on

// The level type each landscape table lists; a network list hides the random themes, a match list
// keeps locked levels and offers no preference.
struct LandscapeTable
{
    // Has to match a name in kTablePopulationRows that has the Landscapes handler. Both tables are
    // searched with the same text, and a name found only in the first would fill nothing.
    const char* Name;
    ZNFE_LevelTypeEnum Type;
    bool Network;
    bool Match;
};

// clang-format off
constexpr LandscapeTable kLandscapeTables[] = {
    {"ZNLandscapesMulti", kLT_Multiplayer, false, false},
    {"ZNLandscapesMultiNet", kLT_Multiplayer, true, false},
    {"ZNLandscapesMultiMatch", kLT_Multiplayer, true, true},
    {"ZNLandscapesStatue", kLT_MultiplayerDefend, false, false},
    {"ZNLandscapesStatueMatch", kLT_MultiplayerDefend, true, true},
    {"ZNLandscapesSurvivor", kLT_MultiplayerSurvivor, false, false},
    {"ZNLandscapesSurvivorNet", kLT_MultiplayerSurvivor, true, false},
    {"ZNLandscapesSurvivorMatch", kLT_MultiplayerSurvivor, true, true},
    {"ZNLandscapesDestruction", kLT_MultiplayerDestruction, false, false},
    {"ZNLandscapesDestructionMatch", kLT_MultiplayerDestruction, true, true},
    {"ZNLandscapesFort", kLT_MultiplayerFort, false, false},
    {"ZNLandscapesFortMatch", kLT_MultiplayerFort, true, true},
    {"ZNLandscapesNet", kLT_Network, false, true},
};
// clang-format on

} // namespace

// Populate's result is not passed on, so a request for an unknown table shows up only as a report
// line. Apart from a null message and the initialise one, each message also goes on to the base
// class.
ZefResult TablePopulationService::HandleMessage(TaskMessage* message)
{
    if (message == nullptr)
        return E_POINTER;
    // The base class is set up first, and if that fails no interest is registered. This branch
    // returns by itself because the base class has already had the message and must not get it a
    // second time below.
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(Service::HandleMessage(message)))
            return E_FAIL;
        (void)ZNRegisterInterest(this, "FE.PopulateTable", &m_Interest);
        return S_OK;
    }
    // The handle is let go here, and the base class then does its own part of the clean-up in the
    // call at the end.
    if (message->GetId() == kMsgCleanUp)
        m_Interest = nullptr;
    else if (ZNIsInterestMessage(message, m_Interest))
        (void)Populate(SetUpMessageText(message));
    return Service::HandleMessage(message);
}

// Returns whether the name is known, not whether a list was filled: the methods called here give
// no result, and a list that cannot be opened still leads to true.
bool TablePopulationService::Populate(const char* table)
{
    // A std::string must not be made from null, so null becomes an empty name, which matches no
    // row and ends in the report below. The comparison is exact, including upper and lower case.
    const std::string name = table != nullptr ? table : "";
    for (const TableRow& row : kTablePopulationRows) {
        if (name != row.Name)
            continue;
        switch (row.Handler) {
        case TableHandler::Menus:
            PopulateMenus();
            break;
        case TableHandler::Pause:
            PopulatePause();
            break;
        case TableHandler::CreateAGame:
            PopulateCreateAGame();
            break;
        case TableHandler::AllTeamAvailable:
            PopulateAllTeamAvailable();
            break;
        case TableHandler::TeamSettings:
            PopulateTeamSettings();
            break;
        case TableHandler::TutorialTeam:
            PopulateTutorialTeam();
            break;
        case TableHandler::ChallengeTeam:
            PopulateChallengeTeam();
            break;
        case TableHandler::StoryTeam:
            PopulateStoryTeam();
            break;
        case TableHandler::EditTeam:
            PopulateEditTeam();
            break;
        case TableHandler::DeleteTeam:
            PopulateDeleteTeam();
            break;
        case TableHandler::Briefing:
            PopulateBriefing();
            break;
        case TableHandler::Games:
            PopulateGames();
            break;
        case TableHandler::Players:
            PopulatePlayers();
            break;
        case TableHandler::TeamsNetwork:
            PopulateTeamsNetwork();
            break;
        case TableHandler::Flags:
            PopulateFlags();
            break;
        case TableHandler::Graves:
            PopulateGraves();
            break;
        case TableHandler::SoundBanks:
            PopulateSoundBanks();
            break;
        case TableHandler::TeamAttachments:
            PopulateTeamAttachments();
            break;
        case TableHandler::PreRound:
            PopulatePreRound();
            break;
        case TableHandler::ChatPlayers:
            PopulateChatPlayers();
            break;
        case TableHandler::ChatMessages:
            PopulateChatMessages();
            break;
        case TableHandler::NetworkSelectTeam:
            PopulateNetworkSelectTeam();
            break;
        case TableHandler::GamePassword:
            PopulateGamePassword();
            break;
        case TableHandler::Schemes:
            PopulateSchemes();
            break;
        case TableHandler::CopySchemes:
            PopulateCopySchemes();
            break;
        case TableHandler::DeleteSchemes:
            PopulateDeleteSchemes();
            break;
        case TableHandler::EditSchemes:
            PopulateEditSchemes();
            break;
        case TableHandler::NetworkSchemes:
            PopulateNetworkSchemes();
            break;
        case TableHandler::Landscapes:
            // The handler alone does not tell which landscape table was asked for, so the name is
            // looked up again for its level type and flags. ZNLandscapesStatueMatch, for example,
            // gives kLT_MultiplayerDefend with both flags true.
            for (const LandscapeTable& landscapes : kLandscapeTables)
                if (name == landscapes.Name)
                    PopulateLandscapes(landscapes.Type, landscapes.Network, landscapes.Match);
            break;
        case TableHandler::Unfilled:
            if (m_Reported.find("|" + name + "|") == std::string::npos) {
                m_Reported += "|" + name + "|";
                *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
                    << "TablePopulationService: table '" << name.c_str() << "' has no source yet\r\n";
            }
            break;
        case TableHandler::Inert:
            break;
        }
        return true;
    }
    // Reached only when no row matched, since a match returns from inside the loop.
    ZefReportErrorF("Unrecognised table requested for population: %.*s\n", kZefReportEchoMax, name.c_str());
    return false;
}

// Lists every menu record found in the data, one row each, and selecting a row changes to that
// menu. The rows are put together here rather than from the pop-up presets, with their own height,
// font size and colours.
void TablePopulationService::PopulateMenus()
{
    DataResourceEdit guard;
    ZNFE_ListBoxContents* list = TableOpenEmptiedList("DEBUG.AllMenusList", &guard);
    if (list == nullptr)
        return;
    // Holds the position of the search between calls. It has to start at 0 and be left alone
    // inside the loop, which ends when ZNGetNextDataRecord gives null.
    uint32_t iterator = 0;
    ZefPtr<XDataResource> value;
    while (const auto* menu = ZNGetNextDataRecord<ZNFE_MenuDescription>(&iterator, &value)) {
        // The resource may have no name, and null must not be joined into the strings below.
        const char* dataName = value->GetName() != nullptr ? value->GetName() : "";
        // Decides both the text and the colour: a menu without an item name is still listed, but
        // in red and as "<No Menu Name>".
        const bool named = !menu->m_ItemName.IsEmpty();
        const std::string text =
            std::string(dataName) + " - (" + (named ? menu->m_ItemName.GetText() : "<No Menu Name>") + ")";
        ZefPtr<ZNFE_ListBoxRows> row = TableNew<ZNFE_ListBoxRows>();
        row->m_BorderFitContents = false;
        row->m_RowHeight = 25.0f;
        row->m_Anim_Highlight = kANIM_None;
        // All rows share the "N" prefix, so they are ordered by the data name that begins the
        // text.
        row->m_Sort = XString(("N" + text).c_str());
        // The action carries the bare data name, not the shown text with the item name in
        // brackets.
        TableSetActions(row->m_Messages_Selected, {std::string("FE.ChangeMenu$") + dataName});
        ZefPtr<ZNFE_StringColumns> cell = TableNew<ZNFE_StringColumns>();
        cell->m_Text = XString(text.c_str());
        cell->m_FontSize = 16.0f;
        cell->m_ColourFRONT_Normal = named ? kGC_Solid_Team_Green : kGC_Solid_Team_Red;
        (void)row->m_Columns.Append(cell.Get()); // a fresh row always takes a cell
        (void)list->m_Rows.Append(row.Get());    // likewise
    }
    (void)guard.EndEdit();
}

// Rebuilds the pause menu from its own first row, so that the look stored in the data is kept and
// only actions and texts are set here. The entries depend on the game type. The rows it leaves
// have their text in the second column again, so the first of them can be the template of the next
// call.
void TablePopulationService::PopulatePause()
{
    DataResourceEdit guard;
    // Opened with its rows in place, because TableOpenEmptiedList would remove the template before
    // it could be copied.
    ZNFE_ListBoxContents* list = TableOpenList("ZNFEP.PauseList", &guard);
    if (list == nullptr)
        return;
    // The stored first row is the template; without one (or its text column) the list stays.
    const ZNFE_ListBoxRows* first = list->m_Rows.GetCount() > 0 ? list->m_Rows[0] : nullptr;
    // The order of these tests matters: the row must exist before its columns are counted, and
    // column 1 must exist and be non-null before its class is asked. The class test also makes the
    // later cast of the cell's copy valid.
    if (first == nullptr || first->m_Columns.GetCount() < 2 || first->m_Columns[1] == nullptr ||
        !first->m_Columns[1]->GetClass()->IsDerivedFrom(&ZNFE_StringTableColumns::sClass)) {
        ZefReportErrorF("ERROR: 'ZNFEP.PauseList' has no row to copy\n");
        (void)guard.EndEdit();
        return;
    }
    // Both copies are made before TableClearRows, since the template is one of the rows that call
    // removes. Nothing may use the pointer to the first row after that.
    ZefPtr<XContainer> templateRow(XContainer::Clone(first));
    ZefPtr<XContainer> templateCell(XContainer::Clone(first->m_Columns[1]));
    // The list has not been cleared yet, so a failed copy leaves the old menu as it was.
    if (templateRow == nullptr || templateCell == nullptr) {
        (void)guard.EndEdit();
        return;
    }
    (void)static_cast<ZNFE_ListBoxRows*>(templateRow.Get())->m_Columns.Remove(1);
    // By now the template row's copy has lost its text column, which lives on as a separate
    // template, so each entry can put its own cell in that place.
    TableClearRows(list);

    struct PauseEntry
    {
        const char* Action;
        const char* Text;
    };
    const PauseEntry kContinue{"App.Resume", "Lang.Continue"};
    const PauseEntry kQuit{"ZNMsg.CreatePopUp$ZNFEP.ConfirmQuit", "Lang.Quit"};
    const PauseEntry kDraw{"ZNMsg.CreatePopUp$ZNFEP.ConfirmDraw", "Lang.DrawRound"};
    const PauseEntry kRestart{"ZNMsg.CreatePopUp$ZNFEP.ConfirmRestart", "FETXT.Restart"};
    const PauseEntry kBriefing{"ZNMsg.CreatePopUp$ZNFEP.MissionBriefing", "FETXT.MissionBriefing"};
    const char* type = nullptr;
    // A game type that is missing or null becomes an empty string, which matches none of the types
    // below and leaves just the two common entries.
    const std::string gameType =
        ZNGetDataString("GameOver.GameType", &type) == S_OK && type != nullptr ? type : std::string();
    // Continue and Quit come first for every type. Multiplayer adds Draw for three entries, Story
    // adds Restart and Briefing for four, and Challenge and Deathmatch add Restart for three.
    std::vector<PauseEntry> entries{kContinue, kQuit};
    if (gameType == "Multiplayer")
        entries.push_back(kDraw);
    else if (gameType == "Story")
        entries.insert(entries.end(), {kRestart, kBriefing});
    else if (gameType == "Challenge" || gameType == "Deathmatch")
        entries.push_back(kRestart);
    for (const PauseEntry& entry : entries) {
        // Each entry needs its own pair of copies, because the actions and the text are written
        // into them.
        ZefPtr<XContainer> rowCopy(XContainer::Clone(templateRow.Get()));
        ZefPtr<XContainer> cellCopy(XContainer::Clone(templateCell.Get()));
        // A failed copy ends the building, but the rows already appended stay and the guard is
        // still ended after the loop.
        if (rowCopy == nullptr || cellCopy == nullptr)
            break;
        auto* row = static_cast<ZNFE_ListBoxRows*>(rowCopy.Get());
        auto* cell = static_cast<ZNFE_StringTableColumns*>(cellCopy.Get());
        // The pause pop-up is closed by the first action, and the entry's own action follows.
        TableSetActions(row->m_Messages_Selected, {"ZNMsg.KillPopUpNamed$ZNFEP.Pause", entry.Action});
        cell->m_Text = XString(entry.Text);
        // The text goes in as the second column, the template's others around it.
        std::vector<ZefPtr<ZNFE_Columns>> columns;
        // The smart pointers keep hold of the columns while the row's array is emptied below and
        // then filled again in the new order.
        for (uint32_t i = 0; i < row->m_Columns.GetCount(); ++i)
            columns.emplace_back(row->m_Columns[i]);
        // With a gap, text, gap template the row copy holds gap, gap, and inserting at 1 restores
        // gap, text, gap. The minimum keeps the position inside the vector: with no other columns
        // the text goes in at 0.
        columns.insert(columns.begin() + std::min<size_t>(1, columns.size()), ZefPtr<ZNFE_Columns>(cell));
        (void)row->m_Columns.Remove(0, row->m_Columns.GetCount());
        for (const ZefPtr<ZNFE_Columns>& column : columns)
            (void)row->m_Columns.Append(column.Get());
        (void)list->m_Rows.Append(row);
    }
    (void)guard.EndEdit();
}

void TablePopulationService::PopulateBriefing()
{
    // The objectives' text names are the level's prefix with ".A", ".B" and ".C".
    std::string objectives;
    const char* level = nullptr;
    // The value holds the name of the level's record, which is looked up in a second step. If
    // either step fails, the objectives stay empty and all three texts are cleared further down.
    if (ZNGetDataString("ZND.Level.Current", &level) == S_OK && level != nullptr && level[0] != '\0') {
        ZefPtr<XDataResource> value;
        DataResourceEdit levelGuard;
        XContainer* record =
            ZNGetDataResource(level, &value) == S_OK && value != nullptr ? value->BeginEdit(&levelGuard) : nullptr;
        // The string is copied while the edit is open, so nothing below depends on the level's
        // record after its guard has ended.
        if (record != nullptr && record->GetClass()->IsDerivedFrom(&ZNFE_LevelDetails::sClass))
            objectives = static_cast<const ZNFE_LevelDetails*>(record)->m_Objectives.c_str();
        (void)levelGuard.EndEdit(); // no record: nothing was opened
    }
    // The pop-up's record is opened and closed unchanged: its update hooks show the new texts.
    ZefPtr<XDataResource> popUp;
    DataResourceEdit popUpGuard;
    // This edit is held open over the whole loop and ended after it. Ending it earlier would close
    // the pop-up's record before the new texts are stored.
    if (ZNGetDataResource("ZNFEP.MissionBriefing", &popUp) == S_OK && popUp != nullptr)
        (void)popUp->BeginEdit(&popUpGuard);
    static const char kLetters[] = {'A', 'B', 'C'};
    // The number counts from 1 for the value names and from 0 for the letters: 2 reads the prefix
    // with ".B" and writes ZND.Mission.Obj2 and ZND.Mission.Obj2_Icon.
    for (int d = 1; d <= 3; ++d) {
        std::string text;
        // Without a prefix the lookup would be for a bare ".A", so it is skipped.
        if (!objectives.empty()) {
            const std::string name = objectives + "." + kLetters[d - 1];
            const char* found = nullptr;
            if (ZNGetDataString(name.c_str(), &found) == S_OK && found != nullptr)
                text = found;
        }
        // Both values are written on each pass, even with no text found, so that an objective of
        // an earlier level does not stay in the pop-up. What is stored is the text itself, not its
        // name, and the icon is set only beside a text.
        const std::string value = "ZND.Mission.Obj" + std::to_string(d);
        (void)ZNSetDataString(value.c_str(), text.c_str()); // absent: the pop-up shows none
        (void)ZNSetDataString((value + "_Icon").c_str(), text.empty() ? "" : "ZNFE.HandicapAllies:7");
    }
    (void)popUpGuard.EndEdit();
}

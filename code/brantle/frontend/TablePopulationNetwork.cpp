// The network game's lists: the games the browser found ("ZNNET.GameList": a row to create a game
// first, then the games open to join; highlighting one previews it, choosing it joins) and the
// game's lobby ("ZNNET.GameLobbyPlayersList"): eight stored rows changed in place, a player row
// and a team row for each of four players. The player rows show "ZNNET.Display.Player%i.Nick"
// and let the host pick a player to kick; the team rows show the team each player brought, open
// its settings on the host and the team picker for the local player. Titles, nicks and team
// names of other machines are shown as text, never read as actions: the rows' messages name the
// display values and slot numbers, never a peer's text.
#include "code/brantle/frontend/TablePopulationService.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/setup/StoredTeamData.h"
#include "code/brantle/flow/GameSetUpValues.h"
#include "code/brantle/frontend/TablePopulationRows.h"
#include "code/brantle/net/lobby/GameBrowser.h"
#include "code/brantle/net/lobby/LobbyKeyValues.h"
#include "code/brantle/net/lobby/ShownText.h"
#include "code/brantle/net/records/NetworkGame.h"
#include "code/brantle/net/records/Player.h"

#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/log/ZefLog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A peer's text as shown: at most this many bytes, control bytes as blanks.
constexpr size_t kNetworkListTextMax = 48;

std::string NetworkListShown(const char* text)
{
    std::string shown = text != nullptr ? text : "";
    if (shown.size() > kNetworkListTextMax)
        shown.resize(kNetworkListTextMax);
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    return ShownAsText(shown); // a peer's text, never a reference to a data value
}

template <class Record> const Record* NetworkListRecord(const char* name)
{
    XContainer* record = nullptr;
    if (ZNGetDataContainer(name, &record) != S_OK || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&Record::sClass))
        return nullptr;
    return static_cast<const Record*>(record);
}

std::string NetworkListGameKey(const NetworkGame* game, const char* key)
{
    XString value;
    return game->GetKey(key, &value) == S_OK ? std::string(value.GetText()) : std::string();
}

void NetworkListInfo(const std::string& line)
{
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << line.c_str();
}

// A game row's one text cell between two gaps, in the create row's style.
ZefPtr<ZNFE_ListBoxRows> NetworkListGameRow(const std::string& text, float fontSize, ZNFE_GradientColours normal,
                                            float rowHeight)
{
    ZefPtr<ZNFE_ListBoxRows> row = TableNew<ZNFE_ListBoxRows>();
    row->m_RowHeight = rowHeight;
    row->m_Anim_Highlight = kANIM_None;
    row->m_BorderFitContents = true;
    ZefPtr<ZNFE_StringColumns> cell = TableNew<ZNFE_StringColumns>();
    cell->m_Text = XString(text.c_str());
    cell->m_FontSize = fontSize;
    cell->m_Justification = kEdgeJustifyCentreLeft;
    cell->m_ColourFRONT_Normal = normal;
    cell->m_ColourFRONT_Highlight = kGC_Solid_White;
    cell->m_ColourFRONT_Disabled = kGC_Disabled_Grey;
    cell->m_TextAnim = kTA_None;
    cell->m_KeepJustification = false;
    cell->m_KeepWhiteSpace = false;
    cell->m_ScaleTextToFit = false;
    // Offered the whole row: a fixed 100 cut "Host a new game" and most game titles short. The text
    // still takes only its own width, centred between the gaps.
    cell->m_WidthIsInPercent = true;
    cell->m_Width = 100.0f;
    TableAppendFramed(row.Get(), cell.Get(), TableNew<ZNFE_GapColumns>().Get());
    return row;
}

} // namespace

void TablePopulationService::PopulateGames()
{
    const GameBrowser* browser = GameBrowser::GetInstance();
    if (browser == nullptr)
        return;
    DataResourceEdit guard;
    ZNFE_ListBoxContents* list = TableOpenEmptiedList("ZNNET.GameList", &guard);
    if (list == nullptr)
        return;
    const char* own = nullptr;
    const std::string ownNick = ZNGetDataString("GS.Login.Nick", &own) == S_OK && own != nullptr ? own : "";

    ZefPtr<ZNFE_ListBoxRows> create =
        NetworkListGameRow(TableTextOf("FETXT.CreateGame"), 20.0f, kGC_Header_Orange, 25.0f);
    create->m_Enable = XString("Net.NetworkAvailable");
    TableSetActions(create->m_Messages_Highlighted,
                    {"ZNMsg.RemoveItem$GamePreview", "ZNMsg.RemoveItem$ZNNET.MainMenu.NoGamePreview",
                     "ZNMsg.RemoveItem$ZNNET.MainMenu.NoGamePreview2",
                     "ZNMsg.AddItem^ZNNET.MainMenu.NoGamePreview^ZNNET.MainMenu",
                     "ZNMsg.AddItem^ZNNET.MainMenu.NoGamePreview2^ZNNET.MainMenu"});
    TableSetActions(create->m_Messages_Selected, {"FE.ChangeMenu$ZNNET.HostGame", "ZNMsg.SetUpGame$Multiplayer"});
    TableAppendRow(list, create.Get());

    const GSNetworkGameList* games = browser->GetListedGames();
    const uint32_t count = games != nullptr ? games->GetCount() : 0;
    uint64_t listed = 0;
    bool preview = count == 0;
    std::string previewed;
    for (uint32_t i = 0; i < count; ++i) {
        const NetworkGame* game = games->m_Games[i];
        if (game == nullptr)
            continue;
        const std::string title = NetworkListGameKey(game, "hostname");
        if (title == ownNick) {
            NetworkListInfo("Trying to list game with our nick...\r\n");
            continue;
        }
        // A peer's numbers, read without overflow.
        if (LobbyReadWholeNumber(NetworkListGameKey(game, "numplayers")) >=
            LobbyReadWholeNumber(NetworkListGameKey(game, "maxplayers"))) {
            NetworkListInfo("Trying to list full game...\r\n");
            continue;
        }
        ZefPtr<ZNFE_ListBoxRows> row =
            NetworkListGameRow(NetworkListShown(title.c_str()), 17.0f, kGC_List_Data_Orange, 19.0f);
        TableSetActions(row->m_Messages_Selected, {"GS.JoinPreviewedGame"});
        // The title goes whole after the action's one separator, so it cannot change the message.
        TableSetActions(row->m_Messages_Highlighted, {"GS.PreviewNamedGame$" + title});
        TableAppendRow(list, row.Get());
        if (i == 0 && count == 1) {
            preview = true;
            previewed = title;
        }
        NetworkListInfo("Listing game: " + NetworkListShown(title.c_str()) + "\r\n");
        ++listed;
    }
    DataResourceKind kind = kDRK_Undefined;
    const bool labelled = ZNGetDataType("GS.Label.GameList", &kind) == S_OK && kind == kDRK_String;
    char total[160] = "";
    if (listed > 0 && labelled)
        (void)std::snprintf(total, sizeof(total), "%s: %llu", TableTextOf("GS.Label.GameList").c_str(),
                            static_cast<unsigned long long>(listed));
    (void)ZNSetDataString("ZND.NET.GamesTotal", total);
    (void)guard.EndEdit();
    // The only game is previewed at once; no game empties the preview.
    if (preview)
        SetUpBroadcastText("GS.PreviewNamedGame", previewed.c_str());
}

namespace {

constexpr uint32_t kLobbyPlayers = 4;
constexpr uint32_t kLobbyRows = 2 * kLobbyPlayers;
constexpr uint32_t kLobbyTeamMessages = 4;

std::string LobbyName(const char* format, uint32_t player)
{
    char name[64];
    (void)std::snprintf(name, sizeof(name), format, player);
    return name;
}

// The stored row at that place; the tables never add one. A list stored short is reported once
// a request and its missing rows are left out.
ZNFE_ListBoxRows* LobbyRow(ZNFE_ListBoxContents* list, uint32_t index)
{
    return index < list->m_Rows.GetCount() ? list->m_Rows[index] : nullptr;
}

void LobbyCheckRows(const ZNFE_ListBoxContents* list)
{
    if (list->m_Rows.GetCount() < kLobbyRows)
        ZefReportErrorF("ZNNET.GameLobbyPlayersList holds %u of its %u rows\n", list->m_Rows.GetCount(), kLobbyRows);
}

bool LobbyHostIsLocal()
{
    int32_t hostIsLocal = 0;
    return ZNGetDataInt("Game.HostIsLocal", &hostIsLocal) == S_OK && hostIsLocal != 0;
}

std::string LobbyString(const char* name)
{
    const char* text = nullptr;
    return ZNGetDataString(name, &text) == S_OK && text != nullptr ? std::string(text) : std::string();
}

// The row's selection messages made exactly four long; entries past the old end are empty.
std::vector<std::string> LobbyTeamMessages(const MFieldArray<XString>& stored)
{
    std::vector<std::string> messages(kLobbyTeamMessages);
    for (uint32_t k = 0; k < kLobbyTeamMessages && k < stored.GetCount(); ++k)
        messages[k] = stored[k].GetText();
    return messages;
}

void LobbyStyleTeamRow(ZNFE_ListBoxRows* row)
{
    row->m_Border_Disabled = kMT_NoBorder;
    row->m_Border_Normal = kMT_NoBorder;
    row->m_Border_Highlight = kMT_TextCharcoalBorder;
    row->m_RowHeight = 20.0f;
    row->m_BorderFitContents = true;
    row->m_Anim_Highlight = kANIM_None;
}

void LobbyIcon(ZNFE_ListBoxRows* row, const std::string& name, float scaleX, float scaleY, float widthAdjust)
{
    ZefPtr<ZNFE_IconColumns> icon = TableNewIcon(name, scaleX, scaleY);
    icon->m_WidthAdjust = widthAdjust;
    icon->m_InvisibleToBorder = true;
    TableAppend(row, icon.Get());
}

// The columns of a team row: the handicap when there is one, the team's name in its player's
// colour, then the splodge, the skill and the Gribs when there are any.
void LobbyTeamColumns(ZNFE_ListBoxRows* row, const GameInitData& init, uint32_t slot, ZNFE_GradientColours colour)
{
    const int32_t handicap = init.GetTeamHandicap(slot);
    if (handicap != 0) {
        ZefPtr<ZNFE_IconColumns> icon = TableNewIcon(TableHandicapIcon(handicap), 8.0f, 8.0f);
        icon->m_InvisibleToBorder = false;
        TableAppend(row, icon.Get());
    }
    ZefPtr<ZNFE_StringColumns> name = TableNew<ZNFE_StringColumns>();
    name->m_Text = init.GetTeamName(slot);
    name->m_Justification = kEdgeJustifyCentreLeft;
    name->m_FontSize = 18.0f;
    name->m_Width = handicap != 0 ? 190.0f - 16.0f : 190.0f;
    name->m_WidthIsInPercent = false;
    name->m_ColourFRONT_Normal = colour;
    name->m_ColourFRONT_Highlight = colour;
    name->m_ColourFRONT_Disabled = colour;
    TableAppend(row, name.Get());
    LobbyIcon(row, "ZNFE.BlackSplodge1", 28.0f, 14.0f, -57.0f);
    LobbyIcon(row, TableSkillIcon(TableSlotSkill(init, slot)), 14.0f, 14.0f, -16.0f);
    const uint32_t gribs = init.GetTeamNumOfGribs(slot);
    if (gribs != 0)
        LobbyIcon(row, TableGribCountIcon(gribs), 14.0f, 14.0f, -37.0f);
}

const char* LobbyTeamSettingsPopUp()
{
    const std::string subGameType = LobbyString("GameOver.SubGameType");
    if (subGameType == "Statue" || subGameType == "Destruction")
        return "ZNMsg.CreatePopUp$ZNNETP.TeamSettingsNoHandicap";
    if (subGameType == "Survivor")
        return "ZNMsg.CreatePopUp$ZNNETP.TeamSettingsNoAlly";
    return "ZNMsg.CreatePopUp$ZNNETP.TeamSettings";
}

bool LobbyIsLocalPlayer(const PlayerList* players, const std::string& nick)
{
    if (players == nullptr)
        return false;
    for (uint32_t i = 0; i < players->GetCount(); ++i) {
        const Player* player = players->m_Players[i];
        if (player != nullptr && player->m_Local && nick == player->m_Nick.GetText())
            return true;
    }
    return false;
}

// The slot of the team the player brought: the first of the set-up's slots the nick plays.
// Nobody (an empty nick) plays none, whatever an unowned slot holds.
bool LobbyTeamSlotOf(const GameInitData* init, const std::string& nick, uint32_t* slot)
{
    if (init == nullptr || nick.empty())
        return false;
    const uint32_t count = std::min<uint32_t>(init->m_NumberOfTeams, kLobbyPlayers);
    for (uint32_t s = 0; s < count; ++s)
        if (nick == init->GetTeamPlayer(s).GetText())
            return init->FindTeamByName(init->GetTeamName(s).GetText(), slot) == S_OK && *slot < count;
    return false;
}

} // namespace

void TablePopulationService::PopulatePlayers()
{
    const PlayerList* players = NetworkListRecord<PlayerList>("GS.PlayerList");
    DataResourceEdit guard;
    ZNFE_ListBoxContents* list = TableOpenList("ZNNET.GameLobbyPlayersList", &guard);
    if (list == nullptr)
        return;
    LobbyCheckRows(list);
    const bool hostIsLocal = LobbyHostIsLocal();
    for (uint32_t i = 1; i <= kLobbyPlayers; ++i) {
        const Player* player = players != nullptr && i - 1 < players->GetCount() ? players->m_Players[i - 1] : nullptr;
        const std::string nick = player != nullptr ? player->m_Nick.GetText() : "";
        const std::string nickValue = LobbyName("ZNNET.Display.Player%u.Nick", i);
        (void)ZNSetDataString(nickValue.c_str(), ShownAsText(nick).c_str()); // the kick finds the player by it
        ZNFE_ListBoxRows* row = LobbyRow(list, 2 * (i - 1));
        if (row == nullptr)
            continue;
        // Only the host may pick another player, to kick them.
        row->m_Decorative = player == nullptr || !hostIsLocal || player->m_Host;
        TableSetActions(row->m_Messages_Selected, {"ZNMsg.CopyString^" + nickValue + "^GS.SelectedPlayer",
                                                   "ZNMsg.CreatePopUp$ZNNETP.KickPlayer"});
    }
    (void)guard.EndEdit();
}

void TablePopulationService::PopulateTeamsNetwork()
{
    const GameInitData* init = NetworkListRecord<GameInitData>("GM.GameInitData");
    if (init == nullptr)
        ZefReportErrorF("Failed to create data resource : %s\n", "GM.GameInitData");
    const PlayerList* players = NetworkListRecord<PlayerList>("GS.PlayerList");
    DataResourceEdit guard;
    ZNFE_ListBoxContents* list = TableOpenList("ZNNET.GameLobbyPlayersList", &guard);
    if (list == nullptr)
        return;
    LobbyCheckRows(list);
    const bool hostIsLocal = LobbyHostIsLocal();
    const char* settings = LobbyTeamSettingsPopUp();
    for (uint32_t i = 1; i <= kLobbyPlayers; ++i) {
        const std::string nick = LobbyString(LobbyName("ZNNET.Display.Player%u.Nick", i).c_str());
        const std::string teamValue = LobbyName("ZNNET.Display.Player%u.Team", i);
        ZNFE_ListBoxRows* row = LobbyRow(list, 2 * i - 1);
        if (row == nullptr) {
            (void)ZNSetDataString(teamValue.c_str(), "");
            continue;
        }
        if (row->m_Columns.GetCount() > 0)
            (void)row->m_Columns.Remove(0, row->m_Columns.GetCount());
        const bool local = LobbyIsLocalPlayer(players, nick);
        uint32_t slot = 0;
        const bool hasTeam = LobbyTeamSlotOf(init, nick, &slot);
        row->m_Decorative = !(local || hostIsLocal || hasTeam);
        // Entries not set below keep their former text.
        std::vector<std::string> messages = LobbyTeamMessages(row->m_Messages_Selected);
        std::string teamText;
        if (hasTeam) {
            LobbyStyleTeamRow(row);
            LobbyTeamColumns(row, *init, slot, TablePlayerNameColour(nick.c_str()));
            if (hostIsLocal) {
                messages[0] = LobbyName("ZNMsg.PrepareTeam$Select%u", slot + 1);
                messages[1] = "FE.PopulateTable$ZNTeamSettings";
                messages[2] = settings;
            } else if (local) {
                messages[0] = "ZNMsg.CreatePopUp$ZNNETP.SelectTeam";
                messages[1] = "";
                messages[2] = "";
            }
            teamText = init->GetTeamName(slot).GetText();
        } else if (local) {
            LobbyStyleTeamRow(row);
            teamText = TableTextOf("FETXT.SelectTeam");
            ZefPtr<ZNFE_FlashStringColumns> pick = TableNew<ZNFE_FlashStringColumns>();
            pick->m_Text = XString(teamText.c_str());
            pick->m_Justification = kEdgeJustifyCentreLeft;
            pick->m_FontSize = 18.0f;
            pick->m_Width = 190.0f;
            pick->m_WidthIsInPercent = false;
            pick->m_ColourFRONT_Normal = kGC_SubHeader_Blue;
            pick->m_ColourFRONT_Highlight = kGC_SubHeader_Blue;
            pick->m_ColourFRONT_Disabled = kGC_SubHeader_Blue;
            pick->m_FlashOn = 500;
            pick->m_FlashOff = 250;
            TableAppend(row, pick.Get());
            messages[0] = "ZNMsg.CreatePopUp$ZNNETP.SelectTeam";
            messages[1] =
                "ZNMsg.CopyString^" + LobbyName("ZNNET.Display.Player%u.Nick", i) + "^ZNNET.SelectedPlayerNick";
            messages[2] = "";
        } else {
            for (uint32_t k = 0; k < 3; ++k)
                messages[k] = "";
            row->m_Decorative = true;
        }
        TableSetActions(row->m_Messages_Selected, messages);
        (void)ZNSetDataString(teamValue.c_str(), teamText.c_str());
    }
    (void)guard.EndEdit();
}

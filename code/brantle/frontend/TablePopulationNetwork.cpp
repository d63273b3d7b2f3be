// The LAN game's lists: the games found ("ZNNET.GameList", choosing one joins it), the players of
// the game's lobby ("ZNNET.PlayerList"), the teams in the game ("ZNNET.TeamList") and the
// player's own teams to bring ("ZNNET.BarracksList", choosing one asks the host to add it).
// Titles, nicks and team names of other machines are shown as text, never read as actions.
#include "code/brantle/frontend/TablePopulationService.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/setup/StoredTeamData.h"
#include "code/brantle/flow/teams/TeamControlService.h"
#include "code/brantle/flow/teams/TeamNameRules.h"
#include "code/brantle/frontend/TablePopulationRows.h"
#include "code/brantle/net/records/NetworkGame.h"
#include "code/brantle/net/records/Player.h"

#include <string>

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
    return shown;
}

template <class Record> const Record* NetworkListRecord(const char* name)
{
    XContainer* record = nullptr;
    if (ZNGetDataContainer(name, &record) != S_OK || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&Record::sClass))
        return nullptr;
    return static_cast<const Record*>(record);
}

void NetworkListAddRow(ZNFE_ListBoxContents* list, const std::string& text, const std::vector<std::string>& actions)
{
    ZefPtr<ZNFE_ListBoxRows> row = TableNew<ZNFE_ListBoxRows>();
    row->m_RowHeight = 22.0f;
    row->m_BorderWidthAdjust = 0.0f;
    row->m_Decorative = actions.empty();
    if (!actions.empty())
        TableSetActions(row->m_Messages_Selected, actions);
    ZefPtr<ZNFE_StringColumns> cell = TableNew<ZNFE_StringColumns>();
    cell->m_Text = XString(text.c_str());
    cell->m_FontSize = 16.0f;
    cell->m_ColourFRONT_Normal = kGC_Solid_White;
    cell->m_ColourFRONT_Highlight = kGC_TextBox_Yellow;
    TableAppend(row.Get(), cell.Get());
    TableAppendRow(list, row.Get());
}

std::string NetworkListGameKey(const NetworkGame* game, const char* key)
{
    XString value;
    return game->GetKey(key, &value) == S_OK ? std::string(value.GetText()) : std::string();
}

} // namespace

void TablePopulationService::PopulateGames()
{
    DataResourceEdit guard;
    ZNFE_ListBoxContents* list = TableOpenList("ZNNET.GameList", &guard);
    if (list == nullptr)
        return;
    TableClearRows(list);
    if (const GSNetworkGameList* games = NetworkListRecord<GSNetworkGameList>("GS.GameList")) {
        for (uint32_t i = 0; i < games->GetCount(); ++i) {
            const NetworkGame* game = games->m_Games[i];
            if (game == nullptr)
                continue;
            const std::string title = NetworkListGameKey(game, "hostname");
            const std::string text = NetworkListShown(title.c_str()) + "  (" +
                                     NetworkListShown(NetworkListGameKey(game, "numplayers").c_str()) + "/" +
                                     NetworkListShown(NetworkListGameKey(game, "maxplayers").c_str()) + ")";
            // The title goes whole after the action's one separator, so it cannot change the message.
            NetworkListAddRow(list, text, {"GS.JoinGame$" + title});
        }
    }
    (void)guard.EndEdit();
}

void TablePopulationService::PopulatePlayers()
{
    DataResourceEdit guard;
    ZNFE_ListBoxContents* list = TableOpenList("ZNNET.PlayerList", &guard);
    if (list == nullptr)
        return;
    TableClearRows(list);
    if (const PlayerList* players = NetworkListRecord<PlayerList>("GS.PlayerList")) {
        for (uint32_t i = 0; i < players->GetCount(); ++i) {
            const Player* player = players->m_Players[i];
            if (player == nullptr)
                continue;
            std::string text = NetworkListShown(player->m_Nick.GetText());
            if (player->m_Host)
                text += "  " + TableTextOf("FETXT.Lobby.HostMark");
            if (player->m_Ready)
                text += "  " + TableTextOf("FETXT.Lobby.ReadyMark");
            NetworkListAddRow(list, text, {});
        }
    }
    (void)guard.EndEdit();
}

void TablePopulationService::PopulateTeamsNetwork()
{
    DataResourceEdit guard;
    ZNFE_ListBoxContents* list = TableOpenList("ZNNET.TeamList", &guard);
    if (list == nullptr)
        return;
    TableClearRows(list);
    if (const GameInitData* init = NetworkListRecord<GameInitData>("GM.GameInitData")) {
        const uint32_t count = init->m_NumberOfTeams < 4 ? init->m_NumberOfTeams : 4;
        for (uint32_t slot = 0; slot < count; ++slot)
            NetworkListAddRow(list,
                              NetworkListShown(init->GetTeamName(slot).GetText()) + "  - " +
                                  NetworkListShown(init->GetTeamPlayer(slot).GetText()),
                              {});
    }
    (void)guard.EndEdit();
}

void TablePopulationService::PopulateBarracksNetwork()
{
    DataResourceEdit guard;
    ZNFE_ListBoxContents* list = TableOpenList("ZNNET.BarracksList", &guard);
    if (list == nullptr)
        return;
    TableClearRows(list);
    if (const TeamDataColective* barracks = TableBarracks()) {
        uint32_t human = 0;
        for (uint32_t i = 0; i < barracks->m_Teams.GetCount(); ++i) {
            const StoredTeamData* team = barracks->m_Teams[i];
            if (team == nullptr || team->m_Skill != 0)
                continue;
            ++human;
            const std::string name = team->m_TeamName.c_str();
            NetworkListAddRow(list, NetworkListShown(name.c_str()), {"GS.AddTeam$" + name});
        }
        // A player without a team of their own gets one named after them.
        const char* nick = nullptr;
        const std::string teamName =
            ZNGetDataString("GS.Login.Nick", &nick) == S_OK && nick != nullptr ? std::string(nick) + " team" : "";
        if (human == 0 && !teamName.empty() && !TeamNameRules::HasReservedCharacter(teamName) &&
            TeamControlService::IsRoomInBarracks())
            NetworkListAddRow(list, TableTextOf("FETXT.Lobby.NewTeam"),
                              {"ZNMsg.SetDataResource^User.HumanTeamName^" + teamName,
                               "FE.CreateTeam$User.HumanTeamName", "FE.PopulateTable$BarracksNetwork"});
    }
    (void)guard.EndEdit();
}

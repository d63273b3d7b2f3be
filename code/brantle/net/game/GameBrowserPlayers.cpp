// The players of the current game's lobby ("GS.PlayerList"): a player joins once per nick, in
// nick order inside a game's lobby, and leaves with the teams they brought. The list is changed
// under an edit of its data value, so the value's hooks run once the change is whole.
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/flow/FlowControlService.h"
#include "code/brantle/flow/GameSetUpValues.h"
#include "code/brantle/flow/teams/TeamControlService.h"
#include "code/brantle/flow/teams/TeamValues.h"
#include "code/brantle/net/NetService.h"
#include "code/brantle/net/game/GameBrowserBase.h"
#include "code/brantle/net/game/ZNNetGameService.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/runtime/log/ZefLog.h"

#include <algorithm>
#include <string>

namespace {

// The value of m_LobbyState in which joining and leaving have their full effect. In any other
// state AddPlayer only appends the player and refreshes the chat tables.
constexpr int32_t kPlayersInGameLobby = 2;

void PlayersInfo(const std::string& line)
{
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << line.c_str();
}

// Holds an edit of "GS.PlayerList" while the list changes; its hooks run when the edit ends.
class PlayersListEdit
{
public:
    // List() stays null when the data value is missing or holds something other than a PlayerList,
    // so each user has to test it before touching the list.
    PlayersListEdit()
    {
        ZefPtr<XDataResource> resource;
        if (ZNGetDataResource("GS.PlayerList", &resource) != S_OK || !resource)
            return;
        XContainer* record = resource->BeginEdit(&m_Edit);
        if (record != nullptr && record->GetClass()->IsDerivedFrom(&PlayerList::sClass))
            m_List = static_cast<PlayerList*>(record);
    }
    // Ending the edit here covers every way out of the enclosing block, early returns included.
    ~PlayersListEdit() { (void)m_Edit.EndEdit(); }
    // A copy would end the same edit a second time, so copying is ruled out.
    PlayersListEdit(const PlayersListEdit&) = delete;
    PlayersListEdit& operator=(const PlayersListEdit&) = delete;
    PlayerList* List() const { return m_List; }

private:
    DataResourceEdit m_Edit;
    PlayerList* m_List = nullptr;
};

bool PlayersFlowInGame()
{
    const FlowControlService* flow = FlowControlService::GetInstance();
    return flow != nullptr && flow->GetState() == kFlowInGame;
}

// A network game runs and has not been aborted.
bool PlayersNetworkGameRuns()
{
    const auto* service = dynamic_cast<const ZNNetGameService*>(NetService::GetInstance());
    return service != nullptr && !service->IsAborted();
}

} // namespace

// Puts a player on the list and, in a game's lobby, counts, announces and shows them. S_FALSE
// means nothing was added: no player, no list, an empty nick or one already listed. A failed
// insertion gives E_FAIL.
ZefResult GameBrowserBase::AddPlayer(Player* player)
{
    if (player == nullptr)
        return S_FALSE;
    ZefPtr<Player> held(player); // the given player is let go of whatever happens
    const std::string nick = player->m_Nick.GetText();
    const bool inLobby = m_LobbyState == kPlayersInGameLobby;
    bool added = false;
    {
        // The block limits the edit: the list's hooks run at its closing brace, before the
        // counting and the broadcasts below.
        PlayersListEdit edit;
        PlayerList* players = edit.List();
        if (players == nullptr)
            return S_FALSE;
        // A second arrival under a listed nick only refreshes that entry's timeout; the given
        // record is not used otherwise.
        if (Player* listed = players->FindByNick(nick.c_str()); listed != nullptr || nick.empty()) {
            if (listed != nullptr)
                listed->m_Timeout = player->m_Timeout;
            return S_FALSE;
        }
        // These flags are set before the insertion, so the hooks already see the own player marked
        // as local and, on the hosting machine, as host.
        if (nick == m_LocalNick) {
            player->m_Local = true;
            if (m_IsHost)
                player->m_Host = true;
        }
        ZefResult result = S_OK;
        if (inLobby) {
            result = players->InsertByNick(player);
        } else {
            // Passing the current count as the position appends the player, so outside a game's
            // lobby the list keeps the order of arrival.
            ZefObjectBase* item = player;
            result = MField::InsertRefs(players->m_Players.GetSlot(), &item, players->GetCount(), 1);
        }
        if (ZefFailed(result))
            return E_FAIL;
        added = true;
    }
    if (!added || !inLobby) {
        SetUpBroadcastText("FE.PopulateTable", "ChatMessages");
        SetUpBroadcastText("FE.PopulateTable", "ChatPlayers");
        return S_OK;
    }
    if (m_IsHost) {
        const int32_t count = SetUpInt("Game.NumPlayers");
        PlayersInfo("there were " + std::to_string(count) + " players in the room\r\n");
        PlayersInfo("there are now " + std::to_string(count + 1) + " players in the room\r\n");
        // Only the host keeps this count when players join. With a maximum of 4 and 3 players in
        // the room, the next one makes 3 + 1 >= 4 and the game is no longer published.
        SetUpSetInt("Game.NumPlayers", count + 1);
        if (count + 1 >= SetUpInt("ZNNET.Value.MaxPlayers"))
            SetUpBroadcastInt("GS.PublishGame", 0);
    }
    if (nick == m_LocalNick) {
        m_LocalPlayer = held;
        PlayersInfo("Adding ourself, marking player as local to machine.\r\n");
        player->m_Local = true;
    }
    SetUpBroadcastText("FE.PopulateTable", "Players");
    SetUpBroadcastText("FE.PopulateTable", "ChatPlayers");
    SetUpBroadcastText("FE.PopulateTable", "TeamsNetwork");
    if (nick == m_LocalNick)
        SetUpBroadcastText("ZNMsg.SelectItem", "Slots");
    const PlayerList* players = GetPlayerList();
    const Player* host = players != nullptr ? players->FindHost() : nullptr;
    // This is tested on every addition in the lobby, because the host and the own player may
    // arrive in either order. GameJoined can therefore be called more than once for one lobby.
    if (host != nullptr && m_LocalPlayer && host->m_IpAddress.GetText()[0] != '\0') {
        PlayersInfo("Hosting player found.\r\n");
        (void)GameJoined();
    }
    TeamValues::BroadcastTwoTexts("Chat.Action", "GS.Notice.PlayerJoinedRoom", nick.c_str());
    SetUpBroadcastText("FE.PopulateTable", "ChatMessages");
    SetUpBroadcastText("FE.PopulateTable", "ChatPlayers");
    (void)RebuildSetup();
    (void)UpdateStartSwitch();
    return S_OK;
}

// Takes a player off the list, then their teams, and brings the count, start switch and tables up
// to date. It does nothing during a match or for a nick that is not listed.
ZefResult GameBrowserBase::RemovePlayer(const char* nick)
{
    if (nick == nullptr || PlayersFlowInGame())
        return S_FALSE;
    const std::string name = nick; // the caller's text may live in the player about to go
    const bool inLobby = m_LobbyState == kPlayersInGameLobby;
    bool wasHost = false;
    {
        PlayersListEdit edit;
        PlayerList* players = edit.List();
        uint32_t index = 0;
        if (players == nullptr || players->IndexOfNick(name.c_str(), &index) != S_OK)
            return S_FALSE;
        const Player* player = players->m_Players[index];
        // Whether the player was the host must be read now, since the entry is gone after the
        // removal.
        wasHost = player != nullptr && player->m_Host;
        if (player == m_LocalPlayer.Get())
            m_LocalPlayer.Reset();
        (void)players->m_Players.Remove(index, 1);
    }
    // On a guest, losing the host ends the stay: this machine removes its own player with a
    // time-out reason. It is skipped when the network game is absent or already aborted.
    if (wasHost && inLobby && name != m_LocalNick && PlayersNetworkGameRuns()) {
        // The game went with its host.
        (void)KickPlayer(m_LocalNick.c_str(), "GS.Error.HostTimeOut");
    }
    const int32_t count = SetUpInt("Game.NumPlayers");
    // The count stops at 0: from 3 it goes to 2, and from 0 it stays 0.
    SetUpSetInt("Game.NumPlayers", count > 0 ? count - 1 : 0);
    SetUpBroadcastText("FE.PopulateTable", "Players");
    if (inLobby) {
        if (const TeamControlService* teams = TeamControlService::GetInstance()) {
            const std::string team = teams->TeamNameOfPlayer(name.c_str());
            if (!team.empty())
                (void)RemoveTeamLocally(team.c_str());
        }
        DropTeamEntriesOf(name.c_str());
        (void)RebuildSetup();
        // A leaver whose departure was already announced gets no second notice. The name is then
        // erased, so a later departure under the same nick is announced again.
        const auto told = std::find(m_AnnouncedLeavers.begin(), m_AnnouncedLeavers.end(), name);
        if (told == m_AnnouncedLeavers.end())
            TeamValues::BroadcastTwoTexts("Chat.Action", "GS.Notice.PlayerLeftRoom", name.c_str());
        else
            m_AnnouncedLeavers.erase(told);
    }
    SetUpBroadcastText("Net.RemovePlayer", name.c_str());
    const PlayerList* players = GetPlayerList();
    // With fewer than two players left the own ready flag is withdrawn; RequestReadyChange ignores
    // this when no game is joined.
    if (inLobby && (players == nullptr || players->GetCount() < 2))
        (void)RequestReadyChange(false);
    // A place has become free, so the game is published again, which undoes what AddPlayer does at
    // a full room. Once the game has begun it stays as it is.
    if (!m_GameBegun)
        SetUpBroadcastInt("GS.PublishGame", 1);
    (void)UpdateStartSwitch();
    for (const char* table : {"TeamsNetwork", "ChatMessages", "ChatPlayers", "ZNPreRound"})
        SetUpBroadcastText("FE.PopulateTable", table);
    return S_OK;
}

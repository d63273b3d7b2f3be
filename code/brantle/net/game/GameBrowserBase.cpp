/*
 * Runs the lobby side of a network game: known games, previews, hosting, joining, ready marks,
 * teams and players that leave. Messages arrive in HandleMessage, which matches them against
 * registered interests and either acts at once or sets a flag that Update acts on later. Update
 * also polls the lobby port and compares the deadlines with the clock. Much of the state lives in
 * named data records shared with the front end, such as "GS.GameList" and "GS.PlayerList", so
 * these are looked up and type-checked before use. Initialise must run before the other steps, and
 * CleanUp undoes it once.
 */
#include "code/brantle/net/game/GameBrowserBase.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_LevelDetails.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/flow/FlowControlService.h"
#include "code/brantle/flow/GameSetUpValues.h"
#include "code/brantle/flow/teams/TeamControlService.h"
#include "code/brantle/flow/teams/TeamValues.h"
#include "code/brantle/net/NetVersion.h"
#include "code/brantle/net/game/ZNNetGameService.h"
#include "code/brantle/net/lobby/PlayerDetectionMessage.h"
#include "code/brantle/net/lobby/ShownText.h"
#include "engine/kernel/net/XIp4Address.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/system/ZefTimer.h"

#include <algorithm>
#include <cstring>

ZEF_IMPLEMENT_CLASS(GameBrowserBase, Service)

namespace {

// Shared by the whole process rather than held per browser, so it keeps its value when one browser
// ends and another starts.
bool s_BrowserBusy = false;

// The interests of the initialisation, in the order HandleMessage tests them.
const char* const kBrowserInterestNames[] = {
    "Net.ConnectOkay",
    "Net.ShutdownComplete",
    "Net.ClientDisconnected",
    "GS.NetGameEnded",
    "Net.RoundEndedInError",
    "GS.UpdateTeam",
    "GS.AddTeamTimeout",
    "GS.RemoveTeamTimeout",
    "GS.RequestTeamsTimeout",
    "GS.LeaveRoom",
    "GS.ResetGameProperties",
    "GS.SendHostUTM",
    "Net.ClientShutdownComplete",
    "GS.PreviewNextGame",
    "GS.PreviewNamedGame",
    "Net.BeginGame",
    "GS.PreparePreRoundScreen",
    "GS.AddTeam",
    "GS.RemoveTeam",
    "GS.RemoveSelectedTeam",
    "GS.StopSharingData",
    "GS.HostGame",
    "GS.JoinGame",
    "GS.LeaveGame",
    "GS.GameAborted",
    "GS.JoinRoom",
    "GS.JoinPreviewedGame",
    "GS.RefreshGames",
    "GS.KickPlayer",
    "GS.KickListedPlayer",
    "GS.PushTeamsToAll",
    "GS.JoinedGame",
    "ZNMsg.PrepareTeam",
    "GS.LeaveHostOptions",
    "GS.RequestReadyChange",
    "GS.UpdateClientLandscape",
};
// A name's position is its identity: m_Interests[i] belongs to kBrowserInterestNames[i], and
// HandleMessage switches on that same i. A new name must go into the enumeration at the same
// place. The assertion checks the number of names, not their order.
constexpr size_t kBrowserInterestCount = sizeof kBrowserInterestNames / sizeof kBrowserInterestNames[0];
static_assert(kBrowserInterestCount == 36);

// The three team timeouts must stay next to each other and in this order, because HandleMessage
// subtracts the first from the matched value to index its error texts.
enum BrowserInterest : size_t
{
    kBrowserConnectOkay,
    kBrowserShutdownComplete,
    kBrowserClientDisconnected,
    kBrowserNetGameEnded,
    kBrowserRoundEndedInError,
    kBrowserUpdateTeam,
    kBrowserAddTeamTimeout,
    kBrowserRemoveTeamTimeout,
    kBrowserRequestTeamsTimeout,
    kBrowserLeaveRoom,
    kBrowserResetGameProperties,
    kBrowserSendHostUTM,
    kBrowserClientShutdownComplete,
    kBrowserPreviewNextGame,
    kBrowserPreviewNamedGame,
    kBrowserBeginGame,
    kBrowserPreparePreRoundScreen,
    kBrowserAddTeam,
    kBrowserRemoveTeam,
    kBrowserRemoveSelectedTeam,
    kBrowserStopSharingData,
    kBrowserHostGame,
    kBrowserJoinGame,
    kBrowserLeaveGame,
    kBrowserGameAborted,
    kBrowserJoinRoom,
    kBrowserJoinPreviewedGame,
    kBrowserRefreshGames,
    kBrowserKickPlayer,
    kBrowserKickListedPlayer,
    kBrowserPushTeamsToAll,
    kBrowserJoinedGame,
    kBrowserPrepareTeam,
    kBrowserLeaveHostOptions,
    kBrowserRequestReadyChange,
    kBrowserUpdateClientLandscape,
};

void BrowserInfo(const std::string& line)
{
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << line.c_str();
}

// The cut to 32 bits makes the clock wrap after 2^32 ms, about 49.7 days, so deadlines built from
// it must be compared with BrowserIsPast and not with a plain "greater than".
uint32_t BrowserNow()
{
    return uint32_t(ZefGetTimeMs());
}

// The signed difference keeps the order right across a wrap: with time 0xFFFFFFF0 and now
// 0x00000010 the difference is 0x20, or 32, so the deadline has passed. A deadline equal to now
// has not passed yet. It holds while the two lie less than 2^31 ms apart.
bool BrowserIsPast(uint32_t now, uint32_t time)
{
    return int32_t(now - time) > 0;
}

bool BrowserFlowInGame()
{
    const FlowControlService* flow = FlowControlService::GetInstance();
    return flow != nullptr && flow->GetState() == kFlowInGame;
}

const char* BrowserLanguageName(int32_t language)
{
    // Numbers without a case of their own, including 0 for a language not set, read as English.
    switch (language) {
    case 1:
        return "FETXT.AmericanEnglish";
    case 3:
        return "FETXT.French";
    case 4:
        return "FETXT.German";
    case 5:
        return "FETXT.Italian";
    case 7:
        return "FETXT.Polish";
    case 8:
        return "FETXT.Russian";
    case 9:
        return "FETXT.Spanish";
    case 10:
        return "FETXT.Slovak";
    default:
        return "FETXT.English";
    }
}

// The message's n-th text: the detection shape carries several, a text record one; any other kind
// is refused (logged once) and reads as no text.
const char* BrowserMessageText(const TaskMessage* message, size_t index)
{
    if (ZefMessageIs<PlayerDetectionMessage>(message)) {
        const auto* values = ZefMessageAs<PlayerDetectionMessage>(message);
        // The index is tested before the array is read, and an empty slot becomes "", so callers
        // can compare or copy the result without a null test.
        return index < 4 && values->Texts[index] != nullptr ? values->Texts[index] : "";
    }
    // An index above 0 gives "" without touching the record, so asking a text record for its
    // second text does not count as a refusal.
    return index == 0 ? SetUpMessageText(message) : "";
}

// The number of an int record or of the detection shape; any other kind is refused and reads as 0.
int32_t BrowserMessageNumber(const TaskMessage* message)
{
    if (ZefMessageIs<PlayerDetectionMessage>(message))
        return ZefMessageAs<PlayerDetectionMessage>(message)->Number;
    return ZefMessageInt(message, 0);
}

// The class test matters as much as the lookup: a record of that name but of another kind does not
// count as a level.
bool IsLevelRecord(const char* name)
{
    XContainer* record = nullptr;
    return ZefSucceeded(ZNGetDataContainer(name, &record)) && record != nullptr &&
           record->GetClass()->IsDerivedFrom(&ZNFE_LevelDetails::sClass);
}

// The level a new lobby offers. Data without the harbour would start every machine on a level it
// cannot read (a random land and no script), so its prebuilt hill is offered instead.
const char* LobbyFirstLevel()
{
    for (const char* level : {"Multi.RiverBoatHarbour", "Multi.Greenhill"})
        if (IsLevelRecord(level))
            return level;
    // With neither level present the harbour's name is returned all the same, so the caller gets a
    // non-empty name that may have no record behind it.
    return "Multi.RiverBoatHarbour";
}

} // namespace

GameBrowserBase::GameBrowserBase()
{
    // The lobby stream's class table is filled once, before anything can be read with it.
    RegisterLobbyClasses();
}

GameBrowserBase::~GameBrowserBase()
{
    CleanUp();
    GameBrowser::ReleaseInstance();
}

// Each call is logged, but "Net.NetworkBusy" goes out on a change alone, so repeated calls with
// the same value do not reach the listeners. Calls do not nest: one SetBusy(false) ends the busy
// state however many times it was set.
void GameBrowserBase::SetBusy(bool busy)
{
    BrowserInfo(std::string("GameBrowser::SetBusy() ") + (busy ? "true" : "false") + "\r\n");
    if (busy == s_BrowserBusy)
        return;
    s_BrowserBusy = busy;
    SetUpBroadcastInt("Net.NetworkBusy", busy ? 1 : 0);
}

bool GameBrowserBase::IsBusy()
{
    return s_BrowserBusy;
}

// Searches the shared list and not m_Games, so it works without an initialised browser. A null
// title, or a missing or wrongly typed list, counts as not in use.
bool GameBrowserBase::TitleInUse(const char* title)
{
    XContainer* record = nullptr;
    if (title == nullptr || ZefFailed(ZNGetDataContainer("GS.GameList", &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&GSNetworkGameList::sClass))
        return false;
    return static_cast<GSNetworkGameList*>(record)->FindByKey("hostname", title) != nullptr;
}

// Looks the record up afresh on each call instead of keeping a pointer. Null means the record is
// missing or is not a player list, and callers must test for it.
PlayerList* GameBrowserBase::GetPlayerList() const
{
    XContainer* record = nullptr;
    if (ZefFailed(ZNGetDataContainer("GS.PlayerList", &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&PlayerList::sClass))
        return nullptr;
    return static_cast<PlayerList*>(record);
}

// Compares the exact bytes, so upper and lower case differ. Without a list or a host no nick is
// the host's.
bool GameBrowserBase::IsHostNick(const char* nick) const
{
    const PlayerList* players = GetPlayerList();
    const Player* host = players != nullptr ? players->FindHost() : nullptr;
    return host != nullptr && nick != nullptr && std::strcmp(host->m_Nick.GetText(), nick) == 0;
}

// An empty place in the list counts towards the total but never as ready, so it keeps the answer
// false. With three players and two of them ready, 2 is compared with 3 and the game cannot start.
bool GameBrowserBase::AllPlayersReady() const
{
    const PlayerList* players = GetPlayerList();
    if (players == nullptr)
        return false;
    uint32_t ready = 0;
    for (uint32_t i = 0; i < players->GetCount(); ++i)
        if (players->m_Players[i] != nullptr && players->m_Players[i]->m_Ready)
            ++ready;
    // Alone in the lobby nobody can start: the count is held against one no lobby reaches.
    const uint32_t count = players->GetCount() < 2 ? 99 : players->GetCount();
    return ready == count;
}

// Teams belong to players by nick. With two players and two teams the counts agree, but if one
// nick owns both teams that player has 2 and the other 0, so the result is false.
bool GameBrowserBase::EveryPlayerHasTeam() const
{
    const PlayerList* players = GetPlayerList();
    XContainer* record = nullptr;
    if (players == nullptr || ZefFailed(ZNGetDataContainer("GM.GameInitData", &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&GameInitData::sClass))
        return players == nullptr || players->GetCount() == 0;
    const GameInitData* init = static_cast<const GameInitData*>(record);
    // The network game begins only with as many teams as players: a player with two teams keeps
    // another from having one, or makes one team too many.
    if (init->m_NumberOfTeams != players->GetCount())
        return false;
    // The team count comes from the data record, so it is capped at the number of slots before it
    // bounds the scan.
    const uint32_t slots = std::min(init->m_NumberOfTeams, GameInitData::kTeamSlots);
    for (uint32_t i = 0; i < players->GetCount(); ++i) {
        if (players->m_Players[i] == nullptr)
            return false;
        uint32_t owned = 0;
        for (uint32_t slot = 0; slot < slots; ++slot)
            if (std::strcmp(init->GetTeamPlayer(slot).GetText(), players->m_Players[i]->m_Nick.GetText()) == 0)
                ++owned;
        // Exactly one: 0 means a player without a team, and 2 or more a player holding several.
        if (owned != 1)
            return false;
    }
    return true;
}

// Counts bytes, and needs three that are not spaces: "a b" is 3 long but has 2 solid ones and is
// too short, while "a bc" has 3 and passes.
bool GameBrowserBase::IsNameTooShort(const char* text)
{
    if (text == nullptr)
        return true;
    size_t length = 0;
    size_t solid = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        ++length;
        if (*c != ' ')
            ++solid;
    }
    return length < 3 || solid < 3;
}

// Sets a deadline that Update checks before it broadcasts "FCS.QuitApp". A second request while
// one is pending returns early, so repeated requests cannot push the end further away.
void GameBrowserBase::QuitProgramSoon()
{
    if (m_QuitPending)
        return;
    m_QuitPending = true;
    m_QuitDeadline = BrowserNow() + kQuitDelayMs;
}

// Keeps a nick from entering the pending list twice when its disconnection is reported again
// during a match.
bool GameBrowserBase::IsPendingRemoval(const char* nick) const
{
    if (nick == nullptr)
        return false;
    for (const std::string& pending : m_PendingRemovals)
        if (pending == nick)
            return true;
    return false;
}

ZefResult GameBrowserBase::JoinGame(const char*)
{
    m_IsHost = false;
    m_AcceptingPlayers = true;
    return S_OK;
}

// An unknown or null title reaches RemoveGame as a null game, so RemoveGame has to accept null.
ZefResult GameBrowserBase::RemoveGameByName(const char* title)
{
    NetworkGame* game = m_Games && title != nullptr ? m_Games->FindByKey("hostname", title) : nullptr;
    // Removed like any other game, so the shown list loses its row as well.
    return RemoveGame(game);
}

// Answers S_FALSE and leaves m_Joined alone when no game had begun, so a client shutting down in
// the lobby does not undo the join.
ZefResult GameBrowserBase::OnClientShutdownComplete()
{
    if (!m_GameBegun)
        return S_FALSE;
    m_GameBegun = false;
    m_Joined = false;
    return S_OK;
}

// Clearing m_WaitingForHost stops the join timeout in Update, and setting m_Joined lets Update ask
// the host for the game's data once the channel is open. A second report of the same join returns
// S_FALSE and changes nothing.
ZefResult GameBrowserBase::GameJoined()
{
    if (m_Joined)
        return S_FALSE;
    m_Joined = true;
    m_WaitingForHost = false;
    m_Sharing = true;
    SetUpSetInt("GS.JoinedGame", 1);
    return S_OK;
}

ZefResult GameBrowserBase::StopAcceptingPlayers()
{
    m_AcceptingPlayers = false;
    // With this cleared, a later "GS.GameAborted" no longer makes the browser leave the game.
    m_LeaveOnAbort = false;
    return S_OK;
}

ZefResult GameBrowserBase::SetCurrentGame(NetworkGame* game)
{
    m_CurrentGame = ZefPtr<NetworkGame>(game);
    return S_OK;
}

ZefResult GameBrowserBase::PrepareNextRound()
{
    (void)RequestReadyChange(false);
    (void)SetSharing(true);
    return S_OK;
}

ZefResult GameBrowserBase::PreviewNamedGame(const char* title)
{
    return PreviewGame(m_Games && title != nullptr ? m_Games->FindByKey("hostname", title) : nullptr);
}

// Steps through the list and wraps: with three games index 1 is followed by 2 and then 0. The
// index is tested against the present count, so a list that has shrunk also leads back to 0. An
// empty list gives index 0, which is not below a count of 0, and a null game is previewed.
ZefResult GameBrowserBase::PreviewNextGame()
{
    const int32_t count = m_Games ? int32_t(m_Games->GetCount()) : 0;
    m_PreviewIndex = m_PreviewIndex + 1 >= count ? 0 : m_PreviewIndex + 1;
    return PreviewGame(m_PreviewIndex < count ? m_Games->m_Games[uint32_t(m_PreviewIndex)] : nullptr);
}

ZefResult GameBrowserBase::ClearTeams()
{
    SetUpBroadcastPlain("FE.RemoveAllTeamsFromGame");
    m_TeamEntries.clear();
    return S_OK;
}

// Sharing and muting are opposites of one switch: while sharing is off the value hooks stay muted.
ZefResult GameBrowserBase::SetSharing(bool on)
{
    m_Sharing = on;
    SetHooksMuted(!on);
    return S_OK;
}

// The host marks its own player ready directly, while a guest loses the "NAV OK" item instead.
// Both then request the ready change.
ZefResult GameBrowserBase::PreparePreRoundScreen()
{
    if (m_IsHost)
        (void)SetPlayerReady(m_LocalNick.c_str(), true);
    else
        SetUpBroadcastText("ZNMsg.RemoveItem", "NAV OK");
    (void)RequestReadyChange(true);
    return S_OK;
}

// Listens on all local IPv4 interfaces. The old port is released first because the new one uses
// the same number. After a failure the port object stays in place, which is why PollLobbyPort
// tests IsListening as well as the pointer.
ZefResult GameBrowserBase::OpenLobbyPort()
{
    m_ReceivePort.Reset();
    m_ReceivePort = ZefPtr<XUdpPacketPort>(XUdpPacketPort::Create());
    ZefPtr<XIp4Address> address(XIp4Address::Create());
    const std::string text = "0.0.0.0:" + std::to_string(m_LobbyPort);
    if (ZefFailed(address->SetString(text.c_str())) || ZefFailed(m_ReceivePort->Listen(address.Get()))) {
        BrowserInfo("GameBrowser : cannot listen on " + text + "\r\n");
        return E_FAIL;
    }
    return S_OK;
}

// Takes waiting datagrams until none is left or kMaxDatagramsPerUpdate is reached, so a flood
// cannot hold up the update; the rest wait for the next call. Returns S_FALSE when there is no
// listening port.
ZefResult GameBrowserBase::PollLobbyPort()
{
    if (!m_ReceivePort || !m_ReceivePort->IsListening())
        return S_FALSE;
    for (uint32_t taken = 0; taken < kMaxDatagramsPerUpdate; ++taken) {
        uint32_t length = 0;
        if (ZefFailed(m_ReceivePort->GetPacketLength(&length)))
            return E_FAIL;
        XIp4Address* sender = nullptr;
        if (m_ReceivePort->GetPacketSender(&sender) != S_OK)
            return S_OK; // nothing waits
        // The sender belongs to the waiting datagram and goes with it.
        const std::string from = sender != nullptr ? sender->GetString(XIp4Address::kAddress) : "";
        uint8_t bytes[kMaxLobbyDatagram] = {};
        uint32_t read = 0;
        // Empty or oversized datagrams are dropped unread. The drop is needed because a datagram
        // left waiting would be met again on the next pass and block those behind it.
        if (length == 0 || length > sizeof bytes || ZefFailed(m_ReceivePort->ReadPacket(bytes, sizeof bytes, &read)) ||
            read > sizeof bytes) {
            (void)m_ReceivePort->DropPacket();
            ++m_RefusedDatagrams;
            continue;
        }
        // A result other than S_OK counts as refused, S_FALSE included, and the loop goes on with
        // the next datagram.
        if (HandleLobbyDatagram(bytes, read, from.c_str()) != S_OK)
            ++m_RefusedDatagrams;
    }
    return S_OK;
}

// S_FALSE tells the caller that the message was not dealt with, without reporting an error.
ZefResult GameBrowserBase::OnUTM(const char*, const char*, const char*)
{
    return S_FALSE;
}

ZefResult GameBrowserBase::KickPlayer(const char*, const char*)
{
    return E_NOTIMPL;
}

ZefResult GameBrowserBase::PushGameKeys(Player*)
{
    return E_NOTIMPL;
}

ZefResult GameBrowserBase::JoinRoom(const char*)
{
    return E_NOTIMPL;
}

ZefResult GameBrowserBase::BroadcastUTM(const char*, const char*, bool)
{
    return E_NOTIMPL;
}

ZefResult GameBrowserBase::SendUTM(const char*, const char*, const char*)
{
    return E_NOTIMPL;
}

void GameBrowserBase::Initialise()
{
    // Arms CleanUp again, so a browser can be initialised once more after it was cleaned up.
    m_CleanedUp = false;
    // Sized in full before the loop, because each registration receives the address of its element
    // and a growing vector would move them.
    m_Interests.resize(kBrowserInterestCount);
    for (size_t i = 0; i < kBrowserInterestCount; ++i)
        (void)ZNRegisterInterest(this, kBrowserInterestNames[i], &m_Interests[i]); // unknown names are logged
    m_UpgradeNoticeShown = m_HostGamePending = m_JoinPreviewedRequest = m_Connected = m_RoundEndedInError = false;
    // The two menu names are saved here so that CleanUp can put them back after the network game
    // has used its own.
    m_NextRoundMenu = SetUpText("GameOver.NextRoundMenu");
    m_CompletedMenu = SetUpText("GameOver.GameCompletedMenu");
    SetUpBroadcastText("FE.GameTypes", "Network");
    SetUpBroadcastInt("FE.SetAutoLoop", 0);
    // The known games are the list the front end shows ("GS.GameList"); a bank without it leaves
    // the browser a list of its own.
    XContainer* gameList = nullptr;
    if (ZNGetDataContainer("GS.GameList", &gameList) == S_OK && gameList != nullptr &&
        gameList->GetClass()->IsDerivedFrom(&GSNetworkGameList::sClass))
        m_Games = ZefPtr<GSNetworkGameList>(static_cast<GSNetworkGameList*>(gameList));
    else
        m_Games =
            ZefPtr<GSNetworkGameList>(static_cast<GSNetworkGameList*>(GSNetworkGameList::sClass.CreateInstance()));
    // This may be the shared front-end list, so clearing it also removes rows left by an earlier
    // browser.
    m_Games->Clear();
    m_PreviewIndex = 0;
    // No game is previewed yet, so none can be joined.
    SetUpSetInt("ZNNET.JoinGameEnabled", 0);
    m_LobbyState = 0;
    m_IsHost = m_Sharing = m_GameBegun = m_Joined = m_WaitingForHost = m_DigestRequested = false;
    m_NetShutdownComplete = false;
    m_AcceptingPlayers = true;
    SetUpSetText("ZND.Level.Current", LobbyFirstLevel());
    SetUpSetText("ZNNET.Value.Scheme", "FE.Scheme.Standard");
    SetUpSetText("ZNNET.Display.Scheme", SetUpText("FE.Scheme.Standard").c_str());
    SetUpBroadcastText("FE.LoadScheme", "FE.Scheme.Standard");
    SetUpSetInt("Game.HostIsLocal", 0);
    SetUpSetText("ZNNET.Display.SubGameType", SetUpDisplayText("FETXT.Deathmatch").c_str());
    m_NetworkLost = SetUpInt("Net.NetworkAvailable") == 0;
    SetUpBroadcastText("ZNMsg.SetUpGameNoClear", "Network");
    // The lobby port sits beside the server port; a bank without the value keeps the default.
    m_LobbyPort = ZNDataUintOr("Net.ServerPort", kDefaultServerPort) + kLobbyPortOffset;
    (void)OpenLobbyPort();
    m_AddTeamTimeout = m_RemoveTeamTimeout = 0;
    SetHooksMuted(false);
    RegisterInitialKeys(g_uBuildVersion, false);
    (void)AddPlainHook("Net.NetworkAvailable", &GameBrowserBase::OnNetworkAvailableChanged,
                       reinterpret_cast<uintptr_t>(this));
    // The start-up options are copied so that CleanUp can reset them without changing the
    // application's data. The login nick is taken over when an automatic join or host was asked
    // for.
    if (const AppData* app = ZNPeekAppData()) {
        m_AutoStart.m_bJoin = app->AutoJoin;
        m_AutoStart.m_bHost = app->AutoHost;
        m_AutoStart.m_sGameTimeStamp = app->GameTimestamp.GetText();
        if (m_AutoStart.m_bJoin || m_AutoStart.m_bHost) {
            m_AutoStart.m_sGameName = app->HostGameName.GetText();
            SetLocalNick(app->LoginNick.GetText());
        }
    }
    BrowserInfo(std::string("AutoStart:\r\nm_bJoin = ") + (m_AutoStart.m_bJoin ? "true" : "false") + "\r\nm_bHost = " +
                (m_AutoStart.m_bHost ? "true" : "false") + "\r\nm_sGameName = " + m_AutoStart.m_sGameName +
                "\r\nm_sGameTimeStamp = " + m_AutoStart.m_sGameTimeStamp + "\r\n");
    SetUpSetText("ZNNET.Display.Language", SetUpDisplayText(BrowserLanguageName(SetUpInt("SAVE.Language"))).c_str());
}

// A static hook, so the browser arrives as the context value that Initialise registered with it.
int32_t GameBrowserBase::OnNetworkAvailableChanged(XDataResource*, uintptr_t context)
{
    auto* browser = reinterpret_cast<GameBrowserBase*>(context);
    if (browser == nullptr)
        return 0;
    (void)browser->UpdateStartSwitch();
    const bool lost = SetUpInt("Net.NetworkAvailable") == 0;
    // The deadline is set on the change from available to lost, so further notices during the same
    // loss do not extend it. If the network returns in time, m_NetworkLost is cleared and the host
    // keeps its game.
    if (lost && !browser->m_NetworkLost)
        browser->m_NetworkLostDeadline = BrowserNow() + kNetworkLossGraceMs;
    browser->m_NetworkLost = lost;
    return 0;
}

void GameBrowserBase::CleanUp()
{
    // Both the clean-up message and the destructor come here, so the second call must do nothing;
    // by then m_Games and the port have been released.
    if (m_CleanedUp)
        return;
    m_CleanedUp = true;
    SetUpBroadcastPlain("Chat.Clear");
    m_TeamEntries.clear();
    SetUpSetInt("Game.Scope", 0);
    SetUpBroadcastText("FE.GameTypes", "");
    // The attract loop comes back as the command line left it.
    const AppData* app = ZNPeekAppData();
    SetUpBroadcastInt("FE.SetAutoLoop", app != nullptr && app->AttractMode ? 1 : 0);
    // While a match is running the game set-up is left as it is, since clearing it would take it
    // from under the match.
    if (!BrowserFlowInGame())
        SetUpBroadcastText("ZNMsg.SetUpGame", "ClearGame");
    SetUpSetInt("Game.HostIsLocal", 0);
    SetUpSetInt("ZNNET.JoinGameEnabled", 0);
    m_AutoStart = AutoStartRequest{};
    if (m_ReceivePort)
        (void)m_ReceivePort->Listen(nullptr);
    m_ReceivePort.Reset();
    SetUpBroadcastPlain("Net.Close");
    ReleaseSharedValues();
    SetUpSetText("GameOver.NextRoundMenu", m_NextRoundMenu.c_str());
    SetUpSetText("GameOver.GameCompletedMenu", m_CompletedMenu.c_str());
    m_CurrentGame.Reset();
    m_LocalPlayer.Reset();
    if (m_Games)
        m_Games->Clear();
    m_Games.Reset();
    // With no interests left, HandleMessage matches nothing and passes later messages straight to
    // the base class.
    m_Interests.clear();
    GameBrowser::ReleaseInstance();
}

// The one-shot requests below are cleared before they are carried out, so a request made again
// during the call is kept for the next update and not lost.
int32_t GameBrowserBase::Update(uint32_t)
{
    (void)PollLobbyPort();
    const uint32_t now = BrowserNow();
    // Reached when GameJoined has not cleared the flag in time. Leaving comes before the error
    // text is shown.
    if (m_WaitingForHost && BrowserIsPast(now, m_JoinDeadline)) {
        m_WaitingForHost = false;
        (void)LeaveGame();
        SetUpBroadcastText("FE.ShowError", "GS.Error.HostTimeOut");
    }
    if (m_HostGamePending) {
        m_HostGamePending = false;
        (void)CreateGame();
    }
    if (m_IsHost && m_NetworkLost && BrowserIsPast(now, m_NetworkLostDeadline))
        (void)LeaveGame();
    if (m_QuitPending && BrowserIsPast(now, m_QuitDeadline)) {
        m_QuitPending = false;
        SetUpBroadcastPlain("FCS.QuitApp");
    }
    if (m_JoinPreviewedRequest) {
        m_JoinPreviewedRequest = false;
        std::string name;
        // An automatic join takes the name from the start-up options, because nobody has previewed
        // a game that would fill the displayed name. An empty name joins nothing.
        if (m_AutoStart.m_bJoin) {
            BrowserInfo("Getting game name from AutoStart.\r\n");
            name = m_AutoStart.m_sGameName;
        } else {
            name = SetUpText("ZNNET.Display.GameName");
        }
        if (!name.empty())
            (void)JoinGame(name.c_str());
    }
    // Once this guest's channel to the host is open, it asks the host for the teams, players and
    // set-up of the game.
    if (!m_DigestRequested && m_Joined) {
        // The cast gives null when there is no network service or it is of another kind; the
        // request then stays open and is tried again at the next update.
        auto* net = dynamic_cast<ZNNetGameService*>(NetService::GetInstance());
        if (net != nullptr && net->IsPlayerConnected(m_LocalNick.c_str())) {
            SetBusy(!m_IsHost);
            // Set before the request so that it goes out once per join. The host does not become
            // busy, as SetBusy receives false for it.
            m_DigestRequested = true;
            (void)RequestDigest();
        }
    }
    // The notice is used up whatever the lobby state is, so a shutdown reported in another state
    // does not end a later game.
    if (m_NetShutdownComplete) {
        m_NetShutdownComplete = false;
        if (m_LobbyState == 2)
            (void)(m_IsHost ? CancelGame() : LeaveGame());
    }
    return kUpdateMs;
}

// Initialising runs the base class first and cleaning up runs it last, so the browser's own work
// happens while the base is set up. Other messages go to the base class after the switch, whether
// or not an interest matched.
ZefResult GameBrowserBase::HandleMessage(TaskMessage* message)
{
    if (message == nullptr)
        return E_POINTER;
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(Service::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (message->GetId() == kMsgCleanUp) {
        CleanUp();
        return Service::HandleMessage(message);
    }
    // Starts one past the last interest, which means "none" and leads to the default case. The
    // loop ends at the first match.
    size_t which = kBrowserInterestCount;
    for (size_t i = 0; i < m_Interests.size() && which == kBrowserInterestCount; ++i)
        if (ZNIsInterestMessage(message, m_Interests[i]))
            which = i;
    // Read by the names that take a text, when they are handled: no other record is refused as one.
    const auto text = [message] { return BrowserMessageText(message, 0); };
    switch (which) {
    case kBrowserConnectOkay:
        m_Connected = true;
        break;
    case kBrowserShutdownComplete:
        m_NetShutdownComplete = true;
        m_Connected = false;
        break;
    case kBrowserClientDisconnected:
        // Outside a match the player is removed at once. During one the nick is put on the pending
        // list, which "GS.NetGameEnded" empties.
        if (!BrowserFlowInGame()) {
            (void)RemovePlayer(text());
        } else if (!IsPendingRemoval(text())) {
            // The player stays on the list until the match ends, but the others are told now.
            m_PendingRemovals.emplace_back(text());
            m_AnnouncedLeavers.emplace_back(text());
            TeamValues::BroadcastTwoTexts("Chat.Action", "GS.Notice.PlayerLeftRoom", text());
        }
        break;
    case kBrowserNetGameEnded:
        // An error in the round is only noted when it is reported; the browser leaves here, once
        // the network game has really ended.
        if (m_RoundEndedInError) {
            m_RoundEndedInError = false;
            (void)LeaveGame();
        }
        (void)SetSharing(true);
        while (!m_PendingRemovals.empty()) {
            // The nick is copied and taken off the list before the call, so the text stays valid
            // and the loop ends even if a removal fails.
            const std::string nick = m_PendingRemovals.back();
            m_PendingRemovals.pop_back();
            (void)RemovePlayer(nick.c_str());
        }
        break;
    case kBrowserRoundEndedInError:
        m_RoundEndedInError = true;
        break;
    case kBrowserAddTeamTimeout:
    case kBrowserRemoveTeamTimeout:
    case kBrowserRequestTeamsTimeout: {
        static const char* const kErrors[] = {"GS.Error.AddTeamTimeout", "GS.Error.RemoveTeamTimeout",
                                              "GS.Error.RequestTeamsTimeout"};
        SetBusy(false);
        // The difference picks the text: for the request timeout it is 8 - 6 = 2, the third entry.
        SetUpBroadcastText("FE.ShowError", kErrors[which - kBrowserAddTeamTimeout]);
        break;
    }
    case kBrowserLeaveRoom:
        (void)LeaveRoom();
        break;
    case kBrowserResetGameProperties:
        (void)ResetGameProperties();
        break;
    case kBrowserSendHostUTM:
        (void)SendHostUTM(text(), BrowserMessageText(message, 1));
        break;
    case kBrowserClientShutdownComplete:
        (void)OnClientShutdownComplete();
        break;
    case kBrowserPreviewNextGame:
        (void)PreviewNextGame();
        break;
    case kBrowserPreviewNamedGame:
        (void)PreviewNamedGame(text());
        break;
    case kBrowserBeginGame:
        (void)OnBeginGame();
        break;
    case kBrowserPreparePreRoundScreen:
        (void)PreparePreRoundScreen();
        break;
    case kBrowserStopSharingData:
        (void)SetSharing(false);
        break;
    case kBrowserHostGame:
        // A title already in the list is cleared as well as refused, so the same name is not
        // offered again on the next attempt.
        if (TitleInUse(SetUpText("Game.hostname").c_str())) {
            SetUpSetText("Game.hostname", "");
            SetUpBroadcastText("FE.ShowError", "GS.Error.DuplicateTitle");
        } else {
            (void)HostGame();
        }
        break;
    case kBrowserJoinGame:
        (void)JoinGame(text());
        break;
    case kBrowserLeaveGame:
        (void)LeaveGame();
        break;
    case kBrowserGameAborted:
        if (m_LeaveOnAbort)
            (void)LeaveGame();
        break;
    case kBrowserJoinRoom:
        (void)JoinRoom(text());
        break;
    case kBrowserJoinPreviewedGame:
        // Update does the joining, so several of these messages before the next update lead to a
        // single join.
        m_JoinPreviewedRequest = true;
        break;
    case kBrowserRefreshGames:
        (void)RefreshGames();
        break;
    case kBrowserKickPlayer:
    case kBrowserKickListedPlayer: {
        std::string nick;
        // The nick comes from one of three places: the list message itself, the selected player's
        // value for "GS.KickPlayer", or the message text for "GS.KickListedPlayer".
        if (ZefMessageIs<KickListedPlayerMessage>(message)) {
            const auto* listed = ZefMessageAs<KickListedPlayerMessage>(message);
            nick = listed->m_Nick != nullptr ? listed->m_Nick : "";
        } else {
            nick = which == kBrowserKickPlayer ? SetUpText("GS.SelectedPlayer") : std::string(text());
        }
        const PlayerList* players = GetPlayerList();
        // The lobby's table picks a player by the nick as shown.
        if (which == kBrowserKickPlayer && players != nullptr && players->FindByNick(nick.c_str()) == nullptr)
            for (uint32_t i = 0; i < players->GetCount(); ++i)
                if (players->m_Players[i] != nullptr && nick == ShownAsText(players->m_Players[i]->m_Nick.GetText())) {
                    nick = players->m_Players[i]->m_Nick.GetText();
                    break;
                }
        const Player* self = players != nullptr ? players->FindByNick(m_LocalNick.c_str()) : nullptr;
        // Kicking needs the local player to be marked as host in the list, and the host cannot
        // kick itself. A local nick missing from the list kicks nobody.
        if (self != nullptr && self->m_Host && nick != m_LocalNick)
            (void)KickPlayer(nick.c_str(), "GS.Error.KickedFromGame");
        break;
    }
    case kBrowserJoinedGame:
        (void)GameJoined();
        break;
    case kBrowserUpdateTeam:
        (void)SendSelectedTeamUpdate();
        break;
    case kBrowserAddTeam:
        (void)AddTeam(text());
        break;
    case kBrowserRemoveTeam:
    case kBrowserRemoveSelectedTeam:
        (void)RemoveTeam(text());
        break;
    case kBrowserPrepareTeam:
        // Other texts of this message are ignored. The entry is updated only if the selected
        // team's name is found in the set-up data, which also supplies the slot.
        if (std::strcmp(text(), "Update") == 0) {
            XContainer* record = nullptr;
            uint32_t slot = 0;
            if (ZNGetDataContainer("GM.GameInitData", &record) == S_OK && record != nullptr &&
                record->GetClass()->IsDerivedFrom(&GameInitData::sClass) &&
                static_cast<GameInitData*>(record)->FindTeamByName(SetUpText("ZNFE.TeamSelectedName").c_str(), &slot) ==
                    S_OK)
                UpdateTeamEntry(slot);
        }
        break;
    case kBrowserUpdateClientLandscape:
        (void)SendLandscapeSetup();
        break;
    case kBrowserLeaveHostOptions:
        // A machine started to host automatically asks whether to quit, as it did not come through
        // the network menu; otherwise the menu is shown again.
        if (m_AutoStart.m_bHost)
            SetUpBroadcastText("ZNMsg.CreatePopUp", "ZNFEP.ConfirmFEQuit");
        else
            SetUpBroadcastText("FE.ChangeMenu", "ZNNET.MainMenu");
        break;
    case kBrowserRequestReadyChange:
        (void)RequestReadyChange(BrowserMessageNumber(message) != 0);
        break;
    default:
        break;
    }
    return Service::HandleMessage(message);
}

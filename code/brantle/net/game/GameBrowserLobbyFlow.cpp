// The lobby flow of the game browser between logging on and the start of a network game: this
// machine's role (none, joining, hosting), hosting and entering a game's lobby, leaving it, the
// hand-over to the network game and the end of a round or match. The derived browsers call
// these or replace them.
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_LevelDetails.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/flow/FlowControlService.h"
#include "code/brantle/flow/GameSetUpValues.h"
#include "code/brantle/net/NetVersion.h"
#include "code/brantle/net/game/GameBrowserBase.h"
#include "code/brantle/net/game/ZNNetGameService.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/system/ZefTimer.h"

namespace {

// Added to the system clock when SetRole takes the joining role; the sum is kept in
// m_JoinDeadline.
constexpr uint32_t kFlowJoinWaitMs = 15000;
constexpr uint32_t kFlowUpgradeWindow = 1000;

void FlowInfo(const char* line)
{
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << line;
}

// A null game and a missing key both read as an empty string, so callers can pass m_CurrentGame
// without testing it first.
std::string FlowGameKey(const NetworkGame* game, const char* key)
{
    XString value;
    return game != nullptr && game->GetKey(key, &value) == S_OK ? std::string(value.GetText()) : std::string();
}

// Empties the shared "GS.PlayerList" in place. The class is checked before the cast, and the edit
// is closed even when the record turns out not to be a PlayerList.
void FlowEmptyPlayerList()
{
    ZefPtr<XDataResource> resource;
    if (ZNGetDataResource("GS.PlayerList", &resource) != S_OK)
        return;
    DataResourceEdit edit;
    XContainer* record = resource->BeginEdit(&edit);
    if (record != nullptr && record->GetClass()->IsDerivedFrom(&PlayerList::sClass))
        (void)static_cast<PlayerList*>(record)->Clear();
    (void)edit.EndEdit();
}

// A main menu that is still initialising counts as not being there, which makes LeaveGame store
// the menu's name instead of sending a menu change.
bool FlowInMainMenu()
{
    const FlowControlService* flow = FlowControlService::GetInstance();
    return flow != nullptr && flow->GetState() == kFlowMainMenu && !flow->IsMainMenuInitInProgress();
}

} // namespace

// Roles 0 and 1 leave m_LobbyState alone; role 2 puts it back to 0 along with the joined,
// connected and begun flags. Each role also withdraws the local player's ready flag.
void GameBrowserBase::SetRole(int32_t role)
{
    switch (role) {
    case 0:
        m_WaitingForHost = true;
        // The sum is 32 bits wide and can wrap: with the clock at 4294960000 the deadline becomes
        // 7704, so it must be compared by difference and not by size.
        m_JoinDeadline = uint32_t(ZefGetTimeMs()) + kFlowJoinWaitMs;
        m_IsHost = false;
        (void)SetPlayerReady(m_LocalNick.c_str(), false);
        break;
    case 1:
        m_WaitingForHost = false;
        m_IsHost = true;
        SetUpSetInt("Game.HostIsLocal", 1);
        (void)SetPlayerReady(m_LocalNick.c_str(), false);
        m_AcceptingPlayers = true;
        break;
    case 2:
        // State 0 is also what AddGame tests before it refills the "Games" table, so newly
        // announced games show again from here on.
        m_LobbyState = 0;
        m_DigestRequested = m_Connected = m_Joined = m_GameBegun = m_WaitingForHost = m_IsHost = false;
        m_AcceptingPlayers = true;
        (void)SetPlayerReady(m_LocalNick.c_str(), false);
        SetUpBroadcastText("FE.ClearSwitch", "GS.StartEnabled");
        break;
    default:
        break;
    }
}

// The busy indicator is left on when this returns; LeaveGame turns it off as its last step.
ZefResult GameBrowserBase::WaitForHost()
{
    SetBusy(true);
    SetRole(0);
    (void)ClearTeams();
    return S_OK;
}

// Checks the title and notes the request, no more: the lobby itself is set up by CreateGame. A
// title already in the list gives S_FALSE and leaves m_HostGamePending as it was.
ZefResult GameBrowserBase::HostGame()
{
    const std::string title = SetUpText("Game.hostname");
    if (m_Games && m_Games->FindByKey("hostname", title.c_str()) != nullptr) {
        (void)RefreshGames();
        SetUpBroadcastPlain("ZNMsg.KillAllPopUp");
        SetUpBroadcastText("FE.ChangeMenu", "ZNNET.MainMenu");
        SetUpBroadcastText("FE.ShowError", "GS.Error.DuplicateTitle");
        return S_FALSE;
    }
    m_HostGamePending = true;
    return S_OK;
}

// S_FALSE is the result even when everything went well, so a caller must not read it as a failure.
ZefResult GameBrowserBase::CreateGame()
{
    SetUpSetText("ZNNET.Value.TimeStamp", std::to_string(uint32_t(ZefGetTimeMs())).c_str());
    m_LeaveOnAbort = true;
    (void)SetSharing(false);
    m_CurrentGame.Reset();
    SetUpBroadcastInt("GS.PublishGame", 1);
    m_NetShutdownComplete = false;
    (void)ClearTeams();
    FlowEmptyPlayerList();
    (void)SetPlayerReady(m_LocalNick.c_str(), false);
    // From here m_IsHost is true and AddGame turns away announced games.
    SetRole(1);
    SetUpBroadcastPlain("FE.ResetRoundCount");
    SetUpBroadcastPlain("ZNMsg.KillAllPopUp");
    SetUpBroadcastText("FE.PopulateTable", "TeamsNetwork");
    SetUpBroadcastText("FE.PopulateTable", "Players");
    SetUpBroadcastText("FE.ChangeMenu", "ZNNET.GameLobby");
    // Replaces the name that ShowGameDetails may have left from a previewed game.
    SetUpSetText("ZNNET.Display.GameName", m_LocalNick.c_str());
    return S_FALSE;
}

// A null current game is tolerated: its keys read as empty, and the construct notice returns at
// once for an empty level name.
ZefResult GameBrowserBase::EnterGameLobby()
{
    NetworkGame* game = m_CurrentGame.Get();
    (void)SetSharing(false);
    const std::string landscape = FlowGameKey(game, "landscape");
    SetUpBroadcastText("ZNMsg.SetUpGame", FlowGameKey(game, "subgametype").c_str());
    ShowRandomConstructNotice(landscape.c_str());
    m_NetShutdownComplete = false;
    FlowEmptyPlayerList();
    SetUpBroadcastPlain("Chat.Clear");
    SetUpBroadcastPlain("FE.ResetRoundCount");
    (void)ClearTeams();
    SetUpSetText("ZND.Level.Current", landscape.c_str());
    m_TeamEntries.clear();
    (void)RebuildSetup();
    SetUpBroadcastText("FE.PopulateTable", "TeamsNetwork");
    SetUpBroadcastText("FE.PopulateTable", "Players");
    SetUpBroadcastPlain("ZNMsg.KillAllPopUp");
    SetUpBroadcastText("FE.ChangeMenu", "ZNNET.GameLobby");
    // The lobby menu is the same one CreateGame opens for a host, where this item stays. A guest
    // loses it, after the menu change.
    SetUpBroadcastText("ZNMsg.RemoveItem", "NAV Start");
    return S_OK;
}

// Works in lobby state 2 alone. SetRole(2) resets the state to 0 early on, so a second or nested
// call finds 0 and returns S_FALSE without closing the network again.
ZefResult GameBrowserBase::LeaveGame()
{
    if (m_LobbyState != 2)
        return S_FALSE;
    (void)SetSharing(true);
    SetRole(2);
    (void)ClearTeams();
    FlowInfo("GameBrowser::LeaveGame() Asking NetService to close.\r\n");
    SetUpBroadcastPlain("Net.Close");
    SetUpSetText("Game.hostname", m_LocalNick.c_str());
    SetUpSetInt("Game.HostIsLocal", 0);
    SetUpSetText("ZNNET.Value.Password", "");
    SetUpSetInt("FE.GribpotEnabled", 1);
    SetUpSetInt("Game.NumPlayers", 0);
    SetUpSetText("GS.CurrentRoomName", "");
    // Back in the game list nothing is previewed until a game is picked again.
    SetUpSetInt("ZNNET.JoinGameEnabled", 0);
    FlowEmptyPlayerList();
    SetUpBroadcastPlain("Chat.Clear");
    SetUpBroadcastPlain("Chat.CloseConsole");
    // The quit is delayed by kQuitDelayMs, so the rest of the leaving below still runs.
    if (m_AutoStart.m_bHost || m_AutoStart.m_bJoin) {
        FlowInfo("Started from GS Arcade - now quitting app.\r\n");
        QuitProgramSoon();
    }
    SetUpBroadcastPlain("ZNMsg.KillAllPopUp");
    if (FlowInMainMenu())
        SetUpBroadcastText("FE.ChangeMenu", "ZNNET.MainMenu");
    else
        SetUpSetText("FE.CurrentMenu", "ZNNET.MainMenu");
    SetBusy(false);
    return S_OK;
}

// The host flag and the cancel message are dealt with before the leaving, so they take effect even
// when LeaveGame then returns S_FALSE because the state is not 2.
ZefResult GameBrowserBase::CancelGame()
{
    if (m_LocalPlayer)
        m_LocalPlayer->m_Host = false;
    if (SetUpInt("Game.Scope") == 1)
        SetUpBroadcastPlain("GS.CancelGame");
    // The base's own leaving: a derived browser's LeaveGame may come here through CancelGame.
    return GameBrowserBase::LeaveGame();
}

// A host's checks come before any change, so a refused start leaves the lobby as it was. A guest
// skips them and goes straight to closing the lobby.
ZefResult GameBrowserBase::OnBeginGame()
{
    if (m_IsHost) {
        // The network game refuses a start the lobby cannot make: the lobby stays open to joiners
        // and the player is told what is missing.
        const auto* net = dynamic_cast<const ZNNetGameService*>(NetService::GetInstance());
        const char* refusal = StartRefusal();
        // StartRefusal's text takes precedence; the team check runs when it found nothing and a
        // network game service exists.
        if (refusal == nullptr && net != nullptr && !net->TeamsMatchPlayers())
            refusal = "GS.Error.StartTeams";
        if (refusal != nullptr) {
            FlowInfo((std::string("GameBrowser: the start is refused: ") + refusal + "\r\n").c_str());
            SetUpBroadcastText("FE.ShowError", refusal);
            return S_FALSE;
        }
    }
    (void)StopAcceptingPlayers();
    m_GameBegun = true;
    SetUpBroadcastInt("GS.PublishGame", 0);
    (void)SetSharing(false);
    return S_OK;
}

void GameBrowserBase::ShowRandomConstructNotice(const char* level)
{
    // The level's name comes from the host: it is only looked up, never acted on otherwise.
    XContainer* details = nullptr;
    // An empty or unknown level, a record of another class and a preselected theme all end here
    // without a notice.
    if (level == nullptr || level[0] == '\0' || ZNGetDataContainer(level, &details) != S_OK || details == nullptr ||
        !details->GetClass()->IsDerivedFrom(&ZNFE_LevelDetails::sClass) ||
        static_cast<const ZNFE_LevelDetails*>(details)->m_Theme_Type == kTT_PreSelectedTheme)
        return;
    // An earlier notice is removed by name first, so entering a lobby again does not stack a
    // second one.
    SetUpBroadcastText("ZNMsg.KillPopUpNamed", "ZNNETP.RandomConstruct");
    SetUpBroadcastText("ZNMsg.CreatePopUp", "ZNNETP.RandomConstruct");
}

void GameBrowserBase::CheckPeerVersion(uint32_t version)
{
    // Both ends are exclusive: with a build version of 5000, peers 5001 to 5999 raise the notice,
    // while 5000 and 6000 do not.
    if (version > g_uBuildVersion && version < g_uBuildVersion + kFlowUpgradeWindow && !m_UpgradeNoticeShown) {
        m_UpgradeNoticeShown = true;
        SetUpBroadcastText("FE.ShowError", "GS.Error.Upgrade");
    }
}

void GameBrowserBase::OnMatchWon(int32_t team)
{
    SetUpSetText("GameOver.GameCompletedMenu", "ZNNET.WinMatch");
    (void)PrepareNextRound();
    XContainer* record = nullptr;
    // A negative team number leaves "Game.winner" unchanged.
    if (team >= 0 && ZNGetDataContainer("GM.GameInitData", &record) == S_OK && record != nullptr &&
        record->GetClass()->IsDerivedFrom(&GameInitData::sClass))
        SetUpSetText("Game.winner", static_cast<GameInitData*>(record)->GetTeamPlayer(uint32_t(team)).GetText());
    (void)SetSharing(false);
    // The flag is cleared directly and not through SetRole(2), which would also reset m_LobbyState
    // and make a later LeaveGame return early.
    m_IsHost = false;
    SetUpSetInt("Game.HostIsLocal", 0);
}

// Unlike the end of a match, this leaves m_IsHost alone, because the same game goes on to another
// round.
void GameBrowserBase::OnRoundWon(int32_t)
{
    SetUpSetText("GameOver.NextRoundMenu", "ZNNET.WinRound");
    (void)PrepareNextRound();
}

void GameBrowserBase::OnRoundDrawn()
{
    SetUpSetText("GameOver.NextRoundMenu", "ZNNET.WinRound");
    (void)PrepareNextRound();
    SetHooksMuted(false);
}

// Ends the hosting as OnMatchWon does, but names no winner and leads to the main menu. The ready
// flag is withdrawn while m_IsHost still holds the role played in the match.
void GameBrowserBase::OnGameQuit()
{
    SetUpSetText("GameOver.GameCompletedMenu", "ZNNET.MainMenu");
    (void)RequestReadyChange(false);
    (void)SetSharing(false);
    m_IsHost = false;
    SetUpSetInt("Game.HostIsLocal", 0);
}

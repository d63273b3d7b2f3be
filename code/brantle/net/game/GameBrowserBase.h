#pragma once
// The common base of the two lobbies of network play (the LAN browser and the internet browser):
// the players of the current game's lobby ("GS.PlayerList"), the known games, the teams the
// players bring, their ready flags, the game's and the local player's keys, the host or guest
// role and the automatic host or join asked for on the command line. It answers the front end's
// "GS." messages and becomes the current game browser while it lives:
//
//   tasks->AddTask(browser);               // the initialisation opens the lobby port
//   browser->HandleMessage(&leaveGame);    // "GS.LeaveGame" reaches LeaveGame
//
// What depends on the lobby's transport (logon, rooms, refreshing, kicking, commands to other
// players) answers E_NOTIMPL here; the derived browsers supply it. Main thread only.
#include "code/brantle/data/setup/StoredTeamData.h"
#include "code/brantle/net/lobby/GameBrowser.h"
#include "code/brantle/net/lobby/GameBrowserKeys.h"
#include "code/brantle/net/messages/LobbyNetMessages.h"
#include "code/brantle/net/records/NetworkGame.h"
#include "code/brantle/net/records/Player.h"
#include "code/brantle/net/stream/NetStream.h"
#include "engine/kernel/net/XUdpPacketPort.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/Service.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <string>
#include <vector>

class GameBrowserBase : public Service, public GameBrowser, public GameBrowserKeys
{
    ZEF_DECLARE_CLASS(GameBrowserBase, Service, "{1679d889-bd6c-441b-93da-aedde7abd2c2}")
public:
    static constexpr int32_t kUpdateMs = 20;
    static constexpr uint32_t kLobbyPortOffset = 32;
    static constexpr uint32_t kDefaultServerPort = 25900;
    // The biggest lobby datagram; the port drops longer ones.
    static constexpr uint32_t kMaxLobbyDatagram = XUdpPacketPort::kMaxDatagram;
    // Lobby datagrams read in one update, so a flooding peer cannot hold the main thread.
    static constexpr uint32_t kMaxDatagramsPerUpdate = 16;
    static constexpr uint32_t kNoTimeout = 0xFFFF;
    // How long a host stays in its game after losing the network.
    static constexpr uint32_t kNetworkLossGraceMs = 5000;

    // A team in the game as this machine keeps it: the owner is the team's own Player.
    struct TeamEntry
    {
        ZefPtr<StoredTeamData> Team;
        int32_t Handicap = 0;
        uint32_t AlliedGroup = 0;
        uint32_t GribCount = 0;
        bool InvertX = false;
        bool InvertY = false;
        bool InvertYFP = false;
    };

    struct AutoStartRequest
    {
        bool m_bJoin = false;
        bool m_bHost = false;
        std::string m_sGameName;
        std::string m_sGameTimeStamp;
    };

    GameBrowserBase();
    ~GameBrowserBase() override;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // The match's ends reported by the rules; the lobby flow of the derived browsers acts on them.
    void OnMatchWon(int32_t team) override;
    void OnRoundWon(int32_t team) override;
    void OnRoundDrawn() override;
    void OnGameQuit() override;
    // A peer newer than this build (by less than 1000) is told of once.
    void CheckPeerVersion(uint32_t version) override;
    bool IsDisconnectedPlayer(const char* nick) override { return IsPendingRemoval(nick); }
    const GSNetworkGameList* GetListedGames() const override { return m_Games.Get(); }
    const NetworkGame* GetJoinedGame() const override { return m_CurrentGame.Get(); }
    // A level whose theme is chosen when it is built: the notice that it is being built.
    void ShowRandomConstructNotice(const char* level) override;
    // Null while the lobby may start: every player brings exactly one team, the teams are on two
    // sides at least, everyone is ready and the network is there; otherwise the error text that
    // says what is missing.
    const char* StartRefusal() const override;

    virtual void SetLocalNick(const char* nick) { m_LocalNick = nick != nullptr ? nick : ""; }
    bool IsPendingRemoval(const char* nick) const;
    // A program started to host or join one game quits a little after it leaves that game. The
    // delay runs on the system clock: the task manager's time restarts with every state of the
    // flow, and leaving a match is one.
    static constexpr uint32_t kQuitDelayMs = 2000;
    void QuitProgramSoon();
    bool IsQuitPending() const { return m_QuitPending; }
    virtual ZefResult JoinGame(const char* gameName);
    virtual ZefResult WaitForHost();
    virtual ZefResult LeaveGame();
    virtual ZefResult CancelGame();
    virtual ZefResult HostGame();
    virtual ZefResult CreateGame();
    // A guest enters the lobby of the current game.
    virtual ZefResult EnterGameLobby();
    // 0 joining, 1 hosting, 2 none; another number changes nothing.
    void SetRole(int32_t role);
    virtual ZefResult RemovePlayer(const char* nick);
    // A player joins the lobby's list (the list takes its own reference).
    virtual ZefResult AddPlayer(Player* player);
    // The listed game of that "hostname" leaves the list; S_FALSE when none has it.
    virtual ZefResult RemoveGameByName(const char* title);
    // A game another machine announced joins the list as a copy of this browser's own, once per
    // title; a host lists none. Always S_FALSE.
    virtual ZefResult AddGame(NetworkGame* game);
    // That very game (not an equal copy) leaves the list; S_FALSE when it is not listed.
    virtual ZefResult RemoveGame(NetworkGame* game);
    // The game's keys shown in the front end's display values.
    void ShowGameDetails(const NetworkGame* game);
    virtual ZefResult OnClientShutdownComplete();
    virtual ZefResult GameJoined();
    virtual ZefResult StopAcceptingPlayers();
    virtual ZefResult RequestReadyChange(bool ready);
    virtual ZefResult SetCurrentGame(NetworkGame* game);
    virtual ZefResult PrepareNextRound();
    virtual ZefResult PreviewGame(NetworkGame* game);
    virtual ZefResult PreviewNamedGame(const char* title);
    virtual ZefResult PreviewNextGame();
    virtual ZefResult ClearTeams();
    virtual ZefResult SetSharing(bool on);
    virtual ZefResult PreparePreRoundScreen();
    virtual ZefResult SetPlayerReady(const char* nick, bool ready);
    virtual ZefResult OpenLobbyPort();
    virtual ZefResult PollLobbyPort();
    virtual ZefResult OnBeginGame();
    virtual ZefResult OnUTM(const char* command, const char* parameters, const char* sender);
    // Left to the derived browsers.
    virtual ZefResult Logon() { return E_NOTIMPL; }
    virtual ZefResult KickPlayer(const char* nick, const char* reason);
    virtual ZefResult PushGameKeys(Player* player);
    virtual ZefResult LeaveRoom() { return E_NOTIMPL; }
    virtual ZefResult JoinRoom(const char* room);
    virtual ZefResult RefreshGames() { return E_NOTIMPL; }
    virtual ZefResult ResetPlayers() { return E_NOTIMPL; }
    virtual ZefResult BroadcastUTM(const char* command, const char* parameters, bool flag);
    virtual ZefResult SendUTM(const char* command, const char* parameters, const char* nick);
    virtual ZefResult SendHostUTM(const char* command, const char* parameters);

    // The lobby protocol between the host and its guests.
    // A message of this machine's own (the host's requests to itself): trusted.
    ZefResult HandleLobbyMessage(XContainer* message) override;
    // A message another machine sent: its claims of who sent it are checked against the sender
    // (null: a sender nobody vouches for) before anything is changed.
    ZefResult HandleLobbyMessageFrom(XContainer* message, const Player* sender) override;
    virtual ZefResult SendToHost(BaseNetMsg* message);
    virtual ZefResult SendToAllPlayers(BaseNetMsg* message, bool flag);
    // The host's answer to one guest; S_FALSE without a network game or that guest's channel.
    virtual ZefResult SendToPlayerChannel(const char* nick, BaseNetMsg* message);
    // The host tells a player over its link that it is off the game's list (a kick).
    ZefResult SendRemovalTo(const char* nick);
    ZefResult HandlePlayerMessage(PlayerMessage* message, bool fromHost);
    ZefResult HandleTeamMessage(TeamMessage* message);
    ZefResult OnTeamAdd(bool fromHost, TeamMessage* message);
    ZefResult OnTeamRemove(bool fromHost, TeamMessage* message);
    ZefResult OnTeamUpdate(bool fromHost, TeamMessage* message);
    ZefResult OnTeamAddDenied(const StoredTeamData* team);
    ZefResult OnTeamRemoved(const StoredTeamData* team);
    ZefResult SendTeamsTo(const StoredTeamData* team, const char* nick);
    ZefResult SendWelcome(const char* nick);
    ZefResult OnWelcome(const BrowserWelcomeMessage* message);
    ZefResult SendPlayersTo(const char* nick);
    ZefResult RequestDigest();
    virtual ZefResult AddTeam(const char* teamName);
    virtual ZefResult RemoveTeam(const char* teamName);
    ZefResult AddTeamEntry(StoredTeamData* team, int32_t handicap, uint32_t alliedGroup, uint32_t gribCount,
                           bool invertX, bool invertY, bool invertYFP);
    ZefResult RemoveTeamLocally(const char* teamName);
    ZefResult RebuildSetup();
    void UpdateTeamEntry(uint32_t slot);
    // A team of that name is in the game (of that owner's, when one is given).
    bool HasTeamNamed(const char* teamName, const char* owner = nullptr) const;
    // The name with the first " (n)" from 2 up that no team in the game has.
    std::string FreeTeamName(const char* teamName) const;
    ZefResult SendSelectedTeamUpdate();
    ZefResult SendLandscapeSetup();
    // The start switch "GS.StartEnabled" for the front end.
    virtual ZefResult UpdateStartSwitch();
    // Reads one lobby datagram with the browser's own class table; null for bytes that are no
    // whole lobby record.
    ZefPtr<XContainer> ReadLobbyRecord(const uint8_t* bytes, uint32_t size);
    const std::vector<TeamEntry>& GetTeamEntries() const { return m_TeamEntries; }
    // Lobby messages refused because their sender may not make them.
    uint32_t GetRefusedLobbyMessages() const { return m_RefusedLobbyMessages; }

    // The process-wide busy indicator of network play ("Net.NetworkBusy").
    static void SetBusy(bool busy);
    static bool IsBusy();
    // A game of "GS.GameList" has this "hostname".
    static bool TitleInUse(const char* title);
    // The first hosting player of the list has this nick.
    bool IsHostNick(const char* nick) const;
    // Every player is ready and there are at least two.
    bool AllPlayersReady() const;
    // Each player has exactly one team in "GM.GameInitData", and it holds no other.
    bool EveryPlayerHasTeam() const;
    // Fewer than three characters, or fewer than three that are not blanks.
    static bool IsNameTooShort(const char* text);

    const std::string& GetLocalNick() const { return m_LocalNick; }
    bool IsHost() const { return m_IsHost; }
    bool IsJoined() const { return m_Joined; }
    bool IsSharing() const { return m_Sharing; }
    bool IsAcceptingPlayers() const { return m_AcceptingPlayers; }
    bool IsGameBegun() const { return m_GameBegun; }
    bool IsConnected() const { return m_Connected; }
    bool IsNetworkLost() const { return m_NetworkLost; }
    bool LeavesOnAbort() const { return m_LeaveOnAbort; }
    int32_t GetLobbyState() const { return m_LobbyState; }
    uint32_t GetLobbyPort() const { return m_LobbyPort; }
    int32_t GetPreviewIndex() const { return m_PreviewIndex; }
    NetworkGame* GetCurrentGame() const { return m_CurrentGame.Get(); }
    GSNetworkGameList* GetGames() const { return m_Games.Get(); }
    const AutoStartRequest& GetAutoStart() const { return m_AutoStart; }
    const std::vector<std::string>& GetPendingRemovals() const { return m_PendingRemovals; }
    // Lobby datagrams the port refused as unreadable.
    uint32_t GetRefusedDatagrams() const { return m_RefusedDatagrams; }

protected:
    // A lobby datagram that passed the size check; the lobby protocol reads it. S_FALSE for one
    // not taken.
    virtual ZefResult HandleLobbyDatagram(const uint8_t* bytes, uint32_t size, const char* senderAddress);
    PlayerList* GetPlayerList() const;
    void Initialise();
    void CleanUp();
    void RegisterLobbyClasses();
    void DropTeamEntriesOf(const char* nick);
    ZefResult HandleLobbyRecord(XContainer* message, const Player* sender);
    bool MaySend(XContainer* message, const Player* sender);
    // "Net.NetworkAvailable" changed: the start switch follows, and a loss starts the time a
    // host may stay without the network.
    static int32_t OnNetworkAvailableChanged(XDataResource* resource, uintptr_t context);

    int32_t m_PreviewIndex = 0;
    ZefPtr<NetworkGame> m_CurrentGame;
    ZefPtr<Player> m_LocalPlayer;
    ZefPtr<GSNetworkGameList> m_Games;
    int32_t m_LobbyState = 0;
    std::string m_LocalNick;
    bool m_IsHost = false;
    bool m_Sharing = false;
    bool m_AcceptingPlayers = true;
    bool m_GameBegun = false;
    bool m_Joined = false;
    bool m_WaitingForHost = false;
    bool m_NetworkLost = false;
    uint32_t m_NetworkLostDeadline = 0;
    AutoStartRequest m_AutoStart;
    uint32_t m_AutoJoinDeadline = 0;
    ZefPtr<XUdpPacketPort> m_ReceivePort;
    uint32_t m_LobbyPort = 0;
    uint32_t m_AddTeamTimeout = 0;
    uint32_t m_RemoveTeamTimeout = 0;
    std::vector<std::string> m_PendingRemovals;
    // Players whose leaving the chat told when they dropped out of a match: their removal after
    // the match does not tell it again.
    std::vector<std::string> m_AnnouncedLeavers;
    std::string m_CompletedMenu;
    std::string m_NextRoundMenu;
    bool m_HostGamePending = false;
    bool m_JoinPreviewedRequest = false;
    bool m_DigestRequested = false;
    bool m_Connected = false;
    bool m_NetShutdownComplete = false;
    bool m_RoundEndedInError = false;
    bool m_UpgradeNoticeShown = false;
    uint32_t m_JoinDeadline = 0;
    bool m_QuitPending = false;
    uint32_t m_QuitDeadline = 0;
    bool m_LeaveOnAbort = true;
    uint32_t m_RefusedDatagrams = 0;
    uint32_t m_RefusedLobbyMessages = 0;
    std::vector<TeamEntry> m_TeamEntries;
    NetStream m_LobbyStream;
    std::vector<MessageInterestHolder> m_Interests;
    bool m_CleanedUp = true;
};

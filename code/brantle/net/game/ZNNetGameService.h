#pragma once
// The network game service: runs one network game on every machine taking part. The start-up
// entity makes it by its class name "NetService" on "Net.CreateServer" (the host) or
// "Net.ConnectToServer" (a joining machine) and removes it on "Net.ShutdownComplete".
//
// It links the machines over the online link: the host runs the link server, every machine (the
// host too, through 127.0.0.1) a link client. In the group "game" the host's machine owns the
// simulation channel "sim-topic" and each player's machine the channel named after its nick.
// Messages travel as net streams between those channels; nothing a peer sends is used before
// the stream has read it whole. Each packet is carried out with the player whose channel sent it,
// and each message asks whether that player may send it (NetMessageExecution). A packet that reads
// as no message, or a message refused, is dropped; a peer that keeps sending such is cut off
// (its packets are dropped unread from then on, and the host drops its machine from the link).
// Reading never stops at a bad packet, and one pass reads at most kPacketsPerPass of them.
//
//   ConnectToHost -> WaitForServer -> OpenSimulationChannel -> WaitForBegin
//     -> UpdateWaitingConnections (start of the game) -> WaitForLoads -> InGame
//   abort / "Net.Close" -> ShutDown (both link ends dead) -> "Net.ShutdownComplete"
//
// At every turn end ("Net.DisableAllInput", through the spectator switch) each machine builds its
// turn-end record, sends it to all and compares it with every peer's record of the same turn end,
// whichever comes first: the link keeps each peer's records in order, so a peer's k-th record
// belongs to the k-th turn end since the game was loaded. A difference, or a peer whose record is
// missing kTurnEndsBeforeMissing turn ends later, replays the round with the reason on every
// machine, by the host's order only: a guest that finds it waits for that order (the host compares
// the same records and finds the same difference), so both machines finding it at once still make
// one replay that every machine takes the same way. A guest whose order has not come
// kTurnEndsBeforeMissing turn ends later leaves the game with the reason. A peer's records waiting
// for this machine's turn ends are bounded.
#include "code/brantle/net/NetService.h"
#include "code/brantle/net/messages/GameStateValidationMsg.h"
#include "code/brantle/net/records/Player.h"
#include "code/brantle/net/stream/NetStream.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/Service.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <vector>

class NetThrottle;
class XOnlineChannel;
class XOnlineClient;
class XOnlineServer;

class ZNNetGameService : public Service, public NetService
{
    ZEF_DECLARE_CLASS(ZNNetGameService, Service, "{e993d646-bcf0-4fa8-bafa-37086f313dd8}")
public:
    static constexpr int32_t kUpdateMs = 100;
    static constexpr uint32_t kDefaultServerPort = 25900;
    static constexpr uint32_t kDefaultMaxPlayers = 4;
    static constexpr uint32_t kSurrenderEndTurnMs = 12000;
    // How far past the gone player's last lead time (or the host's own time, if later) its turn
    // ends: a follower that heard a later lead than the host is still behind it.
    static constexpr uint32_t kGoneTurnEndMarginMs = 1000;
    // Most packets one pass reads (the rest wait for the next), and most refusals a peer may run
    // up before it is cut off; each 100 ms of game time forgives one.
    static constexpr uint32_t kPacketsPerPass = 8192;
    static constexpr uint32_t kPeerRefusalLimit = 32;
    static constexpr uint32_t kRefusalForgiveMs = 100;
    // The lobby's players: no bank holds it, the lobby publishes the value (a PlayerList) before
    // it asks for the service; without it the service has no players.
    static constexpr const char* kLobbyPlayerListName = "GS.PlayerList";
    static constexpr const char* kGroupName = "game";
    static constexpr const char* kSimChannelName = "sim-topic";
    // A peer's turn-end records that may wait for this machine's turn ends: a following machine
    // is seconds behind, never this many turns.
    static constexpr size_t kMaxQueuedValidations = 8;
    // A connected peer whose record of a turn end has not come this many turn ends later has lost it.
    static constexpr uint32_t kTurnEndsBeforeMissing = 2;
    // The host replays a round for a peer's differing record this many times in a row at most; at
    // the next difference that peer is dropped and the others play on.
    static constexpr uint32_t kReplaysForOnePeer = 2;

    ZNNetGameService();
    ~ZNNetGameService() override;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // The send operations answer a NetSendResult: kNetSent, kNetNotSent (a missing player or
    // channel, or one not open), kNetTooLong (longer than a link packet: refused, an error reported).
    int32_t SendToPlayer(const char* nick, BaseNetMsg* message);
    int32_t SendToPlayerChannel(const char* nick, BaseNetMsg* message);
    int32_t SendBetweenNicks(const char* fromNick, const char* toNick, BaseNetMsg* message);
    int32_t SendFromTo(Player* from, Player* to, BaseNetMsg* message);
    int32_t SendToAllPlayers(BaseNetMsg* message);

    // NetService.
    bool IsCurrentTeamLocal() override;
    bool IsStalled() override;
    void Pump(uint32_t timeMs) override;
    int32_t SendToAll(BaseNetMsg* message) override { return SendToAllPlayers(message); }
    Player* GetCurrentTeamPlayer() override;

    bool IsPlayerConnected(const char* nick);
    // Every player of the game brings as many teams as there are players: the one test of the
    // host's start that this service makes itself.
    bool TeamsMatchPlayers() const;
    // A peer's time sync; let go between this machine's turn end and the next turn's start.
    void SetLeadTime(int32_t time) override;
    bool QueueValidation(GameStateValidationMsg* message, Player* sender) override;
    // The player's nick plays a team of the game ("GM.GameInitData"): only such a machine has
    // turn ends of the game to tell.
    bool PlaysATeam(const Player* player) const;
    // A player whose channel died. In its own turn the host decides when that turn ends and tells
    // every machine (a ClientSurrenderMsg from the host naming the player, with the time), so all
    // end it at the same logical time; the others hold where its last lead time let them until
    // that word comes.
    void PlayerGone(uint32_t index) override;
    void EndGoneTurn(uint32_t index, uint32_t time) override;
    void ReplayRound(const char* reason) override;
    bool IsHostPlayer(const Player* player) override;
    bool IsPlayerAt(uint32_t index, const Player* player) override;
    bool IsGameStarted() override { return m_GameRunning; }
    bool IsTeamPlayer(const Player* player) override { return PlaysATeam(player); }
    // A peer cut off for what it sent (its packets are dropped unread).
    bool IsPeerCutOff(const Player* player) const;
    // Packets refused since the service started, for tests and the debug pages.
    uint32_t GetRefusedCount() const { return m_Refused; }
    // The host orders the replay on every machine; a guest waits for the host's order.
    void ReplayRoundBecause(const char* reason, const char* logText);
    // A guest that found a turn end failing, until the host's order comes (for tests and the debug
    // pages).
    bool IsAwaitingReplayOrder() const { return !m_AwaitedReplay.empty(); }
    void ProcessDisableNetInputMessage() override;
    void AbortGame(const char* reason);
    void AddPlayer(Player* player);

    // For tests and the debug pages.
    PlayerList* GetPlayers() const { return m_Players.Get(); }
    XOnlineClient* GetClient() const { return m_Client.Get(); }
    XOnlineServer* GetServer() const { return m_Server.Get(); }
    XOnlineChannel* GetSimulationChannel() const { return m_SimChannel.Get(); }
    NetThrottle* GetThrottle() const { return m_Throttle.Get(); }
    const char* GetStateName() const;
    bool IsGameRunning() const { return m_GameRunning; }
    // The game was aborted (it then only shuts down).
    bool IsAborted() const { return m_AbortDone; }
    bool HasMoreThanOneAlliance() const { return m_MoreThanOneAlliance; }
    // The peers' turn-end records waiting for this machine's turn ends, all peers together.
    size_t GetValidationCount() const;
    // The turn ends this machine has passed since the game was loaded.
    uint32_t GetTurnEndCount() const { return m_TurnEnds; }
    static const char* GetVersionLine();

private:
    using StateStep = void (ZNNetGameService::*)();

    ZefResult Initialise();
    bool ProcessMessage(TaskMessage* message);
    void ServicePass();
    bool ReadOnePacket(XOnlineChannel* channel);
    Player* PacketOrigin(const XOnlineChannel* source) const;
    void CountRefusal(Player* peer, const char* why);
    void CutOff(Player* peer);
    int32_t SendBetween(XOnlineChannel* from, XOnlineChannel* to, BaseNetMsg* message);
    void TakeUpNewChannels();
    void AddEveryLobbyPlayer(PlayerList* list);
    bool ComputeMoreThanOneAlliance(const char* leftOut) const;
    Player* FindLocalPlayer() const;
    void SetRecording(bool on);
    void EnableAllInput(bool enable, const char* logLine);
    void Post(const char* name);
    void PostText(const char* name, const char* text);
    void DropValidations();
    void StallThrottle(bool stalled);
    void SetThrottleLead(int32_t time);
    void SetThrottlePhase(uint8_t phase); // a NetThrottle::Phase
    void StartGame();
    void ProcessTurnStarted();
    void ProcessTurnEnded();
    void ProcessTurnClockStarted();
    void ProcessGameLoaded();
    void ProcessEndOfGame();
    void ProcessClose();
    void ProcessBeginGame();
    struct PeerTurnEnds;
    PeerTurnEnds* FindPeerTurnEnds(Player* peer, bool make);
    void CompareTurnEnds();
    void AwaitReplayOrder(const char* reason);
    bool ComparePeerRecord(uint32_t turn, const GameStateValidationMsg& ours, const GameStateValidationMsg& theirs,
                           const Player& peer);
    void SendTimeSync(int32_t dispatchTime);
    void AnnounceGoneTurnEnd(uint32_t index);
    void InGameTimeSyncs();

    // The connection steps.
    void ConnectToHost();
    void WaitForServer();
    void OpenSimulationChannel();
    void WaitForBegin();
    void UpdateWaitingConnections();
    void WaitForLoads();
    void InGame();
    void ShutDown();

    StateStep m_StateStep = nullptr;
    ZefPtr<Player> m_HostPlayer;
    ZefPtr<XOnlineClient> m_Client;
    ZefPtr<XOnlineServer> m_Server;
    NetStream m_Stream;
    ZefPtr<XOnlineChannel> m_SimChannel;
    ZefPtr<PlayerList> m_Players;
    bool m_BeginRequested = false;
    bool m_GameRunning = false;
    bool m_Ending = false;
    bool m_AbortDone = false;
    bool m_CurrentPlayerSurrendered = false;
    bool m_MoreThanOneAlliance = false;
    bool m_ShutdownPosted = false;
    bool m_BetweenTurns = false; // from this machine's turn end to the next turn's start
    // From a replay order until the next round begins: the round is over, whatever lead times still come.
    bool m_RoundReplayed = false;
    int32_t m_TimeSyncCountdown = 0;
    ZefPtr<NetThrottle> m_Throttle;
    // What each peer ran up: refusals not yet forgiven, and whether it is cut off.
    struct PeerStanding
    {
        ZefPtr<Player> Peer;
        uint32_t Refusals = 0;
        uint32_t ForgivenAt = 0;
        bool CutOff = false;
        uint32_t Disagreements = 0; // turn ends in a row whose records differed from this machine's
    };
    PeerStanding* StandingOf(Player* peer);
    // The host drops a peer whose records keep differing from its own, and says so.
    void DropDisagreeingPeer(Player* peer);
    std::vector<PeerStanding> m_Standings;
    std::set<std::string> m_Strangers; // owners of channels not taken up, each logged once
    uint32_t m_Refused = 0;
    // The turn ends: this machine's records still to be compared (the first is of turn
    // m_FirstOwnTurnEnd + 1), and each peer's records in arrival order.
    struct PeerTurnEnds
    {
        ZefPtr<Player> Peer;
        uint32_t Compared = 0;
        std::deque<ZefPtr<GameStateValidationMsg>> Received;
        bool Lost = false;                   // a record was refused: the queue was full
        ZefPtr<GameStateValidationMsg> Last; // the last record taken, in this round
    };
    bool m_TakingTurnEnds = false; // from the start of a game to its end, abort or replay
    uint32_t m_TurnEnds = 0;
    uint32_t m_FirstOwnTurnEnd = 0;
    std::deque<ZefPtr<GameStateValidationMsg>> m_OwnTurnEnds;
    std::vector<PeerTurnEnds> m_PeerTurnEnds;
    // A guest's reason for the replay it waits for the host to order (empty: none), and the turn
    // ends it had passed when it found it.
    std::string m_AwaitedReplay;
    uint32_t m_AwaitedSince = 0;
    MessageInterestHolder m_Interests[12];
};

#pragma once
// The network game service: runs one network game on every machine taking part. The start-up
// entity makes it by its class name "NetService" on "Net.CreateServer" (the host) or
// "Net.ConnectToServer" (a joining machine) and removes it on "Net.ShutdownComplete".
//
// It links the machines over the online link: the host runs the link server, every machine (the
// host too, through 127.0.0.1) a link client. In the group "game" the host's machine owns the
// simulation channel "sim-topic" and each player's machine the channel named after its nick.
// Messages travel as net streams between those channels; nothing a peer sends is used before
// the stream has read it whole.
//
//   ConnectToHost -> WaitForServer -> OpenSimulationChannel -> WaitForBegin
//     -> UpdateWaitingConnections (start of the game) -> WaitForLoads -> InGame
//   abort / "Net.Close" -> ShutDown (both link ends dead) -> "Net.ShutdownComplete"
#include "code/brantle/net/NetService.h"
#include "code/brantle/net/messages/GameStateValidationMsg.h"
#include "code/brantle/net/records/Player.h"
#include "code/brantle/net/stream/NetStream.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/Service.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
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
    // The lobby's players: no bank holds it, the lobby publishes the value (a PlayerList) before
    // it asks for the service; without it the service has no players.
    static constexpr const char* kLobbyPlayerListName = "GS.PlayerList";
    static constexpr const char* kGroupName = "game";
    static constexpr const char* kSimChannelName = "sim-topic";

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
    void SetLeadTime(int32_t time) override;
    void QueueValidation(GameStateValidationMsg* message) override;
    void PlayerGone(uint32_t index) override;
    void ReplayRound(const char* reason) override;
    void ReplayRoundBecause(const char* reason, const char* logText);
    void ProcessDisableNetInputMessage();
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
    size_t GetValidationCount() const { return m_Validations.size(); }
    static const char* GetVersionLine();

private:
    using StateStep = void (ZNNetGameService::*)();

    ZefResult Initialise();
    bool ProcessMessage(TaskMessage* message);
    void ServicePass();
    bool ReadOnePacket(XOnlineChannel* channel, Player* sender);
    int32_t SendBetween(XOnlineChannel* from, XOnlineChannel* to, BaseNetMsg* message);
    void TakeUpNewChannels();
    void AddEveryLobbyPlayer(PlayerList* list);
    bool ComputeMoreThanOneAlliance(const char* leftOut) const;
    Player* FindLocalPlayer() const;
    void SetRecording(bool on);
    void EnableAllInput(bool enable, const char* logLine);
    void Post(const char* name);
    void PostText(const char* name, const char* text);
    void DropValidations() { m_Validations.clear(); }
    void StallThrottle(bool stalled);
    void StartGame();
    void ProcessTurnStarted();
    void ProcessTurnEnded();
    void ProcessGameLoaded();
    void ProcessEndOfGame();
    void ProcessClose();
    void ProcessBeginGame();
    void ExamineTurnEndValidation();
    void SendTimeSync(int32_t dispatchTime);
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
    int32_t m_TimeSyncCountdown = 0;
    ZefPtr<NetThrottle> m_Throttle;
    std::vector<ZefPtr<GameStateValidationMsg>> m_Validations;
    MessageInterestHolder m_Interests[11];
};

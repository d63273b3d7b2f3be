#pragma once
// PlayerDetectionService: how machines on one local network find each other before a LAN game.
// It speaks the lobby's key/value text (LobbyKeyValues.h) in UDP datagrams on the server port
// ("Net.ServerPort", 25900 without it): it lists hosted games, finds the players of a room, lets
// a player ask for entry and the host accept it, checks nicks, titles and passwords with the
// other machines, keeps players and games fresh with an echo, and carries chat, properties,
// kicks and lobby commands. The LAN browser drives it with "GS." messages and hears back through
// PlayerDetectionMessage records and the shared data values.
//
// Every datagram is a peer's: it is read only through the key/value readers, and what it names
// (rooms, nicks, versions) is compared, never trusted. Replies go to the sender's address at the
// server port. A room is a text: "" is the root room where browsing players sit, a hosted game's
// room is its title.
//
// Who sent a datagram is its source address, never what it says about itself. This machine is
// every address of its interfaces (its own broadcasts come back from any of them, whatever its
// host name resolves to); only it may speak with its own nick. An acceptance must come from the
// requested game's host, and kicks and game keys only from the host of the room joined; a
// player leaves a room by its own word or its host's, a game is withdrawn only by its host. At
// most kMaxDatagramsPerPass datagrams are taken per pass, so a flood costs bounded work and the
// rest waits or is dropped by the system.
//
// "GS.ClosePlayerDetection" removes the service from the task tree: it leaves its room (a host
// too, without kicking its players) and frees the server port.
#include "code/brantle/data/shared/ZNSingleInstance.h"
#include "engine/kernel/net/XIp4Address.h"
#include "engine/kernel/net/XUdpPacketPort.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/Service.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class GSPropertyPair;
class Player;

class PlayerDetectionService : public Service, public ZNSingleInstance<PlayerDetectionService>
{
    ZEF_DECLARE_CLASS(PlayerDetectionService, Service, "{38dc6e63-9d9e-4639-802e-d21b0d736df1}")
public:
    static constexpr int32_t kUpdateMs = 100;
    static constexpr uint32_t kDefaultServerPort = 25900;
    static constexpr uint32_t kEchoPeriodMs = 2500;
    static constexpr uint32_t kAliveMs = 10000;
    static constexpr uint32_t kJoinWaitMs = 2000;
    static constexpr uint32_t kMaxDatagram = 1024;
    static constexpr int32_t kMaxDatagramsPerPass = 64;

    enum MessageType : int32_t
    {
        kFindPlayers = 1,
        kPlayerHere = 2,
        kChat = 3,
        kEnterRoom = 4,
        kLeaveRoom = 5,
        kKick = 6,
        kProperty = 7,
        kFindGames = 8,
        kGameHosted = 9,
        kValidate = 10,
        kValidateAnswer = 11,
        kEcho = 13,
        kCommand = 14,
        kGameWithdrawn = 15,
        kEntryRequest = 16,
        kEntryAccepted = 17,
    };
    enum ValidationType : int32_t
    {
        kValidateNick = 0,
        kValidateTitle = 1,
        kValidateTitleAgain = 2,
        kValidatePassword = 3,
    };

    PlayerDetectionService();
    ~PlayerDetectionService() override;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // Sends "broadcasts" to this address at the server port instead of 255.255.255.255 (the tests
    // keep to the loop-back); empty for real broadcasts.
    static void SetBroadcastAddress(const char* address);
    // This machine's addresses as the tests see them instead of its interfaces'; null for the
    // interfaces' again.
    static void SetLocalAddresses(const std::vector<std::string>* addresses);
    uint32_t GetServerPort() const { return m_ServerPort; }
    const std::string& GetOwnAddress() const { return m_OwnAddress; }
    bool IsEchoEnabled() const { return m_EchoEnabled; }
    bool IsPublishable() const { return m_Publishable; }
    const std::string& GetRequestedRoom() const { return m_RequestedRoom; }
    // The address of the host of the room this machine entered; empty outside a joined game.
    const std::string& GetHostAddress() const { return m_HostAddress; }
    // The key of the pending entry request, and the token the host's acceptance gave (for tests).
    const std::string& GetEntryKey() const { return m_EntryKey; }
    const std::string& GetHostToken() const { return m_HostToken; }
    uint32_t GetJoinDeadline() const { return m_JoinDeadline; }

    // One datagram taken and handled; false when none waited.
    bool ReceiveOne();
    // The waiting datagrams, at most kMaxDatagramsPerPass; how many were taken.
    int32_t ReceiveWaiting();
    void FindPlayers();
    void FindGames();
    ZefResult AnswerFindPlayers(std::string_view message);
    void AnnounceGame(const char* address);
    void WithdrawGame();
    void Announce(int32_t type, const std::string& room, const std::string& nick, const std::string& address);
    void AnnounceInCurrentRoom(int32_t type, const std::string& room);
    void AnnounceEntry(const std::string& room);
    void AnnounceExit(const std::string& room);
    void RequestEntry(const std::string& room);
    // The acceptance carries the request's entry key back, and a token of the host's own for
    // this guest that the host's later kick datagrams carry.
    void AcceptEntry(const std::string& nick, const std::string& entryKey = std::string());
    int32_t KickPlayer(const char* nick, const char* why);
    int32_t ReportProperty(const GSPropertyPair* pair, const char* address);
    void SendValidation(int32_t type, const char* value, const char* game);
    void SendEcho();
    void EnableEcho(bool enable);
    void BroadcastCommand(const char* command, const char* text, bool includeSelf);
    void SendCommand(const char* command, const char* text, const char* nick);
    void SendChat(int32_t kind, const char* sender, const char* recipient, const char* text);
    void ParePlayerList();
    void PareGameList();

private:
    void OpenPorts();
    void Send(const std::string& message, const std::string& address);
    void Broadcast(const std::string& message);
    std::string BeginMessage(int32_t type) const;
    void DispatchGlobalMessage(std::string_view message, int32_t type);
    void DispatchRoomMessage(std::string_view message, int32_t type);
    void OnPlayerFound(std::string_view message);
    void OnPlayerLeft(std::string_view message);
    void OnGameFound(std::string_view message);
    void OnGameRemoved(std::string_view message);
    void OnKicked(std::string_view message);
    void OnPropertyUpdated(std::string_view message);
    void OnValidationRequest(std::string_view message);
    void OnValidationReply(std::string_view message);
    void OnEcho(std::string_view message);
    void OnCommand(std::string_view message);
    void OnChat(std::string_view message);
    void EvaluateJoinRequest(std::string_view message);
    void OnEntryAccepted(std::string_view message);
    void SendChatTo(const Player* player, int32_t kind, const char* sender, const char* text);
    void CleanUp();
    std::string OwnNick() const;
    std::string OwnRoom() const;
    bool IsHosting() const;
    void RefreshLocalAddresses();
    bool IsLocalAddress(const std::string& address) const;
    // Whether the datagram being handled comes from the machine at this address.
    bool IsFromMachineAt(const std::string& address) const;
    bool IsFromThisMachine() const { return IsLocalAddress(m_ReplyAddress); }
    bool IsFromJoinedHost() const;
    bool IsFromListedHost() const;
    // The player is linked to this machine's network game: its channel is open. From then on the
    // link, which only that machine holds, carries what a datagram of any sender could forge.
    static bool IsLinked(const std::string& nick);
    std::string ListedGameAddress(const std::string& title) const;

    uint32_t m_ServerPort = kDefaultServerPort;
    std::string m_OwnAddress = "127.0.0.1";
    // Marks this service's own validation requests: a broadcast comes back to its sender from an
    // address the host name need not resolve to, so the address cannot tell them apart.
    std::string m_ValidationMark;
    ZefPtr<XUdpPacketPort> m_SendPort;
    ZefPtr<XUdpPacketPort> m_ListenPort;
    std::string m_RequestedRoom;
    // The listed address of the requested game's host; its acceptance comes from there.
    std::string m_RequestedHostAddress;
    std::string m_HostAddress;
    // A joining machine's key for its request, which only the host's acceptance answers with, and
    // the token that acceptance gave, which only the host's kick carries: a datagram from the
    // host's address alone (any process there, or a forged source) accepts or kicks nobody.
    std::string m_EntryKey;
    std::string m_HostToken;
    // The host's tokens, one for each guest it accepted, by nick.
    std::map<std::string, std::string> m_GuestTokens;
    std::vector<std::string> m_LocalAddresses;
    uint32_t m_JoinDeadline = 0;
    uint32_t m_NextEchoTime = 0;
    bool m_EchoEnabled = true;
    bool m_Publishable = true;
    bool m_Closing = false;
    bool m_CleanedUp = false;
    // The sender of the datagram being handled.
    std::string m_ReplyAddress;
    std::vector<MessageInterestHolder> m_Interests;
};

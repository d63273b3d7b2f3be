#pragma once
// MatchPeer: the matchmaking client's lobby layer over the chat connection. One record carries the
// player's connection to the chat server, the title, the three rooms a player can be in (title room,
// group room, staging room), the players seen there with their flags and addresses, and the queue of
// callbacks to its user. No thread: the user calls Think from its update and every socket is polled.
// Results and events are queued and delivered at the end of Think (see PeerCallbackQueue).
//
//   Initialise -> SetTitle -> Connect (connecting) -> connected -> rooms joined and left ->
//   disconnected (by the server, a failed connect or Shutdown) -> Shutdown frees it.
//
// What the chat server and other players send is hostile: nicks, user names, keys and messages are
// bounded and checked before they change anything.
#include "code/brantle/net/matchmaking/ChatConnection.h"
#include "code/brantle/net/matchmaking/MatchPeerCallbacks.h"
#include "code/brantle/net/matchmaking/PeerCallbackQueue.h"
#include "code/brantle/net/matchmaking/PeerPingState.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QueryReporter;
class ServerList;
class ServerQueryEngine;

struct MatchPeerSettings
{
    // The chat server; the "ChatHost", "ChatPort" and "PingPort" matchmaking settings replace the
    // defaults (MatchServiceSettings.h).
    std::string ChatHost = "peerchat.meetline.net";
    int ChatPort = 6667;
    int64_t (*Clock)() = nullptr;
    void (*Sleep)(uint32_t milliseconds) = nullptr;
    // The machine's identifier (four groups of four characters joined by '-'); empty: read from the
    // user's settings ("Software\Meetline\Meetline 3D\Registration", "Crypt") or made at random once.
    std::string UniqueId;
    // Tests: the private address instead of the host's own (network order; 0 none).
    bool OverridePrivateAddress = false;
    uint32_t PrivateAddress = 0;
    // The pinger's UDP port (0: a pinger without a socket).
    uint16_t PingPort = 13139;
    // Staging rooms report from the first free UDP port of this range.
    uint16_t FirstStagingPort = 6500;
    uint16_t StagingPortCount = 100;
};

MatchPeerSettings& MatchPeerSharedSettings();
void MatchPeerDefaultSettings(MatchPeerSettings* settings);

// One player the module sees in any of its rooms.
struct MatchPlayer
{
    std::string Nick;
    bool InRoom[kMatchRoomKinds] = {};
    bool Local = false;
    uint32_t Address = 0; // network order
    int32_t ProfileId = 0;
    bool AddressKnown = false;
    int32_t Flags[kMatchRoomKinds] = {};
    PeerPingState Ping;
};

// The players by nick without regard to case, in 32 buckets walked in order.
class MatchPlayerTable
{
public:
    static constexpr int kBuckets = 32;
    MatchPlayerTable() : m_Buckets(kBuckets) {}
    MatchPlayer* Find(std::string_view nick);
    MatchPlayer* Add(const std::string& nick);
    void Remove(std::string_view nick);
    std::vector<MatchPlayer*> All();
    size_t Size() const;

private:
    std::vector<std::vector<std::unique_ptr<MatchPlayer>>> m_Buckets;
};

struct MatchTitle
{
    const char* Title = nullptr;
    const char* SecretKey = nullptr;       // for reporting
    const char* ListingGameName = nullptr; // the listing is requested under this name and key
    const char* ListingSecretKey = nullptr;
    int32_t GameVersion = 0;
    int32_t MaxDirectQueries = 0;
    bool NatNegotiation = false;
    bool PingRooms[kMatchRoomKinds] = {};
    bool CrossPingRooms[kMatchRoomKinds] = {};
};

class MatchPeer
{
public:
    static constexpr size_t kNickSize = 64;
    static constexpr size_t kTitleSize = 32;
    static constexpr size_t kRoomNameSize = 257;
    static constexpr size_t kDisplayNameSize = 512;
    static constexpr size_t kKeySize = 64;
    static constexpr int64_t kKeepAliveMs = 300000;
    static constexpr size_t kMaxLine = 512;
    // A server that never answers the registration fails the connect after this long.
    static constexpr int64_t kConnectTimeoutMs = 60000;

    // None unless the availability probe said "available".
    static MatchPeer* Initialise(const MatchPeerCallbacks& callbacks);
    // Disconnects without the disconnected callback, clears the title and frees the record (at once,
    // or after the callback that called it returns).
    static void Shutdown(MatchPeer* peer);
    // After Think: carries out a shutdown asked for inside a callback; true when the peer is gone.
    static bool ShutdownIfDeferred(MatchPeer* peer);

    bool SetTitle(const MatchTitle& title);
    void ClearTitle();
    void Connect(const char16_t* nick, int32_t profileId, MatchNickErrorCallback nickError,
                 MatchConnectCallback callback, void* param, bool blocking);
    // Answers a nick error with another nick.
    bool RetryNick(const char16_t* nick);
    // One update: chat, pings, reporting, a deferred disconnect, then the callbacks (all for -1,
    // else only that operation's and disconnects).
    void Think(int32_t operationId = -1);
    bool IsConnected() const { return m_Connected; }
    bool IsConnecting() const { return m_Connecting; }
    // The UTF-16 nick while connected, else null.
    const char16_t* GetNick() const;
    uint32_t GetPublicIP() const { return m_PublicAddress; }
    uint32_t GetPrivateIP() const { return m_PrivateAddress; }
    int32_t GetProfileID() const;
    bool IsOperationDone(int32_t operationId) const;
    bool IsAutoMatching() const { return false; }
    bool HasTitle() const { return !m_Title.empty(); }

    // Rooms.
    void JoinTitleRoom(const char16_t* password, MatchJoinRoomCallback callback, void* param, bool blocking);
    void JoinGroupRoom(int32_t groupId, MatchJoinRoomCallback callback, void* param, bool blocking);
    void JoinStagingRoom(const ServerRecord* server, const char16_t* password, MatchJoinRoomCallback callback,
                         void* param, bool blocking);
    void CreateStagingRoom(const char16_t* name, int32_t maxPlayers, const char16_t* password,
                           MatchJoinRoomCallback callback, void* param, bool blocking);
    void LeaveRoom(int roomKind, const char16_t* reason);
    bool InRoom(int roomKind) const;
    bool IsJoiningRoom(int roomKind) const;
    int32_t GroupId() const { return m_GroupId; }
    // The chat channel of a room ("" when none) and its display name.
    const std::string& RoomName(int roomKind) const { return m_Rooms[ValidRoom(roomKind)].Name; }
    const std::string& RoomDisplayName(int roomKind) const { return m_Rooms[ValidRoom(roomKind)].DisplayName; }
    const ServerRecord* HostRecord() const { return m_HostRecord; }

    // The listing of hosted games: the keys (reporting key ids) fetched besides "hostname" and
    // "gamemode", an extra filter (none: only the current group's games). A removal's server record
    // is a copy that lives for the call only: the lobby matches it by address and port.
    void StartListingGames(const uint8_t* keyIds, int count, const char16_t* filter, MatchListingCallback callback,
                           void* param);
    void StopListingGames();
    bool IsListing() const { return m_Listing; }
    ServerList* Browser() const { return m_Browser.get(); }

    // Players, keys and messages.
    void EnumPlayers(int roomKind, MatchEnumPlayersCallback callback, void* param);
    bool GetPlayerFlags(const char16_t* nick, int roomKind, int* flags);
    bool IsPlayerHost(const char16_t* nick, int roomKind);
    bool IsPlaying() const { return HasTitle() && m_Connected && m_Playing; }
    bool IsHosting() const { return m_Hosting; }
    void GetPlayerProfileID(const char16_t* nick, MatchProfileIdCallback callback, void* param, bool blocking);
    void MessageRoom(int roomKind, const char16_t* text, int type);
    void MessagePlayer(const char16_t* nick, const char16_t* text, int type);
    void UTMRoom(int roomKind, const char16_t* command, const char16_t* parameters, bool authenticated);
    void UTMPlayer(const char16_t* nick, const char16_t* command, const char16_t* parameters, bool authenticated);
    void KickPlayer(int roomKind, const char16_t* nick, const char16_t* reason);
    void SetRoomKeys(int roomKind, const char16_t* nick, int count, const char16_t* const* keys,
                     const char16_t* const* values);
    void GetRoomKeys(int roomKind, const char16_t* nick, int count, const char16_t* const* keys,
                     MatchRoomKeysCallback callback, void* param, bool blocking);
    void GetGlobalKeys(const char16_t* nick, int count, const char16_t* const* keys, MatchGlobalKeysCallback callback,
                       void* param, bool blocking);
    // Game start and stop of a hosted staging room; options: 1 stop reporting at the start, 2 keep
    // answering the server keys while playing, 4 keep answering the player keys and count.
    void StartGame(const char16_t* message, int32_t options);
    void StopGame();
    void StateChanged();
    bool IsReporting() const { return m_Reporter != nullptr; }
    QueryReporter* Reporter() const { return m_Reporter; }
    size_t RoomPlayerCount(int roomKind) const { return m_RoomCounts[ValidRoom(roomKind)]; }
    MatchPlayer* FindPlayer(std::string_view nick) { return m_Players ? m_Players->Find(nick) : nullptr; }

    // The chat connection (tests and the lobby's diagnostics); null while disconnected.
    ChatConnection* Chat() const { return m_Chat; }
    PeerCallbackQueue& Queue() { return m_Queue; }
    PeerOperationList& Operations() { return m_Operations; }
    int CallbackDepth() const { return m_Depth; }

    // The name of the staging room a host at these addresses (network order) and query port has.
    static std::string StagingRoomName(const std::string& title, uint32_t publicAddress, uint32_t privateAddress,
                                       uint16_t port);

    ~MatchPeer();

private:
    struct Room
    {
        std::string Name;
        std::u16string NameW;
        bool Joining = false;
        bool In = false;
        std::string DisplayName;
        int32_t PublishedFlags = 0;
    };

    MatchPeer() = default;
    static int ValidRoom(int roomKind) { return roomKind >= 0 && roomKind < kMatchRoomKinds ? roomKind : 0; }
    int64_t Now() const;
    int32_t NextOperationId();
    void WaitFor(int32_t operationId);
    void FinishDeferredShutdown();
    void Disconnect();
    void ResetRooms();
    bool StartPlayers();
    void StopPlayers();
    int RoomOfChannel(const char16_t* channel) const;
    void EnterRoom(int roomKind, const std::string& channel, const char* password, PeerOperation* operation);
    void LeaveRoomState(int roomKind);
    void ClearStaging();
    void StopReporting();
    bool StartHosting(PeerOperation* operation);
    bool AnswersServerKeys() const;
    bool AnswersPlayerKeys() const;
    MatchPlayer* StagingPlayerAt(int index);
    static void OnReportServerKey(int key, QRBuffer* out, void* context);
    static void OnReportPlayerKey(int key, int index, QRBuffer* out, void* context);
    static void OnReportTeamKey(int key, int index, QRBuffer* out, void* context);
    static void OnReportKeyList(int kind, QRKeyBuffer* keys, void* context);
    static int OnReportCount(int kind, void* context);
    static void OnReportAddError(int code, const char16_t* message, void* context);
    static void OnReportNatNeg(uint32_t cookie, void* context);
    static void OnReportPublicAddress(uint32_t address, uint16_t port, void* context);

    // Queueing (each copies its texts).
    void QueueConnect(PeerOperation* operation, int success, int code);
    void QueueConnectFailure(MatchConnectCallback callback, void* param, int32_t id);
    void QueueJoin(MatchJoinRoomCallback callback, void* param, int32_t operationId, int success, int result,
                   int roomKind);
    void QueueEvent(int kind, std::function<void(MatchPeer*)> call);
    void QueueRoomKeyChanged(int roomKind, const std::string& nick, const std::string& key, const std::string* value);
    void QueuePlayerInfo(int roomKind, const MatchPlayer* player, const char* nick);

    // Players (per room).
    MatchPlayer* AddPlayerToRoom(int roomKind, const std::string& nick, int modeBits);
    void RemovePlayerFromRoom(int roomKind, const std::string& nick);
    void SetPlayerFlags(int roomKind, MatchPlayer* player, int32_t flags);
    void LearnAddress(MatchPlayer* player, const std::string& userName);
    void PublishFlags();
    void RequestRoomKeys(int roomKind);
    void TakeRoomKey(int roomKind, const std::string& nick, const std::string& key, const std::string* value);
    void ResetPingFlags(MatchPlayer* player);
    void HandleMessage(int roomKind, const std::string& nick, const std::string& text, int type);
    void HandleUtm(int roomKind, const std::string& nick, const std::string& text, int type);
    void HandleGameStart(int roomKind, const std::string& nick, const std::string& parameters);
    void HandleReadyText(const std::string& nick, const std::string& text);
    void HandleCrossPing(int roomKind, const std::string& nick, const std::string& parameters);

    // Listing.
    bool CreateListing();
    bool CreateQueryEngine();
    void DestroyListing();
    int ListingProgress() const;
    void QueueListing(int success, ServerRecord* server, int message, std::shared_ptr<ServerRecord> owned);
    static void OnListEvent(ServerList* list, int kind, ServerRecord* server, void* context);
    static void OnQueryEvent(ServerQueryEngine* engine, int kind, ServerRecord* server, void* context);

    // Pings.
    void StartPinging();
    void StopPinging();
    void PingStep();
    void TakePingResult(uint32_t address, int roundTripMs);

    // Chat client callbacks (context: the peer, or the operation waiting for the answer).
    static void OnChatDisconnected(ChatConnection*, const char16_t* reason, void* context);
    static void OnChatPrivateMessage(ChatConnection*, const char16_t* nick, const char16_t* text, int type,
                                     void* context);
    static void OnChatNickError(ChatConnection*, int kind, const char16_t* nick, int count,
                                const char16_t* const* suggestions, void* context);
    static void OnChatUserName(ChatConnection*, uint32_t address, char16_t userName[128], void* context);
    static void OnChatConnected(ChatConnection*, int success, int reason, void* context);
    static void OnChatEntered(ChatConnection*, int success, int code, const char16_t* channel, void* context);
    static void OnChatRoomUsers(ChatConnection*, int success, const char16_t* channel, int count,
                                const char16_t* const* nicks, const int* modeBits, void* context);
    static void OnChatRoomKeys(ChatConnection*, int success, const char16_t* channel, const char16_t* nick, int count,
                               const char16_t* const* keys, const char16_t* const* values, void* context);
    static void OnChatRoomKeysAnswer(ChatConnection*, int success, const char16_t* channel, const char16_t* nick,
                                     int count, const char16_t* const* keys, const char16_t* const* values,
                                     void* context);
    static void OnChatGlobalKeys(ChatConnection*, int success, const char16_t* nick, int count,
                                 const char16_t* const* keys, const char16_t* const* values, void* context);
    static void OnChatUserInfo(ChatConnection*, int success, const char16_t* nick, const char16_t* userName,
                               const char16_t* address, void* context);
    static void OnChannelMessage(ChatConnection*, const char16_t* channel, const char16_t* nick, const char16_t* text,
                                 int type, void* context);
    static void OnChannelKicked(ChatConnection*, const char16_t* channel, const char16_t* kicker,
                                const char16_t* reason, void* context);
    static void OnChannelUserJoined(ChatConnection*, const char16_t* channel, const char16_t* nick, int modeBits,
                                    void* context);
    static void OnChannelUserParted(ChatConnection*, const char16_t* channel, const char16_t* nick, int why,
                                    const char16_t* reason, const char16_t* kicker, void* context);
    static void OnChannelNickChanged(ChatConnection*, const char16_t* channel, const char16_t* oldNick,
                                     const char16_t* newNick, void* context);
    static void OnChannelTopic(ChatConnection*, const char16_t* channel, const char16_t* topic, void* context);
    static void OnChannelModes(ChatConnection*, const char16_t* channel, const ChatChannelModes* modes, void* context);
    static void OnChannelUserMode(ChatConnection*, const char16_t* channel, const char16_t* nick, int modeBits,
                                  void* context);
    static void OnChannelUserList(ChatConnection*, const char16_t* channel, void* context);
    static void OnChannelBroadcastKey(ChatConnection*, const char16_t* channel, const char16_t* nick,
                                      const char16_t* key, const char16_t* value, void* context);
    static void OnPingResult(uint32_t address, uint16_t port, int roundTripMs, const uint8_t*, int, void* context);
    ChatChannelHandlers ChannelHandlers();

    MatchPeerSettings m_Settings;
    ChatConnection* m_Chat = nullptr;
    std::string m_Nick;
    std::u16string m_NickW;
    bool m_Connecting = false;
    bool m_Connected = false;
    bool m_Closing = false; // our own close of the chat connection reports nothing
    int64_t m_ConnectStarted = 0;
    MatchNickErrorCallback m_NickError = nullptr;
    int64_t m_LastKeepAlive = 0;
    uint32_t m_PublicAddress = 0;  // network order
    uint32_t m_PrivateAddress = 0; // network order
    int32_t m_ProfileId = 0;
    std::string m_Title;

    Room m_Rooms[kMatchRoomKinds];
    int32_t m_GroupId = 0;

    std::unique_ptr<MatchPlayerTable> m_Players;
    size_t m_RoomCounts[kMatchRoomKinds] = {};

    bool m_PingRooms[kMatchRoomKinds] = {};
    bool m_CrossPingRooms[kMatchRoomKinds] = {};
    bool m_Pinging = false;
    int64_t m_LastPingStep = 0;
    bool m_PingStepped = false;
    int64_t m_LastCrossReport = 0;

    QueryReporter* m_Reporter = nullptr;
    std::string m_ReportKey;
    bool m_NatNegotiation = false;
    int32_t m_ReportOptions = 0;
    int32_t m_ReportedGroupId = 0;

    bool m_Hosting = false;
    bool m_Playing = false;
    int32_t m_MaxPlayers = 0;
    bool m_Password = false;
    ServerRecord* m_HostRecord = nullptr;

    std::string m_ListingGameName;
    std::string m_ListingSecretKey;
    int32_t m_GameVersion = 0;
    int32_t m_MaxDirectQueries = 0;
    std::unique_ptr<ServerList> m_Browser;
    std::unique_ptr<ServerQueryEngine> m_QueryEngine;
    MatchListingCallback m_ListingCallback = nullptr;
    void* m_ListingParam = nullptr;
    bool m_Listing = false;

    int32_t m_NextOperationId = 0;
    PeerOperationList m_Operations;
    MatchPeerCallbacks m_Callbacks;
    PeerCallbackQueue m_Queue;
    int m_Depth = 0;

    bool m_DeferredDisconnect = false;
    bool m_DeferredShutdown = false;
};

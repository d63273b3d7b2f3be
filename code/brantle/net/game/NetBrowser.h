#pragma once
// The game browser of internet play: the base's lobby with the matchmaking client as its
// transport. It owns no socket: its update drives the availability probe and then the peer
// module, whose callbacks arrive inside those calls and change the lobby:
//
//   probe says available -> MatchPeer initialised, title set, Connect(nick with '_' for ' ')
//   connected            -> title room joined; the game list is fetched now and every 300 s
//   JoinRoom("Beginners") -> group room (by "GS.RoomList"); LeaveRoom -> back to the title room
//
// The current room is kept in the base's lobby state (0 title, 1 group, 2 staging, 3 none).
// Every game key is registered as a report key, so the listing fetches them all; a listed game
// without a "landscape" is not shown. Room and private chat lines pass one duplicate filter,
// because a line the front end sends can leave twice. Everything the service and other players
// send is checked before it changes anything. Main thread only.
#include "code/brantle/net/game/GameBrowserBase.h"
#include "code/brantle/net/lobby/NetListedGame.h"
#include "engine/kernel/net/ZefUpnpGateway.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class GSRoom;
class MatchPeer;
class PresenceConnection;
struct QRBuffer;
struct QRKeyBuffer;
class ServerRecord;
class UPnPPortMapper;
class ZefHttpClient;

struct NetBrowserSettings
{
    // The game's secret key at the service; the "SecretKey" matchmaking setting replaces it
    // (MatchServiceSettings.h). It is never logged.
    std::string SecretKey = "Qm71Zt";
    // Tests: a clock of their own (milliseconds); null is the system's.
    int64_t (*Clock)() = nullptr;
    // The message of the day's folder on the maker's web server ("http://host/.../meetline/vorple/motd/");
    // "Matchmaking.MotdAddress" in the settings table sets it. Empty: no message is asked for.
    std::string MotdAddress;
    // How long a message of the day may take, and its largest size.
    uint32_t MotdTimeoutMs = 15000;
    size_t MotdMaxBytes = 16384;
    // Where the router search of "/ENABLEPORTFORWARDING" goes (tests: a router on the loopback).
    ZefUpnpSettings PortMapping;
    // Tests: port forwarding on without the command line.
    bool ForcePortForwarding = false;
};

NetBrowserSettings& NetBrowserSharedSettings();
void NetBrowserDefaultSettings(NetBrowserSettings* settings);

class NetBrowser : public GameBrowserBase
{
    ZEF_DECLARE_CLASS(NetBrowser, GameBrowserBase, "{55d23354-e35d-4f82-b961-f83ac6701de3}")
public:
    enum Room : int32_t
    {
        kTitleRoom = 0,
        kGroupRoom = 1,
        kStagingRoom = 2,
        kNoRoom = 3,
    };
    enum Progress : int32_t
    {
        kEnteringGroup = 0,
        kBackInTitle = 1,
        kJoiningStaging = 2,
        kLeftAsGuest = 3,
        kCreatingStaging = 4,
        kCancelledHosted = 5,
        kKicked = 6,
        kConnected = 8,
    };
    static constexpr const char* kGameName = "qorbix";
    static constexpr int32_t kMaxUpdates = 10;
    static constexpr int32_t kPresenceProductId = 722;
    static constexpr uint8_t kFirstReportKeyId = 50;
    static constexpr uint8_t kLastReportKeyId = 254;
    static constexpr uint32_t kRefreshMs = 300000;
    static constexpr uint32_t kAutoJoinWaitMs = 30000;
    static constexpr size_t kMaxFilter = 399;
    // Chat kinds of a chat line.
    static constexpr int32_t kChatRoom = 0;
    static constexpr int32_t kChatPrivate = 1;
    static constexpr int32_t kChatAnonymous = 3;
    static constexpr int32_t kChatAction = 4;
    static constexpr char kAnonymousMark = 0x7F;
    // The port a hosted game is reached on, mapped on the router when port forwarding is on.
    static constexpr uint16_t kForwardedPort = 5911;
    static constexpr const char* kPortMappingName = "Vorple";

    NetBrowser();
    ~NetBrowser() override;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;
    ZefResult OnClientShutdownComplete() override;
    ZefResult SetStringKey(int32_t kind, const char* key, const char* value) override;
    ZefResult SetIntKey(int32_t kind, const char* key, int32_t number) override;
    ZefResult Logon() override { return BeginConnect(); }
    ZefResult LeaveRoom() override;
    ZefResult JoinRoom(const char* room) override;
    ZefResult RefreshGames() override;
    ZefResult RemoveGameByName(const char* title) override;
    ZefResult JoinGame(const char* gameName) override;
    ZefResult CreateGame() override;
    ZefResult LeaveGame() override;
    ZefResult GameJoined() override;
    ZefResult StopAcceptingPlayers() override;
    ZefResult KickPlayer(const char* nick, const char* reason) override;
    // 0 when sent to the staging room, 1 outside it (nothing sent).
    ZefResult BroadcastUTM(const char* command, const char* parameters, bool flag) override;
    ZefResult SendUTM(const char* command, const char* parameters, const char* nick) override;
    // The handshake's commands ("APE", "JGR", "JGS", "JGF", whole); 1 for any other.
    ZefResult OnUTM(const char* command, const char* parameters, const char* sender) override;

    // Hosting and joining. 1 when the game cannot be joined (none, full, another time stamp).
    int32_t JoinStagingRoom(NetworkGame* game);
    ZefResult ApplyGameKeys(NetworkGame* game);
    void SendJoinRequest();
    // The handshake; the parameters are the peer key/value text of the sender.
    void HandleJoinRequest(const std::string& parameters, const std::string& nick);
    void HandleJoinSuccess(const std::string& parameters);
    void HandleJoinFailure(const std::string& parameters);
    // 1 when the sender is not listed afterwards, else 0.
    int32_t HandlePlayerEntry(const std::string& parameters, const std::string& nick);
    // The address to reach the player at: its private one behind the same public address as
    // ours, else its public one. 1 (out untouched) when an address is missing.
    int32_t ChooseAddress(std::string* out, const Player* player) const;
    // 1 for a nick not listed.
    int32_t PlayerKeyChanged(const std::string& key, const std::string* value, const std::string& nick);
    void RequestPlayerDetails(const char* nick, Player* player);
    void RequestRoomKeys(int32_t kind, const std::string& nick);
    void FillLocalAddresses(Player* player);

    // The module's room events.
    void OnPlayerJoined(int roomKind, const std::string& nick);
    void OnGlobalKeys(bool success, const std::string& nick, const std::vector<std::string>& keys,
                      const std::vector<std::string>& values);
    void OnRoomKeys(bool success, const std::string& nick, const std::vector<std::string>& keys,
                    const std::vector<std::string>& values);
    void OnPlayerLeft(int roomKind, const std::string& nick);
    void OnKicked(int roomKind, const std::string& reason);
    void OnPlayerFlagsChanged(int roomKind, const std::string& nick, int flags);
    void OnRoomKeyChanged(int roomKind, const std::string& nick, const std::string& key, const std::string* value);
    void EnterStagingRoom();

    // The reporting answers for the master server while this client's game is reported.
    void ReportServerKey(int key, QRBuffer* out);
    void ReportPlayerKey(int key, QRBuffer* out);
    void ReportTeamKey(int key, QRBuffer* out);
    void ReportKeyList(int kind, QRKeyBuffer* keys);
    int ReportCount(int kind);
    void ReportAddError(int kind);

    // Asks the maker's web server for the message of the day (by build and language, with the
    // fallbacks a missing page steps through); nothing without an address.
    void RequestMotd();
    // The page RequestMotd asks for now (empty without an address).
    std::string MotdAddress() const;
    // The HTTP client's completion: the message shown, or the next fallback asked for.
    void OnMotdDone(ZefHttpOutcome outcome, const std::string& body);
    bool GetMotdNoVersion() const { return m_MotdNoVersion; }
    bool GetMotdEnglish() const { return m_MotdEnglish; }
    UPnPPortMapper* GetPortMapper() const { return m_PortMapper.get(); }

    ZefResult BeginConnect();
    void ConnectPeer();
    void InitialisePeer();
    // 0 on success, 1 on failure.
    int32_t SetTitle();
    ZefResult JoinGroupRoom(const GSRoom* room);
    void ListRoomPlayers(bool clear);
    // A player the service lists in the current room joins the lobby's list; S_FALSE once the game
    // has begun (the player is kicked).
    ZefResult AddRoomPlayer(const char* nick, int32_t flags, bool host);
    // The completion of every room join (the peer module's join callback; the parameter is the browser).
    static void JoinedCallback(MatchPeer* peer, int success, int result, int roomKind, void* param);
    // S_OK when listed (the base's answer), 1 when incomplete, E_FAIL when no entry could be made.
    ZefResult AddListedGame(const char* hostName, ServerRecord* server);
    // Chat kind, recipient and text of a chat line; 1 for a kind that is not sent.
    int32_t SendChat(int32_t kind, const char* recipient, const char* text);
    // "/*" becomes "/ *" wherever it stands.
    static void EscapeChatText(std::string* text);
    void RegisterReportKeys();
    // 0 when hosting (the keys went out), 1 otherwise.
    int32_t PublishGameKeys();
    void PublishPlayerKeys() {}
    void PushKeys(int32_t kind);
    static int32_t ServerUniqueId(const ServerRecord* server, std::string* out)
    {
        return NetServerUniqueId(server, out);
    }
    // A listed game's own record of the service (null when none).
    const ServerRecord* GetListedServer(const char* hostName) const;

    // The listing's step for one server: what the peer module reports.
    void OnListing(int success, const char* hostName, ServerRecord* server, int staging, int message, int progress);
    void OnRoomMessage(int roomKind, const std::string& nick, const std::string& text, int type);
    void OnPrivateMessage(const std::string& nick, const std::string& text);
    void OnConnected(bool success, int failureCode);
    void OnNickError(int kind);
    void OnJoined(bool success, int result, int roomKind);
    void OnDisconnected(const std::string& reason);
    void OnPresenceError(int errorCode);

    MatchPeer* GetPeer() const { return m_Peer; }
    PresenceConnection* GetPresence() const { return m_Presence; }
    int32_t GetProgress() const { return m_Progress; }
    int32_t GetAvailability() const { return m_Availability; }
    bool IsPeerStarted() const { return m_PeerStarted; }
    bool IsPublishing() const { return m_Publishing; }
    void SetPublishing(bool on) { m_Publishing = on; }
    uint32_t GetNextRefreshTime() const { return m_NextRefreshTime; }
    uint32_t GetAutoJoinDeadline() const { return m_AutoJoinDeadline; }
    const std::vector<uint8_t>& GetReportKeyIds() const { return m_ReportKeyIds; }
    const std::vector<std::string>& GetReportKeyNames() const { return m_ReportKeyNames; }
    static bool HasAutoJoinStarted();
    // Tests: the automatic join has not started yet in this process.
    static void ResetAutoJoinStarted();

private:
    void Initialise();
    void CleanUp();
    uint32_t Now() const;
    void ShowTip();
    void EnterTitleRoom();
    void EnterGroupRoom();
    void ClearRoomList();
    void SetMaxPlayersKey();
    void ForgetChatLine();
    void DropListedServers();
    Player* FindListedPlayer(const std::string& nick) const;
    // The module counts the nick as the staging room's host.
    bool IsStagingHost(const std::string& nick) const;
    std::string LocalKey(int32_t kind, const char* key) const;
    static void MarkAutoJoinStarted();
    void OpenPortMapping();
    void ClosePortMapping();
    void ThinkHttp();

    MatchPeer* m_Peer = nullptr;
    PresenceConnection* m_Presence = nullptr;
    int32_t m_GroupId = 0;
    uint8_t m_NextReportKeyId = kFirstReportKeyId;
    int32_t m_Progress = 0;
    std::vector<uint8_t> m_ReportKeyIds;
    std::vector<std::string> m_ReportKeyNames;
    bool m_PeerStarted = false;
    std::string m_SecretKey;
    int32_t m_Availability = 0;
    std::vector<MessageInterestHolder> m_NetInterests;
    std::string m_LastChatText;
    std::string m_LastChatNick;
    int32_t m_LastChatRoom = kNoRoom;
    bool m_Publishing = false;
    uint32_t m_NextRefreshTime = 0;
    bool m_MotdNoVersion = false;
    bool m_MotdEnglish = false;
    bool m_NetCleanedUp = true;
    std::unique_ptr<ZefHttpClient> m_Http;
    std::unique_ptr<UPnPPortMapper> m_PortMapper;
    // Each listed game's own copy of its server record, by its "hostname".
    struct ServerRecordDeleter
    {
        void operator()(ServerRecord* record) const;
    };
    std::map<std::string, std::unique_ptr<ServerRecord, ServerRecordDeleter>> m_ListedServers;
};

#pragma once
// ChatConnection: the matchmaking client's one TCP connection to the service's chat server, an IRC
// server with commands of its own. It registers (optionally after the "CRYPT" exchange that turns
// on the stream cipher, and a login), splits and parses received lines, dispatches them through
// one command table, keeps requests that wait for replies and queues the events its user's
// handlers receive. Everything runs on the caller's thread inside Pump or the operation itself;
// handlers must not close the connection.
//
//   Open (connecting) -> "001" connected -> link lost or "ERROR": disconnected (reported once;
//   the record lives until Close).
//
// Everything the server sends is hostile until checked: lines are bounded by the receive buffer's
// limit, parameters by their line, and a row ignores a line with the wrong parameter count.
#include "code/brantle/net/matchmaking/ChatChannelTable.h"
#include "code/brantle/net/matchmaking/ChatCipherState.h"
#include "code/brantle/net/matchmaking/ChatLine.h"
#include "engine/kernel/net/XTcpConnection.h"
#include "engine/runtime/base/ZefTypes.h"
#include "engine/runtime/object/ZefPtr.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class ChatConnection;

using ChatConnectResultHandler = void (*)(ChatConnection* connection, int success, int reason, void* context);
using ChatNickErrorHandler = void (*)(ChatConnection* connection, int kind, const char16_t* nick, int suggestionCount,
                                      const char16_t* const* suggestions, void* context);
// Fills the user name (at most 127 characters and a terminator) from the address the server sees.
using ChatUserNameSupplier = void (*)(ChatConnection* connection, uint32_t addressNetworkOrder, char16_t userName[128],
                                      void* context);
using ChatRawLineHandler = void (*)(ChatConnection* connection, const char16_t* line, void* context);
using ChatDisconnectedHandler = void (*)(ChatConnection* connection, const char16_t* reason, void* context);
using ChatPrivateMessageHandler = void (*)(ChatConnection* connection, const char16_t* user, const char16_t* message,
                                           int type, void* context);
using ChatInvitedHandler = void (*)(ChatConnection* connection, const char16_t* channel, const char16_t* user,
                                    void* context);

// Results of requests (texts UTF-16, context last).
using ChatEnterResultHandler = void (*)(ChatConnection* connection, int success, int code, const char16_t* channel,
                                        void* context);
using ChatUserListHandler = void (*)(ChatConnection* connection, int success, const char16_t* channel, int count,
                                     const char16_t* const* nicks, const int* modeBits, void* context);
using ChatUserInfoHandler = void (*)(ChatConnection* connection, int success, const char16_t* nick,
                                     const char16_t* userName, const char16_t* address, void* context);
using ChatGlobalKeysHandler = void (*)(ChatConnection* connection, int success, const char16_t* nick, int count,
                                       const char16_t* const* keys, const char16_t* const* values, void* context);
using ChatChannelKeysHandler = void (*)(ChatConnection* connection, int success, const char16_t* channel,
                                        const char16_t* nick, int count, const char16_t* const* keys,
                                        const char16_t* const* values, void* context);

struct ChatGlobalHandlers
{
    ChatRawLineHandler RawLine = nullptr;
    ChatDisconnectedHandler Disconnected = nullptr;
    ChatPrivateMessageHandler PrivateMessage = nullptr;
    ChatInvitedHandler Invited = nullptr;
    void* Context = nullptr;
};

// The handlers of the connection phase, with their one context.
struct ChatConnectHandlers
{
    ChatNickErrorHandler NickError = nullptr;
    ChatUserNameSupplier UserNameSupplier = nullptr;
    ChatConnectResultHandler ConnectResult = nullptr;
    void* Context = nullptr;
};

enum ChatConnectFailure : int
{
    kChatConnectOk = 0,
    kChatConnectNickError = 1,
    kChatConnectLoginRefused = 2,
};

enum ChatNickErrorKind : int
{
    kChatNickInUse = 0,
    kChatNickInvalid = 1,
    kChatNickUniqueNickTaken = 2,   // "710"
    kChatNickUniqueNickInvalid = 3, // "709"
    kChatNickSuggestions = 4,       // "711"
};

enum ChatLoginKind : int
{
    kChatLoginPlain = 0,
    kChatLoginUniqueNick = 1,
    kChatLoginProfile = 2,
    kChatLoginToken = 3,
};

enum ChatEventKind : int
{
    kChatEventDisconnected = 0,
    kChatEventRaw = 1,
    kChatEventPrivateMessage = 2,
    kChatEventInvited = 3,
    kChatEventChannelMessage = 4,
    kChatEventKicked = 5,
    kChatEventUserJoined = 6,
    kChatEventUserParted = 7,
    kChatEventUserChangedNick = 8,
    kChatEventTopicChanged = 9,
    kChatEventChannelModeChanged = 10,
    kChatEventUserModeChanged = 11,
    kChatEventUserListUpdated = 12,
    kChatEventEnterResult = 15,
    kChatEventUserList = 19,
    kChatEventUserInfo = 21,
    kChatEventNickError = 25,
    kChatEventBroadcastKey = 28,
    kChatEventGlobalKeys = 29,
    kChatEventChannelKeys = 30,
};

enum ChatRequestKind : int
{
    kChatRequestJoin = 1,
    kChatRequestListUsers = 3,
    kChatRequestQueryUser = 10,
    kChatRequestGlobalKeys = 12,
    kChatRequestUserKeys = 13,
    kChatRequestChannelKeys = 14,
};

enum ChatEnterCode : int
{
    kChatEnterOk = 0,
    kChatEnterNoSuchChannel = 1,
    kChatEnterFull = 2,
    kChatEnterInviteOnly = 3,
    kChatEnterBanned = 4,
    kChatEnterBadPassword = 5,
    kChatEnterTooManyChannels = 6,
    kChatEnterTimedOut = 7,
    kChatEnterBadMask = 8,
};

enum ChatMessageType : int
{
    kChatMessagePlain = 0,
    kChatMessageAction = 1,
    kChatMessageNotice = 2,
    kChatMessageUtm = 3,
    kChatMessageAtm = 4,
};

struct ChatConnectionSettings
{
    ZefGuid ConnectionClass;
    // The system tick count in milliseconds (pending requests expire by it).
    int64_t (*Clock)() = nullptr;
    // A received line longer than this without its end drops the connection (a server that floods).
    uint32_t MaxReceiveBytes = 1u << 20;
    // The most one pump takes in, so a flooding server cannot hold the caller.
    uint32_t MaxReceivePerPump = 64u * 1024u;
    // A blocking open gives up after this long without the welcome.
    uint32_t BlockingOpenTimeoutMs = 60000;
};

// The settings every new connection takes (tests put scripted connections and clocks here).
ChatConnectionSettings& ChatConnectionSharedSettings();
void ChatConnectionDefaultSettings(ChatConnectionSettings* settings);

// The parameters of one open; absent texts may be null.
struct ChatOpenRequest
{
    const char* ServerHost = nullptr;
    int Port = 6667;
    const char* Nick = nullptr;
    const char* FullName = nullptr;
    const char* GameName = nullptr;
    const char* SecretKey = nullptr;
    int32_t NamespaceId = 0;
    const char* Email = nullptr;
    const char* ProfileNick = nullptr;
    const char* UniqueNick = nullptr;
    const char* Password = nullptr;
    const char* AuthToken = nullptr;
    const char* PartnerChallenge = nullptr;
};

// One queued call of a user handler, its texts already copied.
struct ChatEvent
{
    int Kind = 0;
    int32_t RequestId = 0;
    bool HasChannel = false;
    std::string Channel;
    std::function<void(ChatConnection*)> Call;
};

// What a request keeps for its answer: its result handler and context, and per kind the join's
// handlers and password, the users collected, the keys asked for.
struct ChatRequestData
{
    ChatEnterResultHandler EnterResult = nullptr;
    ChatUserListHandler UserList = nullptr;
    ChatUserInfoHandler UserInfo = nullptr;
    ChatGlobalKeysHandler GlobalKeys = nullptr;
    ChatChannelKeysHandler ChannelKeys = nullptr;
    void* Context = nullptr;
    ChatChannelHandlers ChannelHandlers;
    std::string Password;
    std::vector<std::string> Nicks;
    std::vector<int> ModeBits;
    std::vector<std::string> Keys;
    std::string Channel; // a key query's channel
    bool AllUsers = false;
    bool BroadcastKeys = false;
    bool Answered = false;
};

// A request that waits for replies: kind, names (absent or present), expiry and id.
struct ChatPendingRequest
{
    int Kind = 0;
    int64_t Expiry = 0;
    bool HasName = false;
    std::string Name;
    bool HasSecondName = false;
    std::string SecondName;
    ChatRequestData Data;
    int32_t Id = 0;
    // A user query whose WHO line still waits for its turn: it does not expire before it is asked.
    bool Unsent = false;
};

struct ChatRequestKey
{
    int Kind = 0;
    const char* Name = nullptr; // null: absent
    const char* SecondName = nullptr;
};

class ChatConnection
{
public:
    static constexpr size_t kNickSize = 64;
    static constexpr size_t kUserNameSize = 128;
    static constexpr size_t kLineSize = 4096;
    static constexpr size_t kBufferStep = 8192;
    static constexpr size_t kSendChunk = 1024;
    static constexpr size_t kReceiveChunk = 4096;
    static constexpr int64_t kRequestLifeMs = 60000;
    // WHO lines go out paced: a few at once, then one per spacing (a server drops a client that
    // floods it, e.g. with one query per player of a long name list).
    static constexpr int64_t kWhoBurst = 4;
    static constexpr int64_t kWhoSpacingMs = 500;
    // Key names one key request collects at most (answers can add the names they carry).
    static constexpr size_t kMaxRequestKeys = 256;
    // Events of a channel wait while it is not entered yet; past this many waiting events a
    // channel's new ones are dropped, so a server that never completes a join cannot grow them
    // without end. One pump's own events are far fewer.
    static constexpr size_t kMaxQueuedEvents = 4096;

    // Plain connection with a nick; null on invalid parameters or when the connection cannot be
    // made (nothing is left allocated).
    static ChatConnection* Open(const ChatOpenRequest& request, const ChatGlobalHandlers& global,
                                const ChatConnectHandlers& handlers, bool blocking);
    // Login by unique nick (kind 1, when one is given) or by e-mail and profile nick (kind 2).
    static ChatConnection* OpenWithLogin(const ChatOpenRequest& request, const ChatGlobalHandlers& global,
                                         const ChatConnectHandlers& handlers, bool blocking);
    static ChatConnection* OpenWithToken(const ChatOpenRequest& request, const ChatGlobalHandlers& global,
                                         const ChatConnectHandlers& handlers, bool blocking);
    static void Close(ChatConnection* connection);

    // One think step: socket, lines, expiries, events (all of them for id 0, else only that
    // request's event).
    void Pump(int32_t requestId);
    // Queues one line as given; false unless connected or connecting.
    bool SendLine(const char* text);
    // printf-style form of SendLine, cut to 4,095 characters.
    bool SendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    const char* CurrentNick() const;
    int32_t LoginProfileId() const { return m_ProfileId; }
    int32_t LoginUserId() const { return m_UserId; }
    bool IsRequestPending(int32_t id) const;
    bool IsConnected() const { return m_Connected != 0; }
    bool IsConnecting() const { return m_Connecting != 0; }
    bool IsDisconnected() const { return m_Disconnected != 0; }
    const std::string& Nick() const { return m_Nick; }
    const std::string& UserName() const { return m_UserName; }

    // Sends the nick again after a nick error (the nick-error handler's answer).
    bool RetryNick(const char* nick);
    static bool IsValidNick(const char* nick);

    // Channel operations; each does nothing unless connected. Those that wait for an answer return
    // their request id (0 when nothing was asked) and, blocking, pump until it is answered.
    int32_t Join(const char* channel, const char* password, const ChatChannelHandlers& handlers,
                 ChatEnterResultHandler result, void* context, bool blocking);
    void Part(const char* channel, const char* reason);
    void SayToChannel(const char* channel, const char* text, int type);
    void SayToUser(const char* nick, const char* text, int type);
    void SetTopic(const char* channel, const char* topic);
    void SetPassword(const char* channel, bool enable, const char* password);
    void SetLimit(const char* channel, int limit);
    int32_t ListUsers(const char* channel, ChatUserListHandler result, void* context, bool blocking);
    int32_t QueryUser(const char* nick, ChatUserInfoHandler result, void* context, bool blocking);
    bool CachedUser(const char* nick, std::string* userName, std::string* address);
    int32_t QueryGlobalKeys(const char* target, int count, const char* const* keys, ChatGlobalKeysHandler result,
                            void* context, bool blocking);
    void StoreChannelKeys(const char* channel, const char* nick, int count, const char* const* keys,
                          const char* const* values);
    int32_t QueryChannelKeys(const char* channel, const char* nick, int count, const char* const* keys,
                             ChatChannelKeysHandler result, void* context, bool blocking);
    bool InChannel(const char* channel) const { return channel != nullptr && m_ChannelTable.Find(channel) != nullptr; }
    const ChatChannel* FindChannel(const char* channel) const { return m_ChannelTable.Find(channel); }

    // Pending requests: a new id (0 when none could be made), lookup by candidates (renews the
    // expiry of the one found), completion queueing its result event, failure queueing the kind's
    // failure result.
    int32_t AddRequest(int kind, const char* name, const char* secondName, ChatRequestData data = {});
    ChatPendingRequest* FindRequest(const ChatRequestKey* candidates, size_t count);
    void CompleteRequest(int32_t id, ChatEvent event);
    void FailRequest(int32_t id);
    void QueueEvent(ChatEvent event);

    // For tests: the next id the request counter hands out.
    void SetNextRequestId(int32_t id) { m_NextRequestId = id; }
    size_t QueuedEventCount() const
    {
        return size_t(std::count_if(m_Events.begin(), m_Events.end(), [](const ChatEvent& e) { return bool(e.Call); }));
    }

    ~ChatConnection();

private:
    ChatConnection() = default;
    struct CommandRow
    {
        const char* Command;
        void (ChatConnection::*Handle)(const ChatLine& line);
    };
    static const CommandRow kCommandRows[];

    static ChatConnection* OpenKind(int loginKind, const ChatOpenRequest& request, const ChatGlobalHandlers& global,
                                    const ChatConnectHandlers& handlers, bool blocking);
    bool Connect();
    void SendFirstCommand();
    void SendRegistration();
    void SendLogin();
    // Sends what is queued and, when asked, takes in and dispatches what arrived.
    void PumpSocket(bool receive);
    void DispatchLines();
    void Dispatch(const ChatLine& line);
    void ExpireRequests();
    void QueueRequestFailure(const ChatPendingRequest& request);
    void WaitForRequest(int32_t id);
    void RemoveRequest(int32_t id);
    void QueueTied(int kind, const std::string& channel, std::function<void(ChatConnection*)> call);
    bool IsOwnNick(const std::string& nick) const;
    void QueueMessage(const ChatLine& line, int type);
    void RemoveUserEverywhere(const std::string& nick, int why, const std::string& reason);
    void FailJoin(const std::string& channel, int code);
    void ReadRequestedValues(std::string_view* values, const std::vector<std::string>& keys,
                             std::vector<std::string>* out, bool emptyWhenAbsent);
    void AppendBroadcastPairs(std::string_view values, ChatRequestData* data, std::vector<std::string>* keys,
                              std::vector<std::string>* out);
    void RaiseBroadcastKeys(const std::string& channel, const char* nick, std::string_view values);
    std::string NextQueryId();
    void DeliverEvents(int32_t requestId);
    void ReportDisconnect(const char* reason);
    void RaiseNickError(int kind, const std::string& nick, std::vector<std::string> suggestions);
    void CallConnectResult(int success, int reason);
    int64_t Now() const;
    // Sends the waiting WHO lines the pace allows now.
    void SendPacedWho();
    bool ChannelKnown(const std::string& channel, bool* entered) const;

    void OnCryptChallenge(const ChatLine& line);
    void OnLoginAccepted(const ChatLine& line);
    void OnLoginRefused(const ChatLine& line);
    void OnUserAddress(const ChatLine& line);
    void OnWelcome(const ChatLine& line);
    void OnNickInUse(const ChatLine& line);
    void OnNickInvalid(const ChatLine& line);
    void OnUniqueNickTaken(const ChatLine& line);
    void OnUniqueNickInvalid(const ChatLine& line);
    void OnNickSuggestions(const ChatLine& line);
    void OnPing(const ChatLine& line);
    void OnError(const ChatLine& line);
    void OnNoSuchNick(const ChatLine& line);
    void OnPrivmsg(const ChatLine& line);
    void OnNotice(const ChatLine& line);
    void OnUtm(const ChatLine& line);
    void OnAtm(const ChatLine& line);
    void OnJoin(const ChatLine& line);
    void OnPart(const ChatLine& line);
    void OnKick(const ChatLine& line);
    void OnQuit(const ChatLine& line);
    void OnKill(const ChatLine& line);
    void OnNick(const ChatLine& line);
    void OnTopic(const ChatLine& line);
    void OnMode(const ChatLine& line);
    void OnInvite(const ChatLine& line);
    void OnChannelModes(const ChatLine& line);
    void OnNames(const ChatLine& line);
    void OnEndOfNames(const ChatLine& line);
    void OnTopicReply(const ChatLine& line);
    void OnNoTopic(const ChatLine& line);
    void OnWhoReply(const ChatLine& line);
    void OnEndOfWho(const ChatLine& line);
    void OnJoinRefused(const ChatLine& line);
    void OnGlobalKeys(const ChatLine& line);
    void OnGlobalKeysEnd(const ChatLine& line);
    void OnUserKeys(const ChatLine& line);
    void OnUserKeysEnd(const ChatLine& line);
    void OnChannelKeys(const ChatLine& line);
    void OnUnused(const ChatLine& line);

    int32_t m_Connected = 0;
    int32_t m_Connecting = 0;
    int32_t m_Disconnected = 0;
    ChatConnectHandlers m_Handlers;
    ChatGlobalHandlers m_Global;
    ChatConnectionSettings m_Settings;

    // The socket.
    ZefPtr<XTcpConnection> m_Socket;
    int32_t m_SocketState = 0; // 0 unset, 1 connected, 2 closed
    bool m_LinkUp = false;     // the TCP connect has completed
    std::string m_Host;
    std::string m_Receive;
    std::string m_Send;
    int32_t m_CipherOn = 0;
    ChatCipherState m_ReceiveCipher{};
    ChatCipherState m_SendCipher{};

    std::string m_Nick;
    std::string m_FullName;
    std::string m_UserName;
    int32_t m_NamespaceId = 0;
    std::string m_Email;
    std::string m_ProfileNick;
    std::string m_UniqueNick;
    std::string m_Password;
    std::string m_AuthToken;
    std::string m_PartnerChallenge;
    std::string m_GameName;
    std::string m_SecretKey;
    std::string m_ServerAddress;
    int32_t m_Port = 0;
    int32_t m_LoginKind = kChatLoginPlain;
    int32_t m_UserId = 0;
    int32_t m_ProfileId = 0;

    ChatChannelTable m_ChannelTable;
    std::vector<std::string> m_Entering;
    std::vector<ChatPendingRequest> m_Requests;
    int32_t m_NextRequestId = 1;
    std::deque<int32_t> m_UnsentWho; // ids of user queries whose WHO waits, oldest first
    int64_t m_NextWhoTime = INT64_MIN;
    std::vector<ChatEvent> m_Events;
    int m_DeliveryDepth = 0;
};

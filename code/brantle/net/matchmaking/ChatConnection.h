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
#include "code/brantle/net/matchmaking/ChatCipherState.h"
#include "code/brantle/net/matchmaking/ChatLine.h"
#include "engine/kernel/net/XTcpConnection.h"
#include "engine/runtime/base/ZefTypes.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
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

// The event kinds the connection itself queues (the channel kinds are numbered between them).
enum ChatEventKind : int
{
    kChatEventDisconnected = 0,
    kChatEventRaw = 3,
    kChatEventNickError = 25,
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

// A request that waits for replies: kind, names (absent or present), expiry, id and what to queue
// when it fails.
struct ChatPendingRequest
{
    int Kind = 0;
    int64_t Expiry = 0;
    bool HasName = false;
    std::string Name;
    bool HasSecondName = false;
    std::string SecondName;
    std::function<void(ChatConnection*, const ChatPendingRequest&)> Fail;
    int32_t Id = 0;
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

    // Pending requests: a new id (0 when none could be made), lookup by candidates (renews the
    // expiry of the one found), completion queueing its result event, failure queueing the kind's.
    int32_t AddRequest(int kind, const char* name, const char* secondName,
                       std::function<void(ChatConnection*, const ChatPendingRequest&)> fail);
    ChatPendingRequest* FindRequest(const ChatRequestKey* candidates, size_t count);
    void CompleteRequest(int32_t id, ChatEvent event);
    void FailRequest(int32_t id);
    void QueueEvent(ChatEvent event);
    // Channels known to the connection (joined or confirmed); events tied to an unknown channel are
    // dropped and to one not yet entered wait.
    void SetChannelState(const char* channel, bool known, bool entered);

    // For tests: the next id the request counter hands out.
    void SetNextRequestId(int32_t id) { m_NextRequestId = id; }
    size_t QueuedEventCount() const { return m_Events.size(); }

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
    void DeliverEvents(int32_t requestId);
    void ReportDisconnect(const char* reason);
    void RaiseNickError(int kind, const std::string& nick, std::vector<std::string> suggestions);
    void CallConnectResult(int success, int reason);
    int64_t Now() const;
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

    struct ChannelState
    {
        std::string Name;
        bool Entered = false;
    };
    std::vector<ChannelState> m_Channels;
    std::vector<ChatPendingRequest> m_Requests;
    int32_t m_NextRequestId = 1;
    std::vector<ChatEvent> m_Events;
};

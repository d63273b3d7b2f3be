/*
 * Opens a text chat link over TCP, takes it through key exchange, login and registration, and
 * turns received lines into handler calls. Pump drives the work: it moves bytes, splits them into
 * lines and hands these to the first matching row of a command table. Raw lines, nick errors and a
 * lost link are queued as events that run at the end of the pump, while the connect result is
 * called directly. m_Connecting and m_Connected hold the phase and gate what may be sent or
 * accepted. Outgoing lines wait in m_Send, already enciphered once the cipher is on, until the
 * socket takes them.
 */
#include "code/brantle/net/matchmaking/ChatConnection.h"

#include "code/brantle/net/matchmaking/ChatText.h"
#include "code/brantle/net/matchmaking/MatchPasswordDigest.h"
#include "code/brantle/net/matchmaking/MatchSecretKey.h"
#include "engine/kernel/net/XIp4Address.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/system/ZefTimer.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {
bool ChatConnectionEmpty(const char* text)
{
    return text == nullptr || text[0] == '\0';
}

// Neither side may be null here, so FindRequest tests its key names for null first.
bool ChatConnectionSameName(const std::string& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

// The bounded copy a fixed field keeps.
std::string ChatConnectionField(const char* text, size_t size)
{
    return ChatTextBounded(text, size);
}
} // namespace

void ChatConnectionDefaultSettings(ChatConnectionSettings* settings)
{
    *settings = ChatConnectionSettings{};
    settings->ConnectionClass = XTcpConnection::kClassGuid;
    settings->Clock = &ZefGetTimeMs;
}

// Built on first use and returned by reference. OpenKind copies the settings into each connection,
// so a change reaches connections opened later and leaves open ones as they were.
ChatConnectionSettings& ChatConnectionSharedSettings()
{
    static ChatConnectionSettings settings = [] {
        ChatConnectionSettings defaults;
        ChatConnectionDefaultSettings(&defaults);
        return defaults;
    }();
    return settings;
}

// Searched in order; the first command that matches (ignoring case) handles the line.
const ChatConnection::CommandRow ChatConnection::kCommandRows[] = {
    {"705", &ChatConnection::OnCryptChallenge},
    {"707", &ChatConnection::OnLoginAccepted},
    {"708", &ChatConnection::OnLoginRefused},
    {"302", &ChatConnection::OnUserAddress},
    {"001", &ChatConnection::OnWelcome},
    {"433", &ChatConnection::OnNickInUse},
    {"432", &ChatConnection::OnNickInvalid},
    {"710", &ChatConnection::OnUniqueNickTaken},
    {"709", &ChatConnection::OnUniqueNickInvalid},
    {"711", &ChatConnection::OnNickSuggestions},
    {"PING", &ChatConnection::OnPing},
    {"ERROR", &ChatConnection::OnError},
    {"401", &ChatConnection::OnNoSuchNick},
    {"PRIVMSG", &ChatConnection::OnPrivmsg},
    {"NOTICE", &ChatConnection::OnNotice},
    {"UTM", &ChatConnection::OnUtm},
    {"ATM", &ChatConnection::OnAtm},
    {"JOIN", &ChatConnection::OnJoin},
    {"PART", &ChatConnection::OnPart},
    {"KICK", &ChatConnection::OnKick},
    {"QUIT", &ChatConnection::OnQuit},
    {"KILL", &ChatConnection::OnKill},
    {"NICK", &ChatConnection::OnNick},
    {"TOPIC", &ChatConnection::OnTopic},
    {"MODE", &ChatConnection::OnMode},
    {"INVITE", &ChatConnection::OnInvite},
    {"324", &ChatConnection::OnChannelModes},
    {"353", &ChatConnection::OnNames},
    {"366", &ChatConnection::OnEndOfNames},
    {"332", &ChatConnection::OnTopicReply},
    {"331", &ChatConnection::OnNoTopic},
    {"352", &ChatConnection::OnWhoReply},
    {"315", &ChatConnection::OnEndOfWho},
    {"403", &ChatConnection::OnJoinRefused},
    {"405", &ChatConnection::OnJoinRefused},
    {"471", &ChatConnection::OnJoinRefused},
    {"473", &ChatConnection::OnJoinRefused},
    {"474", &ChatConnection::OnJoinRefused},
    {"475", &ChatConnection::OnJoinRefused},
    {"476", &ChatConnection::OnJoinRefused},
    {"700", &ChatConnection::OnGlobalKeys},
    {"701", &ChatConnection::OnGlobalKeysEnd},
    {"702", &ChatConnection::OnUserKeys},
    {"703", &ChatConnection::OnUserKeysEnd},
    {"704", &ChatConnection::OnChannelKeys},
    {"311", &ChatConnection::OnUnused},
    {"318", &ChatConnection::OnUnused},
    {"319", &ChatConnection::OnUnused},
    {"321", &ChatConnection::OnUnused},
    {"322", &ChatConnection::OnUnused},
    {"323", &ChatConnection::OnUnused},
    {"367", &ChatConnection::OnUnused},
    {"368", &ChatConnection::OnUnused},
    {"706", &ChatConnection::OnUnused},
};

// Only an empty nick is refused here. Its characters are checked later by SendRegistration, which
// reports a bad one through RaiseNickError.
ChatConnection* ChatConnection::Open(const ChatOpenRequest& request, const ChatGlobalHandlers& global,
                                     const ChatConnectHandlers& handlers, bool blocking)
{
    if (ChatConnectionEmpty(request.Nick))
        return nullptr;
    return OpenKind(kChatLoginPlain, request, global, handlers, blocking);
}

ChatConnection* ChatConnection::OpenWithLogin(const ChatOpenRequest& request, const ChatGlobalHandlers& global,
                                              const ChatConnectHandlers& handlers, bool blocking)
{
    // A unique nick, when given, takes precedence over the profile fields and needs a namespace of
    // 1 or more. A profile login also accepts namespace 0.
    const bool byUniqueNick = !ChatConnectionEmpty(request.UniqueNick);
    if (byUniqueNick) {
        if (request.NamespaceId < 1 || ChatConnectionEmpty(request.Password))
            return nullptr;
    } else if (request.NamespaceId < 0 || ChatConnectionEmpty(request.Email) ||
               ChatConnectionEmpty(request.ProfileNick) || ChatConnectionEmpty(request.Password)) {
        return nullptr;
    }
    return OpenKind(byUniqueNick ? kChatLoginUniqueNick : kChatLoginProfile, request, global, handlers, blocking);
}

ChatConnection* ChatConnection::OpenWithToken(const ChatOpenRequest& request, const ChatGlobalHandlers& global,
                                              const ChatConnectHandlers& handlers, bool blocking)
{
    if (ChatConnectionEmpty(request.AuthToken) || ChatConnectionEmpty(request.PartnerChallenge))
        return nullptr;
    return OpenKind(kChatLoginToken, request, global, handlers, blocking);
}

// Common end of the three open calls. Null means bad input or a failed open; otherwise the caller
// owns the connection and ends it with Close. Without blocking, the connection returned may still
// be linking up and needs Pump to get further.
ChatConnection* ChatConnection::OpenKind(int loginKind, const ChatOpenRequest& request,
                                         const ChatGlobalHandlers& global, const ChatConnectHandlers& handlers,
                                         bool blocking)
{
    // The other logins are sent from OnCryptChallenge, so they can't go on without the two values
    // that start the key exchange. A plain login may omit them and run without the cipher.
    if (loginKind != kChatLoginPlain &&
        (ChatConnectionEmpty(request.GameName) || ChatConnectionEmpty(request.SecretKey)))
        return nullptr;
    if (ChatConnectionEmpty(request.ServerHost) || request.Port <= 0 || request.Port > 65535)
        return nullptr;
    auto* connection = new ChatConnection();
    connection->m_Settings = ChatConnectionSharedSettings();
    connection->m_Global = global;
    connection->m_Handlers = handlers;
    connection->m_LoginKind = loginKind;
    connection->m_Nick = ChatConnectionField(request.Nick, kNickSize);
    connection->m_FullName = ChatConnectionField(request.FullName, 128);
    connection->m_NamespaceId = request.NamespaceId;
    connection->m_Email = ChatConnectionField(request.Email, 64);
    connection->m_ProfileNick = ChatConnectionField(request.ProfileNick, 32);
    connection->m_UniqueNick = ChatConnectionField(request.UniqueNick, 64);
    connection->m_Password = ChatConnectionField(request.Password, 32);
    connection->m_AuthToken = ChatConnectionField(request.AuthToken, 256);
    connection->m_PartnerChallenge = ChatConnectionField(request.PartnerChallenge, 256);
    connection->m_GameName = ChatConnectionField(request.GameName, 64);
    connection->m_ServerAddress = ChatConnectionField(request.ServerHost, 128);
    connection->m_Host = ChatConnectionField(request.ServerHost, 256);
    connection->m_Port = request.Port;
    connection->m_NextRequestId = 1;
    // Must be set before the first command, because SendLine refuses text while both phase flags
    // are zero.
    connection->m_Connecting = 1;
    connection->m_Events.reserve(128);
    connection->m_Receive.reserve(kBufferStep);
    connection->m_Send.reserve(kBufferStep);
    if (!connection->Connect()) {
        delete connection;
        return nullptr;
    }
    // SendFirstCommand picks the cipher path by whether this is filled, so it has to be set first.
    if (!ChatConnectionEmpty(request.GameName) && !ChatConnectionEmpty(request.SecretKey))
        connection->m_SecretKey = ChatConnectionField(request.SecretKey, 128);
    connection->SendFirstCommand();
    if (!blocking)
        return connection;
    const int64_t giveUp = connection->Now() + connection->m_Settings.BlockingOpenTimeoutMs;
    // m_Connecting drops to 0 on success and on failure alike, so m_Connected decides the result.
    // Pump(0) doesn't filter events by request, so a nick error handler can call RetryNick while
    // this loop waits.
    while (connection->m_Connecting != 0 && connection->Now() < giveUp) {
        connection->Pump(0);
        if (connection->m_Connecting != 0)
            ZefSleepMilliseconds(10);
    }
    if (connection->m_Connected != 0)
        return connection;
    // Refusal, lost link and timeout all end here. Close calls the Disconnected handler unless a
    // disconnect was already recorded, so a failed blocking open can call it before returning
    // null.
    Close(connection);
    return nullptr;
}

// Creates the socket and starts the connect. m_SocketState becomes 1 only at the end, so after a
// failure the destructor doesn't disconnect a socket that never started.
bool ChatConnection::Connect()
{
    ZefObjectBase* object = ZefCreateInstance(m_Settings.ConnectionClass);
    auto* socket = dynamic_cast<XTcpConnection*>(object);
    if (socket == nullptr) {
        if (object != nullptr) {
            object->AddRef();
            object->Release();
        }
        return false;
    }
    m_Socket = socket;
    ZefPtr<XIp4Address> address = XIp4Address::Create();
    if (address == nullptr || address->SetString(m_Host.c_str()) != S_OK)
        return false;
    address->SetPort(uint16_t(m_Port));
    if (m_Socket->Connect(address.Get()) != S_OK)
        return false;
    m_SocketState = 1;
    return true;
}

ChatConnection::~ChatConnection()
{
    if (m_Socket != nullptr && m_SocketState != 0)
        (void)m_Socket->Disconnect();
}

// Deletes the connection, so the pointer is dead afterwards; null is ignored. Requests are failed
// and the handler is told while the object still exists.
void ChatConnection::Close(ChatConnection* connection)
{
    if (connection == nullptr)
        return;
    std::vector<ChatPendingRequest> pending;
    // Walking a swapped-out list keeps the loop valid even if m_Requests changes meanwhile.
    pending.swap(connection->m_Requests);
    for (const ChatPendingRequest& request : pending)
        connection->QueueRequestFailure(request);
    // ReportDisconnect sets the same flag, so the handler hears of the end once. It is called
    // directly here because no later pump will deliver a queued event.
    if (connection->m_Disconnected == 0) {
        connection->m_Disconnected = 1;
        if (connection->m_Global.Disconnected != nullptr)
            connection->m_Global.Disconnected(connection, u"", connection->m_Global.Context);
    }
    // A link already reported lost has m_Connected at 0 and gets no QUIT. PumpSocket(false) writes
    // without reading, so no further line is dispatched during the close, and it doesn't wait for
    // bytes the socket won't take.
    if (connection->m_Connected != 0) {
        connection->SendLine("QUIT :Later!");
        connection->PumpSocket(false);
    }
    delete connection;
}

int64_t ChatConnection::Now() const
{
    return m_Settings.Clock != nullptr ? m_Settings.Clock() : ZefGetTimeMs();
}

// Queues one line; the socket sees it when PumpSocket runs. False means null text or a link that
// is neither connecting nor connected. Once the socket has ended (state 2) the line is dropped but
// the result is still true, and Pump reports the loss.
bool ChatConnection::SendLine(const char* text)
{
    if (text == nullptr || (m_Connected == 0 && m_Connecting == 0))
        return false;
    if (m_SocketState == 2)
        return true;
    std::string line = ChatTextBounded(text, kLineSize);
    // A line is one line: an end inside it would let a text become a command of its own.
    const size_t end = line.find_first_of("\r\n");
    if (end != std::string::npos)
        line.resize(end);
    line += "\r\n";
    const size_t from = m_Send.size();
    m_Send += line;
    // Only the new bytes are enciphered, once and in queue order, because the keystream moves on
    // with every byte. Lines queued before the cipher came on, such as CRYPT, stay plain.
    if (m_CipherOn != 0)
        m_SendCipher.Apply(reinterpret_cast<uint8_t*>(m_Send.data() + from), line.size());
    return true;
}

bool ChatConnection::SendFormat(const char* format, ...)
{
    char line[kLineSize];
    va_list args;
    va_start(args, format);
    // Text that doesn't fit is cut, not refused; only a negative result counts as a failure.
    const int n = std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    if (n < 0)
        return false;
    return SendLine(line);
}

const char* ChatConnection::CurrentNick() const
{
    // Until the welcome the nick may still be refused or replaced, so callers see an empty string
    // before it and again after a disconnect.
    return m_Connected != 0 ? m_Nick.c_str() : "";
}

// The first character may not be a digit or a minus: "a7-" passes, "7a" doesn't. The loop stops
// ahead of the terminator, which strchr would count as a match.
bool ChatConnection::IsValidNick(const char* nick)
{
    if (ChatConnectionEmpty(nick) || (nick[0] >= '0' && nick[0] <= '9') || nick[0] == '-')
        return false;
    for (const char* c = nick; *c != '\0'; ++c) {
        const bool letter = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z');
        const bool digit = *c >= '0' && *c <= '9';
        if (!letter && !digit && std::strchr("[]\\`_^{|}-", *c) == nullptr)
            return false;
    }
    return true;
}

// Meant for use after a nick error. Only NICK is sent again, since SendRegistration has already
// sent USER.
bool ChatConnection::RetryNick(const char* nick)
{
    if (m_Connecting == 0 || !IsValidNick(nick))
        return false;
    m_Nick = ChatConnectionField(nick, kNickSize);
    return SendFormat("NICK %s", m_Nick.c_str());
}

// Takes the first step that applies; the rest follow from the answers. "705" leads to the login,
// or for a plain login to USRIP or registration; "707" leads to USRIP or registration, and "302"
// to registration.
void ChatConnection::SendFirstCommand()
{
    if (!m_GameName.empty() && !m_SecretKey.empty())
        SendFormat("CRYPT des %d %s", 1, m_GameName.c_str());
    else if (m_Handlers.UserNameSupplier != nullptr)
        SendLine("USRIP");
    else
        SendRegistration();
}

// Called once the cipher is on, so the login line goes out enciphered. The two password forms send
// the digest text instead of the password.
void ChatConnection::SendLogin()
{
    char digest[kMatchDigestTextSize];
    switch (m_LoginKind) {
    case kChatLoginUniqueNick:
        MatchPasswordDigest(m_Password.c_str(), digest);
        SendFormat("LOGIN %d %s %s", m_NamespaceId, m_UniqueNick.c_str(), digest);
        break;
    case kChatLoginProfile:
        MatchPasswordDigest(m_Password.c_str(), digest);
        SendFormat("LOGIN %d * %s :%s@%s", m_NamespaceId, digest, m_ProfileNick.c_str(), m_Email.c_str());
        break;
    case kChatLoginToken:
        SendFormat("LOGINPREAUTH %s %s", m_AuthToken.c_str(), m_PartnerChallenge.c_str());
        break;
    default:
        break;
    }
}

void ChatConnection::SendRegistration()
{
    // A standard chat server refuses a USER line whose user name is empty (it counts one parameter
    // short), so a connection that was given none registers under a neutral one.
    SendFormat("USER %s %s %s :%s", m_UserName.empty() ? "user" : m_UserName.c_str(), "127.0.0.1",
               m_ServerAddress.c_str(), m_FullName.c_str());
    // These logins leave the nick to the server: "*" is sent and OnWelcome stores the nick that
    // comes back. A profile login in namespace 0 goes on below with its profile nick, a plain
    // login with its own nick.
    if (m_LoginKind == kChatLoginUniqueNick || m_LoginKind == kChatLoginToken ||
        (m_LoginKind == kChatLoginProfile && m_NamespaceId != 0)) {
        SendFormat("NICK %s", "*");
        return;
    }
    const std::string& nick = m_LoginKind == kChatLoginPlain ? m_Nick : m_ProfileNick;
    if (IsValidNick(nick.c_str()))
        SendFormat("NICK %s", nick.c_str());
    else
        RaiseNickError(kChatNickInvalid, nick, {});
}

// Runs the handler at once, inside line handling. Callers change the phase flags first, so the
// handler sees the new state.
void ChatConnection::CallConnectResult(int success, int reason)
{
    if (m_Handlers.ConnectResult != nullptr)
        m_Handlers.ConnectResult(this, success, reason, m_Handlers.Context);
}

// With no handler nobody can choose another nick, so the attempt ends with a failed connect
// result. With one, m_Connecting stays set and the handler can answer through RetryNick.
void ChatConnection::RaiseNickError(int kind, const std::string& nick, std::vector<std::string> suggestions)
{
    if (m_Handlers.NickError == nullptr) {
        m_Connecting = 0;
        CallConnectResult(0, kChatConnectNickError);
        return;
    }
    ChatEvent event;
    event.Kind = kChatEventNickError;
    event.Call = [kind, nick = ChatTextToUtf16(nick), suggestions = std::move(suggestions)](ChatConnection* self) {
        std::vector<std::u16string> texts;
        std::vector<const char16_t*> pointers;
        texts.reserve(suggestions.size());
        for (const std::string& s : suggestions)
            texts.push_back(ChatTextToUtf16(s));
        // Pointers are collected once all the strings are in place, so no growth can move a string
        // from under them. They last only for the handler call.
        for (const std::u16string& s : texts)
            pointers.push_back(s.c_str());
        self->m_Handlers.NickError(self, kind, nick.c_str(), int(pointers.size()), pointers.data(),
                                   self->m_Handlers.Context);
    };
    QueueEvent(std::move(event));
}

// The first reason wins; later calls do nothing. The phase flags are cleared even without a
// handler, which ends a waiting OpenKind loop and makes SendLine refuse more text.
void ChatConnection::ReportDisconnect(const char* reason)
{
    if (m_Disconnected != 0)
        return;
    m_Connected = 0;
    m_Connecting = 0;
    m_Disconnected = 1;
    if (m_Global.Disconnected == nullptr)
        return;
    ChatEvent event;
    event.Kind = kChatEventDisconnected;
    event.Call = [text = ChatTextToUtf16(reason)](ChatConnection* self) {
        self->m_Global.Disconnected(self, text.c_str(), self->m_Global.Context);
    };
    QueueEvent(std::move(event));
}

// Works only in socket state 1; 0 is not started and 2 is ended. It doesn't report the end itself
// but sets state 2, which Pump turns into a disconnect.
void ChatConnection::PumpSocket(bool receive)
{
    if (m_SocketState != 1 || m_Socket == nullptr)
        return;
    // Nothing is written or read until the link is up. A state that is neither connected nor
    // connecting means the attempt failed.
    if (!m_LinkUp) {
        const int state = m_Socket->GetState();
        if (state == XTcpConnection::kConnected) {
            m_LinkUp = true;
        } else if (state != XTcpConnection::kConnecting) {
            m_SocketState = 2;
            return;
        } else {
            return;
        }
    }
    // A write may take fewer bytes than offered, so only those taken are removed. A failed or
    // empty write leaves the rest queued for the next pump.
    while (!m_Send.empty()) {
        uint32_t written = 0;
        const uint32_t chunk = uint32_t(std::min(m_Send.size(), kSendChunk));
        if (m_Socket->Write(m_Send.data(), chunk, &written) != S_OK || written == 0)
            break;
        m_Send.erase(0, std::min<size_t>(written, m_Send.size()));
    }
    if (!receive)
        return;
    uint32_t taken = 0;
    // Bounds the work of one pump. The test comes before each block, so the total can pass the
    // limit by less than one block.
    while (taken < m_Settings.MaxReceivePerPump) {
        const uint8_t* first = nullptr;
        const uint8_t* second = nullptr;
        uint32_t firstLength = 0;
        uint32_t secondLength = 0;
        if (m_Socket->GetReadView(&first, &firstLength, &second, &secondLength) != S_OK) {
            m_SocketState = 2;
            return;
        }
        // Having no bytes is normal while connected. Asking for the state only now lets bytes that
        // came before the close be read first.
        if (firstLength == 0) {
            if (m_Socket->GetState() != XTcpConnection::kConnected)
                m_SocketState = 2;
            return;
        }
        const uint32_t count = std::min<uint32_t>(firstLength, uint32_t(kReceiveChunk));
        const size_t from = m_Receive.size();
        m_Receive.append(reinterpret_cast<const char*>(first), count);
        (void)m_Socket->Consume(count);
        if (m_CipherOn != 0)
            m_ReceiveCipher.Apply(reinterpret_cast<uint8_t*>(m_Receive.data() + from), count);
        taken += count;
        // The cipher must meet received bytes in order, so lines are taken as they come: a "705"
        // in this block turns deciphering on for the bytes after it. Only new bytes can end a
        // line, so a long unfinished one is not searched again block after block.
        if (m_Receive.find_first_of(std::string_view("\r\n", 2), from) != std::string::npos)
            DispatchLines();
        // Checked after complete lines have been taken out, so it bounds what is left, such as a
        // line whose end never comes.
        if (m_Receive.size() > m_Settings.MaxReceiveBytes) {
            m_Receive.clear();
            m_SocketState = 2;
            return;
        }
    }
}

// Handles each line before extracting the next, because a line can turn the cipher on and change
// how the rest must be read. A line that doesn't parse is skipped.
void ChatConnection::DispatchLines()
{
    std::string text;
    while (ExtractChatLine(&m_Receive, &text)) {
        ChatLine line;
        const bool wasOn = m_CipherOn != 0;
        if (line.Parse(text))
            Dispatch(line);
        // PumpSocket appended these bytes while the cipher was off, so they are deciphered here.
        // The line end still at the front was sent plain and must go first: with "\r\n" and 5
        // bytes behind it, 2 are erased and 5 deciphered. Leaving it in would put the keystream 2
        // bytes out of step.
        if (!wasOn && m_CipherOn != 0) {
            // What came after the challenge line's own end in the same block is enciphered.
            const size_t end = m_Receive.compare(0, 2, "\r\n") == 0 ? 2 : (m_Receive.empty() ? 0 : 1);
            m_Receive.erase(0, end);
            m_ReceiveCipher.Apply(reinterpret_cast<uint8_t*>(m_Receive.data()), m_Receive.size());
        }
    }
}

// The raw event is queued before the command's own handling, so it comes ahead of events queued
// there. A command without a row is ignored.
void ChatConnection::Dispatch(const ChatLine& line)
{
    if (m_Global.RawLine != nullptr) {
        ChatEvent event;
        event.Kind = kChatEventRaw;
        event.Call = [text = ChatTextToUtf16(line.Text)](ChatConnection* self) {
            self->m_Global.RawLine(self, text.c_str(), self->m_Global.Context);
        };
        QueueEvent(std::move(event));
    }
    for (const CommandRow& row : kCommandRows) {
        if (strcasecmp(row.Command, line.Command.c_str()) == 0) {
            (this->*row.Handle)(line);
            return;
        }
    }
}

// The order matters. Lines are read before requests expire, so an answer that has already arrived
// can still renew its request, and delivery comes last, so events queued in this round can run in
// it. A non-zero id limits delivery to that request.
void ChatConnection::Pump(int32_t requestId)
{
    SendPacedWho();
    PumpSocket(true);
    if (m_SocketState == 2)
        ReportDisconnect("Disconnected");
    ExpireRequests();
    DeliverEvents(requestId);
}

void ChatConnection::OnCryptChallenge(const ChatLine& line)
{
    // One key exchange, before the welcome: another would have the login sent again on a live link.
    if (line.Params.size() != 3 || m_CipherOn != 0 || m_Connecting == 0)
        return;
    if (line.Params[1].empty() || line.Params[2].empty()) {
        // An empty challenge keys nothing: the stream would be hidden by the start order alone.
        ReportDisconnect("Empty cipher challenge");
        m_Receive.clear();
        return;
    }
    // The second parameter keys what we send and the third what we receive, each mixed with the
    // secret key in a copy. Exchanging them would garble both directions.
    for (int k = 1; k <= 2; ++k) {
        std::string challenge = line.Params[size_t(k)];
        MixWithSecretKey(reinterpret_cast<uint8_t*>(challenge.data()), challenge.size(), m_SecretKey.c_str());
        ChatCipherState& state = k == 1 ? m_SendCipher : m_ReceiveCipher;
        state.Key(reinterpret_cast<const uint8_t*>(challenge.data()), challenge.size());
    }
    // Set after both states are keyed and before the next send, so the line that follows is
    // enciphered.
    m_CipherOn = 1;
    if (m_LoginKind != kChatLoginPlain)
        SendLogin();
    else if (m_Handlers.UserNameSupplier != nullptr)
        SendLine("USRIP");
    else
        SendRegistration();
}

void ChatConnection::OnLoginAccepted(const ChatLine& line)
{
    // Only the answer to our login: later, it would send the registration again on a live link.
    if (line.Params.size() < 3 || m_Connecting == 0)
        return;
    m_UserId = int32_t(std::strtol(line.Params[1].c_str(), nullptr, 10));
    m_ProfileId = int32_t(std::strtol(line.Params[2].c_str(), nullptr, 10));
    if (m_Handlers.UserNameSupplier != nullptr)
        SendLine("USRIP");
    else
        SendRegistration();
}

void ChatConnection::OnLoginRefused(const ChatLine&)
{
    if (m_Connecting == 0)
        return;
    // With the flag cleared first, a later refusal or welcome line does nothing.
    m_Connecting = 0;
    CallConnectResult(0, kChatConnectLoginRefused);
}

// The answer to USRIP. The supplier gets the address found after '@' and fills in the user name
// that SendRegistration uses. Without an '@' the supplier isn't asked, but registration still goes
// on.
void ChatConnection::OnUserAddress(const ChatLine& line)
{
    if (!line.Params.empty() && m_Handlers.UserNameSupplier != nullptr) {
        const std::string& last = line.Params.back();
        const size_t at = last.find('@');
        if (at != std::string::npos) {
            ZefPtr<XIp4Address> address = XIp4Address::Create();
            const std::string dotted = last.substr(at + 1);
            uint32_t network = 0;
            unsigned parts[4] = {};
            char tail = 0;
            if (std::sscanf(dotted.c_str(), "%3u.%3u.%3u.%3u%c", &parts[0], &parts[1], &parts[2], &parts[3], &tail) ==
                    4 &&
                parts[0] < 256 && parts[1] < 256 && parts[2] < 256 && parts[3] < 256) {
                // Network order: the first part is the first byte in memory.
                network = parts[0] | parts[1] << 8 | parts[2] << 16 | parts[3] << 24;
            }
            char16_t userName[kUserNameSize] = {};
            m_Handlers.UserNameSupplier(this, network, userName, m_Handlers.Context);
            // The handler may fill the whole buffer, so the last place is forced to end the text.
            userName[kUserNameSize - 1] = u'\0';
            m_UserName = ChatTextBounded(ChatTextToUtf8(userName).c_str(), kUserNameSize);
        }
    }
    SendRegistration();
}

void ChatConnection::OnWelcome(const ChatLine& line)
{
    // One welcome per connection: another would have the user start over on a live link.
    if (line.Params.size() != 2 || m_Connecting == 0)
        return;
    // The server has the last word on the nick; a login that sent "*" learns its nick here.
    if (line.Params[0] != m_Nick)
        m_Nick = ChatConnectionField(line.Params[0].c_str(), kNickSize);
    m_Connected = 1;
    m_Connecting = 0;
    CallConnectResult(1, kChatConnectOk);
}

void ChatConnection::OnNickInUse(const ChatLine& line)
{
    if (m_Connecting != 0 && line.Params.size() == 3)
        RaiseNickError(kChatNickInUse, m_Nick, {});
}

void ChatConnection::OnNickInvalid(const ChatLine&)
{
    if (m_Connecting != 0)
        RaiseNickError(kChatNickInvalid, m_Nick, {});
}

void ChatConnection::OnUniqueNickTaken(const ChatLine&)
{
    if (m_Connecting != 0)
        RaiseNickError(kChatNickUniqueNickTaken, std::string(), {});
}

void ChatConnection::OnUniqueNickInvalid(const ChatLine&)
{
    if (m_Connecting != 0)
        RaiseNickError(kChatNickUniqueNickInvalid, std::string(), {});
}

void ChatConnection::OnNickSuggestions(const ChatLine& line)
{
    if (m_Connecting == 0 || line.Params.size() != 4)
        return;
    const long count = std::strtol(line.Params[1].c_str(), nullptr, 10);
    std::vector<std::string> suggestions;
    const std::string& list = line.Params[2];
    size_t at = 0;
    // Takes at most count names and stops early when the list runs out. With count 5 and "ab\cd",
    // end 2 gives "ab", at becomes 3, end 5 gives "cd", and at becomes 6, past the size of 5.
    while (count > 0 && suggestions.size() < size_t(count) && at <= list.size()) {
        const size_t end = std::min(list.find('\\', at), list.size());
        suggestions.push_back(list.substr(at, end - at));
        at = end + 1;
    }
    RaiseNickError(kChatNickSuggestions, m_UniqueNick, std::move(suggestions));
}

void ChatConnection::OnPing(const ChatLine& line)
{
    const std::string text(line.TextAfterCommand());
    SendFormat("PONG %s", text.c_str());
}

void ChatConnection::OnError(const ChatLine& line)
{
    if (line.Params.size() == 1)
        ReportDisconnect(line.Params[0].c_str());
}

void ChatConnection::OnNoSuchNick(const ChatLine&) {}

int32_t ChatConnection::AddRequest(int kind, const char* name, const char* secondName, ChatRequestData data)
{
    ChatPendingRequest request;
    request.Kind = kind;
    request.Expiry = Now() + kRequestLifeMs;
    // Kept apart from the text so that FindRequest can tell a request without a name from one
    // whose name is empty.
    request.HasName = name != nullptr;
    request.Name = name != nullptr ? name : "";
    request.HasSecondName = secondName != nullptr;
    request.SecondName = secondName != nullptr ? secondName : "";
    request.Data = std::move(data);
    request.Id = m_NextRequestId;
    // After 2147483647 comes 1, which avoids signed overflow and skips 0, the value that means no
    // request in Pump and WaitForRequest.
    m_NextRequestId = m_NextRequestId >= 2147483647 ? 1 : m_NextRequestId + 1;
    m_Requests.push_back(std::move(request));
    return m_Requests.back().Id;
}

// Requests form the outer loop, so the oldest one that fits any candidate wins. A null name in a
// key fits only a request without a name; it is no wildcard. The pointer leads into m_Requests and
// may dangle once that list changes.
ChatPendingRequest* ChatConnection::FindRequest(const ChatRequestKey* candidates, size_t count)
{
    for (ChatPendingRequest& request : m_Requests) {
        for (size_t k = 0; k < count; ++k) {
            const ChatRequestKey& key = candidates[k];
            const bool nameMatches = key.Name == nullptr
                                         ? !request.HasName
                                         : request.HasName && ChatConnectionSameName(request.Name, key.Name);
            const bool secondMatches =
                key.SecondName == nullptr
                    ? !request.HasSecondName
                    : request.HasSecondName && ChatConnectionSameName(request.SecondName, key.SecondName);
            if (request.Kind == key.Kind && nameMatches && secondMatches) {
                // Each match renews the deadline, so an answer of many lines doesn't expire
                // halfway.
                request.Expiry = Now() + kRequestLifeMs;
                return &request;
            }
        }
    }
    return nullptr;
}

// An id no longer on the list drops the event, so a late or repeated completion gives no second
// outcome.
void ChatConnection::CompleteRequest(int32_t id, ChatEvent event)
{
    for (auto it = m_Requests.begin(); it != m_Requests.end(); ++it) {
        if (it->Id == id) {
            m_Requests.erase(it);
            event.RequestId = id;
            QueueEvent(std::move(event));
            return;
        }
    }
}

void ChatConnection::FailRequest(int32_t id)
{
    for (auto it = m_Requests.begin(); it != m_Requests.end(); ++it) {
        if (it->Id == id) {
            // Moved out first because the erase destroys the element.
            ChatPendingRequest request = std::move(*it);
            m_Requests.erase(it);
            QueueRequestFailure(request);
            return;
        }
    }
}

void ChatConnection::ExpireRequests()
{
    const int64_t now = Now();
    for (size_t k = 0; k < m_Requests.size();) {
        // Unsent requests don't expire. An erase shifts the next request into slot k, so k
        // advances only when nothing was removed.
        if (!m_Requests[k].Unsent && m_Requests[k].Expiry <= now) {
            ChatPendingRequest request = std::move(m_Requests[k]);
            m_Requests.erase(m_Requests.begin() + ptrdiff_t(k));
            QueueRequestFailure(request);
        } else {
            ++k;
        }
    }
}

// A request stays pending until its event is taken for delivery, not just until the answer
// arrives. Emptied events are passed over.
bool ChatConnection::IsRequestPending(int32_t id) const
{
    for (const ChatPendingRequest& request : m_Requests)
        if (request.Id == id)
            return true;
    for (const ChatEvent& event : m_Events)
        if (event.Call && event.RequestId == id)
            return true;
    return false;
}

void ChatConnection::QueueEvent(ChatEvent event)
{
    // An empty call marks a used slot in DeliverEvents, so such an event is not queued.
    if (event.Call)
        m_Events.push_back(std::move(event));
}

// Unlike FailRequest, this queues nothing, so no handler hears of the removal.
void ChatConnection::RemoveRequest(int32_t id)
{
    for (auto it = m_Requests.begin(); it != m_Requests.end(); ++it) {
        if (it->Id == id) {
            m_Requests.erase(it);
            return;
        }
    }
}

// Id 0 returns at once. Events of other requests stay queued meanwhile, and the second check skips
// the sleep when the pump has just finished the request.
void ChatConnection::WaitForRequest(int32_t id)
{
    while (id != 0 && IsRequestPending(id)) {
        Pump(id);
        if (IsRequestPending(id))
            ZefSleepMilliseconds(10);
    }
}

void ChatConnection::DeliverEvents(int32_t requestId)
{
    // A delivered or dropped event leaves an empty call behind, and the list is compacted once the
    // outermost delivery ends (a handler may pump again), so a long queue is walked once, not
    // shifted once per event.
    ++m_DeliveryDepth;
    // The size is read again on each step, so events queued by a handler can be reached in the
    // same walk.
    for (size_t k = 0; k < m_Events.size(); ++k) {
        ChatEvent& event = m_Events[k];
        if (!event.Call)
            continue;
        // An event for a channel no longer in the table is dropped; one for a channel not yet
        // entered stays queued.
        if (event.HasChannel) {
            const ChatChannel* channel = m_ChannelTable.Find(event.Channel);
            if (channel == nullptr) {
                event.Call = nullptr;
                event.RequestId = 0;
                continue;
            }
            if (!channel->Entered)
                continue;
        }
        if (requestId != 0 && event.RequestId != requestId)
            continue;
        // The slot is emptied before the call runs. The handler may pump again, which must not run
        // this event twice, or queue events, which can move the vector and leave the reference
        // dangling.
        std::function<void(ChatConnection*)> call = std::move(event.Call);
        event.Call = nullptr;
        event.RequestId = 0;
        call(this);
        if (requestId != 0)
            break;
    }
    // Compacting in a nested delivery would shift slots under the outer loop's index and make it
    // skip events.
    if (--m_DeliveryDepth == 0)
        m_Events.erase(std::remove_if(m_Events.begin(), m_Events.end(), [](const ChatEvent& e) { return !e.Call; }),
                       m_Events.end());
}

/*
 * Drives a chat-server connection from one polled Think, and starts and tears down the title,
 * player table, listing, pinging and reporting that depend on it. A title has to be set before
 * Connect is accepted. Chat handlers run inside the connection's pump, so they change state, queue
 * the user's callbacks and set flags instead of closing anything there; Think then acts on the
 * flags and delivers the queue last. Blocking calls loop over Think until their operation has left
 * both the operation list and the queue. The callback depth guards teardown: a disconnect or
 * shutdown asked for inside a callback waits until the depth is back to zero.
 */
#include "code/brantle/net/matchmaking/MatchPeer.h"
#include "code/brantle/net/matchmaking/MatchServiceSettings.h"

#include "code/brantle/net/matchmaking/AvailabilityProbe.h"
#include "code/brantle/net/matchmaking/ChatText.h"
#include "code/brantle/net/matchmaking/MatchPasswordDigest.h"
#include "code/brantle/net/matchmaking/PeerAddressCode.h"
#include "code/brantle/net/matchmaking/Pinger.h"
#include "code/brantle/net/matchmaking/QueryReporter.h"
#include "code/brantle/net/matchmaking/ServerList.h"
#include "code/brantle/net/matchmaking/ServerQueryEngine.h"
#include "code/brantle/net/matchmaking/ServerRecord.h"
#include "engine/kernel/net/XIp4Address.h"
#include "engine/kernel/net/XTcpConnection.h"
#include "engine/runtime/base/ZefSettings.h"
#include "engine/runtime/base/ZefUserSettings.h"
#include "engine/runtime/system/ZefTimer.h"

#include <random>

namespace {
bool MatchPeerIsPrivate(uint32_t address)
{
    // Bytes a.b.c.d, a least significant.
    const uint32_t a = address & 0xFFu, b = address >> 8 & 0xFFu;
    // The second byte bounds the 172 range: 16 to 31 count as private, 32 does not.
    return a == 10 || (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168);
}

// An override is returned as given, without the private-range check. A failed lookup or a public
// host address both give 0, meaning no private address.
uint32_t MatchPeerFindPrivateAddress(const MatchPeerSettings& settings)
{
    if (settings.OverridePrivateAddress)
        return settings.PrivateAddress;
    ZefPtr<XIp4Address> address = XIp4Address::Create();
    const char* host = ZefGetHostName();
    if (address == nullptr || host == nullptr || address->SetString(host) != S_OK)
        return 0;
    return MatchPeerIsPrivate(address->GetAddress()) ? address->GetAddress() : 0;
}

bool MatchPeerIsUniqueId(const std::string& id)
{
    if (id.size() != 19)
        return false;
    for (size_t k = 0; k < id.size(); ++k) {
        const char c = id[k];
        // With 19 characters the separators fall at indices 4, 9 and 14, leaving four groups of
        // four.
        const bool separator = k % 5 == 4;
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (separator ? c != '-' : !alnum)
            return false;
    }
    return true;
}

// The machine's identifier: from the user's settings when it is there and well formed, else made
// once for the program's life (the settings file is the user's to write).
std::string MatchPeerUniqueId(const MatchPeerSettings& settings)
{
    if (MatchPeerIsUniqueId(settings.UniqueId))
        return settings.UniqueId;
    // Shared by every peer in the process, so they agree on one identifier. An identifier from the
    // settings returns earlier and is not kept here.
    static std::string made;
    if (!made.empty())
        return made;
    ZefUserSettings user;
    std::string stored;
    if (ZefReadUserSettings(&user) == S_OK &&
        user.Get("Software\\Meetline\\Meetline 3D\\Registration", "Crypt", &stored) && MatchPeerIsUniqueId(stored)) {
        made = stored;
        return made;
    }
    static const char kLetters[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::random_device device;
    // sizeof counts the terminator: 62 letters make 63, so the last index to pick is 61. The
    // bounds are inclusive.
    std::uniform_int_distribution<int> pick(0, int(sizeof(kLetters)) - 2);
    for (int k = 0; k < 19; ++k)
        made.push_back(k % 5 == 4 ? '-' : kLetters[pick(device)]);
    return made;
}

// Hashes the identifier without its dashes, 16 characters, so the text sent as the full name is
// always 32 hexadecimal digits and not the identifier itself.
std::string MatchPeerRealName(const MatchPeerSettings& settings)
{
    std::string id = MatchPeerUniqueId(settings);
    std::string bare;
    for (char c : id)
        if (c != '-')
            bare.push_back(c);
    char digest[kMatchDigestTextSize];
    MatchPasswordDigest(bare.c_str(), digest);
    return digest;
}

// The size bounds UTF-8 bytes, not characters: a nick field of 64 keeps at most 63 bytes, which is
// fewer characters when some need several bytes.
std::string MatchPeerText(const char16_t* text, size_t size)
{
    if (text == nullptr)
        return {};
    return ChatTextBounded(ChatTextToUtf8(text).c_str(), size);
}
} // namespace

void MatchPeerDefaultSettings(MatchPeerSettings* settings)
{
    *settings = MatchPeerSettings{};
    settings->Clock = &ZefGetTimeMs;
    settings->Sleep = &ZefSleepMilliseconds;
    MatchServiceHost("ChatHost", &settings->ChatHost);
    // The lookup writes a 16-bit port while ChatPort is an int, so it goes through a local that is
    // stored back only when the lookup succeeds.
    uint16_t port = uint16_t(settings->ChatPort);
    if (MatchServicePort("ChatPort", &port))
        settings->ChatPort = port;
    MatchServicePort("PingPort", &settings->PingPort);
}

// Filled with the defaults on first use. Callers get a reference and may change it, but a peer
// takes its copy in Initialise, so a change reaches only peers made afterwards.
MatchPeerSettings& MatchPeerSharedSettings()
{
    static MatchPeerSettings settings = [] {
        MatchPeerSettings defaults;
        MatchPeerDefaultSettings(&defaults);
        return defaults;
    }();
    return settings;
}

// The name depends only on its four inputs, so two sides holding the same title, addresses and
// port arrive at the same channel. The port is 16 bits wide and alters just the low half of the
// value.
std::string MatchPeer::StagingRoomName(const std::string& title, uint32_t publicAddress, uint32_t privateAddress,
                                       uint16_t port)
{
    // Public address first octet most significant, private first octet least significant.
    const uint32_t value = PeerAddressNumber(publicAddress) ^ privateAddress ^ port;
    return "#GSP!" + title + "!M" + PeerEncodeAddress(value, kPeerAlphabetRoom) + "M";
}

MatchPeer* MatchPeer::Initialise(const MatchPeerCallbacks& callbacks)
{
    if (AvailabilityProbe::Status() != kAvailabilityAvailable)
        return nullptr;
    MatchPeer* peer = new MatchPeer();
    peer->m_Settings = MatchPeerSharedSettings();
    peer->m_PrivateAddress = MatchPeerFindPrivateAddress(peer->m_Settings);
    peer->m_Callbacks = callbacks;
    return peer;
}

MatchPeer::~MatchPeer()
{
    // Set before the close so that OnChatDisconnected returns at once instead of queueing an event
    // on a peer that is being destroyed.
    m_Closing = true;
    if (m_Chat != nullptr)
        ChatConnection::Close(m_Chat);
    DestroyListing();
    StopPinging();
    StopReporting();
    if (m_HostRecord != nullptr)
        ServerRecord::Destroy(m_HostRecord);
}

int64_t MatchPeer::Now() const
{
    return m_Settings.Clock != nullptr ? m_Settings.Clock() : ZefGetTimeMs();
}

// Ids run from 0 to INT32_MAX and start again at 0, so they never turn negative. That keeps -1
// free for events without an operation and for "deliver everything" in Think.
int32_t MatchPeer::NextOperationId()
{
    const int32_t id = m_NextOperationId;
    m_NextOperationId = id == INT32_MAX ? 0 : id + 1;
    return id;
}

bool MatchPeer::IsOperationDone(int32_t operationId) const
{
    // An answered operation moves from the list to the queue, so it counts as done only once its
    // callback has been taken from there.
    return !m_Operations.HasId(operationId) && !m_Queue.HasOperation(operationId);
}

void MatchPeer::WaitFor(int32_t operationId)
{
    while (!IsOperationDone(operationId)) {
        // Without a Sleep function the wait spins.
        if (m_Settings.Sleep != nullptr)
            m_Settings.Sleep(1);
        Think(operationId);
    }
    // A shutdown asked for during the wait frees the peer here; callers return at once.
    FinishDeferredShutdown();
}

void MatchPeer::FinishDeferredShutdown()
{
    // Inside a callback the depth is above zero and the peer stays alive for the frames still
    // using it. After a call to this, a caller must not touch any member.
    if (m_DeferredShutdown && m_Depth == 0)
        delete this;
}

const char16_t* MatchPeer::GetNick() const
{
    return m_Connected ? m_NickW.c_str() : nullptr;
}

// Gives the id of the chat login, not the one passed to Connect, and 0 while not connected.
int32_t MatchPeer::GetProfileID() const
{
    return m_Connected && m_Chat != nullptr ? m_Chat->LoginProfileId() : 0;
}

bool MatchPeer::SetTitle(const MatchTitle& title)
{
    // The old title goes first, so a null or empty new title still leaves the peer without one.
    if (HasTitle())
        ClearTitle();
    if (title.Title == nullptr || title.Title[0] == '\0')
        return false;
    m_Title = ChatTextBounded(title.Title, kTitleSize);
    m_ListingGameName = ChatTextBounded(title.ListingGameName != nullptr ? title.ListingGameName : "", kTitleSize);
    m_ListingSecretKey = ChatTextBounded(title.ListingSecretKey != nullptr ? title.ListingSecretKey : "", kTitleSize);
    m_GameVersion = title.GameVersion;
    m_MaxDirectQueries = title.MaxDirectQueries;
    for (int room = 0; room < kMatchRoomKinds; ++room) {
        m_PingRooms[room] = title.PingRooms[room];
        m_CrossPingRooms[room] = title.CrossPingRooms[room];
    }
    // Without a browser the title still serves rooms; a listing then fails at once.
    (void)CreateListing();
    // On a live connection the new title starts with empty rooms and a fresh player table;
    // otherwise OnChatConnected does this later.
    if (m_Connected) {
        ResetRooms();
        if (!StartPlayers()) {
            ClearTitle();
            return false;
        }
    }
    m_ReportKey = ChatTextBounded(title.SecretKey != nullptr ? title.SecretKey : "", kKeySize);
    m_NatNegotiation = title.NatNegotiation;
    StopReporting();
    m_Hosting = false;
    m_Playing = false;
    return true;
}

// Leaves the chat connection open. The title text is emptied near the end, so HasTitle stays true
// while rooms, listing and reporting are taken down.
void MatchPeer::ClearTitle()
{
    if (!HasTitle())
        return;
    m_Hosting = false;
    StopReporting();
    DestroyListing();
    for (int room = 0; room < kMatchRoomKinds; ++room)
        LeaveRoom(room, nullptr);
    StopPlayers();
    m_Title.clear();
    m_ReportKey.clear();
}

// Forgets the rooms locally and sends nothing to the server.
void MatchPeer::ResetRooms()
{
    for (Room& room : m_Rooms)
        room = Room{};
    m_GroupId = 0;
}

bool MatchPeer::StartPlayers()
{
    // Replacing the table frees the old player records, so no MatchPlayer pointer may be kept
    // across this.
    m_Players = std::make_unique<MatchPlayerTable>();
    for (size_t& count : m_RoomCounts)
        count = 0;
    StartPinging();
    return true;
}

void MatchPeer::StopPlayers()
{
    m_Players.reset();
    for (size_t& count : m_RoomCounts)
        count = 0;
    StopPinging();
}

void MatchPeer::Connect(const char16_t* nick, int32_t profileId, MatchNickErrorCallback nickError,
                        MatchConnectCallback callback, void* param, bool blocking)
{
    // Taken before the checks so that a refused connect also has an id to queue its failure under
    // and to wait for.
    const int32_t id = NextOperationId();
    if (m_Connected || m_Connecting || !HasTitle()) {
        QueueConnectFailure(callback, param, id);
        if (blocking)
            WaitFor(id);
        return;
    }
    m_Nick = MatchPeerText(nick, kNickSize);
    // Converted back from the bounded text, so both forms hold the same, possibly shortened, nick.
    m_NickW = ChatTextToUtf16(m_Nick);
    m_Connecting = true;
    m_NickError = nickError;
    m_ProfileId = profileId;
    m_DeferredDisconnect = false;
    PeerOperation* operation = m_Operations.Add(this, kPeerOpConnect, param, id);
    operation->ConnectCallback = callback;
    m_ConnectStarted = Now();

    // The request holds bare pointers, so this local has to live until Open returns.
    const std::string realName = MatchPeerRealName(m_Settings);
    ChatOpenRequest request;
    request.ServerHost = m_Settings.ChatHost.c_str();
    request.Port = m_Settings.ChatPort;
    request.Nick = m_Nick.c_str();
    request.FullName = realName.c_str();
    request.GameName = m_ListingGameName.c_str();
    request.SecretKey = m_ListingSecretKey.c_str();
    ChatGlobalHandlers global;
    global.Disconnected = &OnChatDisconnected;
    global.PrivateMessage = &OnChatPrivateMessage;
    global.Context = this;
    ChatConnectHandlers handlers;
    handlers.NickError = nickError != nullptr ? &OnChatNickError : nullptr;
    handlers.UserNameSupplier = &OnChatUserName;
    handlers.ConnectResult = &OnChatConnected;
    handlers.Context = this;
    m_Chat = ChatConnection::Open(request, global, handlers, false);
    // The failure is queued before the operation is removed because QueueConnect reads it. Outside
    // a callback, Disconnect runs a full Think, so the user's callback can run before Connect
    // returns.
    if (m_Chat == nullptr) {
        QueueConnect(operation, 0, 0);
        m_Operations.Remove(operation);
        m_Connecting = false;
        Disconnect();
    }
    if (blocking)
        WaitFor(id);
}

bool MatchPeer::RetryNick(const char16_t* nick)
{
    if (!m_Connecting || m_Chat == nullptr)
        return false;
    m_Nick = MatchPeerText(nick, kNickSize);
    m_NickW = ChatTextToUtf16(m_Nick);
    return m_Chat->RetryNick(m_Nick.c_str());
}

// Copies the callback and parameter into the queued call, so the operation may be removed straight
// afterwards. Without a callback nothing is queued, and the operation is done as soon as it is
// removed.
void MatchPeer::QueueConnect(PeerOperation* operation, int success, int code)
{
    if (operation->ConnectCallback == nullptr)
        return;
    m_Queue.Add(kPeerConnect, operation->Id,
                [callback = operation->ConnectCallback, param = operation->Param, success, code](MatchPeer* peer) {
                    callback(peer, success, code, param);
                });
}

void MatchPeer::QueueConnectFailure(MatchConnectCallback callback, void* param, int32_t id)
{
    if (callback == nullptr)
        return;
    m_Queue.Add(kPeerConnect, id, [callback, param](MatchPeer* peer) { callback(peer, 0, 0, param); });
}

void MatchPeer::OnChatUserName(ChatConnection* chat, uint32_t address, char16_t userName[128], void* context)
{
    MatchPeer* peer = static_cast<MatchPeer*>(context);
    peer->m_PublicAddress = address;
    // A login's own profile id replaces the one given to Connect before the user name is built
    // from it; 0 keeps the given one.
    if (chat->LoginProfileId() != 0)
        peer->m_ProfileId = chat->LoginProfileId();
    const std::u16string text = ChatTextToUtf16(PeerWriteUserName(address, peer->m_ProfileId));
    // Leaves the last of the 128 units for the terminator.
    const size_t length = std::min<size_t>(text.size(), 127);
    std::copy(text.begin(), text.begin() + std::ptrdiff_t(length), userName);
    userName[length] = u'\0';
}

void MatchPeer::OnChatConnected(ChatConnection* chat, int success, int reason, void* context)
{
    MatchPeer* peer = static_cast<MatchPeer*>(context);
    PeerOperation* operation = peer->m_Operations.FindKind(kPeerOpConnect);
    if (success != 0) {
        // Rooms and players are ready before m_Connected is set.
        peer->ResetRooms();
        if (!peer->StartPlayers())
            success = 0;
    }
    peer->m_Connecting = false;
    peer->m_Connected = success != 0;
    if (success != 0) {
        peer->m_LastKeepAlive = peer->Now();
        // Takes the connection's current nick, which may differ from the one asked for.
        peer->m_Nick = ChatTextBounded(chat->CurrentNick(), kNickSize);
        peer->m_NickW = ChatTextToUtf16(peer->m_Nick);
    } else {
        // The connection cannot be closed from its own handler, so Think does it.
        peer->m_DeferredDisconnect = true;
    }
    if (operation != nullptr) {
        peer->QueueConnect(operation, success, reason);
        peer->m_Operations.Remove(operation);
    }
}

void MatchPeer::OnChatNickError(ChatConnection*, int kind, const char16_t* nick, int count,
                                const char16_t* const* suggestions, void* context)
{
    MatchPeer* peer = static_cast<MatchPeer*>(context);
    PeerOperation* operation = peer->m_Operations.FindKind(kPeerOpConnect);
    if (peer->m_NickError == nullptr)
        return;
    // Delivery happens later, so the nick and suggestions are copied into the queued call.
    std::vector<std::u16string> texts;
    for (int k = 0; k < count; ++k)
        texts.emplace_back(suggestions[k] != nullptr ? suggestions[k] : u"");
    // Queued under the connect's id, so a blocking connect, which delivers only its own
    // operation's calls, still hands the user the nick error to answer.
    peer->m_Queue.Add(kPeerNickError, operation != nullptr ? operation->Id : -1,
                      [callback = peer->m_NickError, param = operation != nullptr ? operation->Param : nullptr, kind,
                       name = std::u16string(nick != nullptr ? nick : u""), texts](MatchPeer* self) {
                          // The pointer array is built at delivery from the call's own copies. It
                          // lasts for that call only, so the user must copy what it keeps.
                          std::vector<const char16_t*> pointers;
                          for (const std::u16string& s : texts)
                              pointers.push_back(s.c_str());
                          callback(self, kind, name.c_str(), int(pointers.size()), pointers.data(), param);
                      });
}

void MatchPeer::OnChatDisconnected(ChatConnection*, const char16_t* reason, void* context)
{
    MatchPeer* peer = static_cast<MatchPeer*>(context);
    if (peer->m_Closing)
        return;
    peer->QueueEvent(kPeerDisconnected, [text = std::u16string(reason != nullptr ? reason : u"")](MatchPeer* self) {
        // The callback is looked up at delivery, not when queued, which lets Shutdown silence an
        // event already waiting.
        if (self->m_Callbacks.Disconnected != nullptr)
            self->m_Callbacks.Disconnected(self, text.c_str(), self->m_Callbacks.Param);
    });
    // The chat connection is inside its own pump here; the next step of Think closes it.
    peer->m_DeferredDisconnect = true;
}

void MatchPeer::QueueEvent(int kind, std::function<void(MatchPeer*)> call)
{
    m_Queue.Add(kind, -1, std::move(call));
}

void MatchPeer::Think(int32_t operationId)
{
    if (m_Connected || m_Connecting) {
        if (m_Chat != nullptr)
            m_Chat->Pump(0);
        // Checked after the pump, so an answer that arrives in this pass still wins. A connect
        // begun at 1000 ms is alive at 61000 and fails from 61001.
        if (m_Connecting && !m_DeferredDisconnect && Now() - m_ConnectStarted > kConnectTimeoutMs) {
            // A server that never welcomes must not hold a blocking connect for ever.
            if (PeerOperation* operation = m_Operations.FindKind(kPeerOpConnect)) {
                QueueConnect(operation, 0, 0);
                m_Operations.Remove(operation);
            }
            m_Connecting = false;
            m_DeferredDisconnect = true;
        }
        // Nothing more is sent once a disconnect is pending.
        if (!m_DeferredDisconnect) {
            if (HasTitle())
                PingStep();
            if (m_Connected && m_Chat != nullptr && Now() - m_LastKeepAlive > kKeepAliveMs) {
                m_Chat->SendLine("PING");
                m_LastKeepAlive = Now();
            }
        }
    }
    if (m_Browser != nullptr)
        m_Browser->Think();
    if (m_QueryEngine != nullptr)
        m_QueryEngine->Think();
    if (m_Reporter != nullptr)
        m_Reporter->Think();
    // Runs before delivery. A Think nested in a callback leaves the flag set for a later pass at
    // depth zero.
    if (m_DeferredDisconnect && m_Depth == 0)
        Disconnect();
    // Comes last so that results queued by the steps above go out in the same pass.
    m_Queue.Deliver(this, operationId, &m_Depth);
}

void MatchPeer::Disconnect()
{
    if (m_Depth > 0) {
        m_DeferredDisconnect = true;
        return;
    }
    if (m_Chat != nullptr) {
        // Covers just the close, so our own disconnect queues no event while a later connection's
        // loss is still reported.
        m_Closing = true;
        ChatConnection::Close(m_Chat);
        m_Chat = nullptr;
        m_Closing = false;
    }
    m_Nick.clear();
    m_NickW.clear();
    m_Connecting = false;
    m_Connected = false;
    // Requests still waiting for an answer are dropped without a callback; results already queued
    // remain for the Think below.
    m_Operations.Clear();
    for (int room = 0; room < kMatchRoomKinds; ++room)
        if (m_Rooms[room].Joining || m_Rooms[room].In)
            LeaveRoomState(room);
    StopPlayers();
    // Cleared before the nested Think, which would otherwise disconnect again without end.
    m_DeferredDisconnect = false;
    Think(-1);
}

void MatchPeer::Shutdown(MatchPeer* peer)
{
    if (peer == nullptr)
        return;
    if (peer->m_Connected || peer->m_Connecting || peer->m_Chat != nullptr) {
        auto disconnected = peer->m_Callbacks.Disconnected;
        // Disconnect delivers queued events through Think, and a disconnected event finds no
        // callback during that time.
        peer->m_Callbacks.Disconnected = nullptr;
        peer->Disconnect();
        peer->m_Callbacks.Disconnected = disconnected;
    }
    peer->ClearTitle();
    // Deleting here would free the queue while it is still delivering the callback that asked for
    // the shutdown.
    if (peer->m_Depth > 0) {
        peer->m_DeferredShutdown = true;
        return;
    }
    delete peer;
}

// True means the pointer is dead and the caller must drop it; false leaves the peer as it was.
bool MatchPeer::ShutdownIfDeferred(MatchPeer* peer)
{
    if (peer == nullptr || !peer->m_DeferredShutdown || peer->m_Depth > 0)
        return false;
    delete peer;
    return true;
}

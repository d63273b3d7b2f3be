/*
 * Connects the lobby to the matchmaking service: connecting, entering rooms, and turning what the
 * service reports into front-end broadcasts and lobby state. The initialise message sets up
 * presence, the probe and the port mapping; Update then polls the probe and, once it has an
 * acceptable answer, creates the peer module and connects. Module events come back through free
 * functions and lambdas that recover the browser from a void pointer and call an On... method. A
 * successful connection joins the title room, and OnJoined picks the Enter... method for the room
 * reached. CleanUp undoes the set-up and is guarded by a flag.
 */
#include "code/brantle/net/game/NetBrowser.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/devtools/NetworkDebugLog.h"
#include "code/brantle/flow/FlowControlService.h"
#include "code/brantle/flow/FrontEndService.h"
#include "code/brantle/flow/GameSetUpValues.h"
#include "code/brantle/net/NetVersion.h"
#include "code/brantle/net/game/NetBrowserSupport.h"
#include "code/brantle/net/game/UPnPPortMapper.h"
#include "code/brantle/net/lobby/PlayerDetectionMessage.h"
#include "code/brantle/net/matchmaking/AvailabilityProbe.h"
#include "code/brantle/net/matchmaking/ChatText.h"
#include "code/brantle/net/matchmaking/MatchPeer.h"
#include "code/brantle/net/matchmaking/MatchServiceSettings.h"
#include "code/brantle/net/matchmaking/PresenceConnection.h"
#include "code/brantle/net/matchmaking/QRKeyNames.h"
#include "code/brantle/net/matchmaking/ServerRecord.h"
#include "code/brantle/net/records/GSRoom.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/runtime/base/ZefSettings.h"
#include "engine/runtime/system/ZefTimer.h"

#include <algorithm>

ZEF_IMPLEMENT_CLASS(NetBrowser, GameBrowserBase)

namespace {

// The order must match the two index constants below, since Initialise registers by position and
// HandleMessage looks the holders up by those constants.
const char* const kNetInterestNames[] = {"GS.FindGames", "GS.SendChat"};
constexpr size_t kNetInterestFindGames = 0;
constexpr size_t kNetInterestSendChat = 1;
constexpr size_t kNetInterestCount = sizeof kNetInterestNames / sizeof kNetInterestNames[0];

// An automatic join, once begun, is never begun again in this process.
bool gNetJoiningAutoStartGame = false;

// OnDisconnected asks this before touching any menu. With no flow service the answer is false, so
// the disconnect is then handled as a lobby one.
bool NetBrowserFlowInGame()
{
    const FlowControlService* flow = FlowControlService::GetInstance();
    return flow != nullptr && flow->GetState() == kFlowInGame;
}

// Turns a join result into a text key. A result without a case of its own still gets a text, so
// OnJoined has something to show for any failure.
const char* NetJoinResultText(int result)
{
    switch (result) {
    case kMatchJoinFull:
        return "GS.Error.FullRoom";
    case kMatchJoinInviteOnly:
        return "GS.Error.InviteOnlyRoom";
    case kMatchJoinBanned:
        return "GS.Error.BannedFromRoom";
    case kMatchJoinBadPassword:
        return "GS.Error.Password";
    case kMatchJoinAlreadyIn:
        return "GS.Error.AlreadyInRoom";
    case kMatchJoinNoTitle:
        return "GS.Error.NoTitleSet";
    case kMatchJoinNotConnected:
        return "GS.Error.NoConnection";
    case kMatchJoinFailed:
        return "GS.Error.JoinFailed";
    default:
        return "GS.Error.Unknown";
    }
}

// The peer module's callbacks: the parameter is the browser.
NetBrowser* NetBrowserOf(void* param)
{
    // A cast from void* adjusts nothing, so whoever registers a callback must pass a pointer of
    // type NetBrowser*, not one to the base class. InitialisePeer, ConnectPeer and the join call
    // all pass this from a NetBrowser method.
    return static_cast<NetBrowser*>(param);
}

void NetPeerDisconnected(MatchPeer*, const char16_t* reason, void* param)
{
    NetBrowserOf(param)->OnDisconnected(NetBrowserText(reason));
}

void NetPeerRoomMessage(MatchPeer*, int roomKind, const char16_t* nick, const char16_t* text, int type, void* param)
{
    NetBrowserOf(param)->OnRoomMessage(roomKind, NetBrowserText(nick), NetBrowserText(text), type);
}

void NetPeerPrivateMessage(MatchPeer*, const char16_t* nick, const char16_t* text, int, void* param)
{
    NetBrowserOf(param)->OnPrivateMessage(NetBrowserText(nick), NetBrowserText(text));
}

void NetPeerConnected(MatchPeer*, int success, int failureCode, void* param)
{
    NetBrowserOf(param)->OnConnected(success != 0, failureCode);
}

void NetPeerUtm(MatchPeer*, const char16_t* nick, const char16_t* command, const char16_t* parameters, void* param)
{
    // The converted command and parameters are temporaries that last until OnUTM returns, which is
    // long enough for the c_str pointers passed to it.
    const std::string sender = NetBrowserText(nick);
    (void)NetBrowserOf(param)->OnUTM(NetBrowserText(command).c_str(), NetBrowserText(parameters).c_str(),
                                     sender.c_str());
}

void NetPeerStringOr(const char16_t* text, std::string* out, const std::string** pointer)
{
    *out = NetBrowserText(text);
    *pointer = text != nullptr ? out : nullptr;
}

// Builds the table that InitialisePeer hands to the module. None of the lambdas captures anything;
// the browser reaches them through Param, so it must outlive the module, which CleanUp ensures by
// shutting the module down first.
MatchPeerCallbacks NetPeerCallbacks(NetBrowser* browser)
{
    MatchPeerCallbacks c;
    c.Disconnected = &NetPeerDisconnected;
    c.RoomMessage = &NetPeerRoomMessage;
    c.PrivateMessage = &NetPeerPrivateMessage;
    // Room and player UTMs end in the same OnUTM call. The room number is dropped here, so the
    // handler cannot tell by which way a command came.
    c.RoomUTM = [](MatchPeer* peer, int, const char16_t* nick, const char16_t* command, const char16_t* parameters, int,
                   void* param) { NetPeerUtm(peer, nick, command, parameters, param); };
    c.PlayerUTM = [](MatchPeer* peer, const char16_t* nick, const char16_t* command, const char16_t* parameters, int,
                     void* param) { NetPeerUtm(peer, nick, command, parameters, param); };
    c.PlayerJoined = [](MatchPeer*, int room, const char16_t* nick, void* param) {
        NetBrowserOf(param)->OnPlayerJoined(room, NetBrowserText(nick));
    };
    c.PlayerLeft = [](MatchPeer*, int room, const char16_t* nick, const char16_t*, void* param) {
        NetBrowserOf(param)->OnPlayerLeft(room, NetBrowserText(nick));
    };
    c.Kicked = [](MatchPeer*, int room, const char16_t*, const char16_t* reason, void* param) {
        NetBrowserOf(param)->OnKicked(room, NetBrowserText(reason));
    };
    c.PlayerFlagsChanged = [](MatchPeer*, int room, const char16_t* nick, int, int flags, void* param) {
        NetBrowserOf(param)->OnPlayerFlagsChanged(room, NetBrowserText(nick), flags);
    };
    c.RoomKeyChanged = [](MatchPeer*, int room, const char16_t* nick, const char16_t* key, const char16_t* value,
                          void* param) {
        // OnRoomKeyChanged has to tell a missing value from an empty one: null text gives a null
        // pointer, while "" gives a pointer to an empty string. The string is a local of this
        // lambda, so the pointer is good for the length of the call.
        std::string text;
        const std::string* pointer = nullptr;
        NetPeerStringOr(value, &text, &pointer);
        NetBrowserOf(param)->OnRoomKeyChanged(room, NetBrowserText(nick), NetBrowserText(key), pointer);
    };
    c.ReportServerKey = [](MatchPeer*, int key, QRBuffer* out, void* param) {
        NetBrowserOf(param)->ReportServerKey(key, out);
    };
    c.ReportPlayerKey = [](MatchPeer*, int key, int, QRBuffer* out, void* param) {
        NetBrowserOf(param)->ReportPlayerKey(key, out);
    };
    c.ReportTeamKey = [](MatchPeer*, int key, int, QRBuffer* out, void* param) {
        NetBrowserOf(param)->ReportTeamKey(key, out);
    };
    c.ReportKeyList = [](MatchPeer*, int kind, QRKeyBuffer* keys, void* param) {
        NetBrowserOf(param)->ReportKeyList(kind, keys);
    };
    c.ReportCount = [](MatchPeer*, int kind, void* param) { return NetBrowserOf(param)->ReportCount(kind); };
    c.ReportAddError = [](MatchPeer*, int code, const char16_t*, void* param) {
        NetBrowserOf(param)->ReportAddError(code);
    };
    c.Param = browser;
    return c;
}

void NetPeerNickError(MatchPeer*, int kind, const char16_t*, int, const char16_t* const*, void* param)
{
    NetBrowserOf(param)->OnNickError(kind);
}

} // namespace

void NetBrowserDefaultSettings(NetBrowserSettings* settings)
{
    *settings = NetBrowserSettings{};
    // Runs after the reset to the struct's defaults, so the settings table wins over them. A
    // MotdAddress that is not set leaves the default empty, which turns the message of the day
    // off.
    MatchServiceText("SecretKey", &settings->SecretKey);
    if (const char* address = ZefGetSettingText("Matchmaking.MotdAddress"))
        settings->MotdAddress = address;
}

NetBrowserSettings& NetBrowserSharedSettings()
{
    // Filled once, on the first call. Callers get a reference to the one object, so a change made
    // through it is seen by later readers, for instance by the next Now().
    static NetBrowserSettings settings = [] {
        NetBrowserSettings defaults;
        NetBrowserDefaultSettings(&defaults);
        return defaults;
    }();
    return settings;
}

bool NetBrowser::HasAutoJoinStarted()
{
    // The flag belongs to the process and not to a browser, so it survives the lobby being closed
    // and opened again.
    return gNetJoiningAutoStartGame;
}

void NetBrowser::ResetAutoJoinStarted()
{
    gNetJoiningAutoStartGame = false;
}

void NetBrowser::MarkAutoJoinStarted()
{
    gNetJoiningAutoStartGame = true;
}

void NetBrowser::JoinedCallback(MatchPeer*, int success, int result, int roomKind, void* param)
{
    NetBrowserOf(param)->OnJoined(success != 0, result, roomKind);
}

void NetBrowser::ServerRecordDeleter::operator()(ServerRecord* record) const
{
    // Lets the map of listed servers own its records while the header merely declares
    // ServerRecord; the record type is needed here and not there.
    ServerRecord::Destroy(record);
}

// Defined here because the header holds unique_ptr members to types it only forward-declares, and
// both constructor and destructor need those types complete.
NetBrowser::NetBrowser() = default;

NetBrowser::~NetBrowser()
{
    // Does nothing after a clean-up message, and nothing for a browser that was never initialised,
    // since m_NetCleanedUp starts out true.
    CleanUp();
}

uint32_t NetBrowser::Now() const
{
    const NetBrowserSettings& settings = NetBrowserSharedSettings();
    // The cut to 32 bits makes the time wrap after about 49.7 days. Compare such times by the sign
    // of their difference, as Update does, and never with a plain less-than.
    return uint32_t(settings.Clock != nullptr ? settings.Clock() : ZefGetTimeMs());
}

void NetBrowser::Initialise()
{
    // Cleared before anything is acquired, so that CleanUp will release whatever the steps below
    // manage to set up.
    m_NetCleanedUp = false;
    // Sized before the loop because each registration is given the address of its own element.
    m_NetInterests.resize(kNetInterestCount);
    for (size_t i = 0; i < kNetInterestCount; ++i)
        (void)ZNRegisterInterest(this, kNetInterestNames[i], &m_NetInterests[i]);
    m_Peer = nullptr;
    ForgetChatLine();
    SetUpSetInt("Game.Scope", 2);
    SetUpSetText("ZNNET.ScopeBadge", "FE.I.Meetline");
    SetBusy(true);
    if (PresenceConnection::Initialise(&m_Presence, kPresenceProductId) != kPresenceNoError) {
        // The lobby goes on without presence.
        SetBusy(false);
        // The error is queued here, and the FE.ShowQueuedErrors broadcast further down follows it.
        // The rest of the set-up runs either way.
        FrontEndService::QueueUserError("GS.Error.Connection");
    }
    (void)PresenceConnection::SetCallback(
        m_Presence, 0,
        [](PresenceConnection*, const void* argument, void* param) {
            // A missing report becomes code 0, which OnPresenceError shows as the unknown error.
            const auto* report = static_cast<const PresenceErrorReport*>(argument);
            NetBrowserOf(param)->OnPresenceError(report != nullptr ? report->ErrorCode : 0);
        },
        this);
    SetUpSetText("GS.RoomsPropertyFilter", "");
    m_PeerStarted = false;
    m_ReportKeyIds.clear();
    m_ReportKeyNames.clear();
    m_NextRefreshTime = 0;
    m_AutoJoinDeadline = 0;
    m_Publishing = false;
    m_MotdNoVersion = m_MotdEnglish = false;
    m_LobbyState = kNoRoom;
    SetUpBroadcastPlain("FE.ShowQueuedErrors");
    SetBusy(false);
    // A copy, taken before the peer module exists. SetTitle reads this member, so a later change
    // to the shared settings has no effect until the browser is initialised again.
    m_SecretKey = NetBrowserSharedSettings().SecretKey;
    // This starts the probe without waiting for it. While m_Availability stays unknown, Update
    // polls for the answer and holds the peer module back.
    AvailabilityProbe::Start(ChatTextToUtf16(kGameName).c_str());
    m_Availability = kAvailabilityUnknown;
    RegisterReportKeys();
    m_Http = std::make_unique<ZefHttpClient>(NetBrowserSharedSettings().Clock);
    OpenPortMapping();
}

void NetBrowser::OpenPortMapping()
{
    const AppData* app = ZNPeekAppData();
    const NetBrowserSettings& settings = NetBrowserSharedSettings();
    // Forwarding runs when the settings force it or the application data asks for it; without
    // application data, the forced setting alone decides.
    if (!settings.ForcePortForwarding && (app == nullptr || !app->PortForwarding))
        return;
    m_PortMapper = std::make_unique<UPnPPortMapper>(settings.PortMapping);
    // A failed Open skips AddMapping, and either failure drops the mapper. A null m_PortMapper
    // therefore means no mapping, and Update and ClosePortMapping both test for it.
    if (m_PortMapper->Open() != S_OK || m_PortMapper->AddMapping(kPortMappingName, UPnPPortMapper::kProtocolTcp,
                                                                 kForwardedPort, kForwardedPort) != S_OK) {
        NetBrowserLog("UPnP: no port mapping, play goes on without one\r\n");
        m_PortMapper.reset();
    }
}

void NetBrowser::ClosePortMapping()
{
    if (!m_PortMapper)
        return;
    (void)m_PortMapper->RemoveMapping(UPnPPortMapper::kProtocolTcp, kForwardedPort); // S_FALSE: never mapped
    // The mapping is removed before this, while the mapper is still open.
    m_PortMapper->Close();
    m_PortMapper.reset();
}

void NetBrowser::CleanUp()
{
    if (m_NetCleanedUp)
        return;
    // Set before the work begins, so a CleanUp reached again from one of the steps below returns
    // at once instead of releasing things twice.
    m_NetCleanedUp = true;
    SetBusy(true);
    ClosePortMapping();
    if (m_Peer != nullptr)
        MatchPeer::Shutdown(m_Peer);
    // Update and most of the methods here test m_Peer for null, so it must not keep pointing at a
    // module that has been shut down.
    m_Peer = nullptr;
    m_PeerStarted = false;
    // Writes the profile cache.
    PresenceConnection::Destroy(&m_Presence);
    m_ReportKeyIds.clear();
    m_ReportKeyNames.clear();
    ClearReportKeys();
    DropListedServers();
    m_NetInterests.clear();
    m_Http.reset();
    SetBusy(false);
}

ZefResult NetBrowser::HandleMessage(TaskMessage* message)
{
    if (message == nullptr)
        return E_POINTER;
    if (message->GetId() == kMsgInitialise) {
        // On start the base goes first, and its failure stops this class from setting anything up.
        // On clean-up the order is reversed: this class lets go of its parts before the base
        // handles the message.
        if (GameBrowserBase::HandleMessage(message) != S_OK)
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (message->GetId() == kMsgCleanUp) {
        CleanUp();
        return GameBrowserBase::HandleMessage(message);
    }
    // CleanUp empties the vector, so this test also keeps a late message from indexing holders
    // that are gone.
    if (m_NetInterests.size() == kNetInterestCount) {
        if (ZNIsInterestMessage(message, m_NetInterests[kNetInterestFindGames])) {
            (void)RefreshGames();
            return S_OK;
        }
        // Unlike the game search, which is answered here and ends, a chat line goes on to the base
        // after it has been sent.
        if (ZNIsInterestMessage(message, m_NetInterests[kNetInterestSendChat])) {
            // The service hands the same line to SendChat; the duplicate filter drops the echo.
            const auto* line = ZefMessageAs<PlayerDetectionMessage>(message);
            if (line != nullptr && m_Peer != nullptr && m_Peer->IsConnected()) {
                // Texts[2] is the line itself and Texts[1] the recipient. A null line is sent as
                // empty text, but a private line without a recipient is not sent at all.
                const std::u16string text = ChatTextToUtf16(line->Texts[2] != nullptr ? line->Texts[2] : "");
                if (line->Number == kChatRoom)
                    m_Peer->MessageRoom(NetBrowserRoomOr(m_LobbyState), text.c_str(), 0);
                else if (line->Number == kChatPrivate && line->Texts[1] != nullptr && line->Texts[1][0] != '\0')
                    m_Peer->MessagePlayer(ChatTextToUtf16(line->Texts[1]).c_str(), text.c_str(), 0);
            }
        }
    }
    return GameBrowserBase::HandleMessage(message);
}

// The lobby's heartbeat. Presence and peer callbacks arrive inside the calls at the top, so the
// steps after them must allow for a lobby that was closed a moment ago.
int32_t NetBrowser::Update(uint32_t timeMs)
{
    (void)GameBrowserBase::Update(timeMs);
    if (m_Presence != nullptr)
        (void)PresenceConnection::Process(m_Presence);
    if (m_Peer != nullptr) {
        // A callback may close the lobby (and shut the module down) while the module thinks.
        MatchPeer* peer = m_Peer;
        peer->Think();
        // The comparison with the local copy matters: if a callback has already put another module
        // in m_Peer, that one must stay.
        if (MatchPeer::ShutdownIfDeferred(peer) && m_Peer == peer)
            m_Peer = nullptr;
    }
    // After a clean-up inside Think the HTTP client and the port mapper are gone, so nothing below
    // may run.
    if (m_NetCleanedUp)
        return kUpdateMs;
    ThinkHttp();
    if (m_PortMapper && !m_PortMapper->Think()) {
        NetBrowserLog("UPnP: no port mapping, play goes on without one\r\n");
        m_PortMapper.reset();
    }
    if (!m_PeerStarted) {
        // One step per update: an answer polled now is acted on in the next update. m_PeerStarted
        // then keeps the module from being created and connected again.
        if (m_Availability == kAvailabilityUnknown) {
            m_Availability = AvailabilityProbe::Poll();
        } else if (m_Availability == kAvailabilityUnavailable ||
                   m_Availability == kAvailabilityTemporarilyUnavailable) {
            SetUpBroadcastText("FE.ShowError", "GS.Error.Connection");
        } else {
            InitialisePeer();
            (void)BeginConnect();
            m_PeerStarted = true;
        }
    }
    const uint32_t now = Now();
    // The signed difference survives the wrap of the clock. With a refresh due at 0xFFFFFF00 and
    // now at 0x00000100, the difference is -512, so the refresh is due although now is the smaller
    // number.
    if (m_LobbyState == kTitleRoom && int32_t(m_NextRefreshTime - now) < 0) {
        (void)RefreshGames();
        m_NextRefreshTime = now + kRefreshMs;
    }
    // 0 stands for no deadline. It is cleared before the messages go out, so the quit is requested
    // once and not on each later update.
    if (m_AutoJoinDeadline != 0 && int32_t(now - m_AutoJoinDeadline) > 0) {
        // The game an automatic join waits for never came (or left the list): the program quits.
        m_AutoJoinDeadline = 0;
        SetUpBroadcastPlain("ZNMsg.KillAllPopUp");
        NetBrowserLog("Showing GS.Error.JoinFailed\r\n");
        SetUpBroadcastText("FE.ShowInfo", "GS.Error.JoinFailed");
        QuitProgramSoon();
    }
    return kUpdateMs;
}

ZefResult NetBrowser::OnClientShutdownComplete()
{
    // S_FALSE from the base ends the busy state and is passed on; any other answer leaves the
    // lobby busy and is reported as S_OK.
    if (GameBrowserBase::OnClientShutdownComplete() == S_FALSE) {
        SetBusy(false);
        return S_FALSE;
    }
    SetBusy(true);
    return S_OK;
}

void NetBrowser::InitialisePeer()
{
    const MatchPeerCallbacks callbacks = NetPeerCallbacks(this);
    // A second start replaces the first module.
    if (m_Peer != nullptr)
        MatchPeer::Shutdown(m_Peer);
    // The title is set at once and its result ignored here, because ConnectPeer sets it again
    // before it connects.
    m_Peer = MatchPeer::Initialise(callbacks);
    (void)SetTitle();
}

// Game and listing share one name and one key. A missing module counts as a failure too, so the
// caller gets 1 and the player an error.
int32_t NetBrowser::SetTitle()
{
    const std::string version = std::to_string(g_uBuildVersion);
    MatchTitle title;
    title.Title = kGameName;
    title.SecretKey = m_SecretKey.c_str();
    title.ListingGameName = kGameName;
    title.ListingSecretKey = m_SecretKey.c_str();
    title.GameVersion = int32_t(g_uBuildVersion);
    title.MaxDirectQueries = kMaxUpdates;
    title.NatNegotiation = true;
    for (int room = 0; room < kMatchRoomKinds; ++room)
        title.PingRooms[room] = title.CrossPingRooms[room] = true;
    if (m_Peer == nullptr || !m_Peer->SetTitle(title)) {
        SetUpBroadcastText("FE.ShowError", "GS.Error.SetTitleFail");
        return 1;
    }
    return 0;
}

void NetBrowser::ShowTip()
{
    // Hosting wins when both automatic modes are set; with neither there is no tip.
    const char* tip = m_AutoStart.m_bHost ? "GS.Tip.Hosting" : m_AutoStart.m_bJoin ? "GS.Tip.Joining" : nullptr;
    if (tip == nullptr)
        return;
    NetBrowserLog(std::string("Showing info: ") + tip + "\r\n");
    SetUpBroadcastText("FE.ShowInfo", tip);
}

ZefResult NetBrowser::BeginConnect()
{
    SetBusy(true);
    if (SetUpText("GS.Login.Command").empty())
        SetUpBroadcastPlain("FE.PopMenu");
    ShowTip();
    if (m_Peer != nullptr && m_Peer->IsConnected())
        return S_OK;
    // The nick goes out with underscores for spaces, so "Red Fox" becomes "Red_Fox". It has to be
    // stored before ConnectPeer, which reads m_LocalNick.
    std::string nick = m_LocalNick;
    std::replace(nick.begin(), nick.end(), ' ', '_');
    SetLocalNick(nick.c_str());
    ConnectPeer();
    return S_OK;
}

void NetBrowser::ConnectPeer()
{
    (void)SetTitle();
    if (m_Peer == nullptr)
        return;
    // The outcome arrives later, in OnConnected or, for a refused nick, in OnNickError.
    m_Peer->Connect(ChatTextToUtf16(m_LocalNick).c_str(), 0, &NetPeerNickError, &NetPeerConnected, this, false);
}

void NetBrowser::OnConnected(bool success, int failureCode)
{
    if (!success) {
        static const char* const kTexts[] = {"GS.Error.Connection", "GS.Error.InvalidNick", "GS.Error.InvalidLogin"};
        // Codes 0 to 2 index the table. Any other code skips the text, but the browser is still
        // left.
        if (failureCode >= 0 && failureCode < 3)
            SetUpBroadcastText("FE.ShowError", kTexts[failureCode]);
        SetBusy(false);
        SetUpBroadcastPlain("GS.LeaveBrowser");
        return;
    }
    // Read back from the module instead of taken from m_LocalNick, so the set-up holds the nick
    // the connection really uses.
    const std::string nick = NetBrowserText(m_Peer != nullptr ? m_Peer->GetNick() : nullptr);
    SetUpSetText("GS.Login.Nick", nick.c_str());
    m_Progress = kConnected;
    const std::string publicIp = NetBrowserDotted(m_Peer != nullptr ? m_Peer->GetPublicIP() : 0);
    const std::string privateIp = NetBrowserDotted(m_Peer != nullptr ? m_Peer->GetPrivateIP() : 0);
    // The same two addresses are stored under the player's keys and under the game's keys.
    for (int32_t kind : {kLocalPlayerKeys, kGameKeys}) {
        (void)SetStringKey(kind, "publicip", publicIp.c_str());
        (void)SetStringKey(kind, "privateip", privateIp.c_str());
    }
    (void)SetIntKey(kLocalPlayerKeys, "profileid", m_Peer != nullptr ? m_Peer->GetProfileID() : 0);
    SetUpSetText("Game.hostname", m_LocalNick.c_str());
    SetUpBroadcastPlain("ZNMsg.KillAllPopUp");
    SetUpBroadcastText("FE.ChangeMenu", "ZNNET.MainMenu");
    ShowTip();
    // The lobby state does not change here; it becomes the title room in EnterTitleRoom, once the
    // join has completed.
    if (m_Peer != nullptr)
        m_Peer->JoinTitleRoom(nullptr, &NetBrowser::JoinedCallback, this, false);
    RequestMotd();
}

void NetBrowser::OnNickError(int kind)
{
    const char* text = "";
    switch (kind) {
    case 0:
        text = "GS.Error.DuplicateNick";
        break;
    case 1:
        text = "GS.Error.InvalidNick";
        break;
    case 3:
        text = "GS.Error.NoUniqueNick";
        break;
    case 4:
        text = "GS.Error.InvalidUniqueNick";
        break;
    default:
        break;
    }
    // The pop-ups are cleared before the error is broadcast, so that the clearing does not come
    // after the message it makes room for.
    SetUpBroadcastPlain("GS.LeaveBrowser");
    SetUpBroadcastPlain("ZNMsg.KillAllPopUp");
    SetUpBroadcastText("FE.ShowError", text);
    SetBusy(false);
}

void NetBrowser::OnJoined(bool success, int result, int roomKind)
{
    if (success) {
        SetUpBroadcastPlain("Chat.Clear");
        // The handler is chosen by the room the module reports, not by the one last asked for.
        if (roomKind == kTitleRoom)
            EnterTitleRoom();
        else if (roomKind == kGroupRoom)
            EnterGroupRoom();
        else if (roomKind == kStagingRoom)
            EnterStagingRoom();
        return;
    }
    const char* text = NetJoinResultText(result);
    // A wrong password leaves before the general handling: no error text is shown, and an
    // automatic join does not quit over it. The typed password is emptied and the current game, if
    // there is one, is marked as needing one.
    if (result == kMatchJoinBadPassword) {
        SetUpSetText("ZNNET.Value.Password", "");
        if (m_CurrentGame)
            (void)m_CurrentGame->SetKey("password", "1");
        m_JoinPreviewedRequest = true;
        return;
    }
    // A missing title is set again on the spot, but the join itself is not repeated. The failure
    // is reported below whether or not that worked.
    if (result == kMatchJoinNoTitle && SetTitle() != 0) {
        SetUpBroadcastPlain("ZNMsg.KillAllPopUp");
        SetUpBroadcastPlain("FE.PreviousMenu");
    }
    SetBusy(false);
    SetUpBroadcastPlain("ZNMsg.KillAllPopUp");
    // An automatic start has no menu to fall back to here: it shows the reason as information and
    // quits, where an ordinary session gets an error and goes on.
    if (m_AutoStart.m_bJoin || m_AutoStart.m_bHost) {
        SetUpBroadcastText("FE.ShowInfo", text);
        NetBrowserLog(std::string("Quitting because AutoStart: ") + text + "\r\n");
        QuitProgramSoon();
        return;
    }
    SetUpBroadcastText("FE.ShowError", text);
}

void NetBrowser::EnterTitleRoom()
{
    // Set before the refresh and the player list, so that both already find the new room as the
    // current one.
    m_LobbyState = kTitleRoom;
    (void)RefreshGames();
    ListRoomPlayers(true);
    SetUpSetText("GS.CurrentRoomName", "");
    if (m_AutoStart.m_bHost) {
        SetUpBroadcastPlain("ZNMsg.KillAllPopUp");
        SetUpBroadcastText("FE.ChangeMenu", "ZNNET.HostGame");
        SetBusy(false);
    }
}

void NetBrowser::EnterGroupRoom()
{
    // The group room is also where a player lands after a game, and m_Progress tells how it ended.
    // A guest who left or a host who cancelled may still be in the staging room and leaves it
    // here; a kicked player gets a queued error instead.
    if (m_Progress == kLeftAsGuest || m_Progress == kCancelledHosted) {
        if (m_Peer != nullptr && m_Peer->InRoom(kStagingRoom))
            m_Peer->LeaveRoom(kStagingRoom, u"Joined group room");
        SetUpBroadcastPlain("ZNMsg.KillAllPopUp");
        SetUpBroadcastText("FE.ChangeMenu", "GS.NetGames");
    } else if (m_Progress == kKicked) {
        SetUpBroadcastPlain("ZNMsg.KillAllPopUp");
        FrontEndService::QueueUserError("GS.Error.KickedFromGame");
        SetUpBroadcastText("FE.ChangeMenu", "GS.NetGames");
    }
    if (m_AutoStart.m_bHost) {
        NetBrowserLog("Showing info: Text.GS.CreatingGame\r\n");
        SetUpBroadcastPlain("ZNMsg.KillAllPopUp");
        SetUpBroadcastText("FE.ShowInfo", "Text.GS.CreatingGame");
        // The name has to be in the set-up before HostGame runs. This branch neither changes
        // m_LobbyState nor fetches the game list.
        SetUpSetText("Game.hostname", m_AutoStart.m_sGameName.c_str());
        (void)HostGame();
    } else {
        // An automatic join differs from an ordinary entry just by this message; both go on to
        // fetch the games and list the players.
        if (m_AutoStart.m_bJoin) {
            NetBrowserLog("Showing info: Text.GS.FindingGame\r\n");
            SetUpBroadcastPlain("ZNMsg.KillAllPopUp");
            SetUpBroadcastText("FE.ShowInfo", "Text.GS.FindingGame");
        }
        SetUpSetText("GS.CurrentRoomName", "");
        m_LobbyState = kGroupRoom;
        (void)RefreshGames();
        ListRoomPlayers(true);
    }
    SetUpBroadcastText("FE.PopulateTable", "ChatMessages");
}

void NetBrowser::OnDisconnected(const std::string& reason)
{
    // During a game, losing the lobby connection must not throw the player back to the main menu,
    // so nothing is changed or shown.
    if (NetBrowserFlowInGame())
        return;
    ZN_NET_LOG_STRING("NetBrowser::DisconnectedCallback()", reason.c_str(), true);
    SetUpBroadcastPlain("GS.LeaveBrowser");
    FrontEndService::QueueUserError("GS.Error.Connection");
    SetUpBroadcastPlain("ZNMsg.KillAllPopUp");
    SetUpBroadcastText("FE.ChangeMenu", "ZNFE.MainMenu");
}

void NetBrowser::OnPresenceError(int errorCode)
{
    // Code 5 is reported as a connection error, and any other code, including the 0 of a missing
    // report, as unknown.
    SetUpBroadcastText("FE.ShowError", errorCode == 5 ? "GS.Error.Connection" : "GS.Error.Unknown");
    SetBusy(false);
}

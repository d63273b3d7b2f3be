/*
 * Runs the LAN lobby over UDP: messages from the rest of the game become key and value datagrams,
 * and datagrams that arrive become posted messages. HandleMessage drives the sending side. Update
 * drives the receiving side through ReceiveOne, which notes the sender in m_ReplyAddress before it
 * dispatches, so the receiving handlers are valid only for the datagram at hand. Joining a hosted
 * game is a request with a fresh key, answered with a token that a later kick must repeat. The
 * ports are opened at initialisation, and nothing can be sent before that.
 */
#include "code/brantle/net/game/PlayerDetectionService.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/flow/FlowControlService.h"
#include "code/brantle/flow/FrontEndService.h"
#include "code/brantle/flow/GameSetUpValues.h"
#include "code/brantle/net/NetVersion.h"
#include "code/brantle/net/game/ZNNetGameService.h"
#include "code/brantle/net/lobby/GameBrowser.h"
#include "code/brantle/net/lobby/LobbyKeyValues.h"
#include "code/brantle/net/lobby/PlayerDetectionMessage.h"
#include "code/brantle/net/records/GSPropertyList.h"
#include "code/brantle/net/records/NetworkGame.h"
#include "code/brantle/net/records/Player.h"
#include "engine/kernel/net/XTcpConnection.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/system/ZefTimer.h"

#include <algorithm>
#include <cstdio>
#include <random>

ZEF_IMPLEMENT_CLASS(PlayerDetectionService, Service)

namespace {

// The chat kind of a line without its sender's name.
constexpr int32_t kAnonymousChat = 3;

std::string s_DetectionBroadcastAddress;
// Kept apart from the vector because an empty list set on purpose differs from no list at all:
// only without a set list is the machine asked for its addresses.
bool s_DetectionLocalAddressesSet = false;
std::vector<std::string> s_DetectionLocalAddresses;

// The position of a name is its case number in HandleMessage and its index in m_Interests, so
// names and cases must move together. The position also decides when a message is taken: indexes 0
// to 4 are handled during a game too, those from 5 on are not.
const char* const kDetectionInterestNames[] = {
    "GS.ClosePlayerDetection", "GS.EnablePing",   "GS.PublishGame",   "Net.BeginGame",
    "GS.FindPlayers",          "GS.SendChat",     "GS.AnnounceEntry", "GS.RequestEntry",
    "GS.ReAnnounceEntry",      "GS.AnnounceExit", "GS.AnnounceGame",  "GS.KickLanPlayer",
    "GS.ReportProperty",       "GS.FindGames",    "GS.CancelGame",    "GS.ValidateNick",
    "GS.ValidatePassword",     "GS.SendUTM",      "GS.BroadcastUTM",  "GS.BroadcastNoLoopbackUTM",
};
constexpr size_t kDetectionInterestCount = sizeof kDetectionInterestNames / sizeof kDetectionInterestNames[0];
// The messages from "GS.SendChat" on are taken only while no game runs.
constexpr size_t kDetectionFirstLobbyOnly = 5;

void DetectionInfo(const std::string& line)
{
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << line.c_str();
}

// Cut to 32 bits, the clock wraps after about 49.7 days, so its times are compared through
// DetectionIsTimeAtOrPast and not with a plain less-than.
uint32_t DetectionNow()
{
    return uint32_t(ZefGetTimeMs());
}

// Compares across the wrap by reading the difference as signed. Now 5 and time 0xFFFFFFFB give 10,
// so the time is past; now 100 and time 150 give -50, so it is still to come. This holds while the
// two are less than about 24.8 days apart.
bool DetectionIsTimeAtOrPast(uint32_t now, uint32_t time)
{
    return int32_t(now - time) >= 0;
}

// Not the opposite of DetectionFlowInFrontEnd: in a state that is neither the game nor the main
// menu both are false. Without a flow this one is false and the other true.
bool DetectionFlowInGame()
{
    const FlowControlService* flow = FlowControlService::GetInstance();
    return flow != nullptr && flow->GetState() == kFlowInGame;
}

// Without a flow (tools, tests) the lobby counts as shown.
bool DetectionFlowInFrontEnd()
{
    const FlowControlService* flow = FlowControlService::GetInstance();
    return flow == nullptr || flow->GetState() == kFlowMainMenu;
}

// A missing value and an empty one both read as empty. The result is a copy, so it stays valid
// when the data value changes.
std::string DetectionText(const char* name)
{
    const char* text = nullptr;
    return ZefSucceeded(ZNGetDataString(name, &text)) && text != nullptr ? std::string(text) : std::string();
}

// A value nobody can guess, for the keys and tokens of an entry into a hosted game.
std::string DetectionToken()
{
    std::random_device entropy;
    // Four numbers of eight hexadecimal digits make 32 characters, and the closing zero makes 33.
    char text[33];
    std::snprintf(text, sizeof text, "%08x%08x%08x%08x", unsigned(entropy()), unsigned(entropy()), unsigned(entropy()),
                  unsigned(entropy()));
    return text;
}

std::string DetectionValue(std::string_view message, const char* key)
{
    std::string value;
    (void)FindKeyValue(message, key, &value); // a missing key reads as empty
    return value;
}

int32_t DetectionInt(std::string_view message, const char* key, int32_t fallback)
{
    (void)FindKeyInt(message, key, &fallback); // a missing key keeps the fallback
    return fallback;
}

// A missing value, or one of another class, gives null, and the class test is what makes the cast
// below valid. The list is looked up anew on every call and is not held by the service.
PlayerList* DetectionPlayers()
{
    XContainer* record = nullptr;
    if (ZefFailed(ZNGetDataContainer("GS.PlayerList", &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&PlayerList::sClass))
        return nullptr;
    return static_cast<PlayerList*>(record);
}

GSNetworkGameList* DetectionGames()
{
    XContainer* record = nullptr;
    if (ZefFailed(ZNGetDataContainer("GS.GameList", &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&GSNetworkGameList::sClass))
        return nullptr;
    return static_cast<GSNetworkGameList*>(record);
}

// Turns a message name and its values into a posted message. An unknown name or a missing
// registration service makes it do nothing, and the caller is not told.
void DetectionPost(const char* name, const char* text = "", XContainer* record = nullptr, int32_t number = 0,
                   const char* text2 = "", const char* text3 = "")
{
    // The test for -1 must come before the id is narrowed to 16 bits, where -1 would become 65535.
    const int32_t id = ZNFindMessageId(name);
    if (id == -1 || MessageRegistrationService::Get() == nullptr)
        return;
    PlayerDetectionMessage message{uint16_t(id)};
    message.Texts[0] = text;
    message.Texts[1] = text2;
    message.Texts[2] = text3;
    message.Number = number;
    message.Record = record;
    // Synchronous: the texts and the record live until the handlers are done.
    (void)MessageRegistrationService::SendMessage(&message);
}

// The turn-end validation flag peers compare: this build's flow has no option that turns the
// optional checks on, so it is always off.
uint32_t DetectionValidationFlag()
{
    return 0;
}

} // namespace

PlayerDetectionService::PlayerDetectionService()
{
    // The one port serves both for listening and as the target of what is sent, so machines meet
    // only when they use the same one.
    m_ServerPort = ZNDataUintOr("Net.ServerPort", kDefaultServerPort);
}

PlayerDetectionService::~PlayerDetectionService()
{
    ReleaseInstance();
}

// With an address set, Broadcast sends to that single address; null or an empty text brings the
// real broadcast back. The setting is shared by all instances and takes effect with the next
// message.
void PlayerDetectionService::SetBroadcastAddress(const char* address)
{
    s_DetectionBroadcastAddress = address != nullptr ? address : "";
}

// Takes effect at the next RefreshLocalAddresses, which runs when the ports open and on each echo.
// Null goes back to asking the machine.
void PlayerDetectionService::SetLocalAddresses(const std::vector<std::string>* addresses)
{
    s_DetectionLocalAddressesSet = addresses != nullptr;
    s_DetectionLocalAddresses = addresses != nullptr ? *addresses : std::vector<std::string>();
}

// Handles initialisation and clean-up first, then looks the message up among the registered
// interests and acts by its index. What matches none of them goes on to the base class.
ZefResult PlayerDetectionService::HandleMessage(TaskMessage* message)
{
    if (message == nullptr)
        return E_POINTER;
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(Service::HandleMessage(message)))
            return E_FAIL;
        m_Interests.resize(kDetectionInterestCount);
        for (size_t i = 0; i < kDetectionInterestCount; ++i)
            (void)ZNRegisterInterest(this, kDetectionInterestNames[i], &m_Interests[i]); // unknown names are logged
        ZefPtr<XIp4Address> own(XIp4Address::Create());
        const char* host = ZefGetHostName();
        // Without a usable host name the own address is not set. It travels only as the "addr"
        // key; the handlers here take a peer's address from the datagram's sender instead.
        if (host != nullptr && host[0] != '\0' && ZefSucceeded(own->SetString(host)))
            m_OwnAddress = own->GetString(XIp4Address::kAddress);
        std::random_device entropy;
        // Random for each initialisation and sent as "from" in this machine's validation requests.
        // OnValidationRequest knows its own question by it when the broadcast comes back.
        m_ValidationMark = std::to_string(entropy()) + "-" + std::to_string(entropy());
        m_JoinDeadline = 0;
        m_EchoEnabled = true;
        m_Publishable = true;
        OpenPorts();
        return S_OK;
    }
    if (message->GetId() == kMsgCleanUp) {
        CleanUp();
        return Service::HandleMessage(message);
    }
    size_t which = kDetectionInterestCount;
    for (size_t i = 0; i < m_Interests.size(); ++i)
        if (ZNIsInterestMessage(message, m_Interests[i]))
            which = i;
    // An index still equal to the count means that no interest matched. "GS.FindGames", index 13,
    // is passed to the base class while a game runs, whereas "GS.FindPlayers", index 4, is still
    // handled.
    if (which == kDetectionInterestCount || (which >= kDetectionFirstLobbyOnly && DetectionFlowInGame()))
        return Service::HandleMessage(message);

    // Each name reads the kind it takes, when it is handled: another kind under it is refused
    // (logged once), not read.
    const auto number = [message] { return ZefMessageInt(message, 0); };
    // A text comes as a text record (a script's) or as the first text of the detection shape (the
    // LAN browser's).
    const auto text = [message] {
        if (ZefMessageIs<PlayerDetectionMessage>(message)) {
            const char* first = ZefMessageAs<PlayerDetectionMessage>(message)->Texts[0];
            return std::string(first != nullptr ? first : "");
        }
        return std::string(SetUpMessageText(message));
    };
    const auto detection = [message] { return ZefMessageAs<PlayerDetectionMessage>(message); };
    switch (which) {
    case 0:
        // The service goes: its removal's clean-up announces the exit (a closing host too) and
        // stops listening, so the server port is free for the next lobby.
        m_Closing = true;
        (void)RemoveTask(); // outside a task tree there is nothing to remove
        CleanUp();          // done already when the removal's clean-up ran
        break;
    case 1:
        EnableEcho(number() == 1);
        break;
    case 2:
        m_Publishable = number() == 1;
        // For a host the switch acts at once, by announcing or withdrawing the game. For others it
        // is only remembered, and counts later when games are asked for.
        if (IsHosting())
            m_Publishable ? AnnounceGame(nullptr) : WithdrawGame();
        break;
    // With the echo off, this machine no longer renews its entries in the other machines' lists.
    case 3:
        EnableEcho(false);
        break;
    case 4:
        FindPlayers();
        break;
    // Chat goes out only in scope 1, the scope in which ReceiveOne would hand a chat line on.
    case 5:
        if (const PlayerDetectionMessage* values = detection(); values != nullptr && ZNDataIntOr("Game.Scope", 0) == 1)
            SendChat(values->Number, values->Texts[0], values->Texts[1], values->Texts[2]);
        break;
    case 6:
        AnnounceEntry(text());
        break;
    case 7:
        RequestEntry(text());
        break;
    // Unlike AnnounceEntry, this leaves the echo time and the joined host's address alone: it only
    // repeats the entry into the room the player is already in.
    case 8:
        AnnounceInCurrentRoom(kEnterRoom, OwnRoom());
        break;
    case 9:
        AnnounceExit(OwnRoom());
        break;
    case 10:
        AnnounceGame(nullptr);
        break;
    case 11:
        if (const PlayerDetectionMessage* values = detection())
            (void)KickPlayer(values->Texts[0], values->Texts[1]);
        break;
    case 12:
        if (const PlayerDetectionMessage* values = detection();
            values != nullptr && values->Record != nullptr &&
            values->Record->GetClass()->IsDerivedFrom(&GSPropertyPair::sClass))
            (void)ReportProperty(static_cast<const GSPropertyPair*>(values->Record), values->Texts[0]);
        break;
    case 13:
        FindGames();
        break;
    case 14:
        WithdrawGame();
        break;
    case 15:
        SendValidation(kValidateNick, text().c_str(), nullptr);
        break;
    case 16:
        if (const PlayerDetectionMessage* values = detection())
            SendValidation(kValidatePassword, values->Texts[0], values->Texts[1]);
        break;
    case 17:
        if (const PlayerDetectionMessage* values = detection())
            SendCommand(values->Texts[0], values->Texts[1], values->Texts[2]);
        break;
    // The two differ only in whether the own entry of the player list gets the command as well:
    // index 18 includes it, 19 leaves it out.
    case 18:
    case 19:
        if (const PlayerDetectionMessage* values = detection())
            BroadcastCommand(values->Texts[0], values->Texts[1], which == 18);
        break;
    default:
        break;
    }
    return S_OK;
}

// Can be reached twice, through the clean-up message and directly from "GS.ClosePlayerDetection",
// so the flag is set first and a second call does nothing. A host that goes down without being
// closed kicks its players; everyone else, and a closing host, announces the exit. The listener
// stops last.
void PlayerDetectionService::CleanUp()
{
    if (m_CleanedUp)
        return;
    m_CleanedUp = true;
    if (!IsHosting() || m_Closing) {
        AnnounceExit(OwnRoom());
    } else if (PlayerList* players = DetectionPlayers()) {
        // The host's own entry needs no test here, since KickPlayer refuses the own nick.
        // KickPlayer only sends a datagram and leaves the list as it is, so the index stays valid.
        for (uint32_t i = 0; i < players->GetCount(); ++i)
            if (players->m_Players[i] != nullptr)
                (void)KickPlayer(players->m_Players[i]->m_Nick.GetText(), "GS.Error.KickedFromGame");
    }
    if (m_ListenPort)
        (void)m_ListenPort->Listen(nullptr);
}

void PlayerDetectionService::OpenPorts()
{
    RefreshLocalAddresses();
    // The old ports close first, so the new listener can take the server port again.
    m_SendPort.Reset();
    m_ListenPort.Reset();
    m_SendPort = ZefPtr<XUdpPacketPort>(XUdpPacketPort::Create());
    m_ListenPort = ZefPtr<XUdpPacketPort>(XUdpPacketPort::Create());
    ZefPtr<XIp4Address> address(XIp4Address::Create());
    const std::string text = "0.0.0.0:" + std::to_string(m_ServerPort);
    if (ZefFailed(address->SetString(text.c_str())) || ZefFailed(m_ListenPort->Listen(address.Get())))
        DetectionInfo("PlayerDetectionService : cannot listen on " + text + "\n");
}

std::string PlayerDetectionService::OwnNick() const
{
    return DetectionText("GS.Login.Nick");
}

// An empty name stands for the root room, where players browse for games. Inside a game's lobby it
// is the game's title.
std::string PlayerDetectionService::OwnRoom() const
{
    return DetectionText("GS.CurrentRoomName");
}

bool PlayerDetectionService::IsHosting() const
{
    return ZNDataIntOr("Game.HostIsLocal", 0) == 1;
}

void PlayerDetectionService::RefreshLocalAddresses()
{
    m_LocalAddresses = s_DetectionLocalAddressesSet ? s_DetectionLocalAddresses : ZefGetLocalAddresses();
}

bool PlayerDetectionService::IsLocalAddress(const std::string& address) const
{
    return !address.empty() &&
           std::find(m_LocalAddresses.begin(), m_LocalAddresses.end(), address) != m_LocalAddresses.end();
}

// Judges the datagram being handled. An empty address on either side never matches, so an unknown
// host cannot be mistaken for an unknown sender. If this machine has the addresses A and B, its
// datagram sent from A also counts as coming from B.
bool PlayerDetectionService::IsFromMachineAt(const std::string& address) const
{
    if (address.empty() || m_ReplyAddress.empty())
        return false;
    // A machine's datagrams to itself and its broadcasts may leave from different addresses.
    return m_ReplyAddress == address || (IsLocalAddress(address) && IsFromThisMachine());
}

// The host's address is set only by an accepted entry and wiped by a new request or by going back
// to the root room, so this is false before an acceptance. It is also false for the host itself.
bool PlayerDetectionService::IsFromJoinedHost() const
{
    return !IsHosting() && !OwnRoom().empty() && IsFromMachineAt(m_HostAddress);
}

// The cast fails when the running net service is of another kind; that, a missing service and an
// empty nick all count as not linked.
bool PlayerDetectionService::IsLinked(const std::string& nick)
{
    auto* net = dynamic_cast<ZNNetGameService*>(NetService::GetInstance());
    return net != nullptr && !nick.empty() && net->IsPlayerConnected(nick.c_str());
}

// Also true for a host that is only listed, not joined. OnGameFound fills "privateip" from the
// datagram's sender and not from its text, so a match ties the sender to the machine that
// announced the game.
bool PlayerDetectionService::IsFromListedHost() const
{
    if (IsFromJoinedHost())
        return true;
    GSNetworkGameList* games = DetectionGames();
    for (uint32_t i = 0; games != nullptr && i < games->GetCount(); ++i) {
        XString address;
        if (games->m_Games[i] != nullptr && ZefSucceeded(games->m_Games[i]->GetKey("privateip", &address)) &&
            IsFromMachineAt(address.GetText()))
            return true;
    }
    return false;
}

// Asks three places in turn, the joined game, the browser's list and "GS.GameList", and takes the
// first address found. A game with the right title but no "privateip" does not end the search.
// Empty means that the host is unknown, which IsFromMachineAt treats as no match.
std::string PlayerDetectionService::ListedGameAddress(const std::string& title) const
{
    const auto addressOf = [&title](const NetworkGame* game) {
        XString name;
        XString address;
        if (game == nullptr || ZefFailed(game->GetKey("hostname", &name)) || title != name.GetText() ||
            ZefFailed(game->GetKey("privateip", &address)))
            return std::string();
        return std::string(address.GetText());
    };
    const GameBrowser* browser = GameBrowser::GetInstance();
    std::string address = addressOf(browser != nullptr ? browser->GetJoinedGame() : nullptr);
    const GSNetworkGameList* listed = browser != nullptr ? browser->GetListedGames() : nullptr;
    if (address.empty() && listed != nullptr)
        address = addressOf(listed->FindByKey("hostname", title.c_str()));
    if (address.empty())
        if (GSNetworkGameList* games = DetectionGames())
            address = addressOf(games->FindByKey("hostname", title.c_str()));
    return address;
}

std::string PlayerDetectionService::BeginMessage(int32_t type) const
{
    std::string message;
    AppendKeyInt(&message, kLobbyTagKey, type);
    return message;
}

// The address comes without a port; the server port is added here. Without an open port, or with
// an address that cannot be parsed, the message is dropped and the caller is not told.
void PlayerDetectionService::Send(const std::string& message, const std::string& address)
{
    ZefPtr<XIp4Address> target(XIp4Address::Create());
    const std::string text = address + ":" + std::to_string(m_ServerPort);
    if (!m_SendPort || ZefFailed(target->SetString(text.c_str())))
        return;
    // The text and its zero byte; the port logs a failed send, and a lost datagram is never resent.
    (void)m_SendPort->Send(message.c_str(), uint32_t(message.size() + 1), target.Get());
}

// A broadcast can come back to this machine's own listener, so each receiving handler has to cope
// with a message it sent itself.
void PlayerDetectionService::Broadcast(const std::string& message)
{
    if (!s_DetectionBroadcastAddress.empty()) {
        Send(message, s_DetectionBroadcastAddress);
        return;
    }
    ZefPtr<XIp4Address> target(XIp4Address::Create());
    const std::string text = "0.0.0.0:" + std::to_string(m_ServerPort);
    if (m_SendPort && ZefSucceeded(target->SetString(text.c_str())))
        (void)m_SendPort->Broadcast(message.c_str(), uint32_t(message.size() + 1), target.Get());
}

// ---------------------------------------------------------------------------------------------
// The periodic step and receiving

int32_t PlayerDetectionService::Update(uint32_t timeMs)
{
    // Datagrams are read and echoes sent only in the front end, while the join deadline further
    // down is checked in every state.
    if (DetectionFlowInFrontEnd()) {
        (void)ReceiveWaiting();
        // The echo runs on the task clock, which EnableEcho and AnnounceEntry also use to set the
        // next time. The join deadline uses DetectionNow instead, and the two clocks must not be
        // mixed.
        if (m_EchoEnabled && DetectionIsTimeAtOrPast(timeMs, m_NextEchoTime)) {
            m_NextEchoTime = timeMs + kEchoPeriodMs;
            RefreshLocalAddresses(); // an interface may have come up or changed its address
            SendEcho();
            PareGameList();
        }
    }
    // Zero means that no request is open. The deadline is cleared before anything is posted, so
    // one request times out only once, even if a handler starts another. The exit names the
    // requested room, because the current room changes only on acceptance.
    if (m_JoinDeadline != 0 && DetectionIsTimeAtOrPast(DetectionNow(), m_JoinDeadline)) {
        m_JoinDeadline = 0;
        FrontEndService::QueueUserError("GS.Error.HostTimeOut");
        AnnounceExit(m_RequestedRoom);
        DetectionPost("GS.LeaveGame");
        DetectionPost("FE.ShowQueuedErrors");
    }
    return kUpdateMs;
}

// The limit keeps a flood of datagrams from holding up one update; the rest wait for the next
// pass. Datagrams that are thrown away count towards it too.
int32_t PlayerDetectionService::ReceiveWaiting()
{
    int32_t taken = 0;
    while (taken < kMaxDatagramsPerPass && ReceiveOne())
        ++taken;
    return taken;
}

// True means that a datagram was dealt with, even if it was dropped or ignored, and tells
// ReceiveWaiting to go on. False means that nothing is waiting or that the port does not work.
bool PlayerDetectionService::ReceiveOne()
{
    if (!m_ListenPort)
        return false;
    uint32_t length = 0;
    // A port that reports an error is replaced by a new one, and reading resumes on the next pass.
    if (ZefFailed(m_ListenPort->GetPacketLength(&length))) {
        OpenPorts();
        return false;
    }
    // Length 0 stands both for nothing waiting and for an empty datagram. Asking for the sender
    // tells them apart: only a waiting datagram has one.
    if (length == 0) {
        // An empty datagram says nothing, but left waiting it would hold every later one.
        XIp4Address* waiting = nullptr;
        if (m_ListenPort->GetPacketSender(&waiting) != S_OK)
            return false;
        (void)m_ListenPort->DropPacket();
        return true;
    }
    uint8_t bytes[kMaxDatagram] = {};
    uint32_t read = 0;
    XIp4Address* sender = nullptr;
    (void)m_ListenPort->GetPacketSender(&sender); // none leaves the reply address empty
    // Everything called below relies on this: answers go to this address, and the checks on who is
    // speaking compare against it. It is overwritten with each datagram, so a handler must not
    // count on it later.
    m_ReplyAddress = sender != nullptr ? sender->GetString(XIp4Address::kAddress) : "";
    // A datagram that cannot be read whole into the buffer is dropped, not handled in part.
    if (ZefFailed(m_ListenPort->ReadPacket(bytes, sizeof bytes, &read)) || read > sizeof bytes) {
        (void)m_ListenPort->DropPacket();
        return true;
    }
    // During a game the datagram has already been taken off the port, so it does not wait there to
    // be acted on once the game is over.
    if (DetectionFlowInGame())
        return true;
    const std::string message(LobbyDatagramText(bytes, read));
    const int32_t type = GetLobbyMessageType(message);
    const int32_t scope = ZNDataIntOr("Game.Scope", 0);
    // Both dispatchers see each message, but their cases name different types, so one at most acts
    // on it. Scope 2 takes commands and nothing else.
    if (scope == 1 && type != 0) {
        DispatchGlobalMessage(message, type);
        DispatchRoomMessage(message, type);
    } else if (scope == 2 && type == kCommand) {
        OnCommand(message);
    }
    return true;
}

void PlayerDetectionService::DispatchGlobalMessage(std::string_view message, int32_t type)
{
    switch (type) {
    case kFindGames: {
        // All four conditions must hold for an answer, and all four are logged, so that a host
        // that stays silent can be understood from its log: each prints as 1 or 0. The answer goes
        // to the asking machine alone and is not broadcast.
        const bool hosting = IsHosting();
        const bool fromRoot = DetectionValue(message, "room").empty();
        const bool firstRound = ZNDataUintOr("GameOver.RoundNumber", 0) == 0;
        DetectionInfo("Asked if we have a game: publishable = " + std::to_string(m_Publishable) + ", am hosting = " +
                      std::to_string(hosting) + ", request coming from root room = " + std::to_string(fromRoot) +
                      ", still not played the first round = " + std::to_string(firstRound) + "\n");
        if (m_Publishable && hosting && fromRoot && firstRound)
            AnnounceGame(m_ReplyAddress.c_str());
        break;
    }
    case kGameHosted:
        OnGameFound(message);
        break;
    case kValidate:
        OnValidationRequest(message);
        break;
    case kValidateAnswer:
        OnValidationReply(message);
        break;
    case kEcho:
        OnEcho(message);
        break;
    case kCommand:
        OnCommand(message);
        break;
    case kGameWithdrawn:
        OnGameRemoved(message);
        break;
    case kEntryAccepted:
        OnEntryAccepted(message);
        break;
    default:
        break;
    }
}

// Takes only messages for the room this player is in. The "room" key must be present: an empty
// value matches in the root room, a missing key matches nowhere.
void PlayerDetectionService::DispatchRoomMessage(std::string_view message, int32_t type)
{
    std::string room;
    if (FindKeyValue(message, "room", &room) != 0 || room != OwnRoom())
        return;
    switch (type) {
    case kFindPlayers:
        (void)AnswerFindPlayers(message);
        break;
    case kPlayerHere:
        OnPlayerFound(message);
        break;
    case kChat:
        OnChat(message);
        break;
    // A newcomer is answered as well as listed: the answer tells it about this player, and the
    // posted message tells this machine about it.
    case kEnterRoom:
        (void)AnswerFindPlayers(message);
        OnPlayerFound(message);
        break;
    case kLeaveRoom:
        OnPlayerLeft(message);
        break;
    case kKick:
        OnKicked(message);
        break;
    case kProperty:
        OnPropertyUpdated(message);
        break;
    case kEntryRequest:
        EvaluateJoinRequest(message);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Players in a room

void PlayerDetectionService::FindPlayers()
{
    std::string message = BeginMessage(kFindPlayers);
    AppendKeyValue(&message, "room", OwnRoom());
    Broadcast(message);
}

// Describes this player to the sender of the present datagram. If the nick, the host flag or the
// ready flag cannot be read, it returns E_FAIL and sends nothing; a request for another room is
// S_OK, also without an answer.
ZefResult PlayerDetectionService::AnswerFindPlayers(std::string_view request)
{
    int32_t host = 0;
    int32_t ready = 0;
    const char* nick = nullptr;
    if (ZefFailed(ZNGetDataString("GS.Login.Nick", &nick)) || ZefFailed(ZNGetDataInt("Game.HostIsLocal", &host)) ||
        ZefFailed(ZNGetDataInt("GS.Ready", &ready)))
        return E_FAIL;
    const std::string room = OwnRoom();
    if (DetectionValue(request, "room") != room)
        return S_OK;
    std::string message = BeginMessage(kPlayerHere);
    AppendKeyUint(&message, "ver", g_uBuildVersion);
    AppendKeyByte(&message, "val", DetectionValidationFlag());
    AppendKeyValue(&message, "room", room);
    AppendKeyValue(&message, "nick", nick != nullptr ? nick : "");
    AppendKeyInt(&message, "host", host);
    AppendKeyInt(&message, "ready", ready);
    Send(message, m_ReplyAddress);
    return S_OK;
}

// Turns an entry or an answer into a Player record and posts it; whether the player is listed is
// up to the handler. The version check comes before the tests that may turn the player away, so
// the browser hears of a differing build in those cases too.
void PlayerDetectionService::OnPlayerFound(std::string_view message)
{
    if (DetectionValue(message, "room") != OwnRoom())
        return;
    const uint32_t version = uint32_t(DetectionInt(message, "ver", 0));
    if (GameBrowser* browser = GameBrowser::GetInstance())
        browser->CheckPeerVersion(version);
    // A host that has stopped publishing its game takes no further players into its list.
    if (IsHosting() && !m_Publishable)
        return;
    ZefPtr<Player> player(static_cast<Player*>(Player::sClass.CreateInstance()));
    if (!player)
        return;
    const std::string nick = DetectionValue(message, "nick");
    // The own entry comes back through the broadcast and is let through, but only from this
    // machine. The same nick from elsewhere is logged and not posted.
    if (nick == OwnNick() && !IsFromThisMachine()) {
        DetectionInfo("Another machine speaks with our nick from " + m_ReplyAddress + "\n");
        return;
    }
    player->m_Nick = XString(nick.c_str());
    // All three addresses come from the datagram's sender, not from its text. Chat, kicks and
    // commands are later sent to m_IpAddress, so it must be one that reaches the player.
    player->m_IpAddress = XString(m_ReplyAddress.c_str());
    player->m_PublicIp = XString(m_ReplyAddress.c_str());
    player->m_PrivateIp = XString(m_ReplyAddress.c_str());
    player->m_Ready = DetectionValue(message, "ready") == "1";
    player->m_Host = DetectionValue(message, "host") == "1";
    player->m_Version = version;
    player->m_Validate = DetectionInt(message, "val", 0) != 0;
    // The own entry gets no deadline here. Other players stay fresh for kAliveMs, and OnEcho
    // extends that.
    if (nick != OwnNick())
        player->m_Timeout = DetectionNow() + kAliveMs;
    DetectionPost("GS.NewPlayerFound", "", player.Get());
}

void PlayerDetectionService::OnPlayerLeft(std::string_view message)
{
    PlayerList* players = DetectionPlayers();
    Player* player = players != nullptr ? players->FindByNick(DetectionValue(message, "nick").c_str()) : nullptr;
    // A player leaves by its own word or by a host's, who speaks for the players it lets in. A
    // player linked to this machine's game leaves by its link closing, not by a datagram.
    if (player != nullptr && IsLinked(player->m_Nick.GetText())) {
        DetectionInfo(std::string("A leave of linked player ") + player->m_Nick.GetText() +
                      " over the LAN port is not taken\n");
        return;
    }
    // The second test is what lets a host report that a joining player has left the root room:
    // EvaluateJoinRequest sends such a leave from the host's address, not from the player's.
    if (player != nullptr && (IsFromMachineAt(player->m_IpAddress.GetText()) || IsFromListedHost())) {
        ZefPtr<Player> held(player); // a handler may take it out of the list
        DetectionPost("GS.ExistingPlayerLeft", "", player);
    }
}

// The nick need not be the own one: a host uses this to announce a player it has let in, with that
// player's address.
void PlayerDetectionService::Announce(int32_t type, const std::string& room, const std::string& nick,
                                      const std::string& address)
{
    std::string message = BeginMessage(type);
    AppendKeyValue(&message, "room", room);
    AppendKeyValue(&message, "nick", nick);
    AppendKeyValue(&message, "addr", address);
    if (type == kEnterRoom) {
        // The host and ready values of this machine describe only its own player, so both go out
        // as 0 when another player is announced.
        const bool own = nick == OwnNick();
        AppendKeyUint(&message, "ver", g_uBuildVersion);
        AppendKeyByte(&message, "val", DetectionValidationFlag());
        AppendKeyInt(&message, "host", own ? ZNDataIntOr("Game.HostIsLocal", 0) : 0);
        AppendKeyInt(&message, "ready", own ? ZNDataIntOr("GS.Ready", 0) : 0);
    }
    Broadcast(message);
}

void PlayerDetectionService::AnnounceInCurrentRoom(int32_t type, const std::string& room)
{
    (void)ZNSetDataString("GS.CurrentRoomName", room.c_str()); // without the value the room stays the root
    Announce(type, room, OwnNick(), m_OwnAddress);
}

void PlayerDetectionService::AnnounceEntry(const std::string& room)
{
    // Makes the echo due at once, so the next update in the front end sends one without waiting
    // out the old period, provided the echo is on.
    m_NextEchoTime = ZefGetTaskManager() != nullptr ? ZefGetTaskManager()->GetCurrentTime() : 0;
    if (!room.empty())
        (void)ZNSetDataString("GS.CurrentRoomName", room.c_str());
    else
        m_HostAddress.clear(); // back among the browsing players, no host's word counts
    Announce(kEnterRoom, room, OwnNick(), m_OwnAddress);
}

// Stays silent while a game runs, so closing the lobby service then does not tell the others that
// this player has left.
void PlayerDetectionService::AnnounceExit(const std::string& room)
{
    if (DetectionFlowInGame())
        return;
    Announce(kLeaveRoom, room, OwnNick(), m_OwnAddress);
}

// ---------------------------------------------------------------------------------------------
// Entry into a hosted game

void PlayerDetectionService::RequestEntry(const std::string& room)
{
    // Opens the only span of time in which OnEntryAccepted takes an acceptance. If it runs out,
    // Update reports that the host did not answer.
    m_JoinDeadline = DetectionNow() + kJoinWaitMs;
    // The 32-bit sum can wrap to exactly 0, which would read as no request; waiting one
    // millisecond longer avoids that.
    if (m_JoinDeadline == 0)
        m_JoinDeadline = 1; // 0 means no request
    m_RequestedRoom = room;
    // The host's address is looked up before the request goes out, and the acceptance must come
    // from there. The address and token of an earlier host are wiped, so that host's kicks and
    // properties no longer count.
    m_RequestedHostAddress = ListedGameAddress(room);
    m_HostAddress.clear();
    m_HostToken.clear();
    // A new key for each request, so a late acceptance of an earlier one does not match.
    m_EntryKey = DetectionToken();
    if (m_RequestedHostAddress.empty())
        DetectionInfo("No listed game is titled " + room + ": no acceptance can be taken\n");
    std::string message = BeginMessage(kEntryRequest);
    AppendKeyUint(&message, "ver", g_uBuildVersion);
    AppendKeyValue(&message, "room", room);
    AppendKeyValue(&message, "nick", OwnNick());
    AppendKeyValue(&message, "entry", m_EntryKey);
    Broadcast(message);
}

// The host's side of an entry. Room, nick, version and free places are checked in that order, and
// each refusal is only logged: the joiner gets no answer and runs into its own deadline. Once
// accepted, the joiner gets its token and the host's details, the host lists it, and the others
// are told.
void PlayerDetectionService::EvaluateJoinRequest(std::string_view message)
{
    if (!IsHosting())
        return;
    const std::string nick = DetectionValue(message, "nick");
    DetectionInfo("Evaluating join request from " + nick + "\n");
    if (DetectionValue(message, "room") != OwnRoom()) {
        DetectionInfo("Incorrect room name from " + nick + "\r\n");
        return;
    }
    if (nick.empty() || nick == OwnNick()) {
        DetectionInfo("Incorrect nick from " + m_ReplyAddress + "\r\n");
        return;
    }
    // A missing version reads as 0 and is refused like any other build's number.
    if (uint32_t(DetectionInt(message, "ver", 0)) != g_uBuildVersion) {
        DetectionInfo("Incorrect version from " + nick + "\r\n");
        return;
    }
    // With 3 players and a limit of 4 one more gets in; with 4 the next is refused. The limit
    // falls back to 4 when none is set.
    if (ZNDataUintOr("Game.NumPlayers", 0) >= ZNDataUintOr("ZNNET.Value.MaxPlayers", 4)) {
        DetectionInfo("No room for " + nick + "\r\n");
        return;
    }
    AcceptEntry(nick, DetectionValue(message, "entry"));
    (void)AnswerFindPlayers(message); // a missing own value sends nothing; the joiner times out
    OnPlayerFound(message);
    // The host speaks for the joiner twice: those in the game's room hear it enter, and those in
    // the root room, whose name is empty, hear it leave.
    Announce(kEnterRoom, OwnRoom(), nick, m_ReplyAddress);
    Announce(kLeaveRoom, "", nick, m_ReplyAddress);
    DetectionInfo("Accepted join request from " + nick + "\n");
}

// Each acceptance replaces the nick's earlier token, so a later kick carries the latest one. The
// joiner's key goes back unchanged, which is how the joiner knows that its own request is being
// answered.
void PlayerDetectionService::AcceptEntry(const std::string& nick, const std::string& entryKey)
{
    std::string& token = m_GuestTokens[nick];
    token = DetectionToken();
    std::string message = BeginMessage(kEntryAccepted);
    AppendKeyValue(&message, "room", OwnRoom());
    AppendKeyValue(&message, "host", OwnNick());
    AppendKeyValue(&message, "repeat", "0");
    AppendKeyValue(&message, "nick", nick);
    AppendKeyValue(&message, "entry", entryKey);
    AppendKeyValue(&message, "token", token);
    Broadcast(message);
}

void PlayerDetectionService::OnEntryAccepted(std::string_view message)
{
    if (m_JoinDeadline == 0)
        return;
    const std::string nick = DetectionValue(message, "nick");
    const std::string host = DetectionValue(message, "host");
    const std::string own = OwnNick();
    if (nick == own) {
        // The host names its own room, which is the game's title: a host may give its game any
        // title, not only its nick, and the joiner must then share that room to hear the lobby.
        const std::string room = DetectionValue(message, "room");
        if (room != m_RequestedRoom)
            return;
        if (!IsFromMachineAt(m_RequestedHostAddress)) {
            DetectionInfo("An acceptance from " + m_ReplyAddress + " is not the host's\n");
            return;
        }
        // The host answers this request with its key; a datagram from the host's address that
        // does not (another process there, a forged source) accepts nothing.
        const std::string token = DetectionValue(message, "token");
        if (m_EntryKey.empty() || DetectionValue(message, "entry") != m_EntryKey || token.empty()) {
            DetectionInfo("An acceptance from " + m_ReplyAddress + " does not answer our request\n");
            return;
        }
        // The request is closed before the message is posted, so a second copy of the acceptance
        // stops at the deadline test. From here on the host's address and token are set, and its
        // kicks and properties can be taken.
        m_JoinDeadline = 0;
        m_RequestedRoom.clear();
        m_EntryKey.clear();
        m_HostToken = token;
        m_HostAddress = m_RequestedHostAddress;
        (void)ZNSetDataString("GS.CurrentRoomName", room.c_str());
        DetectionPost("GS.EntryAccepted");
    } else if (host == own && DetectionValue(message, "repeat") == "0" && IsFromThisMachine()) {
        std::string again;
        AppendKeyValue(&again, "repeat", "1");
        AppendKeyValue(&again, "nick", nick);
        AppendKeyValue(&again, "host", host);
        AppendKeyInt(&again, kLobbyTagKey, kEntryAccepted);
        AppendKeyValue(&again, "room", DetectionValue(message, "room"));
        AppendKeyValue(&again, "entry", DetectionValue(message, "entry"));
        AppendKeyValue(&again, "token", DetectionValue(message, "token"));
        Broadcast(again);
    }
}

// ---------------------------------------------------------------------------------------------
// Games

void PlayerDetectionService::FindGames()
{
    // The own room goes along because a host answers only a request from the root room; asked from
    // inside a game's lobby, hosts stay silent.
    std::string message = BeginMessage(kFindGames);
    AppendKeyValue(&message, "room", OwnRoom());
    Broadcast(message);
}

// With an address the announcement answers one machine's search; with null it goes to everybody.
// The room is sent empty, since the game is meant for players who are still browsing.
void PlayerDetectionService::AnnounceGame(const char* address)
{
    std::string message = BeginMessage(kGameHosted);
    AppendKeyUint(&message, "ver", g_uBuildVersion);
    AppendKeyByte(&message, "val", DetectionValidationFlag());
    AppendKeyValue(&message, "room", "");
    AppendKeyValue(&message, "hostname", DetectionText("Game.hostname"));
    AppendKeyUint(&message, "maxplayers", ZNDataUintOr("ZNNET.Value.MaxPlayers", 4));
    AppendKeyUint(&message, "numplayers", ZNDataUintOr("Game.NumPlayers", 0));
    // Tells only whether there is a password: 0 when the displayed text equals that of "FETXT.No",
    // else 1. The password itself is not put into the message.
    AppendKeyInt(&message, "password", DetectionText("ZNNET.Display.Password") != DetectionText("FETXT.No") ? 1 : 0);
    AppendKeyUint(&message, "timestamp", ZefGetTaskManager() != nullptr ? ZefGetTaskManager()->GetCurrentTime() : 0);
    AppendKeyValue(&message, "hostname", OwnNick());
    AppendKeyValue(&message, "landscape", DetectionText("ZND.Level.Current"));
    AppendKeyInt(&message, "seed", ZNDataIntOr("ZND.Level.Seed", 0));
    AppendKeyValue(&message, "scheme", DetectionText("ZNNET.Value.Scheme"));
    AppendKeyValue(&message, "subgametype", DetectionText("GameOver.SubGameType"));
    if (address != nullptr)
        Send(message, address);
    else
        Broadcast(message);
}

void PlayerDetectionService::WithdrawGame()
{
    // The game is named by the own room, which for a host is its title. Receivers look up the
    // host's address by that title before they believe it.
    std::string message = BeginMessage(kGameWithdrawn);
    AppendKeyValue(&message, "room", "");
    AppendKeyValue(&message, "name", OwnRoom());
    Broadcast(message);
}

void PlayerDetectionService::OnGameFound(std::string_view message)
{
    ZefPtr<NetworkGame> game(static_cast<NetworkGame*>(NetworkGame::sClass.CreateInstance()));
    if (!game)
        return;
    // Each pair is the key in the game record, then the key in the message; they differ where
    // "ver" is kept as "gamever". Only keys named here are copied, so a new announcement key must
    // be added here to reach the list.
    static const char* const kCopied[][2] = {
        {"gametitle", "gametitle"},
        {"hostname", "hostname"},
        {"maxplayers", "maxplayers"},
        {"numplayers", "numplayers"},
        {"password", "password"},
        {"gamever", "ver"},
        {"val", "val"},
        {"hostname", "hostname"},
        {"landscape", "landscape"},
        {"seed", "seed"},
        {"scheme", "scheme"},
        {"subgametype", "subgametype"},
    };
    for (const auto& copied : kCopied) {
        std::string value;
        // An absent key is not added at all, so it stays different from one that was sent empty.
        if (FindKeyValue(message, copied[1], &value) != 0)
            continue;
        // Whatever the message says, the record holds only "1" or "0" here; "yes", for one,
        // becomes "0".
        if (std::string_view(copied[0]) == "password")
            value = value == "1" ? "1" : "0";
        (void)game->AddKey(copied[0], value.c_str());
    }
    (void)game->AddKey("privateip", m_ReplyAddress.c_str());
    (void)game->AddIntKey("privateport", int32_t(m_ServerPort));
    // Unless an echo renews it, PareGameList reports the game as timed out once kAliveMs have
    // passed.
    game->m_Timeout = DetectionNow() + kAliveMs;
    DetectionPost("GS.NewGameFound", "", game.Get());
}

void PlayerDetectionService::OnGameRemoved(std::string_view message)
{
    const std::string name = DetectionValue(message, "name");
    // A title that is not listed has no address and so matches no sender: an unknown game cannot
    // be withdrawn.
    if (!IsFromMachineAt(ListedGameAddress(name)))
        return; // only its host withdraws a game
    DetectionPost("GS.RemoveGame", name.c_str());
}

void PlayerDetectionService::PareGameList()
{
    GSNetworkGameList* games = DetectionGames();
    if (games == nullptr)
        return;
    const uint32_t now = DetectionNow();
    // The stale games are gathered first and posted afterwards. The handlers run during the post
    // and may take games out of the list, which would upset a walk by index; the references keep
    // each game alive until its message is done.
    std::vector<ZefPtr<NetworkGame>> stale;
    for (uint32_t i = 0; i < games->GetCount(); ++i)
        if (games->m_Games[i] != nullptr && DetectionIsTimeAtOrPast(now, games->m_Games[i]->m_Timeout))
            stale.emplace_back(games->m_Games[i]);
    for (const ZefPtr<NetworkGame>& game : stale)
        DetectionPost("GS.ListedGameTimeout", "", game.Get());
}

void PlayerDetectionService::ParePlayerList()
{
    PlayerList* players = DetectionPlayers();
    if (players == nullptr)
        return;
    const uint32_t now = DetectionNow();
    const std::string own = OwnNick();
    std::vector<ZefPtr<Player>> stale;
    for (uint32_t i = 0; i < players->GetCount(); ++i) {
        Player* player = players->m_Players[i];
        // OnPlayerFound gives the own entry no deadline, so the own nick has to be left out or it
        // could count as timed out.
        if (player != nullptr && own != player->m_Nick.GetText() && DetectionIsTimeAtOrPast(now, player->m_Timeout))
            stale.emplace_back(player);
    }
    for (const ZefPtr<Player>& player : stale) {
        DetectionInfo(std::string("PlayerDetectionService::ParePlayerList() - Player timed out! ") +
                      player->m_Nick.GetText() + "\r\n");
        DetectionPost("GS.ListedPlayerTimeout", "", player.Get());
    }
}

// ---------------------------------------------------------------------------------------------
// Echo, kicks, properties, validation

void PlayerDetectionService::SendEcho()
{
    std::string message = BeginMessage(kEcho);
    AppendKeyValue(&message, "nick", OwnNick());
    Broadcast(message);
}

// Switching on makes an echo due at once. Switching off also stops the refresh of the local
// addresses and the paring of the game list, since Update does both on the echo's beat.
void PlayerDetectionService::EnableEcho(bool enable)
{
    m_EchoEnabled = enable;
    if (enable)
        m_NextEchoTime = ZefGetTaskManager() != nullptr ? ZefGetTaskManager()->GetCurrentTime() : 0;
}

// An echo carries only a nick. It extends the deadline of the listed player of that nick and of
// the game whose "hostname" equals it, and adds nothing to either list.
void PlayerDetectionService::OnEcho(std::string_view message)
{
    const std::string nick = DetectionValue(message, "nick");
    const uint32_t timeout = DetectionNow() + kAliveMs;
    if (PlayerList* players = DetectionPlayers())
        if (Player* player = players->FindByNick(nick.c_str()))
            player->m_Timeout = timeout;
    if (GSNetworkGameList* games = DetectionGames())
        if (NetworkGame* game = games->FindByKey("hostname", nick.c_str()))
            game->m_Timeout = timeout;
}

// Returns 0 once the kick is sent and 1 for a null nick, the own nick or a player who is not
// listed. It only tells the player's machine; the list here is left unchanged.
int32_t PlayerDetectionService::KickPlayer(const char* nick, const char* why)
{
    if (nick == nullptr || OwnNick() == nick)
        return 1;
    PlayerList* players = DetectionPlayers();
    const Player* player = players != nullptr ? players->FindByNick(nick) : nullptr;
    if (player == nullptr)
        return 1;
    std::string message = BeginMessage(kKick);
    AppendKeyValue(&message, "room", OwnRoom());
    AppendKeyValue(&message, "nick", nick);
    AppendKeyValue(&message, "why", why != nullptr ? why : "");
    const auto token = m_GuestTokens.find(nick);
    // A player without a token from AcceptEntry gets an empty one, and OnKicked takes no kick with
    // an empty token.
    AppendKeyValue(&message, "token", token != m_GuestTokens.end() ? token->second : "");
    Send(message, player->m_IpAddress.GetText());
    return 0;
}

// The kick must name this player, come from the joined host and carry its token, and there must be
// no link to the host yet. Only then is it posted, with the host's reason; leaving the game is up
// to the handler.
void PlayerDetectionService::OnKicked(std::string_view message)
{
    if (DetectionValue(message, "nick") != OwnNick())
        return;
    if (!IsFromJoinedHost()) {
        DetectionInfo("A kick from " + m_ReplyAddress + " is not the host's\n");
        return;
    }
    // Only the host has the token its acceptance gave this machine.
    if (m_HostToken.empty() || DetectionValue(message, "token") != m_HostToken) {
        DetectionInfo("A kick from " + m_ReplyAddress + " without the host's token is not taken\n");
        return;
    }
    // Once linked to the host, its kick comes over the link (a removal of this player): a
    // datagram with the host's address may come from any process on the host's machine.
    if (IsLinked(OwnNick())) {
        DetectionInfo("A kick over the LAN port is not taken once linked to the host\n");
        return;
    }
    const std::string why = DetectionValue(message, "why");
    DetectionPost("GS.PlayerKicked", why.c_str());
}

// Sends one game key to one machine. Returns 1 for a null pair or address, or an address that
// cannot be parsed, else 0. A password is reduced to "1" or "0", as in the announcements.
int32_t PlayerDetectionService::ReportProperty(const GSPropertyPair* pair, const char* address)
{
    // Parsed only to tell the caller about a bad address; Send parses it again with the port added
    // and would drop it silently.
    ZefPtr<XIp4Address> parsed(XIp4Address::Create());
    if (pair == nullptr || address == nullptr || ZefFailed(parsed->SetString(address)))
        return 1;
    std::string value = pair->m_Value.GetText();
    if (std::string_view(pair->m_Key.GetText()) == "password")
        value = value.empty() ? "0" : "1";
    std::string message = BeginMessage(kProperty);
    AppendKeyValue(&message, "room", OwnRoom());
    AppendKeyValue(&message, "nick", OwnNick());
    AppendKeyValue(&message, "key", pair->m_Key.GetText());
    AppendKeyValue(&message, "value", value);
    Send(message, address);
    return 0;
}

void PlayerDetectionService::OnPropertyUpdated(std::string_view message)
{
    // The game's keys are its host's to set.
    if (DetectionValue(message, "nick") == OwnNick() || !IsFromJoinedHost())
        return;
    ZefPtr<GSPropertyPair> pair(static_cast<GSPropertyPair*>(GSPropertyPair::sClass.CreateInstance()));
    if (!pair)
        return;
    pair->m_Key = XString(DetectionValue(message, "key").c_str());
    pair->m_Value = XString(DetectionValue(message, "value").c_str());
    DetectionPost("GS.PropertyUpdated", "", pair.Get());
}

// Asks all machines at once whether a value is acceptable; the answers come back through
// OnValidationReply. If nobody answers, nothing is posted, so whoever asks must allow for silence.
void PlayerDetectionService::SendValidation(int32_t type, const char* value, const char* game)
{
    std::string message = BeginMessage(kValidate);
    AppendKeyValue(&message, "scope", OwnRoom());
    AppendKeyInt(&message, "type", type);
    AppendKeyValue(&message, "value", value != nullptr ? value : "");
    AppendKeyValue(&message, "from", m_ValidationMark);
    if (game != nullptr)
        AppendKeyValue(&message, "game", game);
    Broadcast(message);
}

void PlayerDetectionService::OnValidationRequest(std::string_view message)
{
    // Its own request, come back through the broadcast, is no other machine's.
    if (DetectionValue(message, "from") == m_ValidationMark)
        return;
    const int32_t type = DetectionInt(message, "type", -1);
    const std::string value = DetectionValue(message, "value");
    // 1 means that the value is refused, because it is taken or wrong, and 0 that this machine has
    // nothing against it.
    int32_t status = 0;
    switch (type) {
    case kValidateNick:
        status = value == OwnNick() ? 1 : 0;
        break;
    case kValidateTitle:
    case kValidateTitleAgain: {
        const std::string room = OwnRoom();
        // In a room, only a machine whose room has the asked title answers, and always with a
        // refusal; others in a room stay silent. A machine in the root room answers from its list
        // of games.
        if (!room.empty()) {
            if (value != room)
                return;
            status = 1;
        } else if (GSNetworkGameList* games = DetectionGames()) {
            status = games->FindByKey("hostname", value.c_str()) != nullptr ? 1 : 0;
        }
        break;
    }
    case kValidatePassword:
        // Only the host of the named game can judge its password, so others do not answer. The
        // right password gives 0, any other text 1.
        if (!IsHosting() || DetectionValue(message, "game") != DetectionText("Game.hostname"))
            return;
        status = value != DetectionText("ZNNET.Value.Password") ? 1 : 0;
        break;
    default:
        break;
    }
    std::string answer = BeginMessage(kValidateAnswer);
    AppendKeyInt(&answer, "type", type);
    AppendKeyValue(&answer, "value", value);
    AppendKeyInt(&answer, "status", status);
    Send(answer, m_ReplyAddress);
}

// A missing status reads as -1 and is ignored along with any value but 0 and 1. Each answer is
// posted on its own, so one question can bring several results, and they may differ.
void PlayerDetectionService::OnValidationReply(std::string_view message)
{
    const int32_t status = DetectionInt(message, "status", -1);
    if (status != 0 && status != 1)
        return;
    const std::string value = DetectionValue(message, "value");
    DetectionPost(status == 0 ? "GS.ValidatePassed" : "GS.ValidateFailed", value.c_str(), nullptr,
                  DetectionInt(message, "type", 0));
}

// ---------------------------------------------------------------------------------------------
// Commands and chat

void PlayerDetectionService::BroadcastCommand(const char* command, const char* text, bool includeSelf)
{
    PlayerList* players = DetectionPlayers();
    if (players == nullptr)
        return;
    const std::string own = OwnNick();
    std::string message = BeginMessage(kCommand);
    AppendKeyValue(&message, "ZNcmd", command != nullptr ? command : "");
    AppendKeyValue(&message, "ZNnick", own);
    // The caller's text is pairs of its own, appended as they are (its separators kept).
    message += text != nullptr ? text : "";
    // Goes to each listed player in turn and not by broadcast, so machines outside the list do not
    // get it. The own copy, when wanted, travels through the port like the others.
    for (uint32_t i = 0; i < players->GetCount(); ++i) {
        const Player* player = players->m_Players[i];
        if (player != nullptr && (includeSelf || own != player->m_Nick.GetText()))
            Send(message, player->m_IpAddress.GetText());
    }
}

// Sends a command to one listed player. A null or unknown nick sends nothing, and the caller is
// not told.
void PlayerDetectionService::SendCommand(const char* command, const char* text, const char* nick)
{
    PlayerList* players = DetectionPlayers();
    const Player* player = players != nullptr && nick != nullptr ? players->FindByNick(nick) : nullptr;
    if (player == nullptr)
        return;
    std::string message = BeginMessage(kCommand);
    AppendKeyValue(&message, "ZNcmd", command != nullptr ? command : "");
    AppendKeyValue(&message, "ZNnick", OwnNick());
    message += text != nullptr ? text : "";
    Send(message, player->m_IpAddress.GetText());
}

void PlayerDetectionService::OnCommand(std::string_view message)
{
    const std::string command = DetectionValue(message, "ZNcmd");
    const std::string nick = DetectionValue(message, "ZNnick");
    // The own "TDM" coming back is dropped; other commands under the own nick are passed on, which
    // is what makes a broadcast that includes the sender arrive here.
    if (nick == OwnNick() && command == "TDM")
        return;
    // The handler gets the whole message, so it can read the pairs that the sender appended. The
    // copy is needed because a string_view need not end with a zero.
    const std::string whole(message);
    DetectionPost("GS.ReceivedUTM", command.c_str(), nullptr, 0, whole.c_str(), nick.c_str());
}

// Kind 1 goes to the named recipient only; kinds 0, 3 and 4 go to every listed player except the
// own nick; other kinds are not sent. Kind 3 leaves out the sender's name.
void PlayerDetectionService::SendChat(int32_t kind, const char* sender, const char* recipient, const char* text)
{
    PlayerList* players = DetectionPlayers();
    if (players == nullptr)
        return;
    const std::string own = OwnNick();
    if (kind == 1) {
        SendChatTo(recipient != nullptr ? players->FindByNick(recipient) : nullptr, kind, sender, text);
        return;
    }
    if (kind != 0 && kind != 3 && kind != 4)
        return;
    for (uint32_t i = 0; i < players->GetCount(); ++i) {
        const Player* player = players->m_Players[i];
        if (player != nullptr && own != player->m_Nick.GetText())
            SendChatTo(player, kind, kind == 3 ? "" : sender, text);
    }
}

// A null player is allowed and sends nothing, so SendChat can pass on the result of its lookup for
// an unknown recipient untested.
void PlayerDetectionService::SendChatTo(const Player* player, int32_t kind, const char* sender, const char* text)
{
    if (player == nullptr)
        return;
    std::string message = BeginMessage(kChat);
    AppendKeyValue(&message, "room", OwnRoom());
    AppendKeyValue(&message, "sender", sender != nullptr ? sender : "");
    AppendKeyValue(&message, "content", text != nullptr ? text : "");
    AppendKeyInt(&message, "scope", kind);
    Send(message, player->m_IpAddress.GetText());
}

void PlayerDetectionService::OnChat(std::string_view message)
{
    // The line shows the listed player the datagram came from: the nick it names when that
    // player is at the sender's address, else the one listed there; a line from no listed
    // player's address is dropped.
    // An anonymous line keeps its empty sender, but comes from a player's address all the same.
    std::string sender = DetectionValue(message, "sender");
    const int32_t kind = DetectionInt(message, "scope", 0);
    const PlayerList* players = DetectionPlayers();
    const Player* named = players != nullptr ? players->FindByNick(sender.c_str()) : nullptr;
    // If a line names A but comes from the address at which B is listed, it is shown as B's.
    if (named == nullptr || !IsFromMachineAt(named->m_IpAddress.GetText())) {
        const Player* there = nullptr;
        // The first player listed at the address wins. Two players on one machine are therefore
        // told apart only by a correct nick in the line.
        for (uint32_t i = 0; players != nullptr && i < players->GetCount() && there == nullptr; ++i)
            if (players->m_Players[i] != nullptr && IsFromMachineAt(players->m_Players[i]->m_IpAddress.GetText()))
                there = players->m_Players[i];
        if (there == nullptr) {
            DetectionInfo("A chat line from " + m_ReplyAddress + ", where no player is, is dropped\n");
            return;
        }
        // The empty sender is kept only for the anonymous kind. An empty name in another kind, or
        // a wrong name in an anonymous line, is replaced by the nick listed at the address.
        if (!(sender.empty() && kind == kAnonymousChat)) {
            DetectionInfo("A chat line from " + m_ReplyAddress + " names " + sender + ": shown as " +
                          there->m_Nick.GetText() + "\n");
            sender = there->m_Nick.GetText();
        }
    }
    const std::string own = OwnNick();
    const std::string content = DetectionValue(message, "content");
    DetectionPost("Chat.Message", sender.c_str(), nullptr, kind, own.c_str(), content.c_str());
}

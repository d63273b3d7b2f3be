#include "code/brantle/net/game/ZNNetGameService.h"

#include "code/brantle/data/shared/ZNServicePumps.h"
#include "code/brantle/net/messages/LobbyNetMessages.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/setup/SchemeData.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/devtools/NetworkDebugLog.h"
#include "code/brantle/flow/FlowControlService.h"
#include "code/brantle/flow/FrontEndService.h"
#include "code/brantle/flow/GameSetUpValues.h"
#include "code/brantle/flow/InputTranslationService.h"
#include "code/brantle/land/generators/RandomLandGeneratorService.h"
#include "code/brantle/net/NetMessageSenders.h"
#include "code/brantle/net/NetThrottle.h"
#include "code/brantle/net/NetVersion.h"
#include "code/brantle/net/ReplayMessageStoreService.h"
#include "code/brantle/net/link/XOnlineChannel.h"
#include "code/brantle/net/link/XOnlineClient.h"
#include "code/brantle/net/link/XOnlineKey.h"
#include "code/brantle/net/link/XOnlineMachine.h"
#include "code/brantle/net/link/XOnlineServer.h"
#include "code/brantle/net/lobby/GameBrowser.h"
#include "code/brantle/net/lobby/PlayerDetectionMessage.h"
#include "code/brantle/net/messages/ClientMsg.h"
#include "code/brantle/net/messages/GameStateValidationMsg.h"
#include "code/brantle/net/messages/NetMessageCatalogue.h"
#include "engine/kernel/app/ZefAppBase.h"
#include "engine/kernel/net/XIp4Address.h"
#include "engine/kernel/net/XTcpConnection.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/kernel/tasks/XMessageRelayService.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/math/ZefRandom.h"
#include "engine/runtime/system/ZefTimer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

ZEF_IMPLEMENT_CLASS(ZNNetGameService, Service, .Name = "NetService")

namespace {

// The interests, in the order of ZNNetGameService::m_Interests.
enum NetGameInterest : int
{
    kNetGameWin,
    kNetGameDraw,
    kNetGameLoadComplete,
    kNetGameTurnStarted,
    kNetGameTurnEnded,
    kNetGameEndTurn,
    kNetGameBeginGame,
    kNetGameClose,
    kNetGameDisableAllInput,
    kNetGameAddPlayer,
    kNetGameRemovePlayer,
    kNetGameTurnClock,
    kNetGameInterestCount,
};

const char* const kNetGameInterestNames[kNetGameInterestCount] = {
    "GameLogic.Win",
    "GameLogic.Draw",
    "GameLogic.GameLoadComplete",
    "GameLogic.Turn.Started",
    "GameLogic.Turn.Ended",
    "GameLogic.EndTurn",
    "Net.BeginGame",
    "Net.Close",
    "Net.DisableAllInput",
    "Net.AddPlayer",
    "Net.RemovePlayer",
    "Timer.StartTurn",
};

void NetGameInfo(const std::string& line)
{
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << line.c_str();
}

bool NetGameChannelIs(const XOnlineChannel* channel, int state)
{
    return channel != nullptr && channel->IsState(state);
}

XOnlineChannel* NetGameChannelOf(const Player* player)
{
    return player != nullptr ? static_cast<XOnlineChannel*>(player->m_Channel.Get()) : nullptr;
}

bool NetGameSameNick(const XString& a, const char* b)
{
    return b != nullptr && strcasecmp(a.GetText(), b) == 0;
}

uint32_t NetGameServerPort()
{
    return ZNDataUintOr("Net.ServerPort", ZNNetGameService::kDefaultServerPort);
}

// Where the link reaches a player's machine: the loopback for this machine's own player, else the
// player's published address. Another copy of the game on this computer publishes this computer's
// own address, and the link refuses a connection to its own computer through any address but the
// loopback (it takes that for a connection to itself), so such a player is reached through the
// loopback as well. The texts say which of the three it is.
struct NetGameAddressTexts
{
    const char* Local;
    const char* SameComputer;
    const char* Remote;
};

std::string NetGamePlayerAddress(const Player& player, const NetGameAddressTexts& texts)
{
    const bool sameComputer = !player.m_Local && ZefIsOwnAddress(player.m_IpAddress.GetText());
    std::string line = player.m_Local ? texts.Local : sameComputer ? texts.SameComputer : texts.Remote;
    if (const size_t nick = line.find("%s"); nick != std::string::npos)
        line.replace(nick, 2, player.m_Nick.GetText());
    NetGameInfo(line);
    char text[96];
    if (player.m_Local || sameComputer)
        ZNFormatString(text, sizeof text, "127.0.0.1:%d", int(NetGameServerPort()));
    else
        ZNFormatString(text, sizeof text, "%s:%u", player.m_IpAddress.GetText(), NetGameServerPort());
    return text;
}

const GameInitData* NetGameInitData()
{
    XContainer* record = nullptr;
    if (ZefFailed(ZNGetDataContainer("GM.GameInitData", &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&GameInitData::sClass))
        return nullptr;
    return static_cast<const GameInitData*>(record);
}

// A system line of the chat ("Chat.Message", kind 5, no sender); synchronous, so the text lives
// until the handlers are done.
void NetGameChatNotice(const std::string& text)
{
    const int32_t id = ZNFindMessageId("Chat.Message");
    if (id == -1 || MessageRegistrationService::Get() == nullptr)
        return;
    PlayerDetectionMessage line{uint16_t(id)};
    line.Number = 5;
    line.Texts[0] = "";
    line.Texts[1] = "";
    line.Texts[2] = text.c_str();
    (void)MessageRegistrationService::SendMessage(&line);
}

PlayerList* NetGameLobbyPlayers()
{
    XContainer* record = nullptr;
    if (ZefFailed(ZNGetDataContainer(ZNNetGameService::kLobbyPlayerListName, &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&PlayerList::sClass))
        return nullptr;
    return static_cast<PlayerList*>(record);
}

int32_t NetGameCurrentTime()
{
    const TaskManager* tasks = ZefGetTaskManager();
    return tasks != nullptr ? int32_t(tasks->GetCurrentTime()) : 0;
}

// A hand-over's ends in the information log with the logic time, the wall time and the frame
// time this machine's clock never got, so how long the hand-over took on this machine can be set
// against what the game's clock says.
void NetGameLogHandOverTimes(const char* what)
{
    const ZefAppBase* app = ZefAppBase::Get();
    NetGameInfo(std::string("NetService : ") + what + " at logic " + std::to_string(NetGameCurrentTime()) +
                " ms, wall " + std::to_string(ZefGetTimeMs()) + " ms, frame time dropped " +
                std::to_string(app != nullptr ? app->GetDroppedFrameMs() : 0) + " ms\n");
}

} // namespace

ZNNetGameService::ZNNetGameService()
{
    // Both ends register the same table; a missing class is logged by the stream and its later
    // messages are not sent.
    (void)ZNRegisterNetGameClasses(&m_Stream);
}

ZNNetGameService::~ZNNetGameService()
{
    if (m_Server) {
        NetGameInfo("NetService::~NetService() - Closing Server\n");
        m_Server->Close();
        for (int i = 0; i < 1000 && !m_Server->IsState(XOnlineObject::kStateDead); ++i)
            m_Server->Update();
    }
    if (m_Client) {
        NetGameInfo("NetService::~NetService() - Closing Client\n");
        m_Client->Close();
        for (int i = 0; i < 1000 && !m_Client->IsState(XOnlineObject::kStateDead); ++i)
            m_Client->Update();
    }
    ReleaseInstance();
    if (m_Players)
        (void)m_Players->Clear();
}

const char* ZNNetGameService::GetVersionLine()
{
    static char sLine[128];
    ZNFormatString(sLine, sizeof sLine, g_pVersionFormat, g_uBuildVersion, g_uNetVersion, g_uFeVersion);
    return sLine;
}

ZefResult ZNNetGameService::HandleMessage(TaskMessage* message)
{
    if (message == nullptr)
        return E_POINTER;
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(Service::HandleMessage(message)))
            return E_FAIL;
        const ZefResult result = Initialise();
        // The link keeps running through long loads and pauses, when no task is updated.
        if (ZefSucceeded(result))
            ZNSetNetworkPump(&ZNPumpNetwork);
        return result;
    }
    if (message->GetId() == kMsgCleanUp) {
        ZNSetNetworkPump(nullptr);
        // The host's movement switches held for its game only.
        if (AppData* data = ZNPeekAppData())
            data->RestoreOwnGribMovement();
        return Service::HandleMessage(message);
    }
    if (ProcessMessage(message))
        return S_OK;
    return Service::HandleMessage(message);
}

ZefResult ZNNetGameService::Initialise()
{
    XOnlineMachineSettings machine;
    XOnlineMachine::GetDefaultMachineSettings(&machine);
    std::snprintf(machine.ApplicationTag, sizeof machine.ApplicationTag, "%s", GetVersionLine());
    machine.TransformDisabled = 1;
    XOnlineMachine::SetMachineSettings(machine);
    const uint32_t port = NetGameServerPort();
    XOnlineClientSettings client;
    XOnlineClient::GetDefaultClientSettings(&client);
    client.Port = uint16_t(port);
    XOnlineClient::SetClientSettings(client);
    XOnlineServerSettings server;
    XOnlineServer::GetDefaultServerSettings(&server);
    server.Port = uint16_t(port);
    server.Echo = 0;
    XOnlineServer::SetServerSettings(server);

    m_Throttle = ZefPtr<NetThrottle>(static_cast<NetThrottle*>(NetThrottle::sClass.CreateInstance()));
    TaskManager* tasks = ZefGetTaskManager();
    if (m_Throttle && tasks != nullptr && tasks->AddTask(m_Throttle.Get(), GetTaskId()) == kNoTask)
        m_Throttle.Reset();

    for (int i = 0; i < kNetGameInterestCount; ++i)
        (void)ZNRegisterInterest(this, kNetGameInterestNames[i], &m_Interests[i]); // logged when unknown
    m_TimeSyncCountdown = 0;

    m_Players = ZefPtr<PlayerList>(static_cast<PlayerList*>(PlayerList::sClass.CreateInstance()));
    if (PlayerList* lobby = NetGameLobbyPlayers())
        AddEveryLobbyPlayer(lobby);
    else
        NetGameInfo("NetService : the lobby's player list is missing\n");

    NetGameInfo("NetService : Client initialised and waiting for host player\r\n");
    m_StateStep = &ZNNetGameService::ConnectToHost;
    m_MoreThanOneAlliance = ComputeMoreThanOneAlliance(nullptr);
    (void)ZNSetDataInt("ZNNET.QuitInvolkedLocally", 0);
    return S_OK;
}

void ZNNetGameService::AddEveryLobbyPlayer(PlayerList* list)
{
    // The lobby's records are shared: the service keeps them and their channels.
    for (uint32_t i = list->GetCount(); i-- > 0;)
        AddPlayer(list->m_Players[i]);
}

void ZNNetGameService::AddPlayer(Player* player)
{
    if (player == nullptr || !m_Players)
        return;
    ZefPtr<Player> held(player);
    NetGameInfo(std::string("Adding player '") + player->m_Nick.GetText() + "' from game browser player list." +
                "\r\n");
    if (m_Players->FindByNick(player->m_Nick.GetText()) == nullptr) {
        ZefObjectBase* item = player;
        if (ZefFailed(MField::InsertRefs(m_Players->m_Players.GetSlot(), &item, m_Players->GetCount(), 1)))
            return;
        if (player->m_Host)
            m_HostPlayer = held;
    }
    if (player->m_Channel.Get() != nullptr)
        return;
    if (m_Client) {
        XOnlineChannel* channel = m_Client->CreateChannel(kGroupName, player->m_Nick.GetText(), player->m_Local);
        if (channel == nullptr) {
            NetGameInfo(std::string("NetService : no channel for player '") + player->m_Nick.GetText() + "'\n");
            return;
        }
        channel->Open();
        player->m_Channel.Set(channel);
    } else if (m_Server) {
        const std::string text =
            NetGamePlayerAddress(*player, {"Player '%s' is local, using local loopback to connect.\n",
                                           "Player '%s' is on this computer, using local loopback to connect.\n",
                                           "Player '%s' is remote, using published ip to connect.\n"});
        ZefPtr<XIp4Address> address(XIp4Address::Create());
        if (address && ZefSucceeded(address->SetString(text.c_str())))
            (void)m_Server->AddClient(address.Get()); // a full list is logged by the server
    }
}

bool ZNNetGameService::ProcessMessage(TaskMessage* message)
{
    auto is = [&](int which) { return ZNIsInterestMessage(message, m_Interests[which]); };
    if (is(kNetGameWin) || is(kNetGameDraw)) {
        ProcessEndOfGame();
    } else if (is(kNetGameLoadComplete)) {
        ProcessGameLoaded();
    } else if (is(kNetGameTurnStarted)) {
        XContainer* scheme = nullptr;
        if (ZefSucceeded(ZNGetDataContainer("GM.SchemeData", &scheme)) && scheme != nullptr &&
            scheme->GetClass()->IsDerivedFrom(&SchemeData::sClass))
            ZN_NET_LOG_INT("GM.SchemeData.MineFuse = ", static_cast<SchemeData*>(scheme)->m_MineFuse, true);
        ProcessTurnStarted();
    } else if (is(kNetGameTurnEnded)) {
        ProcessTurnEnded();
    } else if (is(kNetGameTurnClock)) {
        ProcessTurnClockStarted();
    } else if (is(kNetGameBeginGame)) {
        ProcessBeginGame();
    } else if (is(kNetGameClose)) {
        ProcessClose();
    } else if (is(kNetGameAddPlayer)) {
        const char* nick = SetUpMessageText(message);
        PlayerList* lobby = NetGameLobbyPlayers();
        Player* player = lobby != nullptr ? lobby->FindByNick(nick) : nullptr;
        if (player != nullptr)
            AddPlayer(player);
        else
            NetGameInfo(std::string("NetService : no lobby player '") + nick + "' to add\n");
    } else if (is(kNetGameRemovePlayer)) {
        uint32_t index = 0;
        if (m_Players && m_Players->IndexOfNick(SetUpMessageText(message), &index) == S_OK) {
            Player* player = m_Players->m_Players[index];
            if (XOnlineChannel* channel = NetGameChannelOf(player))
                channel->Close();
            player->m_Channel.Set(nullptr);
            (void)m_Players->m_Players.Remove(index, 1);
        }
    } else if (is(kNetGameDisableAllInput)) {
        // The spectator switch calls ProcessDisableNetInputMessage; the message itself is only taken.
    } else if (is(kNetGameEndTurn)) {
        // Taken: the turn's end reaches the service through "GameLogic.Turn.Ended".
    } else if (message->GetId() == uint16_t(ZNFindMessageId("Net.RoundEnded"))) {
        // Taken, nothing done.
    } else {
        return false;
    }
    return true;
}

int32_t ZNNetGameService::Update(uint32_t)
{
    ServicePass();
    return kUpdateMs;
}

void ZNNetGameService::Pump(uint32_t)
{
    ServicePass();
}

Player* ZNNetGameService::PacketOrigin(const XOnlineChannel* source) const
{
    // The link relays a packet only from a channel its machine registered: the source channel's
    // owner is who sent it.
    if (source == nullptr || std::strcmp(source->GetGroupName(), kGroupName) != 0)
        return nullptr;
    if (strcasecmp(source->GetOwnerName(), kSimChannelName) == 0)
        return m_HostPlayer.Get();
    return m_Players ? m_Players->FindByNick(source->GetOwnerName()) : nullptr;
}

ZNNetGameService::PeerStanding* ZNNetGameService::StandingOf(Player* peer)
{
    if (peer == nullptr || peer->m_Local)
        return nullptr;
    for (PeerStanding& known : m_Standings)
        if (known.Peer.Get() == peer)
            return &known;
    m_Standings.push_back(PeerStanding{ZefPtr<Player>(peer), 0, uint32_t(NetGameCurrentTime()), false, 0});
    return &m_Standings.back();
}

void ZNNetGameService::DropDisagreeingPeer(Player* peer)
{
    ZefPtr<Player> keep(peer);
    const std::string nick = peer->m_Nick.GetText();
    const std::string line = nick + " is dropped from the game: its turn-end records kept differing from the host's";
    NetGameInfo("NetService : " + line + "\n");
    ZN_NET_LOG(line.c_str());
    for (size_t i = 0; i < m_PeerTurnEnds.size(); ++i)
        if (m_PeerTurnEnds[i].Peer.Get() == peer)
            m_PeerTurnEnds.erase(m_PeerTurnEnds.begin() + std::ptrdiff_t(i--));
    // Told to everyone here in the chat; the others learn it as its channels close.
    NetGameChatNotice(line);
    for (PeerStanding& standing : m_Standings)
        if (standing.Peer.Get() == peer)
            standing.CutOff = true;
    if (m_Server)
        (void)m_Server->DropMachineOf(kGroupName, nick.c_str());
}

bool ZNNetGameService::IsPeerCutOff(const Player* player) const
{
    for (const PeerStanding& standing : m_Standings)
        if (standing.Peer.Get() == player)
            return standing.CutOff;
    return false;
}

void ZNNetGameService::CountRefusal(Player* peer, const char* why)
{
    ++m_Refused;
    if (why != nullptr) // a refused message has logged its own line
        *ZefGetLog() << "NetService: dropped " << why << " from '" << (peer ? peer->m_Nick.GetText() : "(unknown)")
                     << "'\n";
    // The host is never cut off: without it there is no game (a message of its that came at the
    // wrong moment is only dropped).
    if (peer == nullptr || peer->m_Local || IsHostPlayer(peer))
        return;
    PeerStanding* standing = nullptr;
    for (PeerStanding& known : m_Standings)
        if (known.Peer.Get() == peer)
            standing = &known;
    const uint32_t now = uint32_t(NetGameCurrentTime());
    if (standing == nullptr) {
        m_Standings.push_back(PeerStanding{ZefPtr<Player>(peer), 0, now, false});
        standing = &m_Standings.back();
    }
    // An honest machine's message can miss its moment now and then (it runs ahead of this one at
    // a turn's start): those are forgiven with time, a stream of refusals is not.
    if (now > standing->ForgivenAt) {
        const uint32_t forgiven = (now - standing->ForgivenAt) / kRefusalForgiveMs;
        standing->Refusals -= std::min(standing->Refusals, forgiven);
        standing->ForgivenAt += forgiven * kRefusalForgiveMs;
    } else {
        standing->ForgivenAt = now; // the clock started again (a new game)
    }
    if (++standing->Refusals > kPeerRefusalLimit && !standing->CutOff)
        CutOff(peer);
}

void ZNNetGameService::CutOff(Player* peer)
{
    for (PeerStanding& standing : m_Standings)
        if (standing.Peer.Get() == peer)
            standing.CutOff = true;
    *ZefGetLog() << "NetService: cutting off '" << peer->m_Nick.GetText() << "': it keeps sending what it may not\n";
    ZN_NET_LOG_STRING("NetService: cutting off ", peer->m_Nick.GetText(), true);
    // The host drops its machine from the link, so every machine loses its channels and takes the
    // player as gone; elsewhere its packets are dropped unread until then.
    if (m_Server)
        (void)m_Server->DropMachineOf(kGroupName, peer->m_Nick.GetText()); // gone already: nothing to cut
}

bool ZNNetGameService::ReadOnePacket(XOnlineChannel* channel)
{
    XOnlineChannel* source = nullptr;
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    if (channel == nullptr || !channel->Receive(&source, &data, &length))
        return false;
    Player* origin = PacketOrigin(source);
    if (origin == nullptr || IsPeerCutOff(origin)) {
        channel->ReleasePacket(); // nobody of the game, or one cut off: unread
        if (origin == nullptr)
            CountRefusal(nullptr, "a packet from no player of the game");
        return true;
    }
    ZefPtr<Player> sender(origin); // a message may change the player list
    // A packet that reads as no message is released unread, so it cannot hold the client's
    // delivery; the stream has logged why it refused it.
    m_Stream.SetReadPosition(data, length);
    ZefPtr<XContainer> record = m_Stream.Read();
    channel->ReleasePacket();
    if (!record || !record->GetClass()->IsDerivedFrom(&BaseNetMsg::sClass)) {
        CountRefusal(sender.Get(), "an unreadable packet");
        return true;
    }
    if (!ZNIsPeerNetMessage(record->GetClass())) {
        CountRefusal(sender.Get(),
                     (std::string("a ") + record->GetClass()->GetName() + ", which no machine sends").c_str());
        return true;
    }
    // Who may send it, then what it says: the rows of NetMessageSenders.cpp.
    if (ZNExecutePeerNetMessage(static_cast<BaseNetMsg*>(record.Get()), sender.Get()) == kNetMessageRefused)
        CountRefusal(sender.Get(), nullptr);
    return true;
}

void ZNNetGameService::ServicePass()
{
    ZefPtr<ZNNetGameService> keep(this); // an abort may post messages that remove the service
    if (m_Client)
        m_Client->Update();
    if (m_Server)
        m_Server->Update();

    // Every channel in turn, a packet each, until none holds one or the pass has read its share:
    // a bad packet ends nothing, and the link hands packets over in the order they came.
    uint32_t read = 0;
    for (bool any = true; any && read < kPacketsPerPass;) {
        any = ReadOnePacket(m_SimChannel.Get());
        read += any ? 1 : 0;
        for (uint32_t i = m_Players ? m_Players->GetCount() : 0; i-- > 0;) {
            if (i >= m_Players->GetCount())
                continue; // an executed message may change the list
            ZefPtr<Player> player(m_Players->m_Players[i]);
            if (ReadOnePacket(NetGameChannelOf(player.Get()))) {
                any = true;
                ++read;
            }
        }
    }

    const FlowControlService* flow = FlowControlService::GetInstance();
    const char* lostReason =
        flow != nullptr && flow->GetState() == kFlowInGame ? "Net.Error.HostLost" : "Net.Error.VerificationFailed";
    if (m_SimChannel && m_SimChannel->IsState(XOnlineObject::kStateDead)) {
        if (!m_Throttle || m_Throttle->GetLeadTime() != NetThrottle::kGameEnded) {
            ZN_NET_LOG("NetService::Update: sim channel down");
            AbortGame(lostReason);
        }
        m_SimChannel.Reset();
    }

    uint32_t connected = 0;
    uint32_t joined = 0; // players whose machine has registered their channel
    for (uint32_t i = m_Players ? m_Players->GetCount() : 0; i-- > 0;) {
        Player* player = m_Players->m_Players[i];
        XOnlineChannel* channel = NetGameChannelOf(player);
        if (channel == nullptr)
            continue;
        ++connected;
        if (channel->IsState(XOnlineObject::kStateOpen))
            ++joined;
        if (!channel->IsState(XOnlineObject::kStateDead))
            continue;
        player->m_Channel.Set(nullptr);
        --connected;
        if (player->m_Local) {
            ZN_NET_LOG("NetService::Update: player channel down");
            AbortGame(lostReason);
        } else {
            PlayerGone(i);
        }
    }

    if (m_Server && m_Server->IsState(XOnlineObject::kStateOpen))
        // A lobby player's channel exists here from the start; only a joined machine fills a place.
        m_Server->SetJoinable(joined < ZNDataUintOr("ZNNET.Value.MaxPlayers", kDefaultMaxPlayers));
    if (m_GameRunning && (connected < 2 || !m_MoreThanOneAlliance))
        AbortGame("Net.Error.ClientDisconnected");
    if (m_StateStep != nullptr)
        (this->*m_StateStep)();
}

// ---------------------------------------------------------------------------------------------
// Sending

int32_t ZNNetGameService::SendBetween(XOnlineChannel* from, XOnlineChannel* to, BaseNetMsg* message)
{
    if (message == nullptr || ZefFailed(m_Stream.WriteToBuffer(message)))
        return kNetNotSent;
    uint32_t length = 0;
    const uint8_t* bytes = m_Stream.GetWrittenData(&length);
    // A class in no table writes nothing: such a message is never sent.
    if (bytes == nullptr || length == 0)
        return kNetNotSent;
    if (length > XOnlineClient::kMaxPacketData) {
        // The link carries a message in one packet; a longer one would be dropped on the way.
        char line[160];
        ZNFormatString(line, sizeof line, "NetService : a %s of %u bytes is longer than a link packet (%u); not sent",
                       message->GetClass()->GetName(), unsigned(length), unsigned(XOnlineClient::kMaxPacketData));
        ZefReportErrorF("%s\n", line);
        ZN_NET_LOG(line);
        return kNetTooLong;
    }
    return from->SendToOwner(to, bytes, length) ? kNetSent : kNetNotSent;
}

int32_t ZNNetGameService::SendToPlayer(const char* nick, BaseNetMsg* message)
{
    Player* player = m_Players ? m_Players->FindByNick(nick) : nullptr;
    XOnlineChannel* channel = NetGameChannelOf(player);
    if (!NetGameChannelIs(channel, XOnlineObject::kStateOpen) ||
        !NetGameChannelIs(m_SimChannel.Get(), XOnlineObject::kStateOpen))
        return 1;
    return SendBetween(channel, m_SimChannel.Get(), message);
}

int32_t ZNNetGameService::SendToPlayerChannel(const char* nick, BaseNetMsg* message)
{
    Player* player = m_Players ? m_Players->FindByNick(nick) : nullptr;
    XOnlineChannel* channel = NetGameChannelOf(player);
    if (channel == nullptr || !m_SimChannel)
        return 1;
    return SendBetween(m_SimChannel.Get(), channel, message);
}

int32_t ZNNetGameService::SendBetweenNicks(const char* fromNick, const char* toNick, BaseNetMsg* message)
{
    Player* from = m_Players ? m_Players->FindByNick(fromNick) : nullptr;
    Player* to = m_Players ? m_Players->FindByNick(toNick) : nullptr;
    if (from == nullptr || to == nullptr)
        return 1;
    return SendFromTo(from, to, message);
}

int32_t ZNNetGameService::SendFromTo(Player* from, Player* to, BaseNetMsg* message)
{
    XOnlineChannel* source = NetGameChannelOf(from);
    XOnlineChannel* target = NetGameChannelOf(to);
    if (!NetGameChannelIs(source, XOnlineObject::kStateOpen) || !NetGameChannelIs(target, XOnlineObject::kStateOpen))
        return 1;
    return SendBetween(source, target, message);
}

Player* ZNNetGameService::FindLocalPlayer() const
{
    for (uint32_t i = m_Players ? m_Players->GetCount() : 0; i-- > 0;)
        if (m_Players->m_Players[i] != nullptr && m_Players->m_Players[i]->m_Local)
            return m_Players->m_Players[i];
    return nullptr;
}

int32_t ZNNetGameService::SendToAllPlayers(BaseNetMsg* message)
{
    if (message == nullptr)
        return kNetSent; // nothing asked, nothing lost
    XOnlineChannel* channel = NetGameChannelOf(FindLocalPlayer());
    if (channel == nullptr || !m_SimChannel)
        return kNetNotSent;
    return SendBetween(channel, m_SimChannel.Get(), message);
}

// ---------------------------------------------------------------------------------------------
// Questions

Player* ZNNetGameService::GetCurrentTeamPlayer()
{
    int32_t team = -1;
    if (ZefFailed(ZNGetDataInt("CurrentTeamIndex", &team)) || team < 0 || team >= kTeamSlotCount || !m_Players)
        return nullptr;
    const TeamDataContainer* data = ZNGetTeamData(team);
    const GameInitData* init = NetGameInitData();
    if (data == nullptr || init == nullptr)
        return nullptr;
    for (uint32_t slot = 0; slot < GameInitData::kTeamSlots; ++slot) {
        if (std::strcmp(init->GetTeamName(slot).GetText(), data->m_Name.GetText()) != 0)
            continue;
        const XString& nick = init->GetTeamPlayer(slot);
        if (nick.GetText()[0] == '\0')
            return nullptr;
        for (uint32_t i = m_Players->GetCount(); i-- > 0;)
            if (m_Players->m_Players[i] != nullptr && NetGameSameNick(m_Players->m_Players[i]->m_Nick, nick.GetText()))
                return m_Players->m_Players[i];
        return nullptr;
    }
    return nullptr;
}

bool ZNNetGameService::IsCurrentTeamLocal()
{
    Player* player = GetCurrentTeamPlayer();
    return player != nullptr && player->m_Local;
}

bool ZNNetGameService::IsStalled()
{
    return m_Throttle && m_Throttle->IsStalled();
}

bool ZNNetGameService::IsPlayerConnected(const char* nick)
{
    Player* player = m_Players ? m_Players->FindByNick(nick) : nullptr;
    return NetGameChannelIs(NetGameChannelOf(player), XOnlineObject::kStateOpen) &&
           NetGameChannelIs(m_SimChannel.Get(), XOnlineObject::kStateOpen);
}

bool ZNNetGameService::ComputeMoreThanOneAlliance(const char* leftOut) const
{
    const GameInitData* init = NetGameInitData();
    if (init == nullptr)
        return false;
    bool marked[kAlliedGroupCount] = {};
    const uint32_t teams = std::min<uint32_t>(init->m_NumberOfTeams, GameInitData::kTeamSlots);
    for (uint32_t slot = 0; slot < teams; ++slot) {
        if (leftOut != nullptr && NetGameSameNick(init->GetTeamPlayer(slot), leftOut))
            continue;
        const uint32_t group = init->GetTeamAlliedGroup(slot);
        if (group < uint32_t(kAlliedGroupCount))
            marked[group] = true;
    }
    int count = 0;
    for (bool m : marked)
        count += m ? 1 : 0;
    return count > 1;
}

const char* ZNNetGameService::GetStateName() const
{
    struct Named
    {
        StateStep Step;
        const char* Name;
    };
    static const Named kNames[] = {
        {&ZNNetGameService::ConnectToHost, "ConnectToHost"},
        {&ZNNetGameService::WaitForServer, "WaitForServer"},
        {&ZNNetGameService::OpenSimulationChannel, "OpenSimulationChannel"},
        {&ZNNetGameService::WaitForBegin, "WaitForBegin"},
        {&ZNNetGameService::UpdateWaitingConnections, "UpdateWaitingConnections"},
        {&ZNNetGameService::WaitForLoads, "WaitForLoads"},
        {&ZNNetGameService::InGame, "InGame"},
        {&ZNNetGameService::ShutDown, "ShutDown"},
    };
    for (const Named& named : kNames)
        if (named.Step == m_StateStep)
            return named.Name;
    return "none";
}

// ---------------------------------------------------------------------------------------------
// Helpers

void ZNNetGameService::SetRecording(bool on)
{
    if (ReplayMessageStoreService* store = ReplayMessageStoreService::GetInstance())
        store->SetRecording(on);
}

void ZNNetGameService::EnableAllInput(bool enable, const char* logLine)
{
    ZN_NET_LOG(logLine);
    if (InputTranslationService* input = InputTranslationService::GetInstance())
        input->EnableAllInput(enable);
}

void ZNNetGameService::Post(const char* name)
{
    MessageNameHandle handle(name);
    (void)ZNBroadcastMessage<TaskMessage>(handle); // an unregistered name is logged by the handle
}

void ZNNetGameService::PostText(const char* name, const char* text)
{
    SetUpBroadcastText(name, text);
}

void ZNNetGameService::StallThrottle(bool stalled)
{
    if (m_Throttle)
        m_Throttle->SetStalled(stalled);
}

void ZNNetGameService::SetLeadTime(int32_t time)
{
    // From this machine's turn end to the next turn's start nobody leads: the leader said so
    // before this machine got there, and says nothing more until a turn starts. A time heard now
    // (late, or from a peer that should know better) would hold this machine where the next
    // leader, perhaps this machine itself, can never start its turn.
    if (m_BetweenTurns && time >= 0) {
        ZN_NET_LOG_INT("NetService : lead time after this machine's turn end let go", time, true);
        return;
    }
    // A round played again is over here: a time the leader sent before the order came would hold
    // this machine short of the end of the round, where nothing more will ever come.
    if (m_RoundReplayed && time >= 0) {
        ZN_NET_LOG_INT("NetService : lead time after the replay order let go", time, true);
        return;
    }
    // This machine knows the game's end from its own match rules; from a peer the mark only says
    // that nobody leads (taken as the end, it would hide a lost host from this machine).
    SetThrottleLead(time == NetThrottle::kGameEnded ? NetThrottle::kNoLead : time);
}

void ZNNetGameService::SetThrottleLead(int32_t time)
{
    if (m_Throttle)
        m_Throttle->SetLeadTime(time);
}

void ZNNetGameService::SetThrottlePhase(uint8_t phase)
{
    if (m_Throttle)
        m_Throttle->SetPhase(NetThrottle::Phase(phase));
}

bool ZNNetGameService::PlaysATeam(const Player* player) const
{
    const GameInitData* init = NetGameInitData();
    for (uint32_t slot = 0; player != nullptr && init != nullptr && slot < GameInitData::kTeamSlots; ++slot)
        if (slot < init->m_NumberOfTeams && NetGameSameNick(player->m_Nick, init->GetTeamPlayer(slot)))
            return true;
    return false;
}

bool ZNNetGameService::QueueValidation(GameStateValidationMsg* message, Player* sender)
{
    if (message == nullptr || sender == nullptr || sender->m_Local)
        return false;
    // A machine on the link that plays no team (a channel of a process that is no player of the
    // lobby's game) has no turn ends to tell: its record would only order a replay.
    if (!PlaysATeam(sender))
        return false;
    // Between games a record belongs to no turn end of ours. A peer that loaded sooner may send
    // its first record while this machine still loads: it is kept. A guest waiting for the host
    // to replay the round compares nothing more of it.
    if (!m_TakingTurnEnds || m_Ending || !m_AwaitedReplay.empty())
        return true;
    PeerTurnEnds* peer = FindPeerTurnEnds(sender, true);
    if (peer == nullptr || peer->Lost)
        return true;
    // A round's turn ends never come earlier than the one before, and no two records are the same
    // (each draws the next logic random value): a record sent again, or one from before the last,
    // takes no turn end's place.
    if (peer->Last &&
        (message->m_DispatchTime < peer->Last->m_DispatchTime || !message->FindDifference(*peer->Last, nullptr))) {
        NetGameInfo(std::string("NetService : a turn-end record from ") + sender->m_Nick.GetText() + " for time " +
                    std::to_string(message->m_DispatchTime) + " refused: a copy, or older than its last\n");
        return false;
    }
    if (peer->Received.size() >= kMaxQueuedValidations) {
        // A peer this far ahead is not following the game: its record goes, and the turn end
        // that needed it finds it missing.
        peer->Lost = true;
        NetGameInfo(std::string("NetService : turn-end records from ") + sender->m_Nick.GetText() +
                    " refused: more than " + std::to_string(kMaxQueuedValidations) + " wait for this machine\n");
        return true;
    }
    peer->Last = ZefPtr<GameStateValidationMsg>(message);
    peer->Received.emplace_back(message);
    // The leader sends its turn-end record after all its input of the turn, on the same channel:
    // a follower still short of that turn end may run on to it and past, as fast as it can.
    if (message->m_SourceOfValidation == SOV_DISABLE_NET_INPUT_MESSAGE && sender == GetCurrentTeamPlayer() &&
        m_Throttle && m_Throttle->GetPhase() == NetThrottle::kLeaderPlays) {
        ZN_NET_LOG_INT("NetService : the leader's turn-end record came; catching up from ", NetGameCurrentTime(), true);
        SetThrottlePhase(NetThrottle::kLeaderDone);
    }
    CompareTurnEnds();
    return true;
}

size_t ZNNetGameService::GetValidationCount() const
{
    size_t count = 0;
    for (const PeerTurnEnds& peer : m_PeerTurnEnds)
        count += peer.Received.size();
    return count;
}

void ZNNetGameService::DropValidations()
{
    m_TakingTurnEnds = false;
    m_TurnEnds = 0;
    m_FirstOwnTurnEnd = 0;
    m_OwnTurnEnds.clear();
    m_PeerTurnEnds.clear();
    m_AwaitedReplay.clear();
    m_AwaitedSince = 0;
}

ZNNetGameService::PeerTurnEnds* ZNNetGameService::FindPeerTurnEnds(Player* peer, bool make)
{
    for (PeerTurnEnds& known : m_PeerTurnEnds)
        if (known.Peer.Get() == peer)
            return &known;
    if (!make)
        return nullptr;
    PeerTurnEnds added;
    added.Peer = ZefPtr<Player>(peer);
    // A peer first heard of now has sent nothing for the turn ends this machine has passed
    // while it could not be told from the others; it starts at the oldest record still kept.
    added.Compared = m_FirstOwnTurnEnd;
    m_PeerTurnEnds.push_back(std::move(added));
    return &m_PeerTurnEnds.back();
}

void ZNNetGameService::SendTimeSync(int32_t dispatchTime)
{
    ZefPtr<ClientTimeSyncMsg> sync(static_cast<ClientTimeSyncMsg*>(ClientTimeSyncMsg::sClass.CreateInstance()));
    if (!sync)
        return;
    sync->m_DispatchTime = uint32_t(dispatchTime);
    (void)SendToAllPlayers(sync.Get());
}

// ---------------------------------------------------------------------------------------------
// The connection steps

void ZNNetGameService::TakeUpNewChannels()
{
    if (!m_Client || !m_Players)
        return;
    for (size_t i = 0; XOnlineChannel* channel = m_Client->GetChannel(i); ++i) {
        if (channel->IsLocal() || !channel->IsState(XOnlineObject::kStateClosed) ||
            std::strcmp(channel->GetGroupName(), kGroupName) != 0)
            continue;
        Player* player = m_Players->FindByNick(channel->GetOwnerName());
        if (player == nullptr) {
            // Only a player of the lobby's game: a channel of another game's session that
            // reached this link (another game on this machine, a stray client) joins nothing.
            const PlayerList* lobby = NetGameLobbyPlayers();
            if (lobby == nullptr || lobby->FindByNick(channel->GetOwnerName()) == nullptr) {
                if (m_Strangers.insert(channel->GetOwnerName()).second)
                    NetGameInfo(std::string("NetService : the channel of '") + channel->GetOwnerName() +
                                "', who is no player of this game, is not taken up\n");
                continue;
            }
            ZefPtr<Player> made(static_cast<Player*>(Player::sClass.CreateInstance()));
            if (!made)
                continue;
            made->m_Nick = XString(channel->GetOwnerName());
            made->m_Host = false;
            made->m_Local = channel->IsLocal();
            made->m_Channel.Set(channel);
            channel->Open();
            AddPlayer(made.Get());
        } else if (player->m_Channel.Get() == nullptr) {
            player->m_Channel.Set(channel);
        }
    }
}

void ZNNetGameService::ConnectToHost()
{
    if (!m_HostPlayer)
        return;
    if (!m_Client) {
        ZefPtr<XOnlineKey> key(XOnlineKey::Create());
        key->Generate(GetVersionLine(), g_uNetVersion);
        const std::string text = NetGamePlayerAddress(
            *m_HostPlayer, {"Hosting player is local, using local loopback to connect.\n",
                            "Hosting player '%s' is on this computer, using local loopback to connect.\n",
                            "Hosting player is not local, using  published ip address to connect.\n"});
        ZefPtr<XIp4Address> address(XIp4Address::Create());
        if (ZefFailed(address->SetString(text.c_str())))
            NetGameInfo("NetService : the host's address '" + text + "' does not parse\n");
        m_Client = ZefPtr<XOnlineClient>(XOnlineClient::Create());
        m_Client->Setup(key.Get(), address.Get());
        m_Client->Open();
        if (m_HostPlayer->m_Local) {
            m_Server = ZefPtr<XOnlineServer>(XOnlineServer::Create());
            m_Server->Setup(key.Get());
            m_Server->Open();
        }
    }
    m_StateStep = &ZNNetGameService::WaitForServer;
}

void ZNNetGameService::WaitForServer()
{
    TakeUpNewChannels();
    if (m_Server) {
        if (m_Server->IsState(XOnlineObject::kStateDead)) {
            AbortGame("Net.Error.VerificationFailed");
            return;
        }
        if (!m_Server->IsState(XOnlineObject::kStateOpen))
            return;
        m_Server->SetJoinable(true);
    }
    m_StateStep = &ZNNetGameService::OpenSimulationChannel;
}

void ZNNetGameService::OpenSimulationChannel()
{
    TakeUpNewChannels();
    if (!m_Client)
        return;
    if (m_Client->IsState(XOnlineObject::kStateDead)) {
        AbortGame("Net.Error.VerificationFailed");
        return;
    }
    if (!m_Client->IsState(XOnlineObject::kStateOpen))
        return;
    XOnlineChannel* sim = m_Client->CreateChannel(kGroupName, kSimChannelName, m_HostPlayer->m_Local);
    if (sim == nullptr) {
        AbortGame("Net.Error.VerificationFailed");
        return;
    }
    m_SimChannel = ZefPtr<XOnlineChannel>(sim);
    sim->Open();
    for (uint32_t i = m_Players->GetCount(); i-- > 0;)
        AddPlayer(m_Players->m_Players[i]);
    m_StateStep = &ZNNetGameService::WaitForBegin;
}

void ZNNetGameService::WaitForBegin()
{
    TakeUpNewChannels();
    if (!m_BeginRequested)
        return;
    if (const RandomLandGeneratorService* generator = GetCurrentLandscapeGenerator();
        generator != nullptr && generator->IsBusy())
        return;
    if (m_Server)
        m_Server->SetJoinable(false);
    m_BeginRequested = false;
    m_StateStep = &ZNNetGameService::UpdateWaitingConnections;
}

void ZNNetGameService::UpdateWaitingConnections()
{
    TakeUpNewChannels();
    for (uint32_t i = 0; i < m_Players->GetCount(); ++i) {
        const XOnlineChannel* channel = NetGameChannelOf(m_Players->m_Players[i]);
        if (channel != nullptr && !channel->IsState(XOnlineObject::kStateOpen) &&
            !channel->IsState(XOnlineObject::kStateDead))
            return;
    }
    m_StateStep = &ZNNetGameService::WaitForLoads;
    StartGame();
}

void ZNNetGameService::StartGame()
{
    // Turn ends are counted from here on every machine.
    DropValidations();
    m_TakingTurnEnds = true;
    m_Ending = false; // the end of the last game of this lobby is behind
    Post("Net.ConnectOkay");
    if (m_HostPlayer && m_HostPlayer->m_Local) {
        Post("GS.PushTeamsToAll");
        ZefPtr<GameDataSetupMsg> setup(static_cast<GameDataSetupMsg*>(GameDataSetupMsg::sClass.CreateInstance()));
        XContainer* scheme = nullptr;
        if (ZefSucceeded(ZNGetDataContainer("GM.SchemeData", &scheme)) && scheme != nullptr &&
            scheme->GetClass()->IsDerivedFrom(&SchemeData::sClass))
            setup->m_SchemeData.Set(static_cast<SchemeData*>(scheme));
        const char* level = "";
        (void)ZNGetDataString("ZND.Level.Current", &level);
        setup->m_LevelName = XString(level != nullptr ? level : "");
        int32_t seed = 0;
        (void)ZNGetDataInt("ZND.Level.Seed", &seed); // stays 0 without the value
        setup->m_LevelSeed = uint32_t(seed);
        ZN_NET_LOG_UNSIGNED("Level seed set to ", setup->m_LevelSeed, true);
        setup->m_LogicalSeed = ZefLogicRandom();
        ZN_NET_LOG_UNSIGNED("GameDataSetupMsg logical seed set to ", setup->m_LogicalSeed, true);
        setup->m_GribMovement = GetAppData()->GetGribMovementBits();
        (void)SendToAllPlayers(setup.Get());
        ZefPtr<GameStartMsg> start(static_cast<GameStartMsg*>(GameStartMsg::sClass.CreateInstance()));
        (void)SendToAllPlayers(start.Get());
        for (uint32_t i = 0; i < m_Players->GetCount(); ++i)
            m_Players->m_Players[i]->m_GameLoaded = false;
    }
    PostText("FE.SetLevel", "");
    Post("GameLogic.StartGame");
    SetRecording(false);
    EnableAllInput(false, "NetService::UpdateWaitingConnections -> EnableAllInput(false)");
    if (m_Throttle)
        m_Throttle->SetActive(false);
    ZN_NET_LOG("Waiting for following players to load:");
    for (uint32_t i = 0; i < m_Players->GetCount(); ++i) {
        char line[160];
        ZNFormatString(line, sizeof line, "%s (%s)", m_Players->m_Players[i]->m_Nick.GetText(),
                       m_Players->m_Players[i]->m_IpAddress.GetText());
        ZN_NET_LOG(line);
    }
}

void ZNNetGameService::WaitForLoads()
{
    for (uint32_t i = 0; i < m_Players->GetCount(); ++i) {
        const Player* player = m_Players->m_Players[i];
        if (!player->m_GameLoaded && !player->m_SurrenderNextTurn)
            return;
    }
    if (m_Throttle)
        m_Throttle->SetActive(true);
    m_MoreThanOneAlliance = ComputeMoreThanOneAlliance(nullptr);
    m_GameRunning = true;
    m_RoundReplayed = false;
    m_StateStep = &ZNNetGameService::InGame;
}

void ZNNetGameService::InGame()
{
    if (IsStalled())
        return;
    InGameTimeSyncs();
}

void ZNNetGameService::InGameTimeSyncs()
{
    // After its turn end the leader's last word was "nobody leads" (its Grib stays active while a
    // crate falls): it says nothing more until the next turn starts.
    if (m_BetweenTurns)
        return;
    int32_t active = -1;
    if (ZefFailed(ZNGetDataInt("ActiveGribIndex", &active)) || active == -1)
        return;
    Player* player = GetCurrentTeamPlayer();
    if (player == nullptr || !player->m_Local)
        return;
    m_TimeSyncCountdown -= kUpdateMs;
    if (m_TimeSyncCountdown >= 0)
        return;
    ZefPtr<ClientTimeSyncMsg> sync(static_cast<ClientTimeSyncMsg*>(ClientTimeSyncMsg::sClass.CreateInstance()));
    if (sync)
        (void)SendToAllPlayers(sync.Get());
    m_TimeSyncCountdown = int32_t(NetThrottle::kTimeSyncPeriodMs);
}

void ZNNetGameService::ShutDown()
{
    StallThrottle(false);
    if (m_Server) {
        m_Server->Update();
        if (m_Server->IsState(XOnlineObject::kStateDead))
            m_Server.Reset();
    }
    if (m_Client) {
        m_Client->Update();
        if (m_Client->IsState(XOnlineObject::kStateDead)) {
            m_SimChannel.Reset();
            m_Client.Reset();
        }
    }
    if (m_Server || m_Client || m_ShutdownPosted)
        return;
    if (m_Players) {
        for (uint32_t i = 0; i < m_Players->GetCount(); ++i)
            m_Players->m_Players[i]->m_Channel.Set(nullptr);
        (void)m_Players->Clear();
    }
    m_HostPlayer.Reset();
    m_ShutdownPosted = true;
    m_StateStep = nullptr;
    Post("Net.ShutdownComplete");
}

// ---------------------------------------------------------------------------------------------
// Game events

bool ZNNetGameService::TeamsMatchPlayers() const
{
    const GameInitData* init = NetGameInitData();
    const uint32_t teams = init != nullptr ? init->m_NumberOfTeams : 0;
    return m_Players && teams == m_Players->GetCount();
}

void ZNNetGameService::ProcessBeginGame()
{
    NetGameInfo("NetService::ProcessMessage g_MsgNetBeginGame\n");
    if (m_HostPlayer && m_HostPlayer->m_Local) {
        if (!TeamsMatchPlayers()) {
            ZN_NET_LOG("Game asked to start but number of players and teams don't match");
            return;
        }
        // The lobby makes the same test for its Start switch and tells the player why it refuses.
        const GameBrowser* browser = GameBrowser::GetInstance();
        if (const char* refusal = browser != nullptr ? browser->StartRefusal() : nullptr) {
            ZN_NET_LOG((std::string("Game asked to start but the lobby refuses: ") + refusal).c_str());
            return;
        }
    }
    m_BeginRequested = true;
}

void ZNNetGameService::ProcessGameLoaded()
{
    for (uint32_t i = m_Players ? m_Players->GetCount() : 0; i-- > 0;) {
        Player* player = m_Players->m_Players[i];
        if (!player->m_Local)
            continue;
        ZefPtr<ClientGameLoadCompleteMsg> loaded(
            static_cast<ClientGameLoadCompleteMsg*>(ClientGameLoadCompleteMsg::sClass.CreateInstance()));
        (void)SendFromTo(player, player, loaded.Get());
        player->m_GameLoaded = true;
        StallThrottle(true);
    }
    m_MoreThanOneAlliance = ComputeMoreThanOneAlliance(nullptr);
    m_GameRunning = true;
    // A game loaded without a start through the connection states (a replayed round) counts its
    // turn ends from here.
    if (!m_TakingTurnEnds) {
        DropValidations();
        m_TakingTurnEnds = true;
    }
    SetThrottleLead(0);
    SetThrottlePhase(NetThrottle::kLeaderPlays);
    m_BetweenTurns = false;
    m_RoundReplayed = false;
    m_TimeSyncCountdown = 0;
    // Every machine counts logic time from here.
    if (ZefAppBase* app = ZefAppBase::Get())
        (void)app->SetTime(0);
    if (ReplayMessageStoreService* store = ReplayMessageStoreService::GetInstance())
        store->ClearAll();
}

void ZNNetGameService::ProcessTurnStarted()
{
    m_BetweenTurns = false;
    Player* player = GetCurrentTeamPlayer();
    if (player == nullptr)
        return;
    SetThrottleLead(0);
    if (ZefAppBase* app = ZefAppBase::Get())
        (void)app->SetTimeScale(1.0f);
    // A follower runs the hot seat through: the leader's input is held off until the turn clock
    // starts, where ProcessTurnClockStarted stalls it. The leader is let go by its next update.
    const bool follows = !player->m_Local && !player->m_SurrenderNextTurn;
    SetThrottlePhase(follows ? NetThrottle::kHotSeat : NetThrottle::kLeaderPlays);
    StallThrottle(!follows);
    EnableAllInput(true, "NetService::ProcessTurnStartedMessage -> EnableAllInput(true)");
    if (player->m_SurrenderNextTurn) {
        player->m_SurrenderNextTurn = false;
        // The gone player's machine sends no more records; the others' still pair with ours.
        m_CurrentPlayerSurrendered = true;
        Post("Team.Surrender");
        XMessageRelayService* relay = XMessageRelayService::Get();
        const int32_t id = ZNFindMessageId("GameLogic.EndTurn.Immediate");
        if (relay != nullptr && id != -1) {
            if (TaskMessage* record = ZefNewMessage<TaskMessage>(uint16_t(id)))
                (void)relay->RelayMessage(record, kSurrenderEndTurnMs); // a full relay is logged
        }
        SetThrottleLead(NetThrottle::kNoLead);
    } else if (player->m_Local && m_AwaitedReplay.empty()) {
        SetRecording(true);
        SendTimeSync(NetGameCurrentTime());
        SetThrottleLead(0);
    } else {
        SetRecording(false);
    }
}

void ZNNetGameService::ProcessTurnClockStarted()
{
    NetGameLogHandOverTimes("turn clock started");
    if (!m_Throttle || m_Throttle->GetPhase() != NetThrottle::kHotSeat)
        return;
    // Here, at this logic time on every machine, the leader's input may begin: a follower waits
    // until the leader's time syncs show it far enough ahead (the stall stops this pass at once).
    SetThrottlePhase(NetThrottle::kLeaderPlays);
    const Player* player = GetCurrentTeamPlayer();
    if (player != nullptr && !player->m_Local)
        StallThrottle(true);
}

void ZNNetGameService::ProcessTurnEnded()
{
    NetGameLogHandOverTimes("turn ended");
    SetThrottlePhase(NetThrottle::kLeaderPlays);
    // Nobody leads until the next turn starts (see SetLeadTime): the leader's -1 came before this
    // machine got here, and all its input with it.
    m_BetweenTurns = true;
    SetThrottleLead(NetThrottle::kNoLead);
    if (IsCurrentTeamLocal())
        SendTimeSync(-1);
}

void ZNNetGameService::ProcessEndOfGame()
{
    if (IsCurrentTeamLocal())
        SendTimeSync(-1);
    SetThrottleLead(NetThrottle::kGameEnded);
    SetThrottlePhase(NetThrottle::kLeaderPlays);
    StallThrottle(false);
    m_Ending = true;
    m_GameRunning = false;
    DropValidations();
    for (uint32_t i = m_Players ? m_Players->GetCount() : 0; i-- > 0;)
        m_Players->m_Players[i]->m_GameLoaded = false;
    m_StateStep = &ZNNetGameService::ConnectToHost;
}

void ZNNetGameService::ProcessClose()
{
    NetGameInfo("NetService::ProcessCloseClientMessage : starting to close everything\n");
    if (m_Client)
        m_Client->Close();
    if (m_Server)
        m_Server->Close();
    EnableAllInput(true, "NetService::ProcessCloseClientMessage -> EnableAllInput(true)");
    SetRecording(false);
    if (ZefAppBase* app = ZefAppBase::Get())
        (void)app->SetTimeScale(1.0f);
    m_StateStep = &ZNNetGameService::ShutDown;
}

void ZNNetGameService::ProcessDisableNetInputMessage()
{
    ZN_NET_LOG("NetService::ProcessDisableNetInputMessage");
    if (InputTranslationService* input = InputTranslationService::GetInstance())
        input->SetOverride(InputTranslationService::kSlotNetworkSpectator, "NetworkSpectator");
    if (ZNIsNetworkLogOn())
        NetGameInfo("NET[" + std::to_string(NetGameCurrentTime()) +
                    "] NetService::ProcessDisableNetInputMessage, NetSpectatorInput enabled\n");
    SetRecording(false);
    const Player* player = GetCurrentTeamPlayer();
    if (!m_GameRunning || m_Ending || player == nullptr)
        return;
    // The leader records nothing past this logic time, and a follower that came here has all it
    // recorded before: nothing holds this machine until the next turn.
    if (!player->m_Local)
        SetThrottlePhase(NetThrottle::kLeaderDone);
    if (!m_AwaitedReplay.empty()) {
        // This round is replayed by the host's order: nothing of it is compared any more. An
        // order that does not come (a host that never found the difference) would leave this
        // machine playing on apart, so it leaves the game.
        if (++m_TurnEnds - m_AwaitedSince >= kTurnEndsBeforeMissing) {
            const std::string reason = m_AwaitedReplay;
            NetGameInfo("NetService : the host did not replay the round (" + reason + "): leaving the game\n");
            AbortGame(reason.c_str());
        }
        return;
    }
    ZN_NET_LOG_INT("NetService : doing end of turn validation message at time ", NetGameCurrentTime(), true);
    // Every machine makes its record, the one whose team played and the ones that watched, so a
    // difference is found on both sides and a watcher that drifted is caught as well.
    ZefPtr<GameStateValidationMsg> record(
        static_cast<GameStateValidationMsg*>(GameStateValidationMsg::sClass.CreateInstance()));
    if (!record)
        return;
    record->Initialise(SOV_DISABLE_NET_INPUT_MESSAGE);
    ++m_TurnEnds;
    XString text;
    record->ToText(&text);
    NetGameInfo("Turn-end record of turn " + std::to_string(m_TurnEnds) + ": " + text.GetText() + "\n");
    ZN_NET_LOG("SOV_DISABLE_NET_INPUT_MESSAGE GameStateValidationMessage");
    m_CurrentPlayerSurrendered = false;
    m_OwnTurnEnds.push_back(record);
    (void)SendToAllPlayers(record.Get());
    // Every connected peer owes a record of this turn end.
    for (uint32_t i = 0; m_Players && i < m_Players->GetCount(); ++i) {
        Player* peer = m_Players->m_Players[i];
        if (peer != nullptr && !peer->m_Local && NetGameChannelIs(NetGameChannelOf(peer), XOnlineObject::kStateOpen))
            (void)FindPeerTurnEnds(peer, true);
    }
    CompareTurnEnds();
}

void ZNNetGameService::CompareTurnEnds()
{
    if (!m_AwaitedReplay.empty())
        return;
    ZefPtr<ZNNetGameService> keep(this); // a replay posts messages
    char text[160];
    for (size_t i = 0; i < m_PeerTurnEnds.size(); ++i) {
        PeerTurnEnds& peer = m_PeerTurnEnds[i];
        // A peer that left owes nothing more; its teams surrender.
        if (!NetGameChannelIs(NetGameChannelOf(peer.Peer.Get()), XOnlineObject::kStateOpen)) {
            m_PeerTurnEnds.erase(m_PeerTurnEnds.begin() + std::ptrdiff_t(i--));
            continue;
        }
        while (!peer.Received.empty() && peer.Compared < m_TurnEnds) {
            ZefPtr<GameStateValidationMsg> theirs = peer.Received.front();
            peer.Received.pop_front();
            const uint32_t turn = ++peer.Compared;
            const GameStateValidationMsg& ours = *m_OwnTurnEnds[turn - 1 - m_FirstOwnTurnEnd];
            if (!ComparePeerRecord(turn, ours, *theirs, *peer.Peer))
                return; // the round is replayed: nothing is left to compare
        }
        const bool missing = peer.Lost ? peer.Received.empty() && peer.Compared < m_TurnEnds
                                       : m_TurnEnds > peer.Compared + kTurnEndsBeforeMissing;
        if (missing) {
            NetGameInfo("Turn-end record of turn " + std::to_string(peer.Compared + 1) + " missing from " +
                        peer.Peer->m_Nick.GetText() + "\n");
            ZNFormatString(text, sizeof text, "NetService : Game Aborting: Expected turn validation missing. Time: %d",
                           NetGameCurrentTime());
            ReplayRoundBecause("Net.Error.MissingTurnEndVal", text);
            return;
        }
    }
    // This machine's records are kept until every connected peer's record of that turn end came.
    uint32_t oldestNeeded = m_TurnEnds;
    for (const PeerTurnEnds& peer : m_PeerTurnEnds)
        oldestNeeded = std::min(oldestNeeded, peer.Compared);
    while (m_FirstOwnTurnEnd < oldestNeeded && !m_OwnTurnEnds.empty()) {
        m_OwnTurnEnds.pop_front();
        ++m_FirstOwnTurnEnd;
    }
}

bool ZNNetGameService::ComparePeerRecord(uint32_t turn, const GameStateValidationMsg& ours,
                                         const GameStateValidationMsg& theirs, const Player& peer)
{
    const std::string nick = peer.m_Nick.GetText();
    TurnEndDifference difference;
    PeerStanding* standing = StandingOf(const_cast<Player*>(&peer));
    if (!ours.FindDifference(theirs, &difference)) {
        NetGameInfo("Turn-end records agree at turn " + std::to_string(turn) + " with " + nick + "\n");
        if (standing != nullptr)
            standing->Disagreements = 0;
        return true;
    }
    const std::string line = "Turn-end records differ at turn " + std::to_string(turn) + " with " + nick + ": field " +
                             difference.Field + " is " + difference.Ours + " here and " + difference.Theirs + " there";
    XString oursText;
    XString theirsText;
    ours.ToText(&oursText);
    theirs.ToText(&theirsText);
    NetGameInfo(line + "\n");
    NetGameInfo("Turn-end record of turn " + std::to_string(turn) + " here: " + oursText.GetText() + "\n");
    NetGameInfo("Turn-end record of turn " + std::to_string(turn) + " from " + nick + ": " + theirsText.GetText() +
                "\n");
    ZN_NET_LOG(line.c_str());
    // One machine that keeps differing after the rounds replayed for it is the one that went its
    // own way (or one that makes its records up): the host drops it and the others play on.
    const bool host = m_HostPlayer && m_HostPlayer->m_Local;
    if (standing != nullptr && ++standing->Disagreements > kReplaysForOnePeer && host) {
        DropDisagreeingPeer(const_cast<Player*>(&peer));
        return false;
    }
    char text[160];
    if (difference.Field == "DispatchTime") {
        ZNFormatString(text, sizeof text,
                       "NetService : Game Aborting: Turn validation mis-match. Local Time: %d Lead Time %d",
                       int32_t(ours.m_DispatchTime), int32_t(theirs.m_DispatchTime));
        ReplayRoundBecause("Net.Error.InvalidValTimestamp", text);
    } else {
        ZNFormatString(text, sizeof text, "NetService : Game Aborting: Turn validation failed. Time: %d",
                       int32_t(ours.m_DispatchTime));
        ReplayRoundBecause("Net.Error.TurnEndValFailed", text);
    }
    return false;
}

void ZNNetGameService::ReplayRoundBecause(const char* reason, const char* logText)
{
    ZN_NET_LOG(logText);
    // Only the host orders a replay (every machine refuses a guest's): a guest that orders one
    // and replays alone leaves a game the host plays on, or refuses the host's order that
    // crosses its own.
    if (!m_HostPlayer || !m_HostPlayer->m_Local) {
        AwaitReplayOrder(reason);
        return;
    }
    ZefPtr<ClientReplayRoundMsg> replay(
        static_cast<ClientReplayRoundMsg*>(ClientReplayRoundMsg::sClass.CreateInstance()));
    replay->m_Reason = XString(reason);
    (void)SendToAllPlayers(replay.Get());
    ZN_NET_LOG(logText);
    ReplayRound(reason);
}

void ZNNetGameService::AwaitReplayOrder(const char* reason)
{
    if (!m_AwaitedReplay.empty())
        return;
    m_AwaitedReplay = reason;
    m_AwaitedSince = m_TurnEnds;
    // Nothing this machine does in the round is sent any more: the round is played again. Its
    // lead times still go, so a host that has not yet come to this turn end is not held.
    SetRecording(false);
    NetGameInfo(std::string("NetService : waiting for the host to replay the round: ") + reason + "\n");
    ZN_NET_LOG_STRING("Waiting for the host to replay the round because ", reason, true);
}

void ZNNetGameService::ReplayRound(const char* reason)
{
    ZN_NET_LOG_STRING("Replay round because ", reason, true);
    m_RoundReplayed = true;
    SetRecording(false);
    EnableAllInput(true, "NetService::ReplayRound -> EnableAllInput(true)");
    StallThrottle(false);
    m_GameRunning = false;
    DropValidations();
    SetThrottleLead(NetThrottle::kNoLead);
    SetThrottlePhase(NetThrottle::kLeaderPlays);
    PostText("FE.QueueError", reason);
    Post("GameLogic.ReplayRound");
}

void ZNNetGameService::AbortGame(const char* reason)
{
    if (m_AbortDone)
        return;
    m_Ending = true;
    NetGameInfo("NetService : returning to frontend - Game ABORTED.!\r\n");
    ZN_NET_LOG("NetService::AbortGame");
    if (reason != nullptr)
        ZN_NET_LOG(reason);
    SetRecording(false);
    EnableAllInput(true, "NetService::AbortGame -> EnableAllInput(true)");
    if (m_Throttle) {
        NetGameInfo("Asking Throttle to unpause\n");
        m_Throttle->SetStalled(false);
    }
    if (m_Server)
        m_Server->Close();
    if (m_Client)
        m_Client->Close();
    m_StateStep = &ZNNetGameService::ShutDown;
    DropValidations();
    const int32_t quitLocally = ZNDataIntOr("ZNNET.QuitInvolkedLocally", 0);
    (void)ZNSetDataInt("ZNNET.QuitInvolkedLocally", 0);
    if (reason != nullptr && quitLocally != 1) {
        FrontEndService::QueueUserError(reason);
        // A match on its way back to the menus shows the reason with the first menu it reaches;
        // menus already up show it at once.
        const FlowControlService* flow = FlowControlService::GetInstance();
        if (flow != nullptr && (flow->GetState() == kFlowGameStart || flow->GetState() == kFlowInGame))
            (void)ZNSetDataInt("FE.ShowQueuedErrors", 1); // without the switch the lobby shows it on its next start
        else
            Post("FE.ShowQueuedErrors");
    }
    Post("GS.GameAborted");
    if (const FlowControlService* flow = FlowControlService::GetInstance()) {
        NetGameInfo("Returning to frontend.\n");
        if (flow->GetState() == kFlowGameStart)
            Post("GameLogic.GotoFrontEnd");
        else if (flow->GetState() == kFlowInGame && !flow->IsMainMenuInitInProgress())
            Post("GameLogic.QuitGame");
    }
    m_GameRunning = false;
    m_AbortDone = true;
}

bool ZNNetGameService::IsHostPlayer(const Player* player)
{
    return player != nullptr && player == m_HostPlayer.Get();
}

bool ZNNetGameService::IsPlayerAt(uint32_t index, const Player* player)
{
    return player != nullptr && m_Players && index < m_Players->GetCount() && m_Players->m_Players[index] == player;
}

void ZNNetGameService::PlayerGone(uint32_t index)
{
    if (!m_Players || index >= m_Players->GetCount())
        return;
    ZefPtr<Player> player(m_Players->m_Players[index]);
    const GameInitData* init = NetGameInitData();
    const int32_t current = ZNDataIntOr("CurrentTeamIndex", -1);
    bool inTurn = false;
    for (uint32_t slot = 0; init != nullptr && slot < GameInitData::kTeamSlots; ++slot) {
        if (!NetGameSameNick(init->GetTeamPlayer(slot), player->m_Nick.GetText()))
            continue;
        if (int32_t(slot) == current) {
            GameDataWriteHandle handle;
            if (TeamDataContainer* team = ZNGetTeamDataForWrite(current, &handle))
                team->m_Surrendered = true;
            m_CurrentPlayerSurrendered = true;
            inTurn = true;
        }
        m_MoreThanOneAlliance = ComputeMoreThanOneAlliance(player->m_Nick.GetText());
        player->m_SurrenderNextTurn = true;
    }
    PostText("Net.ClientDisconnected", player->m_Nick.GetText());
    // The gone player led its turn: nobody sends its input any more, and its clock would run out
    // in full. The host ends the turn at one logical time for all; a guest keeps the last lead
    // time it heard, which holds it short of that time until the host's word comes. A leader
    // that had said its turn was over (no lead) sent all its input: that turn ends by itself, at
    // the same time on every machine.
    const bool leading =
        m_Throttle && m_Throttle->GetLeadTime() >= 0 && m_Throttle->GetPhase() != NetThrottle::kLeaderDone;
    if (inTurn && leading && m_GameRunning && !m_Ending && IsHostPlayer(FindLocalPlayer()))
        AnnounceGoneTurnEnd(index);
}

void ZNNetGameService::AnnounceGoneTurnEnd(uint32_t index)
{
    // Every follower stalls short of the last lead time it heard, and every machine heard the
    // gone leader's lead times in the same order (the link relays them before it drops the
    // channel): past the later of that time and this machine's own, nobody has run yet.
    const int32_t lead = m_Throttle ? m_Throttle->GetLeadTime() : NetThrottle::kNoLead;
    const uint32_t now = uint32_t(NetGameCurrentTime());
    uint32_t from = lead >= 0 && uint32_t(lead) > now ? uint32_t(lead) : now;
    // Through the hot seat the followers run on to the turn clock's start, one 10 ms step after
    // the hot seat's clock reads 0.
    if (m_Throttle && m_Throttle->GetPhase() == NetThrottle::kHotSeat)
        from = std::max(from, now + uint32_t(std::max(ZNDataIntOr("HotSeatTimeRemaining", 0), 0)) + 10u);
    const uint32_t time = ReplayMessageStoreService::RoundTime(from + kGoneTurnEndMarginMs);
    ZefPtr<ClientSurrenderMsg> word(static_cast<ClientSurrenderMsg*>(ClientSurrenderMsg::sClass.CreateInstance()));
    if (!word)
        return;
    word->m_DispatchTime = time;
    word->m_SurrenderingPlayerIndex = index;
    EndGoneTurn(index, time);
    (void)SendToAllPlayers(word.Get());
}

void ZNNetGameService::EndGoneTurn(uint32_t index, uint32_t time)
{
    if (!m_Players || index >= m_Players->GetCount() || !m_GameRunning || m_Ending)
        return;
    ZefPtr<Player> player(m_Players->m_Players[index]);
    if (player == nullptr || player->m_Local)
        return;
    ReplayMessageStoreService* store = ReplayMessageStoreService::GetInstance();
    const int32_t id = ZNFindMessageId("GameLogic.EndTurn.Immediate");
    if (store == nullptr || id == -1)
        return;
    const uint32_t now = uint32_t(NetGameCurrentTime());
    NetGameInfo(std::string("NetService : the turn of ") + player->m_Nick.GetText() + ", who has gone, ends at " +
                std::to_string(time) + " (now " + std::to_string(now) + ")\n");
    ZN_NET_LOG_INT("NetService : the gone player's turn ends at ", time, true);
    // Sent as the gone player's own input: due while its team is still in turn, it ends the turn;
    // a turn that ended before then (its shot had landed) leaves it refused, on every machine alike.
    ReplayMessageStoreService::StoredMessage end;
    end.Type = ReplayMessageStoreService::kPlain;
    end.Id = uint16_t(id);
    end.Time = ReplayMessageStoreService::RoundTime(time);
    end.Sender = player;
    store->Accept(end);
    // Nothing more of that turn is on its way: run on to its end.
    SetThrottleLead(NetThrottle::kNoLead);
}

// What each net message does when it arrives from another machine (its Execute). The messages
// themselves sit below the services they reach, so their receipt is carried out here, beside the
// replay store and the network game service's interface; the classes without an entry keep the
// empty receipt of BaseNetMsg (AllianceChat among them: no machine sends it).
//
// Everything read here came from a peer: counts are taken only as far as every array reaches,
// indices are checked by the service that owns the list, texts are passed on as texts. The sender
// is the player whose channel the link relayed the packet from; whether that player may send the
// message, and when, was checked before Execute by its row in NetMessageSenders.cpp (input from
// any player of the game, each message of it run only if its sender is in turn when it is due;
// turn-end records from every machine that plays a team; a surrender only of the sender's own
// player; the host's set-up and start before the game, its round replays during it). What is left
// here are the checks of the values a message carries. A refusal logs one line naming the peer and
// answers kNetMessageRefused, which the service counts against it.
#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/devtools/NetworkDebugLog.h"
#include "code/brantle/net/NetMessageSenders.h"
#include "code/brantle/net/NetService.h"
#include "code/brantle/net/NetThrottle.h"
#include "code/brantle/net/ReplayMessageStoreService.h"
#include "code/brantle/net/lobby/GameBrowser.h"
#include "code/brantle/net/lobby/PlayerDetectionMessage.h"
#include "code/brantle/net/messages/ChatNetMessages.h"
#include "code/brantle/net/messages/ClientMsg.h"
#include "code/brantle/net/messages/GameStateValidationMsg.h"
#include "code/brantle/net/messages/LobbyNetMessages.h"
#include "code/brantle/net/messages/NetStoredMessageArray.h"
#include "code/brantle/net/records/Player.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/tasks/MessageNameHandle.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/log/ZefRepeatedLine.h"
#include "engine/runtime/math/ZefRandom.h"

#include <cstring>
#include <string>

namespace {

// The chat kinds a received chat line carries.
constexpr int32_t kExecChatGlobal = 0;
constexpr int32_t kExecChatPrivate = 1;
constexpr int32_t kExecChatAnonymous = 3;
constexpr int32_t kExecChatAction = 4;

void ExecPost(const char* name)
{
    MessageNameHandle handle(name);
    (void)ZNBroadcastMessage<TaskMessage>(handle); // an unregistered name is logged by the handle
}

void ExecPostText(const char* name, const char* text)
{
    MessageNameHandle handle(name);
    (void)ZNBroadcastMessage<PointerMessage>(handle, reinterpret_cast<uintptr_t>(text));
}

// "Chat.Message" in the shape every chat line has: kind, sender, recipient, text. Synchronous,
// so the texts (the received message's own) live until the handlers are done.
ZefResult ExecPostChatLine(int32_t kind, const XString& sender, const char* recipient, const XString& text)
{
    const int32_t id = ZNFindMessageId("Chat.Message");
    if (id == -1 || MessageRegistrationService::Get() == nullptr)
        return S_FALSE;
    PlayerDetectionMessage line{uint16_t(id)};
    line.Number = kind;
    line.Texts[0] = sender.GetText();
    line.Texts[1] = recipient;
    line.Texts[2] = text.GetText();
    return MessageRegistrationService::SendMessage(&line);
}

ZefResult ExecToGameBrowser(BaseNetMsg* message, Player* sender)
{
    GameBrowser* browser = GameBrowser::GetInstance();
    return browser != nullptr ? browser->HandleLobbyMessageFrom(message, sender) : S_FALSE;
}

void ExecNetLog(const char* format, uint32_t value)
{
    if (!ZNIsNetworkLogOn())
        return;
    char line[64];
    ZN_NET_LOG(ZNFormatString(line, sizeof(line), format, value));
}

// The host's scheme over "GM.SchemeData", under an edit so its hooks run once.
bool ExecTakeScheme(const SchemeData* scheme)
{
    ZefPtr<XDataResource> resource;
    if (ZefFailed(ZNGetDataResource("GM.SchemeData", &resource)))
        return false;
    DataResourceEdit edit;
    XContainer* current = resource->BeginEdit(&edit);
    if (current == nullptr || ZefFailed(XContainer::CopyFields(current, scheme))) {
        *ZefGetLog() << "GameDataSetupMsg: the host's scheme does not fit GM.SchemeData\n";
        return false;
    }
    (void)edit.EndEdit(); // the hooks' answer: the scheme is taken either way
    return true;
}

// One line naming the peer and what it may not do.
ZefResult ExecRefuse(const BaseNetMsg* message, const Player* sender, const char* why)
{
    return ZNRefusePeerNetMessage(message, sender, why);
}

// The reasons a round is replayed for: the three turn-end failures.
bool ExecIsReplayReason(const char* reason)
{
    for (const char* known :
         {"Net.Error.TurnEndValFailed", "Net.Error.InvalidValTimestamp", "Net.Error.MissingTurnEndVal"})
        if (std::strcmp(reason, known) == 0)
            return true;
    return false;
}

// A level is named, never pathed: the front end finds it by that name.
bool ExecIsLevelName(const char* level)
{
    if (std::strstr(level, "..") != nullptr)
        return false;
    for (const char* c = level; *c != '\0'; ++c)
        if (*c == '/' || *c == '\\' || *c == ':' || static_cast<unsigned char>(*c) < 0x20)
            return false;
    return true;
}

// How far ahead of this machine a leader's time may be: the throttle holds followers a few seconds
// behind, a slow load somewhat longer.
constexpr int64_t kExecMaxLeadAheadMs = 60000;

bool ExecIsLeadTime(int32_t time)
{
    if (time == NetThrottle::kNoLead || time == NetThrottle::kGameEnded)
        return true;
    const TaskManager* tasks = ZefGetTaskManager();
    const int64_t now = tasks != nullptr ? int64_t(tasks->GetCurrentTime()) : 0;
    return time >= 0 && int64_t(time) <= now + kExecMaxLeadAheadMs;
}

} // namespace

ZefResult NetStoredMessageArray::Execute(Player* sender)
{
    if (sender == nullptr)
        return S_FALSE; // the dispatch names a player of the game
    ReplayMessageStoreService* store = ReplayMessageStoreService::GetInstance();
    if (store == nullptr)
        return S_FALSE;
    // Taken as far as the batch's arrays agree and this machine would send each message itself;
    // whether the sender is in turn is asked when each one is due (the store logs its refusals).
    uint32_t refused = 0;
    (void)store->AcceptBatch(this, sender, &refused);
    return refused == 0 ? S_OK : kNetMessageRefused;
}

ZefResult ClientTimeSyncMsg::Execute(Player* sender)
{
    NetService* net = NetService::GetInstance();
    if (net == nullptr)
        return S_OK;
    const int32_t time = int32_t(m_DispatchTime); // the marks travel as their unsigned bits
    if (!ExecIsLeadTime(time))
        return ExecRefuse(this, sender, "a lead time out of reach");
    net->SetLeadTime(time);
    return S_OK;
}

ZefResult ClientGameLoadCompleteMsg::Execute(Player* sender)
{
    if (sender == nullptr)
        return S_FALSE;
    // Logged once for each machine that loads; a machine that says it again and again (a hostile or
    // broken peer) is counted, and only the tenth, hundredth, ... time is logged, with the count.
    static uint64_t s_repeats = 0;
    if (!sender->m_GameLoaded) {
        sender->m_GameLoaded = true; // a machine says so only of its own player
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
            << "Game Loaded on remote machine: " << sender->m_Nick.GetText() << " (" << sender->m_IpAddress.GetText()
            << ")\r\n";
    } else if (ZefCountRepeatedLine(&s_repeats)) {
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
            << "Game Loaded on remote machine said again by a machine that had loaded: " << sender->m_Nick.GetText()
            << " (" << sender->m_IpAddress.GetText() << "), " << s_repeats << " times so far\r\n";
    }
    return S_OK;
}

ZefResult GameDataSetupMsg::Execute(Player* sender)
{
    const char* level = m_LevelName.GetText();
    if (!ExecIsLevelName(level))
        return ExecRefuse(this, sender, "a level that is no level name");
    // A bank without the level values has no level to set up: nothing is set or logged then.
    if (m_LevelSeed != 0 && uint32_t(ZNDataWholeOr("ZND.Level.Seed", 0)) != m_LevelSeed &&
        ZefSucceeded(ZNSetDataInt("ZND.Level.Seed", int32_t(m_LevelSeed))))
        ExecNetLog("Level seed set to %u", m_LevelSeed);
    const char* currentLevel = nullptr;
    if (level[0] != '\0' &&
        (ZefFailed(ZNGetDataString("ZND.Level.Current", &currentLevel)) || std::strcmp(currentLevel, level) != 0)) {
        if (GameBrowser* browser = GameBrowser::GetInstance())
            browser->ShowRandomConstructNotice(level);
        ExecPostText("FE.SetLevel", level);
    }
    if (m_LogicalSeed != 0) {
        ZefLogicRandomSeed(m_LogicalSeed);
        ExecNetLog("Logical seed set to %u", m_LogicalSeed);
    }
    GetAppData()->TakeGribMovementBits(m_GribMovement);
    const SchemeData* scheme = m_SchemeData.Get();
    if (scheme != nullptr && scheme->m_Name.GetText()[0] != '\0' && ExecTakeScheme(scheme))
        ExecPost("FE.RevertScheme");
    return S_OK;
}

ZefResult GameStartMsg::Execute(Player* sender)
{
    (void)sender;
    ExecPost("Net.BeginGame");
    return S_OK;
}

ZefResult GameStateValidationMsg::Execute(Player* sender)
{
    // Every machine that plays a team sends its record at every turn end; the service pairs it
    // with its own, and refuses a copy or one older than the sender's last.
    NetService* net = NetService::GetInstance();
    if (net != nullptr && !net->QueueValidation(this, sender)) // the queue takes its own reference
        return ExecRefuse(this, sender, "a turn-end record its sender may not send");
    return S_OK;
}

ZefResult ClientSurrenderMsg::Execute(Player* sender)
{
    NetService* net = NetService::GetInstance();
    if (net == nullptr)
        return S_OK;
    // From the host, about another player: that player is gone and its turn ends at the time
    // given, the same on every machine. Otherwise the sender gives up its own place.
    if (net->IsHostPlayer(sender) && !net->IsPlayerAt(m_SurrenderingPlayerIndex, sender))
        net->EndGoneTurn(m_SurrenderingPlayerIndex, m_DispatchTime);
    else
        net->PlayerGone(m_SurrenderingPlayerIndex);
    return S_OK;
}

ZefResult ClientReplayRoundMsg::Execute(Player* sender)
{
    NetService* net = NetService::GetInstance();
    if (net == nullptr)
        return S_OK;
    if (!ExecIsReplayReason(m_Reason.GetText()))
        return ExecRefuse(this, sender, "a round replay for no turn-end failure");
    net->ReplayRound(m_Reason.GetText());
    return S_OK;
}

ZefResult GlobalChat::Execute(Player* sender)
{
    (void)sender;
    return ExecPostChatLine(kExecChatGlobal, m_SourceClient, "", m_Content);
}

ZefResult GlobalAnonChat::Execute(Player* sender)
{
    (void)sender;
    return ExecPostChatLine(kExecChatAnonymous, m_SourceClient, "", m_Content);
}

ZefResult GlobalActionChat::Execute(Player* sender)
{
    (void)sender;
    return ExecPostChatLine(kExecChatAction, m_SourceClient, "", m_Content);
}

ZefResult PlayerChat::Execute(Player* sender)
{
    (void)sender;
    return ExecPostChatLine(kExecChatPrivate, m_SourceClient, m_DestClient.GetText(), m_Content);
}

ZefResult TeamMessage::Execute(Player* sender)
{
    return ExecToGameBrowser(this, sender);
}

ZefResult PlayerMessage::Execute(Player* sender)
{
    return ExecToGameBrowser(this, sender);
}

ZefResult BrowserWelcomeMessage::Execute(Player* sender)
{
    return ExecToGameBrowser(this, sender);
}

ZefResult BrowserReadyStateMessage::Execute(Player* sender)
{
    return ExecToGameBrowser(this, sender);
}

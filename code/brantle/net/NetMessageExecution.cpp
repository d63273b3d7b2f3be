// What each net message does when it arrives from another machine (its Execute). The messages
// themselves sit below the services they reach, so their receipt is carried out here, beside the
// replay store and the network game service's interface; the classes without an entry keep the
// empty receipt of BaseNetMsg (AllianceChat among them: no machine sends it).
//
// Everything read here came from a peer: counts are taken only as far as every array reaches,
// indices are checked by the service that owns the list, texts are passed on as texts.
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/devtools/NetworkDebugLog.h"
#include "code/brantle/net/NetService.h"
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
#include "engine/runtime/log/ZefLog.h"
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

} // namespace

ZefResult NetStoredMessageArray::Execute(Player*)
{
    ReplayMessageStoreService* store = ReplayMessageStoreService::GetInstance();
    if (store == nullptr)
        return S_FALSE;
    (void)store->AcceptBatch(this); // as far as the batch's arrays agree; the rest is not input
    return S_OK;
}

ZefResult ClientTimeSyncMsg::Execute(Player*)
{
    if (NetService* net = NetService::GetInstance())
        net->SetLeadTime(int32_t(m_DispatchTime)); // the marks travel as their unsigned bits
    return S_OK;
}

ZefResult ClientGameLoadCompleteMsg::Execute(Player* sender)
{
    if (sender == nullptr)
        return S_FALSE;
    sender->m_GameLoaded = true;
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
        << "Game Loaded on remote machine: " << sender->m_Nick.GetText() << " (" << sender->m_IpAddress.GetText()
        << ")\r\n";
    return S_OK;
}

ZefResult GameDataSetupMsg::Execute(Player*)
{
    // A bank without the level values has no level to set up: nothing is set or logged then.
    if (m_LevelSeed != 0 && uint32_t(ZNDataWholeOr("ZND.Level.Seed", 0)) != m_LevelSeed &&
        ZefSucceeded(ZNSetDataInt("ZND.Level.Seed", int32_t(m_LevelSeed))))
        ExecNetLog("Level seed set to %u", m_LevelSeed);
    const char* level = m_LevelName.GetText();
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
    const SchemeData* scheme = m_SchemeData.Get();
    if (scheme != nullptr && scheme->m_Name.GetText()[0] != '\0' && ExecTakeScheme(scheme))
        ExecPost("FE.RevertScheme");
    return S_OK;
}

ZefResult GameStartMsg::Execute(Player*)
{
    ExecPost("Net.BeginGame");
    return S_OK;
}

ZefResult GameStateValidationMsg::Execute(Player* sender)
{
    if (NetService* net = NetService::GetInstance())
        net->QueueValidation(this, sender); // the queue takes its own reference
    return S_OK;
}

ZefResult ClientSurrenderMsg::Execute(Player*)
{
    if (NetService* net = NetService::GetInstance())
        net->PlayerGone(m_SurrenderingPlayerIndex);
    return S_OK;
}

ZefResult ClientReplayRoundMsg::Execute(Player*)
{
    if (NetService* net = NetService::GetInstance())
        net->ReplayRound(m_Reason.GetText());
    return S_OK;
}

ZefResult GlobalChat::Execute(Player*)
{
    return ExecPostChatLine(kExecChatGlobal, m_SourceClient, "", m_Content);
}

ZefResult GlobalAnonChat::Execute(Player*)
{
    return ExecPostChatLine(kExecChatAnonymous, m_SourceClient, "", m_Content);
}

ZefResult GlobalActionChat::Execute(Player*)
{
    return ExecPostChatLine(kExecChatAction, m_SourceClient, "", m_Content);
}

ZefResult PlayerChat::Execute(Player*)
{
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

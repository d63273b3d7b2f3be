// Who may send which net message, and when; the one check before a received message's Execute.
// Every class a peer sends has its row here; what each message then does is its Execute
// (NetMessageExecution.cpp), which checks only the values it carries.
#include "code/brantle/net/NetMessageSenders.h"

#include "code/brantle/net/NetService.h"
#include "code/brantle/net/messages/ChatNetMessages.h"
#include "code/brantle/net/messages/ClientMsg.h"
#include "code/brantle/net/messages/GameStateValidationMsg.h"
#include "code/brantle/net/messages/LobbyNetMessages.h"
#include "code/brantle/net/messages/NetStoredMessageArray.h"
#include "code/brantle/net/records/Player.h"
#include "engine/runtime/log/ZefLog.h"

#include <strings.h>

namespace {

// A chat line names its sender: only the sender's own nick.
bool SpeaksAsSender(const BaseNetMsg& message, const Player& sender)
{
    const auto& line = static_cast<const GlobalChat&>(message);
    return strcasecmp(line.m_SourceClient.GetText(), sender.m_Nick.GetText()) == 0;
}

// An anonymous line names its sender or nobody.
bool SpeaksAsSenderOrNobody(const BaseNetMsg& message, const Player& sender)
{
    const auto& line = static_cast<const GlobalChat&>(message);
    return line.m_SourceClient.GetText()[0] == '\0' || SpeaksAsSender(message, sender);
}

bool SpeaksAsSenderToOne(const BaseNetMsg& message, const Player& sender)
{
    const auto& line = static_cast<const PlayerChat&>(message);
    return strcasecmp(line.m_SourceClient.GetText(), sender.m_Nick.GetText()) == 0;
}

// A surrender names the sender's own place in the service's player list; only the host names
// another's, a player who has gone, with the time at which its turn ends on every machine.
bool SurrendersOwnPlaceOrHostEndsAGoneTurn(const BaseNetMsg& message, const Player& sender)
{
    NetService* net = NetService::GetInstance();
    return net != nullptr &&
           (net->IsPlayerAt(static_cast<const ClientSurrenderMsg&>(message).m_SurrenderingPlayerIndex, &sender) ||
            net->IsHostPlayer(&sender));
}

using S = NetSender;
using P = NetPhase;
constexpr NetRefusal kCounted = NetRefusal::kCountedAgainstPeer;
constexpr NetRefusal kLobby = NetRefusal::kCountedByLobby;

// The table. Input batches: whether the sender is in turn is asked again of each message when it
// is due (the replay store logs and counts those). Turn-end records: every machine that plays a
// team sends one at every turn end, in turn or not; the service refuses a copy or an older one.
// Lobby messages: a peer speaks only for itself (team, readiness), only the host changes the
// player list or welcomes, anyone listed asks the host for the players (GameBrowserBase::MaySend).
const NetMessageSenderRow kRows[] = {
    {&NetStoredMessageArray::sClass, S::kGamePlayer, P::kAny, kCounted, nullptr, "input from no player of the game"},
    {&NetStoredStringMessageArray::sClass, S::kGamePlayer, P::kAny, kCounted, nullptr,
     "input from no player of the game"},
    {&NetStoredIntMessageArray::sClass, S::kGamePlayer, P::kAny, kCounted, nullptr, "input from no player of the game"},
    {&NetStoredTwoIntMessageArray::sClass, S::kGamePlayer, P::kAny, kCounted, nullptr,
     "input from no player of the game"},
    {&NetStoredFloatMessageArray::sClass, S::kGamePlayer, P::kAny, kCounted, nullptr,
     "input from no player of the game"},
    {&NetStoredTwoFloatMessageArray::sClass, S::kGamePlayer, P::kAny, kCounted, nullptr,
     "input from no player of the game"},
    {&ClientTimeSyncMsg::sClass, S::kPlayerInTurn, P::kAny, kCounted, nullptr, "a lead time from a player not in turn"},
    {&ClientGameLoadCompleteMsg::sClass, S::kGamePlayer, P::kAny, kCounted, nullptr,
     "a game loaded from no player of the game"},
    {&GameDataSetupMsg::sClass, S::kHost, P::kLobby, kCounted, nullptr, "a game set-up not from the host"},
    {&GameStartMsg::sClass, S::kHost, P::kLobby, kCounted, nullptr, "a game start not from the host"},
    {&GameStateValidationMsg::sClass, S::kTeamPlayer, P::kAny, kCounted, nullptr,
     "a turn-end record from a machine that plays no team"},
    {&ClientSurrenderMsg::sClass, S::kOwnPlayer, P::kAny, kCounted, SurrendersOwnPlaceOrHostEndsAGoneTurn,
     "a surrender of another player"},
    {&ClientReplayRoundMsg::sClass, S::kHost, P::kMatch, kCounted, nullptr, "a round replay not from the host"},
    {&GlobalChat::sClass, S::kOwnPlayer, P::kAny, kCounted, SpeaksAsSender, "a chat line in another's name"},
    {&GlobalAnonChat::sClass, S::kOwnPlayer, P::kAny, kCounted, SpeaksAsSenderOrNobody,
     "a chat line in another's name"},
    {&GlobalActionChat::sClass, S::kOwnPlayer, P::kAny, kCounted, SpeaksAsSender, "a chat line in another's name"},
    {&PlayerChat::sClass, S::kOwnPlayer, P::kAny, kCounted, SpeaksAsSenderToOne, "a chat line in another's name"},
    {&TeamMessage::sClass, S::kGamePlayer, P::kAny, kLobby, nullptr, "a lobby message from no player of the game"},
    {&PlayerMessage::sClass, S::kGamePlayer, P::kAny, kLobby, nullptr, "a lobby message from no player of the game"},
    {&BrowserWelcomeMessage::sClass, S::kGamePlayer, P::kAny, kLobby, nullptr,
     "a lobby message from no player of the game"},
    {&BrowserReadyStateMessage::sClass, S::kGamePlayer, P::kAny, kLobby, nullptr,
     "a lobby message from no player of the game"},
};

bool IsSender(const NetMessageSenderRow& row, const BaseNetMsg& message, const Player& sender, NetService* net)
{
    switch (row.Sender) {
    case NetSender::kHost:
        return net != nullptr && net->IsHostPlayer(&sender);
    case NetSender::kPlayerInTurn:
        return net != nullptr && net->IsPlayerInTurn(&sender);
    case NetSender::kOwnPlayer:
        return row.SpeaksFor != nullptr && row.SpeaksFor(message, sender);
    case NetSender::kTeamPlayer:
        return net != nullptr && net->IsTeamPlayer(&sender);
    case NetSender::kGamePlayer:
        return true;
    }
    return false;
}

bool IsPhase(NetPhase phase, NetService* net)
{
    switch (phase) {
    case NetPhase::kLobby:
        return net != nullptr && !net->IsGameStarted();
    case NetPhase::kMatch:
        return net != nullptr && net->IsGameStarted();
    case NetPhase::kAny:
        return true;
    }
    return false;
}

} // namespace

const NetMessageSenderRow* ZNNetMessageSenderRows(size_t* count)
{
    *count = std::size(kRows);
    return kRows;
}

const NetMessageSenderRow* ZNFindNetMessageSenderRow(const ZefClass* cls)
{
    for (const NetMessageSenderRow& row : kRows)
        if (row.Class == cls)
            return &row;
    return nullptr;
}

bool ZNIsPeerNetMessage(const ZefClass* cls)
{
    return ZNFindNetMessageSenderRow(cls) != nullptr;
}

bool ZNMaySendNetMessage(const BaseNetMsg* message, const Player* sender, const char** why)
{
    const NetMessageSenderRow* row =
        message != nullptr ? ZNFindNetMessageSenderRow(const_cast<BaseNetMsg*>(message)->GetClass()) : nullptr;
    if (row == nullptr) {
        *why = "a message no machine sends";
        return false;
    }
    NetService* net = NetService::GetInstance();
    if (sender == nullptr || !IsSender(*row, *message, *sender, net)) {
        *why = row->Refused;
        return false;
    }
    if (!IsPhase(row->Phase, net)) {
        *why = row->Phase == NetPhase::kLobby ? "a lobby message while a game runs" : "a match message outside a game";
        return false;
    }
    return true;
}

ZefResult ZNRefusePeerNetMessage(const BaseNetMsg* message, const Player* sender, const char* why)
{
    *ZefGetLog() << "Net: refused "
                 << (message != nullptr ? const_cast<BaseNetMsg*>(message)->GetClass()->GetName() : "(nothing)")
                 << " from '" << (sender != nullptr ? sender->m_Nick.GetText() : "(unknown)") << "': " << why << "\n";
    return kNetMessageRefused;
}

ZefResult ZNExecutePeerNetMessage(BaseNetMsg* message, Player* sender)
{
    const char* why = nullptr;
    if (!ZNMaySendNetMessage(message, sender, &why))
        return ZNRefusePeerNetMessage(message, sender, why);
    return message->Execute(sender);
}

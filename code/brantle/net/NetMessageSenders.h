#pragma once
// Who may send which net message: one row for each class a peer sends (a class without a row is
// sent by no machine), read by the one check every received message passes before its Execute.
// The Execute bodies check only the values a message carries; the row says who, and when.
//
//   ZefResult result = ZNExecutePeerNetMessage(message, sender); // the check, then Execute
//
// The rows are in NetMessageSenders.cpp, which is the page to read for "who may send X".
#include "engine/runtime/base/ZefTypes.h"

#include <cstddef>

class BaseNetMsg;
class Player;
class ZefClass;

// Who may send a message. The sender is the player whose channel the link relayed the packet from.
enum class NetSender : uint8_t
{
    kHost,         // the game's host
    kPlayerInTurn, // the player of the team whose turn it is on this machine
    kOwnPlayer,    // a player of the game, speaking only of themself (the row's SpeaksFor)
    kTeamPlayer,   // a player of the game who plays one of its teams
    kGamePlayer,   // any player of the game
};

// When it may be sent: before the host's start (the lobby's set-up), from the start on (loading
// and the match), or at any time.
enum class NetPhase : uint8_t
{
    kLobby,
    kMatch,
    kAny,
};

// What becomes of a refused message: dropped after one line naming the peer and counted against
// that peer (kNetMessageRefused; the service cuts off a peer that keeps at it), or, for a lobby
// message, dropped and counted by the game browser, which applies the lobby's finer rules to
// datagrams and channel messages alike (GameBrowserBase::MaySend).
enum class NetRefusal : uint8_t
{
    kCountedAgainstPeer,
    kCountedByLobby,
};

struct NetMessageSenderRow
{
    const ZefClass* Class;
    NetSender Sender;
    NetPhase Phase;
    NetRefusal Refusal;
    // For kOwnPlayer: whether the message speaks only of its sender (its nick, its place).
    bool (*SpeaksFor)(const BaseNetMsg& message, const Player& sender);
    // The refusal's reason in the log line ("a game start not from the host").
    const char* Refused;
};

// The rows, one per class a peer sends.
const NetMessageSenderRow* ZNNetMessageSenderRows(size_t* count);
// The row of this class, null for a class no machine sends.
const NetMessageSenderRow* ZNFindNetMessageSenderRow(const ZefClass* cls);
// Whether this sender may send this message now (its row's sender and phase); why not when not.
bool ZNMaySendNetMessage(const BaseNetMsg* message, const Player* sender, const char** why);
// The check, then Execute: a message whose sender may not send it is refused (one line naming
// the peer, kNetMessageRefused) and changes nothing; a class with no row likewise.
ZefResult ZNExecutePeerNetMessage(BaseNetMsg* message, Player* sender);
// The one line naming the peer and what it may not do; answers kNetMessageRefused.
ZefResult ZNRefusePeerNetMessage(const BaseNetMsg* message, const Player* sender, const char* why);

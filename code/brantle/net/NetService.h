#pragma once
// The network game service as the rest of the game reaches it. The service runs only in a network
// game (made when a lobby starts one), so GetInstance answers null in every other game, and the
// null-safe forms below say what a local game means:
//
//   if (!ZNIsCurrentTeamLocal())      // input of another machine's team: not taken here
//       return;
//   if (ZNIsNetworkStalled()) ...     // the throttle holds the match
//   ZNPumpNetwork(now);               // keeps the link serviced during a long load
//
// The service itself is ZNNetGameService (net/game/), made by its class name "NetService"; it
// derives from this and is the single instance while it lives.
#include "code/brantle/data/shared/ZNSingleInstance.h"

#include <cstdint>

class BaseNetMsg;
class GameStateValidationMsg;
class Player;

// What a send answers: sent; not sent (no such player, or a channel not open); or refused because
// the message is longer than one packet of the link carries (an error is reported; the caller may
// send it again in parts).
enum NetSendResult : int32_t
{
    kNetSent = 0,
    kNetNotSent = 1,
    kNetTooLong = 2,
};

class NetService : public ZNSingleInstance<NetService>
{
public:
    // True when the current team's player plays on this machine.
    virtual bool IsCurrentTeamLocal() = 0;
    // True while the network throttle holds the match for the other machines to catch up.
    virtual bool IsStalled() = 0;
    // One network update at the time in milliseconds, so the link is serviced while the frame
    // loop does not run (loading, landscape generation, a paused game).
    virtual void Pump(uint32_t timeMs) = 0;
    // Sends the message to every other machine of the game (the replay store's input batches);
    // a NetSendResult.
    virtual int32_t SendToAll(BaseNetMsg* message)
    {
        (void)message;
        return kNetNotSent;
    }
    // The player of the team whose turn it is, null when none (the throttle then leaves the
    // speed alone).
    virtual Player* GetCurrentTeamPlayer() { return nullptr; }

    // What messages received from other machines ask of the service (nothing here):
    // the leader's time (or a mark) for the throttle, a peer's turn-end record to compare with
    // this machine's record of the same turn end (sender: the player whose machine sent it), a
    // player gone by its place in the player list (a peer's index, checked by the service), the
    // host's end of a gone player's turn, the round replayed for the reason's text id. A record is
    // false when its sender may not send it (no team of its in the game, or a copy of one it sent
    // before): it then changes nothing.
    virtual void SetLeadTime(int32_t time) { (void)time; }
    virtual bool QueueValidation(GameStateValidationMsg* message, Player* sender)
    {
        (void)message;
        (void)sender;
        return true;
    }
    virtual void PlayerGone(uint32_t index) { (void)index; }
    // The host's word that the turn of a gone player (by its place in the list) ends at this
    // logical time on every machine.
    virtual void EndGoneTurn(uint32_t index, uint32_t time)
    {
        (void)index;
        (void)time;
    }
    virtual void ReplayRound(const char* reason) { (void)reason; }
    // The end of a turn ("Net.DisableAllInput", through the spectator switch): input stops and
    // the turn-end records are made and compared.
    virtual void ProcessDisableNetInputMessage() {}

    // Who a peer is, asked before its messages run (ZNExecutePeerNetMessage, by the rows of
    // NetMessageSenders.cpp): the sender is the player whose channel the link relayed the packet
    // from. A stand-in service answers no to each.
    // The game's host.
    virtual bool IsHostPlayer(const Player* player) { return (void)player, false; }
    // The player of the team whose turn it is on this machine now.
    virtual bool IsPlayerInTurn(const Player* player) { return player != nullptr && player == GetCurrentTeamPlayer(); }
    // The player at this place of the service's player list.
    virtual bool IsPlayerAt(uint32_t index, const Player* player) { return (void)index, (void)player, false; }
    // A game has been asked to begin: the host's set-up is taken only before that.
    virtual bool IsGameStarted() { return false; }
    // A player of the game who plays one of its teams.
    virtual bool IsTeamPlayer(const Player* player) { return (void)player, false; }

protected:
    NetService() = default;
    virtual ~NetService() = default;
};

// True outside a network game (its only team is local), else NetService::IsCurrentTeamLocal.
bool ZNIsCurrentTeamLocal();
// False outside a network game, else NetService::IsStalled.
bool ZNIsNetworkStalled();
// True while a network game service runs.
bool ZNIsNetworkGame();
// NetService::Pump while a network game service runs; nothing otherwise.
void ZNPumpNetwork(uint32_t timeMs);

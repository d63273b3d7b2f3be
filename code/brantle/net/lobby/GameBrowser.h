#pragma once
// The current game browser (the LAN or internet lobby of a network game) as the rest of the game
// reaches it: the match rules report how a network match ended, the front end asks about players
// who left. One browser exists at a time, and none outside network play, so GetInstance (the
// process-wide current browser) answers null then:
//
//   if (GameBrowser* browser = GameBrowser::GetInstance())
//       browser->OnRoundWon(team);
//
// The browsers derive from this through GameBrowserBase (net/game), and the one alive is the
// current browser.
#include "code/brantle/data/shared/ZNSingleInstance.h"
#include "engine/runtime/base/ZefTypes.h"

#include <cstdint>

class GSNetworkGameList;
class NetworkGame;
class Player;
class XContainer;

class GameBrowser : public ZNSingleInstance<GameBrowser>
{
public:
    // The match ended with a winner (the winning team slot), a round ended with one, a round was
    // drawn, the game was quit. Reported only in network play.
    virtual void OnMatchWon(int32_t team) = 0;
    virtual void OnRoundWon(int32_t team) = 0;
    virtual void OnRoundDrawn() = 0;
    virtual void OnGameQuit() = 0;
    // The games the browser has found, in its order; null when it keeps none.
    virtual const GSNetworkGameList* GetListedGames() const { return nullptr; }
    // The game this machine is joining or has joined; null when none.
    virtual const NetworkGame* GetJoinedGame() const { return nullptr; }
    // True when the nick belongs to a player who disconnected while the game ran.
    virtual bool IsDisconnectedPlayer(const char* nick) = 0;
    // A peer of the lobby reported its build version; a browser that checks versions says so.
    virtual void CheckPeerVersion(uint32_t version) { (void)version; }
    // A lobby record another machine sent: a team, player, welcome or ready-state message from the
    // network game's channels, or whatever the lobby port reads; S_FALSE for one the browser does
    // not take.
    virtual ZefResult HandleLobbyMessage(XContainer* message)
    {
        (void)message;
        return S_FALSE;
    }
    // The same record from another machine: the sender is the player whose channel it came on
    // (null when nobody vouches for it). A browser that checks who may change what does it here.
    virtual ZefResult HandleLobbyMessageFrom(XContainer* message, const Player* sender)
    {
        (void)sender;
        return HandleLobbyMessage(message);
    }
    // The host set up the game on this level: a browser shows that a random level is being built.
    virtual void ShowRandomConstructNotice(const char* level) { (void)level; }
    // Why the host may not start the game now: the name of the text the player is shown, or null
    // when it may. The lobby's Start switch opens on the same test, so a start the switch lets
    // through is never refused.
    virtual const char* StartRefusal() const { return nullptr; }

protected:
    GameBrowser() = default;
    virtual ~GameBrowser() = default;
};

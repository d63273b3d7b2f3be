#pragma once
// The game browser of LAN play: the base's lobby with PlayerDetectionService as its transport.
// Discovery, nick and password checks, entry requests, game keys and commands go out as "GS."
// messages to the detection, and what it reports comes back as messages this browser turns into
// the base's operations. A hosted game's title is the host's nick unless an automatic start
// names another, and the game's room is named by the title:
//
//   "GS.NewGameFound" (record)  -> AddGame: listed when its version matches
//   JoinGame("alice")           -> ConnectToGame -> RequestEntry -> "GS.RequestEntry" "alice"
//
// Games reported by other machines are checked (version, validation flag, free slots) before
// anything joins them. Main thread only.
#include "code/brantle/net/game/GameBrowserBase.h"

class GSPropertyPair;

class LanBrowser : public GameBrowserBase
{
    ZEF_DECLARE_CLASS(LanBrowser, GameBrowserBase, "{c23ea038-9c3a-4d71-ad47-e071f94e6c96}")
public:
    enum LobbyState : int32_t
    {
        kBrowsing = 0,
        kInGameLobby = 2,
    };
    // The nick check's wait when the bank has no "GS.ValidationTimeout".
    static constexpr uint32_t kDefaultValidationMs = 2000;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    ZefResult JoinGame(const char* gameName) override;
    ZefResult WaitForHost() override { return RequestEntry(); }
    ZefResult CreateGame() override;
    ZefResult LeaveGame() override;
    ZefResult OnClientShutdownComplete() override;
    ZefResult GameJoined() override;
    ZefResult PrepareNextRound() override;
    ZefResult KickPlayer(const char* nick, const char* reason) override;
    ZefResult PushGameKeys(Player* player) override;
    ZefResult RefreshGames() override;
    ZefResult ResetPlayers() override;
    ZefResult BroadcastUTM(const char* command, const char* parameters, bool leaveSelfOut) override;
    ZefResult SendUTM(const char* command, const char* parameters, const char* nick) override;
    ZefResult SetStringKey(int32_t kind, const char* key, const char* value) override;
    ZefResult SetIntKey(int32_t kind, const char* key, int32_t number) override;

    // 0 (S_OK) when the join went ahead, 1 when refused.
    ZefResult ConnectToGame(NetworkGame* game);
    ZefResult RequestEntry();
    void ExtendPlayerTimeouts(uint32_t tens);
    ZefResult OnPropertyUpdated(const GSPropertyPair* pair);
    void EnterLobby();
    ZefResult ApplyGameKeys(NetworkGame* game);
    void ApplyKey(const GSPropertyPair* pair);
    ZefResult AddGame(NetworkGame* game) override;
    ZefResult AddPlayer(Player* player) override;
    ZefResult RemovePlayer(const char* nick) override;

    bool IsEchoOn() const { return m_EchoOn; }
    bool IsNickCheckPending() const { return m_NickDeadlinePending; }

private:
    // A host tells the other machines its game's new player count (or withdraws a full game).
    void RepublishPlayerCount();
    void Initialise();
    void SetEcho(bool on);
    void EndNickCheck();

    bool m_EchoOn = false;
    // The nick check waits for objections until this time; silence means consent.
    bool m_NickDeadlinePending = false;
    uint32_t m_NickDeadline = 0;
    std::vector<MessageInterestHolder> m_LanInterests;
};

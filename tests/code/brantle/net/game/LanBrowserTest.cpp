// The LAN browser over a task manager with the message vocabulary, without a detection service:
// a noter stands where PlayerDetectionService would hear the browser, and the test posts what
// the detection would report. The nick check passes on silence, games from other builds or full
// games are never joined, short titles are not hosted, and hostile reports change nothing.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/flow/GameSetUpValues.h"
#include "code/brantle/net/NetVersion.h"
#include "code/brantle/net/game/LanBrowser.h"
#include "code/brantle/net/lobby/PlayerDetectionMessage.h"
#include "code/brantle/net/records/GSPropertyList.h"
#include "code/brantle/net/records/NetworkGame.h"
#include "code/brantle/net/records/Player.h"

#include "tests/code/brantle/net/game/LoopbackTestPorts.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// Looks the message up by name and sends it to the registered listeners. The tests read the
// outcome right after this call, so they depend on the message being handled before SendMessage
// returns; the message is a local and ends with this function. A failed ASSERT here leaves only
// this helper, and the calling test goes on.
void LanReport(const char* name, XContainer* record, const char* text = "", int32_t number = 0)
{
    // An unknown name gives -1, which has to be caught before the cast below, because as a
    // uint16_t it would turn into 65535 and pass for a real id.
    const int32_t id = ZNFindMessageId(name);
    ASSERT_NE(id, -1) << name;
    PlayerDetectionMessage message{uint16_t(id)};
    message.Texts[0] = text;
    message.Number = number;
    message.Record = record;
    ASSERT_TRUE(ZefSucceeded(MessageRegistrationService::SendMessage(&message)));
}

// Builds the record that detection would hand over for an announced game. The title goes in as the
// "hostname" key, the one the tests search the list by. The checks are EXPECT and not ASSERT
// because a function that returns a value cannot use ASSERT.
ZefPtr<NetworkGame> LanGame(const char* title, const std::vector<std::pair<const char*, std::string>>& keys)
{
    ZefPtr<NetworkGame> game(static_cast<NetworkGame*>(NetworkGame::sClass.CreateInstance()));
    EXPECT_EQ(game->AddKey("hostname", title), S_OK);
    for (const auto& [key, value] : keys)
        EXPECT_EQ(game->AddKey(key, value.c_str()), S_OK);
    return game;
}

// The values the browser publishes its game with ("GS.PublishGame": 1 listed, 0 withdrawn).
class LanPublications : public Service
{
    ZEF_DECLARE_CLASS(LanPublications, Service, "{9a4be1f2-5c73-4f0e-8d26-1b7e3c95a0d8}")
public:
    // The tests add the service to the task manager first and call this before the step they want
    // to observe, since publications sent earlier are not recorded. The holder keeps the
    // registration that HandleMessage compares messages with.
    void Listen() { (void)ZNRegisterInterest(this, "GS.PublishGame", &m_Interest); }
    ZefResult HandleMessage(TaskMessage* message) override
    {
        if (ZNIsInterestMessage(message, m_Interest)) {
            const auto* number = dynamic_cast<const IntMessage*>(message);
            // Notes the published number together with the player count in force while the message
            // is handled. Hosting with nobody counted yet gives "1 at 0". A message that is not an
            // IntMessage is noted as -1, so it shows up as a wrong entry and is not lost.
            Published.push_back(std::to_string(number != nullptr ? number->GetValue() : -1) + " at " +
                                std::to_string(SetUpInt("Game.NumPlayers")));
        }
        return Service::HandleMessage(message);
    }
    int32_t Update(uint32_t) override { return kTaskNoMoreUpdates; }
    std::vector<std::string> Published;

private:
    MessageInterestHolder m_Interest;
};
ZEF_IMPLEMENT_CLASS(LanPublications, Service)

// The nicks the browser asks the detection to kick ("GS.KickLanPlayer").
class LanKicks : public Service
{
    ZEF_DECLARE_CLASS(LanKicks, Service, "{3f6d2a91-0c4b-4e57-a8d3-5b9e1c7f2064}")
public:
    void Listen() { (void)ZNRegisterInterest(this, "GS.KickLanPlayer", &m_Interest); }
    ZefResult HandleMessage(TaskMessage* message) override
    {
        if (ZNIsInterestMessage(message, m_Interest)) {
            const auto* kick = dynamic_cast<const PlayerDetectionMessage*>(message);
            // A kick of another message type, or one without a nick, is kept as an empty string.
            // It still counts as an entry, so comparing the whole vector fails on it.
            Nicks.emplace_back(kick != nullptr && kick->Texts[0] != nullptr ? kick->Texts[0] : "");
        }
        return Service::HandleMessage(message);
    }
    int32_t Update(uint32_t) override { return kTaskNoMoreUpdates; }
    std::vector<std::string> Nicks;

private:
    MessageInterestHolder m_Interest;
};
ZEF_IMPLEMENT_CLASS(LanKicks, Service)

ZefPtr<Player> LanPlayer(const char* nick, bool host)
{
    ZefPtr<Player> player(static_cast<Player*>(Player::sClass.CreateInstance()));
    player->m_Nick = XString(nick);
    player->m_IpAddress = XString("127.0.0.1");
    player->m_Host = host;
    return player;
}

// Runs each test against a real browser added to the task manager at the end of SetUp. Adding it
// already starts the nick check, so the data values and the noter have to be in place before that.
// Tests that need the root room call PassNickCheck first.
class LanBrowserTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        RegisterVocabulary();
        // The helper returns a port 32 below one that was free. If the system hands out 40032, the
        // server port is 40000 and the lobby port is 40032. Zero means that none was found.
        const uint16_t port = BrowserFreeServerPort();
        ASSERT_NE(port, 0);
        AddValue("Net.ServerPort", uint32_t(port));
        AddValue("Net.NetworkAvailable", int32_t(1));
        AddValue("GS.Login.Nick", "alice");
        // With no waiting time, a single Update(0) is enough to end the nick check, so the tests
        // need no sleeping.
        AddValue("GS.ValidationTimeout", uint32_t(0));
        for (const char* name :
             {"ZND.Level.Current", "ZNNET.Value.Scheme", "ZNNET.Display.Scheme", "Game.hostname", "GS.CurrentRoomName",
              "ZNNET.Value.Password", "ZNNET.ScopeBadge", "GS.DefaultScheme", "Land.seed"})
            AddValue(name, "");
        for (const char* name : {"Game.HostIsLocal", "GS.JoinedGame", "GS.Ready", "Game.Scope", "GS.TimeoutId.Nick"})
            AddValue(name, int32_t(0));
        ZefPtr<PlayerList> players(static_cast<PlayerList*>(PlayerList::sClass.CreateInstance()));
        AddValue("GS.PlayerList", static_cast<XContainer*>(players.Get()));
        // The noter has to listen before the browser is added: the "GS.ValidateNick" message goes
        // out during AddTask and the first test counts it.
        m_Noter = Noter({"GS.ValidateNick", "GS.AnnounceEntry", "GS.AnnounceGame", "GS.RequestEntry", "FE.ShowError",
                         "ZNMsg.CreatePopUp", "GS.ValidatePassword", "GS.FindGames", "GS.EnablePing", "GS.LeaveBrowser",
                         "GS.KickLanPlayer", "GS.ReportProperty"});
        m_Browser = ZefPtr<LanBrowser>(static_cast<LanBrowser*>(LanBrowser::sClass.CreateInstance()));
        ASSERT_NE(m_Tasks->AddTask(m_Browser.Get()), kNoTask);
    }
    void TearDown() override
    {
        // A browser that is no longer a task has no id to remove. The manager gives up its removed
        // tasks before the fixture drops its own pointer.
        if (m_Browser && m_Browser->GetTaskId() != kNoTask)
            m_Tasks->RemoveTask(m_Browser->GetTaskId());
        m_Tasks->ReleaseRemovedTasks();
        m_Browser.Reset();
        // The busy mark is static and belongs to the process, not to one browser. The browser sets
        // it when it starts and clears it after the nick check, so a test that ends during the
        // check would hand it on to the next one.
        GameBrowserBase::SetBusy(false);
        FlowTest::TearDown();
    }
    // The nick check ends in silence: the browser enters the root room.
    void PassNickCheck()
    {
        // Has to be called while the check is still open, so once for each browser. The update
        // takes the elapsed waiting time as consent, because the timeout in SetUp is 0.
        ASSERT_TRUE(m_Browser->IsNickCheckPending());
        (void)m_Browser->Update(0);
        ASSERT_FALSE(m_Browser->IsNickCheckPending());
    }
    std::string Version() const { return std::to_string(g_uBuildVersion); }

    MessageNoter* m_Noter = nullptr;
    ZefPtr<LanBrowser> m_Browser;
};

// The first checks see the browser as SetUp leaves it, with the check sent and the busy mark on.
// After one silent update it announces itself, looks for games once and takes the nick as the
// title to suggest.
TEST_F(LanBrowserTest, TheNickIsCheckedAndSilenceMeansConsent)
{
    EXPECT_EQ(SetUpInt("Game.Scope"), 1);
    EXPECT_EQ(m_Noter->Count("GS.ValidateNick"), 1u);
    EXPECT_TRUE(m_Browser->IsEchoOn());
    EXPECT_TRUE(GameBrowserBase::IsBusy());
    PassNickCheck();
    EXPECT_FALSE(GameBrowserBase::IsBusy());
    EXPECT_EQ(m_Noter->Count("GS.AnnounceEntry"), 1u);
    EXPECT_EQ(m_Noter->Count("GS.FindGames"), 1u);
    EXPECT_EQ(SetUpText("Game.hostname"), "alice");
}

TEST_F(LanBrowserTest, AnotherMachinesObjectionEndsTheBrowser)
{
    // An objection counts only when its text is our own nick. The one for "someone else" leaves
    // the check running; the one for "alice" ends it with a single pop-up and a single request to
    // leave.
    LanReport("GS.ValidateFailed", nullptr, "someone else", 0);
    EXPECT_EQ(m_Noter->Count("GS.LeaveBrowser"), 0u);
    LanReport("GS.ValidateFailed", nullptr, "alice", 0);
    EXPECT_EQ(m_Noter->Count("GS.LeaveBrowser"), 1u);
    EXPECT_EQ(m_Noter->Count("ZNMsg.CreatePopUp"), 1u);
    EXPECT_FALSE(m_Browser->IsNickCheckPending());
}

TEST_F(LanBrowserTest, ShortTitlesAreNotHosted)
{
    PassNickCheck();
    ASSERT_EQ(ZNSetDataString("Game.hostname", "a b"), S_OK);
    EXPECT_EQ(m_Browser->CreateGame(), E_FAIL);
    EXPECT_EQ(m_Noter->Count("FE.ShowError"), 1u);
    // The refusal happens before any state changes, so the browser is still browsing and the same
    // call works once the title is longer.
    EXPECT_EQ(m_Browser->GetLobbyState(), LanBrowser::kBrowsing);
    ASSERT_EQ(ZNSetDataString("Game.hostname", "Harbour"), S_OK);
    EXPECT_EQ(m_Browser->CreateGame(), S_OK);
    EXPECT_EQ(m_Browser->GetLobbyState(), LanBrowser::kInGameLobby);
    EXPECT_EQ(m_Noter->Count("GS.AnnounceGame"), 1u);
    // A host's key changes reach every listed player: the joining guest gets all the game keys
    // at once, then each change.
    ZefPtr<Player> bob(static_cast<Player*>(Player::sClass.CreateInstance()));
    bob->m_Nick = XString("bob");
    bob->m_IpAddress = XString("127.0.0.1");
    LanReport("GS.NewPlayerFound", bob.Get());
    // Bob's arrival sends one report per game key. That number is kept as a baseline, so the test
    // does not depend on how many keys there are.
    const size_t pushed = m_Noter->Count("GS.ReportProperty");
    EXPECT_GT(pushed, 0u);
    // The title is "Harbour" already. One more report still goes out, which shows that setting a
    // key passes it on without comparing it with the old value. Bob is the only player reported so
    // far, hence exactly one.
    EXPECT_EQ(m_Browser->SetStringKey(GameBrowserKeys::kGameKeys, "Game.hostname", "Harbour"), S_OK);
    EXPECT_EQ(m_Noter->Count("GS.ReportProperty"), pushed + 1);
    EXPECT_EQ(m_Browser->LeaveGame(), S_OK);
    EXPECT_EQ(m_Browser->LeaveGame(), S_FALSE);
}

TEST_F(LanBrowserTest, OnlyJoinableGamesAreJoined)
{
    PassNickCheck();
    const std::string version = Version();
    const std::string other = std::to_string(g_uBuildVersion + 1);
    // Each row gives the record's keys and what has to follow: whether the game is listed, whether
    // entry is asked for, and how many errors and pop-ups appear. A full game and one without
    // player counts both show an error, a validating one is passed over silently, and a locked one
    // opens a pop-up.
    const struct
    {
        const char* Name;
        std::vector<std::pair<const char*, std::string>> Keys;
        bool Listed;
        bool EntryRequested;
        size_t Errors;
        size_t PopUps;
    } cases[] = {
        {"open", {{"gamever", version}, {"val", "0"}, {"numplayers", "1"}, {"maxplayers", "4"}}, true, true, 0, 0},
        {"other build",
         {{"gamever", other}, {"val", "0"}, {"numplayers", "1"}, {"maxplayers", "4"}},
         false,
         false,
         0,
         0},
        {"validating",
         {{"gamever", version}, {"val", "1"}, {"numplayers", "1"}, {"maxplayers", "4"}},
         true,
         false,
         0,
         0},
        {"full", {{"gamever", version}, {"val", "0"}, {"numplayers", "4"}, {"maxplayers", "4"}}, true, false, 1, 0},
        {"no keys", {{"gamever", version}}, true, false, 1, 0},
        {"locked",
         {{"gamever", version}, {"val", "0"}, {"numplayers", "1"}, {"maxplayers", "4"}, {"password", "1"}},
         true,
         false,
         0,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The noter's counts add up over the whole test, so they are emptied to make the numbers
        // of each row stand alone. The game list is not emptied, which is why each row uses its
        // own title.
        m_Noter->m_Heard.clear();
        ZefPtr<NetworkGame> game = LanGame(c.Name, c.Keys);
        LanReport("GS.NewGameFound", game.Get());
        EXPECT_EQ(m_Browser->GetGames()->FindByKey("hostname", c.Name) != nullptr, c.Listed);
        (void)m_Browser->JoinGame(c.Name);
        EXPECT_EQ(m_Noter->Count("GS.RequestEntry"), c.EntryRequested ? 1u : 0u);
        EXPECT_EQ(m_Noter->Count("FE.ShowError"), c.Errors);
        EXPECT_EQ(m_Noter->Count("ZNMsg.CreatePopUp"), c.PopUps);
        EXPECT_EQ(m_Noter->Count("GS.ValidatePassword"), 0u); // no password typed in
        // The "open" row ends in a game lobby. It has to be left again, because a browser in a
        // lobby ignores new games and the rows after it would not be listed.
        if (m_Browser->GetLobbyState() == LanBrowser::kInGameLobby) {
            EXPECT_EQ(m_Browser->LeaveGame(), S_OK);
        }
        (void)m_Browser->SetCurrentGame(nullptr);
    }
}

TEST_F(LanBrowserTest, AGuestInALobbyIgnoresNewGamesAndTakesTheHostsKeys)
{
    PassNickCheck();
    ZefPtr<NetworkGame> game = LanGame(
        "Harbour", {{"gamever", Version()}, {"val", "0"}, {"numplayers", "1"}, {"maxplayers", "4"}, {"seed", "77"}});
    LanReport("GS.NewGameFound", game.Get());
    ASSERT_EQ(m_Browser->JoinGame("Harbour"), S_OK);
    EXPECT_EQ(m_Browser->GetLobbyState(), LanBrowser::kInGameLobby);
    // Joining copies the game's "seed" key into the local value, here from empty to "77". The
    // later property update changes the same value to "1234".
    EXPECT_EQ(SetUpText("Land.seed"), "77");
    EXPECT_EQ(m_Browser->RefreshGames(), S_OK); // the room name is the root's until the detection moves it
    ZefPtr<NetworkGame> late = LanGame("Late", {{"gamever", Version()}});
    LanReport("GS.NewGameFound", late.Get());
    EXPECT_EQ(m_Browser->GetGames()->FindByKey("hostname", "Late"), nullptr);

    ZefPtr<GSPropertyPair> pair(static_cast<GSPropertyPair*>(GSPropertyPair::sClass.CreateInstance()));
    pair->m_Key = XString("seed");
    pair->m_Value = XString("1234");
    LanReport("GS.PropertyUpdated", pair.Get());
    EXPECT_EQ(SetUpText("Land.seed"), "1234");
    // Reports of the wrong kind, or none, are dropped.
    for (const char* name : {"GS.PropertyUpdated", "GS.NewGameFound", "GS.NewPlayerFound", "GS.ListedPlayerTimeout",
                             "GS.ExistingPlayerLeft", "GS.ListedGameTimeout"}) {
        LanReport(name, nullptr);
        // Only "GS.PropertyUpdated" has a 'P' at index 3, so it gets a game where a pair is
        // expected, while the other five get a pair where a game or a player is expected. The line
        // before sends each of them with no record at all.
        LanReport(name, name[3] == 'P' ? static_cast<XContainer*>(game.Get()) : static_cast<XContainer*>(pair.Get()));
    }
    EXPECT_EQ(SetUpText("Land.seed"), "1234");
    // The kick is passed to detection although this browser is a guest and no "bob" has been
    // listed, so the call itself checks neither.
    EXPECT_EQ(m_Browser->KickPlayer("bob", "GS.Error.KickedFromGame"), S_OK);
    EXPECT_EQ(m_Noter->Count("GS.KickLanPlayer"), 1u);
}

} // namespace

TEST_F(LanBrowserTest, AHostsGameIsPublishedAgainWithEachNewPlayerCount)
{
    // These two values are not part of the fixture. With a limit of 2 the counts run 0, 1, 2, 1,
    // and the game is withdrawn only at 2.
    AddValue("Game.NumPlayers", uint32_t(0));
    AddValue("ZNNET.Value.MaxPlayers", uint32_t(2));
    ZefPtr<LanPublications> published(static_cast<LanPublications*>(LanPublications::sClass.CreateInstance()));
    ASSERT_NE(m_Tasks->AddTask(published.Get()), kNoTask);
    published->Listen();
    PassNickCheck();
    ASSERT_EQ(ZNSetDataString("Game.hostname", "Harbour"), S_OK);
    ASSERT_EQ(m_Browser->CreateGame(), S_OK);
    // Hosting publishes the game before the host's own entry has come back and counted it.
    EXPECT_EQ(published->Published, std::vector<std::string>{"1 at 0"});
    // The temporary player lives until the end of this full statement, so the record stays valid
    // for the whole LanReport call.
    LanReport("GS.NewPlayerFound", LanPlayer("alice", true).Get());
    EXPECT_EQ(SetUpInt("Game.NumPlayers"), 1);
    EXPECT_EQ(published->Published.back(), "1 at 1") << "the other machines see 1/2";
    // The second player fills the game: withdrawn; one leaving lists it again.
    LanReport("GS.NewPlayerFound", LanPlayer("bob", false).Get());
    EXPECT_EQ(published->Published.back(), "0 at 2");
    // This is a new record with the same nick, not the one that was listed, so the leaving player
    // is found by nick and not by pointer.
    LanReport("GS.ExistingPlayerLeft", LanPlayer("bob", false).Get());
    EXPECT_EQ(published->Published.back(), "1 at 1");
}

// The lobby's table shows a nick as text ("/*" as "/ *") and picks the player to kick by what it
// shows: the host's kick still names the player's own nick.
TEST_F(LanBrowserTest, TheHostKicksThePlayerPickedByTheNickAsShown)
{
    AddValue("Game.NumPlayers", uint32_t(0));
    AddValue("ZNNET.Value.MaxPlayers", uint32_t(4));
    // The selection holds the nick as the table shows it, with a blank after the slash. The
    // browser has to map it back to the listed player whose real nick has no blank.
    AddValue("GS.SelectedPlayer", "/ *GS.Login.Password*/");
    ZefPtr<LanKicks> kicks(static_cast<LanKicks*>(LanKicks::sClass.CreateInstance()));
    ASSERT_NE(m_Tasks->AddTask(kicks.Get()), kNoTask);
    kicks->Listen();
    PassNickCheck();
    ASSERT_EQ(ZNSetDataString("Game.hostname", "Harbour"), S_OK);
    ASSERT_EQ(m_Browser->CreateGame(), S_OK);
    LanReport("GS.NewPlayerFound", LanPlayer("alice", true).Get());
    LanReport("GS.NewPlayerFound", LanPlayer("/*GS.Login.Password*/", false).Get());
    ASSERT_TRUE(Broadcast("GS.KickPlayer"));
    // Comparing the whole vector shows that exactly one kick was sent, that it carries the
    // unaltered nick and that the host was not kicked.
    EXPECT_EQ(kicks->Nicks, std::vector<std::string>{"/*GS.Login.Password*/"});
}

TEST_F(LanBrowserTest, AListedGameAnnouncedAgainShowsItsNewPlayerCount)
{
    PassNickCheck();
    const std::string version = Version();
    LanReport("GS.NewGameFound",
              LanGame("Harbour", {{"gamever", version}, {"val", "0"}, {"numplayers", "0"}, {"maxplayers", "4"}}).Get());
    // The pointer is taken once and used again after the second report, so the test also relies on
    // the browser keeping the same list object.
    const GSNetworkGameList* games = m_Browser->GetGames();
    ASSERT_NE(games, nullptr);
    ASSERT_EQ(games->GetCount(), 1u);
    LanReport("GS.NewGameFound",
              LanGame("Harbour", {{"gamever", version}, {"val", "0"}, {"numplayers", "1"}, {"maxplayers", "4"}}).Get());
    // Both records carry the title "Harbour", so the second one refreshes the entry. This is an
    // ASSERT because the next check reads entry 0 and would run past an empty list.
    ASSERT_EQ(games->GetCount(), 1u) << "still one entry";
    XString players;
    ASSERT_EQ(games->m_Games[0]->GetKey("numplayers", &players), S_OK);
    EXPECT_STREQ(players.GetText(), "1");
}

// The game browser base on a task manager with the message vocabulary: its initialisation makes
// it the current browser and opens the lobby port beside the server port, its own operations
// keep the lobby's flags, the front end's messages reach them, and hostile lobby datagrams are
// refused without holding the update.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_LevelDetails.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/flow/FlowControlService.h"
#include "code/brantle/flow/GameSetUpValues.h"
#include "code/brantle/flow/ZNFlowHooks.h"
#include "code/brantle/net/game/GameBrowserBase.h"
#include "code/brantle/net/lobby/PlayerDetectionMessage.h"
#include "code/brantle/net/records/NetworkGame.h"
#include "code/brantle/net/records/Player.h"

#include "tests/code/brantle/net/game/LoopbackTestPorts.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Returns a bare new object; the caller has to put it into a ZefPtr, as AddPlayer does.
Player* BrowserPlayer(const char* nick, bool ready, bool host)
{
    Player* player = static_cast<Player*>(Player::sClass.CreateInstance());
    player->m_Nick = XString(nick);
    player->m_Ready = ready;
    player->m_Host = host;
    return player;
}

// Each test begins with a browser that is already initialised, on data values of its own and a
// lobby port found free for it. Tests that need other start conditions remove that browser and add
// a second one.
class GameBrowserBaseTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        RegisterVocabulary();
        // A port free at this moment, so that runs side by side do not collide; 0 would mean that
        // none was found.
        m_ServerPort = BrowserFreeServerPort();
        ASSERT_NE(m_ServerPort, 0);
        AddValue("Net.ServerPort", uint32_t(m_ServerPort));
        AddValue("Net.NetworkAvailable", int32_t(1));
        // These must exist before the browser is added: its initialisation fills several of them,
        // such as the level, the schemes and the display language.
        for (const char* name : {"ZND.Level.Current", "ZNNET.Value.Scheme", "ZNNET.Display.Scheme",
                                 "ZNNET.Display.SubGameType", "ZNNET.Display.Language", "Game.hostname",
                                 "GS.SelectedPlayer", "GameOver.NextRoundMenu", "GameOver.GameCompletedMenu"})
            AddValue(name, "");
        AddValue("Game.HostIsLocal", int32_t(1));
        AddValue("GS.JoinedGame", int32_t(0));
        AddValue("GS.Ready", int32_t(0));
        AddValue("Game.Scope", int32_t(2));
        // With this value the browser is expected to show the text of FETXT.German as the lobby's
        // language.
        AddValue("SAVE.Language", int32_t(4));
        m_Players = ZefPtr<PlayerList>(static_cast<PlayerList*>(PlayerList::sClass.CreateInstance()));
        AddValue("GS.PlayerList", static_cast<XContainer*>(m_Players.Get()));
        m_Games =
            ZefPtr<GSNetworkGameList>(static_cast<GSNetworkGameList*>(GSNetworkGameList::sClass.CreateInstance()));
        AddValue("GS.GameList", static_cast<XContainer*>(m_Games.Get()));
        m_Init = ZefPtr<GameInitData>(static_cast<GameInitData*>(GameInitData::sClass.CreateInstance()));
        AddValue("GM.GameInitData", static_cast<XContainer*>(m_Init.Get()));
        // The bank keeps its own copies; the test edits those.
        m_Players = ZefPtr<PlayerList>(static_cast<PlayerList*>(Stored("GS.PlayerList")));
        m_Games = ZefPtr<GSNetworkGameList>(static_cast<GSNetworkGameList*>(Stored("GS.GameList")));
        m_Init = ZefPtr<GameInitData>(static_cast<GameInitData*>(Stored("GM.GameInitData")));
        // Made before the browser, since FE.GameTypes is already sent during its initialisation
        // and would be missed later.
        m_Noter = Noter({"FE.ShowError", "Net.NetworkBusy", "FE.RemoveAllTeamsFromGame", "Net.Close", "FE.GameTypes",
                         "FE.ChangeMenu"});
        m_Browser = ZefPtr<GameBrowserBase>(static_cast<GameBrowserBase*>(GameBrowserBase::sClass.CreateInstance()));
        // Adding the task runs the browser's initialisation, so everything it reads has to be in
        // place by now.
        ASSERT_NE(m_Tasks->AddTask(m_Browser.Get()), kNoTask);
    }
    void TearDown() override
    {
        // A test may have removed the browser itself; its task id is then kNoTask and there is
        // nothing left to remove.
        if (m_Browser && m_Browser->GetTaskId() != kNoTask)
            m_Tasks->RemoveTask(m_Browser->GetTaskId());
        // The manager lets go of removed tasks here and not in RemoveTask, so the browser's
        // clean-up is through before the last reference is dropped.
        m_Tasks->ReleaseRemovedTasks();
        m_Browser.Reset();
        // The busy state is static: left on, it would swallow the first SetBusy(true) of the next
        // test.
        GameBrowserBase::SetBusy(false);
        FlowTest::TearDown();
    }
    // Hands out the record the bank itself holds, so changes made through it are what the browser
    // sees. If the name is missing the test is marked as failed and the result is null; the
    // callers cast it unchecked.
    static XContainer* Stored(const char* name)
    {
        XContainer* record = nullptr;
        EXPECT_EQ(ZNGetDataContainer(name, &record), S_OK) << name;
        return record;
    }
    void AddPlayer(const char* nick, bool ready = false, bool host = false)
    {
        ZefPtr<Player> player(BrowserPlayer(nick, ready, host));
        // A failed ASSERT ends just this helper and not the test that called it.
        ASSERT_EQ(m_Players->InsertByNick(player.Get()), S_OK);
    }
    void SendText(const char* name, const char* text) { SetUpBroadcastText(name, text); }
    // Sends one datagram over the loopback from a socket of its own. The length comes from the
    // string, so zero bytes go out as well. The datagram then waits at the port until one of the
    // browser's updates reads it.
    void SendToLobbyPort(const std::string& bytes)
    {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(uint16_t(m_Browser->GetLobbyPort()));
        EXPECT_EQ(sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address),
                  ssize_t(bytes.size()));
        close(fd);
    }

    uint16_t m_ServerPort = 0;
    ZefPtr<PlayerList> m_Players;
    ZefPtr<GSNetworkGameList> m_Games;
    ZefPtr<GameInitData> m_Init;
    MessageNoter* m_Noter = nullptr;
    ZefPtr<GameBrowserBase> m_Browser;
};

TEST_F(GameBrowserBaseTest, InitialisationMakesTheCurrentBrowserAndCleanUpLetsGo)
{
    EXPECT_EQ(GameBrowser::GetInstance(), static_cast<GameBrowser*>(m_Browser.Get()));
    // The lobby port lies 32 above the server port: with a server on 20000 the lobby would be on
    // 20032.
    EXPECT_EQ(m_Browser->GetLobbyPort(), uint32_t(m_ServerPort) + 32);
    EXPECT_EQ(SetUpText("ZND.Level.Current"), "Multi.RiverBoatHarbour");
    EXPECT_EQ(SetUpText("ZNNET.Value.Scheme"), "FE.Scheme.Standard");
    EXPECT_EQ(SetUpInt("Game.HostIsLocal"), 0);
    EXPECT_EQ(SetUpText("ZNNET.Display.Language"), SetUpDisplayText("FETXT.German"));
    EXPECT_TRUE(m_Browser->LeavesOnAbort());
    EXPECT_TRUE(m_Browser->IsAcceptingPlayers());
    EXPECT_EQ(m_Noter->Count("FE.GameTypes"), 1u);
    EXPECT_FALSE(m_Browser->GetAutoStart().m_bJoin);
    XString version;
    EXPECT_EQ(m_Browser->GetStringKey(GameBrowserKeys::kLocalPlayerKeys, "gamever", &version), S_OK);

    // Created only now, so it hears nothing of the start and its one message must come from the
    // clean-up below. AttractMode is switched on first, as it is what the browser gives back on
    // leaving.
    MessageNoter* loop = Noter({"FE.SetAutoLoop"});
    GetAppData()->AttractMode = true;
    m_Tasks->RemoveTask(m_Browser->GetTaskId());
    m_Tasks->ReleaseRemovedTasks();
    EXPECT_EQ(GameBrowser::GetInstance(), nullptr);
    EXPECT_EQ(m_Noter->Count("Net.Close"), 1u);
    EXPECT_EQ(loop->m_Heard.size(), 1u) << "the attract loop is given back";
    // The lobby port is free again for the next browser.
    ZefPtr<GameBrowserBase> next(static_cast<GameBrowserBase*>(GameBrowserBase::sClass.CreateInstance()));
    // The new browser uses the same Net.ServerPort and so the same lobby port; this works only if
    // the first one has closed its socket.
    ASSERT_NE(m_Tasks->AddTask(next.Get()), kNoTask);
    EXPECT_EQ(next->OpenLobbyPort(), S_OK);
    m_Tasks->RemoveTask(next->GetTaskId());
    m_Tasks->ReleaseRemovedTasks();
}

TEST_F(GameBrowserBaseTest, ANewLobbyOffersALevelTheDataHolds)
{
    // The harbour when the data holds it; else the prebuilt hill, so no machine starts on a level
    // it cannot read. Each case adds its level to the data of the one before.
    const struct
    {
        const char* Added;
        const char* Offered;
    } cases[] = {
        {"Multi.Greenhill", "Multi.Greenhill"},
        {"Multi.RiverBoatHarbour", "Multi.RiverBoatHarbour"},
    };
    for (const auto& c : cases) {
        ZefPtr<ZNFE_LevelDetails> level(static_cast<ZNFE_LevelDetails*>(ZNFE_LevelDetails::sClass.CreateInstance()));
        AddValue(c.Added, static_cast<XContainer*>(level.Get()));
        // The level is chosen at initialisation, so the browser made before must go and a new one
        // be added after the data has changed. In the second round both levels are there and the
        // harbour wins.
        m_Tasks->RemoveTask(m_Browser->GetTaskId());
        m_Tasks->ReleaseRemovedTasks();
        m_Browser = ZefPtr<GameBrowserBase>(static_cast<GameBrowserBase*>(GameBrowserBase::sClass.CreateInstance()));
        ASSERT_NE(m_Tasks->AddTask(m_Browser.Get()), kNoTask);
        EXPECT_EQ(SetUpText("ZND.Level.Current"), c.Offered);
    }
}

TEST_F(GameBrowserBaseTest, TheCommandLinesAutomaticJoinNamesTheGameAndTheNick)
{
    // The command line's values are read as the browser starts, so the one from SetUp is removed
    // and another made once they are set.
    m_Tasks->RemoveTask(m_Browser->GetTaskId());
    m_Tasks->ReleaseRemovedTasks();
    AppData* app = GetAppData();
    app->AutoJoin = true;
    app->HostGameName = XString("Harbour");
    app->LoginNick = XString("carol");
    m_Browser = ZefPtr<GameBrowserBase>(static_cast<GameBrowserBase*>(GameBrowserBase::sClass.CreateInstance()));
    ASSERT_NE(m_Tasks->AddTask(m_Browser.Get()), kNoTask);
    // Put back before the checks: the application data is shared with other tests, and the browser
    // must by now hold its own copies of the game's name and the nick.
    app->AutoJoin = false;
    app->HostGameName = XString("");
    app->LoginNick = XString("");
    EXPECT_TRUE(m_Browser->GetAutoStart().m_bJoin);
    EXPECT_EQ(m_Browser->GetAutoStart().m_sGameName, "Harbour");
    EXPECT_EQ(m_Browser->GetLocalNick(), "carol");
}

// A program started for one game quits a little after leaving it, on the system clock: the task
// manager's time restarts as the flow leaves the match and stands still while the program waits
// (a quit planned in task time came as late as the match had been long, or never).
TEST_F(GameBrowserBaseTest, AQuitAfterLeavingTheGameComesOnTheSystemClock)
{
    // The noter for the quit message has to be there before the quit is planned.
    MessageNoter* quit = Noter({"FCS.QuitApp"});
    uint32_t taskTime = 0;
    Pass(taskTime);
    // Taken before the quit is planned, so the time measured from here can be no shorter than the
    // browser's own delay.
    const auto start = std::chrono::steady_clock::now();
    m_Browser->QuitProgramSoon();
    m_Browser->QuitProgramSoon(); // planned once
    Pass(++taskTime);
    EXPECT_EQ(quit->Count("FCS.QuitApp"), 0u) << "not at once: the leave goes out first";
    // Task time creeps (a millisecond in each pass) while the system clock runs.
    while (quit->Count("FCS.QuitApp") == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
        // Twenty milliseconds of real time for each millisecond of task time. The 20 seconds in
        // the loop's condition end the test if the quit does not come at all.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Pass(++taskTime);
    }
    EXPECT_EQ(quit->Count("FCS.QuitApp"), 1u);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(GameBrowserBase::kQuitDelayMs));
    // Task time has not yet reached the delay, so the quit cannot have been timed by it.
    EXPECT_LT(taskTime, GameBrowserBase::kQuitDelayMs);
    EXPECT_FALSE(m_Browser->IsQuitPending());
    // Jumps task time on by 3000 to show that the quit is not posted again, although it was asked
    // for twice.
    Pass(taskTime += 3000);
    EXPECT_EQ(quit->Count("FCS.QuitApp"), 1u);
}

TEST_F(GameBrowserBaseTest, OwnOperationsKeepTheLobbyFlags)
{
    // S_FALSE stands for "nothing to do": no game has been joined yet, and in the same way the
    // second GameJoined changes nothing.
    EXPECT_EQ(m_Browser->OnClientShutdownComplete(), S_FALSE);
    EXPECT_EQ(m_Browser->GameJoined(), S_OK);
    EXPECT_EQ(m_Browser->GameJoined(), S_FALSE);
    EXPECT_TRUE(m_Browser->IsJoined());
    EXPECT_TRUE(m_Browser->IsSharing());
    EXPECT_EQ(SetUpInt("GS.JoinedGame"), 1);
    EXPECT_EQ(m_Browser->OnBeginGame(), S_OK);
    // Once a game is joined the shutdown counts, and it clears both the joined and the begun flag.
    EXPECT_EQ(m_Browser->OnClientShutdownComplete(), S_OK);
    EXPECT_FALSE(m_Browser->IsJoined());
    EXPECT_FALSE(m_Browser->IsGameBegun());

    // Ending the sharing also mutes the hooks, and preparing the next round is what brings them
    // back.
    EXPECT_EQ(m_Browser->SetSharing(false), S_OK);
    EXPECT_TRUE(m_Browser->AreHooksMuted());
    EXPECT_EQ(m_Browser->PrepareNextRound(), S_OK);
    EXPECT_FALSE(m_Browser->AreHooksMuted());
    EXPECT_EQ(m_Browser->StopAcceptingPlayers(), S_OK);
    EXPECT_FALSE(m_Browser->LeavesOnAbort());
    // The base has no network behind it: logging on and kicking report E_NOTIMPL, while an unknown
    // message is just passed over with S_FALSE.
    EXPECT_EQ(m_Browser->Logon(), E_NOTIMPL);
    EXPECT_EQ(m_Browser->KickPlayer("bob", "GS.Error.KickedFromGame"), E_NOTIMPL);
    EXPECT_EQ(m_Browser->OnUTM("cmd", "", "bob"), S_FALSE);
}

TEST_F(GameBrowserBaseTest, TheNetworksPresenceIsFollowedUntilCleanUp)
{
    MessageNoter* switches = Noter({"FE.ClearSwitch", "FE.SetSwitch"});
    EXPECT_FALSE(m_Browser->IsNetworkLost());
    EXPECT_EQ(m_Browser->GetHookCount(), 27u) << "the standard keys' slots, then the network's";
    // Writing the value is enough: the browser hears of it through its hook within the call,
    // without an update.
    SetUpSetInt("Net.NetworkAvailable", 0);
    EXPECT_TRUE(m_Browser->IsNetworkLost());
    EXPECT_EQ(switches->Count("FE.ClearSwitch"), 1u) << "the start switch follows";
    SetUpSetInt("Net.NetworkAvailable", 1);
    EXPECT_FALSE(m_Browser->IsNetworkLost());
    // The network's return posts the switch again, and in this empty lobby again as
    // FE.ClearSwitch, hence 2 and not 1.
    EXPECT_EQ(switches->Count("FE.ClearSwitch"), 2u);

    m_Tasks->RemoveTask(m_Browser->GetTaskId());
    m_Tasks->ReleaseRemovedTasks();
    // The hooks must go with the browser, or the next change of the value would call into an
    // object already released.
    EXPECT_EQ(m_Browser->GetHookCount(), 0u);
    SetUpSetInt("Net.NetworkAvailable", 0);
    EXPECT_EQ(switches->Count("FE.ClearSwitch"), 2u) << "a browser cleaned up follows nothing";
}

TEST_F(GameBrowserBaseTest, TheBusyIndicatorIsPostedOnlyWhenItChanges)
{
    GameBrowserBase::SetBusy(true);
    GameBrowserBase::SetBusy(true);
    EXPECT_EQ(m_Browser->WaitForHost(), S_OK);
    GameBrowserBase::SetBusy(false);
    // Two posts for five steps: one as the indicator goes on and one as it goes off. The repeated
    // SetBusy(true) and the wait for the host find it on already.
    EXPECT_EQ(m_Noter->Count("Net.NetworkBusy"), 2u);
    EXPECT_EQ(m_Noter->Count("FE.RemoveAllTeamsFromGame"), 1u);
    // When the wait for a team runs out, the browser takes the indicator down and shows one error.
    Broadcast("GS.AddTeamTimeout");
    EXPECT_FALSE(GameBrowserBase::IsBusy());
    EXPECT_EQ(m_Noter->Count("FE.ShowError"), 1u);
}

TEST_F(GameBrowserBaseTest, PlayerQueriesReadTheLobbysLists)
{
    EXPECT_FALSE(m_Browser->AllPlayersReady()); // nobody there
    AddPlayer("alice", true, true);
    EXPECT_FALSE(m_Browser->AllPlayersReady()); // alone
    AddPlayer("bob", false);
    EXPECT_FALSE(m_Browser->AllPlayersReady());
    EXPECT_EQ(m_Browser->SetPlayerReady("bob", true), S_OK);
    // An unknown nick is no failure, just S_FALSE, and no entry is added for it.
    EXPECT_EQ(m_Browser->SetPlayerReady("nobody", true), S_FALSE);
    // True needs both at least two players and every one of them ready; the checks above each lack
    // one of these.
    EXPECT_TRUE(m_Browser->AllPlayersReady());
    EXPECT_TRUE(m_Browser->IsHostNick("alice"));
    EXPECT_FALSE(m_Browser->IsHostNick("bob"));

    EXPECT_FALSE(m_Browser->EveryPlayerHasTeam());
    // Teams are matched to players by nick, so the number of teams equal to the number of players
    // is not enough.
    m_Init->m_NumberOfTeams = 2;
    m_Init->m_T1_Player = XString("alice");
    m_Init->m_T2_Player = XString("alice");
    EXPECT_FALSE(m_Browser->EveryPlayerHasTeam()); // alice's second team does not stand for bob's
    m_Init->m_T2_Player = XString("bob");
    EXPECT_TRUE(m_Browser->EveryPlayerHasTeam());

    // Outside a match a player who drops out leaves the list at once.
    SendText("Net.ClientDisconnected", "bob");
    // Bob is gone from the list itself, so nothing is left pending for him.
    EXPECT_EQ(m_Players->GetCount(), 1u);
    EXPECT_FALSE(m_Browser->IsPendingRemoval("bob"));
    SendText("Net.ClientDisconnected", "nobody");
    EXPECT_EQ(m_Players->GetCount(), 1u);
}

TEST_F(GameBrowserBaseTest, NamesAndTitlesAreChecked)
{
    const struct
    {
        const char* Text;
        // Blanks do not count towards the length: "a b" has three characters but two that count,
        // while "a b c" has the three that are needed.
        bool TooShort;
    } cases[] = {{"", true}, {"ab", true}, {"a b", true}, {"   abc", false}, {"abc", false}, {"a b c", false}};
    for (const auto& c : cases)
        EXPECT_EQ(GameBrowserBase::IsNameTooShort(c.Text), c.TooShort) << '"' << c.Text << '"';

    ZefPtr<NetworkGame> game(static_cast<NetworkGame*>(NetworkGame::sClass.CreateInstance()));
    // The game's key list has to be created before a key can be added to it.
    ASSERT_EQ(game->CreateList(), S_OK);
    ASSERT_EQ(game->AddKey("hostname", "Harbour"), S_OK);
    ZefObjectBase* item = game.Get();
    // Puts the game at index 0 of the list the bank holds, which is where TitleInUse looks.
    ASSERT_EQ(MField::InsertRefs(m_Games->m_Games.GetSlot(), &item, 0, 1), S_OK);
    EXPECT_TRUE(GameBrowserBase::TitleInUse("Harbour"));
    EXPECT_FALSE(GameBrowserBase::TitleInUse("harbour"));
    ASSERT_EQ(ZNSetDataString("Game.hostname", "Harbour"), S_OK);
    // Hosting under a title already in use clears the name, so the player has to enter another,
    // and shows one error.
    Broadcast("GS.HostGame");
    EXPECT_EQ(SetUpText("Game.hostname"), "");
    EXPECT_EQ(m_Noter->Count("FE.ShowError"), 1u);
}

TEST_F(GameBrowserBaseTest, HostileLobbyDatagramsAreRefusedAFewAtATime)
{
    SendToLobbyPort(std::string(1, '\0'));
    SendToLobbyPort(std::string(3000, 'x')); // longer than the port takes
    for (int i = 0; i < 40; ++i)
        SendToLobbyPort("\x07\xff\xff\xff\xff");
    uint32_t before = 0;
    // Datagrams arrive in their own time, so the test goes on updating until all are counted, with
    // a pause of a millisecond each round. The 200 rounds bound the wait; if they run out, the
    // check after the loop fails.
    for (int round = 0; round < 200 && m_Browser->GetRefusedDatagrams() < 41; ++round) {
        before = m_Browser->GetRefusedDatagrams();
        // Even with datagrams still queued the update asks for its usual interval and takes no
        // more than kMaxDatagramsPerUpdate, so a flood cannot hold the task manager.
        EXPECT_EQ(m_Browser->Update(0), GameBrowserBase::kUpdateMs);
        EXPECT_LE(m_Browser->GetRefusedDatagrams() - before, GameBrowserBase::kMaxDatagramsPerUpdate);
        usleep(1000);
    }
    EXPECT_EQ(m_Browser->GetRefusedDatagrams(), 41u);
}

} // namespace

namespace {

// The browser while this machine's flow plays a match.
class GameBrowserInMatchTest : public GameBrowserBaseTest
{
protected:
    // Adds the flow on top of the browser. The base comes first, since the values, m_Init and the
    // task manager used here are its work.
    void SetUp() override
    {
        GameBrowserBaseTest::SetUp();
        AppData* data = GetAppData();
        data->LogoMovie = false;
        data->Movies = false;
        data->AttractMode = false;
        // The flow's values must exist before its task is added further down, just as the
        // browser's had to.
        for (const char* name : {"GameLogic.CurrentScript", "Land.File", "Land.Theme", "Land.TimeOfDay",
                                 "GameLogic.DataBank", "FE.CurrentMenu", "GameOver.GameType"})
            AddValue(name, "");
        for (const char* name : {"FCS.GameOver", "FCS.MainMenuTimeout", "GameOver.RoundNumber"})
            AddValue(name, int32_t(0));
        // m_Init is the bank's own record by now, so the flow finds these two teams, in different
        // allied groups, when the match starts.
        m_Init->SetNumberOfTeams(2);
        m_Init->SetTeamNumOfGribs(0, 3);
        m_Init->SetTeamNumOfGribs(1, 2);
        m_Init->SetTeamAlliedGroup(1, 1);
        // Bare scripts with one empty function each, so the match has its files to load.
        WriteFile("stdlib.lua", "function TurnStarted() end\n");
        WriteFile("lib_help.lua", "function Help() end\n");
        m_Flow =
            ZefPtr<FlowControlService>(static_cast<FlowControlService*>(FlowControlService::sClass.CreateInstance()));
        ASSERT_NE(m_Tasks->AddTask(m_Flow.Get()), kNoTask);
        m_Chat = Noter({"Chat.Action"});
    }
    void TearDown() override
    {
        // The flow leaves before the browser does; the base's TearDown then releases both.
        if (m_Flow && m_Flow->GetTaskId() != kNoTask)
            m_Tasks->RemoveTask(m_Flow->GetTaskId());
        m_Flow.Reset();
        GameBrowserBaseTest::TearDown();
    }
    // Runs the given number of frames of 20 milliseconds. After each pass it enters the next state
    // if the flow says it is ready, a step the flow does not take by itself here. The hook is
    // checked for null because it may not be set.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            m_Now += 20;
            Pass(m_Now);
            ZNFlowHooks& hooks = ZNGetFlowHooks();
            if (hooks.IsStateChangeReady != nullptr && hooks.IsStateChangeReady())
                hooks.EnterState();
        }
    }

    // Kept between calls of Frames, so the clock runs on: Frames(30) and then Frames(15) end at
    // 900.
    uint32_t m_Now = 0;
    ZefPtr<FlowControlService> m_Flow;
    MessageNoter* m_Chat = nullptr;
};

} // namespace

// A player who drops out of a match is told to the others at once; the list keeps the player
// until the match has ended.
TEST_F(GameBrowserInMatchTest, APlayerWhoDropsOutOfAMatchIsToldAtOnceAndRemovedAfterIt)
{
    AddPlayer("alice", true, true);
    AddPlayer("bob", true);
    // Thirty frames, 600 milliseconds, are enough to go through the start states to the main menu
    // with logo and movies off.
    Frames(30);
    ASSERT_EQ(m_Flow->GetState(), kFlowMainMenu);
    ASSERT_TRUE(Broadcast("GameLogic.StartGame"));
    Frames(15);
    ASSERT_EQ(m_Flow->GetState(), kFlowInGame);
    SendText("Net.ClientDisconnected", "bob");
    EXPECT_EQ(m_Chat->Count("Chat.Action"), 1u);
    SendText("Net.ClientDisconnected", "bob"); // the link may tell it twice: told once
    EXPECT_EQ(m_Chat->Count("Chat.Action"), 1u);
    EXPECT_TRUE(m_Browser->IsPendingRemoval("bob"));
    // Still two players: during the match bob is just marked for removal.
    EXPECT_EQ(m_Players->GetCount(), 2u);
    // Back at the menus the flow tells the lobby the network game has ended.
    ASSERT_TRUE(Broadcast("GameLogic.GotoFrontEnd"));
    Frames(30);
    ASSERT_EQ(m_Flow->GetState(), kFlowMainMenu);
    // Bob's entry goes as the match ends, without a second chat line, as the last check shows.
    EXPECT_EQ(m_Players->GetCount(), 1u);
    EXPECT_FALSE(m_Browser->IsPendingRemoval("bob"));
    EXPECT_EQ(m_Chat->Count("Chat.Action"), 1u);
}

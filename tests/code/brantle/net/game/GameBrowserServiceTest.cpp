// The game browser service on a task manager with the message vocabulary: a log-on starts the
// LAN lobby (the player detection and the browser as its children) at the next update and
// leaving stops it, the login switch and the connection count-down follow the data values, and
// the set-up's local teams are marked when a network game starts.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/flow/GameSetUpValues.h"
#include "code/brantle/net/game/GameBrowserService.h"
#include "code/brantle/net/game/LanBrowser.h"
#include "code/brantle/net/game/NetBrowser.h"
#include "code/brantle/net/matchmaking/AvailabilityProbe.h"
#include "code/brantle/net/matchmaking/MatchPeer.h"
#include "code/brantle/net/matchmaking/PresenceConnection.h"
#include "code/brantle/net/records/NetworkGame.h"
#include "code/brantle/net/records/Player.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/XMessageRelayService.h"
#include "tests/support/ErrorReportCapture.h"

#include "tests/code/brantle/net/game/LoopbackTestPorts.h"
#include "tests/code/brantle/net/matchmaking/MatchTestConnection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The fixture registers the data values, adds a relay and the service under test to the task
// manager, and tears them down again. A test sets values, broadcasts a message and then calls Pass
// with a growing time, because the service puts a lobby start off until the next update. Results
// are read back from the service, from the data values and from the noter's message counts.
class GameBrowserServiceTest : public FlowTest
{
protected:
    // The data values are registered before the service becomes a task. GS.Login.Nick goes in as
    // empty text here, and the first test already finds it filled before it writes a nick. A
    // failed ASSERT ends SetUp early, and GoogleTest then skips the test body but still runs
    // TearDown.
    void SetUp() override
    {
        FlowTest::SetUp();
        RegisterVocabulary();
        const uint16_t port = BrowserFreeServerPort();
        ASSERT_NE(port, 0);
        AddValue("Net.ServerPort", uint32_t(port));
        for (const char* name :
             {"GS.Login.Nick", "GS.Login.Password", "GS.Login.Command", "GS.ConnectionMessage", "GS.ConnectionTimeout",
              "ZND.Level.Current", "ZNNET.Value.Scheme", "ZNNET.Display.Scheme", "ZNNET.Display.SubGameType",
              "ZNNET.Display.Language", "Game.hostname", "GameOver.NextRoundMenu", "GameOver.GameCompletedMenu",
              "Net.Info.ClientConnect", "Net.Info.ClientWait", "ZNNET.ScopeBadge", "GS.CurrentRoomName"})
            AddValue(name, "");
        // Tests rely on these zeros: Game.MaxPlayers still being 0 shows that a message had no
        // effect, and Game.Scope is expected to be 0 again after leaving.
        for (const char* name : {"GS.LoginEnabled", "Game.Scope", "Game.MaxPlayers", "Net.ConnectionTimeout",
                                 "Net.Client.ConnectionTimeout", "Net.Server.ConnectionTimeout", "Game.HostIsLocal",
                                 "Net.NetworkAvailable", "SAVE.Language", "GS.TimeoutId.Nick"})
            AddValue(name, int32_t(0));
        // The local pointer ends with SetUp, while Init still fetches the set-up record
        // afterwards, so the data value has to keep its container alive. The cast to XContainer*
        // stores the list as a container value.
        ZefPtr<PlayerList> players(static_cast<PlayerList*>(PlayerList::sClass.CreateInstance()));
        AddValue("GS.PlayerList", static_cast<XContainer*>(players.Get()));
        ZefPtr<GSNetworkGameList> games(static_cast<GSNetworkGameList*>(GSNetworkGameList::sClass.CreateInstance()));
        AddValue("GS.GameList", static_cast<XContainer*>(games.Get()));
        ZefPtr<GameInitData> init(static_cast<GameInitData*>(GameInitData::sClass.CreateInstance()));
        AddValue("GM.GameInitData", static_cast<XContainer*>(init.Get()));
        m_Relay = ZefPtr<XMessageRelayService>(
            static_cast<XMessageRelayService*>(XMessageRelayService::sClass.CreateInstance()));
        ASSERT_NE(m_Tasks->AddTask(m_Relay.Get()), kNoTask);
        m_Noter = Noter({"FE.PopMenu", "FCS.QuitApp", "FE.PCSave"});
        m_Service =
            ZefPtr<GameBrowserService>(static_cast<GameBrowserService*>(GameBrowserService::sClass.CreateInstance()));
        ASSERT_NE(m_Tasks->AddTask(m_Service.Get()), kNoTask);
    }
    // The tasks are removed and released while the fixture still holds its references, which are
    // dropped afterwards. The busy flag is set through the class and not through an object, so it
    // outlives the service and must be cleared for the next test.
    void TearDown() override
    {
        m_Tasks->RemoveAllTasks();
        m_Tasks->ReleaseRemovedTasks();
        m_Service.Reset();
        m_Relay.Reset();
        GameBrowserBase::SetBusy(false);
        FlowTest::TearDown();
    }
    // Fetches the record through the data value, so a test edits the same set-up that is
    // registered under that name. ASSERT cannot be used in a function that returns a value, so a
    // failed lookup is reported and the test goes on with whatever pointer came back.
    GameInitData* Init() const
    {
        XContainer* record = nullptr;
        EXPECT_EQ(ZNGetDataContainer("GM.GameInitData", &record), S_OK);
        return static_cast<GameInitData*>(record);
    }

    // Kept so that the count-down test can see whether a delayed message is still pending.
    ZefPtr<XMessageRelayService> m_Relay;
    // A plain pointer, set in SetUp and not released by the fixture.
    MessageNoter* m_Noter = nullptr;
    ZefPtr<GameBrowserService> m_Service;
};

TEST_F(GameBrowserServiceTest, ALogOnStartsTheLanLobbyAtTheNextUpdateAndLeavingStopsIt)
{
    EXPECT_FALSE(SetUpText("GS.Login.Nick").empty()); // the computer's name
    SetUpSetText("GS.Login.Nick", "anna");
    // Scope 1 leads to a LanBrowser; the internet test uses 2 and gets a NetBrowser.
    SetUpSetInt("Game.Scope", 1);
    EXPECT_TRUE(Broadcast("GS.Logon"));
    // The broadcast has only marked the start as pending; the browser is created in the Pass that
    // follows.
    EXPECT_TRUE(m_Service->IsStartPending());
    EXPECT_EQ(m_Service->GetBrowser(), nullptr);
    Pass(100);
    ASSERT_NE(m_Service->GetBrowser(), nullptr);
    EXPECT_TRUE(m_Service->GetBrowser()->GetClass()->IsDerivedFrom(&LanBrowser::sClass));
    EXPECT_EQ(m_Service->GetBrowser()->GetLocalNick(), "anna");
    EXPECT_NE(m_Service->GetDetectionTask(), kNoTask);
    EXPECT_EQ(GameBrowser::GetInstance(), static_cast<GameBrowser*>(m_Service->GetBrowser()));
    EXPECT_EQ(m_Noter->Count("FE.PCSave"), 1u);
    // A second log-on while the lobby runs changes nothing.
    GameBrowserBase* browser = m_Service->GetBrowser();
    EXPECT_TRUE(Broadcast("GS.Logon"));
    Pass(200);
    // Comparing the pointers shows that the running browser was kept, not replaced by a new one of
    // the same class.
    EXPECT_EQ(m_Service->GetBrowser(), browser);
    EXPECT_TRUE(Broadcast("GS.LeaveBrowser"));
    m_Tasks->ReleaseRemovedTasks();
    EXPECT_EQ(m_Service->GetBrowser(), nullptr);
    EXPECT_EQ(m_Service->GetDetectionTask(), kNoTask);
    EXPECT_EQ(GameBrowser::GetInstance(), nullptr);
    // The scope was 1 for the log-on, so leaving has reset it.
    EXPECT_EQ(SetUpInt("Game.Scope"), 0);
    // Leaving the lobby must not be taken for quitting the application.
    EXPECT_EQ(m_Noter->Count("FCS.QuitApp"), 0u);
}

TEST_F(GameBrowserServiceTest, AnInternetLogOnStartsTheInternetLobby)
{
    // A service host that cannot be named (the probe ends at once) and a scripted chat server:
    // nothing leaves the machine.
    AvailabilityProbeSharedSettings().HostOverride = "999.1.1.1";
    // The cache file goes to the test's own path. These settings are shared, so the end of the
    // test puts the defaults back.
    PresenceSharedSettings().CacheFile = Path("gp.info");
    MatchScriptedSettings();
    MatchPeerSharedSettings().ChatHost = "127.0.0.1";
    MatchPeerSharedSettings().PingPort = 0;
    SetUpSetText("GS.Login.Nick", "anna");
    SetUpSetInt("Game.Scope", 2);
    EXPECT_TRUE(Broadcast("GS.Logon"));
    Pass(100);
    ASSERT_NE(m_Service->GetBrowser(), nullptr);
    EXPECT_TRUE(m_Service->GetBrowser()->GetClass()->IsDerivedFrom(&NetBrowser::sClass));
    EXPECT_EQ(m_Service->GetBrowserKind(), GameBrowserService::kInternetBrowser);
    EXPECT_EQ(SetUpInt("Game.Scope"), 2);
    EXPECT_TRUE(Broadcast("GS.LeaveBrowser"));
    m_Tasks->ReleaseRemovedTasks();
    EXPECT_EQ(m_Service->GetBrowser(), nullptr);

    // Again; now the chat server refuses the nick: the refusal, delivered while the module thinks,
    // closes the lobby from inside its callback, and the module is freed once the callback is done.
    SetUpSetInt("Game.Scope", 2);
    // The scope is set again first because leaving resets it to 0, as the LAN test shows.
    EXPECT_TRUE(Broadcast("GS.Logon"));
    Pass(300);
    ASSERT_NE(m_Service->GetBrowser(), nullptr);
    // The latest connection made, which here belongs to the second log-on.
    MatchTestConnection* server = MatchTestConnection::sLast;
    ASSERT_NE(server, nullptr);
    // 433 is the IRC reply for a nick in use, and the carriage return and line feed end the line.
    server->Feed(":s 433 * anna :Nickname is already in use\r\n");
    // Gives the refusal up to six updates, at 400 to 900, and stops as soon as the browser is
    // gone. If it never goes, the check after the loop fails.
    for (uint32_t time = 400; time < 1000 && m_Service->GetBrowser() != nullptr; time += 100)
        Pass(time);
    m_Tasks->ReleaseRemovedTasks();
    EXPECT_EQ(m_Service->GetBrowser(), nullptr);
    // The probe state and the shared settings outlast the fixture, so they are reset here to keep
    // the host overrides out of later tests.
    AvailabilityProbe::Reset();
    AvailabilityProbeDefaultSettings(&AvailabilityProbeSharedSettings());
    MatchPeerDefaultSettings(&MatchPeerSharedSettings());
    PresenceDefaultSettings(&PresenceSharedSettings());
    MatchDefaultSettings();
}

// "/HOST" or "/JOIN" with "/LAN": the flow's trigger starts the LAN lobby, which takes the game's
// title and the nick from the command line to host or join by itself.
TEST_F(GameBrowserServiceTest, TheCommandLinesLanTriggersStartTheLanLobbyForTheAutomaticStart)
{
    // The clock runs on through both rounds, since they share one task manager: the first uses 100
    // and 200, the second 300 and 400.
    uint32_t now = 0;
    for (const char* trigger : {"Trigger.Lan.Host", "Trigger.Lan.Join"}) {
        SCOPED_TRACE(trigger);
        const bool host = std::string(trigger) == "Trigger.Lan.Host";
        // Fetched anew in each round because the previous round ends by releasing the application
        // data.
        AppData* app = GetAppData();
        app->AutoHost = host;
        app->AutoJoin = !host;
        app->AutoLan = true;
        app->HostGameName = XString("Castle");
        app->LoginNick = XString("anna");
        SetUpSetText("GS.Login.Nick", ""); // as at start-up, before "/NAME" gives the login nick
        EXPECT_TRUE(Broadcast(trigger));
        EXPECT_TRUE(m_Service->IsStartPending());
        Pass(now += 100);
        GameBrowserBase* browser = m_Service->GetBrowser();
        ASSERT_NE(browser, nullptr);
        EXPECT_TRUE(browser->GetClass()->IsDerivedFrom(&LanBrowser::sClass));
        // The test never sets the scope, so the 1 comes from handling the trigger.
        EXPECT_EQ(SetUpInt("Game.Scope"), 1);
        EXPECT_EQ(browser->GetAutoStart().m_bHost, host);
        EXPECT_EQ(browser->GetAutoStart().m_bJoin, !host);
        EXPECT_EQ(browser->GetAutoStart().m_sGameName, "Castle");
        // The login nick was emptied before the trigger, so "anna" can only have come from the
        // application data.
        EXPECT_EQ(browser->GetLocalNick(), "anna");
        // A trigger while the lobby runs starts nothing new.
        EXPECT_TRUE(Broadcast(trigger));
        Pass(now += 100);
        EXPECT_EQ(m_Service->GetBrowser(), browser);
        // The next round needs this, because a trigger starts nothing while a lobby is running.
        EXPECT_TRUE(Broadcast("GS.LeaveBrowser"));
        m_Tasks->ReleaseRemovedTasks();
        EXPECT_EQ(m_Service->GetBrowser(), nullptr);
        ZNReleaseAppData();
    }
}

// The same two messages are sent before and after a log-on. The first pair must leave the count at
// 0 and pop no menu; the second pair sets 3 and pops one menu.
TEST_F(GameBrowserServiceTest, BrowserOnlyMessagesWaitForABrowser)
{
    SetUpBroadcastText("FE.ChangeMenu", "FE.PasswordEntry");
    SetUpBroadcastInt("GS.SetMaxPlayers", 3);
    EXPECT_EQ(m_Noter->Count("FE.PopMenu"), 0u);
    EXPECT_EQ(SetUpInt("Game.MaxPlayers"), 0);
    SetUpSetInt("Game.Scope", 1);
    EXPECT_TRUE(Broadcast("GS.Logon"));
    Pass(100);
    SetUpBroadcastText("FE.ChangeMenu", "FE.PasswordEntry");
    SetUpBroadcastInt("GS.SetMaxPlayers", 3);
    EXPECT_EQ(m_Noter->Count("FE.PopMenu"), 1u);
    EXPECT_EQ(SetUpInt("Game.MaxPlayers"), 3);
}

// The player count comes in an int record: a text (its address would be read as the count) or a
// plain record under the name is refused, logged once, and the count stays.
TEST_F(GameBrowserServiceTest, APlayerCountOfAnotherKindIsRefusedAndTheCountStays)
{
    SetUpSetInt("Game.Scope", 1);
    EXPECT_TRUE(Broadcast("GS.Logon"));
    Pass(100);
    SetUpBroadcastInt("GS.SetMaxPlayers", 3);
    ASSERT_EQ(SetUpInt("Game.MaxPlayers"), 3);
    // Clears what has already been reported, so an earlier refusal under the same name cannot
    // suppress the one expected here.
    ZefResetWrongMessageKindReports();
    ErrorReportCapture errors;
    SetUpBroadcastText("GS.SetMaxPlayers", "8");
    SetUpBroadcastPlain("GS.SetMaxPlayers");
    EXPECT_EQ(SetUpInt("Game.MaxPlayers"), 3);
    // Two messages were refused, the text and the plain record, but one report is expected for the
    // name.
    EXPECT_EQ(errors.Occurrences("Message 'GS.SetMaxPlayers' refused"), 1) << errors.Text();
    // A refusal must not block the name: the next proper int record is still taken.
    SetUpBroadcastInt("GS.SetMaxPlayers", 4);
    EXPECT_EQ(SetUpInt("Game.MaxPlayers"), 4);
}

TEST_F(GameBrowserServiceTest, TheLoginSwitchNeedsANickAndAPassword)
{
    struct Case
    {
        const char* Nick;
        const char* Password;
        int32_t Enabled;
    };
    for (const Case& c : {Case{"anna", "", 0}, Case{"", "secret", 0}, Case{"anna", "secret", 1}}) {
        SetUpSetText("GS.Login.Nick", c.Nick);
        SetUpSetText("GS.Login.Password", c.Password);
        // The switch is read after this broadcast, once both texts are in place; "anna" with an
        // empty password gives 0, and with "secret" gives 1.
        EXPECT_TRUE(Broadcast("GS.LoginDetailsUpdated"));
        EXPECT_EQ(SetUpInt("GS.LoginEnabled"), c.Enabled) << c.Nick << "/" << c.Password;
    }
}

// Timeouts are in milliseconds and the text is in seconds. A client starts from both timeouts
// together, 5000 + 10000 = 15000, shown as "15", and stops after its own five seconds at "11". The
// host counts the server's 3000 down from "3" to "1".
TEST_F(GameBrowserServiceTest, TheConnectionCountDownShowsTheSecondsLeft)
{
    struct Case
    {
        const char* Start;
        int32_t Client;
        int32_t Server;
        std::vector<std::string> Shown;
    };
    const Case cases[] = {
        {"client", 5000, 10000, {"15", "14", "13", "12", "11"}},
        {"host", 0, 3000, {"3", "2", "1"}},
    };
    for (const Case& c : cases) {
        SetUpSetInt("Net.Client.ConnectionTimeout", c.Client);
        SetUpSetInt("Net.Server.ConnectionTimeout", c.Server);
        std::vector<std::string> shown;
        uint32_t now = 0;
        SetUpBroadcastText("Net.ConnectionTimer", c.Start);
        // The first number is shown by the broadcast itself, before any time passes.
        shown.push_back(SetUpText("GS.ConnectionTimeout"));
        // The relay delivers each next step a second later; it stops by itself.
        for (int step = 0; step < 10; ++step) {
            const std::string before = SetUpText("GS.ConnectionTimeout");
            now += 1000;
            Pass(now);
            // Only a changed text is noted, so an update that leaves the number alone adds no
            // duplicate.
            if (SetUpText("GS.ConnectionTimeout") != before)
                shown.push_back(SetUpText("GS.ConnectionTimeout"));
            // With nothing pending in the relay no further step can come; the limit of ten updates
            // covers a count-down that fails to stop.
            if (m_Relay->GetPendingCount() == 0)
                break;
        }
        EXPECT_EQ(shown, c.Shown) << c.Start;
        EXPECT_EQ(m_Relay->GetPendingCount(), 0u);
    }
}

TEST_F(GameBrowserServiceTest, OnlyTheTeamsOfTheLoginNickAreLocalWhenTheGameStarts)
{
    // The teams are filled in before the game starts, as GameLogic.StartGame is what marks them.
    GameInitData* init = Init();
    init->m_NumberOfTeams = 2;
    init->m_T1_Player = "anna";
    init->m_T2_Player = "bert";
    SetUpSetText("GS.Login.Nick", "bert");
    SetUpSetInt("Game.Scope", 1);
    EXPECT_TRUE(Broadcast("GS.Logon"));
    Pass(100);
    EXPECT_TRUE(Broadcast("GameLogic.StartGame"));
    // Team indexes start at 0, so index 0 is m_T1_Player "anna" and index 1 is m_T2_Player "bert",
    // who matches the login nick.
    EXPECT_FALSE(init->GetTeamIsLocal(0));
    EXPECT_TRUE(init->GetTeamIsLocal(1));
}

} // namespace

// The lobby protocol of the game browser on the team service's test world: the host arbitrates
// team requests and answers one guest or all, the guests apply only what the host sends, every
// machine rebuilds its set-up from its team entries, and lobby messages from other machines are
// checked against their sender, as are datagrams read from the lobby port.
#include "tests/code/brantle/flow/teams/TeamControlTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_LevelDetails.h"
#include "code/brantle/flow/FrontEndService.h"
#include "code/brantle/flow/GameSetUpValues.h"
#include "code/brantle/net/NetVersion.h"
#include "code/brantle/net/game/GameBrowserBase.h"
#include "code/brantle/net/messages/LobbyNetMessages.h"
#include "code/brantle/net/records/NetworkGame.h"
#include "code/brantle/net/records/Player.h"
#include "code/brantle/net/stream/NetStream.h"

#include "tests/code/brantle/net/game/LoopbackTestPorts.h"
#include "tests/support/InfoLogCapture.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

struct LobbySent
{
    std::string To; // "" for all players
    ZefPtr<XContainer> Message;
};

// The browser with the network game's sending noted instead of sent.
class NotingBrowser : public GameBrowserBase
{
    ZEF_DECLARE_CLASS(NotingBrowser, GameBrowserBase, "{5e0f6a2c-1b7d-4c39-9a8e-2f4d6b8c0a13}")
public:
    ZefResult SendToAllPlayers(BaseNetMsg* message, bool) override
    {
        m_Sent.push_back({"", ZefPtr<XContainer>(message)});
        return S_OK;
    }
    ZefResult SendToPlayerChannel(const char* nick, BaseNetMsg* message) override
    {
        m_Sent.push_back({nick, ZefPtr<XContainer>(message)});
        return S_OK;
    }
    // A guest's request to the host is noted as sent to "host"; the host's own is handled.
    ZefResult SendToHost(BaseNetMsg* message) override
    {
        if (m_IsHost)
            return GameBrowserBase::SendToHost(message);
        m_Sent.push_back({"host", ZefPtr<XContainer>(message)});
        return S_OK;
    }
    void EnterLobbyAs(bool host, const char* nick)
    {
        m_LobbyState = 2;
        m_IsHost = host;
        m_Joined = true;
        SetLocalNick(nick);
    }
    void TakeLocalPlayer(Player* player) { m_LocalPlayer = ZefPtr<Player>(player); }
    ZefResult Datagram(const std::string& bytes, const char* from)
    {
        return HandleLobbyDatagram(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()), from);
    }

    // The team messages sent (ready flags are announced along the way).
    std::vector<LobbySent> Teams() const
    {
        std::vector<LobbySent> teams;
        for (const LobbySent& sent : m_Sent)
            if (sent.Message->GetClass()->IsDerivedFrom(&TeamMessage::sClass))
                teams.push_back(sent);
        return teams;
    }

    std::vector<LobbySent> m_Sent;
};

ZEF_IMPLEMENT_CLASS(NotingBrowser, GameBrowserBase)

template <class Record> ZefPtr<Record> LobbyTestNew()
{
    return ZefPtr<Record>(static_cast<Record*>(Record::sClass.CreateInstance()));
}

class GameBrowserLobbyProtocolTest : public TeamControlTest
{
protected:
    void SetUp() override
    {
        TeamControlTest::SetUp();
        const uint16_t port = BrowserFreeServerPort();
        ASSERT_NE(port, 0);
        AddValue("Net.ServerPort", uint32_t(port));
        AddValue("Net.NetworkAvailable", int32_t(1));
        for (const char* name :
             {"ZND.Level.Current", "ZND.Level.Theme", "ZND.Level.TimeOfDay", "ZNNET.Value.Scheme",
              "ZNNET.Display.Scheme", "ZNNET.Display.SubGameType", "ZNNET.Display.Language", "Game.hostname",
              "GS.SelectedPlayer", "GameOver.NextRoundMenu", "GameOver.GameCompletedMenu", "ZNNET.SelectedPlayerNick",
              "GameOver.SubGameType", "ZNFE.Gribpot.Name1", "ZNFE.Gribpot.Name2", "ZNFE.Gribpot.Name3"})
            AddValue(name, "");
        for (const char* name :
             {"Game.HostIsLocal", "GS.JoinedGame", "GS.Ready", "FE.Gribpot.Reel1", "FE.Gribpot.Reel2",
              "FE.Gribpot.Reel3", "Camera.InvertX", "Camera.InvertY", "Camera.InvertYFP"})
            AddValue(name, int32_t(0));
        m_Players = AddRecord<PlayerList>("GS.PlayerList");
        for (const char* name : {"ZNNET.Value.TimeStamp", "ZNNET.Display.GameName", "ZNNET.Value.Password",
                                 "GS.CurrentRoomName", "FE.CurrentMenu", "Game.winner"})
            AddValue(name, "");
        for (const char* name : {"FE.GribpotEnabled", "Game.NumPlayers"})
            AddValue(name, int32_t(0));
        m_Noter = Noter({"FE.ShowError", "FE.SetSwitch", "FE.ClearSwitch", "GS.ReceivedUTM", "FE.ChangeMenu",
                         "Net.Close", "GS.PublishGame", "GS.CancelGame"});
        m_Browser = LobbyTestNew<NotingBrowser>();
        ASSERT_NE(m_Tasks->AddTask(m_Browser.Get()), kNoTask);
        StoreTeam("Reds");
        StoreTeam("Blues");
    }
    void TearDown() override
    {
        if (m_Browser && m_Browser->GetTaskId() != kNoTask)
            m_Tasks->RemoveTask(m_Browser->GetTaskId());
        m_Tasks->ReleaseRemovedTasks();
        m_Browser.Reset();
        GameBrowserBase::SetBusy(false);
        TeamControlTest::TearDown();
    }
    Player* List(const char* nick, bool host, bool local = false, const char* address = "10.0.0.9")
    {
        ZefPtr<Player> player = LobbyTestNew<Player>();
        player->m_Nick = XString(nick);
        player->m_Host = host;
        player->m_Local = local;
        player->m_IpAddress = XString(address);
        EXPECT_EQ(m_Players->InsertByNick(player.Get()), S_OK);
        Player* listed = m_Players->FindByNick(nick);
        if (local)
            m_Browser->TakeLocalPlayer(listed);
        return listed;
    }
    // A lobby of three: the host "host", the guests "anna" and "bert"; this machine is one of them.
    void ThreeInLobby(const char* self)
    {
        const bool host = std::string(self) == "host";
        m_Browser->EnterLobbyAs(host, self);
        SetText("GS.Login.Nick", self);
        for (const char* nick : {"host", "anna", "bert"})
            List(nick, std::string(nick) == "host", std::string(nick) == self);
    }
    ZefPtr<TeamMessage> Team(const char* nick, const char* team, const char* owner, MessageAction action)
    {
        ZefPtr<TeamMessage> message = LobbyTestNew<TeamMessage>();
        ZefPtr<StoredTeamData> record = LobbyTestNew<StoredTeamData>();
        record->m_TeamName = XString(team);
        record->m_Player = XString(owner);
        message->m_Nick = XString(nick);
        message->m_Team.Set(record.Get());
        message->m_Action = action;
        message->m_GribCount = 3;
        return message;
    }
    // A lobby the host may start: each of the three brings one team of its own, on sides of
    // their own, and everyone is ready.
    void StartableLobby()
    {
        ThreeInLobby("host");
        StoreTeam("Greens");
        ASSERT_EQ(m_Browser->AddTeam("Reds"), S_OK);
        ASSERT_EQ(m_Browser->HandleLobbyMessageFrom(Team("anna", "Blues", "anna", kAction_Add).Get(),
                                                    m_Players->FindByNick("anna")),
                  S_OK);
        ASSERT_EQ(m_Browser->HandleLobbyMessageFrom(Team("bert", "Greens", "bert", kAction_Add).Get(),
                                                    m_Players->FindByNick("bert")),
                  S_OK);
        AllReady();
    }
    void AllReady()
    {
        for (const char* nick : {"host", "anna", "bert"})
            m_Players->FindByNick(nick)->m_Ready = true;
        ASSERT_EQ(m_Browser->UpdateStartSwitch(), S_OK);
    }
    // The text of the last message of that name the noter heard ("" for none).
    std::string LastText(const char* name) const
    {
        for (size_t i = m_Noter->m_Heard.size(); i-- > 0;)
            if (m_Noter->m_Heard[i] == name)
                return m_Noter->m_Texts[i];
        return "";
    }
    // The start switch as the browser last set it.
    bool StartSwitchOn() const
    {
        for (size_t i = m_Noter->m_Heard.size(); i-- > 0;)
            if ((m_Noter->m_Heard[i] == "FE.SetSwitch" || m_Noter->m_Heard[i] == "FE.ClearSwitch") &&
                m_Noter->m_Texts[i] == "GS.StartEnabled")
                return m_Noter->m_Heard[i] == "FE.SetSwitch";
        return false;
    }
    std::vector<std::string> EntryNames() const
    {
        std::vector<std::string> names;
        for (const GameBrowserBase::TeamEntry& entry : m_Browser->GetTeamEntries())
            names.emplace_back(entry.Team->m_TeamName.GetText());
        return names;
    }

    PlayerList* m_Players = nullptr;
    MessageNoter* m_Noter = nullptr;
    ZefPtr<NotingBrowser> m_Browser;
};

TEST_F(GameBrowserLobbyProtocolTest, TheHostsOwnTeamIsHandledLocallyAndBroadcastUnderItsNick)
{
    ThreeInLobby("host");
    ASSERT_EQ(m_Browser->AddTeam("Reds"), S_OK);
    EXPECT_EQ(EntryNames(), std::vector<std::string>{"Reds"});
    ASSERT_EQ(m_Init->m_NumberOfTeams, 1u);
    EXPECT_EQ(std::string(m_Init->GetTeamPlayer(0).GetText()), "host");
    ASSERT_EQ(m_Browser->m_Sent.size(), 2u); // the host's ready flag, then the team
    ASSERT_EQ(std::string(m_Browser->m_Sent[1].Message->GetClass()->GetName()), "TeamMessage");
    auto* sent = static_cast<TeamMessage*>(m_Browser->m_Sent[1].Message.Get());
    EXPECT_EQ(m_Browser->m_Sent[1].To, "");
    EXPECT_EQ(std::string(sent->m_Nick.GetText()), "host");
    EXPECT_EQ(sent->m_Action, kAction_Add);
    EXPECT_EQ(Number("GS.Ready"), 1);
    EXPECT_FALSE(GameBrowserBase::IsBusy());
}

TEST_F(GameBrowserLobbyProtocolTest, TheHostArbitratesGuestsTeamRequests)
{
    ThreeInLobby("host");
    Player* anna = m_Players->FindByNick("anna");
    Player* bert = m_Players->FindByNick("bert");
    // Anna asks for Reds: the host adds it and tells everyone under its own nick.
    EXPECT_EQ(m_Browser->HandleLobbyMessageFrom(Team("anna", "Reds", "anna", kAction_Add).Get(), anna), S_OK);
    EXPECT_EQ(EntryNames(), std::vector<std::string>{"Reds"});
    std::vector<LobbySent> teams = m_Browser->Teams();
    ASSERT_EQ(teams.size(), 1u);
    EXPECT_EQ(teams[0].To, "");
    EXPECT_EQ(std::string(static_cast<TeamMessage*>(teams[0].Message.Get())->m_Nick.GetText()), "host");
    m_Browser->m_Sent.clear();
    // Bert asks for the same name: bounced to Bert alone.
    EXPECT_EQ(m_Browser->HandleLobbyMessageFrom(Team("bert", "Reds", "bert", kAction_Add).Get(), bert), S_FALSE);
    teams = m_Browser->Teams();
    ASSERT_EQ(teams.size(), 1u);
    EXPECT_EQ(teams[0].To, "bert");
    EXPECT_EQ(static_cast<TeamMessage*>(teams[0].Message.Get())->m_Action, kAction_AddDenied);
    m_Browser->m_Sent.clear();
    // Bert may neither bring a team in Anna's name nor withdraw Anna's team.
    EXPECT_EQ(m_Browser->HandleLobbyMessageFrom(Team("bert", "Blues", "anna", kAction_Add).Get(), bert), S_FALSE);
    EXPECT_EQ(m_Browser->HandleLobbyMessageFrom(Team("bert", "Reds", "anna", kAction_Remove).Get(), bert), S_OK);
    EXPECT_EQ(EntryNames(), std::vector<std::string>{"Reds"});
    // Anna withdraws her own.
    m_Browser->m_Sent.clear();
    EXPECT_EQ(m_Browser->HandleLobbyMessageFrom(Team("anna", "Reds", "anna", kAction_Remove).Get(), anna), S_OK);
    EXPECT_TRUE(EntryNames().empty());
    EXPECT_EQ(m_Init->m_NumberOfTeams, 0u);
    teams = m_Browser->Teams();
    ASSERT_EQ(teams.size(), 1u);
    EXPECT_EQ(static_cast<TeamMessage*>(teams[0].Message.Get())->m_Action, kAction_Remove);
}

TEST_F(GameBrowserLobbyProtocolTest, GuestsApplyOnlyWhatTheHostSends)
{
    ThreeInLobby("anna");
    Player* host = m_Players->FindByNick("host");
    Player* bert = m_Players->FindByNick("bert");
    // The host's broadcast of Bert's team is applied; Bert's own claim of it is not.
    EXPECT_EQ(m_Browser->HandleLobbyMessageFrom(Team("bert", "Blues", "bert", kAction_Add).Get(), bert), S_OK);
    EXPECT_TRUE(EntryNames().empty());
    EXPECT_EQ(m_Browser->HandleLobbyMessageFrom(Team("host", "Blues", "bert", kAction_Add).Get(), host), S_OK);
    EXPECT_EQ(EntryNames(), std::vector<std::string>{"Blues"});
    EXPECT_TRUE(m_Browser->Teams().empty());
    // An update from a guest changes nothing; one from the host does.
    ZefPtr<TeamMessage> update = Team("bert", "Blues", "bert", kAction_Update);
    update->m_GribCount = 1;
    EXPECT_EQ(m_Browser->HandleLobbyMessageFrom(update.Get(), bert), S_OK);
    EXPECT_EQ(m_Init->GetTeamNumOfGribs(0), 3u);
    update->m_Nick = XString("host");
    EXPECT_EQ(m_Browser->HandleLobbyMessageFrom(update.Get(), host), S_OK);
    EXPECT_EQ(m_Init->GetTeamNumOfGribs(0), 1u);
    EXPECT_EQ(m_Browser->GetTeamEntries()[0].GribCount, 1u);
    // A digest request reaching a guest changes nothing but the start switch.
    const size_t cleared = m_Noter->Count("FE.ClearSwitch");
    EXPECT_EQ(m_Browser->HandleLobbyMessageFrom(Team("host", "", "", kAction_RequestDigest).Get(), host), S_OK);
    EXPECT_EQ(m_Noter->Count("FE.ClearSwitch"), cleared + 1);
    EXPECT_TRUE(m_Browser->Teams().empty());
    // A host's denial names a team of Anna's: she is told.
    EXPECT_EQ(m_Browser->HandleLobbyMessageFrom(Team("host", "Reds", "anna", kAction_AddDenied).Get(), host), S_OK);
    EXPECT_EQ(m_Noter->Count("FE.ShowError"), 1u);
}

TEST_F(GameBrowserLobbyProtocolTest, PeersMayOnlySpeakForThemselves)
{
    ThreeInLobby("anna");
    Player* host = m_Players->FindByNick("host");
    Player* bert = m_Players->FindByNick("bert");
    Player* anna = m_Players->FindByNick("anna");
    ZefPtr<BrowserReadyStateMessage> ready = LobbyTestNew<BrowserReadyStateMessage>();
    ready->m_Nick = XString("host");
    ready->m_IsReady = 1;
    ZefPtr<BrowserWelcomeMessage> welcome = LobbyTestNew<BrowserWelcomeMessage>();
    welcome->m_Host = XString("host");
    welcome->m_Level = XString("Multi.Forged");
    struct Case
    {
        const char* Name;
        XContainer* Message;
        Player* Sender;
    };
    ZefPtr<TeamMessage> inHostsName = Team("host", "Blues", "bert", kAction_Add);
    const Case refused[] = {
        {"another's ready flag", ready.Get(), bert},
        {"a welcome from a guest", welcome.Get(), bert},
        {"a team in the host's name", inHostsName.Get(), bert},
        {"a sender nobody vouches for", ready.Get(), nullptr},
        {"a record that is no message", m_Players->FindByNick("bert"), host},
        {"an echo of this machine's own", ready.Get(), anna},
    };
    for (const Case& c : refused)
        EXPECT_EQ(m_Browser->HandleLobbyMessageFrom(c.Message, c.Sender), S_FALSE) << c.Name;
    EXPECT_FALSE(host->m_Ready);
    EXPECT_TRUE(EntryNames().empty());
    EXPECT_EQ(SetUpText("ZND.Level.Current"), "Multi.RiverBoatHarbour");
    EXPECT_EQ(m_Browser->GetRefusedLobbyMessages(), std::size(refused));
    // What the host says of itself holds.
    EXPECT_EQ(m_Browser->HandleLobbyMessageFrom(ready.Get(), host), S_OK);
    EXPECT_TRUE(host->m_Ready);
    EXPECT_EQ(m_Browser->HandleLobbyMessageFrom(welcome.Get(), host), S_OK);
    EXPECT_EQ(SetUpText("ZND.Level.Current"), "Multi.Forged");
    // A ready message for the own nick sets "GS.Ready".
    ready->m_Nick = XString("anna");
    EXPECT_EQ(m_Browser->HandleLobbyMessage(ready.Get()), S_OK);
    EXPECT_EQ(Number("GS.Ready"), 1);
}

TEST_F(GameBrowserLobbyProtocolTest, TheHostAnswersADigestWithTeamsAndWelcome)
{
    ThreeInLobby("host");
    ASSERT_EQ(m_Browser->AddTeam("Reds"), S_OK);
    m_Browser->m_Sent.clear();
    ZefPtr<TeamMessage> request = Team("anna", "", "", kAction_RequestDigest);
    EXPECT_EQ(m_Browser->HandleLobbyMessageFrom(request.Get(), m_Players->FindByNick("anna")), S_OK);
    std::vector<std::string> kinds;
    for (const LobbySent& sent : m_Browser->m_Sent) {
        EXPECT_EQ(sent.To, "anna");
        kinds.emplace_back(sent.Message->GetClass()->GetName());
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"TeamMessage", "BrowserWelcomeMessage", "GameDataSetupMsg"}));
}

TEST_F(GameBrowserLobbyProtocolTest, LobbyDatagramsSpeakOnlyForTheListedPlayerAtTheirAddress)
{
    ThreeInLobby("anna");
    List("carl", false, false, "127.0.0.1");
    NetStream stream;
    for (const ZefGuid* guid :
         {&TeamMessage::kClassGuid, &BrowserWelcomeMessage::kClassGuid, &BrowserReadyStateMessage::kClassGuid})
        ASSERT_EQ(stream.RegisterClass(*guid), S_OK);
    auto bytesOf = [&](const char* nick) {
        ZefPtr<BrowserReadyStateMessage> ready = LobbyTestNew<BrowserReadyStateMessage>();
        ready->m_Nick = XString(nick);
        ready->m_IsReady = 1;
        EXPECT_EQ(stream.WriteToBuffer(ready.Get()), S_OK);
        uint32_t length = 0;
        const uint8_t* data = stream.GetWrittenData(&length);
        return std::string(reinterpret_cast<const char*>(data), length);
    };
    const std::string carl = bytesOf("carl");
    const std::string bert = bytesOf("bert");
    struct Case
    {
        const char* Name;
        std::string Bytes;
        const char* From;
        ZefResult Expected;
    };
    const Case cases[] = {
        {"a player at another address", bert, "127.0.0.1", S_FALSE},
        {"trailing bytes", carl + "x", "127.0.0.1", S_FALSE},
        {"cut short", carl.substr(0, carl.size() - 1), "127.0.0.1", S_FALSE},
        {"an unknown class", std::string("\x09", 1) + carl.substr(1), "127.0.0.1", S_FALSE},
        {"empty", std::string(), "127.0.0.1", S_FALSE},
        {"the listed player at its address", carl, "127.0.0.1", S_OK},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_Browser->Datagram(c.Bytes, c.From), c.Expected) << c.Name;
    EXPECT_TRUE(m_Players->FindByNick("carl")->m_Ready);
    EXPECT_FALSE(m_Players->FindByNick("bert")->m_Ready);
}

TEST_F(GameBrowserLobbyProtocolTest, AHostsCommandToItselfNamesItAsSender)
{
    ThreeInLobby("host");
    EXPECT_EQ(m_Browser->SendHostUTM("kick", "bert"), S_OK);
    EXPECT_EQ(m_Noter->Count("GS.ReceivedUTM"), 1u);
}

TEST_F(GameBrowserLobbyProtocolTest, APlayerWhoLeavesTakesTheirTeamsAlong)
{
    ThreeInLobby("host");
    EXPECT_EQ(m_Browser->HandleLobbyMessage(Team("host", "Reds", "anna", kAction_Add).Get()), S_OK);
    EXPECT_EQ(m_Browser->HandleLobbyMessage(Team("host", "Blues", "bert", kAction_Add).Get()), S_OK);
    EXPECT_EQ(EntryNames(), (std::vector<std::string>{"Reds", "Blues"}));
    EXPECT_EQ(m_Init->m_NumberOfTeams, 2u);
    EXPECT_EQ(m_Browser->RemovePlayer("anna"), S_OK);
    EXPECT_EQ(EntryNames(), std::vector<std::string>{"Blues"});
    EXPECT_EQ(m_Init->m_NumberOfTeams, 1u);
    EXPECT_EQ(std::string(m_Init->GetTeamName(0).GetText()), "Blues");
}

TEST_F(GameBrowserLobbyProtocolTest, HostingWaitsForAFreeTitleAndTheNextUpdate)
{
    m_Browser->SetLocalNick("host");
    ZefPtr<NetworkGame> taken = LobbyTestNew<NetworkGame>();
    ASSERT_EQ(taken->SetKey("hostname", "Taken"), S_OK);
    ZefObjectBase* item = taken.Get();
    ASSERT_EQ(MField::InsertRefs(m_Browser->GetGames()->m_Games.GetSlot(), &item, 0, 1), S_OK);
    SetText("Game.hostname", "Taken");
    EXPECT_EQ(m_Browser->HostGame(), S_FALSE);
    EXPECT_EQ(m_Noter->Count("FE.ShowError"), 1u);
    SetText("Game.hostname", "Free");
    EXPECT_EQ(m_Browser->HostGame(), S_OK);
    EXPECT_FALSE(m_Browser->IsHost());
    Pass(20);
    EXPECT_TRUE(m_Browser->IsHost());
    EXPECT_EQ(Number("Game.HostIsLocal"), 1);
    EXPECT_EQ(Text("ZNNET.Display.GameName"), "host");
    EXPECT_EQ(m_Noter->Count("FE.ChangeMenu"), 2u); // back to the main menu, then the lobby
}

TEST_F(GameBrowserLobbyProtocolTest, LeavingWorksOnlyFromAGamesLobbyAndEmptiesIt)
{
    m_Browser->SetLocalNick("anna");
    EXPECT_EQ(m_Browser->LeaveGame(), S_FALSE);
    EXPECT_EQ(m_Noter->Count("Net.Close"), 0u);
    ThreeInLobby("host");
    ASSERT_EQ(m_Browser->AddTeam("Reds"), S_OK);
    EXPECT_EQ(m_Browser->CancelGame(), S_OK);
    EXPECT_EQ(m_Noter->Count("Net.Close"), 1u);
    EXPECT_EQ(m_Players->GetCount(), 0u);
    EXPECT_TRUE(EntryNames().empty());
    EXPECT_FALSE(m_Browser->IsHost());
    EXPECT_EQ(m_Browser->GetLobbyState(), 0);
    EXPECT_EQ(Number("Game.HostIsLocal"), 0);
    EXPECT_EQ(Text("Game.hostname"), "host");
    EXPECT_EQ(Text("FE.CurrentMenu"), "ZNNET.MainMenu");
    EXPECT_FALSE(GameBrowserBase::IsBusy());
}

TEST_F(GameBrowserLobbyProtocolTest, OnlyASlightlyNewerPeerBringsTheUpgradeNotice)
{
    struct Case
    {
        uint32_t Version;
        size_t Notices;
    };
    const Case cases[] = {{g_uBuildVersion, 0},
                          {g_uBuildVersion - 1, 0},
                          {g_uBuildVersion + 1000, 0},
                          {g_uBuildVersion + 1, 1},
                          {g_uBuildVersion + 2, 1}};
    for (const Case& c : cases) {
        m_Browser->CheckPeerVersion(c.Version);
        EXPECT_EQ(m_Noter->Count("FE.ShowError"), c.Notices) << c.Version;
    }
}

TEST_F(GameBrowserLobbyProtocolTest, OnlyALevelBuiltWithAChosenThemeBringsTheConstructionNotice)
{
    MessageNoter* popUps = Noter({"ZNMsg.KillPopUpNamed", "ZNMsg.CreatePopUp"});
    const std::pair<const char*, ZNFE_LevelThemeTypeEnum> levels[] = {{"Multi.Random", kTT_Camelot},
                                                                      {"Multi.Fixed", kTT_PreSelectedTheme}};
    for (const auto& [name, theme] : levels) {
        ZefPtr<ZNFE_LevelDetails> details = LobbyTestNew<ZNFE_LevelDetails>();
        details->m_Theme_Type = theme;
        AddValue(name, static_cast<XContainer*>(details.Get()));
    }
    // A name the host sent that is no level, or names nothing, shows nothing.
    for (const char* level : {"Multi.Fixed", "ZND.Level.Current", "No.Such.Level", ""})
        m_Browser->ShowRandomConstructNotice(level);
    EXPECT_TRUE(popUps->m_Heard.empty());
    m_Browser->ShowRandomConstructNotice("Multi.Random");
    EXPECT_EQ(popUps->m_Heard, (std::vector<std::string>{"ZNMsg.KillPopUpNamed", "ZNMsg.CreatePopUp"}));
    EXPECT_EQ(popUps->m_Texts, (std::vector<std::string>{"ZNNETP.RandomConstruct", "ZNNETP.RandomConstruct"}));
}

TEST_F(GameBrowserLobbyProtocolTest, TheBegunGameStopsTakingPlayersAndSurvivesAnAbort)
{
    StartableLobby();
    ASSERT_TRUE(StartSwitchOn());
    EXPECT_TRUE(Broadcast("Net.BeginGame"));
    EXPECT_TRUE(m_Browser->IsGameBegun());
    EXPECT_FALSE(m_Browser->IsAcceptingPlayers());
    EXPECT_FALSE(m_Browser->IsSharing());
    EXPECT_TRUE(Broadcast("GS.GameAborted"));
    EXPECT_EQ(m_Browser->GetLobbyState(), 2);
    EXPECT_EQ(m_Noter->Count("Net.Close"), 0u);
}

// The Start switch opens exactly when the start would be taken: a start it keeps shut is refused
// with the reason shown, and the lobby stays open to joiners.
TEST_F(GameBrowserLobbyProtocolTest, TheStartSwitchAndTheStartMakeTheSameTestAndARefusalSaysWhy)
{
    StartableLobby();
    EXPECT_EQ(m_Browser->StartRefusal(), nullptr);
    EXPECT_TRUE(StartSwitchOn());
    Player* bert = m_Players->FindByNick("bert");
    // Each case spoils the lobby one way, tries the start and puts the lobby right again.
    const struct
    {
        const char* Case;
        const char* Refusal;
    } cases[] = {
        {"Bert not ready", "GS.Error.StartNotReady"},
        {"no network", "GS.Error.NoConnection"},
        {"all on one side", "GS.Error.StartOneSide"},
        // As many teams as players, but the host has two and Bert none.
        {"two teams for one player", "GS.Error.StartTeams"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].Case);
        std::vector<uint32_t> groups;
        switch (i) {
        case 0:
            bert->m_Ready = false;
            break;
        case 1:
            SetNumber("Net.NetworkAvailable", 0);
            break;
        case 2:
            for (uint32_t slot = 0; slot < 3; ++slot) {
                groups.push_back(m_Init->GetTeamAlliedGroup(slot));
                m_Init->SetTeamAlliedGroup(slot, 2);
            }
            break;
        default:
            ASSERT_EQ(m_Browser->HandleLobbyMessage(Team("host", "Greens (2)", "host", kAction_Add).Get()), S_OK);
            ASSERT_EQ(m_Browser->HandleLobbyMessageFrom(Team("bert", "Greens", "bert", kAction_Remove).Get(), bert),
                      S_OK);
            ASSERT_EQ(m_Init->m_NumberOfTeams, 3u);
            AllReady();
            break;
        }
        (void)m_Browser->UpdateStartSwitch();
        const char* refusal = m_Browser->StartRefusal();
        ASSERT_NE(refusal, nullptr);
        EXPECT_STREQ(refusal, cases[i].Refusal);
        EXPECT_FALSE(StartSwitchOn());
        const size_t published = m_Noter->Count("GS.PublishGame");
        EXPECT_TRUE(Broadcast("Net.BeginGame"));
        EXPECT_EQ(LastText("FE.ShowError"), cases[i].Refusal);
        EXPECT_FALSE(m_Browser->IsGameBegun());
        EXPECT_TRUE(m_Browser->IsAcceptingPlayers());
        EXPECT_TRUE(m_Browser->LeavesOnAbort());
        EXPECT_EQ(m_Noter->Count("GS.PublishGame"), published);
        bert->m_Ready = true;
        SetNumber("Net.NetworkAvailable", 1);
        for (uint32_t slot = 0; slot < groups.size(); ++slot)
            m_Init->SetTeamAlliedGroup(slot, groups[slot]);
        if (i + 1 < std::size(cases)) {
            (void)m_Browser->UpdateStartSwitch();
            EXPECT_TRUE(StartSwitchOn());
        }
    }
}

// Every barracks starts with the same team: a player whose team has the name of another player's
// team in the game asks for it under a name of its own, and the stored team keeps its name.
TEST_F(GameBrowserLobbyProtocolTest, ATeamNamedLikeAnotherPlayersAsksToJoinUnderANameOfItsOwn)
{
    ThreeInLobby("anna");
    Player* host = m_Players->FindByNick("host");
    EXPECT_EQ(m_Browser->HandleLobbyMessageFrom(Team("host", "Reds", "host", kAction_Add).Get(), host), S_OK);
    EXPECT_EQ(m_Browser->HandleLobbyMessageFrom(Team("host", "Reds (2)", "bert", kAction_Add).Get(), host), S_OK);
    m_Browser->m_Sent.clear();
    EXPECT_EQ(m_Browser->AddTeam("Reds"), S_OK);
    std::vector<LobbySent> teams = m_Browser->Teams();
    ASSERT_EQ(teams.size(), 1u);
    EXPECT_EQ(teams[0].To, "host");
    const auto* asked = static_cast<TeamMessage*>(teams[0].Message.Get());
    EXPECT_EQ(asked->m_Action, kAction_Add);
    EXPECT_STREQ(asked->m_Team.Get()->m_TeamName.GetText(), "Reds (3)");
    EXPECT_STREQ(asked->m_Team.Get()->m_Player.GetText(), "anna");
    ASSERT_NE(TeamControlTestFind("Reds"), nullptr);
    // A name only this player's own team has is asked for as it is.
    EXPECT_EQ(m_Browser->HandleLobbyMessageFrom(Team("host", "Blues", "anna", kAction_Add).Get(), host), S_OK);
    m_Browser->m_Sent.clear();
    EXPECT_EQ(m_Browser->AddTeam("Blues"), S_OK);
    teams = m_Browser->Teams();
    ASSERT_FALSE(teams.empty());
    EXPECT_STREQ(static_cast<TeamMessage*>(teams.back().Message.Get())->m_Team.Get()->m_TeamName.GetText(), "Blues");
}

// The host's own team of a name already in the game is refused at once and the host told; before,
// the refusal reached nobody and the team was lost on every machine.
TEST_F(GameBrowserLobbyProtocolTest, TheHostsOwnTeamUnderATakenNameIsRefusedAtHome)
{
    ThreeInLobby("host");
    ASSERT_EQ(m_Browser->AddTeam("Blues"), S_OK);
    m_Browser->m_Sent.clear();
    SetText("ZNNET.SelectedPlayerNick", "anna"); // chosen for a player without a team: nothing withdrawn
    EXPECT_EQ(m_Browser->AddTeam("Blues"), S_FALSE);
    EXPECT_EQ(LastText("FE.ShowError"), "GS.Error.DuplicateTeam");
    EXPECT_TRUE(m_Browser->Teams().empty());
    EXPECT_EQ(EntryNames(), std::vector<std::string>{"Blues"});
    EXPECT_FALSE(GameBrowserBase::IsBusy());
    SetText("ZNNET.SelectedPlayerNick", "");
    // Another player's team of the same name: the host's comes in under a name of its own.
    EXPECT_EQ(m_Browser->HandleLobbyMessageFrom(Team("anna", "Reds", "anna", kAction_Add).Get(),
                                                m_Players->FindByNick("anna")),
              S_OK);
    EXPECT_EQ(m_Browser->AddTeam("Reds"), S_OK); // the host's Blues is withdrawn first
    EXPECT_EQ(EntryNames(), (std::vector<std::string>{"Reds", "Reds (2)"}));
    EXPECT_STREQ(m_Browser->GetTeamEntries()[1].Team->m_Player.GetText(), "host");
    EXPECT_EQ(m_Init->m_NumberOfTeams, 2u);
}

TEST_F(GameBrowserLobbyProtocolTest, AGuestWithdrawsItsRenamedTeamByTheNameTheGameKnows)
{
    ThreeInLobby("anna");
    StoreTeam("Reds");
    Player* host = m_Players->FindByNick("host");
    EXPECT_EQ(m_Browser->HandleLobbyMessageFrom(Team("host", "Reds (2)", "anna", kAction_Add).Get(), host), S_OK);
    ASSERT_EQ(EntryNames(), std::vector<std::string>{"Reds (2)"});
    m_Browser->m_Sent.clear();
    EXPECT_EQ(m_Browser->RemoveTeam("Reds (2)"), S_OK);
    std::vector<LobbySent> teams = m_Browser->Teams();
    ASSERT_EQ(teams.size(), 1u);
    EXPECT_EQ(teams[0].To, "host");
    const auto* asked = static_cast<TeamMessage*>(teams[0].Message.Get());
    ASSERT_NE(asked->m_Team.Get(), nullptr);
    EXPECT_STREQ(asked->m_Team.Get()->m_TeamName.GetText(), "Reds (2)");
    EXPECT_EQ(asked->m_Action, kAction_Remove);
}

TEST_F(GameBrowserLobbyProtocolTest, AFreeTeamNameStaysWithinAPeersLengthAndWholeCharacters)
{
    ThreeInLobby("host");
    EXPECT_EQ(m_Browser->FreeTeamName("Reds"), "Reds (2)");
    // 61 bytes of letters, then a two-byte character across the cut.
    const std::string longName = std::string(59, 'a') + "\xC3\xA9" + "bb";
    const std::string free = m_Browser->FreeTeamName(longName.c_str());
    EXPECT_LE(free.size(), 64u);
    EXPECT_EQ(free, std::string(59, 'a') + " (2)");
}

// Entering a game's lobby clears the own ready flag before anyone is listed: only a flag
// received for a nick nobody knows is an error.
TEST_F(GameBrowserLobbyProtocolTest, OnlyAReceivedReadyFlagOfAnUnknownNickIsAnError)
{
    m_Browser->EnterLobbyAs(false, "anna");
    SetNumber("GS.Ready", 1);
    {
        InfoLogCapture errors(kZefLogError);
        EXPECT_EQ(m_Browser->WaitForHost(), S_OK);
        EXPECT_EQ(errors.Text(), "");
    }
    EXPECT_EQ(Number("GS.Ready"), 0);
    InfoLogCapture errors(kZefLogError);
    ZefPtr<BrowserReadyStateMessage> ready = LobbyTestNew<BrowserReadyStateMessage>();
    ready->m_Nick = XString("ghost");
    ready->m_IsReady = 1;
    EXPECT_EQ(m_Browser->HandleLobbyMessage(ready.Get()), S_FALSE);
    EXPECT_NE(errors.Text().find("NET: Ready status of non-existent player received: ghost = 1"), std::string::npos)
        << errors.Text();
}

} // namespace

namespace {

ZefPtr<NetworkGame> LobbyTestGame(std::initializer_list<std::pair<const char*, const char*>> keys)
{
    ZefPtr<NetworkGame> game = LobbyTestNew<NetworkGame>();
    for (const auto& [key, value] : keys)
        EXPECT_EQ(game->AddKey(key, value), S_OK);
    return game;
}

ZefPtr<Player> LobbyTestPlayer(const char* nick, uint32_t timeout = 0)
{
    ZefPtr<Player> player = LobbyTestNew<Player>();
    player->m_Nick = XString(nick);
    player->m_Timeout = timeout;
    return player;
}

std::vector<std::string> LobbyTestNicks(const PlayerList* players)
{
    std::vector<std::string> nicks;
    for (uint32_t i = 0; i < players->GetCount(); ++i)
        nicks.emplace_back(players->m_Players[i]->m_Nick.GetText());
    return nicks;
}

} // namespace

TEST_F(GameBrowserLobbyProtocolTest, PlayersJoinOncePerNickInNickOrderAndTheHostCountsThem)
{
    SetNumber("ZNNET.Value.MaxPlayers", 3);
    m_Browser->EnterLobbyAs(true, "host");
    for (const char* nick : {"host", "zed", "Bob"})
        EXPECT_EQ(m_Browser->AddPlayer(LobbyTestPlayer(nick).Get()), S_OK) << nick;
    // Upper-case letters sort before lower-case ones.
    EXPECT_EQ(LobbyTestNicks(m_Players), (std::vector<std::string>{"Bob", "host", "zed"}));
    EXPECT_TRUE(m_Players->FindByNick("host")->m_Local);
    EXPECT_TRUE(m_Players->FindByNick("host")->m_Host);
    EXPECT_FALSE(m_Players->FindByNick("zed")->m_Local);
    EXPECT_EQ(Number("Game.NumPlayers"), 3);
    EXPECT_EQ(m_Noter->Count("GS.PublishGame"), 1u); // full at the third
    // A known nick only refreshes its time-out; an empty nick or no player adds nothing.
    EXPECT_EQ(m_Browser->AddPlayer(LobbyTestPlayer("zed", 777).Get()), S_FALSE);
    EXPECT_EQ(m_Players->FindByNick("zed")->m_Timeout, 777u);
    EXPECT_EQ(m_Browser->AddPlayer(LobbyTestPlayer("").Get()), S_FALSE);
    EXPECT_EQ(m_Browser->AddPlayer(nullptr), S_FALSE);
    EXPECT_EQ(m_Players->GetCount(), 3u);

    EXPECT_EQ(m_Browser->RemovePlayer("zed"), S_OK);
    EXPECT_EQ(m_Browser->RemovePlayer("zed"), S_FALSE);
    EXPECT_EQ(m_Browser->RemovePlayer(nullptr), S_FALSE);
    EXPECT_EQ(LobbyTestNicks(m_Players), (std::vector<std::string>{"Bob", "host"}));
    EXPECT_EQ(Number("Game.NumPlayers"), 2);
    EXPECT_EQ(m_Noter->Count("GS.PublishGame"), 2u); // open again
}

TEST_F(GameBrowserLobbyProtocolTest, OutsideAGamesLobbyPlayersAreAppended)
{
    m_Browser->SetLocalNick("anna");
    for (const char* nick : {"zed", "anna", "Bob"})
        EXPECT_EQ(m_Browser->AddPlayer(LobbyTestPlayer(nick).Get()), S_OK) << nick;
    EXPECT_EQ(LobbyTestNicks(m_Players), (std::vector<std::string>{"zed", "anna", "Bob"}));
    EXPECT_TRUE(m_Players->FindByNick("anna")->m_Local);
    EXPECT_FALSE(m_Players->FindByNick("anna")->m_Host);
    EXPECT_EQ(Number("Game.NumPlayers"), 0);
}

TEST_F(GameBrowserLobbyProtocolTest, GamesAreListedOncePerTitleAndRemovedOnlyAsThemselves)
{
    MessageNoter* tables = Noter({"FE.PopulateTable"});
    ZefPtr<NetworkGame> first = LobbyTestGame({{"hostname", "Castle"}});
    EXPECT_EQ(m_Browser->AddGame(first.Get()), S_FALSE);
    EXPECT_EQ(m_Browser->AddGame(LobbyTestGame({{"hostname", "Castle"}, {"seed", "9"}}).Get()), S_FALSE);
    EXPECT_EQ(m_Browser->AddGame(LobbyTestGame({{"hostname", ""}}).Get()), S_FALSE);
    EXPECT_EQ(m_Browser->AddGame(LobbyTestGame({}).Get()), S_FALSE);
    EXPECT_EQ(m_Browser->AddGame(nullptr), S_FALSE);
    ASSERT_EQ(m_Browser->GetGames()->GetCount(), 1u);
    NetworkGame* listed = m_Browser->GetGames()->m_Games[0];
    EXPECT_NE(listed, first.Get()); // the list keeps its own copy
    EXPECT_EQ(tables->Count("FE.PopulateTable"), 2u);
    EXPECT_EQ(m_Browser->RemoveGame(first.Get()), S_FALSE);
    EXPECT_EQ(m_Browser->RemoveGame(nullptr), S_FALSE);
    EXPECT_EQ(m_Browser->RemoveGame(listed), S_OK);
    EXPECT_EQ(m_Browser->GetGames()->GetCount(), 0u);
    EXPECT_EQ(tables->Count("FE.PopulateTable"), 3u);
    // Gone by name, the game leaves the shown list too: a stale row would preview and join nothing.
    EXPECT_EQ(m_Browser->AddGame(LobbyTestGame({{"hostname", "Moat"}}).Get()), S_FALSE);
    EXPECT_EQ(m_Browser->RemoveGameByName("Castle"), S_FALSE);
    EXPECT_EQ(m_Browser->RemoveGameByName(nullptr), S_FALSE);
    EXPECT_EQ(tables->Count("FE.PopulateTable"), 4u);
    EXPECT_EQ(m_Browser->RemoveGameByName("Moat"), S_OK);
    EXPECT_EQ(m_Browser->GetGames()->GetCount(), 0u);
    EXPECT_EQ(tables->Count("FE.PopulateTable"), 5u);
    // A host lists no games.
    m_Browser->EnterLobbyAs(true, "host");
    EXPECT_EQ(m_Browser->AddGame(first.Get()), S_FALSE);
    EXPECT_EQ(m_Browser->GetGames()->GetCount(), 0u);
}

// What a peer announces is shown as text: a title, a scheme's name or a player count that names a
// data value between "/*" and "*/" shows the name, never the value (the typed password here), and
// a scheme key that names any data value other than a scheme's shows as the name it is.
TEST_F(GameBrowserLobbyProtocolTest, ThePreviewShowsAPeersTextsAsText)
{
    for (const char* name : {"ZNNET.Display.MaxPlayers", "ZNNET.Display.Password", "ZND.Level.Copy"})
        AddValue(name, "");
    for (const char* name : {"ZND.Level.Seed", "ZNNET.JoinGameEnabled"})
        AddValue(name, int32_t(0));
    AddValue("GS.Login.Password", "secret");
    SetText("FE.CurrentMenu", "ZNNET.MainMenu");
    ASSERT_EQ(m_Browser->AddGame(LobbyTestGame({{"hostname", "Moat /*GS.Login.Password*/"},
                                                {"scheme", "GS.Login.Password"},
                                                {"maxplayers", "/*GS.Login.Password*/"},
                                                {"subgametype", "/*GS.Login.Password*/"}})
                                     .Get()),
              S_FALSE); // listed; the answer is the base's
    ASSERT_EQ(m_Browser->PreviewGame(m_Browser->GetGames()->m_Games[0]), S_OK);
    EXPECT_EQ(Text("ZNNET.Display.GameName"), "Moat / *GS.Login.Password*/");
    EXPECT_EQ(Text("ZNNET.Display.Scheme"), "GS.Login.Password");
    EXPECT_EQ(Text("ZNNET.Display.MaxPlayers"), "/ *GS.Login.Password*/");
    EXPECT_EQ(Text("ZNNET.Display.SubGameType"), "/ *GS.Login.Password*/");
}

TEST_F(GameBrowserLobbyProtocolTest, ThePreviewShowsTheGamesKeysOnlyInTheLanScreen)
{
    for (const char* name : {"ZNNET.Display.MaxPlayers", "ZNNET.Display.Password", "ZND.Level.Copy", "FE.Scheme.Mine"})
        AddValue(name, "");
    for (const char* name : {"ZND.Level.Seed", "ZNNET.JoinGameEnabled"})
        AddValue(name, int32_t(0));
    SetText("FE.Scheme.Mine", "My scheme");
    MessageNoter* items = Noter({"ZNMsg.AddItem"});
    for (const char* title : {"Castle", "Moat"})
        EXPECT_EQ(m_Browser->AddGame(LobbyTestGame({{"hostname", title},
                                                    {"scheme", "FE.Scheme.Mine"},
                                                    {"maxplayers", "3"},
                                                    {"seed", "42"},
                                                    {"subgametype", "Statue"},
                                                    {"password", ""}})
                                         .Get()),
                  S_FALSE);
    NetworkGame* moat = m_Browser->GetGames()->m_Games[1];
    // Away from the LAN screen only the preview index moves.
    EXPECT_EQ(m_Browser->PreviewGame(moat), S_FALSE);
    EXPECT_EQ(m_Browser->GetPreviewIndex(), 1);
    EXPECT_EQ(Text("ZNNET.Display.GameName"), "");
    SetText("FE.CurrentMenu", "ZNNET.MainMenu");
    // A pop-up over the LAN screen keeps it as it is too.
    FrontEndService::SetCurrentPopUpLayer(1);
    EXPECT_EQ(m_Browser->PreviewGame(moat), S_FALSE);
    FrontEndService::SetCurrentPopUpLayer(0);
    EXPECT_EQ(Text("ZNNET.Display.GameName"), "");
    EXPECT_EQ(m_Browser->PreviewGame(moat), S_OK);
    EXPECT_EQ(Text("ZNNET.Display.GameName"), "Moat");
    EXPECT_EQ(Text("ZNNET.Display.Scheme"), "My scheme");
    EXPECT_EQ(Text("ZNNET.Display.MaxPlayers"), "3");
    EXPECT_EQ(Number("ZNNET.Value.MaxPlayers"), 3);
    EXPECT_EQ(Number("ZND.Level.Seed"), 42);
    EXPECT_EQ(Text("ZNNET.Display.SubGameType"), "FETXT.StatueDefend");
    EXPECT_EQ(Text("ZNNET.Display.Password"), "FETXT.No");
    EXPECT_EQ(Number("ZNNET.JoinGameEnabled"), 1);
    EXPECT_EQ(items->Count("ZNMsg.AddItem"), 1u);
    // The next game wraps to the first; no game shows the empty preview.
    EXPECT_EQ(m_Browser->PreviewNextGame(), S_OK);
    EXPECT_EQ(m_Browser->GetPreviewIndex(), 0);
    EXPECT_EQ(Text("ZNNET.Display.GameName"), "Castle");
    EXPECT_EQ(m_Browser->PreviewGame(nullptr), S_OK);
    EXPECT_EQ(items->Count("ZNMsg.AddItem"), 4u);
    // Without a previewed game there is nothing to join.
    EXPECT_EQ(Number("ZNNET.JoinGameEnabled"), 0);

    // The kind of match and the password as a peer may send them.
    const std::pair<const char*, const char*> kinds[] = {{"Fort", "FETXT.ClassicForts"},
                                                         {"Multiplayer", "FETXT.Deathmatch"},
                                                         {"", "FETXT.Deathmatch"},
                                                         {"fort", "fort"},
                                                         {"Survivor", "FETXT.Survivor"}};
    for (const auto& [kind, shown] : kinds) {
        ZefPtr<NetworkGame> game =
            LobbyTestGame({{"hostname", "X"}, {"subgametype", kind}, {"password", "secret"}, {"scheme", "No.Such"}});
        m_Browser->ShowGameDetails(game.Get());
        EXPECT_EQ(Text("ZNNET.Display.SubGameType"), shown) << kind;
        EXPECT_EQ(Text("ZNNET.Display.Password"), "FETXT.Yes");
        EXPECT_EQ(Text("ZNNET.Display.Scheme"), "No.Such");
    }
    // A peer's player count is read without overflow and never below none.
    const std::pair<const char*, int32_t> counts[] = {{"99999999999999", 2147483647}, {"-7", 0}, {"4x", 4}};
    for (const auto& [sent, kept] : counts) {
        m_Browser->ShowGameDetails(LobbyTestGame({{"hostname", "X"}, {"maxplayers", sent}}).Get());
        EXPECT_EQ(Number("ZNNET.Value.MaxPlayers"), kept) << sent;
    }
}

TEST_F(GameBrowserLobbyProtocolTest, TheJoinButtonIsOnOnlyWhileAListedGameIsPreviewed)
{
    AddValue("ZNNET.JoinGameEnabled", int32_t(0));
    SetText("FE.CurrentMenu", "ZNNET.MainMenu");
    for (const char* title : {"Castle", "Moat"})
        EXPECT_EQ(m_Browser->AddGame(LobbyTestGame({{"hostname", title}}).Get()), S_FALSE);
    NetworkGame* castle = m_Browser->GetGames()->m_Games[0];
    NetworkGame* moat = m_Browser->GetGames()->m_Games[1];
    EXPECT_EQ(m_Browser->PreviewGame(moat), S_OK);
    EXPECT_EQ(Number("ZNNET.JoinGameEnabled"), 1);
    // Another game going leaves the preview where it is; the previewed one going ends it.
    EXPECT_EQ(m_Browser->RemoveGame(castle), S_OK);
    EXPECT_EQ(Number("ZNNET.JoinGameEnabled"), 1);
    EXPECT_EQ(m_Browser->GetPreviewIndex(), 0);
    EXPECT_EQ(m_Browser->RemoveGame(moat), S_OK);
    EXPECT_EQ(Number("ZNNET.JoinGameEnabled"), 0);
    // Leaving a game's lobby comes back to a list with nothing previewed.
    EXPECT_EQ(m_Browser->AddGame(LobbyTestGame({{"hostname", "Keep"}}).Get()), S_FALSE);
    EXPECT_EQ(m_Browser->PreviewGame(m_Browser->GetGames()->m_Games[0]), S_OK);
    EXPECT_EQ(Number("ZNNET.JoinGameEnabled"), 1);
    m_Browser->EnterLobbyAs(false, "anna");
    EXPECT_EQ(m_Browser->LeaveGame(), S_OK);
    EXPECT_EQ(Number("ZNNET.JoinGameEnabled"), 0);
}

// Without a chosen player a second pick replaces the player's team: a player has one team.
TEST_F(GameBrowserLobbyProtocolTest, ASecondPickReplacesThePlayersTeam)
{
    ThreeInLobby("host");
    ASSERT_EQ(m_Browser->AddTeam("Reds"), S_OK);
    ASSERT_EQ(m_Browser->AddTeam("Blues"), S_OK);
    EXPECT_EQ(EntryNames(), std::vector<std::string>{"Blues"});
    EXPECT_EQ(m_Init->m_NumberOfTeams, 1u);
}

// A kick travels over the link: the host's removal of this machine's own player is its kick,
// while a guest's word of it changes nothing.
TEST_F(GameBrowserLobbyProtocolTest, TheHostsRemovalOfTheOwnPlayerOverTheLinkIsAKick)
{
    ThreeInLobby("anna");
    MessageNoter* kicks = Noter({"GS.PlayerKicked"});
    Player* host = m_Players->FindByNick("host");
    Player* bert = m_Players->FindByNick("bert");
    ZefPtr<PlayerMessage> removal = LobbyTestNew<PlayerMessage>();
    removal->m_Player.Set(m_Players->FindByNick("anna"));
    removal->m_Action = kAction_Remove;
    removal->m_Nick = XString("bert");
    EXPECT_EQ(m_Browser->HandleLobbyMessageFrom(removal.Get(), bert), S_FALSE);
    EXPECT_EQ(kicks->Count("GS.PlayerKicked"), 0u);
    removal->m_Nick = XString("host");
    EXPECT_EQ(m_Browser->HandleLobbyMessageFrom(removal.Get(), host), S_OK);
    ASSERT_EQ(kicks->Count("GS.PlayerKicked"), 1u);
    EXPECT_EQ(kicks->m_Texts.back(), "GS.Error.KickedFromGame");
    EXPECT_NE(m_Players->FindByNick("anna"), nullptr) << "the kick, not the message, takes this player out";
}

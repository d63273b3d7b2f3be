// The internet browser over a task manager with the message vocabulary, talking to the scripted
// chat server of the matchmaking tests: the availability probe (a loopback port of the system's
// choosing when the test needs an answer), the connect with its nick, the title and group rooms,
// the chat with its duplicate rule, the report keys and the listing's reports. Hostile listings
// and lines change nothing they should not.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/flow/GameSetUpValues.h"
#include "code/brantle/net/NetVersion.h"
#include "code/brantle/net/game/NetBrowser.h"
#include "code/brantle/net/game/UPnPPortMapper.h"
#include "code/brantle/net/lobby/LobbyKeyValues.h"
#include "code/brantle/net/lobby/PlayerDetectionMessage.h"
#include "code/brantle/net/matchmaking/AvailabilityProbe.h"
#include "code/brantle/net/matchmaking/MatchPeer.h"
#include "code/brantle/net/matchmaking/Pinger.h"
#include "code/brantle/net/matchmaking/PresenceConnection.h"
#include "code/brantle/net/matchmaking/QRBuffer.h"
#include "code/brantle/net/matchmaking/QRKeyBuffer.h"
#include "code/brantle/net/matchmaking/QRKeyNames.h"
#include "code/brantle/net/matchmaking/QueryReporter.h"
#include "code/brantle/net/matchmaking/ServerList.h"
#include "code/brantle/net/matchmaking/ServerRecord.h"
#include "code/brantle/net/records/GSRoom.h"
#include "code/brantle/net/records/NetworkGame.h"
#include "code/brantle/net/records/Player.h"
#include "engine/kernel/net/XIp4Address.h"
#include "engine/kernel/net/XUdpPacketPort.h"
#include "engine/runtime/system/ZefTimer.h"
#include "tests/code/brantle/net/game/LoopbackTestPorts.h"
#include "tests/code/brantle/net/matchmaking/MatchPeerTestServer.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/InfoLogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The browser's clock in milliseconds, which moves only when a test adds to it. It is a global so
// that the Clock lambda needs no capture. It is not set back between tests, so expected times are
// computed from its current value and not from 1000000.
int64_t gNetBrowserNow = 1000000;

// Bytes a.b.c.d as the peer module keeps an address (a first in memory).

class NetBrowserTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        RegisterVocabulary();
        // Returns 0 when no port was found. The port was free only a moment ago and is not held,
        // so another process could still take it before the browser does.
        const uint16_t port = BrowserFreeServerPort();
        ASSERT_NE(port, 0);
        AddValue("Net.ServerPort", uint32_t(port));
        AddValue("Net.NetworkAvailable", int32_t(1));
        // The blank is deliberate: the server side of these tests knows the player as "al_ice", so
        // each connect also passes through the replacement of the blank.
        AddValue("GS.Login.Nick", "al ice");
        for (const char* name : {"ZND.Level.Current", "ZNNET.Value.Scheme", "ZNNET.Display.Scheme", "Game.hostname",
                                 "GS.CurrentRoomName", "ZNNET.Value.Password", "ZNNET.ScopeBadge", "GS.DefaultScheme",
                                 "GS.Login.Command", "GS.RoomsPropertyFilter", "GS.RoomName", "ZNNET.Display.GameName"})
            AddValue(name, "");
        for (const char* name :
             {"Game.HostIsLocal", "GS.JoinedGame", "GS.Ready", "Game.Scope", "ZNNET.Value.MaxPlayers"})
            AddValue(name, int32_t(0));
        ZefPtr<PlayerList> players(static_cast<PlayerList*>(PlayerList::sClass.CreateInstance()));
        AddValue("GS.PlayerList", static_cast<XContainer*>(players.Get()));
        ZefPtr<GSRoomList> rooms(static_cast<GSRoomList*>(GSRoomList::sClass.CreateInstance()));
        ZefPtr<GSRoom> room(static_cast<GSRoom*>(GSRoom::sClass.CreateInstance()));
        room->m_Name = "Beginners";
        room->m_Id = 77;
        ZefObjectBase* item = room.Get();
        // Puts the single room into the list at index 0. Its name is what JoinRoom looks for, and
        // its id 77 ends up in the channel name "#GPG!77".
        ASSERT_EQ(MField::InsertRefs(rooms->m_Rooms.GetSlot(), &item, 0, 1), S_OK);
        AddValue("GS.RoomList", static_cast<XContainer*>(rooms.Get()));
        m_Noter = Noter({"FE.ShowError", "FE.ShowInfo", "FE.ChangeMenu", "GS.LeaveBrowser", "Chat.Message",
                         "FE.PopulateTable", "FE.PopMenu", "ZNMsg.KillAllPopUp"});

        MatchScriptedSettings();
        MatchPeerScriptedSettings();
        // The settings are shared by the whole process and have to be in place before Start
        // creates a browser. TearDown puts the defaults back, so that a test's hosts, ports and
        // clocks do not reach the next test.
        NetBrowserSharedSettings().Clock = [] { return gNetBrowserNow; };
        PresenceSharedSettings().CacheFile = Path("gp.info");
        // This mark and the probe's answer are static, so they would outlive the browser of an
        // earlier test. Both are cleared to make each test start from an unknown availability.
        NetBrowser::ResetAutoJoinStarted();
        AvailabilityProbe::Reset();
        // A host that cannot be named ends the probe "available" at its first poll.
        AvailabilityProbeSharedSettings().HostOverride = "999.1.1.1";
    }
    void TearDown() override
    {
        // The browser goes first, while the settings of the test still hold. Closing it writes the
        // presence cache and can talk to the router, and with the defaults already restored the
        // cache file would no longer be the test's own.
        if (m_Browser && m_Browser->GetTaskId() != kNoTask)
            m_Tasks->RemoveTask(m_Browser->GetTaskId());
        m_Tasks->ReleaseRemovedTasks();
        m_Browser.Reset();
        GameBrowserBase::SetBusy(false);
        AvailabilityProbe::Reset();
        AvailabilityProbeDefaultSettings(&AvailabilityProbeSharedSettings());
        NetBrowserDefaultSettings(&NetBrowserSharedSettings());
        PresenceDefaultSettings(&PresenceSharedSettings());
        MatchPeerDefaultSettings(&MatchPeerSharedSettings());
        PingerDefaultSettings(&PingerSharedSettings());
        ServerListDefaultSettings(&ServerListSharedSettings());
        MatchDefaultSettings();
        ClearReportKeys();
        FlowTest::TearDown();
    }
    // Creates the browser without connecting it. The nick is handed over before AddTask. Tests
    // that change settings have to do so before this call; the peer appears only after the updates
    // that follow the probe's answer.
    void Start()
    {
        m_Browser = ZefPtr<NetBrowser>(static_cast<NetBrowser*>(NetBrowser::sClass.CreateInstance()));
        m_Browser->SetLocalNick(SetUpText("GS.Login.Nick").c_str());
        ASSERT_NE(m_Tasks->AddTask(m_Browser.Get()), kNoTask);
    }
    // Probe, peer, connect and welcome: the browser ends in the title room.
    void Connect(const std::string& confirmedNick = "al_ice")
    {
        Start();
        (void)m_Browser->Update(0); // the probe's answer is stored
        (void)m_Browser->Update(0); // and acted on: the peer connects
        ASSERT_TRUE(m_Browser->IsPeerStarted());
        ASSERT_NE(Peer(), nullptr);
        m_Server.Attach();
        m_Server.Welcome(Peer(), "1.2.3.4", confirmedNick);
        ASSERT_TRUE(Peer()->IsConnected());
        AnswerJoin("#GSP!qorbix", "@" + confirmedNick + " bob");
        ASSERT_EQ(m_Browser->GetLobbyState(), NetBrowser::kTitleRoom);
        (void)m_Server.Take();
    }
    // The channel of the last room the browser asked to join.
    std::string JoinedChannel()
    {
        // Think lets the peer send what it has queued. All lines sent so far are then taken, and
        // those that are not a JOIN are lost, so other commands have to be checked before this
        // call. The last JOIN wins, and the result is empty if there was none.
        Peer()->Think();
        std::string channel;
        for (const std::string& line : m_Server.Take())
            if (line.rfind("JOIN ", 0) == 0)
                channel = line.substr(5, line.find(' ', 5) - 5);
        return channel;
    }
    void AnswerJoin(const std::string& channel, const std::string& names)
    {
        // Uses the nick the peer holds now and not the one from the settings, because the server
        // may have confirmed a different one and the answers have to address that.
        const std::string nick = NetBrowserTestNick();
        // The answer to a join has three parts: the echoed JOIN, the list of names (353) and the
        // end of that list (366). A '@' before a name marks the channel's operator.
        m_Server.Send(":" + nick + "!u@h JOIN " + channel + "\r\n:s 353 " + nick + " = " + channel + " :" + names +
                      "\r\n:s 366 " + nick + " " + channel + " :End\r\n");
        Peer()->Think();
        Peer()->Think();
    }
    std::string NetBrowserTestNick() const
    {
        const char16_t* nick = m_Browser->GetPeer()->GetNick();
        std::string text;
        // Each 16-bit unit is cut to one char, which is enough for the plain ASCII nicks used
        // here. A null nick gives an empty text.
        for (const char16_t* c = nick; c != nullptr && *c != 0; ++c)
            text += char(*c);
        return text;
    }
    // Null until the probe has been answered and the browser has started its peer, so tests that
    // only call Start must not use it.
    MatchPeer* Peer() const { return m_Browser->GetPeer(); }
    std::string Key(int32_t kind, const char* key) const
    {
        XString value;
        // A key that cannot be read gives "-", which keeps it apart from a key that is present but
        // empty.
        return m_Browser->GetStringKey(kind, key, &value) == S_OK ? std::string(value.GetText()) : std::string("-");
    }
    // Delivers one line as if nick had written it. The target decides how it counts: a channel
    // makes it room chat, our own nick makes it a private line.
    void Say(const std::string& nick, const std::string& target, const std::string& text)
    {
        m_Server.Send(":" + nick + "!u@h PRIVMSG " + target + " :" + text + "\r\n");
        Peer()->Think();
    }

    MessageNoter* m_Noter = nullptr;
    ZefPtr<NetBrowser> m_Browser;
    MatchPeerTestServer m_Server;
};

// The chat lines that reached the front end since the last call, as "kind sender>recipient text".
class NetChatLines : public Service
{
    ZEF_DECLARE_CLASS(NetChatLines, Service, "{0b5d3f0e-6a61-4a43-9a8e-3d8a2f7e55c1}")
public:
    // Called after the service has become a task and after Connect, so lines from the connecting
    // phase are not recorded.
    void Listen() { (void)ZNRegisterInterest(this, "Chat.Message", &m_Interest); }
    ZefResult HandleMessage(TaskMessage* message) override
    {
        const auto* line = dynamic_cast<const PlayerDetectionMessage*>(message);
        if (line != nullptr && ZNIsInterestMessage(message, m_Interest))
            Lines.push_back(std::to_string(line->Number) + " " + line->Texts[0] + ">" + line->Texts[1] + " " +
                            line->Texts[2]);
        return Service::HandleMessage(message);
    }
    int32_t Update(uint32_t) override { return kTaskNoMoreUpdates; }
    std::vector<std::string> Take()
    {
        std::vector<std::string> all;
        // The swap hands the lines over and leaves the member empty, so that each check covers
        // only what came since the one before.
        all.swap(Lines);
        return all;
    }
    std::vector<std::string> Lines;

private:
    MessageInterestHolder m_Interest;
};
ZEF_IMPLEMENT_CLASS(NetChatLines, Service)

// The pop-ups the lobby asks the front end for, by name.
class NetPopUps : public Service
{
    ZEF_DECLARE_CLASS(NetPopUps, Service, "{3c0f5e8a-1d57-4c36-9a51-6f0c2b7d9e14}")
public:
    void Listen() { (void)ZNRegisterInterest(this, "ZNMsg.CreatePopUp", &m_Interest); }
    ZefResult HandleMessage(TaskMessage* message) override
    {
        if (ZNIsInterestMessage(message, m_Interest))
            Names.push_back(SetUpMessageText(message));
        return Service::HandleMessage(message);
    }
    int32_t Update(uint32_t) override { return kTaskNoMoreUpdates; }
    std::vector<std::string> Names;

private:
    MessageInterestHolder m_Interest;
};
ZEF_IMPLEMENT_CLASS(NetPopUps, Service)

// Updates the browser and lets the loopback server answer until the condition holds (about three
// seconds at most); then answers whether it holds.
bool NetUpdateUntil(NetBrowser* browser, const std::function<void()>& pump, const std::function<bool()>& done)
{
    // The condition is tested before each round, so one that already holds causes no update. The
    // test's clock does not move in here: only real network traffic makes progress, and limits
    // measured by that clock do not run out.
    for (int i = 0; i < 3000 && !done(); ++i) {
        pump();
        (void)browser->Update(0);
        ::usleep(1000);
    }
    return done();
}

ServerRecord* NetTestServer(const std::vector<std::pair<const char*, const char*>>& keys)
{
    ServerRecord* server = ServerRecord::Create(MatchTestAddress(5, 6, 7, 8), htons(6500));
    server->SetPrivateAddress(MatchTestAddress(10, 0, 0, 2), htons(6501));
    for (const auto& [key, value] : keys)
        server->AddKeyValue(key, value);
    return server;
}

} // namespace

TEST_F(NetBrowserTest, ABlankInTheNickConnectsAsAnUnderscoreAndTheTitleRoomIsEntered)
{
    Connect();
    EXPECT_EQ(SetUpInt("Game.Scope"), 2);
    EXPECT_EQ(SetUpText("ZNNET.ScopeBadge"), "FE.I.Meetline");
    // The confirmed nick replaces "al ice" in three places: the browser, the stored log-in nick
    // and the suggested game title.
    EXPECT_EQ(m_Browser->GetLocalNick(), "al_ice");
    EXPECT_EQ(SetUpText("GS.Login.Nick"), "al_ice");
    EXPECT_EQ(SetUpText("Game.hostname"), "al_ice");
    EXPECT_EQ(m_Browser->GetProgress(), NetBrowser::kConnected);
    // The addresses are written both to the player's own keys and to the game's keys. The public
    // one is the address the server named in its welcome.
    for (int32_t kind : {GameBrowserKeys::kLocalPlayerKeys, GameBrowserKeys::kGameKeys}) {
        EXPECT_EQ(Key(kind, "publicip"), "1.2.3.4");
        EXPECT_EQ(Key(kind, "privateip"), "192.168.1.5");
    }
    EXPECT_EQ(m_Noter->Count("FE.PopMenu"), 1u); // no login command: the log-in menu closes
    EXPECT_GE(m_Noter->Count("FE.ChangeMenu"), 1u);
    EXPECT_EQ(m_Noter->Count("GS.LeaveBrowser"), 0u);
    // The title room's players are listed, and the game list is asked for at once.
    const PlayerList* players = nullptr;
    XContainer* record = nullptr;
    ASSERT_EQ(ZNGetDataContainer("GS.PlayerList", &record), S_OK);
    players = static_cast<const PlayerList*>(record);
    EXPECT_NE(players->FindByNick("bob"), nullptr);
    EXPECT_NE(players->FindByNick("al_ice"), nullptr);
    EXPECT_TRUE(Peer()->IsListing());
    // The room's keys as the server answers them reach no value the browser did not ask about.
    m_Browser->OnRoomKeys(true, "*", {"b_GS.Login.Nick", "b_Game.Scope", "b_firewall"}, {"mallory", "0"});
    // The names given above are those of real data values behind the "b_" prefix, so taking them
    // at their word would rename the player to "mallory". There are also three names but only two
    // values, which leaves "b_firewall" with none.
    EXPECT_EQ(SetUpText("GS.Login.Nick"), "al_ice");
    EXPECT_EQ(SetUpInt("Game.Scope"), 2);
}

TEST_F(NetBrowserTest, AnUnavailableServiceShowsTheErrorOnEveryUpdateAndNeverStartsThePeer)
{
    // The service's availability host on a loopback port of the system's choosing.
    ZefPtr<XUdpPacketPort> service = XUdpPacketPort::Create();
    ZefPtr<XIp4Address> any = XIp4Address::Create();
    // Address 0 and port 0 let the socket listen on every interface, on a port picked by the
    // system. GetLocalPort then tells which one it was.
    any->Set(0, 0);
    ASSERT_EQ(service->Listen(any.Get()), S_OK);
    AvailabilityProbeSharedSettings().HostOverride = "127.0.0.1";
    // Host and port have to be set before Start, because the probe reads them when the browser
    // begins its work.
    AvailabilityProbeSharedSettings().Port = service->GetLocalPort();
    Start();
    // Wait (bounded) for the request, answer "unavailable", then wait for the browser to read it.
    XIp4Address* sender = nullptr;
    uint32_t length = 0;
    // Waits at most 500 times 10 ms, about five seconds, for the browser's request. If none came,
    // the ASSERT on the sender below ends the test.
    for (int tries = 0; tries < 500 && service->GetPacketLength(&length) != S_OK; ++tries)
        ZefSleepMilliseconds(10);
    ASSERT_EQ(service->GetPacketSender(&sender), S_OK);
    ZefPtr<XIp4Address> back = XIp4Address::Create();
    // The answer goes back to the exact address and port the request came from, since the probe
    // uses a port this test does not know beforehand.
    back->Set(sender->GetAddress(), sender->GetPort());
    char bytes[64];
    uint32_t read = 0;
    (void)service->ReadPacket(bytes, sizeof bytes, &read);
    // The length is given because the answer contains zero bytes. Built from the literal alone,
    // the string would stop at the first of them and hold three bytes in place of seven.
    const std::string answer("\xFE\xFD\x09\0\0\0\x03", 7);
    ASSERT_EQ(service->Send(answer.data(), uint32_t(answer.size()), back.Get()), S_OK);
    for (int tries = 0; tries < 500 && m_Browser->GetAvailability() == kAvailabilityUnknown; ++tries) {
        ZefSleepMilliseconds(10);
        (void)m_Browser->Update(0);
    }
    ASSERT_EQ(m_Browser->GetAvailability(), kAvailabilityUnavailable);
    // Counted only now, because the update that read the answer may already have shown an error.
    // The three further updates then have to add exactly one each.
    const size_t before = m_Noter->Count("FE.ShowError");
    for (int i = 0; i < 3; ++i)
        (void)m_Browser->Update(0);
    EXPECT_EQ(m_Noter->Count("FE.ShowError"), before + 3);
    EXPECT_FALSE(m_Browser->IsPeerStarted());
    EXPECT_EQ(m_Browser->GetPeer(), nullptr);
}

TEST_F(NetBrowserTest, ConnectFailuresAndNickErrorsLeaveTheBrowser)
{
    Start();
    (void)m_Browser->Update(0);
    (void)m_Browser->Update(0);
    // Connect cannot be used here, since the refusal has to arrive before any welcome. The peer's
    // opening lines are sent and thrown away, and the next thing it reads is the 433, the answer
    // for a nick already in use.
    m_Server.Attach();
    Peer()->Think();
    (void)m_Server.Take();
    // The server refuses the nick as taken: the browser leaves.
    m_Server.Send(":s 433 * al_ice :Nickname is already in use\r\n");
    Peer()->Think();
    Peer()->Think();
    EXPECT_EQ(m_Noter->Count("GS.LeaveBrowser"), 1u);
    // A browser that gives up also has to clear the shared busy mark, or the front end would go on
    // waiting for it.
    EXPECT_FALSE(GameBrowserBase::IsBusy());

    // A failed connect (code 2, the log-in refused) shows its text and leaves too.
    m_Browser->OnConnected(false, 2);
    // The callback is called directly, without a server. The count rises from 1 to 2 and then to
    // 3, so each failed connect asks to leave again, even after an earlier request.
    EXPECT_EQ(m_Noter->Count("GS.LeaveBrowser"), 2u);
    m_Browser->OnConnected(false, 77); // an unknown code shows nothing but still leaves
    EXPECT_EQ(m_Noter->Count("GS.LeaveBrowser"), 3u);
}

TEST_F(NetBrowserTest, RoomJoinFailuresShowTheirTextAndABadPasswordAsksAgain)
{
    Connect();
    const size_t errors = m_Noter->Count("FE.ShowError");
    // A known code and an unknown one (55) both show an error, which gives the two extra messages.
    // This differs from a failed connect, where an unknown code shows nothing.
    m_Browser->OnJoined(false, kMatchJoinFull, NetBrowser::kGroupRoom);
    m_Browser->OnJoined(false, 55, NetBrowser::kGroupRoom);
    EXPECT_EQ(m_Noter->Count("FE.ShowError"), errors + 2);
    // A bad password asks again: no error, the previewed game is joined again at the next update.
    m_Browser->OnJoined(false, kMatchJoinBadPassword, NetBrowser::kStagingRoom);
    EXPECT_EQ(m_Noter->Count("FE.ShowError"), errors + 2);
}

TEST_F(NetBrowserTest, AGroupRoomIsEnteredByNameAndLeftForTheTitleRoom)
{
    Connect();
    // Only names in the room list can be joined; the fixture lists just "Beginners".
    EXPECT_EQ(m_Browser->JoinRoom("Nowhere"), E_FAIL);
    EXPECT_EQ(m_Browser->JoinRoom("Beginners"), S_OK);
    EXPECT_EQ(SetUpText("GS.RoomName"), "Beginners");
    // The fixture starts this value at 0, so the 4 was written by JoinRoom, before the server has
    // answered anything.
    EXPECT_EQ(SetUpInt("ZNNET.Value.MaxPlayers"), 4);
    EXPECT_EQ(m_Browser->GetProgress(), NetBrowser::kEnteringGroup);
    const std::string channel = JoinedChannel();
    // The channel is made from the room's id and not from its name.
    EXPECT_EQ(channel, "#GPG!77");
    AnswerJoin(channel, "@al_ice carol");
    EXPECT_EQ(m_Browser->GetLobbyState(), NetBrowser::kGroupRoom);
    EXPECT_TRUE(Peer()->InRoom(kMatchGroupRoom));

    EXPECT_EQ(m_Browser->LeaveRoom(), S_OK);
    // The state changes within the call, with no join answered in between: the browser falls back
    // to the title room, and the peer is in that room when asked below.
    EXPECT_EQ(m_Browser->GetLobbyState(), NetBrowser::kTitleRoom);
    EXPECT_EQ(m_Browser->GetProgress(), NetBrowser::kBackInTitle);
    EXPECT_FALSE(Peer()->InRoom(kMatchGroupRoom));
    EXPECT_TRUE(Peer()->InRoom(kMatchTitleRoom));
    EXPECT_EQ(m_Browser->LeaveRoom(), S_OK); // the title room itself can be left
    EXPECT_EQ(m_Browser->LeaveRoom(), S_FALSE);
}

TEST_F(NetBrowserTest, RoomChatDropsOneRepeatAndShowsAnonymousAndActionLines)
{
    Connect();
    ZefPtr<NetChatLines> lines(static_cast<NetChatLines*>(NetChatLines::sClass.CreateInstance()));
    ASSERT_NE(m_Tasks->AddTask(lines.Get()), kNoTask);
    lines->Listen();
    const std::string room = "#GSP!qorbix";
    // The same line comes three times and two are shown. The first is remembered, the second
    // matches it, is dropped and clears the memory, and the third counts as new.
    Say("bob", room, "hi");
    Say("bob", room, "hi");
    Say("bob", room, "hi");
    Say("bob", room, "a/*b/*c");
    // A leading 0x7F marks a line as anonymous. The mark is taken off the text, and the line
    // arrives as kind 3.
    Say("bob", room, std::string(1, '\x7F') + "guess who");
    // An action travels between two 0x01 bytes behind the word ACTION. The literal is split in two
    // because a hex escape takes every hex digit that follows, and 'A' and 'C' would become part
    // of the number.
    Say("bob", room,
        "\x01"
        "ACTION waves\x01");
    // Our own line in the room is not reported back, so nothing stands for it in the expected
    // list.
    Say("al_ice", room, "my own line");
    EXPECT_EQ(lines->Take(), (std::vector<std::string>{"0 bob>al_ice hi", "0 bob>al_ice hi", "0 bob>al_ice a/ *b/ *c",
                                                       "3 bob>al_ice guess who", "4 bob>al_ice waves"}));

    // A private line equal to the last room line, from the same nick, is dropped and clears the memory.
    Say("bob", room, "psst");
    // The room line "psst" is shown and remembered. The first private "psst" matches it and is
    // dropped, which empties the memory, so the second one arrives as kind 1.
    Say("bob", "al_ice", "psst");
    Say("bob", "al_ice", "psst");
    EXPECT_EQ(lines->Take(), (std::vector<std::string>{"0 bob>al_ice psst", "1 bob>al_ice psst"}));
    m_Tasks->RemoveTask(lines->GetTaskId());
}

TEST_F(NetBrowserTest, SendChatPicksTheMessageByKind)
{
    Connect();
    (void)m_Server.Take();
    // A null Line means that nothing may be sent. A private message without a recipient still
    // returns 0 although it goes nowhere, while the unknown kinds 2 and -5 return 1.
    struct Case
    {
        int32_t Kind;
        const char* Recipient;
        int32_t Result;
        const char* Line;
    } cases[] = {
        {NetBrowser::kChatRoom, "", 0, "PRIVMSG #GSP!qorbix :hello"},
        {NetBrowser::kChatPrivate, "bob", 0, "PRIVMSG bob :hello"},
        {NetBrowser::kChatPrivate, "", 0, nullptr},
        {NetBrowser::kChatAnonymous, "", 0, "PRIVMSG #GSP!qorbix :\x7Fhello"},
        {NetBrowser::kChatAction, "", 0,
         "PRIVMSG #GSP!qorbix :\x01"
         "ACTION hello\x01"},
        {2, "", 1, nullptr},
        {-5, "", 1, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_Browser->SendChat(c.Kind, c.Recipient, "hello"), c.Result) << c.Kind;
        // Sending only queues the line. Think passes it to the server, and taking the lines after
        // each row keeps the rows apart.
        Peer()->Think();
        const std::vector<std::string> sent = m_Server.TakeStartingWith("PRIVMSG");
        if (c.Line == nullptr)
            EXPECT_TRUE(sent.empty()) << c.Kind;
        else
            EXPECT_EQ(sent, std::vector<std::string>{c.Line}) << c.Kind;
    }
}

TEST_F(NetBrowserTest, ReportKeysUseTheReservedIdsOfReservedNames)
{
    Start();
    const std::vector<std::string>& names = m_Browser->GetReportKeyNames();
    const std::vector<uint8_t>& ids = m_Browser->GetReportKeyIds();
    // The two lists run in parallel, with name i belonging to id i. They need no connection, so
    // Start is enough for this test.
    ASSERT_EQ(names.size(), ids.size());
    ASSERT_FALSE(names.empty());
    // The id checks inside the loop run only for names that occur. These two marks show that both
    // were met, so the test cannot pass on a list that lacks them.
    bool sawNumPlayers = false;
    bool sawLandscape = false;
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(names[i], QRKeyName(ids[i])) << names[i];
        if (names[i] == "numplayers") {
            sawNumPlayers = true;
            // Names the reporting already knows keep their ids below kFirstReportKeyId. The game's
            // own names, such as "landscape", are numbered from there upwards.
            EXPECT_LT(ids[i], NetBrowser::kFirstReportKeyId);
        }
        if (names[i] == "landscape") {
            sawLandscape = true;
            EXPECT_GE(ids[i], NetBrowser::kFirstReportKeyId);
        }
    }
    EXPECT_TRUE(sawNumPlayers);
    EXPECT_TRUE(sawLandscape);
}

TEST_F(NetBrowserTest, ListedServersBecomeGamesOnlyWithALandscape)
{
    Connect();
    // Only the first record meets both conditions. The second has an empty landscape. The third
    // has one, but its listing call passes 0 where the others pass 1, so it is not reported as a
    // staging game.
    ServerRecord* whole = NetTestServer({{"hostname", "Duel"}, {"landscape", "Valley"}, {"gamever", "7"}});
    ServerRecord* partial = NetTestServer({{"hostname", "Broken"}, {"landscape", ""}});
    ServerRecord* notStaging = NetTestServer({{"hostname", "Playing"}, {"landscape", "Hill"}});
    m_Browser->OnListing(1, "Duel", whole, 1, kMatchListAdd, 50);
    m_Browser->OnListing(1, "Broken", partial, 1, kMatchListAdd, 60);
    m_Browser->OnListing(1, "Playing", notStaging, 0, kMatchListAdd, 70);
    m_Browser->OnListing(1, "Duel", whole, 1, kMatchListAdd, 80);  // a repeat adds nothing
    m_Browser->OnListing(0, "Ghost", whole, 1, kMatchListAdd, 90); // a failed report is ignored
    m_Browser->OnListing(1, "Nothing", nullptr, 1, kMatchListAdd, 95);
    // Six reports lead to one game. This is an ASSERT because the checks that follow read that
    // game.
    ASSERT_EQ(m_Browser->GetGames()->GetCount(), 1u);
    const NetworkGame* game = m_Browser->GetGames()->FindByKey("hostname", "Duel");
    ASSERT_NE(game, nullptr);
    XString value;
    ASSERT_EQ(game->GetKey("password", &value), S_OK);
    // The record has no password key at all, and the browser fills in "0", the value that stands
    // for a game without one.
    EXPECT_STREQ(value.GetText(), "0");
    ASSERT_EQ(game->GetKey("publicip", &value), S_OK);
    EXPECT_STREQ(value.GetText(), "5.6.7.8");

    ASSERT_EQ(game->GetKey("privateip", &value), S_OK);
    EXPECT_STREQ(value.GetText(), "10.0.0.2");
    std::string unique;
    EXPECT_EQ(NetBrowser::ServerUniqueId(whole, &unique), 0);
    ASSERT_EQ(game->GetKey("uniqueId", &value), S_OK);
    EXPECT_EQ(value.GetText(), unique);
    // The id is the public address, public port, private address and private port written one
    // after the other as decimal numbers with no separator. The ports appear in host order, as
    // 6500 and 6501, although the record keeps them in network order.
    EXPECT_EQ(unique, std::to_string(MatchTestAddress(5, 6, 7, 8)) + "6500" +
                          std::to_string(MatchTestAddress(10, 0, 0, 2)) + "6501");
    EXPECT_NE(m_Browser->GetListedServer("Duel"), nullptr);

    // An update replaces the game; a removal drops it and its record; a clear empties the list.
    m_Browser->OnListing(1, "Duel", whole, 1, kMatchListUpdate, 100);
    // The update arrives for a title already in the list, so the count stays at one and no second
    // entry appears.
    EXPECT_EQ(m_Browser->GetGames()->GetCount(), 1u);
    EXPECT_FALSE(GameBrowserBase::IsBusy());
    m_Browser->OnListing(1, "Duel", whole, 1, kMatchListRemove, 100);
    EXPECT_EQ(m_Browser->GetGames()->GetCount(), 0u);
    // The server record has to go together with the game, or a join by this title would still find
    // a server that is no longer listed.
    EXPECT_EQ(m_Browser->GetListedServer("Duel"), nullptr);
    // Put back so that the clear below has something to empty. That report carries neither a title
    // nor a record.
    m_Browser->OnListing(1, "Duel", whole, 1, kMatchListAdd, 100);
    m_Browser->OnListing(1, "", nullptr, 0, kMatchListClear, 100);
    EXPECT_EQ(m_Browser->GetGames()->GetCount(), 0u);
    // The test created the records and frees them itself, after the last listing call that passes
    // one on.
    for (ServerRecord* server : {whole, partial, notStaging})
        ServerRecord::Destroy(server);
}

TEST_F(NetBrowserTest, TheGameListIsRefreshedEveryFiveMinutesOnlyInTheTitleRoom)
{
    Connect();
    (void)m_Browser->Update(0);
    const uint32_t next = m_Browser->GetNextRefreshTime();
    // The time of the next refresh is the current clock plus the period, kept in 32 bits. That is
    // why the 64-bit test clock is cast before the comparison.
    EXPECT_EQ(next, uint32_t(gNetBrowserNow) + NetBrowser::kRefreshMs);
    // One millisecond short of the period, so the update must leave the planned time alone. Adding
    // 2 below puts the clock one millisecond past it, and the update plans anew from there.
    gNetBrowserNow += NetBrowser::kRefreshMs - 1;
    (void)m_Browser->Update(0);
    EXPECT_EQ(m_Browser->GetNextRefreshTime(), next);
    gNetBrowserNow += 2;
    (void)m_Browser->Update(0);
    EXPECT_EQ(m_Browser->GetNextRefreshTime(), uint32_t(gNetBrowserNow) + NetBrowser::kRefreshMs);

    // In a group room the list stays as it is.
    ASSERT_EQ(m_Browser->JoinRoom("Beginners"), S_OK);
    AnswerJoin(JoinedChannel(), "@al_ice");
    ASSERT_EQ(m_Browser->GetLobbyState(), NetBrowser::kGroupRoom);
    const uint32_t held = m_Browser->GetNextRefreshTime();
    // Two whole periods pass, enough for a refresh in the title room, yet the planned time stays
    // as it was.
    gNetBrowserNow += 2 * NetBrowser::kRefreshMs;
    (void)m_Browser->Update(0);
    EXPECT_EQ(m_Browser->GetNextRefreshTime(), held);
}

TEST_F(NetBrowserTest, AnAutomaticJoinWhoseGameLeavesTheListGivesUpAtTheNextUpdate)
{
    Connect();
    // The browser hands out its automatic start request as const. The cast lets the test fill it
    // in as if the game had been started with a request to join "Target".
    auto& autoStart = const_cast<GameBrowserBase::AutoStartRequest&>(m_Browser->GetAutoStart());
    autoStart.m_bJoin = true;
    autoStart.m_sGameName = "Target";
    m_Browser->OnListing(1, "", nullptr, 0, kMatchListComplete, 100);
    // The deadline starts when the listing reports itself complete, not when the request is made.
    EXPECT_EQ(m_Browser->GetAutoJoinDeadline(), uint32_t(gNetBrowserNow) + NetBrowser::kAutoJoinWaitMs);
    ServerRecord* target = NetTestServer({{"hostname", "Target"}, {"landscape", "Valley"}});
    ZefPtr<NetworkGame> current(static_cast<NetworkGame*>(NetworkGame::sClass.CreateInstance()));
    ASSERT_EQ(current->AddKey("hostname", "Target"), S_OK);
    // The removal has to concern the game the browser is waiting for, so the current game gets the
    // same host name as the server removed next.
    ASSERT_EQ(m_Browser->SetCurrentGame(current.Get()), S_OK);
    m_Browser->OnListing(1, "Target", target, 1, kMatchListRemove, 100);
    // The removal alone leaves the deadline standing; the giving up is left to the next update.
    // The clock has not moved since the deadline was set, so the update ends the wait because of
    // the removal and not because time ran out.
    EXPECT_NE(m_Browser->GetAutoJoinDeadline(), 0u);
    const size_t infos = m_Noter->Count("FE.ShowInfo");
    (void)m_Browser->Update(0);
    // Zero means that no automatic join is waiting.
    EXPECT_EQ(m_Browser->GetAutoJoinDeadline(), 0u);
    EXPECT_EQ(m_Noter->Count("FE.ShowInfo"), infos + 1);
    ServerRecord::Destroy(target);
}

TEST_F(NetBrowserTest, ALostConnectionOutsideAGameLeavesTheBrowser)
{
    Connect();
    m_Server.Drop();
    // Allows up to three updates for the loss to be noticed and stops at the first request to
    // leave.
    for (int i = 0; i < 3 && m_Noter->Count("GS.LeaveBrowser") == 0; ++i)
        (void)m_Browser->Update(0);
    EXPECT_EQ(m_Noter->Count("GS.LeaveBrowser"), 1u);
}

namespace {

// Writes the pairs with the same AppendKeyValue the lobby's key values offer, in the order given.
// The order matters, because the tests compare whole commands as text.
std::string NetPairs(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    std::string text;
    for (const auto& [key, value] : pairs)
        AppendKeyValue(&text, key, value);
    return text;
}

// The browser as a guest in the staging room of the listed game "Duel" (hosted by "host").
class NetBrowserStagingTest : public NetBrowserTest
{
protected:
    void SetUp() override
    {
        NetBrowserTest::SetUp();
        AddValue("GS.BarracksEnabled", int32_t(1));
        // A second noter, for the messages that hand over to the network game and for pop-ups. It
        // is separate from m_Noter, whose list does not contain these names.
        m_Hand = Noter({"Net.ConnectToServer", "Net.CreateServer", "Net.AddPlayer", "ZNMsg.CreatePopUp"});
    }
    void TearDown() override
    {
        for (ServerRecord* server : m_Servers)
            ServerRecord::Destroy(server);
        QueryReporterDefaultSettings(&QueryReporterSharedSettings());
        NetBrowserTest::TearDown();
    }
    // Lists a staging game of up to four players. A password of "1" says that there is one, and
    // players set to "4" makes the game full. The record is kept in m_Servers and is freed in
    // TearDown.
    void ListGame(const char* title, const char* password, const char* players = "1")
    {
        ServerRecord* server = NetTestServer({{"hostname", title},
                                              {"landscape", "Valley"},
                                              {"password", password},
                                              {"numplayers", players},
                                              {"maxplayers", "4"}});
        m_Servers.push_back(server);
        m_Browser->OnListing(1, title, server, 1, kMatchListAdd, 100);
    }
    // Leads the browser to the point where a guest waits for the host's answer: connected, in the
    // staging room, with the host known. The progress stays at kJoiningStaging, because entering
    // the room is not yet joining the game.
    void EnterAsGuest()
    {
        Connect();
        ListGame("Duel", "0");
        ASSERT_EQ(m_Browser->JoinGame("Duel"), S_OK);
        EXPECT_EQ(m_Browser->GetProgress(), NetBrowser::kJoiningStaging);
        const std::string channel = JoinedChannel();
        // A staging channel starts with the title room's name and a further '!'. What follows is
        // not checked but is kept in m_Channel, since the later commands have to address it.
        ASSERT_EQ(channel.rfind("#GSP!qorbix!", 0), 0u) << channel;
        m_Channel = channel;
        AnswerJoin(channel, "@host al_ice bob");
        ASSERT_EQ(m_Browser->GetLobbyState(), NetBrowser::kStagingRoom);
        // The room's keys: "host" hosts (its flags hold 'h'), "bob" is a guest.
        std::string id;
        for (const std::string& line : m_Server.Take()) {
            // The browser's request for the room's keys carries an id that the answer must repeat.
            // It stands behind "GETCKEY ", the channel and " * ", which is 8 + 3 = 11 characters
            // besides the channel, and is three characters long.
            if (line.rfind("GETCKEY " + channel + " * ", 0) == 0)
                id = line.substr(channel.size() + 11, 3);
            // Taking the lines removes them from the server. The join request may already be among
            // them, so it is put aside here for SentUtms to return.
            if (line.rfind("UTM", 0) == 0)
                m_Early.push_back(line.substr(line.find(" :") + 2));
        }
        ASSERT_EQ(id.size(), 3u);
        // One 702 line per player brings the flags, and the 703 with the same id closes the
        // answer. Until then the browser does not know who hosts and could not tell the host's
        // commands from a guest's.
        m_Server.Send(":s 702 al_ice " + channel + " host " + id + " :\\sh\\\r\n:s 702 al_ice " + channel + " bob " +
                      id + " :\\s\\\r\n:s 703 al_ice " + channel + " " + id + " :End\r\n");
        Peer()->Think();
        Peer()->Think();
        ASSERT_TRUE(Peer()->IsPlayerHost(u"host", kMatchStagingRoom));
    }
    // The handshake commands the browser sent to the room since the last call.
    std::vector<std::string> SentUtms()
    {
        Peer()->Think();
        std::vector<std::string> all;
        // The commands put aside by EnterAsGuest come first, followed by those sent since, so the
        // order of sending is kept. From "UTM #room :JGR ..." only the part behind " :" is
        // returned.
        all.swap(m_Early);
        for (const std::string& line : m_Server.TakeStartingWith("UTM"))
            all.push_back(line.substr(line.find(" :") + 2));
        return all;
    }
    void Utm(const std::string& nick, const std::string& command, const std::string& parameters)
    {
        m_Server.Send(":" + nick + "!u@h UTM " + m_Channel + " :" + command + " " + parameters + "\r\n");
        Peer()->Think();
    }
    Player* Listed(const char* nick)
    {
        XContainer* record = nullptr;
        EXPECT_EQ(ZNGetDataContainer("GS.PlayerList", &record), S_OK);
        // Null when no player of that nick is listed, so tests assert on the result before they
        // read from it.
        return static_cast<PlayerList*>(record)->FindByNick(nick);
    }

    MessageNoter* m_Hand = nullptr;
    std::string m_Channel;
    std::vector<std::string> m_Early;
    std::vector<ServerRecord*> m_Servers;
};

} // namespace

TEST_F(NetBrowserStagingTest, AGuestAsksToJoinAndTheHostsAnswerHandsOverToTheNetworkGame)
{
    EnterAsGuest();
    const std::vector<std::string> sent = SentUtms();
    ASSERT_EQ(sent.size(), 1u);
    // The guest asks exactly once, and names itself with both of its addresses. The host's answer
    // repeats them, which is how the guest recognises its own.
    EXPECT_EQ(sent[0], "JGR " + NetPairs({{"nick", "al_ice"}, {"privateip", "192.168.1.5"}, {"publicip", "1.2.3.4"}}));

    // An answer from anyone but the host changes nothing, nor one whose host is not its sender.
    const std::string forged = NetPairs({{"nick", "al_ice"},
                                         {"privateip", "192.168.1.5"},
                                         {"publicip", "1.2.3.4"},
                                         {"hostprvip", "6.6.6.6"},
                                         {"hostpubip", "6.6.6.6"},
                                         {"host", "bob"}});
    // Bob sends the forged answer himself and is not the host. When "host" sends the same text,
    // the host named in it is "bob" and so not the sender. Either mismatch is enough for it to be
    // ignored.
    Utm("bob", "JGS", forged);
    Utm("host", "JGS", forged);
    Utm("bob", "JGF", NetPairs({{"nick", "al_ice"}}));
    Utm("bob", "APE", NetPairs({{"privateip", "6.6.6.6"}, {"publicip", "6.6.6.6"}, {"hosting", "1"}}));
    EXPECT_EQ(m_Hand->Count("Net.ConnectToServer"), 0u);
    EXPECT_FALSE(m_Browser->IsJoined());
    EXPECT_EQ(m_Browser->GetProgress(), NetBrowser::kJoiningStaging);
    // Bob may be listed or not at this point; what counts is that his claim to be hosting was not
    // believed.
    EXPECT_TRUE(Listed("bob") == nullptr || !Listed("bob")->m_Host);
    const size_t added = m_Hand->Count("Net.AddPlayer");

    // Another guest's answer lists that guest but hands nothing over here.
    Utm("host", "JGS",
        NetPairs({{"nick", "bob"},
                  {"privateip", "10.1.1.1"},
                  {"publicip", "1.2.3.4"},
                  {"hostprvip", "10.0.0.2"},
                  {"hostpubip", "5.6.7.8"},
                  {"host", "host"}}));
    ASSERT_NE(Listed("bob"), nullptr);
    EXPECT_STREQ(Listed("bob")->m_IpAddress.GetText(), "10.1.1.1"); // behind our router: its own address
    EXPECT_EQ(m_Hand->Count("Net.ConnectToServer"), 0u);
    EXPECT_EQ(m_Hand->Count("Net.AddPlayer"), added + 1);

    // The nick in this answer is our own, so it is the one that adds the host, starts the
    // connection and marks the browser as joined. The host's public address differs from ours and
    // is therefore the one used.
    Utm("host", "JGS",
        NetPairs({{"nick", "al_ice"},
                  {"privateip", "192.168.1.5"},
                  {"publicip", "1.2.3.4"},
                  {"hostprvip", "10.0.0.2"},
                  {"hostpubip", "5.6.7.8"},
                  {"host", "host"}}));
    const Player* host = Listed("host");
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(host->m_Host);
    EXPECT_STREQ(host->m_IpAddress.GetText(), "5.6.7.8"); // another router: its public address
    EXPECT_EQ(m_Hand->Count("Net.ConnectToServer"), 1u);
    EXPECT_TRUE(m_Browser->IsJoined());
}

TEST_F(NetBrowserStagingTest, OnlyWholeCommandsCountAndAGuestIgnoresJoinRequests)
{
    EnterAsGuest();
    (void)SentUtms();
    // Commands are compared as a whole: one letter more, one letter less or no command at all is
    // not handled and returns S_FALSE.
    EXPECT_EQ(m_Browser->OnUTM("JGRX", "", "bob"), S_FALSE);
    EXPECT_EQ(m_Browser->OnUTM("JG", "", "bob"), S_FALSE);
    EXPECT_EQ(m_Browser->OnUTM(nullptr, "", "bob"), S_FALSE);
    Utm("bob", "JGR", NetPairs({{"nick", "bob"}, {"privateip", "1.1.1.1"}, {"publicip", "2.2.2.2"}}));
    // Only a host answers a join request. As a guest the browser reads it and sends nothing.
    EXPECT_TRUE(SentUtms().empty());
    // Hostile parameters: no pairs, stray marks, a nick of nothing.
    for (const std::string& parameters : {std::string(), std::string("\x01\x02\x01"), std::string("\x01nick\x02")}) {
        // The three commands are recognised and return S_OK even when their parameters hold
        // nothing usable. Since none of them yields our own nick, nobody is connected or sent
        // away.
        EXPECT_EQ(m_Browser->OnUTM("JGS", parameters.c_str(), "host"), S_OK);
        EXPECT_EQ(m_Browser->OnUTM("APE", parameters.c_str(), ""), S_OK);
        EXPECT_EQ(m_Browser->OnUTM("JGF", parameters.c_str(), "host"), S_OK);
    }
    EXPECT_EQ(m_Hand->Count("Net.ConnectToServer"), 0u);
    // A failure answering our own request makes the guest leave.
    Utm("host", "JGF", NetPairs({{"nick", "al_ice"}}));
    // The kick's progress is overwritten by the guest's leaving, which goes back to the title room.
    EXPECT_EQ(m_Browser->GetProgress(), NetBrowser::kLeftAsGuest);
    // Leaving as a guest makes the browser ask for the title room's channel again.
    EXPECT_EQ(JoinedChannel(), "#GSP!qorbix");
}

TEST_F(NetBrowserStagingTest, APasswordIsAskedForOnlyWhenTheGameHasOne)
{
    Connect();
    ListGame("Locked", "1");
    ListGame("Full", "0", "4");
    EXPECT_EQ(m_Browser->JoinGame("Locked"), S_OK);
    // The pop-up takes the place of the join: the call returns S_OK, but the browser does not
    // start to enter the staging room.
    EXPECT_EQ(m_Hand->Count("ZNMsg.CreatePopUp"), 1u);
    EXPECT_NE(m_Browser->GetProgress(), NetBrowser::kJoiningStaging);
    // The results tell the two refusals apart: S_FALSE for a listed game without a free place,
    // E_FAIL for a title that is not in the list.
    EXPECT_EQ(m_Browser->JoinGame("Full"), S_FALSE);
    EXPECT_EQ(m_Browser->JoinGame("Nowhere"), E_FAIL);
    // Outside a staging room nothing is broadcast.
    EXPECT_EQ(m_Browser->BroadcastUTM("JGR", "", false), S_FALSE);
}

TEST_F(NetBrowserStagingTest, TheHostAnswersJoinRequestsUntilTheGameIsFull)
{
    // The game is reported from a port the system hands out, to loopback.
    MatchPeerSharedSettings().FirstStagingPort = 0;
    // The reporting settings are redirected before CreateGame starts to publish, so that the
    // reports stay on this machine.
    QueryReporterSettings& report = QueryReporterSharedSettings();
    QueryReporterDefaultSettings(&report);
    report.MasterHostOverride = "127.0.0.1";
    report.LocalAddressOverride = "127.0.0.1";
    Connect();
    SetUpSetText("Game.hostname", "My Game");
    // The limit of 2 lets one guest in beside the host and makes the next request fail.
    SetUpSetInt("ZNNET.Value.MaxPlayers", 2);
    ASSERT_EQ(m_Browser->CreateGame(), S_OK);
    EXPECT_TRUE(m_Browser->IsPublishing());
    // The helper that speaks as other players addresses m_Channel, so a hosting test has to set it
    // itself, as EnterAsGuest does for the guest tests.
    m_Channel = JoinedChannel();
    ASSERT_EQ(m_Channel.rfind("#GSP!qorbix!", 0), 0u) << m_Channel;
    AnswerJoin(m_Channel, "@al_ice");
    ASSERT_EQ(m_Browser->GetLobbyState(), NetBrowser::kStagingRoom);
    ASSERT_TRUE(m_Browser->IsHost());
    (void)SentUtms();

    const std::string request = NetPairs({{"nick", "bob"}, {"privateip", "10.9.9.9"}, {"publicip", "9.9.9.9"}});
    Utm("bob", "JGR", request);
    // The answer repeats the request unchanged and adds the host's two addresses and its nick. A
    // guest needs these to choose an address and to check the sender.
    EXPECT_EQ(SentUtms(), std::vector<std::string>{
                              "JGS " + request +
                              NetPairs({{"hostprvip", "192.168.1.5"}, {"hostpubip", "1.2.3.4"}, {"host", "al_ice"}})});
    // Host and guest are entered by hand, because an answered request alone does not list them
    // here. With two players and a limit of two the game is now full.
    for (const char* nick : {"al_ice", "bob"}) {
        ZefPtr<GSPlayer> player(static_cast<GSPlayer*>(GSPlayer::sClass.CreateInstance()));
        player->m_Nick = nick;
        (void)m_Browser->AddPlayer(player.Get());
    }
    // A request on behalf of another nick is not answered.
    Utm("bob", "JGR", NetPairs({{"nick", "carol"}}));
    // Bob is the sender but the request names carol. It gets no answer at all, not even a refusal.
    // Carol's own request below is refused with JGF, since the game is full.
    EXPECT_TRUE(SentUtms().empty());
    const std::string third = NetPairs({{"nick", "carol"}, {"privateip", "10.8.8.8"}, {"publicip", "8.8.8.8"}});
    Utm("carol", "JGR", third);
    EXPECT_EQ(SentUtms(), std::vector<std::string>{"JGF " + third});

    // The game's password goes to the room, and to the log, only as whether there is one.
    {
        // The capture covers only this block. Sharing is switched on for it so that the keys
        // really go out to the room, and both sharing and the password are put back at the end for
        // the steps that follow.
        InfoLogCapture log;
        ASSERT_EQ(m_Browser->SetSharing(true), S_OK);
        SetUpSetText("ZNNET.Value.Password", "s3cret");
        EXPECT_EQ(m_Browser->PublishGameKeys(), 0);
        Peer()->Think();
        EXPECT_NE(log.Text().find("password ----> 1"), std::string::npos) << log.Text();
        EXPECT_EQ(log.Text().find("s3cret"), std::string::npos) << log.Text();
        for (const std::string& line : m_Server.Take())
            EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
        SetUpSetText("ZNNET.Value.Password", "");
        ASSERT_EQ(m_Browser->SetSharing(false), S_OK);
    }

    // A newcomer of another build is kicked; one without a version is not.
    m_Server.Send(":bob!u@h JOIN " + m_Channel + "\r\n");
    Peer()->Think();
    const std::vector<std::string> names = {"b_gamever"};
    (void)m_Server.Take();
    // The version is one above our own, so bob counts as running another build and exactly one
    // kick goes out.
    m_Browser->OnGlobalKeys(true, "bob", names, {std::to_string(g_uBuildVersion + 1)});
    Peer()->Think();
    EXPECT_EQ(m_Server.TakeStartingWith("KICK").size(), 1u);
    ASSERT_NE(Listed("bob"), nullptr);
    // Sets bob's version back to 0, meaning none is known. The empty key report after it brings no
    // version either, so there is nothing to compare and no reason for a kick.
    Listed("bob")->m_Version = 0;
    m_Browser->OnGlobalKeys(true, "bob", {}, {});
    Peer()->Think();
    EXPECT_TRUE(m_Server.TakeStartingWith("KICK").empty());

    // The game begins: the reporting ends and latecomers are turned away.
    ASSERT_EQ(m_Browser->StopAcceptingPlayers(), S_OK);
    EXPECT_FALSE(m_Browser->IsPublishing());
    // The key has to change together with the end of the reporting, so that whoever still reads
    // the game's keys sees it as closed.
    EXPECT_EQ(Key(GameBrowserKeys::kGameKeys, "gamemode"), "closedplaying");
    Utm("dave", "JGR", NetPairs({{"nick", "dave"}}));
    const std::vector<std::string> last = SentUtms();
    ASSERT_FALSE(last.empty());
    // The start command has no parameters but keeps the blank behind its name. It was queued
    // before dave's request came in, so it is the first line and his refusal the last.
    EXPECT_EQ(last.front(), "GML "); // the start, which ends the reporting
    EXPECT_EQ(last.back(), "JGF " + NetPairs({{"nick", "dave"}}));
}

TEST_F(NetBrowserStagingTest, ChooseAddressNeedsBothAddressesOfBothPlayers)
{
    Connect();
    struct Case
    {
        const char* Public;
        const char* Private;
        int32_t Result;
        const char* Chosen;
    } cases[] = {
        {"1.2.3.4", "10.0.0.7", 0, "10.0.0.7"},
        {"5.6.7.8", "10.0.0.7", 0, "5.6.7.8"},
        {"", "10.0.0.7", 1, "kept"},
        {"5.6.7.8", "", 1, "kept"},
        {"1.2.3.04x", "10.0.0.7", 0, "1.2.3.04x"},
        {"1.2.3.4.5", "10.0.0.7", 0, "1.2.3.4.5"},
        // Behind the same router, but without a private address to reach it by.
        {"1.2.3.4", "0.0.0.0", 0, "1.2.3.4"},
        {"1.2.3.4", "10.0.0", 0, "1.2.3.4"},
    };
    for (const Case& c : cases) {
        ZefPtr<GSPlayer> player(static_cast<GSPlayer*>(GSPlayer::sClass.CreateInstance()));
        player->m_PublicIp = c.Public;
        player->m_PrivateIp = c.Private;
        // Starts with a marker text, so that a refused choice can be seen to leave the caller's
        // string alone.
        std::string chosen = "kept";
        EXPECT_EQ(m_Browser->ChooseAddress(&chosen, player.Get()), c.Result) << c.Public;
        EXPECT_EQ(chosen, c.Chosen) << c.Public;
    }
}

TEST_F(NetBrowserStagingTest, TheReportingAnswersFromTheGameKeys)
{
    Start();
    QRKeyBuffer keys;
    m_Browser->ReportKeyList(0, &keys);
    // Kind 0 asks for the server's keys and returns every id registered for the report. Kind 1
    // returns none, since the game has no keys of that kind to report.
    EXPECT_EQ(keys.Count, m_Browser->GetReportKeyIds().size());
    QRKeyBuffer none;
    m_Browser->ReportKeyList(1, &none);
    EXPECT_EQ(none.Count, 0u);
    ASSERT_EQ(m_Browser->SetIntKey(GameBrowserKeys::kGameKeys, "numplayers", 3), S_OK);
    // The count comes straight from the "numplayers" game key, so 3 set there is 3 here. Other
    // kinds count 0.
    EXPECT_EQ(m_Browser->ReportCount(1), 3);
    EXPECT_EQ(m_Browser->ReportCount(0), 0);
    QRBuffer out;
    m_Browser->ReportServerKey(1, &out); // "hostname"
    EXPECT_GT(out.Length, 0u);
    // An id without a key behind it must not touch the buffer, so even a null one is accepted.
    m_Browser->ReportServerKey(200, nullptr);
}

TEST_F(NetBrowserTest, ThePresenceConnectionLivesWithTheLobbyAndKeepsItsCache)
{
    // The cache starts with two profiles, and only the first is marked valid. The file is written
    // before Start so that the browser finds it when it opens the presence connection.
    WriteFile("gp.info", "2\n[4]\nvalid=1\nnick=kept\n\n[5]\nuserid=9\n\n");
    Start();
    ASSERT_NE(m_Browser->GetPresence(), nullptr);
    EXPECT_EQ(m_Browser->GetPresence()->ProductId(), NetBrowser::kPresenceProductId);
    // A presence error reaches the front end from the next update.
    const size_t errors = m_Noter->Count("FE.ShowError");
    m_Browser->GetPresence()->SetError(5, "gone");
    // The error is only recorded here. The update that follows passes it to the front end, which
    // is where the count goes up by one.
    m_Browser->GetPresence()->ReportError(kPresenceNetworkError, false);
    (void)m_Browser->Update(0);
    EXPECT_EQ(m_Noter->Count("FE.ShowError"), errors + 1);
    m_Tasks->RemoveTask(m_Browser->GetTaskId());
    m_Tasks->ReleaseRemovedTasks();
    EXPECT_EQ(m_Browser->GetPresence(), nullptr);
    // Closing the lobby writes the cache back. Profile 4 keeps its nick and gets a default for
    // each field the old file left out; profile 5 was not valid and is gone.
    EXPECT_EQ(ReadFile("gp.info"), "2\n[4]\nvalid=1\nnick=kept\nemail=\nfirstname=\nlastname=\nhomepage=\nicquin=0\n"
                                   "zipcode=\ncountrycode=\nbirthday=0\nbirthmonth=0\nbirthyear=0\nsex=Pat\n"
                                   "publicmask=0\naimname=\npic=0\noccupationid=0\nindustryid=0\nincomeid=0\n"
                                   "marriedid=0\nchildcount=0\ninterests1=0\nownership1=0\nconntypeid=0\n\n");
}

TEST_F(NetBrowserTest, TheMessageOfTheDayStepsThroughItsFallbacksAndShowsThePageThatComes)
{
    FakeHttpServer web;
    ASSERT_NE(web.GetPort(), 0);
    // The whole address is asked for in lower case.
    NetBrowserSharedSettings().MotdAddress = web.Url("/MeetLine/vorple/motd/");
    // With this language value the browser asks for the German page first. The value has to exist
    // before Connect, because the first request goes out without a call to RequestMotd.
    AddValue("SAVE.Language", uint32_t(4));
    AddValue("ZNNET.Display.Motd", "");
    ZefPtr<NetPopUps> popUps(static_cast<NetPopUps*>(NetPopUps::sClass.CreateInstance()));
    ASSERT_NE(m_Tasks->AddTask(popUps.Get()), kNoTask);
    popUps->Listen();
    Connect();
    const auto pump = [&] { web.Pump(); };
    const std::string folder = "/meetline/vorple/motd/";
    const std::string version = std::to_string(g_uBuildVersion) + "/";

    // No page at all: the build's folder in German, then in English, then German without the folder.
    ASSERT_TRUE(NetUpdateUntil(m_Browser.Get(), pump, [&] {
        // Waits for three requests and for both fallback marks. Each miss moves one step: first
        // the language changes to English, then the build's folder is dropped and the language
        // returns to German, and the third miss leaves both marks set.
        return web.GetRequests().size() == 3 && m_Browser->GetMotdNoVersion() && m_Browser->GetMotdEnglish();
    }));
    // Gives a fourth request the chance to appear. The fallbacks end here until the message is
    // asked for again.
    for (int i = 0; i < 30; ++i) {
        pump();
        (void)m_Browser->Update(0);
    }
    ASSERT_EQ(web.GetRequests().size(), 3u) << "no fourth request after the third miss";
    EXPECT_EQ(web.GetRequests()[0].Path, folder + version + "german.html");
    EXPECT_EQ(web.GetRequests()[1].Path, folder + version + "english.html");
    EXPECT_EQ(web.GetRequests()[2].Path, folder + "german.html");
    EXPECT_TRUE(popUps->Names.empty());

    // The next connect asks for the English page without the folder; it comes and is shown.
    // The server's text is shown as text: a data value's reference in it names nothing.
    web.SetPage(folder + "english.html", {200, "Gribs <b>ahoy</b> /*GS.Login.Password*/", {}});
    // The marks are still set from the third miss, so this request goes to the English page
    // outside the build's folder, the one step not tried yet.
    m_Browser->RequestMotd();
    ASSERT_TRUE(NetUpdateUntil(m_Browser.Get(), pump, [&] { return !popUps->Names.empty(); }));
    EXPECT_EQ(web.GetRequests().back().Path, folder + "english.html");
    EXPECT_EQ(popUps->Names, std::vector<std::string>{"ZNNETP.DisplayMotd"});
    EXPECT_EQ(SetUpText("ZNNET.Display.Motd"), "Gribs <b>ahoy</b> / *GS.Login.Password*/");
    // A page that arrives clears both marks, so the next request begins again with the build's
    // folder and the German page.
    EXPECT_FALSE(m_Browser->GetMotdNoVersion());
    EXPECT_FALSE(m_Browser->GetMotdEnglish());

    // Any other failure changes nothing: no fallback, no pop-up.
    web.SetPage(folder + version + "german.html", {500, "down", {}});
    // The first address now answers with status 500. Only a page that does not exist leads to a
    // fallback, so this stays the fifth and last request and the earlier pop-up remains the only
    // one.
    m_Browser->RequestMotd();
    ASSERT_TRUE(NetUpdateUntil(m_Browser.Get(), pump, [&] { return web.GetRequests().size() == 5; }));
    for (int i = 0; i < 30; ++i) {
        pump();
        (void)m_Browser->Update(0);
        ::usleep(1000);
    }
    EXPECT_EQ(web.GetRequests().size(), 5u);
    EXPECT_FALSE(m_Browser->GetMotdNoVersion());
    EXPECT_FALSE(m_Browser->GetMotdEnglish());
    EXPECT_EQ(popUps->Names.size(), 1u);
}

TEST_F(NetBrowserTest, WithoutAnAddressNoMessageOfTheDayIsAskedFor)
{
    Connect();
    // The fixture's settings give no address, and an empty one makes RequestMotd do nothing. The
    // fallback marks stay clear because no request has failed.
    EXPECT_EQ(m_Browser->MotdAddress(), "");
    m_Browser->RequestMotd();
    EXPECT_FALSE(m_Browser->GetMotdNoVersion());
    EXPECT_FALSE(m_Browser->GetMotdEnglish());
}

TEST_F(NetBrowserTest, PortForwardingMapsTheGamePortOnTheRouterAndRemovesItWhenTheLobbyCloses)
{
    FakeUpnpGateway router;
    ASSERT_NE(router.GetSearchPort(), 0);
    NetBrowserSettings& settings = NetBrowserSharedSettings();
    // Forwarding and the search address are set before Start, since the browser creates its port
    // mapper as it starts. The search goes to the fake router on the loop-back and not to the
    // local network.
    settings.ForcePortForwarding = true;
    settings.PortMapping.SearchAddress = "127.0.0.1";
    settings.PortMapping.SearchPort = router.GetSearchPort();
    Start();
    ASSERT_NE(m_Browser->GetPortMapper(), nullptr);
    const auto pump = [&] { router.Pump(); };
    // The wait also ends when the mapper is gone, which is how the browser gives up. A refusal
    // thus ends the loop at once, and the ASSERT behind it tells the two outcomes apart.
    ASSERT_TRUE(NetUpdateUntil(m_Browser.Get(), pump, [&] {
        return m_Browser->GetPortMapper() == nullptr || m_Browser->GetPortMapper()->GetMappings().size() == 1;
    }));
    ASSERT_NE(m_Browser->GetPortMapper(), nullptr);
    EXPECT_EQ(m_Browser->GetPortMapper()->GetMappings()[0].ExternalPort, NetBrowser::kForwardedPort);
    EXPECT_EQ(m_Browser->GetPortMapper()->GetAddress()->GetAddress(), 0x0100007Fu);
    ASSERT_EQ(router.Actions().size(), 1u);
    const std::string add = router.Actions()[0].Body;
    for (const char* part : {"<u:AddPortMapping", "<NewExternalPort>5911</NewExternalPort>", "<NewProtocol>TCP<",
                             "<NewInternalPort>5911</NewInternalPort>", "<NewInternalClient>127.0.0.1<",
                             "<NewPortMappingDescription>Vorple<"})
        EXPECT_NE(add.find(part), std::string::npos) << part;

    // The lobby's clean-up waits for the router (answered from another thread here).
    std::atomic<bool> stop{false};
    // Removing the browser blocks this thread until the router has answered the deletion, so the
    // router has to be served from a second one. No ASSERT may stand between here and the join,
    // because returning early would destroy a running thread object and end the program.
    std::thread answering([&] {
        while (!stop) {
            router.Pump();
            ::usleep(1000);
        }
    });
    m_Tasks->RemoveTask(m_Browser->GetTaskId());
    m_Tasks->ReleaseRemovedTasks();
    stop = true;
    // The join comes before the router's actions are read, so that the two threads do not use the
    // router at the same time.
    answering.join();
    EXPECT_EQ(m_Browser->GetPortMapper(), nullptr);
    // Action 0 is the mapping from above and action 1 its removal. Both have to name the same
    // external port, or the router would keep the entry.
    ASSERT_EQ(router.Actions().size(), 2u);
    EXPECT_NE(router.Actions()[1].Body.find("<u:DeletePortMapping"), std::string::npos);
    EXPECT_NE(router.Actions()[1].Body.find("<NewExternalPort>5911</NewExternalPort>"), std::string::npos);
}

TEST_F(NetBrowserTest, WithoutARouterOrWhenItRefusesTheLobbyGoesOnWithoutAMapping)
{
    {
        FakeUpnpGateway router;
        router.SetSearchAnswer("");
        NetBrowserSettings& settings = NetBrowserSharedSettings();
        settings.ForcePortForwarding = true;
        settings.PortMapping.SearchAddress = "127.0.0.1";
        settings.PortMapping.SearchPort = router.GetSearchPort();
        // The search is measured by the test's clock, so it can be made to run out without
        // waiting.
        settings.PortMapping.Clock = [] { return gNetBrowserNow; };
        Start();
        ASSERT_NE(m_Browser->GetPortMapper(), nullptr);
        // Twenty updates without any time passing: the search gets no usable answer but is not
        // given up yet.
        for (int i = 0; i < 20; ++i) {
            router.Pump();
            (void)m_Browser->Update(0);
        }
        ASSERT_NE(m_Browser->GetPortMapper(), nullptr) << "still searching";
        // Moves the clock by exactly the waiting time, which is already enough to end the search
        // and drop the mapper.
        gNetBrowserNow += settings.PortMapping.SearchWaitMs;
        (void)m_Browser->Update(0);
        EXPECT_EQ(m_Browser->GetPortMapper(), nullptr);
        EXPECT_GE(router.GetSearches(), 1);
        // The second half calls Start again and overwrites m_Browser. TearDown would then remove
        // only the second browser, so the first one has to be taken out here.
        m_Tasks->RemoveTask(m_Browser->GetTaskId());
        m_Tasks->ReleaseRemovedTasks();
    }
    {
        FakeUpnpGateway router;
        router.Http().SetPage(FakeUpnpGateway::kControlPath, {500, "<s:Fault/>", {}});
        NetBrowserSettings& settings = NetBrowserSharedSettings();
        // The second half waits for real answers and does not use the stopped clock. Forced
        // forwarding and the search address still hold from the first half; only the port changes,
        // because this is another router.
        settings.PortMapping.Clock = nullptr;
        settings.PortMapping.SearchPort = router.GetSearchPort();
        Start();
        ASSERT_TRUE(NetUpdateUntil(
            m_Browser.Get(), [&] { router.Pump(); }, [&] { return m_Browser->GetPortMapper() == nullptr; }));
        // The refused request is not repeated, and as nothing was mapped no deletion follows.
        EXPECT_EQ(router.Actions().size(), 1u);
    }
}

TEST(UPnPPortMapper, RefusesOtherProtocolsAndRemovesOnlyWhatItMapped)
{
    ZefUpnpSettings settings;
    UPnPPortMapper mapper(settings);
    // Not opened: nothing to ask.
    EXPECT_EQ(mapper.AddMapping("Vorple", UPnPPortMapper::kProtocolTcp, 5911, 5911), S_FALSE);
    EXPECT_EQ(mapper.AddMapping("Vorple", 1, 5911, 5911), S_FALSE);
    EXPECT_EQ(mapper.RemoveMapping(99, 5911), S_FALSE);
    EXPECT_EQ(mapper.RemoveMapping(UPnPPortMapper::kProtocolUdp, 5911), S_FALSE);
    EXPECT_FALSE(mapper.IsRouterKnown());
    EXPECT_EQ(mapper.GetAddress()->GetAddress(), 0u);
    // The destructor runs after this as well, so closing has to work on a mapper that was never
    // opened and leave nothing behind to wait for.
    mapper.Close(); // nothing mapped: returns at once
}

/*
 * Drives one peer against a scripted chat server and list master and checks both what it sends and
 * what it reports. The fixture makes the service available, creates the peer and sets its title;
 * helpers then connect it and answer its joins. A test feeds server text, calls Think so that the
 * peer reads it and delivers its callbacks, then compares the event log and the lines sent. Time
 * is a test clock moved by hand. The tests of pings and hosting also use sockets on this machine.
 */
#include "code/brantle/net/matchmaking/MatchPeer.h"

#include "code/brantle/net/matchmaking/AvailabilityProbe.h"
#include "code/brantle/net/matchmaking/ChatText.h"
#include "code/brantle/net/matchmaking/ListCipherState.h"
#include "code/brantle/net/matchmaking/PeerAddressCode.h"
#include "code/brantle/net/matchmaking/Pinger.h"
#include "code/brantle/net/matchmaking/QueryReporter.h"
#include "code/brantle/net/matchmaking/ServerList.h"
#include "code/brantle/net/matchmaking/ServerRecord.h"
#include "engine/kernel/net/XUdpPacketPort.h"
#include "engine/runtime/system/ZefTimer.h"
#include "tests/code/brantle/net/matchmaking/MatchPeerTestServer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
// The callbacks add one text per event, in order. Tests mostly compare the whole log, so an extra,
// repeated or misplaced event fails as surely as a missing one.
std::vector<std::string> gPeerSeen;
// While it equals the peer, the Disconnected callback shuts that peer down from inside; null
// leaves the callback to log alone.
MatchPeer* gPeerShutdownInside = nullptr;

// Calls without a nick or value mark the end of an answer, and "(none)" makes them visible in the
// log.
std::string PeerText(const char16_t* text)
{
    return text != nullptr ? ChatTextToUtf8(text) : std::string("(none)");
}

void PeerSeenConnect(MatchPeer*, int success, int code, void*)
{
    gPeerSeen.push_back("connect " + std::to_string(success) + " " + std::to_string(code));
}
void PeerSeenListing(MatchPeer*, int success, const char16_t* name, ServerRecord* server, int staging, int message,
                     int progress, void*)
{
    // Without a record the name and staging flag drop out: "list 1 4 100" is success, message 4
    // and progress 100.
    gPeerSeen.push_back("list " + std::to_string(success) + " " + std::to_string(message) + " " +
                        (server != nullptr ? PeerText(name) + " " + std::to_string(staging) + " " : std::string()) +
                        std::to_string(progress));
}
void PeerSeenJoin(MatchPeer*, int success, int result, int room, void*)
{
    gPeerSeen.push_back("join " + std::to_string(success) + " " + std::to_string(result) + " " + std::to_string(room));
}

MatchPeerCallbacks PeerSeenCallbacks()
{
    MatchPeerCallbacks c;
    c.Disconnected = [](MatchPeer* peer, const char16_t* reason, void*) {
        gPeerSeen.push_back("disconnected " + PeerText(reason));
        if (gPeerShutdownInside == peer) {
            MatchPeer::Shutdown(peer);
            // Logged after Shutdown to show that control returns to the callback.
            gPeerSeen.push_back("still here");
        }
    };
    c.RoomMessage = [](MatchPeer*, int room, const char16_t* nick, const char16_t* text, int type, void*) {
        gPeerSeen.push_back("say " + std::to_string(room) + " " + PeerText(nick) + " " + PeerText(text) + " " +
                            std::to_string(type));
    };
    c.RoomUTM = [](MatchPeer*, int room, const char16_t* nick, const char16_t* command, const char16_t* parameters,
                   int authenticated, void*) {
        // Command and parameters are joined by a slash, so "GML go" on the wire reads "GML/go"
        // here.
        gPeerSeen.push_back("utm " + std::to_string(room) + " " + PeerText(nick) + " " + PeerText(command) + "/" +
                            PeerText(parameters) + " " + std::to_string(authenticated));
    };
    c.PrivateMessage = [](MatchPeer*, const char16_t* nick, const char16_t* text, int type, void*) {
        gPeerSeen.push_back("private " + PeerText(nick) + " " + PeerText(text) + " " + std::to_string(type));
    };
    c.ReadyChanged = [](MatchPeer*, const char16_t* nick, int ready, void*) {
        gPeerSeen.push_back("ready " + PeerText(nick) + " " + std::to_string(ready));
    };
    c.GameStarted = [](MatchPeer*, const ServerRecord* host, const char16_t* message, void*) {
        gPeerSeen.push_back(std::string("started ") + (host != nullptr ? "host " : "nohost ") + PeerText(message));
    };
    c.PlayerJoined = [](MatchPeer*, int room, const char16_t* nick, void*) {
        gPeerSeen.push_back("joined " + std::to_string(room) + " " + PeerText(nick));
    };
    c.PlayerLeft = [](MatchPeer*, int room, const char16_t* nick, const char16_t* reason, void*) {
        gPeerSeen.push_back("left " + std::to_string(room) + " " + PeerText(nick) + " " + PeerText(reason));
    };
    c.Kicked = [](MatchPeer*, int room, const char16_t* kicker, const char16_t* reason, void*) {
        gPeerSeen.push_back("kicked " + std::to_string(room) + " " + PeerText(kicker) + " " + PeerText(reason));
    };
    c.PlayerChangedNick = [](MatchPeer*, int room, const char16_t* a, const char16_t* b, void*) {
        gPeerSeen.push_back("nick " + std::to_string(room) + " " + PeerText(a) + " " + PeerText(b));
    };
    c.PlayerInfo = [](MatchPeer*, int room, const char16_t* nick, uint32_t address, int32_t profile, void*) {
        gPeerSeen.push_back("info " + std::to_string(room) + " " + PeerText(nick) + " " + std::to_string(address) +
                            " " + std::to_string(profile));
    };
    c.PlayerFlagsChanged = [](MatchPeer*, int room, const char16_t* nick, int from, int to, void*) {
        // Written as old>new, for example "0>32" when a player becomes an operator.
        gPeerSeen.push_back("flags " + std::to_string(room) + " " + PeerText(nick) + " " + std::to_string(from) + ">" +
                            std::to_string(to));
    };
    c.Ping = [](MatchPeer*, const char16_t* nick, int ping, void*) {
        gPeerSeen.push_back("ping " + PeerText(nick) + " " + std::to_string(ping));
    };
    c.CrossPing = [](MatchPeer*, const char16_t* a, const char16_t* b, int ping, void*) {
        gPeerSeen.push_back("crossping " + PeerText(a) + " " + PeerText(b) + " " + std::to_string(ping));
    };
    c.RoomKeyChanged = [](MatchPeer*, int room, const char16_t* nick, const char16_t* key, const char16_t* value,
                          void*) {
        gPeerSeen.push_back("key " + std::to_string(room) + " " + PeerText(nick) + " " + PeerText(key) + "=" +
                            PeerText(value));
    };
    return c;
}

class MatchPeerTest : public ::testing::Test
{
protected:
    // The order matters: Initialise returns null unless the service is known to be available, and
    // the scripted settings must stand before the peer is made.
    void SetUp() override
    {
        MatchScriptedSettings();
        MatchServiceAvailable();
        gPeerSeen.clear();
        gPeerShutdownInside = nullptr;
        MatchPeerScriptedSettings();
        Peer = MatchPeer::Initialise(PeerSeenCallbacks());
        ASSERT_NE(Peer, nullptr);
        ASSERT_TRUE(Peer->SetTitle(Title()));
    }
    void TearDown() override
    {
        // Also runs with a null Peer, which the test of shutting down inside a callback leaves
        // behind.
        MatchPeer::Shutdown(Peer);
        // These settings are shared by the whole program, so they are put back for the tests that
        // follow.
        MatchPeerDefaultSettings(&MatchPeerSharedSettings());
        PingerDefaultSettings(&PingerSharedSettings());
        ServerListDefaultSettings(&ServerListSharedSettings());
        MatchDefaultSettings();
        AvailabilityProbe::Reset();
    }
    static MatchTitle Title()
    {
        MatchTitle title;
        // The title names the channels: its title room is "#GSP!brantle".
        title.Title = "brantle";
        title.SecretKey = "Qm71Zt";
        title.ListingGameName = "brantle";
        title.ListingSecretKey = "Qm71Zt";
        title.GameVersion = 3;
        title.MaxDirectQueries = 4;
        title.NatNegotiation = true;
        for (int room = 0; room < kMatchRoomKinds; ++room)
            title.PingRooms[room] = title.CrossPingRooms[room] = true;
        return title;
    }
    // Attach follows the peer's Connect, which is what opens the connection to attach to. Welcome
    // then plays the server's side of the registration, with the public address and the confirmed
    // nick. The lines and events of all this are dropped, so a test starts with both logs empty.
    void Connect()
    {
        Peer->Connect(u"me", 0, nullptr, &PeerSeenConnect, nullptr, false);
        Server.Attach();
        Server.Welcome(Peer, "1.2.3.4", "me");
        ASSERT_TRUE(Peer->IsConnected());
        (void)Server.Take();
        gPeerSeen.clear();
    }
    // The server's answer to a join: the echo, the names and their end.
    void AnswerJoin(const std::string& channel, const std::string& names)
    {
        // In the names an "@" marks an operator and a "+" a voice. The 366 line ends the list and
        // completes the join.
        Server.Send(":me!u@h JOIN " + channel + "\r\n:s 353 me = " + channel + " :" + names + "\r\n:s 366 me " +
                    channel + " :End\r\n");
        Peer->Think();
    }
    // Leaves the join result in the event log and the peer's own lines with the server; tests that
    // compare either one clear it first.
    void EnterTitleRoom(const std::string& names)
    {
        Peer->JoinTitleRoom(nullptr, &PeerSeenJoin, nullptr, false);
        AnswerJoin("#GSP!brantle", names);
    }
    // The query id of the last key request sent.
    std::string KeyQueryId(const std::vector<std::string>& lines)
    {
        // From "GETCKEY #GSP!brantle * 123 0 :..." this takes the three characters after " * ",
        // that is "123". The last request wins. With no request the result is empty, which is why
        // callers first check that its size is 3.
        std::string id;
        for (const std::string& line : lines)
            if (line.rfind("GETCKEY", 0) == 0)
                id = line.substr(line.find(" * ") + 3, 3);
        return id;
    }
    MatchPeer* Peer = nullptr;
    MatchPeerTestServer Server;
};
} // namespace

TEST_F(MatchPeerTest, InitialiseNeedsAnAvailableService)
{
    // Undoes the availability that SetUp arranged; the fixture's own peer exists already and stays
    // for TearDown.
    AvailabilityProbe::Reset();
    EXPECT_EQ(MatchPeer::Initialise(PeerSeenCallbacks()), nullptr);
}

TEST_F(MatchPeerTest, ConnectAnswersTheUserNameWithTheAddressAndTakesTheConfirmedNick)
{
    // 42 is the profile id, looked for below inside the user name.
    Peer->Connect(u"me", 42, nullptr, &PeerSeenConnect, nullptr, false);
    Server.Attach();
    // A second connect while connecting fails alone.
    Peer->Connect(u"other", 0, nullptr, &PeerSeenConnect, nullptr, false);
    Peer->Think();
    EXPECT_EQ(gPeerSeen, std::vector<std::string>{"connect 0 0"});
    // The cipher request goes out alone; the rest of the registration waits for the server's
    // answer to it.
    EXPECT_EQ(Server.Take(), std::vector<std::string>{"CRYPT des 1 brantle"});
    gPeerSeen.clear();
    // The server confirms another nick than the one asked for, and the peer must take the
    // server's.
    Server.Welcome(Peer, "1.2.3.4", "me_2");
    EXPECT_EQ(gPeerSeen, std::vector<std::string>{"connect 1 0"});
    EXPECT_TRUE(Peer->IsConnected());
    EXPECT_EQ(PeerText(Peer->GetNick()), "me_2");
    EXPECT_EQ(Peer->GetPublicIP(), MatchTestAddress(1, 2, 3, 4));
    const std::vector<std::string> sent = Server.TakeStartingWith("USER");
    ASSERT_EQ(sent.size(), 1u);
    // The user name carries the address and profile; the real name is the machine id's digest.
    uint32_t address = 0;
    int32_t profile = 0;
    // "USER " is five characters long, so the user name starts at index 5 and runs up to the next
    // space.
    const std::string userName = sent[0].substr(5, sent[0].find(' ', 5) - 5);
    ASSERT_TRUE(PeerReadUserName(userName, &address, &profile)) << sent[0];
    EXPECT_EQ(address, MatchTestAddress(1, 2, 3, 4));
    EXPECT_EQ(profile, 42);
    // The last 32 characters are compared with themselves, so what this really checks is the colon
    // in front of them. The next check requires those 32 to be lower-case hexadecimal digits.
    EXPECT_EQ(sent[0].substr(sent[0].size() - 33),
              ":" + std::string(32, '0').replace(0, 32, sent[0].substr(sent[0].size() - 32)));
    EXPECT_EQ(sent[0].find_first_not_of("0123456789abcdef", sent[0].size() - 32), std::string::npos);

    // The keep-alive goes out after five minutes of quiet.
    gMatchTestNow += MatchPeer::kKeepAliveMs + 1;
    Peer->Think();
    Peer->Think();
    EXPECT_EQ(Server.TakeStartingWith("PING"), std::vector<std::string>{"PING"});
}

TEST_F(MatchPeerTest, ConnectWithoutTitleOrAnswerFails)
{
    Peer->ClearTitle();
    // Blocking, yet it returns at once: without a title there is nothing to connect for.
    Peer->Connect(u"me", 0, nullptr, &PeerSeenConnect, nullptr, true);
    EXPECT_EQ(gPeerSeen, std::vector<std::string>{"connect 0 0"});
    ASSERT_TRUE(Peer->SetTitle(Title()));
    gPeerSeen.clear();
    // A blocking connect to a server that never welcomes gives up (the test clock moves with each wait).
    Peer->Connect(u"me", 0, nullptr, &PeerSeenConnect, nullptr, true);
    EXPECT_EQ(gPeerSeen, std::vector<std::string>{"connect 0 0"});
    EXPECT_FALSE(Peer->IsConnected());
    EXPECT_FALSE(Peer->IsConnecting());
    // A failed connection leaves no chat client behind, so the peer is ready for a fresh attempt.
    EXPECT_EQ(Peer->Chat(), nullptr);
}

TEST_F(MatchPeerTest, LostConnectionReportsOnceAndLeavesEverything)
{
    Connect();
    EnterTitleRoom("@me bob");
    ASSERT_TRUE(Peer->InRoom(kMatchTitleRoom));
    gPeerSeen.clear();
    Server.Drop();
    // The second Think shows that the loss is reported once. The log also holds no "left" events,
    // although the peer was in a room with bob.
    Peer->Think();
    Peer->Think();
    EXPECT_EQ(gPeerSeen, std::vector<std::string>{"disconnected Disconnected"});
    EXPECT_FALSE(Peer->IsConnected());
    EXPECT_FALSE(Peer->InRoom(kMatchTitleRoom));
    // The nick belonged to the connection and goes with it.
    EXPECT_EQ(Peer->GetNick(), nullptr);
    EXPECT_EQ(Peer->Chat(), nullptr);
}

TEST_F(MatchPeerTest, ShutdownInsideACallbackWaitsForItToReturn)
{
    Connect();
    gPeerShutdownInside = Peer;
    Server.Drop();
    // The loss is noticed here, and the callback calls Shutdown while the peer is still running
    // this Think.
    Peer->Think();
    EXPECT_EQ(gPeerSeen, (std::vector<std::string>{"disconnected Disconnected", "still here"}));
    // True means the shutdown was put off during the callback. After it the peer is gone, so the
    // pointer is cleared before TearDown can use it again.
    EXPECT_TRUE(MatchPeer::ShutdownIfDeferred(Peer));
    Peer = nullptr;
}

TEST_F(MatchPeerTest, JoiningTheTitleRoomTakesItsPlayersAndAsksTheirKeys)
{
    Connect();
    Peer->JoinTitleRoom(u"pw", &PeerSeenJoin, nullptr, false);
    // Asked for while the first join is still open, so it fails with result 5. The one JOIN line
    // sent carries the first call's password.
    Peer->JoinTitleRoom(nullptr, &PeerSeenJoin, nullptr, false);
    Peer->Think();
    EXPECT_EQ(gPeerSeen, std::vector<std::string>{"join 0 5 0"});
    EXPECT_EQ(Server.Take(), std::vector<std::string>{"JOIN #GSP!brantle pw"});
    gPeerSeen.clear();
    AnswerJoin("#GSP!brantle", "@me +bob carol");
    Peer->Think();
    EXPECT_EQ(gPeerSeen, std::vector<std::string>{"join 1 0 0"});
    EXPECT_TRUE(Peer->InRoom(kMatchTitleRoom));
    // The peer counts itself among the room's players.
    EXPECT_EQ(Peer->RoomPlayerCount(kMatchTitleRoom), 3u);
    int flags = 0;
    // Nicks are matched without regard to case; the "+" before bob in the names gave him the voice
    // flag.
    ASSERT_TRUE(Peer->GetPlayerFlags(u"BOB", kMatchTitleRoom, &flags));
    EXPECT_EQ(flags, kMatchFlagVoice);
    const std::vector<std::string> sent = Server.Take();
    const std::string id = KeyQueryId(sent);
    ASSERT_EQ(id.size(), 3u);
    EXPECT_NE(std::find(sent.begin(), sent.end(), "GETCKEY #GSP!brantle * " + id + " 0 :\\b_flags\\username"),
              sent.end());

    // Each user's answer: flags from the letters, the address from the user name; then the end.
    gPeerSeen.clear();
    // A user name is made for bob so that the peer can read an address and a profile id back out
    // of it.
    const std::string bobName = PeerWriteUserName(MatchTestAddress(5, 6, 7, 8), 9);
    Server.Send(":s 702 me #GSP!brantle bob " + id + " :\\ra\\" + bobName + "\r\n:s 702 me #GSP!brantle carol " + id +
                " :\\\\garbage\r\n:s 703 me #GSP!brantle " + id + " :End\r\n");
    Peer->Think();
    // Bob keeps his voice flag, 64, and the letters "ra" add 10, which makes 74. Carol's first
    // value is empty and her user name cannot be read, so she gets no flags event, address 0 and
    // profile 0. The 703 line then closes both keys, with "(END)" for the flags and no nick for
    // the info.
    EXPECT_EQ(gPeerSeen, (std::vector<std::string>{"flags 0 bob 64>74", "key 0 bob b_flags=ra",
                                                   "info 0 bob " + std::to_string(MatchTestAddress(5, 6, 7, 8)) + " 9",
                                                   "key 0 carol b_flags=", "info 0 carol 0 0",
                                                   "key 0 (END) b_flags=(none)", "info 0 (none) 0 0"}));
    EXPECT_TRUE(Peer->FindPlayer("bob")->AddressKnown);
    // An unreadable user name must not be taken for a known address, since pings rely on that
    // mark.
    EXPECT_FALSE(Peer->FindPlayer("carol")->AddressKnown);
}

TEST_F(MatchPeerTest, RoomRefusalsMapToJoinResults)
{
    struct Case
    {
        const char* Reply;
        int Result;
    } cases[] = {{"471", kMatchJoinFull},        {"473", kMatchJoinInviteOnly}, {"474", kMatchJoinBanned},
                 {"475", kMatchJoinBadPassword}, {"405", kMatchJoinFailed},     {"403", kMatchJoinFailed}};
    Connect();
    // The cases share one connection. Each refusal must end its join completely, or the next
    // JoinTitleRoom would be turned away with result 5.
    for (const Case& c : cases) {
        gPeerSeen.clear();
        Peer->JoinTitleRoom(nullptr, &PeerSeenJoin, nullptr, false);
        Server.Send(std::string(":s ") + c.Reply + " me #GSP!brantle :no\r\n");
        Peer->Think();
        EXPECT_EQ(gPeerSeen, std::vector<std::string>{"join 0 " + std::to_string(c.Result) + " 0"}) << c.Reply;
        EXPECT_FALSE(Peer->IsJoiningRoom(kMatchTitleRoom));
    }
    // Group 0 fails and leaves no group; a join with no title or connection is refused.
    gPeerSeen.clear();
    // The group room is room 1, hence "join 0 9 1"; the title room without a title gives "join 0 6
    // 0".
    Peer->JoinGroupRoom(0, &PeerSeenJoin, nullptr, false);
    Peer->Think();
    EXPECT_EQ(Peer->GroupId(), 0);
    Peer->ClearTitle();
    Peer->JoinTitleRoom(nullptr, &PeerSeenJoin, nullptr, false);
    Peer->Think();
    EXPECT_EQ(gPeerSeen, (std::vector<std::string>{"join 0 9 1", "join 0 6 0"}));
}

TEST_F(MatchPeerTest, LeavingAStagingRoomWhileJoiningDropsTheHostAndTheResult)
{
    Connect();
    ServerRecord* host = ServerRecord::Create(MatchTestAddress(9, 8, 7, 6), 0x3412);
    // Ports go into a record in network byte order: 0x6419 is port 0x1964, or 6500, with its bytes
    // swapped. The channel name expected below takes the port in host order.
    host->SetPrivateAddress(MatchTestAddress(10, 0, 0, 2), 0x6419);
    host->SetConnectionFlags(ServerRecord::kPrivateAddress);
    Peer->JoinStagingRoom(host, nullptr, &PeerSeenJoin, nullptr, false);
    // The test gives up its record at once; the host record that the peer shows below must not
    // depend on it.
    ServerRecord::Destroy(host);
    const std::string channel = Peer->RoomName(kMatchStagingRoom);
    EXPECT_EQ(channel, MatchPeer::StagingRoomName("brantle", MatchTestAddress(9, 8, 7, 6),
                                                  MatchTestAddress(10, 0, 0, 2), 0x1964));
    EXPECT_NE(Peer->HostRecord(), nullptr);
    // The join has not been answered yet. Leaving must drop the pending operation, so that the
    // late answer neither calls back nor puts the peer in the room, and it still sends a PART with
    // the reason.
    Peer->LeaveRoom(kMatchStagingRoom, u"bye");
    EXPECT_EQ(Peer->HostRecord(), nullptr);
    AnswerJoin(channel, "@host me");
    Peer->Think();
    EXPECT_TRUE(gPeerSeen.empty());
    EXPECT_FALSE(Peer->InRoom(kMatchStagingRoom));
    EXPECT_TRUE(Peer->Operations().Size() == 0);
    const std::vector<std::string> sent = Server.Take();
    EXPECT_NE(std::find(sent.begin(), sent.end(), "PART " + channel + " :bye"), sent.end());
}

TEST_F(MatchPeerTest, BlockingJoinDeliversItsResultAndLeavesRoomEventsQueued)
{
    Connect();
    EnterTitleRoom("me");
    gPeerSeen.clear();
    // The answer is waiting before the call; the room message arrives with it.
    Server.Send(":bob!u@h JOIN #GSP!brantle\r\n:me!u@h JOIN #GPG!12\r\n:s 353 me = #GPG!12 :me\r\n:s 366 me #GPG!12 "
                ":End\r\n");
    Peer->JoinGroupRoom(12, &PeerSeenJoin, nullptr, true);
    EXPECT_EQ(gPeerSeen, std::vector<std::string>{"join 1 0 1"});
    EXPECT_EQ(Peer->GroupId(), 12);
    // The event held back by the blocking call is delivered by the next ordinary Think.
    Peer->Think();
    EXPECT_EQ(gPeerSeen, (std::vector<std::string>{"join 1 0 1", "joined 0 bob"}));
}

TEST_F(MatchPeerTest, RoomEventsReachTheLobby)
{
    Connect();
    EnterTitleRoom("@me bob");
    (void)Server.Take();
    gPeerSeen.clear();
    // Nine lines are sent in this test and eight events come back: the UTM whose command has ten
    // characters is dropped. After the NICK line bob's events must carry the name bobby.
    Server.Send(":carol!" + PeerWriteUserName(MatchTestAddress(4, 4, 4, 4), 3) +
                "@h JOIN #GSP!brantle\r\n"
                ":bob!u@h PRIVMSG #GSP!brantle :hello\r\n"
                ":bob!u@h NICK bobby\r\n"
                ":s MODE #GSP!brantle +o bobby\r\n"
                ":carol!u@h PART #GSP!brantle :later\r\n"
                ":bobby!u@h UTM #GSP!brantle :CMD/with params\r\n"
                ":bobby!u@h UTM #GSP!brantle :TOOLONGCMD x\r\n"
                ":bobby!u@h PRIVMSG me :psst\r\n");
    Peer->Think();
    // A kick drops the channel with what is still queued for it, so it comes on its own.
    Server.Send(":op!u@h KICK #GSP!brantle me :out\r\n");
    Peer->Think();
    EXPECT_EQ(gPeerSeen,
              (std::vector<std::string>{"joined 0 carol", "say 0 bob hello 0", "nick 0 bob bobby", "flags 0 bobby 0>32",
                                        "left 0 carol later", "utm 0 bobby CMD/with params 0", "private bobby psst 0",
                                        "kicked 0 op out"}));
    EXPECT_FALSE(Peer->InRoom(kMatchTitleRoom));
}

TEST_F(MatchPeerTest, GameStartCountsOnlyFromTheStagingRoomsOperator)
{
    Connect();
    ServerRecord* host = ServerRecord::Create(MatchTestAddress(9, 8, 7, 6), 0x3412);
    // Room 2 is the staging room, which the peer enters here as a plain guest while "@host" is its
    // operator.
    Peer->JoinStagingRoom(host, nullptr, &PeerSeenJoin, nullptr, false);
    ServerRecord::Destroy(host);
    AnswerJoin(Peer->RoomName(kMatchStagingRoom), "@host guest me");
    const std::string channel = Peer->RoomName(kMatchStagingRoom);
    (void)Server.Take();
    gPeerSeen.clear();
    // The guest is no operator, so the start is passed on as an ordinary UTM and the game does not
    // begin.
    Server.Send(":guest!u@h UTM " + channel + " :GML go\r\n");
    Peer->Think();
    EXPECT_FALSE(Peer->IsPlaying());
    // The two "@@@" messages are consumed without a "say" event. The first carries the host's
    // flags, whose "r" gives the ready flag checked below. The start that gets reported is the
    // UTM's, with the message "go now".
    Server.Send(":host!u@h PRIVMSG " + channel + " :@@@NFO \\$flags$\\r\\\r\n:host!u@h PRIVMSG " + channel +
                " :@@@GML 9.8.7.6/OLD\r\n:host!u@h UTM " + channel + " :GML go now\r\n");
    Peer->Think();
    EXPECT_EQ(gPeerSeen,
              (std::vector<std::string>{"utm 2 guest GML/go 0", "started host go now", "utm 2 host GML/go now 0"}));
    EXPECT_TRUE(Peer->IsPlaying());
    Peer->Think();
    int flags = 0;
    ASSERT_TRUE(Peer->GetPlayerFlags(u"host", kMatchStagingRoom, &flags));
    EXPECT_EQ(flags, kMatchFlagOperator | kMatchFlagReady);
    // Playing is published as "sg" in the staging room.
    const std::vector<std::string> keys = Server.TakeStartingWith("SETCKEY");
    ASSERT_FALSE(keys.empty());
    // The last SETCKEY counts, as the flags may have been published before the game began.
    EXPECT_EQ(keys.back(), "SETCKEY " + channel + " me :\\b_flags\\sg");
}

TEST_F(MatchPeerTest, HostCreatesAStagingRoomReportsItAndStopsOnLeaving)
{
    // The reporting socket takes a port the system hands out; heartbeats go to loopback.
    MatchPeerSharedSettings().FirstStagingPort = 0;
    // The fixture's peer was made under the earlier settings, so it is replaced by one that starts
    // with the new port.
    MatchPeer::Shutdown(Peer);
    Peer = MatchPeer::Initialise(PeerSeenCallbacks());
    ASSERT_TRUE(Peer->SetTitle(Title()));
    QueryReporterSettings& report = QueryReporterSharedSettings();
    QueryReporterDefaultSettings(&report);
    // Keeps the reporting on this machine, both where it sends and the address it uses.
    report.MasterHostOverride = "127.0.0.1";
    report.LocalAddressOverride = "127.0.0.1";
    Connect();
    Peer->CreateStagingRoom(u"My game", 4, u"secret", &PeerSeenJoin, nullptr, false);
    const std::string channel = Peer->RoomName(kMatchStagingRoom);
    // "#GSP!" has 5 characters, "brantle" 7 and "!M" 2, which makes 14. The rest depends on the
    // address and the port the system gave, so only the start is compared.
    ASSERT_EQ(channel.substr(0, 14), "#GSP!brantle!M");
    // The server names the peer as operator of the new channel, as it would for whoever opens one.
    AnswerJoin(channel, "@me");
    Peer->Think();
    EXPECT_EQ(gPeerSeen, std::vector<std::string>{"join 1 0 2"});
    EXPECT_TRUE(Peer->IsHosting());
    EXPECT_TRUE(Peer->IsReporting());
    EXPECT_TRUE(Peer->IsPlayerHost(u"me", kMatchStagingRoom));
    EXPECT_EQ(Peer->RoomDisplayName(kMatchStagingRoom), "My game");
    const std::vector<std::string> sent = Server.Take();
    // The password, title, player limit and host flag must each be sent; their order is not
    // checked.
    for (const std::string& line : {"MODE " + channel + " +k secret", "TOPIC " + channel + " :My game",
                                    "MODE " + channel + " +l 4", "SETCKEY " + channel + " me :\\b_flags\\sh"})
        EXPECT_NE(std::find(sent.begin(), sent.end(), line), sent.end()) << line;

    // The host never receives its own start (the chat client shows it its own UTM only).
    gPeerSeen.clear();
    Peer->StartGame(u"go", 0);
    Peer->Think();
    EXPECT_EQ(gPeerSeen, std::vector<std::string>{"utm 2 me GML/go 0"});
    EXPECT_TRUE(Peer->IsPlaying());
    Peer->StopGame();
    // Leaving the room is what ends the hosting and the reporting, not StopGame alone.
    Peer->LeaveRoom(kMatchStagingRoom, nullptr);
    EXPECT_FALSE(Peer->IsHosting());
    EXPECT_FALSE(Peer->IsReporting());
    // Puts the reporter's shared settings back, so that later tests do not send to this machine.
    QueryReporterDefaultSettings(&report);
}

TEST_F(MatchPeerTest, CrossPingsNeedASharedRoomAndAKnownSubject)
{
    Connect();
    const std::string bob = PeerWriteUserName(MatchTestAddress(5, 5, 5, 5), 1);
    const std::string carol = PeerWriteUserName(MatchTestAddress(6, 6, 6, 6), 2);
    // The answer waits unread until Think, so it may be sent before the join is asked for. It has
    // no list of names: bob and carol become known through their own JOIN lines, whose user names
    // carry their addresses.
    Server.Send(":me!u@h JOIN #GSP!brantle\r\n:s 366 me #GSP!brantle :End\r\n");
    Peer->JoinTitleRoom(nullptr, &PeerSeenJoin, nullptr, false);
    Peer->Think();
    Server.Send(":bob!" + bob + "@h JOIN #GSP!brantle\r\n:carol!" + carol + "@h JOIN #GSP!brantle\r\n");
    Peer->Think();
    ASSERT_TRUE(Peer->FindPlayer("carol") != nullptr && Peer->FindPlayer("carol")->AddressKnown);
    gPeerSeen.clear();
    // The subject of a cross ping is named by its encoded address between two X characters: this
    // one stands for carol, the next for bob himself.
    const std::string code =
        "X" + PeerEncodeAddress(PeerAddressNumber(MatchTestAddress(6, 6, 6, 6)), kPeerAlphabetPlayer) + "X";
    const std::string self =
        "X" + PeerEncodeAddress(PeerAddressNumber(MatchTestAddress(5, 5, 5, 5)), kPeerAlphabetPlayer) + "X";
    // A PNG that counts becomes a cross ping event and is not shown as a UTM. One about its own
    // sender, one with an address that cannot be decoded and one without a number fall through as
    // ordinary UTMs. The private one counts as well, because bob shares the title room.
    Server.Send(":bob!u@h UTM #GSP!brantle :PNG " + code +
                " 87\r\n" // counts
                ":bob!u@h UTM #GSP!brantle :PNG " +
                self +
                " 5\r\n"                                         // about the sender
                ":bob!u@h UTM #GSP!brantle :PNG Xzzzzzzzz 5\r\n" // undecodable
                ":bob!u@h UTM #GSP!brantle :PNG " +
                code +
                " x\r\n" // no number
                ":bob!u@h UTM me :PNG " +
                code + " 12\r\n"); // private, shared room
    Peer->Think();
    EXPECT_EQ(gPeerSeen, (std::vector<std::string>{"crossping bob carol 87", "utm 0 bob PNG/" + code + " 87 0",
                                                   "utm 0 bob PNG/" + self + " 5 0", "utm 0 bob PNG/Xzzzzzzzz 5 0",
                                                   "utm 0 bob PNG/" + code + " x 0", "crossping bob carol 12"}));
}

TEST_F(MatchPeerTest, PingsMeasureKnownPlayersAndShareTheAverage)
{
    // The pinger takes a port the system hands out and pings this machine, which answers itself.
    uint16_t port = 0;
    {
        // Borrows a free port: listening on address 0 and port 0 lets the system choose. The scope
        // closes the socket again, so that the pinger can open that same port.
        ZefPtr<XUdpPacketPort> probe = XUdpPacketPort::Create();
        ZefPtr<XIp4Address> any = XIp4Address::Create();
        any->Set(0, 0);
        ASSERT_EQ(probe->Listen(any.Get()), S_OK);
        port = probe->GetLocalPort();
    }
    MatchPeerSharedSettings().PingPort = port;
    MatchPeer::Shutdown(Peer);
    // A peer made after the port is set, so that it pings through that port.
    Peer = MatchPeer::Initialise(PeerSeenCallbacks());
    ASSERT_TRUE(Peer->SetTitle(Title()));
    Connect();
    EnterTitleRoom("me");
    const std::string bob = PeerWriteUserName(MatchTestAddress(127, 0, 0, 1), 1);
    Server.Send(":bob!" + bob + "@h JOIN #GSP!brantle\r\n");
    Peer->Think();
    // The pointer stays in use over many Think calls, which holds because bob does not leave the
    // room.
    MatchPlayer* player = Peer->FindPlayer("bob");
    ASSERT_TRUE(player != nullptr && player->AddressKnown && player->Ping.PingThis);
    gPeerSeen.clear();
    // Ten seconds on, a ping to bob is due. That it went out shows in the time-out count, which
    // stays at 0.
    gMatchTestNow += 10000;
    Peer->Think();
    EXPECT_EQ(player->Ping.Timeouts, 0);
    // Wait for the answer itself, not for a time (the test clock stands still, so no time-out).
    for (int pass = 0; pass < 5000 && player->Ping.Answers == 0; ++pass) {
        ZefSleepMilliseconds(1);
        Peer->Think();
    }
    ASSERT_FALSE(player->Ping.Pinging);
    // Pinging itself, this machine also sees the other side's acknowledgement: one or two answers.
    ASSERT_FALSE(gPeerSeen.empty());
    for (const std::string& seen : gPeerSeen)
        EXPECT_EQ(seen, "ping bob " + std::to_string(player->Ping.AveragePing));
    // Each answer must have been reported exactly once.
    EXPECT_EQ(player->Ping.Answers, int(gPeerSeen.size()));

    // Over two seconds later the average goes to the room as a cross ping.
    (void)Server.Take();
    // Moves the clock past the two seconds that are kept between cross pings.
    gMatchTestNow += 2500;
    Peer->Think();
    Peer->Think();
    const std::string code =
        "X" + PeerEncodeAddress(PeerAddressNumber(MatchTestAddress(127, 0, 0, 1)), kPeerAlphabetPlayer) + "X";
    EXPECT_EQ(Server.TakeStartingWith("UTM"), std::vector<std::string>{"UTM #GSP!brantle :PNG " + code + " " +
                                                                       std::to_string(player->Ping.AveragePing)});
}

TEST_F(MatchPeerTest, APingThatCannotBeSentCountsAsATimeOut)
{
    Connect();
    EnterTitleRoom("me");
    Server.Send(":bob!" + PeerWriteUserName(MatchTestAddress(127, 0, 0, 1), 1) + "@h JOIN #GSP!brantle\r\n");
    Peer->Think();
    MatchPlayer* player = Peer->FindPlayer("bob");
    ASSERT_NE(player, nullptr);
    // The same step as in the test before makes the ping due, but here it cannot leave.
    gMatchTestNow += 10000;
    Peer->Think();
    // The pinger has no socket here: the player is not left waiting for ever.
    EXPECT_FALSE(player->Ping.Pinging);
    // The failure is counted within that one Think, without the clock having to reach a time-out.
    EXPECT_EQ(player->Ping.Timeouts, 1);
}

TEST_F(MatchPeerTest, ListingAsksForTheGroupsGamesAndReportsThemInOrder)
{
    Connect();
    // Fails and leaves the group at 0, which is why the filter sent below asks for games with no
    // group.
    Peer->JoinGroupRoom(0, &PeerSeenJoin, nullptr, false);
    const uint8_t keys[] = {8, 200};
    // The filter's text is cut to 254 characters, then closed.
    Peer->StartListingGames(keys, 2, std::u16string(300, u'x').c_str(), &PeerSeenListing, nullptr);
    // The listing opens a connection of its own, which must not be the chat one, as both are
    // played by the test.
    MatchTestConnection* master = MatchTestConnection::sLast;
    ASSERT_NE(master, Server.Connection);
    Peer->Think();
    const std::string sent = master->TakeOut();
    // The opening part has 23 characters, so 231 of the 300 x fit within 254; the closing bracket
    // is then the 255th.
    const std::string filter = std::string("(groupid is null) AND (") + std::string(254 - 23, 'x') + ")";
    ASSERT_GE(sent.size(), 33u);
    // The text starts after 33 bytes that are not compared. The key names take 9 + 9 + 11 = 29
    // characters and the two NULs make 31. Three names go out although the test asked with two key
    // numbers.
    EXPECT_EQ(sent.substr(33, filter.size() + 31),
              filter + std::string(1, '\0') + "\\hostname\\gamemode\\numplayers" + std::string(1, '\0'));
    EXPECT_EQ(gPeerSeen, (std::vector<std::string>{"join 0 9 1", "list 1 3 0"}));

    // The master's answer: own address 1.2.3.4, two games on loop-back addresses, the end.
    auto bytes = [](std::initializer_list<int> list) {
        std::string out;
        for (int b : list)
            out.push_back(char(b));
        return out;
    };
    // The two games get their names in different ways: the first refers to the list of shared
    // values, which holds "Popular", while the second brings its own text, "Own game", after a
    // 0xFF.
    const std::string body = bytes({1, 2, 3, 4, 0x19, 0x64}) + bytes({2, 0}) + "hostname" + bytes({0, 1}) +
                             "numplayers" + bytes({0}) + bytes({1}) + "Popular" + bytes({0}) +
                             bytes({0x40, 127, 0, 0, 1, 0, 3}) + bytes({0x40, 127, 0, 0, 2, 0xFF}) + "Own game" +
                             bytes({0, 7}) + bytes({0, 255, 255, 255, 255});
    const std::string salt = "saltysalt";
    std::string reply;
    // The two lengths in the header are masked: 2 ^ 0xEC is 0xEE and stands for the two bytes
    // "xx", and 9 ^ 0xEA is 0xE3 and stands for the nine bytes of salt.
    reply.push_back(char(2 ^ 0xEC));
    reply += "xx";
    reply.push_back(char(salt.size() ^ 0xEA));
    reply += salt;
    uint8_t key[kListChallengeLength];
    // The mix changes the key in place, so it works on a copy of the peer's challenge. With the
    // same secret key and salt, the peer arrives at the same cipher key.
    std::memcpy(key, Peer->Browser()->GetChallenge(), sizeof(key));
    MixListChallenge(key, "Qm71Zt", reinterpret_cast<const uint8_t*>(salt.data()), salt.size());
    ListCipherState cipher{};
    cipher.Key(key, sizeof(key));
    std::string enciphered = body;
    cipher.Encipher(reinterpret_cast<uint8_t*>(enciphered.data()), enciphered.size());
    // The header goes unenciphered, because the peer needs its salt before it can decipher the
    // body.
    master->Feed(reply + enciphered);
    gPeerSeen.clear();
    Peer->Think();
    ASSERT_EQ(gPeerSeen.size(), 3u);
    // Only the start is compared: "list 1 0 Popular " has 17 characters and "list 1 0 Own game "
    // has 18, and the staging flag and progress follow them.
    EXPECT_EQ(gPeerSeen[0].substr(0, 17), "list 1 0 Popular ");
    EXPECT_EQ(gPeerSeen[1].substr(0, 18), "list 1 0 Own game ");
    EXPECT_EQ(gPeerSeen[2], "list 1 4 100");
    EXPECT_EQ(Peer->GetPublicIP(), MatchTestAddress(1, 2, 3, 4));

    // Stopping drops what is still queued for the listing.
    Peer->StartListingGames(nullptr, 0, nullptr, &PeerSeenListing, nullptr);
    Peer->StopListingGames();
    gPeerSeen.clear();
    Peer->Think();
    EXPECT_TRUE(gPeerSeen.empty());
    EXPECT_FALSE(Peer->IsListing());
}

TEST_F(MatchPeerTest, HostileLinesChangeNothingTheyShouldNot)
{
    Connect();
    EnterTitleRoom("@me bob");
    (void)Server.Take();
    struct Case
    {
        const char* Line;
        const char* Seen; // "" for nothing
    } cases[] = {
        {":x!u@h JOIN #elsewhere", ""},                                    // a channel the module is not in
        {":x!u@h PART #GSP!brantle :never joined", ""},                    // a player not in the room
        {":op!u@h KICK #elsewhere me :no", ""},                            // not the module's channel
        {":s 702 me #GSP!brantle ghost 999 :\\s", ""},                     // keys nobody asked for
        {":bob!u@h PRIVMSG #GSP!brantle :@@@GML 1.2.3.4", ""},             // a start outside the staging room
        {":bob!u@h PRIVMSG #GSP!brantle :@@@XYZ junk", ""},                // an unknown @@@ text
        {":bob!u@h UTM #GSP!brantle :ABCDEFGH", ""},                       // a command of eight characters
        {":bob!u@h UTM #GSP!brantle :GML start", "utm 0 bob GML/start 0"}, // not the staging room's operator
        {":bob!u@h UTM #GSP!brantle :PNG Xaaaa", "utm 0 bob PNG/Xaaaa 0"}, // a short cross ping
        {":bob!u@h NICK me", "nick 0 bob me"},                             // a player taking the module's nick
    };
    // The cases run on one connection, so a line that did harm would also show in those after it.
    // The nick change stands last because it alters who is in the room.
    for (const Case& c : cases) {
        gPeerSeen.clear();
        Server.Send(std::string(c.Line) + "\r\n");
        Peer->Think();
        EXPECT_EQ(gPeerSeen, c.Seen[0] != '\0' ? std::vector<std::string>{c.Seen} : std::vector<std::string>{})
            << c.Line;
        // No line may throw the peer out of its room or start a game, whatever was logged.
        EXPECT_TRUE(Peer->InRoom(kMatchTitleRoom)) << c.Line;
        EXPECT_FALSE(Peer->IsPlaying()) << c.Line;
    }
    // The room's count and its players still agree.
    size_t listed = 0;
    Peer->EnumPlayers(
        kMatchTitleRoom,
        [](MatchPeer*, int, int, int index, const char16_t*, int, void* count) {
            // A negative index is not a player, so that call is left out of the count.
            if (index >= 0)
                ++*static_cast<size_t*>(count);
        },
        &listed);
    // The last line gave bob the module's own nick, the kind of clash that could make the table
    // and the room's count drift apart.
    EXPECT_EQ(listed, Peer->RoomPlayerCount(kMatchTitleRoom));
}

TEST_F(MatchPeerTest, KeyAndProfileQueriesAnswerThroughTheQueue)
{
    Connect();
    EnterTitleRoom("@me bob");
    (void)Server.Take();
    gPeerSeen.clear();
    // These lambdas capture nothing, so they can be passed as plain callbacks; being static, they
    // also outlive the queued operations.
    static const auto seenRoomKeys = [](MatchPeer*, int success, int room, const char16_t* nick, int count,
                                        const char16_t* const* keys, const char16_t* const* values, void*) {
        std::string text = "roomkeys " + std::to_string(success) + " " + std::to_string(room) + " " + PeerText(nick);
        for (int k = 0; k < count; ++k)
            text += " " + PeerText(keys[k]) + "=" + PeerText(values[k]);
        gPeerSeen.push_back(text);
    };
    static const auto seenProfile = [](MatchPeer*, int success, const char16_t* nick, int32_t profile, void*) {
        gPeerSeen.push_back("profile " + std::to_string(success) + " " + PeerText(nick) + " " +
                            std::to_string(profile));
    };
    const char16_t* keys[] = {u"b_team"};
    Peer->GetRoomKeys(kMatchTitleRoom, u"*", 1, keys, seenRoomKeys, nullptr, false);
    // A negative key count is refused without sending a request, so the id read below belongs to
    // the first call.
    Peer->GetRoomKeys(kMatchTitleRoom, u"*", -1, keys, seenRoomKeys, nullptr, false);
    Peer->Think();
    const std::string id = KeyQueryId(Server.Take());
    ASSERT_EQ(id.size(), 3u);
    EXPECT_EQ(gPeerSeen, std::vector<std::string>{"roomkeys 0 0 *"});
    gPeerSeen.clear();
    // Bob's 702 brings both the room's key event and the query's own callback. The 703 ends the
    // query with a last call that has no nick and no keys.
    Server.Send(":s 702 me #GSP!brantle bob " + id + " :\\red\r\n:s 703 me #GSP!brantle " + id + " :End\r\n");
    Peer->Think();
    EXPECT_EQ(gPeerSeen,
              (std::vector<std::string>{"key 0 bob b_team=red", "roomkeys 1 0 bob b_team=red", "roomkeys 1 0 (none)"}));
    // A finished query must leave nothing in the queue.
    EXPECT_EQ(Peer->Operations().Size(), 0u);

    // Profile ids: from the user name the chat server reports, else a failure.
    gPeerSeen.clear();
    // Carol is in none of the peer's rooms, so the chat server has to be asked with a WHO.
    Peer->GetPlayerProfileID(u"carol", seenProfile, nullptr, false);
    Peer->Think();
    EXPECT_EQ(Server.TakeStartingWith("WHO"), std::vector<std::string>{"WHO carol"});
    // The 352 line carries a user name with profile 7 in it. For zed only the closing 315 comes,
    // so that query fails with profile 0.
    Server.Send(":s 352 me * " + PeerWriteUserName(MatchTestAddress(7, 7, 7, 7), 7) +
                " h s carol H :0 real\r\n:s 315 me " + "carol :End\r\n");
    Peer->GetPlayerProfileID(u"zed", seenProfile, nullptr, false);
    Peer->Think();
    Server.Send(":s 315 me zed :End\r\n");
    Peer->Think();
    EXPECT_EQ(gPeerSeen, (std::vector<std::string>{"profile 1 carol 7", "profile 0 zed 0"}));
}

// Nicks with the same letters share a bucket of the player table; removing one by its own record's
// name must not read that name after the record is freed (the sanitizer build reports it if it does).
TEST(MatchPlayerTableTest, RemovingByTheRecordsOwnNickLeavesTheOthers)
{
    const std::vector<std::string> nicks = {"abc", "bca", "cab"};
    // Removes each nick in turn from a new table, so that each position within the shared bucket
    // is tried.
    for (size_t gone = 0; gone < nicks.size(); ++gone) {
        MatchPlayerTable table;
        for (const std::string& nick : nicks)
            (void)table.Add(nick);
        MatchPlayer* player = table.Find(nicks[gone]);
        ASSERT_NE(player, nullptr);
        // The name passed in lives inside the record being removed.
        table.Remove(player->Nick);
        EXPECT_EQ(table.Size(), nicks.size() - 1) << nicks[gone];
        for (const std::string& nick : nicks)
            EXPECT_EQ(table.Find(nick) != nullptr, nick != nicks[gone]) << nicks[gone] << " " << nick;
    }
    MatchPlayerTable table;
    (void)table.Add("abc");
    // Removal ignores case as lookup does, and a nick that is not in the table is passed over.
    table.Remove("ABC");
    table.Remove("nobody");
    EXPECT_EQ(table.Size(), 0u);
}

TEST_F(MatchPeerTest, LeavingARoomOfPlayersWhoseNicksShareABucketDropsThemAll)
{
    Connect();
    // The three nicks are made of the same letters and so meet in one bucket. Clearing the room
    // has to reach all of them while that bucket shrinks.
    EnterTitleRoom("@me abc bca cab");
    ASSERT_EQ(Peer->RoomPlayerCount(kMatchTitleRoom), 4u);
    Peer->LeaveRoom(kMatchTitleRoom, u"bye");
    EXPECT_FALSE(Peer->InRoom(kMatchTitleRoom));
    EXPECT_EQ(Peer->RoomPlayerCount(kMatchTitleRoom), 0u);
    // The peer's own entry goes too, as the title room was the one room it was in.
    for (const char* nick : {"me", "abc", "bca", "cab"})
        EXPECT_EQ(Peer->FindPlayer(nick), nullptr) << nick;
}

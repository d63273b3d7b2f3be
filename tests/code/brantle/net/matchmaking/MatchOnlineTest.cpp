// Online play end to end on one machine: two players' matchmaking clients (the game's own peer
// module) against the project's stand-in for the service (tools/matchstandin) in front of a real
// chat server (Debian's ngircd). They register, meet in the title room, talk, one hosts a game the
// other finds in the list, joins and completes the join handshake with; then the service goes away.
// Every wait is for a state the clients report, with a generous deadline for a busy machine.
#include "code/brantle/net/lobby/LobbyKeyValues.h"
#include "code/brantle/net/matchmaking/AvailabilityProbe.h"
#include "code/brantle/net/matchmaking/ChatText.h"
#include "code/brantle/net/matchmaking/MatchPeer.h"
#include "code/brantle/net/matchmaking/QRBuffer.h"
#include "code/brantle/net/matchmaking/QRKeyBuffer.h"
#include "code/brantle/net/matchmaking/QueryReporter.h"
#include "code/brantle/net/matchmaking/ServerList.h"
#include "code/brantle/net/matchmaking/ServerQueryEngine.h"
#include "code/brantle/net/matchmaking/ServerRecord.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/system/ZefTimer.h"
#include "tests/support/LocalChatServer.h"
#include "tests/support/MatchStandInProcess.h"
#include "tests/support/RequireTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// Used in three places that must agree: the title's version, the value reported for a hosted game,
// and the filter Bob lists with.
constexpr int32_t kVersion = 7;
// Counts for each wait separately, not for a whole test.
constexpr int64_t kDeadlineMs = 30000;

// Lets a callback that passes no text still be logged and compared.
std::string Utf8(const char16_t* text)
{
    return text != nullptr ? ChatTextToUtf8(text) : std::string("(null)");
}

// One player: its peer module and everything its callbacks reported, one text per event.
struct Player
{
    MatchPeer* Peer = nullptr;
    std::vector<std::string> Seen;
    std::vector<std::pair<std::string, std::string>> Utms; // command, parameters
    // Borrowed from Bob's listing, never freed here. OnListing sets it on an add or update and
    // clears it when that record is removed.
    ServerRecord* Listed = nullptr;

    // Shut clears the pointer, so the destructor does nothing more for a player that TearDown has
    // already shut.
    ~Player() { Shut(); }
    void Shut()
    {
        if (Peer != nullptr)
            MatchPeer::Shutdown(Peer);
        Peer = nullptr;
    }
    // Looks for the whole event text in everything reported so far. Seen is not cleared between
    // steps, so an event from an earlier step also satisfies a later wait.
    bool Heard(const std::string& text) const { return std::find(Seen.begin(), Seen.end(), text) != Seen.end(); }
    bool HeardStarting(const std::string& start) const
    {
        // rfind with position 0 can match only at the start of the text, which makes it a prefix
        // test.
        return std::any_of(Seen.begin(), Seen.end(), [&](const std::string& s) { return s.rfind(start, 0) == 0; });
    }
};

Player* Of(void* param)
{
    // The pointer comes back untyped from the peer module, so whatever is registered as Param or
    // passed with a request must be a Player.
    return static_cast<Player*>(param);
}

// The lambdas capture nothing and reach their player through Param, so the Player must outlive the
// peer made with these callbacks.
MatchPeerCallbacks PlayerCallbacks(Player* player)
{
    MatchPeerCallbacks c;
    c.Disconnected = [](MatchPeer*, const char16_t* reason, void* p) {
        Of(p)->Seen.push_back("disconnected " + Utf8(reason));
    };
    c.RoomMessage = [](MatchPeer*, int room, const char16_t* nick, const char16_t* text, int type, void* p) {
        Of(p)->Seen.push_back("say " + std::to_string(room) + " " + Utf8(nick) + " " + Utf8(text) + " " +
                              std::to_string(type));
    };
    c.RoomUTM = [](MatchPeer*, int room, const char16_t* nick, const char16_t* command, const char16_t* parameters,
                   int authenticated, void* p) {
        Of(p)->Seen.push_back("utm " + std::to_string(room) + " " + Utf8(nick) + " " + Utf8(command) + " " +
                              std::to_string(authenticated));
        // The event text leaves the parameters out. Tests wait for the command in Seen and then
        // read the payload from Utms.
        Of(p)->Utms.emplace_back(Utf8(command), Utf8(parameters));
    };
    c.PrivateMessage = [](MatchPeer*, const char16_t* nick, const char16_t* text, int type, void* p) {
        Of(p)->Seen.push_back("private " + Utf8(nick) + " " + Utf8(text) + " " + std::to_string(type));
    };
    c.GameStarted = [](MatchPeer*, const ServerRecord* host, const char16_t* message, void* p) {
        Of(p)->Seen.push_back(std::string("started ") + (host != nullptr ? "host " : "nohost ") + Utf8(message));
    };
    c.PlayerJoined = [](MatchPeer*, int room, const char16_t* nick, void* p) {
        Of(p)->Seen.push_back("joined " + std::to_string(room) + " " + Utf8(nick));
    };
    c.PlayerLeft = [](MatchPeer*, int room, const char16_t* nick, const char16_t*, void* p) {
        Of(p)->Seen.push_back("left " + std::to_string(room) + " " + Utf8(nick));
    };
    c.PlayerInfo = [](MatchPeer*, int room, const char16_t* nick, uint32_t address, int32_t, void* p) {
        // The module ends a round of player answers with a call that has no nick; that call is not
        // about a player and is not logged.
        if (nick != nullptr)
            Of(p)->Seen.push_back("info " + std::to_string(room) + " " + Utf8(nick) + " " + std::to_string(address));
    };
    c.RoomKeyChanged = [](MatchPeer*, int room, const char16_t* nick, const char16_t* key, const char16_t* value,
                          void* p) {
        Of(p)->Seen.push_back("key " + std::to_string(room) + " " + Utf8(nick) + " " + Utf8(key) + "=" + Utf8(value));
    };
    // What the lobby reports of a hosted game beside the staging room's own keys: the version.
    c.ReportServerKey = [](MatchPeer*, int key, QRBuffer* out, void*) {
        // Answers just the key that ReportKeyList adds for kind 0. Bob later reads the value as
        // "gamever", which his filter also tests.
        if (key == 3)
            out->AddInt(kVersion);
    };
    // Writes nothing, and neither does the team callback. The "player_0" value the host later
    // answers with comes from the peer module itself.
    c.ReportPlayerKey = [](MatchPeer*, int, int, QRBuffer*, void*) {};
    c.ReportTeamKey = [](MatchPeer*, int, int, QRBuffer*, void*) {};
    c.ReportKeyList = [](MatchPeer*, int kind, QRKeyBuffer* keys, void*) {
        if (kind == 0)
            keys->Add(3);
    };
    // Zero does not empty the game: Bob still reads "numplayers" as 1, since the module counts the
    // staging room's players itself.
    c.ReportCount = [](MatchPeer*, int, void*) { return 0; };
    c.ReportAddError = [](MatchPeer*, int code, const char16_t* message, void* p) {
        Of(p)->Seen.push_back("add error " + std::to_string(code) + " " + Utf8(message));
    };
    c.Param = player;
    return c;
}

void OnConnect(MatchPeer*, int success, int code, void* p)
{
    // A good connection reads "connect 1 0".
    Of(p)->Seen.push_back("connect " + std::to_string(success) + " " + std::to_string(code));
}

void OnJoin(MatchPeer*, int success, int result, int room, void* p)
{
    // Read as success, result, room: "join 1 0 2" is a successful join of the staging room, and a
    // 0 at the end means the title room.
    Of(p)->Seen.push_back("join " + std::to_string(success) + " " + std::to_string(result) + " " +
                          std::to_string(room));
}

void OnListing(MatchPeer*, int success, const char16_t* name, ServerRecord* server, int staging, int message, int,
               void* p)
{
    // The name and the staging flag are added only when a record comes with the message, so the
    // found game reads "list 1 0 alice game 1".
    Of(p)->Seen.push_back("list " + std::to_string(success) + " " + std::to_string(message) +
                          (server != nullptr ? " " + Utf8(name) + " " + std::to_string(staging) : std::string()));
    if (server != nullptr && (message == kMatchListAdd || message == kMatchListUpdate))
        Of(p)->Listed = server;
    // The removal of some other game must not lose the one being tracked.
    if (server != nullptr && message == kMatchListRemove && Of(p)->Listed == server)
        Of(p)->Listed = nullptr;
}

// Both players use this same title, which is what brings them into one title room and one game
// list.
MatchTitle GameTitle()
{
    MatchTitle title;
    title.Title = "qorbix";
    title.SecretKey = "Qm71Zt";
    title.ListingGameName = "qorbix";
    title.ListingSecretKey = "Qm71Zt";
    title.GameVersion = kVersion;
    title.MaxDirectQueries = 4;
    title.NatNegotiation = true;
    for (int room = 0; room < kMatchRoomKinds; ++room) {
        title.PingRooms[room] = true;
        title.CrossPingRooms[room] = true;
    }
    return title;
}

class MatchOnlineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        (void)ZefRegisterPendingClasses();
        // The probe's verdict is shared by the whole program; forgetting it makes each test depend
        // on its own check of the service.
        AvailabilityProbe::Reset();
    }
    void TearDown() override
    {
        for (Player* player : {&Alice, &Bob})
            player->Shut();
        AvailabilityProbe::Reset();
        AvailabilityProbeDefaultSettings(&AvailabilityProbeSharedSettings());
        MatchPeerDefaultSettings(&MatchPeerSharedSettings());
        ServerListDefaultSettings(&ServerListSharedSettings());
        QueryReporterDefaultSettings(&QueryReporterSharedSettings());
    }

    // Starts the stand-in in front of the chat server on that port and points the game at it.
    void StartService(uint16_t chatServerPort)
    {
        std::string error;
        ASSERT_TRUE(StandIn.Start({"--report-port", "0", "--master-port", "0", "--chat-port", "0", "--chat-server",
                                   "127.0.0.1:" + std::to_string(chatServerPort), "--seconds", "300"},
                                  &error))
            << error;
        AvailabilityProbeSettings& probe = AvailabilityProbeSharedSettings();
        probe.HostOverride = "127.0.0.1";
        probe.Port = StandIn.ReportPort();
        MatchPeerSettings& peer = MatchPeerSharedSettings();
        peer.ChatHost = "127.0.0.1";
        peer.ChatPort = StandIn.ChatPort();
        peer.PingPort = 0; // two players in one program share no ping port
        ServerListSettings& list = ServerListSharedSettings();
        list.MasterHostOverride = "127.0.0.1";
        list.MasterPort = StandIn.MasterPort();
        QueryReporterSettings& reporter = QueryReporterSharedSettings();
        reporter.MasterHostOverride = "127.0.0.1";
        reporter.MasterPort = StandIn.ReportPort();

        // Start does not wait for the answer; the verdict comes through Poll.
        AvailabilityProbe::Start(u"qorbix");
        const int64_t deadline = ZefGetTimeMs() + kDeadlineMs;
        int32_t status = AvailabilityProbe::Poll();
        // The loop ends on a verdict or at the deadline. A check that timed out still reads as
        // unknown and fails the assertion below.
        while (status == kAvailabilityUnknown && ZefGetTimeMs() < deadline) {
            ZefSleepMilliseconds(5);
            status = AvailabilityProbe::Poll();
        }
        ASSERT_EQ(status, kAvailabilityAvailable);
        ASSERT_EQ(StandIn.NextLine(), "availability qorbix 0");
    }

    // Needs StartService first, because Initialise returns null until the service is known to be
    // available.
    void Create(Player* player)
    {
        player->Peer = MatchPeer::Initialise(PlayerCallbacks(player));
        ASSERT_NE(player->Peer, nullptr);
        ASSERT_TRUE(player->Peer->SetTitle(GameTitle()));
    }

    // Thinks both players until the condition holds; false when the deadline passes first.
    bool Until(const std::function<bool()>& condition)
    {
        const int64_t deadline = ZefGetTimeMs() + kDeadlineMs;
        // The condition runs before each pass and may do work of its own, such as driving a query
        // engine or playing the chat server. It must not block: both players and the test share
        // this one thread.
        while (!condition()) {
            if (ZefGetTimeMs() > deadline)
                return false;
            for (Player* player : {&Alice, &Bob})
                if (player->Peer != nullptr)
                    player->Peer->Think();
            ZefSleepMilliseconds(2);
        }
        return true;
    }

    static std::string Dump(const Player& player)
    {
        std::string text;
        for (const std::string& line : player.Seen)
            text += "  " + line + "\n";
        return text;
    }

    // Declared before the players, so that it is destroyed after them.
    MatchStandInProcess StandIn;
    Player Alice;
    Player Bob;
};

TEST_F(MatchOnlineTest, TwoPlayersMeetTalkAndJoinAHostedGameThroughTheStandIn)
{
    ZEF_REQUIRE(access("/usr/bin/python3", X_OK) == 0, "python3 is not installed");
    ZEF_REQUIRE(LocalChatServer::ProgramPath() != nullptr, "ngircd is not installed");
    LocalChatServer chat;
    std::string error;
    ASSERT_TRUE(chat.Start({}, &error)) << error;
    StartService(chat.Port());
    Create(&Alice);
    Create(&Bob);

    // Registration through the enciphered start, USRIP and the real server's welcome.
    Alice.Peer->Connect(u"alice", 0, nullptr, &OnConnect, &Alice, false);
    Bob.Peer->Connect(u"bob", 0, nullptr, &OnConnect, &Bob, false);
    ASSERT_TRUE(Until([&] { return Alice.Heard("connect 1 0") && Bob.Heard("connect 1 0"); }))
        << Dump(Alice) << Dump(Bob) << chat.Log();
    EXPECT_EQ(Utf8(Bob.Peer->GetNick()), "bob");
    // Both sides are in network byte order, so they compare directly.
    EXPECT_EQ(Alice.Peer->GetPublicIP(), inet_addr("127.0.0.1"));

    // The title room, a line each way, a user-to-user message carried through the chat server.
    Alice.Peer->JoinTitleRoom(nullptr, &OnJoin, &Alice, false);
    ASSERT_TRUE(Until([&] { return Alice.Heard("join 1 0 0"); })) << Dump(Alice);
    Bob.Peer->JoinTitleRoom(nullptr, &OnJoin, &Bob, false);
    ASSERT_TRUE(Until([&] { return Bob.Heard("join 1 0 0") && Alice.Heard("joined 0 bob"); }))
        << Dump(Alice) << Dump(Bob);
    Alice.Peer->MessageRoom(kMatchTitleRoom, u"hello bob", 0);
    Bob.Peer->MessageRoom(kMatchTitleRoom, u"hi alice", 0);
    Bob.Peer->UTMRoom(kMatchTitleRoom, u"TST", u"a b", false);
    Alice.Peer->MessagePlayer(u"bob", u"psst", 0);
    // The four messages travel over two connections, so their order is not fixed and they are
    // awaited together.
    ASSERT_TRUE(Until([&] {
        return Bob.Heard("say 0 alice hello bob 0") && Alice.Heard("say 0 bob hi alice 0") &&
               Alice.Heard("utm 0 bob TST 0") && Bob.Heard("private alice psst 0");
    })) << Dump(Alice)
        << Dump(Bob);
    // Reading back() is sound only after the wait above has seen the message arrive.
    EXPECT_EQ(Alice.Utms.back(), std::make_pair(std::string("TST"), std::string("a b")));

    // Alice hosts: the staging room is made on the chat server and the game reported to the stand-in.
    Alice.Peer->CreateStagingRoom(u"alice game", 4, nullptr, &OnJoin, &Alice, false);
    ASSERT_TRUE(Until([&] { return Alice.Heard("join 1 0 2"); })) << Dump(Alice);
    ASSERT_TRUE(Alice.Peer->IsReporting());

    // Bob lists the games as the lobby does and finds it; his direct query of the host answers too.
    const uint8_t keys[] = {3, 8, 10};
    // Becomes "gamever = 7 and numplayers != maxplayers and gamemode = 'openstaging'". Alice is
    // alone in a room for four, so 1 != 4 holds and the game passes.
    const std::string filter =
        "gamever = " + std::to_string(kVersion) + " and numplayers != maxplayers and gamemode = 'openstaging'";
    Bob.Peer->StartListingGames(keys, 3, ChatTextToUtf16(filter).c_str(), &OnListing, &Bob);
    // The same game is expected twice: with message 0 when it enters the list, and with message 1
    // when an update follows.
    ASSERT_TRUE(Until([&] { return Bob.Heard("list 1 0 alice game 1") && Bob.Heard("list 1 1 alice game 1"); }))
        << Dump(Alice) << Dump(Bob);
    ASSERT_NE(Bob.Listed, nullptr);
    EXPECT_STREQ(Bob.Listed->GetStringValue("gamever", ""), "7");
    EXPECT_STREQ(Bob.Listed->GetStringValue("numplayers", ""), "1");
    // Checked only after the game was found, when the service has had time to refuse the report.
    EXPECT_FALSE(Alice.HeardStarting("add error")) << Dump(Alice);

    // The host answers a direct query for all its keys at the address the list gave.
    ServerRecord* asked = Bob.Listed->Clone();
    ASSERT_NE(asked, nullptr);
    ServerQueryEngine engine;
    int answers = 0;
    ASSERT_TRUE(engine.Init(
        1, ServerQueryEngine::kBinaryQueries,
        [](ServerQueryEngine*, int kind, ServerRecord*, void* count) { *static_cast<int*>(count) += kind == 0; },
        &answers));
    engine.Query(asked, true, ServerQueryEngine::kFull);
    // Until thinks the players but not this engine, so the condition does it. Alice has to keep
    // running meanwhile, as she is the one being asked.
    EXPECT_TRUE(Until([&] {
        engine.Think();
        return answers == 1;
    }));
    EXPECT_STREQ(asked->GetStringValue("player_0", ""), "alice");
    EXPECT_STREQ(asked->GetStringValue("hostname", ""), "alice game");
    // Closed before the copy is destroyed, so the engine cannot be left holding a freed record.
    engine.Close();
    ServerRecord::Destroy(asked);

    // Bob enters the staging room the record names, and learns alice is its host from her keys.
    Bob.Peer->JoinStagingRoom(Bob.Listed, nullptr, &OnJoin, &Bob, false);
    ASSERT_TRUE(Until([&] {
        // Entering the room is not enough: alice's keys and address arrive after the join result,
        // so the host check and the info event are awaited as well.
        return Bob.Heard("join 1 0 2") && Alice.Heard("joined 2 bob") &&
               Bob.Peer->IsPlayerHost(u"alice", kMatchStagingRoom) &&
               Bob.Heard("info 2 alice " + std::to_string(inet_addr("127.0.0.1")));
    })) << Dump(Alice)
        << Dump(Bob);
    // The channel name is built from the host's addresses and port, so equal names show that Bob
    // took the right ones from the record.
    EXPECT_EQ(Bob.Peer->RoomName(kMatchStagingRoom), Alice.Peer->RoomName(kMatchStagingRoom));

    // The join handshake as the lobbies speak it: the guest's request, the host's success.
    std::string request;
    AppendKeyValue(&request, "nick", "bob");
    AppendKeyValue(&request, "privateip", "0.0.0.0");
    AppendKeyValue(&request, "publicip", "127.0.0.1");
    Bob.Peer->UTMRoom(kMatchStagingRoom, u"JGR", ChatTextToUtf16(request).c_str(), false);
    ASSERT_TRUE(Until([&] { return Alice.Heard("utm 2 bob JGR 0"); })) << Dump(Alice);
    // The payload must come through the chat server unchanged, separators included.
    ASSERT_EQ(Alice.Utms.back().second, request);
    // The reply starts from the guest's own request and adds the host's keys. That is why "nick"
    // reads back as bob while "host" is alice.
    std::string success = Alice.Utms.back().second;
    AppendKeyValue(&success, "hostprvip", "0.0.0.0");
    AppendKeyValue(&success, "hostpubip", "127.0.0.1");
    AppendKeyValue(&success, "host", "alice");
    Alice.Peer->UTMRoom(kMatchStagingRoom, u"JGS", ChatTextToUtf16(success).c_str(), false);
    ASSERT_TRUE(Until([&] { return Bob.Heard("utm 2 alice JGS 0"); })) << Dump(Bob);
    std::string host, nick;
    // FindKeyValue returns 0 when it finds the key.
    EXPECT_EQ(FindKeyValue(Bob.Utms.back().second, "host", &host), 0);
    EXPECT_EQ(FindKeyValue(Bob.Utms.back().second, "nick", &nick), 0);
    EXPECT_EQ(host, "alice");
    EXPECT_EQ(nick, "bob");

    // The host starts: the guest hears it from the room's operator.
    Alice.Peer->StartGame(u"go", 0);
    // "host" in the event means the callback was given a server record: Bob came in through one
    // from the list.
    ASSERT_TRUE(Until([&] { return Bob.Heard("started host go"); })) << Dump(Bob);

    // The service goes away: both players are told their connection is lost, and nothing breaks.
    StandIn.Stop();
    ASSERT_TRUE(Until([&] {
        return Alice.Heard("disconnected Disconnected") && Bob.Heard("disconnected Disconnected");
    })) << Dump(Alice)
        << Dump(Bob);
    EXPECT_FALSE(Alice.Peer->IsConnected());
    EXPECT_FALSE(Bob.Peer->IsConnected());
}

// A chat server that sends broken lines and then hangs up, in place of ngircd behind the stand-in.
TEST_F(MatchOnlineTest, BrokenChatServerLinesArePassedOverAndItsHangUpIsReported)
{
    // Needs no ngircd, because the test plays the chat server itself.
    ZEF_REQUIRE(access("/usr/bin/python3", X_OK) == 0, "python3 is not installed");
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    // The zeroed port makes bind take a free one. getsockname then reads it back, and ntohs turns
    // it to host order for StartService.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    StartService(ntohs(address.sin_port));
    Create(&Alice);

    Alice.Peer->Connect(u"alice", 0, nullptr, &OnConnect, &Alice, false);
    int server = -1;
    std::string received;
    ASSERT_TRUE(Until([&] {
        if (server < 0) {
            pollfd ready{listener, POLLIN, 0};
            if (poll(&ready, 1, 0) == 1)
                server = accept(listener, nullptr, nullptr);
            // Reading starts with the next pass, once there is a connection.
            return false;
        }
        pollfd ready{server, POLLIN, 0};
        char buffer[512];
        if (poll(&ready, 1, 0) == 1) {
            const ssize_t got = recv(server, buffer, sizeof(buffer), 0);
            // One line may arrive split over several reads, so the text is gathered and searched
            // as a whole; an error or an end of stream adds nothing.
            if (got > 0)
                received.append(buffer, size_t(got));
        }
        return received.find("NICK alice") != std::string::npos;
    })) << received;
    EXPECT_NE(received.find("USER X"), std::string::npos) << received;

    // Empty and blank lines, a bare prefix, numerics with fields missing, a lone control
    // character, names made of status marks alone, 3000 bytes of 0xff and a line with a NUL
    // inside. That last one is given its length, 3 + 1 + 4 + 2 = 10, or the string would end at
    // the NUL. A complete welcome closes the text, so the connection must still come about.
    const std::string broken = std::string(":\r\n   \r\n:prefix.only\r\n:x 001\r\n001 a b c d\r\n705 * one\r\n") +
                               ":x PRIVMSG alice :\x01\r\n:x 353 alice = #none :@@@ + ++\r\n:x 366\r\nJOIN\r\n" +
                               std::string(3000, '\xff') + "\r\n" + std::string("bad\0line\r\n", 10) +
                               ":chat.test 001 alice :Welcome alice\r\n";
    ASSERT_EQ(send(server, broken.data(), broken.size(), 0), ssize_t(broken.size()));
    ASSERT_TRUE(Until([&] { return Alice.Heard("connect 1 0"); })) << Dump(Alice);
    EXPECT_TRUE(Alice.Peer->IsConnected());

    // Closing the accepted socket is the hang-up the client has to report.
    close(server);
    close(listener);
    // Waits for a disconnection of whatever reason and checks the text afterwards, so a wrong
    // reason fails at once instead of at the deadline.
    ASSERT_TRUE(Until([&] { return Alice.HeardStarting("disconnected "); })) << Dump(Alice);
    EXPECT_TRUE(Alice.Heard("disconnected The chat server closed the connection")) << Dump(Alice);
    EXPECT_FALSE(Alice.Peer->IsConnected());
}

} // namespace

// The LAN player detection over the loop-back: its "broadcasts" go to 127.0.0.1 at the server
// port, where it listens itself, so a search finds this machine's own answer; a second machine
// is a bare UDP port sending peer datagrams to it. Entry requests are accepted or refused by
// the host's rules, a hosted game's keys are taken from its first occurrences, a request nobody
// accepts times out, and hostile datagrams are dropped.
#include "tests/code/brantle/flow/FlowTestSupport.h"
#include "tests/support/RequireTool.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/net/NetVersion.h"
#include "code/brantle/net/game/PlayerDetectionService.h"
#include "code/brantle/net/lobby/LobbyKeyValues.h"
#include "code/brantle/net/lobby/PlayerDetectionMessage.h"
#include "code/brantle/net/records/NetworkGame.h"
#include "code/brantle/net/records/Player.h"

#include "tests/code/brantle/net/game/LoopbackTestPorts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <netinet/in.h>
#include <sched.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Notes what the detection reports: the message name, then its first text or record's nick or
// title.
class DetectionListener : public Service
{
    ZEF_DECLARE_CLASS(DetectionListener, Service, "{0b7f3c55-4f0d-4c36-a2a8-7f5b8f0e6d21}")
public:
    void Listen(const std::vector<std::string>& names)
    {
        for (const std::string& name : names) {
            m_Interests.emplace_back();
            m_Names.push_back(name);
            EXPECT_EQ(ZNRegisterInterest(this, name.c_str(), &m_Interests.back()), S_OK) << name;
        }
    }
    ZefResult HandleMessage(TaskMessage* message) override
    {
        for (size_t i = 0; i < m_Interests.size(); ++i) {
            if (!ZNIsInterestMessage(message, m_Interests[i]))
                continue;
            std::string line = m_Names[i];
            if (const auto* values = dynamic_cast<const PlayerDetectionMessage*>(message)) {
                line += std::string(" ") + values->Texts[0];
                if (values->Record != nullptr && values->Record->GetClass()->IsDerivedFrom(&Player::sClass))
                    line += static_cast<Player*>(values->Record)->m_Nick.GetText();
                if (values->Record != nullptr && values->Record->GetClass()->IsDerivedFrom(&NetworkGame::sClass)) {
                    XString title;
                    XString address;
                    (void)static_cast<NetworkGame*>(values->Record)->GetKey("hostname", &title);
                    (void)static_cast<NetworkGame*>(values->Record)->GetKey("privateip", &address);
                    line += std::string(title.GetText()) + "@" + address.GetText();
                }
            }
            m_Heard.push_back(line);
        }
        return Service::HandleMessage(message);
    }
    int32_t Update(uint32_t) override { return kTaskNoMoreUpdates; }
    size_t Count(const std::string& line) const { return size_t(std::count(m_Heard.begin(), m_Heard.end(), line)); }
    std::vector<std::string> m_Heard;

private:
    std::vector<MessageInterestHolder> m_Interests;
    std::vector<std::string> m_Names;
};
ZEF_IMPLEMENT_CLASS(DetectionListener, Service)

class PlayerDetectionServiceTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        RegisterVocabulary();
        m_Port = LoopbackFreePort(SOCK_DGRAM);
        ASSERT_NE(m_Port, 0);
        PlayerDetectionService::SetBroadcastAddress("127.0.0.1");
        AddValue("Net.ServerPort", uint32_t(m_Port));
        AddValue("GS.Login.Nick", "alice");
        AddValue("GS.CurrentRoomName", "alice");
        AddValue("Game.HostIsLocal", int32_t(1));
        AddValue("GS.Ready", int32_t(0));
        AddValue("Game.Scope", int32_t(1));
        AddValue("Game.NumPlayers", uint32_t(1));
        AddValue("ZNNET.Value.MaxPlayers", uint32_t(4));
        AddValue("GameOver.RoundNumber", uint32_t(0));
        AddValue("Game.hostname", "alice");
        ZefPtr<PlayerList> players(static_cast<PlayerList*>(PlayerList::sClass.CreateInstance()));
        AddValue("GS.PlayerList", static_cast<XContainer*>(players.Get()));
        ZefPtr<GSNetworkGameList> games(static_cast<GSNetworkGameList*>(GSNetworkGameList::sClass.CreateInstance()));
        AddValue("GS.GameList", static_cast<XContainer*>(games.Get()));
        m_Listener =
            ZefPtr<DetectionListener>(static_cast<DetectionListener*>(DetectionListener::sClass.CreateInstance()));
        ASSERT_NE(m_Tasks->AddTask(m_Listener.Get()), kNoTask);
        m_Listener->Listen({"GS.NewPlayerFound", "GS.NewGameFound", "GS.EntryAccepted", "GS.LeaveGame",
                            "GS.ReceivedUTM", "GS.PlayerKicked", "GS.RemoveGame", "GS.PropertyUpdated",
                            "GS.ExistingPlayerLeft"});
        m_Service = ZefPtr<PlayerDetectionService>(
            static_cast<PlayerDetectionService*>(PlayerDetectionService::sClass.CreateInstance()));
        ASSERT_NE(m_Tasks->AddTask(m_Service.Get()), kNoTask);
        m_Peer = ZefPtr<XUdpPacketPort>(XUdpPacketPort::Create());
    }
    void TearDown() override
    {
        PlayerDetectionService::SetBroadcastAddress("");
        PlayerDetectionService::SetLocalAddresses(nullptr);
        m_Peer.Reset();
        for (BaseTask* task : {static_cast<BaseTask*>(m_Service.Get()), static_cast<BaseTask*>(m_Listener.Get())})
            if (task != nullptr && task->GetTaskId() != kNoTask)
                m_Tasks->RemoveTask(task->GetTaskId());
        m_Tasks->ReleaseRemovedTasks();
        m_Service.Reset();
        m_Listener.Reset();
        FlowTest::TearDown();
    }

    // The peer's datagram to the service, as sent on the wire (text and zero byte).
    void PeerSends(const std::string& message)
    {
        ZefPtr<XIp4Address> address(XIp4Address::Create());
        ASSERT_EQ(address->SetString(("127.0.0.1:" + std::to_string(m_Port)).c_str()), S_OK);
        ASSERT_EQ(m_Peer->Send(message.c_str(), uint32_t(message.size() + 1), address.Get()), S_OK);
    }
    void PeerSendsBytes(const std::string& bytes)
    {
        ZefPtr<XIp4Address> address(XIp4Address::Create());
        ASSERT_EQ(address->SetString(("127.0.0.1:" + std::to_string(m_Port)).c_str()), S_OK);
        ASSERT_EQ(m_Peer->Send(bytes.data(), uint32_t(bytes.size()), address.Get()), S_OK);
    }
    // A datagram from another address of the loop-back (127.0.0.2 and on): no interface of this
    // machine has it, so to the service it is another machine's.
    void SendFrom(const char* source, const std::string& message)
    {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        ASSERT_EQ(inet_pton(AF_INET, source, &from.sin_addr), 1);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(m_Port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0;
        const bool sent = bound && sendto(fd, message.c_str(), message.size() + 1, 0, reinterpret_cast<sockaddr*>(&to),
                                          sizeof to) == ssize_t(message.size() + 1);
        close(fd);
        ASSERT_TRUE(sent) << source;
    }
    GSNetworkGameList* Games()
    {
        XContainer* games = nullptr;
        EXPECT_EQ(ZNGetDataContainer("GS.GameList", &games), S_OK);
        return static_cast<GSNetworkGameList*>(games);
    }
    PlayerList* Players()
    {
        XContainer* players = nullptr;
        EXPECT_EQ(ZNGetDataContainer("GS.PlayerList", &players), S_OK);
        return static_cast<PlayerList*>(players);
    }
    // A game the lobby lists, hosted at the address given.
    void ListGame(const char* title, const char* address)
    {
        ZefPtr<NetworkGame> game(static_cast<NetworkGame*>(NetworkGame::sClass.CreateInstance()));
        ASSERT_EQ(game->AddKey("hostname", title), S_OK);
        ASSERT_EQ(game->AddKey("privateip", address), S_OK);
        ASSERT_EQ(Games()->m_Games.Append(game.Get()), S_OK);
    }
    void ListPlayer(const char* nick, const char* address)
    {
        ZefPtr<Player> player(static_cast<Player*>(Player::sClass.CreateInstance()));
        player->m_Nick = XString(nick);
        player->m_IpAddress = XString(address);
        ASSERT_EQ(Players()->m_Players.Append(player.Get()), S_OK);
    }
    static std::string Message(int32_t type, const std::vector<std::pair<const char*, const char*>>& pairs)
    {
        std::string message;
        AppendKeyInt(&message, kLobbyTagKey, type);
        for (const auto& pair : pairs)
            AppendKeyValue(&message, pair.first, pair.second);
        return message;
    }
    // Takes in datagrams until none has come for a while.
    void Settle()
    {
        for (int idle = 0; idle < 30;) {
            if (m_Service->ReceiveOne())
                idle = 0;
            else
                ++idle;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    static std::string Request(const char* room, const char* nick, uint32_t version)
    {
        std::string message;
        AppendKeyInt(&message, kLobbyTagKey, PlayerDetectionService::kEntryRequest);
        AppendKeyUint(&message, "ver", version);
        AppendKeyValue(&message, "room", room);
        AppendKeyValue(&message, "nick", nick);
        return message;
    }

    uint16_t m_Port = 0;
    ZefPtr<DetectionListener> m_Listener;
    ZefPtr<PlayerDetectionService> m_Service;
    ZefPtr<XUdpPacketPort> m_Peer;
};

TEST_F(PlayerDetectionServiceTest, ASearchOfTheRoomFindsThisMachinesOwnAnswer)
{
    EXPECT_EQ(PlayerDetectionService::GetInstance(), m_Service.Get());
    EXPECT_EQ(m_Service->GetServerPort(), m_Port);
    m_Service->FindPlayers();
    Settle();
    EXPECT_EQ(m_Listener->m_Heard, (std::vector<std::string>{"GS.NewPlayerFound alice"}));
}

TEST_F(PlayerDetectionServiceTest, TheHostAcceptsOrRefusesEntryByItsRules)
{
    struct Case
    {
        const char* Name;
        const char* Room;
        uint32_t Version;
        uint32_t Players;
        bool Accepted;
    };
    const Case cases[] = {
        {"accepted", "alice", g_uBuildVersion, 1, true},
        {"another room", "carol", g_uBuildVersion, 1, false},
        {"another build", "alice", g_uBuildVersion + 1, 1, false},
        {"full game", "alice", g_uBuildVersion, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(ZNSetDataInt("Game.NumPlayers", int32_t(c.Players)), S_OK);
        m_Listener->m_Heard.clear();
        PeerSends(Request(c.Room, "bob", c.Version));
        Settle();
        EXPECT_EQ(m_Listener->Count("GS.NewPlayerFound bob") > 0, c.Accepted);
        // The host's own answer to the joiner comes back to it on the loop-back.
        EXPECT_EQ(m_Listener->Count("GS.NewPlayerFound alice") > 0, c.Accepted);
    }
}

TEST_F(PlayerDetectionServiceTest, AHostedGameIsFoundWithItsTitleAndAddress)
{
    std::string message;
    AppendKeyInt(&message, kLobbyTagKey, PlayerDetectionService::kGameHosted);
    AppendKeyUint(&message, "ver", g_uBuildVersion);
    AppendKeyValue(&message, "room", "");
    AppendKeyValue(&message, "hostname", "Bob's game");
    AppendKeyValue(&message, "maxplayers", "4");
    AppendKeyValue(&message, "hostname", "bob");
    PeerSends(message);
    // Asked by a machine in the root room, the host answers with its own game.
    std::string ask;
    AppendKeyInt(&ask, kLobbyTagKey, PlayerDetectionService::kFindGames);
    AppendKeyValue(&ask, "room", "");
    PeerSends(ask);
    Settle();
    EXPECT_EQ(m_Listener->m_Heard,
              (std::vector<std::string>{"GS.NewGameFound Bob's game@127.0.0.1", "GS.NewGameFound alice@127.0.0.1"}));
}

TEST_F(PlayerDetectionServiceTest, AnEntryNobodyAcceptsTimesOut)
{
    m_Service->RequestEntry("nobody");
    EXPECT_EQ(m_Service->GetRequestedRoom(), "nobody");
    EXPECT_NE(m_Service->GetJoinDeadline(), 0u);
    Settle(); // the own request is for another room: nothing answers
    std::this_thread::sleep_for(std::chrono::milliseconds(PlayerDetectionService::kJoinWaitMs + 50));
    (void)m_Service->Update(0);
    EXPECT_EQ(m_Service->GetJoinDeadline(), 0u);
    EXPECT_EQ(m_Listener->Count("GS.LeaveGame "), 1u);
}

TEST_F(PlayerDetectionServiceTest, AnAcceptedEntryPutsTheJoinerInTheRoomItAskedFor)
{
    struct Case
    {
        const char* Name;
        const char* Requested; // the listed game's title
        const char* Room;      // the host's room in its answer
        bool Accepted;
    };
    const Case cases[] = {
        {"a game titled by its host", "Bob's game", "Bob's game", true},
        {"a game titled with the host's nick", "bob", "bob", true},
        {"another game's answer", "Bob's game", "Carol's game", false},
    };
    ASSERT_EQ(ZNSetDataInt("Game.HostIsLocal", 0), S_OK);
    for (const char* title : {"Bob's game", "bob"})
        ListGame(title, "127.0.0.1"); // the peer's address
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(ZNSetDataString("GS.CurrentRoomName", ""), S_OK);
        m_Listener->m_Heard.clear();
        m_Service->RequestEntry(c.Requested);
        std::string accepted;
        AppendKeyInt(&accepted, kLobbyTagKey, PlayerDetectionService::kEntryAccepted);
        AppendKeyValue(&accepted, "room", c.Room);
        AppendKeyValue(&accepted, "host", "bob");
        AppendKeyValue(&accepted, "repeat", "0");
        AppendKeyValue(&accepted, "nick", "alice");
        AppendKeyValue(&accepted, "entry", m_Service->GetEntryKey());
        AppendKeyValue(&accepted, "token", "bobs-token");
        PeerSends(accepted);
        Settle();
        EXPECT_EQ(m_Listener->Count("GS.EntryAccepted "), c.Accepted ? 1u : 0u);
        const char* room = nullptr;
        ASSERT_EQ(ZNGetDataString("GS.CurrentRoomName", &room), S_OK);
        EXPECT_STREQ(room, c.Accepted ? c.Room : "");
        EXPECT_EQ(m_Service->GetJoinDeadline() == 0, c.Accepted);
    }
}

// The LAN browser asks for its nick's check with the detection shape, the nick its first text: the
// check goes out with that nick (it once went out empty, so a nick in use was never found). Its own
// request, come back through the broadcast, is not answered; another machine's for the same nick
// is answered "in use", whatever address this machine's name resolves to.
TEST_F(PlayerDetectionServiceTest, TheNickCheckCarriesTheNickAndOnlyAnotherMachinesIsAnswered)
{
    m_Listener->Listen({"GS.ValidateFailed", "GS.ValidatePassed"});
    const int32_t id = ZNFindMessageId("GS.ValidateNick");
    ASSERT_NE(id, -1);
    PlayerDetectionMessage check{uint16_t(id)};
    check.Texts[0] = "alice";
    ASSERT_EQ(MessageRegistrationService::SendMessage(&check), S_OK);
    Settle();
    EXPECT_EQ(m_Listener->m_Heard.size(), 0u);

    // Another machine's checks: its answers come back to this port, where they are reported.
    for (const char* nick : {"alice", "bob"}) {
        std::string request;
        AppendKeyInt(&request, kLobbyTagKey, PlayerDetectionService::kValidate);
        AppendKeyValue(&request, "scope", "alice");
        AppendKeyInt(&request, "type", 0);
        AppendKeyValue(&request, "value", nick);
        AppendKeyValue(&request, "from", "another machine");
        PeerSends(request);
    }
    Settle();
    EXPECT_EQ(m_Listener->Count("GS.ValidateFailed alice"), 1u);
    EXPECT_EQ(m_Listener->Count("GS.ValidatePassed bob"), 1u);
}

TEST_F(PlayerDetectionServiceTest, HostileDatagramsAreDropped)
{
    const std::vector<std::string> datagrams = {
        std::string(),
        std::string(1, '\0'),
        "no pairs at all",
        std::string("\x01KQV\x02", 5),
        std::string("\x01KQV\x02"
                    "99\x01room\x02alice",
                    17),
        std::string("\x01KQV\x02"
                    "6\x01room\x02"
                    "alice\x01nick\x02",
                    23), // a kick without the own nick
        std::string("\x01KQV\x02"
                    "16\x01room\x02"
                    "alice\x01ver\x02x",
                    25), // an entry without a nick, no version
        std::string("\x01KQV\x02"
                    "17\x01nick\x02"
                    "alice",
                    16), // an acceptance nobody asked for
        std::string("\x01KQV\x02"
                    "11\x01status\x02"
                    "7",
                    17), // an answer of no status
        std::string("\x01KQV\x02"
                    "2\x01room\x02"
                    "elsewhere",
                    21), // another room
        std::string(1024, '\x01'),
        std::string(1500, 'x'), // longer than a datagram is kept
    };
    for (const std::string& bytes : datagrams)
        PeerSendsBytes(bytes);
    Settle();
    EXPECT_TRUE(m_Listener->m_Heard.empty()) << m_Listener->m_Heard.front();
    // In an internet game only lobby commands are taken.
    ASSERT_EQ(ZNSetDataInt("Game.Scope", 2), S_OK);
    std::string command;
    AppendKeyInt(&command, kLobbyTagKey, PlayerDetectionService::kCommand);
    AppendKeyValue(&command, "ZNcmd", "TEAM");
    AppendKeyValue(&command, "ZNnick", "bob");
    PeerSends(command);
    PeerSends(Request("alice", "bob", g_uBuildVersion));
    Settle();
    EXPECT_EQ(m_Listener->m_Heard, (std::vector<std::string>{"GS.ReceivedUTM TEAM"}));
}

// A joiner takes its acceptance only from the host of the game it asked for, and then kicks and
// game keys only from that host; a player leaves the list by its own word or a host's, a game is
// withdrawn only by its host, and no other machine may announce itself with this machine's nick.
// The host is at 127.0.0.3, the forger at 127.0.0.2: one datagram each, as a forger would try.
TEST_F(PlayerDetectionServiceTest, ForgedDatagramsFromAnotherAddressAreIgnored)
{
    ASSERT_EQ(ZNSetDataInt("Game.HostIsLocal", 0), S_OK);
    ASSERT_EQ(ZNSetDataString("GS.CurrentRoomName", ""), S_OK);
    ListGame("Bob's game", "127.0.0.3");
    ListPlayer("carol", "127.0.0.4");
    m_Service->RequestEntry("Bob's game");
    const std::string key = m_Service->GetEntryKey();
    const std::string accepted = Message(PlayerDetectionService::kEntryAccepted, {{"room", "Bob's game"},
                                                                                  {"host", "bob"},
                                                                                  {"repeat", "0"},
                                                                                  {"nick", "alice"},
                                                                                  {"entry", key.c_str()},
                                                                                  {"token", "bobs-token"}});
    const std::string kick =
        Message(PlayerDetectionService::kKick,
                {{"room", "Bob's game"}, {"nick", "alice"}, {"why", "forged"}, {"token", "bobs-token"}});
    const std::string property = Message(PlayerDetectionService::kProperty,
                                         {{"room", "Bob's game"}, {"nick", "bob"}, {"key", "seed"}, {"value", "7"}});
    const std::string left = Message(PlayerDetectionService::kLeaveRoom, {{"room", "Bob's game"}, {"nick", "carol"}});
    const std::string withdrawn =
        Message(PlayerDetectionService::kGameWithdrawn, {{"room", ""}, {"name", "Bob's game"}});
    const std::string ownNick = Message(PlayerDetectionService::kPlayerHere,
                                        {{"room", "Bob's game"}, {"nick", "alice"}, {"host", "1"}, {"ready", "1"}});

    SendFrom("127.0.0.2", accepted);
    Settle();
    EXPECT_EQ(m_Listener->Count("GS.EntryAccepted "), 0u);
    EXPECT_NE(m_Service->GetJoinDeadline(), 0u) << "the forged acceptance leaves the request pending";
    SendFrom("127.0.0.3", accepted);
    Settle();
    ASSERT_EQ(m_Listener->Count("GS.EntryAccepted "), 1u);
    EXPECT_EQ(m_Service->GetHostAddress(), "127.0.0.3");

    m_Listener->m_Heard.clear();
    for (const std::string& forged : {kick, property, left, withdrawn, ownNick})
        SendFrom("127.0.0.2", forged);
    Settle();
    EXPECT_TRUE(m_Listener->m_Heard.empty()) << m_Listener->m_Heard.front();

    // The same words from those entitled to them count.
    for (const std::string& message : {kick, property, withdrawn})
        SendFrom("127.0.0.3", message);
    SendFrom("127.0.0.4", left);
    PeerSends(ownNick); // from this machine's own address
    Settle();
    EXPECT_EQ(m_Listener->m_Heard,
              (std::vector<std::string>{"GS.PlayerKicked forged", "GS.PropertyUpdated ", "GS.RemoveGame Bob's game",
                                        "GS.ExistingPlayerLeft carol", "GS.NewPlayerFound alice"}));
}

// The host's address is not enough: any process on the host's machine, or a forged source
// address, can send from it. A joiner takes only the acceptance that answers its request's key,
// and then only kicks that carry the token that acceptance gave; the link is the host's other
// proof, once there is one. A probe at the host's address tries each.
TEST_F(PlayerDetectionServiceTest, AnAcceptanceOrKickFromTheHostsAddressAloneIsNotTaken)
{
    ASSERT_EQ(ZNSetDataInt("Game.HostIsLocal", 0), S_OK);
    ASSERT_EQ(ZNSetDataString("GS.CurrentRoomName", ""), S_OK);
    ListGame("Bob's game", "127.0.0.3");
    m_Service->RequestEntry("Bob's game");
    const std::string key = m_Service->GetEntryKey();
    ASSERT_EQ(key.size(), 32u);
    const auto acceptance = [](const char* entry, const char* token) {
        return Message(PlayerDetectionService::kEntryAccepted, {{"room", "Bob's game"},
                                                                {"host", "bob"},
                                                                {"repeat", "0"},
                                                                {"nick", "alice"},
                                                                {"entry", entry},
                                                                {"token", token}});
    };
    const auto kick = [](const char* token) {
        return Message(
            PlayerDetectionService::kKick,
            {{"room", "Bob's game"}, {"nick", "alice"}, {"why", "GS.Error.KickedFromGame"}, {"token", token}});
    };
    for (const std::string& probe : {acceptance("", "t"), acceptance("guessed", "t"), acceptance(key.c_str(), "")})
        SendFrom("127.0.0.3", probe);
    Settle();
    EXPECT_EQ(m_Listener->Count("GS.EntryAccepted "), 0u);
    EXPECT_NE(m_Service->GetJoinDeadline(), 0u);
    SendFrom("127.0.0.3", acceptance(key.c_str(), "bobs-token"));
    Settle();
    ASSERT_EQ(m_Listener->Count("GS.EntryAccepted "), 1u);
    EXPECT_EQ(m_Service->GetHostToken(), "bobs-token");
    EXPECT_EQ(m_Service->GetEntryKey(), "") << "a key answers one acceptance";

    for (const std::string& probe : {kick(""), kick("guessed"), kick("bobs-token ")})
        SendFrom("127.0.0.3", probe);
    Settle();
    EXPECT_EQ(m_Listener->Count("GS.PlayerKicked GS.Error.KickedFromGame"), 0u);
    SendFrom("127.0.0.3", kick("bobs-token"));
    Settle();
    EXPECT_EQ(m_Listener->Count("GS.PlayerKicked GS.Error.KickedFromGame"), 1u);
}

// An acceptance for a game the lobby does not list names no host to check it against: it is
// refused, and the request times out as one nobody answered.
TEST_F(PlayerDetectionServiceTest, AnAcceptanceForAnUnlistedGameIsRefused)
{
    ASSERT_EQ(ZNSetDataInt("Game.HostIsLocal", 0), S_OK);
    ASSERT_EQ(ZNSetDataString("GS.CurrentRoomName", ""), S_OK);
    m_Service->RequestEntry("Bob's game");
    PeerSends(Message(PlayerDetectionService::kEntryAccepted,
                      {{"room", "Bob's game"}, {"host", "bob"}, {"repeat", "0"}, {"nick", "alice"}}));
    Settle();
    EXPECT_EQ(m_Listener->Count("GS.EntryAccepted "), 0u);
}

// A host lets nobody in under its own nick or none.
TEST_F(PlayerDetectionServiceTest, TheHostRefusesEntryUnderItsOwnNickOrNone)
{
    for (const char* nick : {"alice", ""}) {
        SCOPED_TRACE(nick);
        SendFrom("127.0.0.2", Request("alice", nick, g_uBuildVersion));
        Settle();
        EXPECT_TRUE(m_Listener->m_Heard.empty()) << m_Listener->m_Heard.front();
    }
}

// A flood costs each pass at most its share: a pass takes kMaxDatagramsPerPass datagrams and
// leaves the rest waiting, and a real message behind less than a pass's share of noise is heard in
// the same pass.
TEST_F(PlayerDetectionServiceTest, AFloodIsTakenInBoundedPasses)
{
    const std::string echo = Message(PlayerDetectionService::kEcho, {{"nick", "mallory"}});
    // Within what the system keeps waiting for a socket.
    for (int32_t i = 0; i < PlayerDetectionService::kMaxDatagramsPerPass + 5; ++i)
        SendFrom("127.0.0.2", echo);
    EXPECT_EQ(m_Service->ReceiveWaiting(), PlayerDetectionService::kMaxDatagramsPerPass);
    EXPECT_EQ(m_Service->ReceiveWaiting(), 5);
    EXPECT_EQ(m_Service->ReceiveWaiting(), 0);

    for (int32_t i = 0; i < PlayerDetectionService::kMaxDatagramsPerPass - 1; ++i)
        SendFrom("127.0.0.2", echo);
    SendFrom("127.0.0.3", Request("alice", "bob", g_uBuildVersion));
    (void)m_Service->Update(0);
    EXPECT_GE(m_Listener->Count("GS.NewPlayerFound bob"), 1u);
}

// Tests may give the machine's addresses: a datagram from any of them is this machine's, though
// its host name resolves elsewhere; its own nick from there is its own announcement.
TEST_F(PlayerDetectionServiceTest, EveryAddressOfThisMachineIsItsOwn)
{
    const std::vector<std::string> addresses = {"127.0.0.1", "127.0.0.5"};
    PlayerDetectionService::SetLocalAddresses(&addresses);
    (void)m_Service->Update(0); // takes the addresses with the first echo
    const std::string own = Message(PlayerDetectionService::kPlayerHere, {{"room", "alice"}, {"nick", "alice"}});
    SendFrom("127.0.0.6", own);
    SendFrom("127.0.0.5", own);
    Settle();
    EXPECT_EQ(m_Listener->Count("GS.NewPlayerFound alice"), 1u);
}

// The machine as it is on a real network: its host name may resolve to the loop-back, while its
// broadcasts come back from its network card's address. In a network of the test's own (a veth
// pair, which needs root), the nick check finds no other machine with its nick, and the room's
// search finds its own announcement and answer from that address.
class PlayerDetectionOwnNetworkTest : public PlayerDetectionServiceTest
{
protected:
    void SetUp() override
    {
        m_OwnNetwork = geteuid() == 0 && unshare(CLONE_NEWNET) == 0 &&
                       std::system("ip link set lo up && ip link add lanv0 type veth peer name lanv1 && "
                                   "ip addr add 10.77.0.1/24 dev lanv0 && ip link set lanv0 up && "
                                   "ip link set lanv1 up && ip route add default dev lanv0") == 0;
        PlayerDetectionServiceTest::SetUp();
        PlayerDetectionService::SetBroadcastAddress(""); // real broadcasts
    }
    bool m_OwnNetwork = false;
};

TEST_F(PlayerDetectionOwnNetworkTest, OwnBroadcastsFromTheNetworkAddressAreThisMachines)
{
    ZEF_REQUIRE(m_OwnNetwork, "a network namespace with a veth pair (root and ip)");
    m_Listener->Listen({"GS.ValidateFailed", "GS.ValidatePassed"});
    m_Service->SendValidation(PlayerDetectionService::kValidateNick, "alice", nullptr);
    m_Service->AnnounceEntry("alice");
    Settle();
    EXPECT_EQ(m_Listener->Count("GS.ValidateFailed alice"), 0u);
    EXPECT_EQ(m_Listener->Count("GS.NewPlayerFound alice"), 2u);
    // A machine elsewhere on that network speaking with this nick is not this machine.
    m_Listener->m_Heard.clear();
    SendFrom("127.0.0.2", Message(PlayerDetectionService::kPlayerHere, {{"room", "alice"}, {"nick", "alice"}}));
    Settle();
    EXPECT_TRUE(m_Listener->m_Heard.empty()) << m_Listener->m_Heard.front();
}

TEST_F(PlayerDetectionServiceTest, ClosingRemovesTheServiceAndFreesTheServerPort)
{
    const TaskId id = m_Service->GetTaskId();
    ASSERT_EQ(m_Tasks->GetTask(id), m_Service.Get());
    MessageNameHandle close("GS.ClosePlayerDetection");
    ASSERT_TRUE(ZNBroadcastMessage<TaskMessage>(close));
    EXPECT_EQ(m_Tasks->GetTask(id), nullptr);
    m_Tasks->ReleaseRemovedTasks();
    ZefPtr<XUdpPacketPort> next(XUdpPacketPort::Create());
    ZefPtr<XIp4Address> address(XIp4Address::Create());
    ASSERT_EQ(address->SetString(("0.0.0.0:" + std::to_string(m_Port)).c_str()), S_OK);
    EXPECT_EQ(next->Listen(address.Get()), S_OK) << "the next lobby takes the server port";
}

} // namespace

// A lobby chat line shows the listed player its datagram came from, whatever nick it names; a
// line from an address where no player is listed is dropped. An anonymous line stays anonymous.
TEST_F(PlayerDetectionServiceTest, AChatLineShowsThePlayerAtItsSendersAddress)
{
    ListPlayer("carol", "127.0.0.4");
    ListPlayer("dave", "127.0.0.5");
    m_Listener->Listen({"Chat.Message"});
    const auto line = [](const char* sender, const char* scope) {
        return Message(PlayerDetectionService::kChat,
                       {{"room", "alice"}, {"sender", sender}, {"content", "hi"}, {"scope", scope}});
    };
    SendFrom("127.0.0.4", line("carol", "0"));
    Settle();
    SendFrom("127.0.0.4", line("dave", "0")); // carol speaking as dave
    Settle();
    SendFrom("127.0.0.6", line("carol", "0")); // nobody listed there
    Settle();
    SendFrom("127.0.0.5", line("", "3"));
    Settle();
    EXPECT_EQ(m_Listener->m_Heard,
              (std::vector<std::string>{"Chat.Message carol", "Chat.Message carol", "Chat.Message "}));
}

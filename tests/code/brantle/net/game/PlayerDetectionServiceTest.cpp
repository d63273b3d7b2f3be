// The LAN player detection over the loop-back: its "broadcasts" go to 127.0.0.1 at the server
// port, where it listens itself, so a search finds this machine's own answer; a second machine
// is a bare UDP port sending peer datagrams to it. Entry requests are accepted or refused by
// the host's rules, a hosted game's keys are taken from its first occurrences, a request nobody
// accepts times out, and hostile datagrams are dropped.
#include "tests/code/brantle/flow/FlowTestSupport.h"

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
#include <functional>
#include <netinet/in.h>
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
        m_Listener =
            ZefPtr<DetectionListener>(static_cast<DetectionListener*>(DetectionListener::sClass.CreateInstance()));
        ASSERT_NE(m_Tasks->AddTask(m_Listener.Get()), kNoTask);
        m_Listener->Listen({"GS.NewPlayerFound", "GS.NewGameFound", "GS.EntryAccepted", "GS.LeaveGame",
                            "GS.ReceivedUTM", "GS.PlayerKicked", "GS.RemoveGame"});
        m_Service = ZefPtr<PlayerDetectionService>(
            static_cast<PlayerDetectionService*>(PlayerDetectionService::sClass.CreateInstance()));
        ASSERT_NE(m_Tasks->AddTask(m_Service.Get()), kNoTask);
        m_Peer = ZefPtr<XUdpPacketPort>(XUdpPacketPort::Create());
    }
    void TearDown() override
    {
        PlayerDetectionService::SetBroadcastAddress("");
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

// Server and clients of the online link talking over real loopback sockets on ephemeral ports.
#include "code/brantle/net/link/XOnlineChannel.h"
#include "code/brantle/net/link/XOnlineClient.h"
#include "code/brantle/net/link/XOnlineKey.h"
#include "code/brantle/net/link/XOnlineMachine.h"
#include "code/brantle/net/link/XOnlineServer.h"
#include "engine/kernel/net/XIp4Address.h"
#include "engine/kernel/net/XTcpConnection.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"
#include "tests/code/brantle/net/link/LinkTestSupport.h"
#include "tests/support/InfoLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Holds copies, so a packet can be examined after the channel has released it.
struct LinkTestPacket
{
    std::string Source;
    std::string Data;
};

// Runs a server and its clients in one process, each test once with the transform off and once
// with it on. The tests move the objects on through UpdateAll, so an expectation about the far end
// of a connection belongs inside Wait. Usual order: ServerAddress, one AddClient per player, then
// OpenPlayerChannels.
class XOnlineLinkTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ZefSucceeded(ZefRegisterPendingClasses()));
        XOnlineMachineSettings machine;
        XOnlineMachine::GetDefaultMachineSettings(&machine);
        machine.FlushIntervalMs = 1;
        // The parameter says whether the transform is on while the setting says whether it is off,
        // hence the swap.
        machine.TransformDisabled = GetParam() ? 0 : 1;
        machine.CloseLingerMs = 200;
        machine.CleanUpTimeoutMs = 500;
        XOnlineMachine::SetMachineSettings(machine);
        XOnlineServerSettings server;
        XOnlineServer::GetDefaultServerSettings(&server);
        // Port 0 lets the system pick a free one, so runs side by side do not collide. With
        // ConnectOut off, connections come from the clients alone.
        server.Port = 0;
        server.ConnectOut = 0;
        XOnlineServer::SetServerSettings(server);
        XOnlineClientSettings client;
        XOnlineClient::GetDefaultClientSettings(&client);
        client.Port = 0;
        client.ConnectionTimeoutMs = 3000;
        client.ChannelTimeoutMs = 3000;
        XOnlineClient::SetClientSettings(client);
        m_BaseKey = XOnlineKey::Create();
        // The server and the clients get this same key through Setup; it is the base that both
        // ends have to share.
        m_BaseKey->Generate("test build 1", 7);
    }
    void TearDown() override
    {
        // The settings are static and would carry over into the next test. The fixture's members
        // are still alive at this point, as they are destroyed after TearDown.
        XOnlineMachineSettings machine;
        XOnlineMachine::GetDefaultMachineSettings(&machine);
        XOnlineMachine::SetMachineSettings(machine);
        XOnlineServerSettings server;
        XOnlineServer::GetDefaultServerSettings(&server);
        XOnlineServer::SetServerSettings(server);
        XOnlineClientSettings client;
        XOnlineClient::GetDefaultClientSettings(&client);
        XOnlineClient::SetClientSettings(client);
    }
    void UpdateAll()
    {
        // A test may null m_Server or an entry of m_Clients to drop that object abruptly. The
        // entry stays in the vector, so the other clients keep their indexes.
        if (m_Server)
            m_Server->Update();
        for (ZefPtr<XOnlineClient>& client : m_Clients)
            if (client)
                client->Update();
        for (ZefPtr<XOnlineMachine>& machine : m_Machines)
            machine->Update();
    }
    bool Wait(const std::function<bool()>& done, uint32_t timeoutMs = 3000)
    {
        // Answers false when the time runs out, so the caller has to check the result.
        return LinkWaitUntil([&] { UpdateAll(); }, done, timeoutMs);
    }
    ZefPtr<XIp4Address> ServerAddress()
    {
        // Starts the server as well as giving its address. The port is unknown until the server
        // listens, hence the wait before the address is built. The checks are EXPECT because
        // ASSERT cannot be used in a function that returns a value.
        m_Server = XOnlineServer::Create();
        m_Server->Setup(m_BaseKey.Get());
        m_Server->Open();
        m_Server->SetJoinable(true);
        EXPECT_TRUE(Wait([&] { return m_Server->GetListenPort() != 0; }));
        ZefPtr<XIp4Address> address = XIp4Address::Create();
        EXPECT_TRUE(
            ZefSucceeded(address->SetString(("127.0.0.1:" + std::to_string(m_Server->GetListenPort())).c_str())));
        return address;
    }
    XOnlineClient* AddClient(XIp4Address* address)
    {
        ZefPtr<XOnlineClient> client = XOnlineClient::Create();
        client->Setup(m_BaseKey.Get(), address);
        client->Open();
        // The vector holds the client; the returned plain pointer is good for as long as that
        // entry is.
        m_Clients.push_back(client);
        return client.Get();
    }
    // Every player's channel game~<nick> on every client, local on the player's own.
    void OpenPlayerChannels(const std::vector<std::string>& nicks)
    {
        // The first index is the client, the second the player, so m_Channels[1][0] is client 1's
        // object for alice. Clients must have been added in the order of nicks, since player p is
        // local on client p.
        m_Channels.assign(m_Clients.size(), {});
        for (size_t c = 0; c < m_Clients.size(); ++c)
            for (size_t p = 0; p < nicks.size(); ++p) {
                XOnlineChannel* channel = m_Clients[c]->CreateChannel("game", nicks[p].c_str(), p == c);
                ASSERT_NE(channel, nullptr);
                channel->Open();
                m_Channels[c].push_back(channel);
            }
        // Waiting starts after each client has opened its whole row, because a channel that is
        // remote on one client is the local one of another.
        ASSERT_TRUE(Wait([&] {
            for (const auto& list : m_Channels)
                for (const ZefPtr<XOnlineChannel>& channel : list)
                    if (!channel->IsState(XOnlineObject::kStateOpen))
                        return false;
            return true;
        }));
    }
    // What the channel receives, released at once.
    std::vector<LinkTestPacket> Drain(XOnlineChannel* channel)
    {
        std::vector<LinkTestPacket> packets;
        XOnlineChannel* source = nullptr;
        const uint8_t* data = nullptr;
        uint32_t length = 0;
        while (channel->Receive(&source, &data, &length)) {
            // The owner's name and the bytes are copied first, as source and data are borrowed
            // until ReleasePacket.
            packets.push_back({source->GetOwnerName(), std::string(reinterpret_cast<const char*>(data), length)});
            channel->ReleasePacket();
        }
        return packets;
    }

    // Members are destroyed from the last to the first: the channel references go before the
    // clients, and the clients before the server.
    ZefPtr<XOnlineKey> m_BaseKey;
    ZefPtr<XOnlineServer> m_Server;
    std::vector<ZefPtr<XOnlineClient>> m_Clients;
    // Bare machines with no client around them, for tests that send packets of their own making.
    std::vector<ZefPtr<XOnlineMachine>> m_Machines;
    std::vector<std::vector<ZefPtr<XOnlineChannel>>> m_Channels;
};

TEST_P(XOnlineLinkTest, PacketsReachTheOtherMachinesChannelsInOrder)
{
    ZefPtr<XIp4Address> address = ServerAddress();
    AddClient(address.Get());
    AddClient(address.Get());
    AddClient(address.Get());
    OpenPlayerChannels({"alice", "bob", "carol"});
    // Three clients with three channel objects each make nine, but the server counts a name once.
    EXPECT_EQ(m_Server->GetChannelCount(), 3u);
    for (const ZefPtr<XOnlineClient>& client : m_Clients)
        EXPECT_EQ(client->GetListenPort(), 0) << "through the loop-back a client only connects";
    XOnlineChannel* alice = m_Channels[0][0].Get();
    // To bob's owner: on every other machine the channels owned by bob hear it, named from alice.
    for (int i = 0; i < 50; ++i) {
        const std::string text = "move " + std::to_string(i);
        // The target is client 0's own object for bob, the one that belongs to the same client as
        // the sender.
        alice->SendToOwner(m_Channels[0][1].Get(), text.data(), uint32_t(text.size()));
    }
    std::vector<LinkTestPacket> heard;
    // Drain empties the channel on each round, so the packets are gathered in heard until all
    // fifty are there.
    ASSERT_TRUE(Wait([&] {
        for (const LinkTestPacket& packet : Drain(m_Channels[1][1].Get()))
            heard.push_back(packet);
        return heard.size() >= 50;
    }));
    // Comparing by index checks the order as well as the content.
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(heard[size_t(i)].Source, "alice");
        EXPECT_EQ(heard[size_t(i)].Data, "move " + std::to_string(i));
    }
    // Client 2 has a channel for bob too, remote there, and it must receive the same fifty
    // packets.
    std::vector<LinkTestPacket> carolsBob;
    ASSERT_TRUE(Wait([&] {
        for (const LinkTestPacket& packet : Drain(m_Channels[2][1].Get()))
            carolsBob.push_back(packet);
        return carolsBob.size() >= 50;
    }));
    // Checked after both waits: the fifty packets have reached the other two machines by now, so a
    // misrouted copy has had time to show up.
    EXPECT_TRUE(Drain(m_Channels[1][2].Get()).empty()) << "carol's channel is not bob's";
    EXPECT_TRUE(Drain(m_Channels[0][1].Get()).empty()) << "the server does not echo";

    // To the group: every channel of the group on the other machines, each releasing in turn.
    const std::string all = "everyone";
    m_Channels[1][1]->SendToGroup(alice, all.data(), uint32_t(all.size()));
    std::vector<std::string> atAlice;
    // Client 0 holds alice, bob and carol, all in the group, so one packet must be heard three
    // times. Bob's object hears it too, although bob is the sender, because it sits on another
    // machine.
    ASSERT_TRUE(Wait([&] {
        for (const ZefPtr<XOnlineChannel>& channel : m_Channels[0])
            for (const LinkTestPacket& packet : Drain(channel.Get()))
                atAlice.push_back(std::string(channel->GetOwnerName()) + ":" + packet.Data);
        return atAlice.size() >= 3;
    }));
    // The wait ends at three or more; this rules out a channel that heard the packet twice.
    EXPECT_EQ(atAlice.size(), 3u);
}

TEST_P(XOnlineLinkTest, AClientThatClosesTakesItsChannelsAwayPolitely)
{
    ZefPtr<XIp4Address> address = ServerAddress();
    AddClient(address.Get());
    AddClient(address.Get());
    OpenPlayerChannels({"alice", "bob"});
    // Close does not finish at once. The client stays in m_Clients, so Wait goes on updating it
    // until it is dead.
    m_Clients[1]->Close();
    ASSERT_TRUE(Wait([&] { return m_Clients[1]->IsState(XOnlineObject::kStateDead); }));
    EXPECT_EQ(m_Clients[1]->GetResult(), XONLINE_S_OK);
    // Client 0 learns of the departure through the server, so its object for bob dies a little
    // later than client 1 itself.
    ASSERT_TRUE(Wait([&] { return m_Channels[0][1]->IsState(XOnlineObject::kStateDead); }));
    EXPECT_EQ(m_Channels[0][1]->GetResult(), XONLINE_S_OK) << "removed politely";
    EXPECT_TRUE(m_Channels[0][0]->IsState(XOnlineObject::kStateOpen));
    EXPECT_EQ(m_Server->GetChannelCount(), 1u);
    EXPECT_STREQ(m_Server->GetChannelName(0), "game~alice");
}

TEST_P(XOnlineLinkTest, ALostServerFailsItsClients)
{
    ZefPtr<XIp4Address> address = ServerAddress();
    AddClient(address.Get());
    OpenPlayerChannels({"alice"});
    m_Server = nullptr; // gone without a word: its sockets close under the clients
    ASSERT_TRUE(Wait([&] { return m_Clients[0]->IsState(XOnlineObject::kStateDead); }));
    // Negative results are failures; a client that was closed on purpose ends with XONLINE_S_OK
    // instead.
    EXPECT_LT(m_Clients[0]->GetResult(), 0);
    EXPECT_TRUE(m_Channels[0][0]->IsState(XOnlineObject::kStateDead));
}

TEST_P(XOnlineLinkTest, AClientDyingImpolitelyIsAnnouncedAsFailed)
{
    ZefPtr<XIp4Address> address = ServerAddress();
    AddClient(address.Get());
    AddClient(address.Get());
    OpenPlayerChannels({"alice", "bob"});
    m_Clients[1] = nullptr; // its sockets close, nothing is said
    ASSERT_TRUE(Wait([&] { return m_Channels[0][1]->IsState(XOnlineObject::kStateDead); }));
    // The channel ends up dead just as after a polite close. The negative result is what tells the
    // two cases apart.
    EXPECT_LT(m_Channels[0][1]->GetResult(), 0);
    EXPECT_TRUE(m_Channels[0][0]->IsState(XOnlineObject::kStateOpen));
}

TEST_P(XOnlineLinkTest, AMachineCannotSpeakForOrWithdrawAnotherMachinesChannel)
{
    ZefPtr<XIp4Address> address = ServerAddress();
    AddClient(address.Get());
    AddClient(address.Get());
    OpenPlayerChannels({"alice", "bob"});
    // A third machine that went through the handshake but owns no channel.
    ZefPtr<XOnlineMachine> mallory = XOnlineMachine::Create();
    // A plain machine is used because its SendPacket takes raw bytes, which lets the test write
    // the ids itself.
    mallory->Setup(m_BaseKey.Get(), address.Get(), XTcpConnection::Create());
    mallory->Open();
    m_Machines.push_back(mallory);
    ASSERT_TRUE(Wait([&] { return mallory->IsState(XOnlineObject::kStateOpen); }));
    // Being open at its own end does not mean the server has finished its side of the handshake,
    // so both are awaited.
    ASSERT_TRUE(Wait([&] { return m_Server->GetOpenMachineCount() == 3; }));
    XOnlineChannel* alice = m_Channels[0][0].Get();
    // Names alice as the sender and bob as the receiver, then the group, with one byte of data.
    // The ids are genuine; the only thing wrong is the machine that sends them.
    const uint8_t spoofed[] = {alice->GetOwnerId(), m_Channels[0][1]->GetOwnerId(), alice->GetGroupId(), 'x'};
    // Starts with the same two bytes as a request to add a channel, but the third is 3 instead of
    // 1, and bare ids follow instead of tags with names.
    const uint8_t withdraw[] = {0xFE, 0xFF, 3, alice->GetGroupId(), alice->GetOwnerId()};
    // Has to exist before the packets go out, or the server's messages about them would be missed.
    InfoLogCapture log;
    mallory->SendPacket({{spoofed, sizeof spoofed}});
    mallory->SendPacket({{withdraw, sizeof withdraw}});
    // A real packet after them shows they were handled (the stream is in order).
    const std::string real = "real";
    alice->SendToOwner(m_Channels[0][1].Get(), real.data(), uint32_t(real.size()));
    std::vector<LinkTestPacket> heard;
    ASSERT_TRUE(Wait([&] {
        for (const LinkTestPacket& packet : Drain(m_Channels[1][1].Get()))
            heard.push_back(packet);
        return !heard.empty();
    }));
    // A condition that never holds makes this a fixed 50 ms of updates. Mallory's packets travel
    // over a different connection from alice's, so the server gets some extra time to handle them.
    LinkWaitUntil([&] { UpdateAll(); }, [] { return false; }, 50);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].Data, "real");
    EXPECT_EQ(m_Server->GetChannelCount(), 2u);
    // The messages show that both packets arrived and were turned down, which the unchanged
    // channel count alone would not prove.
    EXPECT_NE(log.Text().find("packet dropped"), std::string::npos);
    EXPECT_NE(log.Text().find("removal refused"), std::string::npos);
}

TEST_P(XOnlineLinkTest, AFloodOfSilentConnectionsIsCappedAndTimesOut)
{
    XOnlineMachineSettings machine = XOnlineMachine::GetMachineSettings();
    machine.HandshakeTimeoutMs = 100;
    XOnlineMachine::SetMachineSettings(machine);
    ZefPtr<XIp4Address> address = ServerAddress();
    std::vector<ZefPtr<XTcpConnection>> silent;
    // Plain TCP connections that never send a byte, so their handshake cannot complete.
    for (int i = 0; i < 40; ++i) {
        silent.emplace_back(XTcpConnection::Create());
        ASSERT_TRUE(ZefSucceeded(silent.back()->Connect(address.Get())));
    }
    size_t most = 0;
    auto step = [&] {
        UpdateAll();
        for (ZefPtr<XTcpConnection>& connection : silent)
            (void)connection->GetState();
        // The peak is recorded on each round because the 100 ms timeout is already removing
        // machines while the flood lasts.
        most = std::max(most, m_Server->GetMachineCount());
    };
    // Runs for the full 300 ms, three times the handshake timeout.
    LinkWaitUntil(
        step, [] { return false; }, 300);
    // Without this the upper bound would also hold for a server that had accepted nobody.
    EXPECT_GT(most, 0u);
    EXPECT_LE(most, XOnlineServer::kMaxMachines);
    // The silent connections are still held here, so the server has to drop them by its own
    // timeout and not because the peers closed.
    ASSERT_TRUE(LinkWaitUntil(
        step, [&] { return m_Server->GetMachineCount() == 0; }, 3000));
    silent.clear();
    // The server still takes a real client.
    machine.HandshakeTimeoutMs = 2000;
    XOnlineMachine::SetMachineSettings(machine);
    AddClient(address.Get());
    OpenPlayerChannels({"alice"});
    EXPECT_EQ(m_Server->GetChannelCount(), 1u);
}

TEST_P(XOnlineLinkTest, TheServerCanConnectOutToAListeningClient)
{
    XOnlineServerSettings server = XOnlineServer::GetServerSettings();
    server.Listen = 0;
    server.ConnectOut = 1;
    XOnlineServer::SetServerSettings(server);
    XOnlineClientSettings client = XOnlineClient::GetClientSettings();
    client.Connect = 0;
    XOnlineClient::SetClientSettings(client);
    // The roles are reversed: the client listens and has no address to connect to, hence the null.
    // It must be up before the server, which needs the port it was given.
    XOnlineClient* only = AddClient(nullptr);
    ASSERT_TRUE(Wait([&] { return only->GetListenPort() != 0; }));
    ZefPtr<XIp4Address> clientAddress = XIp4Address::Create();
    ASSERT_TRUE(ZefSucceeded(clientAddress->SetString(("127.0.0.1:" + std::to_string(only->GetListenPort())).c_str())));
    m_Server = XOnlineServer::Create();
    m_Server->Setup(m_BaseKey.Get());
    m_Server->Open();
    EXPECT_EQ(m_Server->AddClient(clientAddress.Get()), XONLINE_S_OK);
    EXPECT_EQ(m_Server->AddClient(clientAddress.Get()), XONLINE_S_OK) << "listed once";
    m_Server->SetJoinable(true);
    // Opening a channel takes traffic in both directions, so this also shows that the outgoing
    // connection went through its handshake.
    OpenPlayerChannels({"alice"});
    EXPECT_TRUE(m_Server->IsState(XOnlineObject::kStateJoinable));
}

TEST_P(XOnlineLinkTest, AClientWithNoServerGivesUpAfterItsTimeOut)
{
    XOnlineClientSettings client = XOnlineClient::GetClientSettings();
    client.ConnectionTimeoutMs = 100;
    XOnlineClient::SetClientSettings(client);
    // A port that was free a moment ago: nobody listens there.
    ZefPtr<XTcpConnection> probe = XTcpConnection::Create();
    ZefPtr<XIp4Address> any = XIp4Address::Create();
    ASSERT_TRUE(ZefSucceeded(any->SetString("0.0.0.0:0")));
    // Listening on port 0 makes the system choose a free port. The number is read while the probe
    // is open, and the probe is then released so that nothing answers there.
    ASSERT_TRUE(ZefSucceeded(probe->Listen(any.Get())));
    const uint16_t port = probe->GetLocalPort();
    probe = nullptr;
    ZefPtr<XIp4Address> address = XIp4Address::Create();
    ASSERT_TRUE(ZefSucceeded(address->SetString(("127.0.0.1:" + std::to_string(port)).c_str())));
    XOnlineClient* lonely = AddClient(address.Get());
    ZefPtr<XOnlineChannel> channel =
        lonely->CreateChannel("game", "alice", true); // the client lets go of it when it ends
    channel->Open();
    // The limit of 2000 ms is far above the 100 ms connection timeout, which leaves room for a
    // slow machine.
    ASSERT_TRUE(Wait([&] { return lonely->IsState(XOnlineObject::kStateDead); }, 2000));
    EXPECT_EQ(lonely->GetResult(), XONLINE_E_FAIL);
    // The channel was opened before there was any connection; it must end with its client and not
    // stay pending.
    EXPECT_TRUE(channel->IsState(XOnlineObject::kStateDead));
}

// The last argument names the variants, giving for example
// Transform/XOnlineLinkTest.ALostServerFailsItsClients/On, so a failure shows at once which mode
// it came from.
INSTANTIATE_TEST_SUITE_P(Transform, XOnlineLinkTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

} // namespace

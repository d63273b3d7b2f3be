// What a link client and a link server do with each command and packet a hostile peer may send,
// played over a scripted connection.
#include "code/brantle/net/link/XOnlineMachine.h"
#include "tests/code/brantle/net/link/LinkScriptedPeer.h"
#include "tests/support/InfoLogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds a relayed packet: sender's id, target id and group id, then the data. The target may be a
// single owner or the group itself, as in {2, 1, 1}, which goes to group 1.
std::vector<uint8_t> RoutingTestPacket(uint8_t owner, uint8_t target, uint8_t group, const std::string& data)
{
    std::vector<uint8_t> payload = {owner, target, group};
    payload.insert(payload.end(), data.begin(), data.end());
    return payload;
}

// Cuts the last byte off its own copy, to make a command that is one byte too short. The input
// must not be empty.
std::vector<uint8_t> RoutingTestShortened(std::vector<uint8_t> bytes)
{
    bytes.pop_back();
    return bytes;
}

// The server's frames on the wire, as payloads.
std::vector<std::vector<uint8_t>> RoutingTestFrames(const std::vector<uint8_t>& wire)
{
    // Expects whole, well-formed frames. The command byte of a long frame is skipped, so a command
    // without payload comes out as an empty entry.
    std::vector<std::vector<uint8_t>> frames;
    size_t at = 0;
    while (at < wire.size()) {
        size_t header = 1;
        size_t length = wire[at];
        // Zero marks the long form, whose length sits in bytes 2 and 3, low byte first: {0, 0, 4,
        // 1} gives 4 + 256 = 260, that is 256 bytes of payload.
        if (length == 0) {
            header = 4;
            length = size_t(wire[at + 2]) | size_t(wire[at + 3]) << 8;
        }
        frames.emplace_back(wire.begin() + std::ptrdiff_t(at + header), wire.begin() + std::ptrdiff_t(at + length));
        // The length includes the header, so it leads straight to the next frame.
        at += length;
    }
    return frames;
}

class XOnlineRoutingTest : public ::testing::Test
{
protected:
    void SetUp() override { LinkScriptedSettings(); }
    void TearDown() override { LinkDefaultSettings(); }
};

TEST_F(XOnlineRoutingTest, TheClientRequestsItsChannelsAndTakesTheServersIds)
{
    LinkScriptedClient peer;
    ASSERT_TRUE(peer.Start());
    bool requested = false;
    // The request may be preceded by other frames, so the whole wire is searched instead of one
    // position.
    for (const std::vector<uint8_t>& frame : RoutingTestFrames(peer.Connection->m_Out))
        requested = requested || frame == LinkRequestAdd("game", "bob", 1, 3);
    EXPECT_TRUE(requested) << "only the local channel is requested, here once its ids were known";
    // The ids used throughout these tests: group "game" is 1, Alice is 2 and Bob is 3.
    EXPECT_EQ(peer.Bob->GetOwnerId(), 3);
    EXPECT_EQ(peer.Bob->GetGroupId(), 1);
    EXPECT_EQ(peer.Client->GetChannelCount(), 2u) << "the announcement reused the channels";
    peer.Feed(RoutingTestPacket(2, 3, 1, "to bob"));
    // The target is the group's id, not Bob's, yet Bob receives it as a member of group 1.
    peer.Feed(RoutingTestPacket(2, 1, 1, "to the group"));
    peer.Update();
    EXPECT_EQ(peer.DrainBob(), (std::vector<std::string>{"to bob", "to the group"}));
}

// A malformed packet or command costs only itself: it is dropped, and the client, its channels and
// the packets behind it carry on.
TEST_F(XOnlineRoutingTest, TheClientDropsBrokenPacketsAndCommandsAndCarriesOn)
{
    std::vector<uint8_t> longName = LinkAnnounce(1, "game", 9, "");
    // The owner's name starts at index 3 + 33 + 1 = 37, and the 32 characters fill it up to index
    // 68.
    for (size_t i = 0; i < 32; ++i)
        longName[3 + 33 + 1 + i] = 'x'; // no terminating zero
    const struct
    {
        const char* Name;
        // 0xFD is the value of a tag that has no id yet, and 0xFF begins a server command, so
        // neither may be accepted as a real id.
        std::vector<uint8_t> Payload;
    } kCases[] = {
        {"shorter than the header", {2, 3}},
        {"a header and no data", {2, 3, 1}},
        {"from an unknown channel", RoutingTestPacket(9, 3, 1, "x")},
        {"from a channel without ids", RoutingTestPacket(0xFD, 3, 0xFD, "x")},
        {"to nobody here", RoutingTestPacket(2, 77, 1, "x")},
        {"to an id no tag has", RoutingTestPacket(2, 0xFD, 1, "x")},
        {"announcement one byte short", RoutingTestShortened(LinkAnnounce(1, "game", 4, "dave"))},
        {"announcement with an empty name", LinkAnnounce(1, "game", 4, "")},
        {"announcement without an id", LinkAnnounce(1, "game", 0xFD, "dave")},
        {"announcement with a marker id", LinkAnnounce(0xFF, "game", 4, "dave")},
        {"announcement of an unterminated name", longName},
        {"removal of unknown ids", {0xFF, 0xFE, 4, 50, 60, 1}},
        {"removal of temporary ids", {0xFF, 0xFE, 4, 0xFD, 0xFD, 0}},
        {"removal one byte short", {0xFF, 0xFE, 4, 1, 3}},
    };
    for (const auto& c : kCases) {
        LinkScriptedClient peer;
        ASSERT_TRUE(peer.Start()) << c.Name;
        peer.Feed(c.Payload);
        // A good packet right behind the broken one. Finding exactly "ok" proves both that the
        // broken one delivered nothing and that the stream still works.
        peer.Feed(RoutingTestPacket(2, 3, 1, "ok"));
        peer.Update();
        EXPECT_EQ(peer.DrainBob(), (std::vector<std::string>{"ok"})) << c.Name;
        EXPECT_TRUE(peer.Client->IsState(XOnlineObject::kStateOpen)) << c.Name;
        EXPECT_TRUE(peer.Bob->IsState(XOnlineObject::kStateOpen)) << c.Name;
        // Two channels exist from the start, so a broken announcement may add one entry at most.
        EXPECT_LE(peer.Client->GetChannelCount(), 3u) << c.Name;
    }
}

// A command number the client does not know, or a marker with none behind it, is fatal, whereas
// bad contents in a known command are merely dropped.
TEST_F(XOnlineRoutingTest, AnUnknownServerCommandFailsTheClient)
{
    for (const std::vector<uint8_t>& payload :
         {std::vector<uint8_t>{0xFF, 0xFE}, std::vector<uint8_t>{0xFF, 0xFE, 9}, std::vector<uint8_t>{0xFF, 0xFE, 1}}) {
        LinkScriptedClient peer;
        ASSERT_TRUE(peer.Start());
        peer.Feed(payload);
        peer.Update(12);
        EXPECT_TRUE(peer.Client->IsState(XOnlineObject::kStateDead));
        EXPECT_EQ(peer.Client->GetResult(), XONLINE_E_FAIL);
        // The client takes its channels down with it.
        EXPECT_TRUE(peer.Bob->IsState(XOnlineObject::kStateDead));
    }
}

TEST_F(XOnlineRoutingTest, TheServersRemovalClosesOrKillsTheChannel)
{
    for (const bool polite : {true, false}) {
        LinkScriptedClient peer;
        ASSERT_TRUE(peer.Start());
        // Command 4 removes the channel with group id 1 and owner id 2, which is Alice. The last
        // byte selects a polite close (1) or a kill (0), and it decides the channel's result.
        peer.Feed({0xFF, 0xFE, 4, 1, 2, uint8_t(polite ? 1 : 0)});
        peer.Update();
        EXPECT_TRUE(peer.Alice->IsState(XOnlineObject::kStateDead));
        EXPECT_EQ(peer.Alice->GetResult(), polite ? XONLINE_S_OK : XONLINE_E_FAIL);
        // Bob shares the group but has another owner id, so the removal must match both ids.
        EXPECT_TRUE(peer.Bob->IsState(XOnlineObject::kStateOpen));
    }
}

TEST_F(XOnlineRoutingTest, AFloodOfAnnouncementsFillsTheTablesAndNoMore)
{
    LinkScriptedClient peer;
    ASSERT_TRUE(peer.Start());
    for (int i = 0; i < 100; ++i)
        peer.Feed(LinkAnnounce(1, "game", uint8_t(10 + i), ("o" + std::to_string(i)).c_str()));
    peer.Update(4);
    // All 100 announcements share one group and need one new tag each, so here the channel table
    // is what fills up. Surplus announcements are dropped without failing the client.
    EXPECT_EQ(peer.Client->GetChannelCount(), XOnlineClient::kMaxChannels);
    EXPECT_TRUE(peer.Client->IsState(XOnlineObject::kStateOpen));
    EXPECT_EQ(peer.Client->GetChannel(XOnlineClient::kMaxChannels), nullptr);
    // Two new tags a channel: the 48-entry tag table runs out first.
    LinkScriptedClient tags;
    ASSERT_TRUE(tags.Start());
    // Group ids run from 10 to 109 and owner ids from 120 to 219, so they neither collide with
    // each other nor reach the reserved values from 0xFD up.
    for (int i = 0; i < 100; ++i)
        tags.Feed(LinkAnnounce(uint8_t(10 + i), ("g" + std::to_string(i)).c_str(), uint8_t(120 + i),
                               ("o" + std::to_string(i)).c_str()));
    tags.Update(4);
    // Three of the 48 tags are taken by "game", Alice and Bob. The other 45 are enough for 22
    // channels of two tags each, so the client ends with 2 + 22 = 24.
    EXPECT_EQ(tags.Client->GetChannelCount(), 2u + (XOnlineTagTable::kCount - 3) / 2);
    EXPECT_TRUE(tags.Client->IsState(XOnlineObject::kStateOpen));
}

TEST_F(XOnlineRoutingTest, TheServerRegistersAnnouncesAndWithdrawsChannels)
{
    LinkScriptedServer peer;
    ASSERT_TRUE(peer.Start());
    // Drops the handshake, so that every frame found below is an answer to a request.
    peer.Connection->m_Out.clear();
    peer.Feed(LinkRequestAdd("game", "alice"));
    peer.Feed(LinkRequestAdd("game", "alice"));
    peer.Update();
    EXPECT_EQ(peer.Server->GetChannelCount(), 1u);
    const auto frames = RoutingTestFrames(peer.Connection->m_Out);
    ASSERT_EQ(frames.size(), 1u) << "a duplicate announces nothing";
    EXPECT_EQ(frames[0], LinkAnnounce(1, "game", 2, "alice")) << "ids from 1 on";
    peer.Connection->m_Out.clear();
    // Requests to the server start with 0xFE, 0xFF, the reverse of the server's own marker.
    // Request 3 withdraws the channel with group id 1 and owner id 2.
    peer.Feed({0xFE, 0xFF, 3, 1, 2});
    peer.Update();
    EXPECT_EQ(peer.Server->GetChannelCount(), 0u);
    // The withdrawal is announced back as command 4 with the polite byte set.
    EXPECT_EQ(RoutingTestFrames(peer.Connection->m_Out), (std::vector<std::vector<uint8_t>>{{0xFF, 0xFE, 4, 1, 2, 1}}));
    peer.Feed(LinkRequestAdd("game", "bob"));
    peer.Update();
    // The freed slot is used again: the new channel sits at index 0.
    EXPECT_STREQ(peer.Server->GetChannelName(0), "game~bob");
}

TEST_F(XOnlineRoutingTest, TheServerRefusesBrokenRequestsAndKeepsItsLimits)
{
    const struct
    {
        const char* Name;
        std::vector<uint8_t> Payload;
        // Alice's channel is registered before the broken request, so 1 means that nothing was
        // added and nothing removed.
        size_t Channels;
    } kCases[] = {
        {"request one byte short", RoutingTestShortened(LinkRequestAdd("game", "eve")), 1},
        {"request with an empty group", LinkRequestAdd("", "eve"), 1},
        {"removal one byte long", {0xFE, 0xFF, 3, 1, 2, 0}, 1},
        {"removal of unknown ids", {0xFE, 0xFF, 3, 9, 9}, 1},
        {"an unknown request", {0xFE, 0xFF, 77}, 1},
        {"a bare marker", {0xFE, 0xFF}, 1},
        {"a relayed packet too short to name its channel", {2, 2}, 1},
    };
    for (const auto& c : kCases) {
        LinkScriptedServer peer;
        ASSERT_TRUE(peer.Start()) << c.Name;
        peer.Feed(LinkRequestAdd("game", "alice"));
        peer.Feed(c.Payload);
        peer.Update();
        EXPECT_EQ(peer.Server->GetChannelCount(), c.Channels) << c.Name;
        // Unlike the client, which dies on an unknown command, the server keeps the connection
        // open whatever the request contained.
        EXPECT_EQ(peer.Server->GetOpenMachineCount(), 1u) << c.Name;
    }
    LinkScriptedServer flood;
    ASSERT_TRUE(flood.Start());
    for (int i = 0; i < 100; ++i)
        flood.Feed(LinkRequestAdd(("g" + std::to_string(i)).c_str(), ("o" + std::to_string(i)).c_str()));
    flood.Update(4);
    // Each request names a new group and a new owner, 200 names for 100 channels, so the count is
    // only held to an upper bound.
    EXPECT_LE(flood.Server->GetChannelCount(), XOnlineServer::kMaxChannels);
    EXPECT_EQ(flood.Server->GetOpenMachineCount(), 1u);
}

} // namespace

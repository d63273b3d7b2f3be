/*
 * Drives one end of a link connection through its life, from handshake through framed traffic to
 * closing, against a scripted connection instead of a real socket. Bytes given to Feed are what
 * the peer sends, and m_Out collects what the machine writes, so a test can compare the wire byte
 * for byte. The machine advances when it is updated, which is why conditions are awaited by
 * pumping Update rather than by sleeping. Its settings are shared by the whole process: they are
 * set before a machine is created and put back after each test.
 */
#include "code/brantle/net/link/XOnlineMachine.h"
#include "code/brantle/net/link/XOnlineTraffic.h"
#include "engine/kernel/net/XIp4Address.h"
#include "engine/runtime/object/ZefPtr.h"
#include "tests/code/brantle/net/link/LinkTestSupport.h"
#include "tests/support/InfoLogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Holds one connection and one machine on top of it. Tests that go through several broken inputs
// call SetUp again for each of them, because a machine that has failed cannot be used for the next
// case.
class XOnlineMachineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Starts from the defaults so that only the fields changed below differ. The time-outs are
        // short enough for a test to wait them out, yet long enough for a handshake to finish.
        XOnlineMachineSettings settings;
        XOnlineMachine::GetDefaultMachineSettings(&settings);
        settings.FlushIntervalMs = 0; // every update flushes: the wire is seen at once
        settings.HandshakeTimeoutMs = 300;
        settings.ReceiveTimeoutMs = 300;
        settings.CloseLingerMs = 50;
        settings.CleanUpTimeoutMs = 50;
        XOnlineMachine::SetMachineSettings(settings);
        m_Connection = LinkTestConnection::Create();
        // The connection counts as established before the machine sees it, so the handshake can
        // start without a connecting phase.
        m_Connection->m_FakeState = XTcpConnection::kConnected;
        m_Machine = XOnlineMachine::Create();
        // The second argument is the peer's address. Null makes this the accepting end, named
        // "<srvr>"; the loop-back test passes an address and gets "<clnt>".
        m_Machine->Setup(nullptr, nullptr, m_Connection.Get());
        m_Machine->Open();
    }
    // The settings are static and outlive the fixture, so without this the short time-outs would
    // leak into whatever test runs next in the process.
    void TearDown() override
    {
        XOnlineMachineSettings defaults;
        XOnlineMachine::GetDefaultMachineSettings(&defaults);
        XOnlineMachine::SetMachineSettings(defaults);
    }
    void Update(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            m_Machine->Update();
    }
    // Through the handshake with a peer on another computer; the wire is then empty.
    void OpenWithPeer()
    {
        // The peer has to present the same application tag as this end, so it is read from the
        // settings in force; a different one fails the handshake.
        m_Connection->Feed(LinkPeerHandshake("peer", XOnlineMachine::GetMachineSettings().ApplicationTag));
        ASSERT_TRUE(LinkWaitUntil([&] { Update(); }, [&] { return m_Machine->IsState(XOnlineObject::kStateOpen); }));
        // Gives the last handshake bytes a chance to go out before the wire is cleared; otherwise
        // they would turn up in front of the bytes a test compares.
        Update();
        m_Connection->m_Out.clear();
    }
    // Pumps the machine until it is dead, or gives up after timeoutMs. The default of 1000 leaves
    // room for a 300 ms time-out followed by the 50 ms linger and the 50 ms clean-up.
    bool WaitDead(uint32_t timeoutMs = 1000)
    {
        return LinkWaitUntil([&] { Update(); }, [&] { return m_Machine->IsState(XOnlineObject::kStateDead); },
                             timeoutMs);
    }

    ZefPtr<LinkTestConnection> m_Connection;
    ZefPtr<XOnlineMachine> m_Machine;
};

TEST_F(XOnlineMachineTest, TheHandshakeSendsNameKeyAndTagAndNamesThePeer)
{
    // With a silent peer the machine must stop after its first message, however often it is
    // updated.
    Update(6);
    // Host name: a long frame of 256 bytes; each further step waits for the peer's.
    ASSERT_EQ(m_Connection->m_Out.size(), 260u);
    // A first byte of 0 marks a long frame, the second is the command (0 for data), and the last
    // two are the length, low byte first, counting the header: 0x0104 = 260 = 4 + 256.
    EXPECT_EQ(std::vector<uint8_t>(m_Connection->m_Out.begin(), m_Connection->m_Out.begin() + 4),
              (std::vector<uint8_t>{0, 0, 0x04, 0x01}));
    EXPECT_STREQ(m_Machine->GetName(), "XOnlineMachine[]");
    // The escape ends before the "h", which is no hex digit, so the name holds one control
    // character. It shows up as "?" in the machine's name.
    m_Connection->Feed(LinkPeerHandshake("peer\x01host", XOnlineMachine::GetMachineSettings().ApplicationTag));
    ASSERT_TRUE(LinkWaitUntil([&] { Update(); }, [&] { return m_Machine->IsState(XOnlineObject::kStateOpen); }));
    EXPECT_STREQ(m_Machine->GetName(), "XOnlineMachine<srvr>[peer?host]") << "an accepted end; the text is cleaned";
    Update();
    // Name, key and tag in that order: 4 + 256, 1 + 32 and 4 + 256 bytes, 553 in all.
    ASSERT_EQ(m_Connection->m_Out.size(), 260u + 33u + 260u);
    EXPECT_EQ(m_Connection->m_Out[260], 33) << "the 32-byte key as a short frame";
}

// A short frame has one length byte that counts itself, so it carries at most 254 bytes of
// payload. From 255 on the four-byte header is needed.
TEST_F(XOnlineMachineTest, PayloadsTravelInShortAndLongFramesAndCommandsInFourBytes)
{
    OpenWithPeer();
    const struct
    {
        uint32_t Size;
        // The expected header. For 255 bytes the length is 259 = 0x0103, sent as 0x03, 0x01; for
        // 4092 it is 4096 = 0x1000, the longest frame accepted.
        std::vector<uint8_t> Header;
    } kCases[] = {{1, {2}},
                  {32, {33}},
                  {254, {255}},
                  {255, {0, 0, 0x03, 0x01}},
                  {256, {0, 0, 0x04, 0x01}},
                  {4092, {0, 0, 0x00, 0x10}}};
    for (const auto& c : kCases) {
        m_Connection->m_Out.clear();
        const std::vector<uint8_t> payload(c.Size, 0xAB);
        m_Machine->SendPacket({{payload.data(), c.Size}});
        Update();
        ASSERT_EQ(m_Connection->m_Out.size(), c.Header.size() + c.Size) << c.Size;
        EXPECT_EQ(std::vector<uint8_t>(m_Connection->m_Out.begin(), m_Connection->m_Out.begin() + c.Header.size()),
                  c.Header)
            << c.Size;
    }
    m_Connection->m_Out.clear();
    InfoLogCapture log;
    // One byte over the limit: 4093 + 4 = 4097.
    const std::vector<uint8_t> tooLong(4093, 1);
    m_Machine->SendPacket({{tooLong.data(), 4093}});
    m_Machine->SendPacket({{tooLong.data(), 0}});
    Update();
    EXPECT_TRUE(m_Connection->m_Out.empty()) << "an empty or oversized payload is refused";
    m_Machine->Close();
    Update(3);
    // Command 1 is the close. A command frame without payload is just the header, hence length 4.
    // The refused packets left nothing in front of it.
    EXPECT_EQ(m_Connection->m_Out, (std::vector<uint8_t>{0, 1, 4, 0}));
}

// The process's link totals count every byte a machine writes to and reads from its socket.
TEST_F(XOnlineMachineTest, TheLinkTotalsCountTheBytesWrittenAndRead)
{
    OpenWithPeer();
    // The totals belong to the process and already include the handshake and earlier tests, so
    // only differences from this point mean anything.
    const XOnlineTraffic before = XOnlineGetTraffic();
    const std::vector<uint8_t> payload(32, 0xAB);
    m_Machine->SendPacket({{payload.data(), 32}});
    Update();
    EXPECT_EQ(XOnlineGetTraffic().BytesSent - before.BytesSent, 33u);
    // The length byte counts itself: 5 stands for four characters of payload. The receive total
    // below counts all five bytes, the payload length only four.
    m_Connection->Feed({5, 'h', 'e', 'l', 'o'});
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    ASSERT_TRUE(LinkWaitUntil([&] { Update(); }, [&] { return m_Machine->Receive(&data, &length); }));
    EXPECT_EQ(length, 4u);
    m_Machine->ReleaseFrame();
    EXPECT_EQ(XOnlineGetTraffic().BytesReceived - before.BytesReceived, 5u);
}

TEST_F(XOnlineMachineTest, AnIdleMachineSendsHeartbeatsAndASilentPeerTimesOut)
{
    // Works on a copy of the current settings, so the fixture's 300 ms receive time-out stays in
    // force and only the heartbeat interval changes.
    XOnlineMachineSettings settings = XOnlineMachine::GetMachineSettings();
    settings.HeartbeatIntervalMs = 20;
    XOnlineMachine::SetMachineSettings(settings);
    OpenWithPeer();
    // The wire was cleared after the handshake and no packet is sent, so the first four bytes to
    // appear must be the heartbeat, command 2.
    ASSERT_TRUE(LinkWaitUntil([&] { Update(); }, [&] { return m_Connection->m_Out.size() >= 4; }));
    EXPECT_EQ(std::vector<uint8_t>(m_Connection->m_Out.begin(), m_Connection->m_Out.begin() + 4),
              (std::vector<uint8_t>{0, 2, 4, 0}));
    // The peer's heartbeats keep it alive past the receive time-out...
    for (int i = 0; i < 4; ++i) {
        m_Connection->Feed({0, 2, 4, 0});
        // The condition is never true, so this just keeps the machine updated for 60 ms, well
        // inside the 300 ms time-out, before the next heartbeat is fed.
        LinkWaitUntil([&] { Update(); }, [] { return false; }, 60);
        ASSERT_TRUE(m_Machine->IsState(XOnlineObject::kStateOpen)) << i;
    }
    // ...and their end fails it.
    InfoLogCapture log;
    EXPECT_TRUE(WaitDead());
    EXPECT_EQ(m_Machine->GetResult(), XONLINE_E_FAIL);
    // The log has to name the open state's update, which shows that the receive time-out ended the
    // machine and not the handshake's.
    EXPECT_NE(log.Text().find("::UpdateOpen"), std::string::npos);
}

TEST_F(XOnlineMachineTest, APeerSilentInTheHandshakeFailsAfterTheHandshakeTimeOut)
{
    InfoLogCapture log;
    // Nothing is fed at all, so only the 300 ms handshake time-out can end the machine.
    EXPECT_TRUE(WaitDead());
    EXPECT_EQ(m_Machine->GetResult(), XONLINE_E_FAIL);
    EXPECT_NE(log.Text().find("timed out"), std::string::npos);
}

TEST_F(XOnlineMachineTest, BrokenHandshakesFailTheMachine)
{
    const std::string tag = XOnlineMachine::GetMachineSettings().ApplicationTag;
    const struct
    {
        const char* Name;
        std::vector<uint8_t> Bytes;
        // Text the log must contain. Every case ends in the same result code, so the log is what
        // tells the reasons apart.
        const char* Line;
    } kCases[] = {
        {"short host name", LinkFrame(std::vector<uint8_t>(10, 'a')), "invalid size"},
        {"other tag", LinkPeerHandshake("peer", "another build"), "application tags don't match"},
        {"key of 31 bytes",
         [] {
             // A valid host name has to come first, or the machine would fail on the name and
             // never look at the key.
             std::vector<uint8_t> bytes = LinkTextFrame("peer");
             const std::vector<uint8_t> key = LinkFrame(std::vector<uint8_t>(31, 1));
             bytes.insert(bytes.end(), key.begin(), key.end());
             return bytes;
         }(),
         "invalid size"},
        {"a command in the handshake", LinkFrame({}, 2), "invalid size"},
        {"frame longer than the buffer", {0, 0, 0x01, 0x10}, "invalid frame length"},
    };
    for (const auto& c : kCases) {
        // Replaces connection and machine, as the previous case left a dead one. The log capture
        // starts afterwards and so sees this case's lines only.
        SetUp();
        InfoLogCapture log;
        m_Connection->Feed(c.Bytes);
        EXPECT_TRUE(WaitDead()) << c.Name;
        EXPECT_EQ(m_Machine->GetResult(), XONLINE_E_FAIL) << c.Name;
        EXPECT_NE(log.Text().find(c.Line), std::string::npos) << c.Name << "\n" << log.Text();
    }
}

TEST_F(XOnlineMachineTest, HostileFramesAfterTheHandshakeFailTheMachineBeforeAnythingIsDelivered)
{
    const struct
    {
        const char* Name;
        // The lengths are low byte first: 0x01, 0x10 is 0x1001 = 4097, one more than the longest
        // frame. A long length below 4 cannot even cover its own header, and a short length of 1
        // leaves no payload.
        std::vector<uint8_t> Bytes;
    } kCases[] = {
        {"claims 4097 bytes", {0, 0, 0x01, 0x10}},
        {"claims 65535 bytes", {0, 0, 0xFF, 0xFF}},
        {"long frame shorter than its header", {0, 0, 3, 0}},
        {"long frame of length 0", {0, 0, 0, 0}},
        {"empty short data frame", {1}},
        {"empty long data frame", {0, 0, 4, 0}},
        {"unknown command", {0, 9, 4, 0}},
        {"unknown command with payload", {0, 200, 6, 0, 1, 2}},
    };
    for (const auto& c : kCases) {
        SetUp();
        OpenWithPeer();
        m_Connection->Feed(c.Bytes);
        m_Connection->Feed(LinkFrame({1, 2, 3})); // never reached
        // Starts out null so that the check below also catches a Receive that returns false but
        // still hands out a pointer.
        const uint8_t* data = nullptr;
        uint32_t length = 0;
        Update();
        EXPECT_FALSE(m_Machine->Receive(&data, &length)) << c.Name;
        EXPECT_EQ(data, nullptr) << c.Name;
        EXPECT_TRUE(WaitDead()) << c.Name;
        EXPECT_EQ(m_Machine->GetResult(), XONLINE_E_FAIL) << c.Name;
    }
}

// Covers partial input and the lifetime of a received frame: Receive keeps returning the same
// frame, and the one behind it becomes visible only after ReleaseFrame.
TEST_F(XOnlineMachineTest, AFrameArrivingByteByByteIsHeldUntilReleased)
{
    OpenWithPeer();
    std::vector<uint8_t> bytes = {0, 2, 4, 0}; // a heartbeat first: handled on the way
    const std::vector<uint8_t> frame = LinkFrame(std::vector<uint8_t>(300, 7));
    bytes.insert(bytes.end(), frame.begin(), frame.end());
    const std::vector<uint8_t> next = LinkFrame({9});
    bytes.insert(bytes.end(), next.begin(), next.end());
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    // Feeds all but the last frame, 4 + 304 of the 310 bytes. Receive is asked before each byte
    // goes in, so the 300-byte frame must still be incomplete at every check, the last one being a
    // single byte short.
    for (size_t i = 0; i + next.size() < bytes.size(); ++i) {
        EXPECT_FALSE(m_Machine->Receive(&data, &length)) << i;
        m_Connection->Feed(&bytes[i], 1);
        Update();
    }
    // Queued behind a frame that is complete but not yet fetched; it must not disturb that one.
    m_Connection->Feed(next);
    ASSERT_TRUE(m_Machine->Receive(&data, &length));
    EXPECT_EQ(length, 300u);
    EXPECT_EQ(data[299], 7);
    ASSERT_TRUE(m_Machine->Receive(&data, &length)) << "the same frame until it is released";
    EXPECT_EQ(length, 300u);
    m_Machine->ReleaseFrame();
    ASSERT_TRUE(m_Machine->Receive(&data, &length));
    EXPECT_EQ(length, 1u);
    EXPECT_EQ(data[0], 9);
}

// SetUp opens the machine but never updates it, so the handshake has not finished. The packet is
// refused with a log line instead of being queued for later.
TEST_F(XOnlineMachineTest, BeforeTheHandshakeEndsNothingIsSent)
{
    InfoLogCapture log;
    const uint8_t byte = 1;
    m_Machine->SendPacket({{&byte, 1}});
    EXPECT_NE(log.Text().find("SendPacket"), std::string::npos);
    EXPECT_NE(log.Text().find("not open"), std::string::npos);
    EXPECT_TRUE(m_Connection->m_Out.empty());
}

TEST_F(XOnlineMachineTest, ASocketTakingLessThanOfferedStillCarriesTheWholeStream)
{
    OpenWithPeer();
    // The connection now takes at most three bytes per write, so the frame of 101 bytes needs many
    // writes, and the machine must resume each time where the last one stopped.
    m_Connection->m_WriteLimit = 3;
    std::vector<uint8_t> payload(100);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = uint8_t(i);
    // Two pieces in one call form a single frame: one length byte of 101 covers both halves.
    m_Machine->SendPacket({{payload.data(), 50}, {payload.data() + 50, 50}});
    ASSERT_TRUE(LinkWaitUntil([&] { Update(); }, [&] { return m_Connection->m_Out.size() >= 101; }));
    std::vector<uint8_t> expected = {101};
    expected.insert(expected.end(), payload.begin(), payload.end());
    EXPECT_EQ(m_Connection->m_Out, expected);
}

TEST_F(XOnlineMachineTest, AStoreThatCannotDrainFailsTheMachineInsteadOfWaiting)
{
    OpenWithPeer();
    m_Connection->m_WriteLimit = 0;
    // Each packet is within the 4092-byte limit, so it is the lack of progress on the wire that
    // fails the machine, not the packet size.
    const std::vector<uint8_t> payload(4000, 1);
    for (int i = 0; i < 3; ++i)
        m_Machine->SendPacket({{payload.data(), uint32_t(payload.size())}});
    EXPECT_TRUE(WaitDead());
    EXPECT_EQ(m_Machine->GetResult(), XONLINE_E_FAIL);
}

TEST_F(XOnlineMachineTest, APeersCloseCommandEndsTheMachinePolitely)
{
    OpenWithPeer();
    m_Connection->Feed({0, 1, 4, 0});
    EXPECT_TRUE(WaitDead());
    // A close asked for by the peer is a regular end, so the result is success, unlike the
    // time-outs and broken frames above.
    EXPECT_EQ(m_Machine->GetResult(), XONLINE_S_OK);
    EXPECT_EQ(m_Connection->m_FakeState, XTcpConnection::kDisconnected);
}

TEST_F(XOnlineMachineTest, AConnectingEndOnTheSameComputerMustUseTheLoopBack)
{
    const struct
    {
        const char* Address;
        bool Opens;
    } kCases[] = {{"127.0.0.1:4000", true}, {"10.1.2.3:4000", false}};
    for (const auto& c : kCases) {
        ZefPtr<XIp4Address> address = XIp4Address::Create();
        ASSERT_TRUE(ZefSucceeded(address->SetString(c.Address)));
        m_Connection = LinkTestConnection::Create();
        m_Machine = XOnlineMachine::Create();
        m_Machine->Setup(nullptr, address.Get(), m_Connection.Get());
        m_Machine->Open();
        // The peer claims to be this very computer, which is what triggers the address check.
        m_Connection->Feed(LinkPeerHandshake(ZefGetHostName(), XOnlineMachine::GetMachineSettings().ApplicationTag));
        // Stops at either outcome, so the refused case need not run into the wait's own limit.
        LinkWaitUntil([&] { Update(); },
                      [&] {
                          return m_Machine->IsState(XOnlineObject::kStateOpen) ||
                                 m_Machine->IsState(XOnlineObject::kStateDead);
                      });
        EXPECT_EQ(m_Machine->IsState(XOnlineObject::kStateOpen), c.Opens) << c.Address;
        if (c.Opens) {
            // rfind with position 0 tests for a prefix. The rest of the name depends on the
            // computer the test runs on.
            EXPECT_EQ(std::string(m_Machine->GetName()).rfind("XOnlineMachine<clnt>[", 0), 0u);
        }
    }
}

} // namespace

/*
 * Drives the UDP port and the TCP connection over real loopback sockets, with both ends living in
 * the same process. Data, connects and closes take effect some time after the call that starts
 * them, so the tests poll lengths, counts and states through Eventually instead of checking once.
 * The TCP tests with traffic share a fixture that listens, connects and accepts, and so begin with
 * a connected pair. Where report text is checked, the capture object is created before the calls
 * that cause the report.
 */
#include "engine/kernel/net/XTcpConnection.h"
#include "engine/kernel/net/XUdpPacketPort.h"
#include "engine/runtime/object/ZefPtr.h"
#include "tests/support/ErrorReportCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace {
// The first octet, 0x7F, sits in the lowest byte, so on a little-endian machine the value lies in
// memory in network order.
constexpr uint32_t kLoopback = 0x0100007Fu;

// Polls until the condition holds or about two seconds have passed.
template <class Fn> bool Eventually(Fn fn)
{
    // 200 rounds of 10000 microseconds make the two seconds. The condition is tried before the
    // first sleep, so one that already holds costs no wait.
    for (int i = 0; i < 200; ++i) {
        if (fn())
            return true;
        ::usleep(10000);
    }
    // One more try, for a condition that came true during the last sleep.
    return fn();
}

TEST(UdpPacketPort, QueuesDatagramsWithSendersAndDropsOversizeOnes)
{
    ZefPtr<XUdpPacketPort> receiver, sender;
    receiver = XUdpPacketPort::Create();
    sender = XUdpPacketPort::Create();
    ZefPtr<XIp4Address> any;
    any = XIp4Address::Create();
    ASSERT_EQ(receiver->Listen(any.Get()), S_OK);
    ZefPtr<XIp4Address> to;
    to = XIp4Address::Create();
    // The receiver's port is read back after Listen, so the test needs no fixed port number.
    to->Set(kLoopback, receiver->GetLocalPort());

    ErrorReportCapture errors;
    std::vector<uint8_t> oversize(2000, 0xAB);
    // Sending 2000 bytes succeeds: the size limit is the receiver's, and the loss shows in its
    // dropped count.
    EXPECT_EQ(sender->Send(oversize.data(), uint32_t(oversize.size()), to.Get()), S_OK);
    EXPECT_EQ(sender->Send("ping", 4, to.Get()), S_OK);
    // The oversize datagram is dropped; the one behind it still comes through.
    uint32_t length = 0;
    // The call can succeed with length 0 while nothing is queued, so both conditions are needed.
    ASSERT_TRUE(Eventually([&] { return ZefSucceeded(receiver->GetPacketLength(&length)) && length != 0; }));
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(receiver->GetDroppedCount(), 1u);
    EXPECT_NE(errors.Text().find("dropped a datagram of 2000 bytes"), std::string::npos) << errors.Text();
    XIp4Address* from = nullptr;
    // Asked before ReadPacket, because reading takes the datagram off the queue and its sender
    // with it.
    EXPECT_EQ(receiver->GetPacketSender(&from), S_OK);
    ASSERT_NE(from, nullptr);
    EXPECT_EQ(from->GetAddress(), kLoopback);
    EXPECT_EQ(from->GetPort(), sender->GetLocalPort());
    char text[8] = {};
    uint32_t read = 0;
    EXPECT_EQ(receiver->ReadPacket(text, sizeof(text), &read), S_OK);
    EXPECT_EQ(std::string(text, read), "ping");
    EXPECT_EQ(receiver->GetPacketSender(&from), 1) << "no datagram left";

    // Null is accepted once after a successful Listen and fails when repeated. The TCP Listen
    // differs: it refuses null with E_POINTER.
    EXPECT_EQ(receiver->Listen(nullptr), S_OK);
    EXPECT_EQ(receiver->Listen(nullptr), E_FAIL);
}

class TcpPair : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Listener = XTcpConnection::Create();
        ZefPtr<XIp4Address> local;
        local = XIp4Address::Create();
        // Port 0 lets the system pick a free port, which GetLocalPort reports once Listen has
        // succeeded.
        local->Set(kLoopback, 0);
        ASSERT_EQ(m_Listener->Listen(local.Get()), S_OK);
        EXPECT_EQ(m_Listener->GetState(), XTcpConnection::kListening);
        ZefPtr<XIp4Address> to;
        to = XIp4Address::Create();
        to->Set(kLoopback, m_Listener->GetLocalPort());
        m_Client = XTcpConnection::Create();
        ASSERT_EQ(m_Client->Connect(to.Get()), S_OK);
        XTcpConnection* accepted = nullptr;
        ASSERT_TRUE(Eventually([&] { return ZefSucceeded(m_Listener->Accept(&accepted)); }));
        // The member must take its own reference before the one from Accept is released; the other
        // order could destroy the connection.
        m_Server = accepted;
        accepted->Release();
        ASSERT_TRUE(Eventually([&] { return m_Client->GetState() == XTcpConnection::kConnected; }));
    }

    ZefPtr<XTcpConnection> m_Listener, m_Client, m_Server;
};

TEST_F(TcpPair, BytesAndLengthPrefixedPackets)
{
    uint32_t written = 0;
    ASSERT_EQ(m_Client->Write("\x0a\x00\x00", 3, &written), S_OK);
    // Preset to a wrong value to show that HasPacket writes 0 even when it returns false.
    uint32_t length = 99;
    ASSERT_TRUE(Eventually([&] { return m_Server->GetReceivedCount() == 3; }));
    EXPECT_FALSE(m_Server->HasPacket(&length));
    EXPECT_EQ(length, 0u) << "fewer than four bytes";
    // The fourth length byte, then ten bytes of payload. The literal is split because the digits
    // would otherwise be read as part of the \x escape.
    ASSERT_EQ(m_Client->Write("\x00"
                              "0123456789",
                              11, &written),
              S_OK);
    ASSERT_TRUE(Eventually([&] { return m_Server->GetReceivedCount() == 14; }));
    EXPECT_TRUE(m_Server->HasPacket(&length));
    EXPECT_EQ(length, 10u);
    char bytes[32] = {};
    uint32_t read = 0;
    // Read returns the raw stream, prefix included: 14 bytes, of which the first 4 are the length.
    EXPECT_EQ(m_Server->Read(bytes, sizeof(bytes), &read), S_OK);
    EXPECT_EQ(std::string(bytes + 4, read - 4), "0123456789");
    EXPECT_EQ(m_Client->GetBytesSent(), 14u);
    EXPECT_EQ(m_Server->GetBytesReceived(), 14u);
    XStreamStat stat{};
    EXPECT_EQ(m_Server->Stat(&stat), S_OK);
    EXPECT_EQ(std::string(stat.Name).rfind("127.0.0.1:", 0), 0u);
    EXPECT_EQ(m_Server->Seek(0, 0, nullptr), E_NOTIMPL);
}

TEST_F(TcpPair, APeerCloseGoesThroughClosingToDisconnected)
{
    ErrorReportCapture errors;
    EXPECT_EQ(m_Client->Disconnect(), S_OK);
    EXPECT_EQ(m_Client->GetState(), XTcpConnection::kClosing);
    // The server reads the end of the stream: closing, then disconnected once the client has gone.
    ASSERT_TRUE(Eventually([&] { return m_Server->GetState() == XTcpConnection::kClosing; }));
    EXPECT_NE(errors.Text().find("Socket closed unexpectedly\n"), std::string::npos);
    ASSERT_TRUE(Eventually([&] {
        // The client is polled as well, its result unused, so that it can move on while the server
        // waits for it to go.
        m_Client->GetState();
        return m_Server->GetState() == XTcpConnection::kDisconnected;
    }));
    ASSERT_TRUE(Eventually([&] { return m_Client->GetState() == XTcpConnection::kDisconnected; }));
    char byte;
    uint32_t read = 5;
    EXPECT_EQ(m_Server->Read(&byte, 1, &read), E_FAIL);
    EXPECT_EQ(m_Server->Write("x", 1, nullptr), E_FAIL);
    EXPECT_EQ(m_Server->Disconnect(), E_FAIL);
}

TEST_F(TcpPair, AFullReceiveBufferStopsReading)
{
    std::vector<uint8_t> block(20000, 0x5A);
    uint32_t sent = 0, total = 0;
    // Write may take less than it is offered, so the loop goes on from what was sent and ends on
    // failure or when nothing is taken.
    while (total < block.size() &&
           ZefSucceeded(m_Client->Write(block.data() + total, uint32_t(block.size() - total), &sent)) && sent)
        total += sent;
    // Reading stops at 8192 of the 20000 bytes. A full buffer is no error, so the connection stays
    // up.
    ASSERT_TRUE(Eventually([&] { return m_Server->GetReceivedCount() == 8192; }));
    EXPECT_EQ(m_Server->GetReceiveBuffer()->GetFreeSpace(), 0u);
    EXPECT_EQ(m_Server->GetState(), XTcpConnection::kConnected);
}

TEST(TcpConnection, MisuseIsRefused)
{
    ErrorReportCapture errors;
    ZefPtr<XTcpConnection> c;
    c = XTcpConnection::Create();
    EXPECT_EQ(c->Connect(nullptr), E_POINTER);
    EXPECT_EQ(c->Listen(nullptr), E_POINTER);
    // A non-null start value, never dereferenced, shows that a failing Accept clears the pointer.
    XTcpConnection* none = reinterpret_cast<XTcpConnection*>(1);
    EXPECT_EQ(c->Accept(&none), E_FAIL);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(c->SetSize(1), E_NOTIMPL);
    EXPECT_EQ(c->Disconnect(), E_FAIL);
    // A connection to a port nobody listens on ends disconnected.
    ZefPtr<XIp4Address> nowhere;
    nowhere = XIp4Address::Create();
    nowhere->Set(kLoopback, 1);
    ASSERT_EQ(c->Connect(nowhere.Get()), S_OK);
    EXPECT_TRUE(Eventually([&] { return c->GetState() == XTcpConnection::kDisconnected; }));
    EXPECT_NE(errors.Text().find("can only handle IP4 addresses"), std::string::npos);
}
} // namespace

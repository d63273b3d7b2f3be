/*
 * Runs the pinger over real UDP sockets on loopback but on the test's own clock, so the measured
 * times come from the steps a test makes and not from the machine's speed. The pinger is one
 * shared module: SetUp starts it on a free port and TearDown must shut it down before the next
 * test. Nothing is read and no time-out noticed until Think runs, and outcomes arrive through
 * callbacks that append to the global lists.
 */
#include "code/brantle/net/matchmaking/Pinger.h"
#include "engine/kernel/net/XIp4Address.h"
#include "engine/kernel/net/XUdpPacketPort.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/system/ZefTimer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Carries on from one test to the next, so tests may rely on differences but not on its value.
int64_t gPingNow = 5000;
std::vector<int> gPingResults;
std::vector<int> gPingAcknowledged;

void PingRecordResult(uint32_t, uint16_t, int roundTripMs, const uint8_t*, int, void*)
{
    gPingResults.push_back(roundTripMs);
}
void PingRecordAcknowledged(uint32_t, uint16_t, int roundTripMs, const uint8_t*, int length, void*)
{
    // A wrong data length is recorded as -100, which fails the comparison with the expected times.
    gPingAcknowledged.push_back(length == 24 ? roundTripMs : -100);
}

uint32_t PingLoopback()
{
    return 127u | 1u << 24;
}

// A UDP port of the test on a free port: plays the other player.
struct PingPeer
{
    PingPeer()
    {
        Port = XUdpPacketPort::Create();
        ZefPtr<XIp4Address> any = XIp4Address::Create();
        // Port 0 lets the system pick a free port, which LocalPort then tells.
        any->Set(0, 0);
        EXPECT_EQ(Port->Listen(any.Get()), S_OK);
    }
    uint16_t LocalPort() const { return Port->GetLocalPort(); }
    void Send(const std::vector<uint8_t>& bytes, uint16_t to)
    {
        ZefPtr<XIp4Address> address = XIp4Address::Create();
        address->Set(PingLoopback(), to);
        EXPECT_EQ(Port->Send(bytes.data(), uint32_t(bytes.size()), address.Get()), S_OK);
    }
    // Every datagram waiting, after giving the loopback a moment.
    std::vector<std::vector<uint8_t>> Receive()
    {
        ZefSleepMilliseconds(20);
        std::vector<std::vector<uint8_t>> all;
        for (;;) {
            XIp4Address* sender = nullptr;
            uint32_t length = 0;
            if (Port->GetPacketLength(&length) != S_OK || Port->GetPacketSender(&sender) != S_OK || sender == nullptr)
                return all;
            // Read into a roomy buffer and cut to the length read, so that tests can compare
            // datagram sizes.
            std::vector<uint8_t> bytes(1024);
            uint32_t read = 0;
            (void)Port->ReadPacket(bytes.data(), uint32_t(bytes.size()), &read);
            bytes.resize(read);
            all.push_back(bytes);
        }
    }
    ZefPtr<XUdpPacketPort> Port;
};

std::vector<uint8_t> PingDatagram(uint16_t kind, uint16_t requestId, uint16_t replyId)
{
    std::vector<uint8_t> bytes(Pinger::kDatagramSize);
    PingerWriteDatagram(bytes.data(), kind, requestId, replyId, nullptr);
    return bytes;
}

class PingerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        (void)ZefRegisterPendingClasses();
        gPingResults.clear();
        gPingAcknowledged.clear();
        PingerDefaultSettings(&PingerSharedSettings());
        PingerSharedSettings().Clock = [] { return gPingNow; };
        // A free port: taken by a probe, released, then bound by the pinger.
        uint16_t port = 0;
        {
            PingPeer probe;
            port = probe.LocalPort();
        }
        ASSERT_TRUE(Pinger::Init(nullptr, port, &PingRecordAcknowledged, nullptr, nullptr, nullptr));
        ASSERT_EQ(Pinger::LocalPort(), port);
    }
    void TearDown() override
    {
        Pinger::Shutdown();
        PingerDefaultSettings(&PingerSharedSettings());
    }
    void ThinkAWhile()
    {
        // The real sleep gives loopback time to deliver, and the repeats let request, reply and
        // acknowledgement each be picked up in turn. gPingNow stands still meanwhile.
        for (int k = 0; k < 10; ++k) {
            ZefSleepMilliseconds(5);
            Pinger::Think();
        }
    }
};
} // namespace

TEST_F(PingerTest, PingingItselfMeasuresBothWays)
{
    // The pinger from SetUp is already running, so a second Init is refused and the first goes on
    // working below.
    EXPECT_FALSE(Pinger::Init(nullptr, 0, nullptr, nullptr, nullptr, nullptr));
    // The pinger plays both sides here, sending the request and answering it. With the clock
    // standing still, both round trips come out as 0.
    Pinger::Ping(PingLoopback(), Pinger::LocalPort(), &PingRecordResult, nullptr, false, 1000);
    ThinkAWhile();
    EXPECT_EQ(gPingResults, std::vector<int>{0});
    EXPECT_EQ(gPingAcknowledged, std::vector<int>{0});
    EXPECT_EQ(Pinger::PendingExchangeCount(), 0u);
}

TEST_F(PingerTest, MalformedAndUnknownDatagramsGetNoAnswer)
{
    PingPeer peer;
    std::vector<uint8_t> badMarker = PingDatagram(Pinger::kRequest, 5, 0);
    badMarker[0] = 0x90;
    std::vector<uint8_t> badVersion = PingDatagram(Pinger::kRequest, 5, 0);
    badVersion[1] = 2;
    // In turn: a request with id 0, a request that already carries a reply id, a reply and an
    // acknowledgement for exchange 77 that was never started, an unknown kind, and the two spoilt
    // headers.
    for (const std::vector<uint8_t>& bytes :
         {PingDatagram(Pinger::kRequest, 0, 0), PingDatagram(Pinger::kRequest, 5, 9),
          PingDatagram(Pinger::kReply, 77, 3), PingDatagram(Pinger::kAcknowledgement, 0, 77), PingDatagram(4, 5, 0),
          badMarker, badVersion})
        peer.Send(bytes, Pinger::LocalPort());
    ThinkAWhile();
    EXPECT_TRUE(peer.Receive().empty());
    // A short datagram ends a pass only: the request after it is answered at the next think.
    peer.Send(std::vector<uint8_t>(31, 0x91), Pinger::LocalPort());
    peer.Send(std::vector<uint8_t>(), Pinger::LocalPort());
    std::vector<uint8_t> longer = PingDatagram(Pinger::kRequest, 6, 0);
    // Bytes beyond the datagram size do not spoil a request, and the reply has the fixed size
    // whatever the length of the request.
    longer.resize(200, 0xEE);
    peer.Send(longer, Pinger::LocalPort());
    ThinkAWhile();
    const auto answers = peer.Receive();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].size(), Pinger::kDatagramSize);
    EXPECT_EQ(answers[0][3], Pinger::kReply);
    // The reply repeats the id of the request; the id has its high byte at 4 and its low byte at
    // 5.
    EXPECT_EQ(answers[0][5], 6);
    EXPECT_TRUE(gPingResults.empty());
}

TEST_F(PingerTest, TimeOutsIdsAndWrap)
{
    PingPeer silent;
    // After 0xFFFF the next id is 1. Zero is skipped, which fits the test above, where a request
    // with id 0 gets no answer.
    Pinger::SetNextExchangeId(0xFFFF);
    Pinger::Ping(PingLoopback(), silent.LocalPort(), &PingRecordResult, nullptr, false, 100);
    // A time-out of 0 means the exchange waits without limit: it is still pending after a million
    // milliseconds.
    Pinger::Ping(PingLoopback(), silent.LocalPort(), &PingRecordResult, nullptr, false, 0);
    const auto requests = silent.Receive();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0][4] << 8 | requests[0][5], 0xFFFF);
    EXPECT_EQ(requests[1][4] << 8 | requests[1][5], 1);
    // Someone else answers with the id the silent peer was asked: it ends nothing.
    PingPeer stranger;
    // The id is right but the sending port is not, so a reply is matched by its sender as well.
    stranger.Send(PingDatagram(Pinger::kReply, 0xFFFF, 0), Pinger::LocalPort());
    ThinkAWhile();
    EXPECT_TRUE(gPingResults.empty());
    EXPECT_EQ(Pinger::PendingExchangeCount(), 2u);
    // One millisecond short of the 100 ms limit nothing ends; the next step reaches it and reports
    // -1.
    gPingNow += 99;
    Pinger::Think();
    EXPECT_TRUE(gPingResults.empty());
    gPingNow += 1;
    Pinger::Think();
    EXPECT_EQ(gPingResults, std::vector<int>{-1});
    gPingNow += 1000000;
    Pinger::Think();
    EXPECT_EQ(Pinger::PendingExchangeCount(), 1u);
    // The silent peer answers late, with the id it was asked.
    std::vector<uint8_t> reply = PingDatagram(Pinger::kReply, 1, 0);
    silent.Send(reply, Pinger::LocalPort());
    // Moved on before the reply is read, so it counts: 99 + 1 + 1000000 + 7 = 1000107.
    gPingNow += 7;
    ThinkAWhile();
    EXPECT_EQ(gPingResults, (std::vector<int>{-1, 1000107}));
    EXPECT_TRUE(silent.Receive().empty()); // no acknowledgement was asked for
}

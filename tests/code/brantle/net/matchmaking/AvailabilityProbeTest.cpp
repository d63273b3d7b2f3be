/*
 * Runs the availability probe over real UDP sockets on the local machine, with a test port playing
 * the service. Start sends a request, Requests collects what arrived and may send an answer, and
 * Poll then reads that answer or acts on the time that has passed. The probe and its settings are
 * shared by the whole process, so the fixture resets both around each test. Waiting for an answer
 * is measured on gProbeNow, which the tests move by hand, while short real sleeps give the
 * datagrams time to arrive.
 */
#include "code/brantle/net/matchmaking/AvailabilityProbe.h"
#include "engine/kernel/net/XIp4Address.h"
#include "engine/kernel/net/XUdpPacketPort.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/system/ZefTimer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Not set back between tests, so a test may rely on steps from the present value but not on the
// value itself.
int64_t gProbeNow = 1000;

// The service's availability host on a free loopback port.
struct ProbeTestService
{
    ProbeTestService()
    {
        Port = XUdpPacketPort::Create();
        ZefPtr<XIp4Address> any = XIp4Address::Create();
        // Port 0 lets the system choose, and SetUp reads the choice back, so a second service can
        // listen beside the first.
        any->Set(0, 0);
        EXPECT_EQ(Port->Listen(any.Get()), S_OK);
    }
    // Every request waiting; answers the last one's sender with the bytes given (from this port, or
    // from a stranger when asked).
    std::vector<std::string> Requests(const std::string& answer, XUdpPacketPort* from = nullptr)
    {
        ZefSleepMilliseconds(20);
        std::vector<std::string> all;
        ZefPtr<XIp4Address> back = XIp4Address::Create();
        for (;;) {
            XIp4Address* sender = nullptr;
            uint32_t length = 0;
            if (Port->GetPacketLength(&length) != S_OK || Port->GetPacketSender(&sender) != S_OK || sender == nullptr)
                break;
            // The sender belongs to the packet at the head of the queue, so its address is copied
            // before ReadPacket takes that packet away. After the loop, back holds the last
            // sender.
            back->Set(sender->GetAddress(), sender->GetPort());
            char bytes[256];
            uint32_t read = 0;
            (void)Port->ReadPacket(bytes, sizeof(bytes), &read);
            all.emplace_back(bytes, read);
        }
        if (!answer.empty() && !all.empty())
            (void)(from != nullptr ? from : Port.Get())->Send(answer.data(), uint32_t(answer.size()), back.Get());
        // Gives the answer time to reach the probe before the caller's next Poll.
        ZefSleepMilliseconds(20);
        return all;
    }
    ZefPtr<XUdpPacketPort> Port;
};

class AvailabilityProbeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        (void)ZefRegisterPendingClasses();
        AvailabilityProbe::Reset();
        AvailabilityProbeSettings& settings = AvailabilityProbeSharedSettings();
        // Defaults come first, since filling them in later would overwrite the host, port and
        // clock set below.
        AvailabilityProbeDefaultSettings(&settings);
        settings.HostOverride = "127.0.0.1";
        settings.Port = Service.Port->GetLocalPort();
        settings.Clock = [] { return gProbeNow; };
    }
    void TearDown() override
    {
        AvailabilityProbe::Reset();
        // The service's port closes with the fixture, so the shared settings must not go on naming
        // it.
        AvailabilityProbeDefaultSettings(&AvailabilityProbeSharedSettings());
    }
    ProbeTestService Service;
};
} // namespace

TEST_F(AvailabilityProbeTest, AnswersGiveTheStatus)
{
    struct Case
    {
        uint8_t Status;
        int32_t Expected;
    } cases[] = {{3, kAvailabilityUnavailable}, {2, kAvailabilityTemporarilyUnavailable}, {0, kAvailabilityAvailable}};
    for (const Case& c : cases) {
        AvailabilityProbe::Start(u"brantle");
        // The status is the seventh byte, after three header bytes and three zeros. The text
        // behind it must not disturb the reading.
        const auto requests = Service.Requests(std::string("\xFE\xFD\x09\0\0\0", 6) + char(c.Status) + "extra");
        ASSERT_EQ(requests.size(), 1u);
        // One byte 9, four zeros, the seven letters of the name and a closing zero make 13 bytes.
        EXPECT_EQ(requests[0], std::string("\x09\0\0\0\0brantle\0", 13));
        EXPECT_EQ(AvailabilityProbe::Poll(), c.Expected);
        // The answer was used up by the first Poll, so the result has to be remembered.
        EXPECT_EQ(AvailabilityProbe::Poll(), c.Expected);
        EXPECT_EQ(AvailabilityProbe::Status(), c.Expected);
    }
}

TEST_F(AvailabilityProbeTest, ForeignOrShortAnswersAreIgnoredAndSilenceMeansAvailable)
{
    AvailabilityProbe::Start(u"brantle");
    // Sends a well-formed answer from another port; its sender alone makes the probe pass over it.
    ProbeTestService stranger;
    (void)Service.Requests(std::string("\xFE\xFD\x09\0\0\0\x01", 7), stranger.Port.Get());
    EXPECT_EQ(AvailabilityProbe::Poll(), kAvailabilityUnknown);
    EXPECT_EQ(AvailabilityProbe::RequestDatagram("g").size(), 7u);
    (void)Service.Requests(std::string("\xFE\xFD\x09\0\0\x01", 6));
    EXPECT_EQ(AvailabilityProbe::Poll(), kAvailabilityUnknown);
    // The limit is 2000: one past it the probe asks again and starts a second wait. At exactly
    // 2000 into that wait it is still undecided, and one more step ends it.
    gProbeNow += 2001;
    EXPECT_EQ(AvailabilityProbe::Poll(), kAvailabilityUnknown);
    EXPECT_EQ(Service.Requests("").size(), 1u); // the one resend
    gProbeNow += 2000;
    EXPECT_EQ(AvailabilityProbe::Poll(), kAvailabilityUnknown);
    gProbeNow += 1;
    EXPECT_EQ(AvailabilityProbe::Poll(), kAvailabilityAvailable);
    EXPECT_TRUE(Service.Requests("").empty());

    AvailabilityProbeSharedSettings().HostOverride = "999.1.1.1"; // refused without a look-up
    AvailabilityProbe::Start(u"brantle");
    EXPECT_EQ(AvailabilityProbe::Poll(), kAvailabilityAvailable);
}

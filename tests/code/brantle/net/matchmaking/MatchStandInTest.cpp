// The game's matchmaking client against the project's own stand-in for the service's servers
// (tools/matchstandin), started on a free loopback port as a separate program.
#include "code/brantle/net/matchmaking/AvailabilityProbe.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/system/ZefTimer.h"
#include "tests/support/MatchStandInProcess.h"
#include "tests/support/RequireTool.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace {

class MatchStandInTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        (void)ZefRegisterPendingClasses();
        AvailabilityProbe::Reset();
    }
    void TearDown() override
    {
        AvailabilityProbe::Reset();
        AvailabilityProbeDefaultSettings(&AvailabilityProbeSharedSettings());
    }
    // The probe's answer from a stand-in started with those arguments, and the stand-in's own word
    // that it answered (so an answer is not mistaken for the probe giving up, which also says
    // "available").
    int32_t Probe(const std::vector<std::string>& arguments, const std::string& answered)
    {
        MatchStandInProcess standIn;
        std::string error;
        std::vector<std::string> all = {"--availability-port", "0", "--seconds", "20"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        EXPECT_TRUE(standIn.Start(all, &error)) << error;
        AvailabilityProbeSettings& settings = AvailabilityProbeSharedSettings();
        AvailabilityProbeDefaultSettings(&settings);
        settings.HostOverride = "127.0.0.1";
        settings.Port = standIn.ReportPort();
        AvailabilityProbe::Start(u"qorbix");
        const int64_t deadline = ZefGetTimeMs() + 10000;
        int32_t status = AvailabilityProbe::Poll();
        while (status == kAvailabilityUnknown && ZefGetTimeMs() < deadline) {
            ZefSleepMilliseconds(5);
            status = AvailabilityProbe::Poll();
        }
        EXPECT_EQ(standIn.NextLine(), answered);
        return status;
    }
};

} // namespace

TEST_F(MatchStandInTest, TheAvailabilityProbeHearsTheStandInsAnswer)
{
    ZEF_REQUIRE(access("/usr/bin/python3", X_OK) == 0, "python3 is not installed");
    EXPECT_EQ(Probe({}, "availability qorbix 0"), kAvailabilityAvailable);
    EXPECT_EQ(Probe({"--games", "qorbix,other"}, "availability qorbix 0"), kAvailabilityAvailable);
    EXPECT_EQ(Probe({"--games", "other"}, "availability qorbix 1"), kAvailabilityUnavailable);
    EXPECT_EQ(Probe({"--status", "2"}, "availability qorbix 2"), kAvailabilityTemporarilyUnavailable);
    EXPECT_EQ(Probe({"--status", "3"}, "availability qorbix 3"), kAvailabilityUnavailable);
}

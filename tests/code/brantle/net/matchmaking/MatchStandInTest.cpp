// The game's matchmaking client against the project's own stand-in for the service's servers
// (tools/matchstandin), started on a free loopback port as a separate program.
#include "code/brantle/net/matchmaking/AvailabilityProbe.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/system/ZefTimer.h"
#include "tests/support/RequireTool.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The stand-in as a child process; its first line ("ready <port>") says it listens.
class StandIn
{
public:
    ~StandIn() { Stop(); }
    bool Start(const std::vector<std::string>& arguments, std::string* error)
    {
        int out[2];
        if (pipe(out) != 0) {
            *error = "no pipe";
            return false;
        }
        m_Pid = fork();
        if (m_Pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            std::vector<std::string> all = {"python3", ZEF_SOURCE_DIR "/tools/matchstandin/matchstandin.py"};
            all.insert(all.end(), arguments.begin(), arguments.end());
            std::vector<char*> argv;
            for (std::string& a : all)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execvp("python3", argv.data());
            _exit(127);
        }
        close(out[1]);
        m_Out = fdopen(out[0], "r");
        char line[128] = {};
        // The child answers at once or ends (a read then sees the end); it never hangs at start.
        if (m_Pid < 0 || m_Out == nullptr || std::fgets(line, sizeof(line), m_Out) == nullptr ||
            std::sscanf(line, "ready %hu", &m_Port) != 1) {
            *error = std::string("the stand-in did not start: ") + line;
            return false;
        }
        return true;
    }
    void Stop()
    {
        if (m_Pid > 0) {
            kill(m_Pid, SIGTERM);
            int status = 0;
            waitpid(m_Pid, &status, 0);
            m_Pid = -1;
        }
        if (m_Out != nullptr)
            std::fclose(m_Out);
        m_Out = nullptr;
    }
    uint16_t Port() const { return m_Port; }
    // The next line the stand-in printed (it prints one per request it answers).
    std::string NextLine()
    {
        char line[256] = {};
        if (m_Out == nullptr || std::fgets(line, sizeof(line), m_Out) == nullptr)
            return "";
        std::string text = line;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        return text;
    }

private:
    pid_t m_Pid = -1;
    FILE* m_Out = nullptr;
    uint16_t m_Port = 0;
};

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
        StandIn standIn;
        std::string error;
        std::vector<std::string> all = {"--availability-port", "0", "--seconds", "20"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        EXPECT_TRUE(standIn.Start(all, &error)) << error;
        AvailabilityProbeSettings& settings = AvailabilityProbeSharedSettings();
        AvailabilityProbeDefaultSettings(&settings);
        settings.HostOverride = "127.0.0.1";
        settings.Port = standIn.Port();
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

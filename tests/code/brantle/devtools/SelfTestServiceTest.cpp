// The self-test service: the level list and its turn, the log it writes and reads back (weapon
// counts, the stop request), the heartbeat datagram and the switch into unattended play.
#include "code/brantle/devtools/SelfTestService.h"
#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/shared/ZNServicePumps.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "tests/code/brantle/data/DataTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string ReadLog()
{
    std::ifstream in(SelfTestService::kLogFile, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The test runs in a folder of its own, where the service keeps its log.
class SelfTestServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Home = std::filesystem::current_path();
        ASSERT_TRUE(m_Folder.WasMade());
        std::filesystem::current_path(m_Folder.Path(""));
    }
    void TearDown() override
    {
        m_Kernel.m_Manager->RemoveAllTasks();
        m_Service.Reset();
        std::filesystem::current_path(m_Home);
        AppData* data = GetAppData();
        data->NoFrontEnd = false;
        data->LevelGiven = false;
        data->LevelName = "";
        data->ScriptName = "";
        data->TimeOfDayName = "";
        data->LogicSeed = 0;
        ZNGetComputerPlayerOptions().AllComputerPlayers = false;
    }
    void Start()
    {
        m_Service = ZefPtr<SelfTestService>(static_cast<SelfTestService*>(SelfTestService::sClass.CreateInstance()));
        ASSERT_TRUE(m_Service);
        ASSERT_NE(m_Kernel.m_Manager->AddTask(m_Service.Get()), kNoTask);
    }

    std::filesystem::path m_Home;
    BankFolder m_Folder;
    KernelFixtureBase m_Kernel;
    ZefPtr<SelfTestService> m_Service;
};

TEST_F(SelfTestServiceTest, LevelsComeInTurnWithTheTimesOfDayAndAreLogged)
{
    Start();
    EXPECT_EQ(SelfTestService::GetLevelCount(), 69u);
    EXPECT_LT(SelfTestService::GetNextLevelIndex(), 69u);
    EXPECT_EQ(ReadLog(), "") << "no log yet: no header";
    GetAppData()->LogicSeed = 1234567;
    SelfTestService::SetNextLevelIndex(68);
    const int32_t firstTime = m_Service->GetTimeOfDayIndex();
    const char* const times[] = {"EVENING", "NIGHT", "DAY"};
    const char* const levels[] = {"GribwigsBigRigJig", "BuildingSiteSaboteurs", "CarpetCapers"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(m_Service->HasProgressed());
        m_Service->SetUpLevelData();
        AppData* data = GetAppData();
        EXPECT_STREQ(data->LevelName.c_str(), levels[i]);
        EXPECT_STREQ(data->ScriptName.c_str(), "selftest");
        EXPECT_STREQ(data->TimeOfDayName.c_str(), times[(firstTime + i) % 3]);
        EXPECT_TRUE(data->LevelGiven);
    }
    EXPECT_TRUE(m_Service->HasProgressed()) << "from the third set-up on";
    EXPECT_EQ(SelfTestService::GetNextLevelIndex(), 2u);
    EXPECT_EQ(GetAppData()->LogicSeed, 0u) << "a given seed is cleared after the third set-up";
    const std::string log = ReadLog();
    EXPECT_NE(log.find(std::string("SetUpLevelData(1): LEVEL = GribwigsBigRigJig, SCRIPT = selftest, TIMEOFDAY = ") +
                       times[firstTime % 3] + "\r\nLOGICSEED = 34567\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("SetUpLevelData(3): LEVEL = CarpetCapers"), std::string::npos) << log;
}

// A run given a seed is the same run on every machine and at every hour: its first level follows
// from the seed, and every level's seed (the one logged, which its match is played with) as well.
TEST_F(SelfTestServiceTest, AGivenSeedRepeatsTheRunWhateverTheClock)
{
    const uint32_t givens[] = {4242, 1, 99999, 1234567};
    for (const uint32_t given : givens) {
        SCOPED_TRACE(given);
        std::filesystem::remove(SelfTestService::kLogFile);
        GetAppData()->LogicSeed = given;
        Start();
        EXPECT_EQ(SelfTestService::GetNextLevelIndex(), given % 69u) << "the first level is the seed's";
        uint32_t seed = 0;
        EXPECT_FALSE(m_Service->GetLevelSeed(&seed)) << "no level set up yet";
        std::string expected;
        uint32_t previous = 0;
        for (uint32_t n = 1; n <= 6; ++n) {
            m_Service->SetUpLevelData();
            ASSERT_TRUE(m_Service->GetLevelSeed(&seed));
            const uint32_t want = n <= 3 ? given % 100000 : SelfTestService::FollowingSeed(given, n) % 100000;
            EXPECT_EQ(seed, want) << "set-up " << n;
            if (n > 3)
                EXPECT_NE(seed, previous) << "set-up " << n << " plays another match than the one before";
            previous = seed;
            expected += "LOGICSEED = " + std::to_string(want) + "\r\n";
        }
        std::string logged;
        std::istringstream lines(ReadLog());
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("LOGICSEED = ", 0) == 0)
                logged += line + "\n";
        EXPECT_EQ(logged, expected);
        EXPECT_EQ(GetAppData()->LogicSeed, 0u) << "the given seed is still cleared after the third set-up";
        m_Kernel.m_Manager->RemoveAllTasks();
        m_Service.Reset();
    }
}

// A level whose match never ended gets its fail line when the next one is set up; the last one
// stays open until its match ends.
TEST_F(SelfTestServiceTest, ALevelLeftWithoutAnEndFailsWhenTheNextIsSetUp)
{
    Start();
    SelfTestService::SetNextLevelIndex(0);
    m_Service->SetUpLevelData();
    EXPECT_EQ(m_Service->GetOpenLevel(), "BuildingSiteSaboteurs");
    m_Service->SetUpLevelData();
    EXPECT_EQ(m_Service->GetOpenLevel(), "CarpetCapers");
    const std::string log = ReadLog();
    const size_t fail =
        log.find("SELFTEST FAIL: BuildingSiteSaboteurs (the next level was set up before its match ended)\r\n");
    ASSERT_NE(fail, std::string::npos) << log;
    EXPECT_LT(fail, log.find("SetUpLevelData(2): LEVEL = CarpetCapers")) << "the result comes before the next level";
    EXPECT_EQ(log.find("CarpetCapers ("), std::string::npos) << log;
}

TEST_F(SelfTestServiceTest, WeaponsUsedLeastWeighMost)
{
    const std::string bazooka = ZnWeaponName(1);
    const std::string other = ZnWeaponName(2);
    std::ofstream log(SelfTestService::kLogFile, std::ios::binary);
    for (int i = 0; i < 7; ++i)
        log << bazooka << "\r\n";
    for (int i = 0; i < 5; ++i)
        log << other << "\r\n";
    log.close();
    Start();
    EXPECT_EQ(m_Service->GetWeaponUseCount(1), 7);
    EXPECT_EQ(m_Service->GetWeaponUseCount(2), 5);
    EXPECT_EQ(m_Service->GetMaxWeaponUseCount(), 7);
    EXPECT_EQ(m_Service->GetWeaponWeight(2), 20000.0f);
    EXPECT_EQ(m_Service->GetWeaponWeight(1), 1.0f);
    EXPECT_EQ(m_Service->GetWeaponWeight(99999), 70000.0f) << "an id beyond the table counts no use";
    m_Service->RecordWeaponUse(2);
    m_Service->RecordWeaponUse(2);
    m_Service->RecordWeaponUse(2);
    m_Service->RecordWeaponUse(12345); // not a weapon: nothing
    EXPECT_EQ(m_Service->GetMaxWeaponUseCount(), 8);
    EXPECT_EQ(m_Service->GetWeaponWeight(1), 10000.0f);
    const std::string text = ReadLog();
    EXPECT_NE(text.find("\r\n\r\nSelf-test at "), std::string::npos) << "an empty line, then the header";
    EXPECT_EQ(text.substr(text.size() - other.size() - 2), other + "\r\n");
}

TEST_F(SelfTestServiceTest, AStopRequestIsAcknowledgedAndEndsTheLogging)
{
    Start();
    m_Service->AppendLog("line", true);
    EXPECT_FALSE(m_Service->CheckStop());
    std::ofstream(SelfTestService::kLogFile, std::ios::binary | std::ios::app) << "STOP\r\n";
    m_Service->RecordWeaponUse(1);
    EXPECT_EQ(ReadLog(), "line\r\nSTOP\r\nSTOP ACKNOWLEDGED\r\n") << "the request is answered instead of the line";
    EXPECT_FALSE(m_Service->CheckStop()) << "acknowledged once";
}

TEST_F(SelfTestServiceTest, HeartbeatsAndTheSwitchIntoUnattendedPlay)
{
    Start();
    ASSERT_NE(ZNGetSelfTestPump(), nullptr) << "long loads keep it running";
    EXPECT_EQ(m_Service->MakeHeartbeat(""), std::string("ZNSELFTEST:\n\r") + '\0');
    EXPECT_EQ(m_Service->GetState(), SelfTestService::kEnterUnattendedPlay);
    ZNGetSelfTestPump()(1000);
    EXPECT_EQ(m_Service->GetState(), SelfTestService::kRunning);
    EXPECT_TRUE(GetAppData()->NoFrontEnd);
    EXPECT_TRUE(ZNGetComputerPlayerOptions().AllComputerPlayers);
    for (int i = 0; i < 3; ++i)
        m_Service->SetUpLevelData();
    EXPECT_EQ(m_Service->MakeHeartbeat(""), std::string("ZNSELFTEST:V\n\r") + '\0');
    // The stop check runs every five seconds of task time.
    std::ofstream(SelfTestService::kLogFile, std::ios::binary | std::ios::app) << "STOP\r\n";
    m_Service->Update(4999);
    EXPECT_EQ(ReadLog().find("STOP ACKNOWLEDGED"), std::string::npos);
    m_Service->Update(5000);
    EXPECT_NE(ReadLog().find("STOP\r\nSTOP ACKNOWLEDGED\r\n"), std::string::npos);
    EXPECT_EQ(m_Service->Update(5020), SelfTestService::kUpdateMs);
    m_Kernel.m_Manager->RemoveAllTasks();
    m_Service.Reset();
    EXPECT_EQ(ZNGetSelfTestPump(), nullptr);
}

TEST(SelfTestLog, ReadsWhateverTheFileHolds)
{
    const std::string name = ZnWeaponName(1);
    struct Case
    {
        std::string Log;
        int32_t Count;
        bool Stop;
    };
    const Case cases[] = {
        {"", 0, false},
        {std::string("\0\xff", 2) + name + std::string("\0", 1) + name, 2, false},
        {name.substr(0, name.size() - 1), 0, false}, // a name cut short
        {name + "\r\nSTOP\r\n", 1, true},
        {"STOP\r", 0, false},
        {"STOP\r\n\r\n", 0, false},
    };
    for (const Case& c : cases) {
        int32_t counts[SelfTestService::kWeaponCount];
        EXPECT_EQ(SelfTestService::CountWeaponUses(c.Log, counts), c.Count);
        EXPECT_EQ(counts[1], c.Count);
        EXPECT_EQ(SelfTestService::EndsWithStopRequest(c.Log), c.Stop);
    }
}

} // namespace

namespace {
uint32_t gHeartbeatNow = 0;
uint32_t HeartbeatTestClock()
{
    return gHeartbeatNow;
}
} // namespace

// The update runs on task time, which restarts with every level and stands still during a long
// load; the loading screen's pump runs on the screen's time. The heartbeat keeps its half second
// on its own clock whichever of them calls, and whatever time they pass.
TEST_F(SelfTestServiceTest, TheHeartbeatKeepsItsCadenceOnOneClockWhoeverCalls)
{
    gHeartbeatNow = 7000000;
    SelfTestService::SetHeartbeatClock(&HeartbeatTestClock);
    Start();
    m_Service->Update(0);
    const uint32_t first = m_Service->GetHeartbeatsSent();
    EXPECT_EQ(first, 1u);
    uint32_t taskTime = 0;
    for (int step = 1; step <= 100; ++step) { // two seconds in 20 ms steps
        gHeartbeatNow += 20;
        taskTime += 20;
        if (step % 2 == 0)
            ZNGetSelfTestPump()(taskTime + 123456); // the screen's own time
        else
            m_Service->Update(step == 51 ? 0 : taskTime); // a new level restarts task time
    }
    EXPECT_EQ(m_Service->GetHeartbeatsSent() - first, 4u);
    // A clock set back starts the plan again at once rather than falling silent.
    gHeartbeatNow = 1000;
    m_Service->Update(taskTime);
    EXPECT_EQ(m_Service->GetHeartbeatsSent() - first, 5u);
    SelfTestService::SetHeartbeatClock(nullptr);
}

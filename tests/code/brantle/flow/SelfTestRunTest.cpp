// The unattended self-test as the program runs it ("/SELFTEST"), without a display, through the
// application's own task updates on the built data: it plays every level of its list in turn,
// computer against computer, and each level ends with its pass or fail line in "SelfTest.log".
#include "code/brantle/devtools/SelfTestService.h"
#include "code/brantle/flow/BrantleApp.h"
#include "code/brantle/flow/ZNFlowHooks.h"
#include "engine/kernel/app/ZefCommandLine.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/object/ZefStaticRegistration.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The log's lines (without their "\r\n").
std::vector<std::string> ReadLog(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// The level a pass or fail line names ("SELFTEST PASS: <level> (...)").
std::string LevelOf(const std::string& line)
{
    const size_t from = line.find(": ") + 2;
    return line.substr(from, line.find(' ', from) - from);
}

class SelfTestRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The program finds its data folder in the folder it runs in, and writes its log there
        // (the storage follows no link out of that folder: the build's folder it is).
        m_Previous = std::filesystem::current_path();
        m_Folder = std::filesystem::path(ZEF_DATA_DIR).parent_path();
        std::filesystem::current_path(m_Folder);
        std::filesystem::remove(m_Folder / SelfTestService::kLogFile);
        ZefPublishArguments({"/SELFTEST", "/NOSOUND", "/LOGICSEED:4242"});
        ASSERT_EQ(ZefRegisterPendingClasses(), S_OK);
        ASSERT_EQ(ZefFileStaticRegistrations(), S_OK);
        m_App = std::make_unique<BrantleApp>();
        ASSERT_EQ(m_App->Init("SelfTestRun"), S_OK);
        ASSERT_EQ(m_App->PreRun(), S_OK);
    }
    void TearDown() override
    {
        if (m_App) {
            EXPECT_TRUE(ZefSucceeded(m_App->Shutdown()));
        }
        m_App.reset();
        ZefClearArguments();
        EXPECT_TRUE(ZefSucceeded(ZefStorageCleanup()));
        EXPECT_TRUE(ZefSucceeded(ZefGetCore()->ReleaseAllServices()));
        ZNSetAppQuitting(false);
        std::filesystem::remove(m_Folder / SelfTestService::kLogFile);
        std::filesystem::current_path(m_Previous);
    }

    std::unique_ptr<BrantleApp> m_App;
    std::filesystem::path m_Previous;
    std::filesystem::path m_Folder;
};

TEST_F(SelfTestRun, EveryLevelOfTheListIsPlayedAndEndsWithItsPassOrFailLine)
{
    const uint32_t levels = SelfTestService::GetLevelCount();
    ASSERT_EQ(levels, 69u);
    // 20 ms frames until every level has its line; the bound only stops a test that stalls.
    const std::filesystem::path log = m_Folder / SelfTestService::kLogFile;
    std::vector<std::string> results;
    for (int frame = 0; frame < 2000000 && results.size() < levels; ++frame) {
        (void)m_App->TaskUpdate(20);
        if (frame % 200 == 0) {
            results.clear();
            for (const std::string& line : ReadLog(log))
                if (StartsWith(line, "SELFTEST PASS: ") || StartsWith(line, "SELFTEST FAIL: "))
                    results.push_back(line);
        }
    }
    ASSERT_EQ(results.size(), levels) << "the self-test stalled";
    // Every level of the list once, each passed; a set-up line before each result, naming its level.
    std::map<std::string, std::string> byLevel;
    for (const std::string& line : results)
        byLevel[LevelOf(line)] = line;
    for (uint32_t i = 0; i < levels; ++i) {
        const auto found = byLevel.find(SelfTestService::GetLevel(i));
        ASSERT_NE(found, byLevel.end()) << SelfTestService::GetLevel(i);
        EXPECT_TRUE(StartsWith(found->second, "SELFTEST PASS: ")) << found->second;
    }
    // The given seed makes the run the same on any machine under any load: it names the first
    // level and every level's seed (the clock, which load moves, names none).
    uint32_t setUps = 0;
    for (const std::string& line : ReadLog(log)) {
        if (setUps == 0 && StartsWith(line, "SetUpLevelData(")) {
            EXPECT_NE(line.find(std::string("LEVEL = ") + SelfTestService::GetLevel(4242 % levels) + ","),
                      std::string::npos)
                << line;
        }
        if (StartsWith(line, "SetUpLevelData("))
            ++setUps;
        if (StartsWith(line, "LOGICSEED = ")) {
            const uint32_t want = setUps <= 3 ? 4242 : SelfTestService::FollowingSeed(4242, setUps) % 100000;
            EXPECT_EQ(line, "LOGICSEED = " + std::to_string(want)) << "set-up " << setUps;
        }
    }
    EXPECT_GE(setUps, levels);
    std::string openLevel;
    for (const std::string& line : ReadLog(log)) {
        if (StartsWith(line, "SetUpLevelData(")) {
            EXPECT_EQ(openLevel, "") << "no result for " << openLevel;
            const size_t from = line.find("LEVEL = ") + 8;
            openLevel = line.substr(from, line.find(',', from) - from);
        } else if (StartsWith(line, "SELFTEST ")) {
            EXPECT_EQ(LevelOf(line), openLevel) << line;
            openLevel.clear();
        }
    }
}

} // namespace

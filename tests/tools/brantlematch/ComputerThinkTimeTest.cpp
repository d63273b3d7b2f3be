// The computer player chooses its move quickly on every landscape the game ships or generates:
// the game time (logic frames of 20 ms, not the machine's time) from the start of each of its
// turns to its first action stays within five seconds, and meanwhile its Grib shows it thinking.
#include "code/brantle/ai/AIService.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "tools/brantlematch/MatchDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

constexpr uint32_t kMostThinkMs = 5000;

std::string ReadMatchInput(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Landscape
{
    const char* level;
    // The computer tries every Grib of its team before it chooses who moves.
    bool chooseGrib;
};

class ComputerThinkTime : public ::testing::TestWithParam<Landscape>
{
protected:
    void SetUp() override
    {
        m_Previous = std::filesystem::current_path();
        std::filesystem::current_path(std::filesystem::path(ZEF_DATA_DIR).parent_path());
        m_UserFolder = std::filesystem::temp_directory_path() /
                       ("brantlematch-think-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                        "-" + GetParam().level + (GetParam().chooseGrib ? "-choose" : ""));
        std::filesystem::create_directories(m_UserFolder);
        if (const char* previous = std::getenv("ZEF_USER_DIR"))
            m_PreviousUserDir = previous;
        setenv("ZEF_USER_DIR", m_UserFolder.c_str(), 1);
    }
    void TearDown() override
    {
        if (m_PreviousUserDir.empty())
            unsetenv("ZEF_USER_DIR");
        else
            setenv("ZEF_USER_DIR", m_PreviousUserDir.c_str(), 1);
        std::error_code ec;
        std::filesystem::remove_all(m_UserFolder, ec);
        std::filesystem::current_path(m_Previous);
    }

    std::filesystem::path m_Previous;
    std::filesystem::path m_UserFolder;
    std::string m_PreviousUserDir;
};

TEST_P(ComputerThinkTime, EveryComputerTurnActsWithinFiveSecondsOfGameTime)
{
    MatchOptions options;
    std::string error;
    ASSERT_TRUE(options.Input.Parse(ReadMatchInput(COMPUTER_MATCH_INPUT_PATH), &error)) << error;
    options.Level = GetParam().level;
    options.GribsPerTeam = 4; // the front end's teams
    options.MaxTurns = 8;
    if (GetParam().chooseGrib)
        options.Sets.push_back({"ChooseGrib.Enabled", "true", 1});

    // Per computer turn: the time into the turn of its first action, or the whole turn when it
    // never acted. A turn counts from a frame that saw no action of the turn before.
    std::vector<uint32_t> thinkMs;
    int32_t turn = 0;
    uint32_t lastMs = 0;
    bool computer = false, armed = false, acted = false;
    // Frames in which the Grib's graphics see the computer thinking, and ones where they see
    // otherwise than the computer player.
    int thinkingFrames = 0, misreadFrames = 0;
    const auto closeTurn = [&] {
        if (computer && armed && !acted)
            thinkMs.push_back(lastMs);
    };
    options.BeforeFrame = [&](int32_t now, uint32_t ms) {
        if (now != turn) {
            closeTurn();
            turn = now;
            computer = armed = acted = false;
        }
        lastMs = ms;
        const AIService* ai = AIService::Get();
        if (ai != nullptr) {
            thinkingFrames += ZNIsComputerThinking() ? 1 : 0;
            misreadFrames += ZNIsComputerThinking() != ai->IsThinkingNow() ? 1 : 0;
        }
        if (now == 0 || ai == nullptr || acted || !AIService::IsActiveGribAIControlled())
            return;
        computer = true;
        if (!ai->HaveActionsStarted()) {
            armed = true;
        } else if (armed) {
            acted = true;
            thinkMs.push_back(ms);
        }
    };
    MatchDriver driver;
    ASSERT_EQ(driver.Run(std::move(options)), S_OK);
    closeTurn();
    const MatchResult& result = driver.GetResult();
    EXPECT_NE(result.Outcome, "stalled");
    ASSERT_FALSE(thinkMs.empty()) << "the computer played no turn: " << result.Outcome;
    EXPECT_GT(thinkingFrames, 0) << "the active Grib never showed the computer thinking";
    EXPECT_EQ(misreadFrames, 0);
    std::ostringstream all;
    for (uint32_t ms : thinkMs)
        all << ms << " ";
    EXPECT_LE(*std::max_element(thinkMs.begin(), thinkMs.end()), kMostThinkMs)
        << GetParam().level << ": ms into each computer turn of its first action: " << all.str();
}

std::string LandscapeName(const ::testing::TestParamInfo<Landscape>& info)
{
    return std::string(info.param.level) + (info.param.chooseGrib ? "ChooseGrib" : "");
}

// Three suites, so that their matches run beside each other.
INSTANTIATE_TEST_SUITE_P(Shipped, ComputerThinkTime,
                         ::testing::Values(Landscape{"Greenhill", false}, Landscape{"Strongholds", false},
                                           Landscape{"Greenhill", true}),
                         LandscapeName);
INSTANTIATE_TEST_SUITE_P(Generated, ComputerThinkTime,
                         ::testing::Values(Landscape{"RANDOMCAMELOT", false}, Landscape{"RANDOMPREHISTORIC", false},
                                           Landscape{"RANDOMARABIAN", false}),
                         LandscapeName);
INSTANTIATE_TEST_SUITE_P(MoreGenerated, ComputerThinkTime,
                         ::testing::Values(Landscape{"RANDOMWILDWEST", false}, Landscape{"RANDOMBUILDING", false},
                                           Landscape{"RANDOMCAMELOT", true}),
                         LandscapeName);

} // namespace

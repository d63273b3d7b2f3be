// The tutorials played without a display from recorded input, as a player starts them from the
// tutorial page: each is won by the input that does its objectives and lost by the input that
// skips every turn, and each ends through the game's own end of game. A won tutorial is kept in
// the save game: the next start of the game reads the team's finished tutorials back.
#include "code/brantle/data/setup/StoredTeamData.h"
#include "code/brantle/flow/MissionService.h"
#include "tools/brantlematch/MatchDriver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string ReadTutorialInput(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct TutorialRun
{
    const char* record;
    const char* input; // in tools/brantlematch
    const char* outcome;
    const char* words; // the game's own words for the end ("FE.WinString")
    uint32_t finished; // the team's finished tutorials once the game has ended
};

const TutorialRun kRuns[] = {
    {"Tutorial.Moving", "tutorial_moving_won.txt", "tutorial won", "Mission complete", 1},
    {"Tutorial.Moving", "tutorial_lost.txt", "tutorial lost", "Mission failed", 0},
    {"Tutorial.Weapons", "tutorial_weapons_won.txt", "tutorial won", "Mission complete", 1},
    {"Tutorial.Weapons", "tutorial_lost.txt", "tutorial lost", "Mission failed", 0},
};

class TutorialRuns : public ::testing::TestWithParam<TutorialRun>
{
protected:
    void SetUp() override
    {
        m_Previous = std::filesystem::current_path();
        std::filesystem::current_path(std::filesystem::path(ZEF_DATA_DIR).parent_path());
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        m_UserFolder = std::filesystem::temp_directory_path() /
                       ("brantlematch-tutorial-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                        "-" + name.substr(name.find('/') + 1));
        std::filesystem::remove_all(m_UserFolder);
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
    static MatchOptions Options(const char* record, const char* input)
    {
        MatchOptions options;
        options.GameType = "Tutorial";
        options.LevelRecord = record;
        options.MaxTurns = 10;
        std::string error;
        EXPECT_TRUE(options.Input.Parse(ReadTutorialInput(std::filesystem::path(MATCH_INPUT_DIR) / input), &error))
            << error;
        return options;
    }

    std::filesystem::path m_Previous;
    std::filesystem::path m_UserFolder;
    std::string m_PreviousUserDir;
};

TEST_P(TutorialRuns, EndThroughTheGamesEndAndKeepAWinInTheSaveGame)
{
    const TutorialRun& run = GetParam();
    {
        MatchDriver driver;
        ASSERT_EQ(driver.Run(Options(run.record, run.input)), S_OK);
        const MatchResult& result = driver.GetResult();
        EXPECT_EQ(result.Outcome, run.outcome);
        EXPECT_EQ(result.Winner, run.words);
        // The front end shows first the page that says the tutorial was won or lost.
        EXPECT_EQ(result.NextMenu, run.finished == 1 ? "ZNFE.WinTutorial" : "ZNFE.LoseTutorial");
        EXPECT_TRUE(result.GameEnded) << "the game's end of game took the game back to the front end";
        EXPECT_EQ(result.Commentaries, 0u) << "the tutorial's script ran without a fault";
    }
    ASSERT_TRUE(std::filesystem::is_regular_file(m_UserFolder / "SaveGame.zef"));

    // The game started again reads the save game: the team and what it has finished.
    MatchDriver again;
    ASSERT_EQ(again.Start(Options(run.record, "tutorial_lost.txt")), S_OK);
    const StoredTeamData* team = MissionService::FindBarracksTeam("Trainee");
    ASSERT_NE(team, nullptr);
    EXPECT_EQ(team->m_TutorialsDone, run.finished);
    again.Finish();
}

INSTANTIATE_TEST_SUITE_P(Tutorials, TutorialRuns, ::testing::ValuesIn(kRuns),
                         [](const ::testing::TestParamInfo<TutorialRun>& info) {
                             std::string name = std::string(info.param.record).substr(9) + "_" + info.param.outcome;
                             for (char& c : name)
                                 if (c == ' ')
                                     c = '_';
                             return name;
                         });

// The level record names what the game plays: a name that is no level record, or a record of no
// land of its own (the command line's random level), starts nothing.
TEST(TutorialRunsHostile, ALevelRecordWithoutALandIsRefusedWithoutAGame)
{
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::path(ZEF_DATA_DIR).parent_path());
    for (const char* record : {"Tutorial.NoSuchLevel", "Test", "GM.GameInitData"}) {
        MatchOptions options;
        options.GameType = "Tutorial";
        options.LevelRecord = record;
        MatchDriver driver;
        EXPECT_NE(driver.Run(std::move(options)), S_OK) << record;
        EXPECT_EQ(driver.GetResult().Turns, 0) << record;
    }
    std::filesystem::current_path(previous);
}

} // namespace

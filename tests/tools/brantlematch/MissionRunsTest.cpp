// The challenges and the story's first chapter played without a display from recorded input, as
// a player starts them from their pages: each is won by the input that does its objectives and
// lost by the input that skips every turn, and each ends through the game's own end of game. What
// a game keeps is read back from the save game by the next start of the game: a challenge's record
// and its completion count, a story mission marked done in the team's chapter.
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/setup/StoredTeamData.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/flow/MissionService.h"
#include "tools/brantlematch/MatchDriver.h"

#include "tests/support/InfoLogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kTeam = "Trainee";

std::string ReadRecordedInput(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each test plays in the build folder that holds the data, with a user folder of its own.
class MissionRunsBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Previous = std::filesystem::current_path();
        std::filesystem::current_path(std::filesystem::path(ZEF_DATA_DIR).parent_path());
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : name)
            if (c == '/')
                c = '-';
        m_UserFolder =
            std::filesystem::temp_directory_path() /
            ("brantlematch-mission-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" + name);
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
    static MatchOptions Options(const char* type, const char* record, const char* input)
    {
        MatchOptions options;
        options.GameType = type;
        options.LevelRecord = record;
        options.MaxTurns = 10;
        std::string error;
        EXPECT_TRUE(options.Input.Parse(ReadRecordedInput(std::filesystem::path(MATCH_INPUT_DIR) / input), &error))
            << error;
        return options;
    }
    static int32_t CompletionCount(const std::string& level)
    {
        int32_t count = 0;
        (void)ZNGetDataInt(("C." + level).c_str(), &count); // absent: never completed
        return count;
    }

    std::filesystem::path m_Previous;
    std::filesystem::path m_UserFolder;
    std::string m_PreviousUserDir;
};

struct ChallengeRun
{
    const char* record;
    uint32_t number; // the challenge's number: its place among the records
    const char* input;
    bool won;
};

const ChallengeRun kChallengeRuns[] = {
    {"Challenge.Gallery", 0, "target_every_turn_won.txt", true},
    {"Challenge.Gallery", 0, "tutorial_lost.txt", false},
    {"Challenge.Dash", 1, "challenge_dash_won.txt", true},
    {"Challenge.Dash", 1, "tutorial_lost.txt", false},
};

class ChallengeRuns : public MissionRunsBase, public ::testing::WithParamInterface<ChallengeRun>
{
};

TEST_P(ChallengeRuns, EndThroughTheGamesEndAndKeepAWinsRecordInTheSaveGame)
{
    const ChallengeRun& run = GetParam();
    uint32_t turns = 0;
    uint32_t seconds = 0;
    {
        MatchDriver driver;
        ASSERT_EQ(driver.Run(Options("Challenge", run.record, run.input)), S_OK);
        const MatchResult& result = driver.GetResult();
        EXPECT_EQ(result.Outcome, run.won ? "challenge won" : "challenge lost");
        // A won challenge has no words of its own; a lost one is the mission's failure.
        EXPECT_EQ(result.Winner, run.won ? "" : "Mission failed");
        // The front end shows first a page that says the challenge was won or lost.
        EXPECT_EQ(result.NextMenu, run.won ? "ZNFE.WinChallenge" : "ZNFE.LoseChallenge");
        EXPECT_TRUE(result.GameEnded) << "the game's end of game took the game back to the front end";
        EXPECT_EQ(result.Commentaries, 0u) << "the challenge's script ran without a fault";
        turns = uint32_t(result.Turns);
        seconds = uint32_t(result.MatchMs / 1000);
    }
    ASSERT_TRUE(std::filesystem::is_regular_file(m_UserFolder / "SaveGame.zef"));
    if (!run.won) {
        EXPECT_EQ(turns, std::string(run.record) == "Challenge.Gallery" ? 1u : 3u) << "lost when its rule says";
    }

    // The game started again reads the save game: the record and how often the level was won.
    MatchDriver again;
    ASSERT_EQ(again.Start(Options("Challenge", run.record, "tutorial_lost.txt")), S_OK);
    MissionService* missions = MissionService::GetInstance();
    ASSERT_NE(missions, nullptr);
    uint32_t time = 0;
    std::string holder;
    ASSERT_EQ(missions->GetHighscore(run.number, &time, &holder), 0u);
    if (run.won) {
        EXPECT_EQ(holder, kTeam);
        EXPECT_GT(time, 0u);
        EXPECT_LE(time, seconds) << "the record is the time the challenge took";
        EXPECT_EQ(CompletionCount(run.record), 1);
    } else {
        EXPECT_EQ(holder, "Nobody");
        EXPECT_EQ(time, MissionService::kNoRecordTime);
        EXPECT_EQ(CompletionCount(run.record), 0);
    }
    again.Finish();
}

INSTANTIATE_TEST_SUITE_P(Challenges, ChallengeRuns, ::testing::ValuesIn(kChallengeRuns),
                         [](const ::testing::TestParamInfo<ChallengeRun>& info) {
                             return std::string(info.param.record).substr(10) + (info.param.won ? "_won" : "_lost");
                         });

struct StoryRun
{
    const char* record;
    uint32_t position; // in the first chapter
    const char* won;   // the input that wins it
    // The page the front end shows first after the win: the mission's results, or the find that
    // the supply crate's first shot gives (the results page follows it).
    const char* page;
};

const StoryRun kStoryRuns[] = {{"Story.Landing", 0, "story_landing_won.txt", "ZNFE.WinMission"},
                               {"Story.Supplies", 1, "target_every_turn_won.txt", "ZNFE.EasterEggFound"},
                               {"Story.Gate", 2, "story_gate_won.txt", "ZNFE.WinMission"},
                               {"Story.Tower", 3, "story_tower_won.txt", "ZNFE.WinMission"},
                               {"Story.Laboratory", 4, "target_every_turn_won.txt", "ZNFE.WinMission"}};

class StoryRuns : public MissionRunsBase, public ::testing::WithParamInterface<StoryRun>
{
protected:
    // The save game of a team that has come to the mission as the story page offers it: the
    // missions before it in the chapter are done.
    static void SeedSaveGame(uint32_t position)
    {
        MatchDriver driver;
        ASSERT_EQ(driver.Start(Options("Story", "Story.Landing", "tutorial_lost.txt")), S_OK);
        StoredTeamData* team = MissionService::FindBarracksTeam(kTeam);
        ASSERT_NE(team, nullptr);
        uint32_t* done = team->m_StoryMissionsCompleted.Edit(MissionService::kMissionsPerChapter);
        ASSERT_NE(done, nullptr);
        for (uint32_t k = 0; k < MissionService::kMissionsPerChapter; ++k)
            done[k] = k < position ? 1 : 0;
        ASSERT_EQ(ZNWriteSaveGame(), S_OK);
        driver.Finish();
    }
    MatchResult Play(const char* record, uint32_t position, const char* input)
    {
        SeedSaveGame(position);
        MatchDriver driver;
        EXPECT_EQ(driver.Run(Options("Story", record, input)), S_OK);
        return driver.GetResult();
    }
    // The team as the next start of the game reads it from the save game.
    static void ReadBack(uint32_t* chapter, std::vector<uint32_t>* done)
    {
        MatchDriver again;
        ASSERT_EQ(again.Start(Options("Story", "Story.Landing", "tutorial_lost.txt")), S_OK);
        const StoredTeamData* team = MissionService::FindBarracksTeam(kTeam);
        ASSERT_NE(team, nullptr);
        *chapter = team->m_StoryChapter;
        done->clear();
        for (uint32_t k = 0; k < team->m_StoryMissionsCompleted.GetCount(); ++k)
            done->push_back(team->m_StoryMissionsCompleted[k]);
        again.Finish();
    }
};

TEST_P(StoryRuns, AWinMarksTheMissionDoneInTheSaveGame)
{
    const StoryRun& run = GetParam();
    const MatchResult result = Play(run.record, run.position, run.won);
    EXPECT_EQ(result.Outcome, "mission won");
    EXPECT_EQ(result.Winner, "Mission complete");
    EXPECT_EQ(result.NextMenu, run.page);
    EXPECT_TRUE(result.GameEnded) << "the game's end of game took the game back to the front end";
    EXPECT_EQ(result.Commentaries, 0u) << "the mission's script ran without a fault";

    uint32_t chapter = 0;
    std::vector<uint32_t> done;
    ReadBack(&chapter, &done);
    if (run.position == 4) {
        // The fifth done completes the chapter: the team goes on to the next, nothing of it done.
        EXPECT_EQ(chapter, 1u);
        EXPECT_EQ(done, std::vector<uint32_t>(5, 0));
    } else {
        std::vector<uint32_t> expected(5, 0);
        for (uint32_t k = 0; k <= run.position; ++k)
            expected[k] = 1;
        EXPECT_EQ(chapter, 0u);
        EXPECT_EQ(done, expected);
    }
}

TEST_P(StoryRuns, ALossLeavesTheChapterAsItWas)
{
    const StoryRun& run = GetParam();
    const MatchResult result = Play(run.record, run.position, "tutorial_lost.txt");
    EXPECT_EQ(result.Outcome, "mission lost");
    EXPECT_EQ(result.Winner, "Mission failed");
    EXPECT_EQ(result.NextMenu, "ZNFE.LoseMission") << "a page says the mission was lost";
    EXPECT_TRUE(result.GameEnded) << "the game's end of game took the game back to the front end";
    EXPECT_EQ(result.Commentaries, 0u) << "the mission's script ran without a fault";

    uint32_t chapter = 0;
    std::vector<uint32_t> done;
    ReadBack(&chapter, &done);
    std::vector<uint32_t> expected(5, 0);
    for (uint32_t k = 0; k < run.position; ++k)
        expected[k] = 1;
    EXPECT_EQ(chapter, 0u);
    EXPECT_EQ(done, expected);
}

INSTANTIATE_TEST_SUITE_P(FirstChapter, StoryRuns, ::testing::ValuesIn(kStoryRuns),
                         [](const ::testing::TestParamInfo<StoryRun>& info) {
                             return std::string(info.param.record).substr(6);
                         });

// A mission ends as soon as its goal is met: the Grib that reaches the story's first beach marker,
// or takes the dash's last flag, keeps its walking key held and does nothing else, and the turn
// (with the mission) ends there, not when the turn's minute runs out.
struct GoalRun
{
    const char* type;
    const char* record;
    const char* input; // walks only
    const char* outcome;
};

class GoalRuns : public MissionRunsBase, public ::testing::WithParamInterface<GoalRun>
{
};

TEST_P(GoalRuns, TheMissionEndsWhenItsGoalIsMetNotWhenTheTurnRunsOut)
{
    const GoalRun& run = GetParam();
    MatchDriver driver;
    ASSERT_EQ(driver.Run(Options(run.type, run.record, run.input)), S_OK);
    const MatchResult& result = driver.GetResult();
    EXPECT_EQ(result.Outcome, run.outcome);
    EXPECT_TRUE(result.GameEnded);
    ASSERT_EQ(result.Turns, 1);
    ASSERT_FALSE(result.Lines.empty());
    // The turn's line: its match time, from the match's start (the turn's clock alone is 60 s).
    const std::string& line = result.Lines[0];
    const size_t at = line.find(" time=");
    ASSERT_NE(at, std::string::npos) << line;
    EXPECT_LT(std::atol(line.c_str() + at + 6), 20000) << line;
}

const GoalRun kGoalRuns[] = {{"Story", "Story.Landing", "story_landing_walk.txt", "mission won"},
                             {"Challenge", "Challenge.Dash", "challenge_dash_walk.txt", "challenge won"}};

INSTANTIATE_TEST_SUITE_P(WalkingGoals, GoalRuns, ::testing::ValuesIn(kGoalRuns),
                         [](const ::testing::TestParamInfo<GoalRun>& info) {
                             std::string name = info.param.record;
                             return name.substr(name.find('.') + 1);
                         });

// The chapter opens with the landing's scene, played from its level bank before the first turn
// (the recorded win still wins: its input counts from the turn's start), and closes with the
// laboratory's as the won game ends: both are found and played through.
TEST_F(StoryRuns, TheChapterOpensAndClosesWithItsScenes)
{
    for (const StoryRun& run : {kStoryRuns[0], kStoryRuns[4]}) {
        SCOPED_TRACE(run.record);
        SeedSaveGame(run.position);
        InfoLogCapture errors(kZefLogError);
        MatchDriver driver;
        EXPECT_EQ(driver.Run(Options("Story", run.record, run.won)), S_OK);
        EXPECT_EQ(driver.GetResult().Outcome, "mission won");
        const std::string text = errors.Text();
        EXPECT_EQ(text.find("Couldn't find EFMV clip"), std::string::npos) << text;
        EXPECT_NE(text.find("EFMV player enables network interrupts"), std::string::npos) << "no scene played";
    }
}

// The fifth mission is offered once the first four are done: a team new to the story cannot
// play it, and the game refuses it before any turn.
TEST_F(MissionRunsBase, TheFifthMissionIsNotPlayedBeforeTheFirstFour)
{
    MatchDriver driver;
    ASSERT_EQ(driver.Run(Options("Story", "Story.Laboratory", "target_every_turn_won.txt")), S_OK);
    EXPECT_EQ(driver.GetResult().Outcome, "mission not offered");
    EXPECT_EQ(driver.GetResult().Turns, 0);
}

} // namespace

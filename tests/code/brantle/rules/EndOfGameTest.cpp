// The end of a game: rounds won and the round count, the menu and text the front end shows next,
// the podium coins, a second ending ignored, and the checked coin template.
#include "tests/code/brantle/rules/RulesFixture.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_LevelDetails.h"
#include "code/brantle/data/frontend/ZNFE_UnlockableItem.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/match/TeamPersistDataContainer.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/setup/SchemeData.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/rules/GameLogicService.h"
#include "code/brantle/rules/GameOverLogicEntity.h"
#include "engine/runtime/math/ZefRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

namespace {

class EndOfGameTest : public RulesFixture
{
protected:
    void SetUp() override
    {
        RulesFixture::SetUp();
        for (const char* name : {"FCS.GameOver", "GameOver.RoundNumber", "GameOver.AwardWon", "GameOver.EasterEgg",
                                 "EFMV.GameOverMovie.Off", "MostRecentlyActiveGrib", "PodiumPosition.Team0",
                                 "PodiumPosition.Team1", "PodiumPosition.Team2", "PodiumPosition.Team3"})
            AddInt(name, 0);
        AddUnsigned("ZNFE.Shop.Balance", 0); // the coins are an unsigned count
        const char* texts[][2] = {{"GameOver.GameType", "Multiplayer"},
                                  {"GameOver.GameCompletedMenu", "Completed"},
                                  {"GameOver.NextRoundMenu", "NextRound"},
                                  {"FETXT.Nobody", "Nobody"},
                                  {"FE.Blue", "Blue"},
                                  {"Lang.EndGame", "Ended"},
                                  {"FETXT.EasterEgg.Coins.Template", "%d coins"},
                                  {"FE.NextMenu", ""},
                                  {"FE.WinString", ""},
                                  {"ZNFE.Mission.Coins", ""},
                                  {"EFMV.GameOverMovie", ""}};
        for (const auto& text : texts)
            AddString(text[0], text[1]);
        m_Init = AddStoredRecord<GameInitData>("GM.GameInitData");
        m_Init->m_NumberOfTeams = 2;
        m_Init->m_T1_IsLocal = true;
        m_Init->m_T2_IsLocal = true;
        m_Init->m_T2_Skill = 3;
        m_Scheme = AddStoredRecord<SchemeData>("GM.SchemeData");
        m_Scheme->m_Wins = 2;
        for (int team = 0; team < 4; ++team) {
            ZNGetTeamData(team)->m_Name = ("Team" + std::to_string(team)).c_str();
            ZNGetTeamData(team)->m_AlliedGroup = uint8_t(team);
        }
        m_Rules = static_cast<GameLogicService*>(GameLogicService::sClass.CreateInstance());
        ASSERT_NE(m_Kernel.m_Manager->AddTask(m_Rules.Get()), kNoTask);
        Pass(0);
        ClearHeard();
    }
    void TearDown() override
    {
        GameLogicService::SetAttractModeRunning(false);
        m_Rules = nullptr;
        RulesFixture::TearDown();
    }
    void Win(int32_t team)
    {
        MessageNameHandle win("GameLogic.Win");
        ZNBroadcastMessage<IntMessage>(win, team);
    }
    uint32_t Balance() const
    {
        uint32_t coins = 0;
        EXPECT_EQ(ZNGetDataBool("ZNFE.Shop.Balance", &coins), S_OK);
        return coins;
    }
    uint32_t RoundsWon(int32_t team) { return ZNGetTeamPersistData(team)->GetRoundsWon(); }

    ZefPtr<GameLogicService> m_Rules;
    GameInitData* m_Init = nullptr;
    SchemeData* m_Scheme = nullptr;
};

TEST_F(EndOfGameTest, TwoWinsEndTheRoundThenTheGameWithPodiumCoins)
{
    SetInt("PodiumPosition.Team1", 1);
    Win(0);
    EXPECT_EQ(RoundsWon(0), 1u);
    EXPECT_EQ(RoundsWon(1), 0u);
    EXPECT_EQ(Int("GameOver.RoundNumber"), 1);
    EXPECT_EQ(Int("FCS.GameOver"), 1);
    EXPECT_EQ(Text("FE.NextMenu"), "NextRound");
    EXPECT_EQ(Text("FE.WinString"), "Team0");
    EXPECT_EQ(Text("ZNFE.Mission.Coins"), "0 coins");
    EXPECT_EQ(Count("Acting.Trigger 31 0"), 1);
    EXPECT_EQ(Count("Stats.PresentAwards"), 1);
    EXPECT_EQ(Count("Stats.Populate.Round"), 1);
    EXPECT_EQ(Count("Stats.Populate.Match"), 0);
    EXPECT_EQ(Balance(), 0u);

    // The next round starts with the game no longer over.
    SetInt("FCS.GameOver", 0);
    Win(0);
    EXPECT_EQ(RoundsWon(0), 2u);
    EXPECT_EQ(Int("GameOver.RoundNumber"), 2);
    EXPECT_EQ(Text("FE.NextMenu"), "Completed");
    EXPECT_EQ(Count("Stats.Populate.Match"), 1);
    EXPECT_EQ(Balance(), 10u + 6u);
    EXPECT_EQ(Text("ZNFE.Mission.Coins"), "16 coins");
    EXPECT_EQ(m_Rules->GetGameOverOutcome(), 2);
    EXPECT_EQ(Count("GameLogic.GotoFrontEnd"), 0); // the game-over scene plays first
}

TEST_F(EndOfGameTest, ASecondEndingIsIgnoredButARestartIsNot)
{
    Win(0);
    Win(1);
    Send("GameLogic.Draw");
    EXPECT_EQ(RoundsWon(0), 1u);
    EXPECT_EQ(RoundsWon(1), 0u);
    EXPECT_EQ(Int("GameOver.RoundNumber"), 1);
    EXPECT_EQ(Text("FE.WinString"), "Team0");
    EXPECT_EQ(Count("Stats.PresentAwards"), 1);

    SetInt("GameOver.AwardWon", 1);
    Send("GameLogic.RestartGame");
    EXPECT_EQ(Count("Stats.PresentAwards"), 2);
    EXPECT_EQ(Text("FE.NextMenu"), "ZNFE.WinAward");
    EXPECT_EQ(Int("GameOver.AwardWon"), 1); // kept for the restarted game
}

TEST_F(EndOfGameTest, AnAllianceOfStandingTeamsWinsUnderItsColour)
{
    struct Case
    {
        bool surrendered;
        const char* winString;
    };
    for (const Case& c : {Case{false, "Blue"}, Case{true, "Team2"}}) {
        SetInt("FCS.GameOver", 0);
        ZNGetTeamData(2)->m_AlliedGroup = 1;
        ZNGetTeamData(1)->m_Surrendered = c.surrendered;
        Win(2);
        EXPECT_EQ(Text("FE.WinString"), c.winString);
    }
    // Both allies count the round each time.
    EXPECT_EQ(RoundsWon(1), 2u);
    EXPECT_EQ(RoundsWon(2), 2u);
}

TEST_F(EndOfGameTest, AWinForATeamThatDoesNotPlayEndsTheRoundWithoutWinner)
{
    for (int32_t team : {-1, 4, 99, INT32_MIN, INT32_MAX}) {
        SetInt("FCS.GameOver", 0);
        Win(team);
        EXPECT_EQ(Text("FE.WinString"), "Nobody") << team;
        EXPECT_EQ(Text("FE.NextMenu"), "NextRound") << team;
    }
    EXPECT_EQ(Int("GameOver.RoundNumber"), 5);
    for (int32_t team = 0; team < 4; ++team)
        EXPECT_EQ(RoundsWon(team), 0u);
}

TEST_F(EndOfGameTest, PodiumCoinsFollowPositionsLocalityAndHumans)
{
    struct Case
    {
        int32_t position0, position1;
        bool local1;
        int32_t skill0;
        int32_t coins;
    };
    const Case cases[] = {
        {0, 1, true, 0, 16},  // a human team first, a computer second
        {0, 1, true, 2, 0},   // computers only
        {3, 2, true, 0, 6},   // fourth and third
        {0, 1, false, 0, 10}, // the second team plays on another machine
        {9, -1, true, 0, 0},  // positions outside the table pay nothing
    };
    for (const Case& c : cases) {
        SetInt("PodiumPosition.Team0", c.position0);
        SetInt("PodiumPosition.Team1", c.position1);
        m_Init->m_T2_IsLocal = c.local1;
        m_Init->m_T1_Skill = c.skill0;
        EXPECT_EQ(GameLogicService::PodiumCoins(), c.coins) << c.position0 << " " << c.position1;
    }
    m_Init->m_NumberOfTeams = 1000; // only the four slots are read
    m_Init->m_T1_Skill = 0;
    SetInt("PodiumPosition.Team0", 0);
    SetInt("PodiumPosition.Team1", 1);
    EXPECT_EQ(GameLogicService::PodiumCoins(), 10 + 6 + 10 + 10);
}

TEST_F(EndOfGameTest, QuickGamesPayOnceAndQuitOrDemoGoToTheMainMenu)
{
    SetText("GameOver.GameType", "Quick");
    SetInt("PodiumPosition.Team1", 1);
    Win(1);
    EXPECT_EQ(Text("FE.WinString"), "Team1");
    EXPECT_EQ(Text("FE.NextMenu"), "Completed");
    EXPECT_EQ(Balance(), 16u);
    EXPECT_EQ(Int("GameOver.RoundNumber"), 0);

    SetInt("FCS.GameOver", 0);
    GameLogicService::SetAttractModeRunning(true);
    ClearHeard();
    Send("GameLogic.Draw");
    EXPECT_EQ(Text("FE.NextMenu"), "ZNFE.MainMenu");
    EXPECT_EQ(Balance(), 16u);
    EXPECT_EQ(Count("GameLogic.GotoFrontEnd"), 1);
}

TEST_F(EndOfGameTest, TheGameOverMovieSwitchLeavesStraightForTheFrontEnd)
{
    SetInt("EFMV.GameOverMovie.Off", 1);
    Send("GameLogic.Draw");
    EXPECT_EQ(Count("GameLogic.GotoFrontEnd"), 1);
    EXPECT_EQ(m_Rules->GetGameOverOutcome(), -1);
    EXPECT_EQ(Text("FE.WinString"), "Nobody");
}

TEST(EndOfGameTemplate, OnlyTemplatesOfTheExpectedIntegersAreFilled)
{
    struct Case
    {
        const char* format;
        int count;
        const char* expected; // null: refused
    };
    const int32_t values[] = {12, 5, 7, 9};
    const Case cases[] = {
        {"%d coins", 1, "12 coins"}, {"%d:%02d / %d:%02d", 4, "12:05 / 7:09"},
        {"100%% %u", 1, "100% 12"},  {"%5i!", 1, "   12!"},
        {"plain", 0, "plain"},       {"%s%n", 1, nullptr},
        {"%d %d", 1, nullptr},       {"%d", 2, nullptr},
        {"%123456789d", 1, nullptr}, {"%ld", 1, nullptr},
        {"trailing %", 0, nullptr},
    };
    for (const Case& c : cases) {
        char out[64] = "untouched";
        const bool filled = GameLogicService::FormatWithInts(out, sizeof(out), c.format, values, size_t(c.count));
        EXPECT_EQ(filled, c.expected != nullptr) << c.format;
        EXPECT_STREQ(out, c.expected != nullptr ? c.expected : "untouched") << c.format;
    }
    char small[4];
    EXPECT_TRUE(GameLogicService::FormatWithInts(small, sizeof(small), "%d coins", values, 1));
    EXPECT_STREQ(small, "12 ");
}

int gRestarts = 0;

TEST_F(EndOfGameTest, ARestartAsksTheFlowToStartTheGameAgain)
{
    ZNSetRestartRequester([] { ++gRestarts; });
    Send("GameLogic.RestartGame");
    ZNSetRestartRequester(nullptr);
    EXPECT_EQ(gRestarts, 1);
    EXPECT_EQ(Count("GameLogic.GotoFrontEnd"), 0);
    Send("GameLogic.RestartGame"); // nothing installed: nothing to ask
    EXPECT_EQ(gRestarts, 1);
}

TEST_F(EndOfGameTest, AHostileCoinTemplateIsShownAsItStands)
{
    SetText("FETXT.EasterEgg.Coins.Template", "%s%n");
    Send("GameLogic.Draw");
    EXPECT_EQ(Text("ZNFE.Mission.Coins"), "%s%n");
}

// A finished mission: the level's unlock, the coins for the first and later completions, the
// time trophy's bonus the first time the level is beaten inside its bonus time, the menu and the
// record text.
class MissionEndTest : public EndOfGameTest
{
protected:
    void SetUp() override
    {
        EndOfGameTest::SetUp();
        SetText("GameOver.GameType", "Story");
        AddString("LevelDetailsName", "ZNFE.L.Castle");
        AddString("ZND.Level.Current", "Castle");
        AddString("ZNFE.MissionTeamName", "");
        AddString("ZND.MissionRecord", "");
        AddString("FETXT.MissionTime", "%d:%02d (record %d:%02d)");
        AddString("Lang.Mission.Success", "Success");
        AddInt("ZND.CoinsAwarded", 0);
        AddInt("ZND.CurrentTutorial", 0);
        SetInt("ElapsedRoundTime", 200000); // 3 min 20 s
        ZNFE_LevelDetails* level = AddStoredRecord<ZNFE_LevelDetails>("ZNFE.L.Castle");
        level->m_Lock = "Lock.Castle";
        level->m_BonusTime = 300;
        m_Lock = AddStoredRecord<ZNFE_UnlockableItem>("Lock.Castle");
        m_Trophy = AddStoredRecord<ZNFE_UnlockableItem>("Lock.T.Castle");
    }
    // The next game of the set.
    void Finish()
    {
        SetInt("FCS.GameOver", 0);
        Send("GameLogic.Mission.Success");
    }

    ZNFE_UnlockableItem* m_Lock = nullptr;
    ZNFE_UnlockableItem* m_Trophy = nullptr;
};

TEST_F(MissionEndTest, AFirstStoryWinInsideTheBonusTimePaysFortyThenLess)
{
    Finish();
    EXPECT_EQ(Balance(), 40u); // 20 for the first completion, 20 for the time trophy
    EXPECT_EQ(Int("ZND.CoinsAwarded"), 20);
    EXPECT_EQ(Text("ZNFE.Mission.Coins"), "40 coins");
    EXPECT_EQ(uint32_t(m_Lock->m_State), uint32_t(kUS_Unlocked));
    EXPECT_EQ(uint32_t(m_Trophy->m_State), uint32_t(kUS_Unlocked));
    EXPECT_EQ(Text("FE.NextMenu"), "ZNFE.WinMission");
    EXPECT_EQ(Text("FE.WinString"), "Success");
    EXPECT_EQ(Text("ZND.MissionRecord"), "3:20 (record 5:00)");
    Finish();
    EXPECT_EQ(Balance(), 50u); // the second completion: 10, the trophy is won already
    Finish();
    Finish();
    EXPECT_EQ(Balance(), 54u); // later completions: 2 each
}

TEST_F(MissionEndTest, TheTrophyNeedsTheBonusTimeAndOtherTypesPayNothing)
{
    SetInt("ElapsedRoundTime", 300000); // not inside 300 s
    Finish();
    EXPECT_EQ(Balance(), 20u);
    EXPECT_EQ(uint32_t(m_Trophy->m_State), uint32_t(kUS_Hidden));
    SetText("GameOver.GameType", "Multiplayer");
    Finish();
    EXPECT_EQ(Balance(), 20u);
    EXPECT_EQ(Text("FE.NextMenu"), "ZNFE.WinMission"); // no menu of its own: the last one stays
}

// The scene after a game: waiting, orbit, fade, then the front end; fireworks after a victory
// only, from the graphics generator only.
struct SceneCase
{
    int32_t outcome;
    int32_t lastGrib;
    uint32_t inputAtMs; // 0: none
    uint32_t leavesByMs;
    bool fireworks;
};

class GameOverSceneTest : public EndOfGameTest, public ::testing::WithParamInterface<SceneCase>
{
};

TEST_P(GameOverSceneTest, TheSceneRunsItsCourseAndLeavesForTheFrontEnd)
{
    const SceneCase& c = GetParam();
    SetInt("MostRecentlyActiveGrib", c.lastGrib);
    ZefPtr<GameOverLogicEntity> scene(static_cast<GameOverLogicEntity*>(GameOverLogicEntity::sClass.CreateInstance()));
    scene->SetOutcome(c.outcome);
    ASSERT_NE(m_Kernel.m_Manager->AddTask(scene.Get()), kNoTask);
    ZefLogicRandomSeed(99);
    const uint32_t start = m_Time;
    uint32_t left = 0;
    uint32_t lastCount = 0, lastFireworkAt = 0, closestGap = UINT32_MAX;
    for (uint32_t t = start + TaskManager::kTickMs; t <= start + 30000 && left == 0; t += TaskManager::kTickMs) {
        if (c.inputAtMs != 0 && t - start == c.inputAtMs)
            Send("Input.SomeInputFrom");
        Pass(t);
        if (scene->GetFireworkCount() != lastCount) {
            if (lastCount != 0)
                closestGap = std::min(closestGap, t - lastFireworkAt);
            lastCount = scene->GetFireworkCount();
            lastFireworkAt = t;
        }
        if (Count("GameLogic.GotoFrontEnd") != 0)
            left = t - start;
    }
    EXPECT_NE(left, 0u);
    EXPECT_LE(left, c.leavesByMs);
    EXPECT_GE(left + 1500, c.leavesByMs);
    EXPECT_EQ(Count("GameLogic.GotoFrontEnd"), 1);
    EXPECT_EQ(scene->GetFireworkCount() != 0, c.fireworks);
    if (lastCount > 1) {
        EXPECT_GT(closestGap, GameOverLogicEntity::kFireworkGapMs);
    }
    // The logic generator is as the test left it: peers stay in step.
    const uint32_t next = ZefLogicRandom();
    ZefLogicRandomSeed(99);
    EXPECT_EQ(next, ZefLogicRandom());
}

INSTANTIATE_TEST_SUITE_P(Outcomes, GameOverSceneTest,
                         ::testing::Values(SceneCase{2, -1, 0, 21100, true},     // victory, no Grib to watch
                                           SceneCase{2, 0, 0, 25200, true},      // victory after the wait
                                           SceneCase{0, -1, 0, 21100, false},    // a draw: no fireworks
                                           SceneCase{1, 0, 2000, 25200, false},  // input while waiting: ignored
                                           SceneCase{1, -1, 3000, 4200, false},  // input cuts the orbit short
                                           SceneCase{77, -1, 0, 21100, false})); // unknown outcome: neutral

} // namespace

// The end of a game: rounds won and the round count, the menu and text the front end shows next,
// the podium coins, a second ending ignored, and the checked coin template.
#include "tests/code/brantle/rules/RulesFixture.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/frontend/ZNFE_LevelDetails.h"
#include "code/brantle/data/frontend/ZNFE_MenuStack.h"
#include "code/brantle/data/frontend/ZNFE_UnlockableItem.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/match/TeamPersistDataContainer.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/setup/SchemeData.h"
#include "code/brantle/data/setup/StoredTeamData.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/net/lobby/GameBrowser.h"
#include "code/brantle/rules/GameLogicService.h"
#include "code/brantle/rules/GameOverLogicEntity.h"
#include "code/brantle/rules/GameOverPresentation.h"
#include "code/brantle/rules/PodiumStandings.h"
#include "engine/runtime/math/ZefRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace {

// Plays games to their end through a GameLogicService task and checks what is left for the front
// end: round counts, menu and text values, podium order, coins and the messages heard. The base
// fixture fills the data store, starts the service and offers helpers that broadcast an ending.
// FCS.GameOver is the shared gate: an ending sets it to 1 and further wins or draws are ignored
// until it is 0 again, so a test that plays several games clears it in between. Derived fixtures
// add a menu history, mission records, or fake cameras and presentation, and the scene tests run a
// GameOverLogicEntity tick by tick until it asks for the front end.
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
        // Two slots play, both on this machine. Slot 0 is left to count as a person, while slot
        // 1's non-zero skill makes it a computer; the coin sums expected below rest on this split.
        m_Init->m_NumberOfTeams = 2;
        m_Init->m_T1_IsLocal = true;
        m_Init->m_T2_IsLocal = true;
        m_Init->m_T2_Skill = 3;
        m_Scheme = AddStoredRecord<SchemeData>("GM.SchemeData");
        // With two wins needed, a team's first win ends a round and its second ends the game, so
        // most tests see both outcomes with one or two calls of Win.
        m_Scheme->m_Wins = 2;
        for (int team = 0; team < 4; ++team) {
            ZNGetTeamData(team)->m_Name = ("Team" + std::to_string(team)).c_str();
            // Each team stands in a group of its own, so a win counts for one team unless a test
            // puts two of them together.
            ZNGetTeamData(team)->m_AlliedGroup = uint8_t(team);
        }
        m_Rules = static_cast<GameLogicService*>(GameLogicService::sClass.CreateInstance());
        ASSERT_NE(m_Kernel.m_Manager->AddTask(m_Rules.Get()), kNoTask);
        // One pass runs the service before the test acts, and clearing afterwards drops what was
        // broadcast during the start, so that message counts begin at zero.
        Pass(0);
        ClearHeard();
    }
    void TearDown() override
    {
        // Attract mode is set through a static call and not on the service object, so it has to be
        // switched off here or it would carry over into the next test.
        GameLogicService::SetAttractModeRunning(false);
        // The reference is dropped while the kernel that ran the task still stands, before the
        // base class takes its own state down.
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
        // The name speaks of a bool, but the call fills an unsigned 32-bit number here, matching
        // the unsigned value that SetUp adds.
        EXPECT_EQ(ZNGetDataBool("ZNFE.Shop.Balance", &coins), S_OK);
        return coins;
    }
    uint32_t RoundsWon(int32_t team) { return ZNGetTeamPersistData(team)->GetRoundsWon(); }
    void SetGrib(int32_t grib, uint8_t team, uint16_t energy)
    {
        // The Grib becomes active with this call, so its energy counts for its team; a test that
        // wants an inactive one has to clear m_Active afterwards.
        GribDataContainer* data = ZNGetGribData(grib);
        ASSERT_NE(data, nullptr);
        data->m_Active = true;
        data->m_TeamIndex = team;
        data->m_Energy = energy;
    }

    ZefPtr<GameLogicService> m_Rules;
    GameInitData* m_Init = nullptr;
    SchemeData* m_Scheme = nullptr;
};

// Follows one team through both kinds of ending. The first win leads to the next-round menu and
// pays nothing; the second reaches the scheme's two wins, fills the match statistics, leads to the
// completed menu and pays the podium coins.
TEST_F(EndOfGameTest, TwoWinsEndTheRoundThenTheGameWithPodiumCoins)
{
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
    // No Grib is active, so all totals are equal and the slots stand in their own order: slot 0, a
    // person, earns 10 for first place and slot 1, the computer, 6 for second.
    EXPECT_EQ(Balance(), 10u + 6u);
    EXPECT_EQ(Text("ZNFE.Mission.Coins"), "16 coins");
    // 2 is the outcome that the scene cases further down play as a victory.
    EXPECT_EQ(m_Rules->GetGameOverOutcome(), 2);
    EXPECT_EQ(Count("GameLogic.GotoFrontEnd"), 0); // the game-over scene plays first
}

// The win of team 1 and the draw arrive while FCS.GameOver is still 1, so neither may change the
// counts or the text. RestartGame passes that gate: the awards are presented a second time
// although the flag was not cleared.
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

// Teams 1 and 2 share allied group 1. While both stand, the win goes under the group's colour
// text; once team 1 has surrendered, team 2 is the one ally left standing and its own name is
// shown.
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

// Covers the slots next to the valid range 0 to 3 and both ends of the integer range, since the
// team number comes straight out of the message. Such a win is treated like a round nobody won:
// the round counter rises, but no team is credited.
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

// Places pay 10, 6, 4 and 2 coins from first to fourth. A place pays when its slot plays and is
// local, and computers earn coins too as long as a person plays here; with computers alone the sum
// is 0.
TEST_F(EndOfGameTest, PodiumCoinsFollowPlacesLocalityAndHumans)
{
    // Each podium value names the team slot standing at that place.
    struct Case
    {
        const char* name;
        // Indexed by place, with the team slot as the value: {1, 0, 2, 3} means slot 1 came first
        // and slot 0 second.
        int32_t slotAt[4];
        bool local1;
        // Skill of slot 0: 0 makes it a person, another value a computer. Slot 1 stays a computer
        // in all the cases, so 2 here leaves no person in the game.
        int32_t skill0;
        int32_t coins;
    };
    // Only slots 0 and 1 play in these cases. With {2, 3, 1, 0} the first two places therefore pay
    // nothing, slot 1 gets 4 for third and slot 0 gets 2 for fourth. With slot 1 on another
    // machine its first place is not paid, which leaves slot 0's 6.
    const Case cases[] = {
        {"human first, computer second", {0, 1, 2, 3}, true, 0, 16},
        {"computer first, human second", {1, 0, 2, 3}, true, 0, 16},
        {"computers only", {0, 1, 2, 3}, true, 2, 0},
        {"fourth and third", {2, 3, 1, 0}, true, 0, 2 + 4},
        {"second team on another machine", {1, 0, 2, 3}, false, 0, 6},
        {"values naming no slot", {9, -1, 4, 7}, true, 0, 0},
        {"a slot named twice counts its first place", {3, 1, 1, 0}, true, 0, 2 + 6},
    };
    for (const Case& c : cases) {
        for (int place = 0; place < 4; ++place)
            SetInt(("PodiumPosition.Team" + std::to_string(place)).c_str(), c.slotAt[place]);
        m_Init->m_T2_IsLocal = c.local1;
        m_Init->m_T1_Skill = c.skill0;
        EXPECT_EQ(GameLogicService::PodiumCoins(), c.coins) << c.name;
    }
    // A team count far beyond the slots must not lead to reads past the fourth one; the sum stays
    // at the four places' 10 + 6 + 4 + 2.
    m_Init->m_NumberOfTeams = 1000; // only the four slots are read
    m_Init->m_T1_Skill = 0;
    m_Init->m_T2_IsLocal = true;
    for (int place = 0; place < 4; ++place)
        SetInt(("PodiumPosition.Team" + std::to_string(place)).c_str(), place);
    EXPECT_EQ(GameLogicService::PodiumCoins(), 10 + 6 + 4 + 2);
}

// Here the podium values are worked out by the ending itself and not set by the test, which shows
// that the order is settled before the coins are counted from it.
TEST_F(EndOfGameTest, TheEndOfTheGameStandsTheTeamsByEnergyBeforePaying)
{
    // Slot 1 (a computer) has more energy left than slot 0 (the people): 6 + 10.
    SetGrib(0, 0, 30);
    SetGrib(1, 1, 80);
    SetGrib(2, 0, 40);  // 70 for slot 0
    SetGrib(3, 3, 500); // not active
    // SetGrib made it active. Without this line its 500 would put slot 3 first.
    ZNGetGribData(3)->m_Active = false;
    // A quick game is over after a single win, so one ending is enough to reach the payment.
    SetText("GameOver.GameType", "Quick");
    Win(1);
    EXPECT_EQ(Int("PodiumPosition.Team0"), 1);
    EXPECT_EQ(Int("PodiumPosition.Team1"), 0);
    EXPECT_EQ(Int("PodiumPosition.Team2"), 2); // equal totals keep the lower slot first
    EXPECT_EQ(Int("PodiumPosition.Team3"), 3);
    EXPECT_EQ(Balance(), 16u);
}

// Checks the two steps behind the podium on their own: TeamTotals gives each slot a number, and
// OrderOfStanding sorts the slots by it, highest first, with the lower slot first when two are
// equal.
TEST_F(EndOfGameTest, StandingsSurrenderAndDestructionCounters)
{
    struct Case
    {
        const char* name;
        bool surrender0;
        const char* subGame;
        int32_t counter0, counter1;
        // The slots in the order they should stand, first place at index 0.
        int32_t order[4];
    };
    // In a Destruction game the counters replace the energy of 90 against 50. The limits show up
    // as ties: 100 and 250 both total 100, and -5 and 0 both total 1, so slot 0 stays ahead in
    // each pair.
    const Case cases[] = {
        {"by energy", false, "", 0, 0, {0, 1, 2, 3}},
        {"a surrendered team totals nothing", true, "", 0, 0, {1, 0, 2, 3}},
        {"destruction counters", false, "Destruction", 5, 7, {1, 0, 2, 3}},
        {"a counter above 100 counts 100", false, "Destruction", 100, 250, {0, 1, 2, 3}},
        {"a counter below 0 counts 1", false, "Destruction", -5, 0, {0, 1, 2, 3}},
        {"a counter of 0 counts 1, 99 counts 100", false, "Destruction", 0, 99, {1, 0, 2, 3}},
    };
    // These three values are not part of the common set-up, so they are added before the cases set
    // them.
    AddString("GameOver.SubGameType", "");
    AddInt("HUD.Counter.Team00", 0);
    AddInt("HUD.Counter.Team01", 0);
    SetGrib(0, 0, 90);
    SetGrib(1, 1, 50);
    for (const Case& c : cases) {
        ZNGetTeamData(0)->m_Surrendered = c.surrender0;
        SetText("GameOver.SubGameType", c.subGame);
        SetInt("HUD.Counter.Team00", c.counter0);
        SetInt("HUD.Counter.Team01", c.counter1);
        int32_t totals[4];
        int32_t order[4];
        PodiumStandings::TeamTotals(totals);
        PodiumStandings::OrderOfStanding(totals, order);
        for (int place = 0; place < 4; ++place)
            EXPECT_EQ(order[place], c.order[place]) << c.name << " place " << place;
    }
    ZNGetTeamData(0)->m_Surrendered = false;
    SetText("GameOver.SubGameType", "Destruction");
    // Slot 1's counter still holds 99 from the last case, which is why its total is expected to be
    // 100 below.
    SetInt("HUD.Counter.Team00", 0);
    int32_t totals[4];
    PodiumStandings::TeamTotals(totals);
    EXPECT_EQ(totals[0], 1);
    EXPECT_EQ(totals[1], 100);
    EXPECT_EQ(totals[2], 0); // no active Grib: no line
}

// A replayed network round leaves for the network pre-round screen, where the reason the
// network service queued is shown, and goes back to the front end without counting a round.
TEST_F(EndOfGameTest, AReplayedRoundGoesToThePreRoundScreenWithTheReasonShown)
{
    // The common set-up does not add this value, so the test adds it before the service has to
    // switch it on.
    AddInt("FE.ShowQueuedErrors", 0);
    Send("GameLogic.ReplayRound");
    EXPECT_EQ(Text("FE.NextMenu"), "ZNNET.PreRound");
    EXPECT_EQ(Int("FE.ShowQueuedErrors"), 1);
    // The front end is asked for during the message itself; no game-over scene is waited for.
    EXPECT_EQ(Count("GameLogic.GotoFrontEnd"), 1);
    EXPECT_EQ(Int("GameOver.RoundNumber"), 0);
}

// A quick game is finished by one win and does not touch the round counter. The demo run in
// attract mode then ends without a payment and without a scene, straight to the main menu.
TEST_F(EndOfGameTest, QuickGamesPayOnceAndQuitOrDemoGoToTheMainMenu)
{
    SetText("GameOver.GameType", "Quick");
    Win(1);
    EXPECT_EQ(Text("FE.WinString"), "Team1");
    EXPECT_EQ(Text("FE.NextMenu"), "Completed");
    // Team 1 won, but the podium goes by energy: with no active Grib the totals tie and slot 0
    // stands first, giving 10 + 6.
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

// With the movie switched off the service asks for the front end itself and the outcome still
// reads -1, so no scene is left to ask a second time. The text for the front end is filled in all
// the same.
TEST_F(EndOfGameTest, TheGameOverMovieSwitchLeavesStraightForTheFrontEnd)
{
    SetInt("EFMV.GameOverMovie.Off", 1);
    Send("GameLogic.Draw");
    EXPECT_EQ(Count("GameLogic.GotoFrontEnd"), 1);
    EXPECT_EQ(m_Rules->GetGameOverOutcome(), -1);
    EXPECT_EQ(Text("FE.WinString"), "Nobody");
}

// A game browser of a network game that writes down what it is told.
class RecordingBrowser : public GameBrowser
{
public:
    void OnMatchWon(int32_t team) override { m_Heard.push_back("match " + std::to_string(team)); }
    void OnRoundWon(int32_t team) override { m_Heard.push_back("round " + std::to_string(team)); }
    void OnRoundDrawn() override { m_Heard.push_back("draw"); }
    void OnGameQuit() override { m_Heard.push_back("quit"); }
    bool IsDisconnectedPlayer(const char*) override { return false; }
    std::vector<std::string> m_Heard;
};

// Adds a menu history, a game scope and the story mode's menu, so that tests can check where the
// player lands after a game and not just the name of the next menu.
class EndOfGameMenusTest : public EndOfGameTest
{
protected:
    void SetUp() override
    {
        EndOfGameTest::SetUp();
        AddInt("Game.Scope", kGameScopeLocal);
        AddString("GameOver.StoryMenu", "StoryMenu");
        ZNSetMenuHistory(&m_History);
    }
    void TearDown() override
    {
        // The history is a member of the fixture, so the global pointer to it is cleared before
        // the fixture goes.
        ZNSetMenuHistory(nullptr);
        // The options are global and outlive the test. Menu names or launch flags left in them
        // would change where later games end.
        AppData* options = GetAppData();
        options->GameOverMenuName = "";
        options->StartMenuName = "";
        options->AutoHost = false;
        options->AutoJoin = false;
        EndOfGameTest::TearDown();
    }
    // The flow starts a game from the menu on top of the history: marked, then an empty entry.
    void StartFrom(const char* menu)
    {
        m_History.Clear();
        ASSERT_EQ(m_History.Push("ZNFE.MainMenu"), S_OK);
        ASSERT_EQ(m_History.Push(menu), S_OK);
        // The mark is set at depth 2, under the empty entry that stands for the running game. An
        // ending takes that entry away and puts the chosen menu in its place.
        m_History.MarkDepth();
        ASSERT_EQ(m_History.Push(""), S_OK);
        // Opens the gate for the next ending, and the messages of the previous game are dropped so
        // that counts apply to this game alone.
        SetInt("FCS.GameOver", 0);
        ClearHeard();
    }
    std::vector<std::string> History()
    {
        // Reading the names means popping them, so a copy is emptied and the real history stays as
        // it was.
        ZNFE_MenuStack copy = m_History;
        std::vector<std::string> names;
        std::string name;
        while (ZefSucceeded(copy.Pop(&name)))
            names.insert(names.begin(), name);
        return names;
    }
    using Names = std::vector<std::string>;
    ZNFE_MenuStack m_History;
};

TEST_F(EndOfGameMenusTest, TheChosenMenuReplacesTheGameOnTheHistoryAndIsMarked)
{
    StartFrom("ZNFE.Multi");
    Win(0);
    EXPECT_EQ(History(), (Names{"ZNFE.MainMenu", "ZNFE.Multi", "NextRound"}));
    // The mark equals the new depth, so it moves from 2 to 3 together with the added menu, and to
    // 4 when an award menu follows.
    EXPECT_EQ(m_History.GetMark(), 3u);

    // An award goes on top of the chosen menu, marked too.
    StartFrom("ZNFE.Multi");
    SetInt("GameOver.AwardWon", 1);
    // This is team 0's second win, so the chosen menu is the one for a completed game.
    Win(0);
    EXPECT_EQ(History(), (Names{"ZNFE.MainMenu", "ZNFE.Multi", "Completed", "ZNFE.WinAward"}));
    EXPECT_EQ(m_History.GetMark(), 4u);
    EXPECT_EQ(Text("FE.NextMenu"), "ZNFE.WinAward");

    // A restart chooses no menu: the history only loses the game's entry.
    StartFrom("ZNFE.Multi");
    Send("GameLogic.RestartGame");
    EXPECT_EQ(History(), (Names{"ZNFE.MainMenu", "ZNFE.Multi"}));
}

// The named game-over menu needs both conditions: a game started from the developer menu, and a
// name in the options. If either is missing, the usual next-round menu is chosen.
TEST_F(EndOfGameMenusTest, AGameFromADeveloperMenuReturnsToTheGameOverMenuWhenOneIsNamed)
{
    struct Case
    {
        const char* startedFrom;
        const char* gameOverMenu;
        const char* next;
    };
    const Case cases[] = {
        {"DEV.Levels", "DEV.GameOver", "DEV.GameOver"},
        {"DEV.Levels", "", "NextRound"},
        {"ZNFE.Multi", "DEV.GameOver", "NextRound"},
    };
    for (const Case& c : cases) {
        GetAppData()->GameOverMenuName = c.gameOverMenu;
        StartFrom(c.startedFrom);
        SetInt("FCS.GameOver", 0);
        // The rounds go back to 0 so that each case sees a first win. Otherwise the second case
        // would complete the game and show another menu.
        for (int32_t team = 0; team < 4; ++team)
            ZNGetTeamPersistData(team)->SetRoundsWon(0);
        Win(1);
        EXPECT_EQ(Text("FE.NextMenu"), c.next) << c.startedFrom << " " << c.gameOverMenu;
        EXPECT_EQ(History().back(), c.next);
    }
}

// Without a start menu in the options, quitting falls back to the main menu. A story game goes to
// the story menu even when a start menu is named.
TEST_F(EndOfGameMenusTest, QuittingGoesToTheStartMenuOrTheModesOwnMenu)
{
    struct Case
    {
        const char* gameType;
        const char* startMenu;
        const char* next;
    };
    const Case cases[] = {
        {"Multiplayer", "", "ZNFE.MainMenu"},
        {"Multiplayer", "Custom.Start", "Custom.Start"},
        {"Story", "Custom.Start", "StoryMenu"},
    };
    for (const Case& c : cases) {
        SetText("GameOver.GameType", c.gameType);
        GetAppData()->StartMenuName = c.startMenu;
        StartFrom("ZNFE.Multi");
        Send("GameLogic.QuitGame");
        EXPECT_EQ(Text("FE.NextMenu"), c.next) << c.gameType << " " << c.startMenu;
        EXPECT_EQ(Text("FE.WinString"), "Ended");
        EXPECT_EQ(Count("GameLogic.GotoFrontEnd"), 1);
    }
}

// The browser must hear one report for each ending, and a win that completes the match is told as
// a match and not also as a round.
TEST_F(EndOfGameMenusTest, ANetworkGameTellsItsBrowserHowItEnded)
{
    // No call installs the browser: being constructed is enough for the game to report to it.
    RecordingBrowser browser;
    // A local game tells no browser.
    StartFrom("ZNFE.Multi");
    Win(0);
    EXPECT_TRUE(browser.m_Heard.empty());

    SetInt("Game.Scope", kGameScopeLan);
    StartFrom("ZNFE.Multi");
    // Team 0 already has one round from the local game above, so this win is its second and
    // reaches the scheme's two wins.
    Win(0); // the second round won: the match
    StartFrom("ZNFE.Multi");
    // Back to 0, so that the next win is reported as a round again.
    ZNGetTeamPersistData(0)->SetRoundsWon(0);
    Win(0);
    StartFrom("ZNFE.Multi");
    Send("GameLogic.Draw");
    StartFrom("ZNFE.Multi");
    Send("GameLogic.QuitGame");
    EXPECT_EQ(browser.m_Heard, (Names{"match 0", "round 0", "draw", "quit"}));
    EXPECT_EQ(Text("FE.NextMenu"), "Completed"); // a network game quits to its results
    EXPECT_EQ(Count("GameLogic.GotoFrontEnd"), 1);
    EXPECT_EQ(Count("FCS.QuitApp"), 0);
}

// Quitting ends the whole program when the game is on the internet and was hosted or joined
// automatically. With no launch flag, or on a local network, it returns to the front end; each
// case expects exactly one of the two messages.
TEST_F(EndOfGameMenusTest, AGameLaunchedByTheArcadeQuitsTheProgram)
{
    struct Case
    {
        int32_t scope;
        bool host, join;
        bool quitsApp;
    };
    const Case cases[] = {
        {kGameScopeInternet, true, false, true},
        {kGameScopeInternet, false, true, true},
        {kGameScopeInternet, false, false, false},
        {kGameScopeLan, true, false, false},
    };
    for (const Case& c : cases) {
        SetInt("Game.Scope", c.scope);
        GetAppData()->AutoHost = c.host;
        GetAppData()->AutoJoin = c.join;
        StartFrom("ZNFE.Multi");
        Send("GameLogic.QuitGame");
        EXPECT_EQ(Count("FCS.QuitApp"), c.quitsApp ? 1 : 0) << c.scope << c.host << c.join;
        EXPECT_EQ(Count("GameLogic.GotoFrontEnd"), c.quitsApp ? 0 : 1) << c.scope << c.host << c.join;
    }
}

// The checked formatter accepts a text only if its conversions are plain integers and their number
// equals the number of values given. A refused text returns false and leaves the output buffer as
// it was.
TEST(EndOfGameTemplate, OnlyTemplatesOfTheExpectedIntegersAreFilled)
{
    struct Case
    {
        const char* format;
        int count;
        const char* expected; // null: refused
    };
    const int32_t values[] = {12, 5, 7, 9};
    // "%%" uses up no value, so "100%% %u" needs one. Refused are string and %n conversions, a
    // count too small or too large for the values, an overlong width, a length modifier such as in
    // "%ld", and a lone % at the end.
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
    // A result too long for the buffer is cut and still counts as filled: of "12 coins" three
    // characters fit beside the terminating zero.
    EXPECT_TRUE(GameLogicService::FormatWithInts(small, sizeof(small), "%d coins", values, 1));
    EXPECT_STREQ(small, "12 ");
}

// Kept outside the test because the requester is a lambda without captures, which can reach a
// namespace variable but not a local one.
int gRestarts = 0;

TEST_F(EndOfGameTest, ARestartAsksTheFlowToStartTheGameAgain)
{
    ZNSetRestartRequester([] { ++gRestarts; });
    Send("GameLogic.RestartGame");
    ZNSetRestartRequester(nullptr);
    EXPECT_EQ(gRestarts, 1);
    // A restart stays in the game: the flow is asked to start again and the front end is not
    // called.
    EXPECT_EQ(Count("GameLogic.GotoFrontEnd"), 0);
    Send("GameLogic.RestartGame"); // nothing installed: nothing to ask
    EXPECT_EQ(gRestarts, 1);
}

TEST_F(EndOfGameTest, AHostileCoinTemplateIsShownAsItStands)
{
    // The formatter refuses this template, so the ending must copy it as plain text and never use
    // it as a format.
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
        // The round time is in milliseconds while the level's bonus time is in seconds: 200000 is
        // 200 s, well inside 300 s.
        SetInt("ElapsedRoundTime", 200000); // 3 min 20 s
        ZNFE_LevelDetails* level = AddStoredRecord<ZNFE_LevelDetails>("ZNFE.L.Castle");
        level->m_Lock = "Lock.Castle";
        level->m_BonusTime = 300;
        // The level record names this lock through m_Lock. The trophy below is named by no field
        // set here; its record name carries the level's name, Castle.
        m_Lock = AddStoredRecord<ZNFE_UnlockableItem>("Lock.Castle");
        m_Trophy = AddStoredRecord<ZNFE_UnlockableItem>("Lock.T.Castle");
    }
    // The next game of the set.
    void Finish()
    {
        // Lets one test finish the mission several times, since the success message is an ending
        // like the others and needs the gate open.
        SetInt("FCS.GameOver", 0);
        Send("GameLogic.Mission.Success");
    }

    ZNFE_UnlockableItem* m_Lock = nullptr;
    ZNFE_UnlockableItem* m_Trophy = nullptr;
};

// Follows the balance over four completions: 20 + 20 for the trophy makes 40, then 10 makes 50,
// then 2 + 2 makes 54.
TEST_F(MissionEndTest, AFirstStoryWinInsideTheBonusTimePaysFortyThenLess)
{
    Finish();
    EXPECT_EQ(Balance(), 40u); // 20 for the first completion, 20 for the time trophy
    // This value holds the completion coins alone, whereas the text shown to the player includes
    // the trophy's 20.
    EXPECT_EQ(Int("ZND.CoinsAwarded"), 20);
    EXPECT_EQ(Text("ZNFE.Mission.Coins"), "40 coins");
    EXPECT_EQ(uint32_t(m_Lock->m_State), uint32_t(kUS_Unlocked));
    EXPECT_EQ(uint32_t(m_Trophy->m_State), uint32_t(kUS_Unlocked));
    EXPECT_EQ(Text("FE.NextMenu"), "ZNFE.WinMission");
    EXPECT_EQ(Text("FE.WinString"), "Success");
    // The 200 s played are shown as 3:20. With no mission service installed, the record shown is
    // the level's bonus time, 300 s or 5:00.
    EXPECT_EQ(Text("ZND.MissionRecord"), "3:20 (record 5:00)");
    Finish();
    EXPECT_EQ(Balance(), 50u); // the second completion: 10, the trophy is won already
    Finish();
    Finish();
    EXPECT_EQ(Balance(), 54u); // later completions: 2 each
}

TEST_F(MissionEndTest, TheTrophyNeedsTheBonusTimeAndOtherTypesPayNothing)
{
    // Exactly the bonus time, 300 s: the limit itself does not win the trophy, which stays hidden,
    // and only the 20 coins for the first completion are paid.
    SetInt("ElapsedRoundTime", 300000); // not inside 300 s
    Finish();
    EXPECT_EQ(Balance(), 20u);
    EXPECT_EQ(uint32_t(m_Trophy->m_State), uint32_t(kUS_Hidden));
    SetText("GameOver.GameType", "Multiplayer");
    Finish();
    EXPECT_EQ(Balance(), 20u);
    EXPECT_EQ(Text("FE.NextMenu"), "ZNFE.WinMission"); // no menu of its own: the last one stays
}

// The mission service as the end of a game reports to it.
class FakeMissionProgress : public ZNMissionProgress
{
public:
    uint32_t MissionCompleted() override
    {
        m_Heard.push_back("mission");
        // Read as the number of story missions still open; 0 tells the rules that the story is
        // finished.
        return m_StoryLeft;
    }
    void TutorialCompleted() override { m_Heard.push_back("tutorial"); }
    bool ChallengeCompleted() override
    {
        m_Heard.push_back("challenge");
        return true;
    }
    uint32_t GetCurrentChallengeRecord() override
    {
        m_Heard.push_back("record");
        // In seconds: 125 appears as 2:05 in the record text.
        return 125;
    }
    uint32_t m_StoryLeft = 1;
    std::vector<std::string> m_Heard;
};

// Installs a mission service and ends story, tutorial and challenge games in turn. The final
// comparison of the calls checks both that each type reaches its own method and the order in which
// the service is asked.
TEST_F(MissionEndTest, TheMissionServiceHearsTheWinsAndTellsTheLastMissionAndTheRecord)
{
    FakeMissionProgress progress;
    ZNSetMissionProgress(&progress);
    TeamDataColective* barracks = AddStoredRecord<TeamDataColective>("DATA.TeamBarracks");
    ZefPtr<StoredTeamData> team(static_cast<StoredTeamData*>(StoredTeamData::sClass.CreateInstance()));
    team->m_TeamName = "Heroes";
    ASSERT_EQ(barracks->m_Teams.Append(team.Get()), S_OK);
    // The rules find the stored team through this name, which has to match the entry in the
    // barracks for it to be marked as having finished the story.
    SetText("ZNFE.MissionTeamName", "Heroes");
    Finish();
    EXPECT_EQ(Text("FE.NextMenu"), "ZNFE.WinMission");
    progress.m_StoryLeft = 0; // the last mission of the story
    Finish();
    EXPECT_EQ(Text("FE.NextMenu"), "ZNFE.WinAllMissions");
    EXPECT_TRUE(team->m_AllMissionsDone);

    SetText("GameOver.GameType", "Tutorial");
    SetInt("FCS.GameOver", 0);
    Send("GameLogic.Tutorial.Success");
    SetText("GameOver.GameType", "Challenge");
    AddString("GameOver.ChallengeSuccessMenu", "ChallengeWon");
    SetInt("FCS.GameOver", 0);
    Send("GameLogic.Challenge.Success");
    EXPECT_EQ(Text("FE.NextMenu"), "ChallengeWon");
    EXPECT_EQ(Text("ZND.MissionRecord"), "3:20 (record 2:05)");
    // The record is read before the win may replace it.
    EXPECT_EQ(progress.m_Heard, (std::vector<std::string>{"mission", "mission", "tutorial", "record", "challenge"}));
    // The fake is a local object, so the global pointer to it is taken back before it goes out of
    // scope.
    ZNSetMissionProgress(nullptr);
}

// The scene after a game: waiting, orbit, fade, then the front end; fireworks after a victory
// only, from the graphics generator only.
struct SceneCase
{
    int32_t outcome;
    int32_t lastGrib;
    // Compared for equality with the time of a pass, so a value other than 0 has to fall exactly
    // on a tick or the input is never sent.
    uint32_t inputAtMs; // 0: none
    // The latest time allowed; the scene must also not leave more than 1500 ms earlier, so both a
    // scene that hangs and one that is cut short are noticed.
    uint32_t leavesByMs;
    bool fireworks;
};

// Joins the end-of-game set-up with the table of scene cases, so each row runs as a test of its
// own.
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
    // A known seed lets the end of the test tell whether the scene drew from the logic generator.
    ZefLogicRandomSeed(99);
    const uint32_t start = m_Time;
    uint32_t left = 0;
    uint32_t lastCount = 0, lastFireworkAt = 0, closestGap = UINT32_MAX;
    // Runs tick by tick until the scene asks for the front end, for at most 30 s of game time; if
    // it never does, left stays 0 and the first check fails.
    for (uint32_t t = start + TaskManager::kTickMs; t <= start + 30000 && left == 0; t += TaskManager::kTickMs) {
        if (c.inputAtMs != 0 && t - start == c.inputAtMs)
            Send("Input.SomeInputFrom");
        Pass(t);
        if (scene->GetFireworkCount() != lastCount) {
            // A gap needs two fireworks, so the first one only sets the starting time.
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

// The rows with a last Grib leave about 4 s later than those with -1, which is the wait before the
// orbit. Input at 2000 ms falls into that wait and changes nothing; input at 3000 ms during the
// orbit brings the end forward to 4200 ms at the latest.
INSTANTIATE_TEST_SUITE_P(Outcomes, GameOverSceneTest,
                         ::testing::Values(SceneCase{2, -1, 0, 21100, true},     // victory, no Grib to watch
                                           SceneCase{2, 0, 0, 25200, true},      // victory after the wait
                                           SceneCase{0, -1, 0, 21100, false},    // a draw: no fireworks
                                           SceneCase{1, 0, 2000, 25200, false},  // input while waiting: ignored
                                           SceneCase{1, -1, 3000, 4200, false},  // input cuts the orbit short
                                           SceneCase{77, -1, 0, 21100, false})); // unknown outcome: neutral

// A presentation that writes down what the scene asks of it.
class RecordingPresentation : public GameOverPresentation
{
public:
    BaseTask* GetPresentationTask() override { return nullptr; }
    void StartVictory() override { ++m_Victories; }
    void ShowFirework(const XVector3&, uint32_t effect) override
    {
        ++m_Fireworks;
        // Keeps the largest effect number seen, so one check at the end covers the range of all
        // the fireworks.
        m_HighestEffect = std::max(m_HighestEffect, effect);
    }
    void FadeCheer(float remaining) override { m_Fades.push_back(remaining); }
    int m_Victories = 0;
    uint32_t m_Fireworks = 0;
    uint32_t m_HighestEffect = 0;
    std::vector<float> m_Fades;
};

// The hook is a lambda without captures, so it finds the fixture's presentation through this
// pointer, which SetUp sets and TearDown clears.
RecordingPresentation* gRecordingPresentation = nullptr;

// Puts a recording presentation and a fake camera director under the scene, so that tests can
// check what it asks of them without drawing anything.
class GameOverViewsTest : public EndOfGameTest
{
protected:
    void SetUp() override
    {
        EndOfGameTest::SetUp();
        // The hooks are global; the ones in place are saved here and put back by TearDown, so
        // other tests keep their own presentation.
        m_SavedHooks = GetGameOverPresentationHooks();
        gRecordingPresentation = &m_Presentation;
        SetGameOverPresentationHooks({[](LogicEntity*) -> GameOverPresentation* { return gRecordingPresentation; }});
        ZNSetCameraDirector(&m_Cameras);
    }
    void TearDown() override
    {
        SetGameOverPresentationHooks(m_SavedHooks);
        gRecordingPresentation = nullptr;
        EndOfGameTest::TearDown();
    }
    // Runs a scene of that outcome until it leaves (at most 30 s).
    void Play(int32_t outcome, int32_t lastGrib)
    {
        SetInt("MostRecentlyActiveGrib", lastGrib);
        ZefPtr<GameOverLogicEntity> scene(
            static_cast<GameOverLogicEntity*>(GameOverLogicEntity::sClass.CreateInstance()));
        scene->SetOutcome(outcome);
        ASSERT_NE(m_Kernel.m_Manager->AddTask(scene.Get()), kNoTask);
        const uint32_t start = m_Time;
        // The loop stops at the first request for the front end, so a test that plays several
        // scenes must clear the heard messages in between; an old request would end the next scene
        // before its first tick.
        for (uint32_t t = start + TaskManager::kTickMs; t <= start + 30000 && Count("GameLogic.GotoFrontEnd") == 0;
             t += TaskManager::kTickMs)
            Pass(t);
        EXPECT_EQ(Count("GameLogic.GotoFrontEnd"), 1);
        // Both counts start at zero for a fresh scene and presentation, so each firework the scene
        // counts must have been shown exactly once.
        EXPECT_EQ(m_Presentation.m_Fireworks, scene->GetFireworkCount());
    }
    void Activate(int32_t grib) { ZNGetGribData(grib)->m_Active = true; }

    GameOverPresentationHooks m_SavedHooks;
    RecordingPresentation m_Presentation;
    FakeCameraDirector m_Cameras;
};

// The calls must come in this order: follow a Grib if there is one to follow, stop following, then
// set the orbit view. A last Grib that is gone or out of range is replaced by the lowest active
// slot, while -1 skips the following even though Grib 3 stands.
TEST_F(GameOverViewsTest, TheCameraFollowsTheLastActiveGribThenOrbits)
{
    struct Case
    {
        const char* name;
        int32_t lastGrib;
        int32_t active; // -1: none
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"no Grib was active last: orbit at once", -1, 3, {"stop", "set Orbit"}},
        {"the last Grib still stands", 3, 3, {"track 3", "stop", "set Orbit"}},
        {"the last Grib is gone: the first standing one", 7, 2, {"track 2", "stop", "set Orbit"}},
        {"a slot outside the Gribs: the first standing one", 99, 5, {"track 5", "stop", "set Orbit"}},
        {"nobody stands: the camera stays", 4, -1, {"stop", "set Orbit"}},
    };
    for (const Case& c : cases) {
        // The Gribs stay active from one case to the next, so all are switched off first;
        // otherwise the first standing one could belong to an earlier case.
        for (int32_t grib = 0; grib < kGribSlotCount; ++grib)
            ZNGetGribData(grib)->m_Active = false;
        if (c.active != -1)
            Activate(c.active);
        m_Cameras.m_Calls.clear();
        ClearHeard();
        Play(GameOverLogicEntity::kOutcomeNeutral, c.lastGrib);
        EXPECT_EQ(m_Cameras.m_Calls, c.calls) << c.name;
    }
}

TEST_F(GameOverViewsTest, OnlyAVictoryCheersShowsFireworksAndFadesTheCheer)
{
    Play(GameOverLogicEntity::kOutcomeVictory, -1);
    EXPECT_EQ(m_Presentation.m_Victories, 1);
    EXPECT_GT(m_Presentation.m_Fireworks, 0u);
    // The effects are numbered from 0, so the allowed ones are 0 to 4.
    EXPECT_LT(m_Presentation.m_HighestEffect, 5u);
    ASSERT_FALSE(m_Presentation.m_Fades.empty());
    // The cheer fades over 1000 ms and the first step comes after 20 ms, leaving 0.98; the last
    // step must reach exactly silence.
    EXPECT_FLOAT_EQ(m_Presentation.m_Fades.front(), 1.0f - 20.0f / 1000.0f);
    EXPECT_FLOAT_EQ(m_Presentation.m_Fades.back(), 0.0f);
    // Sorted when read backwards means that the volume never rises from one step to the next.
    EXPECT_TRUE(std::is_sorted(m_Presentation.m_Fades.rbegin(), m_Presentation.m_Fades.rend()));

    for (int32_t outcome : {GameOverLogicEntity::kOutcomeNeutral, GameOverLogicEntity::kOutcomeFailure}) {
        // Assigning a fresh object clears the records but keeps the address, so the pointer used
        // by the hook stays valid.
        m_Presentation = RecordingPresentation();
        ClearHeard();
        Play(outcome, -1);
        EXPECT_EQ(m_Presentation.m_Victories, 0) << outcome;
        EXPECT_EQ(m_Presentation.m_Fireworks, 0u) << outcome;
        EXPECT_TRUE(m_Presentation.m_Fades.empty()) << outcome;
    }
}

} // namespace

// The summaries of a round and a match: a team's figures, favourite weapon and accuracy from the
// turn records, the six rows of each team's list, the accolades' rows of the round list, and
// the lists emptied for a new game. The collector makes them when asked to populate.
#include "tests/code/brantle/rules/RulesFixture.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/stats/ShotStatsCollective.h"
#include "code/brantle/data/stats/StoredStatsCollective.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "code/brantle/rules/MatchStatsSummaryLogicEntity.h"
#include "code/brantle/rules/PersistStatsStorage.h"
#include "code/brantle/rules/RoundStatsSummaryLogicEntity.h"
#include "code/brantle/rules/ShotStatsStorage.h"
#include "code/brantle/rules/StatsCollectorService.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds a small two-team match in the data store and checks what the summary entities make of it:
// the figures of a team and the text and colours written into the menu lists. SetUp adds the
// records and lists first, then creates the storages under the same record names and hands them to
// the summary entity. A test writes figures through m_Stats and turns through Turn, asks for a
// summary, and reads the lists back with Cell. Cells start out as "old", so one that was left
// alone can be told from one that was emptied.
class SummariesTest : public RulesFixture
{
protected:
    void SetUp() override
    {
        RulesFixture::SetUp();
        AddRecord<StoredStatsCollective>("MatchStats");
        m_ShotRecords = AddStoredRecord<ShotStatsCollective>("MatchShots");
        m_Init = AddStoredRecord<GameInitData>("GM.GameInitData");
        m_Init->m_NumberOfTeams = 2;
        m_Init->m_T1_Name = "Reds";
        m_Init->m_T2_Name = "Blues";
        m_Init->m_T2_AlliedGroup = 1;
        // Each string's text is its own key, so a label found in a list shows which key was looked
        // up for it.
        for (const char* text : {"FETXT.Team", "Stat.Match.Damage", "Stat.Match.Kills", "Stat.Match.Accuracy",
                                 "Stat.Match.Weapon", "Stat.Match.ElapsedTime"})
            AddString(text, text);
        AddString("Text.kWeaponShotgun", "Shotgun");
        // Seconds: 125 is 2 x 60 + 5, which the last row of a team's list shows as "2m, 5s".
        AddUnsigned("ElapsedMatchTime", 125);
        AddList("ZNFE.WinRoundList", 3);
        // These lists need a fourth column because their last row starts one cell further right,
        // with its label in column 1 and its value in column 3.
        for (const char* list : {"ZNFE.MatchStatsList.Team1", "ZNFE.MatchStatsList.Team2", "ZNFE.MatchStatsList.Team3",
                                 "ZNFE.MatchStatsList.Team4"})
            AddList(list, 4);
        for (int32_t grib = 0; grib < 4; ++grib) {
            // Gribs 0 and 1 belong to team 0, Gribs 2 and 3 to team 1.
            ZNGetGribData(grib)->m_TeamIndex = uint32_t(grib / 2);
            ZNGetGribData(grib)->m_PlayedInGame = true;
        }
        ZNGetTeamData(0)->m_Name = "Reds";
        ZNGetTeamData(1)->m_Name = "Blues";
        m_Stats = static_cast<PersistStatsStorage*>(PersistStatsStorage::sClass.CreateInstance());
        ASSERT_EQ(m_Stats->SetName("MatchStats"), S_OK);
        ASSERT_EQ(m_Stats->Reset(), S_OK);
        m_Shots = static_cast<ShotStatsStorage*>(ShotStatsStorage::sClass.CreateInstance());
        ASSERT_EQ(m_Shots->SetName("MatchShots"), S_OK);
        m_Summary = static_cast<MatchStatsSummaryLogicEntity*>(MatchStatsSummaryLogicEntity::sClass.CreateInstance());
        m_Summary->SetStats(m_Stats.Get());
        m_Summary->SetShots(m_Shots.Get());
    }
    void TearDown() override
    {
        // The summary was handed plain pointers to both storages, so it goes before them, and all
        // three go before the base fixture is taken down.
        m_Summary = nullptr;
        m_Shots = nullptr;
        m_Stats = nullptr;
        RulesFixture::TearDown();
    }
    // A list of six rows of text cells, as the menus lay it out.
    void AddList(const char* name, uint32_t columns)
    {
        ZNFE_ListBoxContents* list = AddStoredRecord<ZNFE_ListBoxContents>(name);
        for (uint32_t r = 0; r < 6; ++r) {
            ZefPtr<ZNFE_ListBoxRows> row(static_cast<ZNFE_ListBoxRows*>(ZNFE_ListBoxRows::sClass.CreateInstance()));
            for (uint32_t c = 0; c < columns; ++c) {
                ZefPtr<ZNFE_StringColumns> cell(
                    static_cast<ZNFE_StringColumns*>(ZNFE_StringColumns::sClass.CreateInstance()));
                cell->m_Text = "old";
                ASSERT_EQ(row->m_Columns.Append(cell.Get()), S_OK);
            }
            ASSERT_EQ(list->m_Rows.Append(row.Get()), S_OK);
        }
    }
    // The record is cast without a check of its type, so the name must be that of a list made by
    // AddList, and the row and column must lie inside it. The lookup uses EXPECT because the
    // ASSERT macros work only in functions that return void.
    static const ZNFE_StringColumns* Cell(const char* list, uint32_t row, uint32_t column)
    {
        XContainer* record = nullptr;
        EXPECT_EQ(ZNGetDataContainer(list, &record), S_OK);
        auto* contents = static_cast<ZNFE_ListBoxContents*>(record);
        return static_cast<const ZNFE_StringColumns*>(contents->m_Rows[row]->m_Columns[column]);
    }
    // Records one turn of a Grib. Only the turn records change: the team's figures, shots fired
    // among them, stay as they are, so a test that wants an accuracy has to set the shots through
    // SetTeamStat as well.
    void Turn(uint32_t grib, uint32_t weapon, uint32_t damage)
    {
        ASSERT_EQ(m_ShotRecords->AddShot(int32_t(grib)), S_OK);
        // AddShot puts the new record at the end, so the last index is the turn just added.
        uint32_t* values = m_ShotRecords->m_Shots[m_ShotRecords->m_Shots.GetCount() - 1]->m_Values.Edit(7);
        values[StatsCollectorService::kShotWeapon] = weapon;
        values[StatsCollectorService::kShotDamage] = damage;
    }

    // The two plain pointers refer to records added through AddStoredRecord and are not released
    // in TearDown, unlike the three ZefPtr members below.
    GameInitData* m_Init = nullptr;
    ShotStatsCollective* m_ShotRecords = nullptr;
    ZefPtr<PersistStatsStorage> m_Stats;
    ZefPtr<ShotStatsStorage> m_Shots;
    ZefPtr<MatchStatsSummaryLogicEntity> m_Summary;
};

// Damage and kills are read from the team's stat row and not added up from the turns: the turns of
// Gribs 0 and 1 come to 40 + 0 + 25 + 10 + 100 = 175, yet the summary must say 250.
TEST_F(SummariesTest, ATeamsSummaryCountsItsOwnTurnsOnly)
{
    ASSERT_EQ(m_Stats->SetTeamStat(250, 0, StatsCollectorService::kStatDamage), 0);
    ASSERT_EQ(m_Stats->SetTeamStat(3, 0, StatsCollectorService::kStatEnemiesKilled), 0);
    // The divisor of the accuracy. Three turns with a counted weapon did damage (40, 25 and 10),
    // so the result is 3 x 100 / 4 = 75.
    ASSERT_EQ(m_Stats->SetTeamStat(4, 0, StatsCollectorService::kStatShotsFired), 0);
    Turn(0, kWeaponGrenade, 40);
    Turn(1, kWeaponShotgun, 0);
    Turn(0, kWeaponShotgun, 25);
    Turn(1, kWeaponGrenade, 10);
    // Were this hit counted, the accuracy would come to 4 of 4, or 100, instead of 75.
    Turn(0, 31, 100); // beyond the counted weapons
    Turn(2, kWeaponBazooka, 70);
    Turn(3, kWeaponBazooka, 70);
    Turn(2, kWeaponBazooka, 70);
    StatsSummaryLogicEntity::TeamSummary reds;
    ASSERT_EQ(m_Summary->GetTeamSummary(0, &reds), S_OK);
    EXPECT_EQ(reds.Name, "Reds");
    EXPECT_EQ(reds.Damage, 250u);
    EXPECT_EQ(reds.Kills, 3u);
    EXPECT_EQ(reds.Accuracy, 75u);                             // three of four turns hit
    EXPECT_EQ(reds.FavouriteWeapon, uint32_t(kWeaponGrenade)); // a tie keeps the lowest id
    StatsSummaryLogicEntity::TeamSummary blues;
    ASSERT_EQ(m_Summary->GetTeamSummary(1, &blues), S_OK);
    // All three turns of Gribs 2 and 3 did damage, so the 0 shows that a missing shot count is
    // answered before any division.
    EXPECT_EQ(blues.Accuracy, 0u); // no shots fired on its row: no accuracy
    EXPECT_EQ(blues.FavouriteWeapon, uint32_t(kWeaponBazooka));
    // Teams run from 0 to 3, one for each list, so 4 is the first index refused.
    EXPECT_EQ(m_Summary->GetTeamSummary(4, &blues), E_INVALIDARG);
}

TEST_F(SummariesTest, EachTeamsListGetsItsSixRowsInItsColour)
{
    Turn(2, kWeaponShotgun, 30);
    // The index 2 is not that of the team: the value is read back in the summary of team 1, whose
    // Gribs are 2 and 3.
    ASSERT_EQ(m_Stats->SetTeamStat(30, 2, StatsCollectorService::kStatDamage), 0);
    // One hit in 200 shots is half a percent, which would show as 1% if it were rounded up.
    ASSERT_EQ(m_Stats->SetTeamStat(200, 2, StatsCollectorService::kStatShotsFired), 0);
    // Building and filling are separate steps: this one keeps the six texts in the team's entry,
    // and FillTeamList then writes them to the list and empties the entry. The entry therefore has
    // to be looked at between the two calls.
    ASSERT_EQ(m_Summary->BuildTeamSummary(1), S_OK);
    EXPECT_EQ(m_Summary->GetTeamEntry(1).Values[3], "0%"); // 1 of 200, truncated
    ASSERT_EQ(m_Summary->FillTeamList(1), S_OK);
    // Teams count from 0 but the list names from 1, so team 1 fills the list ending in Team2.
    const char* list = "ZNFE.MatchStatsList.Team2";
    const char* expected[6][2] = {{"FETXT.Team", "Blues"},          {"Stat.Match.Damage", "30"},
                                  {"Stat.Match.Kills", "0"},        {"Stat.Match.Accuracy", "0%"},
                                  {"Stat.Match.Weapon", "Shotgun"}, {"Stat.Match.ElapsedTime", "2m, 5s"}};
    for (uint32_t row = 0; row < 6; ++row) {
        // The elapsed time in row 5 sits one column to the right of the other rows; its value is
        // still two cells after its label.
        const uint32_t label = row == 5 ? 1 : 0;
        EXPECT_STREQ(Cell(list, row, label)->m_Text.c_str(), expected[row][0]) << row;
        EXPECT_STREQ(Cell(list, row, label + 2)->m_Text.c_str(), expected[row][1]) << row;
        // The five rows about the team carry its colour, 16 for team 1, while the elapsed time
        // belongs to no team and stays white.
        EXPECT_EQ(uint32_t(Cell(list, row, label + 2)->m_ColourFRONT_Normal),
                  row < 5 ? 16u : uint32_t(kGC_Solid_White));
    }
    // Filling one team's list must not touch another's.
    EXPECT_STREQ(Cell("ZNFE.MatchStatsList.Team1", 0, 2)->m_Text.c_str(), "old");
    EXPECT_EQ(m_Summary->GetTeamEntry(1).Values[0], ""); // the entry is released once written
    EXPECT_EQ(m_Summary->FillTeamList(4), E_INVALIDARG);

    StatsSummaryLogicEntity::ClearMatchLists();
    for (uint32_t row = 0; row < 6; ++row) {
        const uint32_t label = row == 5 ? 1 : 0;
        EXPECT_STREQ(Cell(list, row, label)->m_Text.c_str(), "");
        EXPECT_STREQ(Cell(list, row, label + 2)->m_Text.c_str(), "");
    }
}

TEST_F(SummariesTest, TheRoundListShowsTheAccoladesInRowsTwoToFive)
{
    AddString("ZND.StatResultFailed", "");
    AddString("FETXT.TutRecBody", "");
    AddString("Stat.Accolade.Pve.0", "Most damage");
    ZNGetGribData(1)->m_Name = "Ace";
    ASSERT_EQ(m_Stats->SetGribStat(90, 1, StatsCollectorService::kStatDamage), 0);
    // The round summary gets the stats only; its accolades are built here without any turn
    // records.
    ZefPtr<RoundStatsSummaryLogicEntity> round(
        static_cast<RoundStatsSummaryLogicEntity*>(RoundStatsSummaryLogicEntity::sClass.CreateInstance()));
    round->SetStats(m_Stats.Get());
    ASSERT_EQ(round->BuildAccolades(), S_OK);
    ASSERT_EQ(round->FillRoundList(), S_OK);
    bool shown = false;
    // The test does not fix which slot the damage accolade lands in. Every slot must match its
    // row, slot 0 being row 2, and at least one of them must be the expected accolade.
    for (uint32_t slot = 0; slot < RoundStatsSummaryLogicEntity::kSlots; ++slot) {
        const RoundStatsSummaryLogicEntity::Accolade& accolade = round->GetAccolade(slot);
        EXPECT_EQ(accolade.AccoladeText, Cell("ZNFE.WinRoundList", slot + 2, 0)->m_Text.c_str());
        EXPECT_EQ(accolade.GribName, Cell("ZNFE.WinRoundList", slot + 2, 2)->m_Text.c_str());
        // The shown text is the accolade's string followed by the winning figure in brackets, here
        // the 90 set for Grib 1. The name takes the colour of that Grib's team, 15 for team 0.
        shown = shown || (accolade.AccoladeText == "Most damage (90)" && accolade.GribName == "Ace" &&
                          uint32_t(Cell("ZNFE.WinRoundList", slot + 2, 2)->m_ColourFRONT_Normal) == 15u);
    }
    EXPECT_TRUE(shown);
    EXPECT_STREQ(Cell("ZNFE.WinRoundList", 0, 0)->m_Text.c_str(), "old");
    StatsSummaryLogicEntity::ClearRoundList();
    EXPECT_STREQ(Cell("ZNFE.WinRoundList", 2, 0)->m_Text.c_str(), "");
    // Clearing covers the accolade rows and leaves row 0 as the menu had it, just as filling did.
    EXPECT_STREQ(Cell("ZNFE.WinRoundList", 0, 0)->m_Text.c_str(), "old");
}

TEST_F(SummariesTest, ListsLaidOutSmallerOrMissingAreLeftAlone)
{
    DataResourceEdit edit;
    EXPECT_EQ(ZNSummaryListCell("ZNFE.NoSuchList", 0, 0, &edit), nullptr);
    // The list has rows 0 to 5 and columns 0 to 2, so row 6 and, in the next check, column 3 are
    // the first ones outside it.
    EXPECT_EQ(ZNSummaryListCell("ZNFE.WinRoundList", 6, 0, &edit), nullptr);
    EXPECT_EQ(ZNSummaryListCell("ZNFE.WinRoundList", 0, 3, &edit), nullptr);
    // This record exists but is not a list, so finding the name is not enough: the kind of record
    // has to be checked too.
    EXPECT_EQ(ZNSummaryListCell("GM.GameInitData", 0, 0, &edit), nullptr);
    EXPECT_EQ(ZNSummaryListCell(nullptr, 0, 0, &edit), nullptr);
}

} // namespace

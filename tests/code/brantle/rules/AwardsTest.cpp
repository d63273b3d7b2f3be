// The awards: totals over the saved teams played by people, turn feats of local person-played
// teams, each award presented once per save with its shop item unlocked and its coins paid, the
// summaries' numbers and weapon names, and the walk through the awards shown.
#include "tests/code/brantle/rules/RulesFixture.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/data/frontend/ZNFE_UnlockableItem.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/setup/StoredTeamData.h"
#include "code/brantle/data/stats/ShotStatsCollective.h"
#include "code/brantle/data/stats/StoredStatsCollective.h"
#include "code/brantle/data/stats/TeamAwardsContainer.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "code/brantle/rules/AwardsPresentationService.h"
#include "code/brantle/rules/StatsCollectorService.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The weapon goes into a turn's record as a plain number, so a renumbered enum has to stop the
// build here rather than shift what the stored figures mean.
static_assert(kWeaponShotgun == 9 && kWeaponSheep == 15 && kWeaponDaredidoRodaze == 18 && kWeaponSuperSheep == 19);

// Sets up one save and one match in which the teams differ in the points the awards look at. Red
// Rovers is a saved team with skill 0 and Blue Boots a saved computer team; in the match, team 0
// is local and played by a person, team 1 is local but computer-controlled, and team 2 belongs to
// another machine. A test writes figures with SetTeam or Turn, calls Present, and reads the
// results back from the data records.
class AwardsTest : public RulesFixture
{
protected:
    void SetUp() override
    {
        RulesFixture::SetUp();
        m_Persist = AddStoredRecord<StoredStatsCollective>("PersistStats");
        m_Turns = AddStoredRecord<ShotStatsCollective>("RoundShots");
        m_Awards = AddStoredRecord<TeamAwardsContainer>("Awards");
        AddStoredRecord<ZNFE_ListBoxContents>("ZNFE.List.AwardNames");
        AddStoredRecord<ZNFE_ListBoxContents>("ZNFE.List.AwardSummaries");
        char name[40];
        for (uint32_t n = 0; n < AwardsPresentationService::kAwards; ++n) {
            std::snprintf(name, sizeof(name), "Lock.Award.%u", n);
            // Award n pays 10 + n coins, a different sum for each award, so the balance shows
            // which ones were paid: 20 for award 10, 15 for award 5, 10 for award 0.
            AddStoredRecord<ZNFE_UnlockableItem>(name)->m_Value = 10 + n;
            std::snprintf(name, sizeof(name), "Award.Name.%u", n);
            AddString(name, ("Award " + std::to_string(n)).c_str());
            std::snprintf(name, sizeof(name), "Award.SummaryTemplate.%u", n);
            // Award 9 is the one whose text also names a weapon; the others get a number.
            AddString(name, n == 9 ? "%u points with the %s" : "%u in all");
            std::snprintf(name, sizeof(name), "Award.Summary.%u", n);
            AddString(name, "");
        }
        for (const char* text : {"ZNFE.Award.Name", "ZNFE.Award.Summary", "ZNFE.Award.Coins"})
            AddString(text, "");
        AddString("FETXT.EasterEgg.Coins.Template", "%d coins");
        AddInt("GameOver.AwardWon", 0);
        // A balance above zero shows that the pay is added to what is there and does not replace
        // it.
        AddUnsigned("ZNFE.Shop.Balance", 5);

        TeamDataColective* barracks = AddStoredRecord<TeamDataColective>("DATA.TeamBarracks");
        for (const auto& [teamName, skill] : {std::pair{"Red Rovers", 0}, {"Blue Boots", 3}}) {
            ZefPtr<StoredTeamData> team(static_cast<StoredTeamData*>(StoredTeamData::sClass.CreateInstance()));
            team->m_TeamName = teamName;
            team->m_Skill = skill;
            ASSERT_EQ(barracks->m_Teams.Append(team.Get()), S_OK);
        }
        GameInitData* init = AddStoredRecord<GameInitData>("GM.GameInitData");
        init->m_NumberOfTeams = 3;
        // These flags count teams from one while ZNGetTeamData counts from zero: m_T3_IsLocal is
        // about team 2.
        init->m_T1_IsLocal = true;
        init->m_T2_IsLocal = true;
        init->m_T3_IsLocal = false;
        ZNGetTeamData(1)->m_IsAIControlled = true;
        // Grib n plays for team n, so a test picks the kind of team through the Grib's number in
        // Turn.
        for (int32_t grib = 0; grib < 3; ++grib)
            ZNGetGribData(grib)->m_TeamIndex = uint32_t(grib);

        m_Service = static_cast<AwardsPresentationService*>(AwardsPresentationService::sClass.CreateInstance());
        ASSERT_NE(m_Kernel.m_Manager->AddTask(m_Service.Get()), kNoTask);
        // One pass runs the new task; what was heard until then is dropped, so the counts in a
        // test begin at zero.
        Pass(0);
        ClearHeard();
    }
    void TearDown() override
    {
        // A member lives until the fixture is destroyed, which is after TearDown, so the reference
        // is given up here, before the base fixture takes its own parts down.
        m_Service = nullptr;
        RulesFixture::TearDown();
    }
    // Overwrites one total of a team, adding the team under that name if the save has no figures
    // for it yet. A second call for the same figure replaces the first value: 8001 followed by
    // 9000 leaves 9000.
    void SetTeam(const char* team, uint32_t stat, uint32_t value)
    {
        int32_t index = -1;
        for (uint32_t i = 0; i < m_Persist->m_TeamNames.GetCount(); ++i)
            if (m_Persist->m_TeamNames[i] == team)
                index = int32_t(i);
        if (index < 0)
            index = m_Persist->AddTeam(team);
        // A negative index must stop here: converted to unsigned below, it would be a huge one.
        ASSERT_GE(index, 0);
        m_Persist->m_TeamStats[uint32_t(index)]->m_Values.Edit(24)[stat] = value;
    }
    // Adds the record of one turn for the Grib. AddShot returns a status and not the record, so
    // the values are written to the last element, which exists once the assertion has passed.
    void Turn(uint32_t grib, uint32_t weapon, uint32_t kills)
    {
        ASSERT_EQ(m_Turns->AddShot(int32_t(grib)), S_OK);
        uint32_t* values = m_Turns->m_Shots[m_Turns->m_Shots.GetCount() - 1]->m_Values.Edit(7);
        values[StatsCollectorService::kShotWeapon] = weapon;
        values[StatsCollectorService::kShotEnemiesKilled] = kills;
    }
    uint32_t Balance() const
    {
        uint32_t coins = 0;
        EXPECT_EQ(ZNGetDataBool("ZNFE.Shop.Balance", &coins), S_OK);
        return coins;
    }
    // The name has to be that of a list record from SetUp, as the cast is not checked.
    uint32_t Rows(const char* list) const
    {
        XContainer* record = nullptr;
        EXPECT_EQ(ZNGetDataContainer(list, &record), S_OK);
        return static_cast<ZNFE_ListBoxContents*>(record)->m_Rows.GetCount();
    }
    // An index past the end reads as not received, so the question can be put before Present has
    // sized the array to kAwards.
    bool Received(uint32_t n) const
    {
        return n < m_Awards->m_AwardsReceived.GetCount() && m_Awards->m_AwardsReceived[n];
    }
    uint32_t LockState(uint32_t n) const
    {
        XContainer* record = nullptr;
        EXPECT_EQ(ZNGetDataContainer(("Lock.Award." + std::to_string(n)).c_str(), &record), S_OK);
        return static_cast<ZNFE_UnlockableItem*>(record)->m_State;
    }

    // Plain pointers to records that SetUp stored; TearDown gives up just m_Service, which holds a
    // reference.
    StoredStatsCollective* m_Persist = nullptr;
    ShotStatsCollective* m_Turns = nullptr;
    TeamAwardsContainer* m_Awards = nullptr;
    ZefPtr<AwardsPresentationService> m_Service;
};

// 30,000 earns award 10 and nothing more. Either of the two 90,000 totals would earn award 5 as
// well if it were counted, since 60,000 is enough for that, so the loop over the awards fails when
// a computer team or an unsaved one slips in.
TEST_F(AwardsTest, TotalsCountOnlySavedTeamsPlayedByPeopleAndArePresentedOnce)
{
    SetTeam("Red Rovers", StatsCollectorService::kStatDamage, 30000);
    SetTeam("Blue Boots", StatsCollectorService::kStatDamage, 90000); // a computer team
    SetTeam("Visitors", StatsCollectorService::kStatDamage, 90000);   // not a saved team
    m_Service->Present();
    ASSERT_EQ(m_Awards->m_AwardsReceived.GetCount(), AwardsPresentationService::kAwards);
    for (uint32_t n = 0; n < AwardsPresentationService::kAwards; ++n)
        EXPECT_EQ(Received(n), n == 10) << n;
    EXPECT_EQ(LockState(10), uint32_t(kUS_Unlocked));
    EXPECT_EQ(LockState(5), uint32_t(kUS_Hidden));
    EXPECT_EQ(Balance(), 5u + 20u);
    EXPECT_EQ(Int("GameOver.AwardWon"), 1);
    EXPECT_EQ(Text("Award.Summary.10"), "30,000 in all");
    EXPECT_EQ(Text("ZNFE.Award.Name"), "Award 10");
    EXPECT_EQ(Rows("ZNFE.List.AwardNames"), 1u);

    // Earned again: never presented again. A bigger total earns the next one, and the pay of two
    // awards at once is their sum.
    SetTeam("Red Rovers", StatsCollectorService::kStatDamage, 100000);
    // Award 10 is already marked as received, so this call pays 10 for award 0 and 15 for award 5
    // on top of 25, which makes 50.
    m_Service->Present();
    EXPECT_TRUE(Received(0));
    EXPECT_TRUE(Received(5));
    EXPECT_EQ(Balance(), 5u + 20u + 10u + 15u);
    EXPECT_EQ(Rows("ZNFE.List.AwardNames"), 3u);
    EXPECT_EQ(Text("ZNFE.Award.Summary"), "100,000 in all");
    // Nothing new is earned here, so neither the balance nor the lists may move.
    m_Service->Present();
    EXPECT_EQ(Balance(), 50u);
    EXPECT_EQ(Rows("ZNFE.List.AwardSummaries"), 3u);
}

// Five shotgun kills are more than the four that earn awards 1 and 3 at the end, so the empty list
// after the first Present comes from whose turns they are and not from a low score.
TEST_F(AwardsTest, TurnFeatsCountOnlyLocalTeamsPlayedByPeople)
{
    Turn(1, kWeaponShotgun, 5); // the computer's team
    Turn(2, kWeaponShotgun, 5); // another machine's team
    m_Service->Present();
    EXPECT_EQ(Rows("ZNFE.List.AwardNames"), 0u);
    EXPECT_EQ(Int("GameOver.AwardWon"), 0);
    // Three kills with this weapon earn awards 4 and 6 but leave 1 and 3 open.
    Turn(0, kWeaponDaredidoRodaze, 3);
    m_Service->Present();
    EXPECT_TRUE(Received(4));
    EXPECT_TRUE(Received(6));
    EXPECT_FALSE(Received(1));
    EXPECT_FALSE(Received(3));
    Turn(0, kWeaponShotgun, 4);
    m_Service->Present();
    EXPECT_TRUE(Received(1));
    EXPECT_TRUE(Received(3));
}

// Asks IsEarned directly, without presenting anything, so the same award can be asked about again
// while the figures change.
TEST_F(AwardsTest, TheWeaponAwardNamesTheBiggerSumAndBazookaOnATie)
{
    uint32_t number = 0;
    const char* weapon = nullptr;
    EXPECT_FALSE(m_Service->IsEarned(9, &number, &weapon)); // no figures: amount 0
    EXPECT_EQ(number, 0u);
    SetTeam("Red Rovers", StatsCollectorService::kStatBazookaDamage, 8001);
    SetTeam("Red Rovers", StatsCollectorService::kStatGrenadeDamage, 8001);
    EXPECT_TRUE(m_Service->IsEarned(9, &number, &weapon));
    EXPECT_STREQ(weapon, "Bazooka");
    // The number reported is the bigger of the two sums, 9000, and not their total of 17,001.
    SetTeam("Red Rovers", StatsCollectorService::kStatGrenadeDamage, 9000);
    EXPECT_TRUE(m_Service->IsEarned(9, &number, &weapon));
    EXPECT_STREQ(weapon, "Grenade");
    EXPECT_EQ(number, 9000u);
    EXPECT_FALSE(m_Service->IsEarned(15, &number, &weapon));
}

// MakeSummary is static and gets what it needs as arguments, so these cases need no fixture. A
// template is filled in if its placeholders fit the award; otherwise it comes back unchanged. An
// empty template gives the bare number, grouped in thousands.
TEST(AwardSummary, NumbersAndWeaponsFillOnlyWhatTheTemplateAsksFor)
{
    // Award 0 offers a number, award 1 offers none, and award 9 offers a number followed by a
    // weapon name. A doubled percent sign comes out as a single one when the template is filled
    // in.
    const struct
    {
        uint32_t award;
        const char* format;
        const char* summary;
    } cases[] = {
        {0, "You dealt %u damage", "You dealt 1,234,567 damage"},
        {0, "", "1,234,567"},
        {0, "No number", "No number"},
        {1, "Four in one go %u", "Four in one go %u"}, // an award without a number keeps its template
        {9, "%u with the %s, 100%%", "1,234,567 with the Bazooka, 100%"},
        {9, "%s%n", "%s%n"}, // hostile: shown as it stands
        {9, "%s and %s", "%s and %s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AwardsPresentationService::MakeSummary(c.award, c.format, 1234567, "Bazooka"), c.summary) << c.format;
}

TEST_F(AwardsTest, TheAwardsAreShownOneAtATimeThenTheMenuGoesBack)
{
    // 60,000 earns awards 5 and 10 but not award 0, so the walk has two stops.
    SetTeam("Red Rovers", StatsCollectorService::kStatDamage, 60000);
    m_Service->Present();
    ASSERT_EQ(Rows("ZNFE.List.AwardNames"), 2u);
    Send("Awards.ShowFirst");
    EXPECT_EQ(Text("ZNFE.Award.Name"), "Award 5");
    EXPECT_EQ(Text("ZNFE.Award.Coins"), "15 coins");
    Send("Awards.ShowNext");
    EXPECT_EQ(Text("ZNFE.Award.Name"), "Award 10");
    EXPECT_EQ(Text("ZNFE.Award.Summary"), "60,000 in all");
    EXPECT_EQ(Text("ZNFE.Award.Coins"), "20 coins");
    EXPECT_EQ(Count("FE.PreviousMenu"), 0);
    // A step past the last award ends the walk: the menu goes back, the set-up data message goes
    // out once, and the index returns to 0.
    Send("Awards.ShowNext");
    EXPECT_EQ(Count("FE.PreviousMenu"), 1);
    EXPECT_EQ(Count("ZNMsg.SetupData"), 1);
    EXPECT_EQ(m_Service->GetShowIndex(), 0);
    // The walk is over and both lists are empty for the next game.
    EXPECT_EQ(Rows("ZNFE.List.AwardNames"), 0u);
    EXPECT_EQ(Rows("ZNFE.List.AwardSummaries"), 0u);
}

} // namespace

// The statistics collector: what each report kind changes, the turn records, compiling a round
// into the match and the saved teams' figures, and the resets.
#include "tests/code/brantle/rules/RulesFixture.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/setup/StoredTeamData.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/stats/DamageStatsContainer.h"
#include "code/brantle/data/stats/ShotStatsCollective.h"
#include "code/brantle/data/stats/StoredStatsCollective.h"
#include "code/brantle/rules/GameLogicService.h"
#include "code/brantle/rules/PersistStatsStorage.h"
#include "code/brantle/rules/ShotStatsStorage.h"
#include "code/brantle/rules/StatsCollectorService.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <string>

namespace {

// Drives the collector through broadcasts, as the game does, and reads the results back from its
// storages. Grib rows are read by slot, team rows by team name.
class StatsCollectorTest : public RulesFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes first because the records and team data below are added to what
        // it prepares.
        RulesFixture::SetUp();
        for (const char* name : {"PersistStats", "RoundStats", "MatchStats"})
            AddRecord<StoredStatsCollective>(name);
        for (const char* name : {"RoundShots", "MatchShots"})
            AddRecord<ShotStatsCollective>(name);
        // The match time is added as an unsigned value, and MatchSeconds reads it back through
        // ZNGetDataBool, which fills a uint32_t.
        ASSERT_EQ(m_Manager->AddResource(XString("ElapsedMatchTime"), uint32_t(0), kMatchSection, 0), S_OK);
        // Gribs 0-1 play for "Reds", 2 for "Blues"; the others have no team name but do play.
        ZNGetTeamData(0)->m_Name = "Reds";
        ZNGetTeamData(1)->m_Name = "Blues";
        ZNGetGribData(2)->m_TeamIndex = 1;
        m_Collector = static_cast<StatsCollectorService*>(StatsCollectorService::sClass.CreateInstance());
        ASSERT_NE(m_Kernel.m_Manager->AddTask(m_Collector.Get()), kNoTask);
        // The pass comes between adding the task and asking for the service, so the collector has
        // had its turn to start before Get and the round storage are checked.
        Pass(0);
        ASSERT_EQ(StatsCollectorService::Get(), m_Collector.Get());
        ASSERT_NE(m_Collector->GetRoundStats(), nullptr);
        // Resetting the round opens one shot record and the start of the turn another, which is
        // why a round with a single turn counts 2 shots later on.
        Send("Stats.ResetRound");
        Send("GameLogic.Turn.Started");
    }
    void TearDown() override
    {
        // Attract mode is a static switch, so it is put back here even if a test stopped halfway;
        // the next test's updates would otherwise be ignored.
        GameLogicService::SetAttractModeRunning(false);
        m_Collector = nullptr;
        RulesFixture::TearDown();
    }
    void Update(int32_t value, int32_t grib, int32_t kind)
    {
        MessageNameHandle update("Stats.Update");
        ZNBroadcastMessage<ThreeIntMessage>(update, value, grib, kind);
    }
    uint32_t Round(int32_t grib, uint32_t stat)
    {
        // A read that succeeds without writing would return 12345, so it can't pass for a real 0.
        uint32_t value = 12345;
        EXPECT_EQ(m_Collector->GetRoundStats()->GetGribStat(&value, grib, stat), 0);
        return value;
    }
    uint32_t Team(PersistStatsStorage* storage, const char* team, uint32_t stat)
    {
        uint32_t value = 0;
        // UINT32_MAX stands for a team without a row, which keeps it apart from a team whose value
        // is 0.
        return storage->GetTeamStatByName(&value, team, stat) == 0 ? value : UINT32_MAX;
    }
    uint32_t MatchSeconds()
    {
        uint32_t seconds = 0;
        EXPECT_EQ(ZNGetDataBool("ElapsedMatchTime", &seconds), S_OK);
        return seconds;
    }
    uint32_t Shot(uint32_t index)
    {
        uint32_t value = 0;
        EXPECT_EQ(m_Collector->GetRoundShots()->GetCurrent(&value, index), 0);
        return value;
    }

    ZefPtr<StatsCollectorService> m_Collector;
};

TEST_F(StatsCollectorTest, EachSimpleKindAddsToItsValueAndOthersChangeNothing)
{
    const struct
    {
        int32_t kind;
        uint32_t stat;
    } cases[] = {{5, 10}, {6, 12}, {7, 11}, {8, 13}, {9, 14}, {10, 18}, {11, 3}, {12, 4}, {13, 5}, {15, 17}};
    // Two reports of 3 and 4 must give 7: a value that was overwritten would show 4.
    for (const auto& c : cases) {
        Update(3, 1, c.kind);
        Update(4, 1, c.kind);
        EXPECT_EQ(Round(1, c.stat), 7u) << c.kind;
    }
    // Unknown kinds and Grib slots outside the match change nothing at all.
    const std::array<int32_t, 2> bad[] = {{16, 5}, {-1, 5}, {INT32_MIN, 5}, {0, 1}, {0, 16}, {0, -1}, {0, INT32_MAX}};
    for (const auto& [grib, kind] : bad)
        Update(9, grib, kind);
    // Each value of Grib 0 is read because the bad kinds were sent to that slot; Grib 1 must also
    // keep its 7.
    for (uint32_t stat = 0; stat < PersistStatsStorage::kValues; ++stat)
        EXPECT_EQ(Round(0, stat), 0u) << stat;
    EXPECT_EQ(Round(1, 10), 7u);
}

TEST_F(StatsCollectorTest, DamageCountsTheTurnOnceTheBestTurnAndTheWeapon)
{
    // For kind 2 the value is the weapon and not an amount, so value 6 counts one shot while the
    // shot record stores weapon 1.
    Update(1, 0, 2); // the bazooka fired
    EXPECT_EQ(Round(0, 6), 1u);
    EXPECT_EQ(Shot(StatsCollectorService::kShotWeapon), 1u);
    Update(0, 0, 0); // a harmless hit still makes a damaging turn
    Update(30, 0, 0);
    Update(20, 0, 0);
    // Three hits in one turn count as one damaging turn, and their damage adds up: 0 + 30 + 20 =
    // 50.
    EXPECT_EQ(Round(0, 7), 1u);
    EXPECT_EQ(Round(0, 0), 50u);
    EXPECT_EQ(Round(0, 22), 50u);
    EXPECT_EQ(Shot(StatsCollectorService::kShotDamage), 50u);
    EXPECT_EQ(Team(m_Collector->GetRoundStats(), "Reds", 9), 50u);

    // A new turn: a landmine set off by the active Grib itself, and a smaller best.
    Send("GameLogic.Turn.Started");
    Update(8, 0, 2); // a landmine is no shot fired
    EXPECT_EQ(Round(0, 6), 1u);
    {
        XContainer* record = nullptr;
        ASSERT_EQ(ZNGetDataContainer("RecentDamage", &record), S_OK);
        // The arguments are recipient, sender and weapon. While this record of weapon 8 is held,
        // the damage of 10 also goes into value 21.
        ASSERT_EQ(static_cast<DamageStatsContainer*>(record)->AddDamageRecord(1, 2, 8), S_OK);
    }
    Update(10, 0, 0);
    EXPECT_EQ(Round(0, 7), 2u);
    EXPECT_EQ(Round(0, 21), 10u);
    // This turn has dealt only 10, so the team's best turn stays at 50.
    EXPECT_EQ(Team(m_Collector->GetRoundStats(), "Reds", 9), 50u);
    Send("GameLogic.Turn.Started"); // forgets the recent damage
    Update(5, 0, 0);
    // With the record gone, the 5 points no longer reach value 21, which stays at 10.
    EXPECT_EQ(Round(0, 21), 10u);
}

TEST_F(StatsCollectorTest, KillsWithAnimalsAndTimeAlive)
{
    // The weapon has to be reported before the kills, because the kill reports carry only a number
    // and no weapon.
    Update(19, 0, 2); // the super sheep
    Update(2, 0, 3);
    Update(1, 0, 4);
    EXPECT_EQ(Round(0, 1), 2u);
    EXPECT_EQ(Round(0, 2), 1u);
    // Kills with an animal count both sides: 2 enemies and 1 friend make 3.
    EXPECT_EQ(Round(0, 20), 3u);
    EXPECT_EQ(Shot(StatsCollectorService::kShotEnemiesKilled), 2u);
    EXPECT_EQ(Shot(StatsCollectorService::kShotFriendsKilled), 1u);
    Update(40, 0, 14);
    Update(25, 0, 14);
    // The time alive keeps the larger report, so 40 and then 25 leave 40 and not 65.
    EXPECT_EQ(Round(0, 19), 40u);
}

TEST_F(StatsCollectorTest, ARoundCompilesIntoTheMatchAndOnlySavedTeamsPersist)
{
    // The data value holds its own copy of the record, so the saved team has to be appended to
    // that copy for the collector to find it.
    TeamDataColective* barracks = AddStoredRecord<TeamDataColective>("DATA.TeamBarracks");
    ZefPtr<StoredTeamData> saved(static_cast<StoredTeamData*>(StoredTeamData::sClass.CreateInstance()));
    saved->m_TeamName = "Reds";
    ASSERT_EQ(barracks->m_Teams.Append(saved.Get()), S_OK);
    // The match time takes whole seconds, so 61999 ms adds 61.
    ASSERT_EQ(ZNSetDataInt("ElapsedRoundTime", 61999), S_OK);
    Update(10, 0, 5); // two Gribs of one team share its row
    Update(5, 1, 5);
    Update(7, 2, 5);
    Send("Stats.PresentAwards");
    EXPECT_EQ(Team(m_Collector->GetMatchStats(), "Reds", 10), 15u);
    EXPECT_EQ(Team(m_Collector->GetMatchStats(), "Blues", 10), 7u);
    EXPECT_EQ(Team(m_Collector->GetPersistStats(), "Reds", 10), 15u);
    // Blues are not in the barracks, so they get no saved row at all, which is different from a
    // row of zeros.
    EXPECT_EQ(Team(m_Collector->GetPersistStats(), "Blues", 10), UINT32_MAX);
    EXPECT_EQ(MatchSeconds(), 61u);
    uint32_t shots = 0;
    EXPECT_EQ(m_Collector->GetMatchShots()->Count(&shots), 0);
    EXPECT_EQ(shots, 2u); // the round's opening record and the turn's

    // The next round adds to the match; the best turn keeps the larger.
    Send("Stats.ResetRound");
    Update(3, 2, 5);
    Send("Stats.PresentAwards");
    EXPECT_EQ(Team(m_Collector->GetMatchStats(), "Blues", 10), 10u);
    // Each round is cut to whole seconds before it is added: 61 + 61 = 122, where the sum of the
    // milliseconds would give 123.
    EXPECT_EQ(MatchSeconds(), 122u);
}

TEST_F(StatsCollectorTest, DeleteLeavesNoGribRowsAndADemoChangesNothing)
{
    Update(3, 0, 5);
    // During a demo the update, the delete and the reset are all ignored, so the 3 from before is
    // still there afterwards.
    GameLogicService::SetAttractModeRunning(true);
    Update(3, 0, 5);
    Send("Stats.Delete");
    Send("Stats.ResetRound");
    GameLogicService::SetAttractModeRunning(false);
    EXPECT_EQ(Round(0, 10), 3u);

    Send("Stats.Delete");
    uint32_t value = 0;
    // A result of 1 means the row is gone; a row that was merely cleared would return 0.
    EXPECT_EQ(m_Collector->GetRoundStats()->GetGribStat(&value, 0, 10), 1);
    EXPECT_EQ(m_Collector->GetMatchStats()->GetGribStat(&value, 0, 10), 1);
    Update(3, 0, 5); // dropped, nothing to add to
    // The reset builds the rows again from zero, and the update dropped in between does not come
    // back.
    Send("Stats.ResetRound");
    EXPECT_EQ(Round(0, 10), 0u);
}

TEST_F(StatsCollectorTest, StorageIndexesFromOutsideAreChecked)
{
    PersistStatsStorage* round = m_Collector->GetRoundStats();
    uint32_t value = 7;
    // Slots just outside the match and at both ends of the integer range are refused with 1 by
    // reads and writes alike.
    for (int32_t grib : {-1, 16, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(round->GetGribStat(&value, grib, 0), 1);
        EXPECT_EQ(round->SetGribStat(1, grib, 0), 1);
        EXPECT_EQ(round->AddToGribStat(1, grib, 0), 1);
        EXPECT_EQ(round->GetTeamStat(&value, grib, 0), 1);
    }
    // The status is 0 although nothing was read, so a caller can't detect a bad value index by the
    // status; only the untouched 7 shows it.
    EXPECT_EQ(round->GetGribStat(&value, 0, 24), 0); // a value outside the row reads nothing
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(round->SetGribStat(1, 0, UINT32_MAX), 0);
    ShotStatsStorage* shots = m_Collector->GetRoundShots();
    // GetValue refuses a bad index in either position with 1, while SetCurrent returns 0 for an
    // index of 99.
    EXPECT_EQ(shots->GetValue(0, 7, &value), 1);
    EXPECT_EQ(shots->GetValue(99, 0, &value), 1);
    EXPECT_EQ(shots->SetCurrent(1, 99), 0);
    std::string text;
    EXPECT_EQ(shots->Dump(&text), S_OK);
    EXPECT_NE(text.find("Shot 0"), std::string::npos);
}

} // namespace

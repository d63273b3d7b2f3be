// The statistics and award records: their field tables, the shapes the statistics code builds
// (16 Grib rows of 24 values, team rows with their names, shot rows, damage events, the 15
// award entries), the statistics switch, and stored records whose lengths later code would
// index out of range refused when a bank is read.
#include "tests/code/brantle/data/DataTestSupport.h"
#include "tests/code/brantle/data/RecordTableChecks.h"

#include "code/brantle/data/stats/DamageStatsContainer.h"
#include "code/brantle/data/stats/ShotStatsCollective.h"
#include "code/brantle/data/stats/StatisticsSwitch.h"
#include "code/brantle/data/stats/StatsContainer.h"
#include "code/brantle/data/stats/StoredStatsCollective.h"
#include "code/brantle/data/stats/TeamAwardsCollective.h"
#include "code/brantle/data/stats/TeamAwardsContainer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Holds six record classes to their expected field lists, identifiers and base class, and
// exercises their methods directly. The field tables feed kClasses, which RecordClassesUnderTest
// hands to the shared record checks; each row there also carries an adjuster that turns a filled
// record into one its class accepts on reading. The tests in the middle call the methods on fresh
// records, with StatisticsOff flipping the one piece of state they share, the statistics switch.
// At the end each record in kBadRecords is built inside its own test and must be refused on
// loading, once for each encoding.
const ExpectedField kStatsContainerFields[] = {
    {0, "Values", "Array:Uint32", "[]", "[]"},
};
const ExpectedField kShotStatsCollectiveFields[] = {
    {0, "Shots", "Array:Container", "[]", "[]"},
};
const ExpectedField kStoredStatsCollectiveFields[] = {
    {0, "GribStats", "Array:Container", "[]", "[]"},
    {1, "TeamStats", "Array:Container", "[]", "[]"},
    {2, "TeamNames", "Array:String", "[]", "[]"},
};
// Three parallel lists: one damage event is the entries at one index in all of them, so lists of
// different lengths make a record that is refused on reading.
const ExpectedField kDamageStatsContainerFields[] = {
    {0, "RecipientTasks", "Array:Uint32", "[]", "[]"},
    {1, "SenderTasks", "Array:Uint32", "[]", "[]"},
    {2, "WeaponNames", "Array:Uint32", "[]", "[]"},
};
const ExpectedField kTeamAwardsContainerFields[] = {
    {0, "AwardsReceived", "Array:Uint32", "[]", "[]"},
};
// MachineAwards is a single record, hence null where the arrays have []. TeamAwards and TeamNames
// go in step, one name for each team's awards.
const ExpectedField kTeamAwardsCollectiveFields[] = {
    {0, "MachineAwards", "Container", "null", "null"},
    {1, "TeamAwards", "Array:Container", "[]", "[]"},
    {2, "TeamNames", "Array:String", "[]", "[]"},
};

// Filled records put back into the shapes their classes check on reading.
void AdjustRow(XContainer* record)
{
    // The cast is unchecked. It holds only because kClasses pairs each adjuster with its own
    // class, and the same goes for the adjusters below.
    auto* row = static_cast<StatsContainer*>(record);
    // The length is set first because reading checks it: a row of five values, for one, is
    // refused. Edit with the same count then leaves the length alone.
    row->SetZeros(StatsContainer::kShotValues);
    row->m_Values.Edit(StatsContainer::kShotValues)[0] = 5;
}

void AdjustShots(XContainer* record)
{
    auto* shots = static_cast<ShotStatsCollective*>(record);
    // The filled rows go first, so that only rows laid out by AddShot itself remain.
    EXPECT_EQ(shots->m_Shots.Remove(0, shots->m_Shots.GetCount()), S_OK);
    EXPECT_EQ(shots->AddShot(2), S_OK);
    EXPECT_EQ(shots->AddShot(9), S_OK);
}

void AdjustStored(XContainer* record)
{
    auto* stats = static_cast<StoredStatsCollective*>(record);
    // Reset has to come before AddTeam, since it drops all teams. After both calls there are 16
    // Grib rows and one team row, so the indexes 7 and 0 below exist.
    EXPECT_EQ(stats->Reset(), S_OK);
    stats->AddTeam(XString("Red Army"));
    stats->m_GribStats[7]->m_Values.Edit(24)[9] = 300;
    stats->m_TeamStats[0]->m_Values.Edit(24)[23] = 4;
}

void AdjustDamage(XContainer* record)
{
    auto* damage = static_cast<DamageStatsContainer*>(record);
    // Only the weapons are rewritten. The other two lists keep the lengths the filling gave them,
    // and those must be three as well for the record to be accepted. The undefined weapon is a
    // legal entry here, unlike kWeaponTerminal in kBadRecords.
    uint32_t* weapons = damage->m_WeaponNames.Edit(3);
    weapons[0] = kWeaponBazooka;
    weapons[1] = kWeaponUndefined;
    weapons[2] = kMysteryGoodPoison;
}

void AdjustAwards(XContainer* record)
{
    auto* awards = static_cast<TeamAwardsContainer*>(record);
    // Emptying the list discards the filled values; MarkReceived then lays out the 15 entries
    // afresh, with only entry 6 set.
    awards->m_AwardsReceived.Edit(0);
    awards->MarkReceived(6);
}

void AdjustCollective(XContainer* record)
{
    auto* collective = static_cast<TeamAwardsCollective*>(record);
    AdjustAwards(collective->GetMachineAwards());
    AdjustAwards(collective->m_TeamAwards[0]);
    // One name for the one team's awards: a collective with awards for a team that has no name is
    // refused.
    collective->m_TeamNames.Edit(1);
}

// A row holds the class name, its identifier, the class, its base, the field table and the
// adjuster. The adjuster must belong to the class in the same row because of its unchecked cast.
const ExpectedClass kClasses[] = {
    {"StatsContainer", "{934B7B44-1ABA-4B73-9F09-BCD23E4E4B51}", StatsContainer::StaticClass(), &XContainer::sClass,
     kStatsContainerFields, &AdjustRow},
    {"ShotStatsCollective", "{1A33F7CF-BF04-452F-B05C-29D668CDBB01}", ShotStatsCollective::StaticClass(),
     &XContainer::sClass, kShotStatsCollectiveFields, &AdjustShots},
    {"StoredStatsCollective", "{D8EDF3D6-DBAF-444D-B4E7-A088E0B94534}", StoredStatsCollective::StaticClass(),
     &XContainer::sClass, kStoredStatsCollectiveFields, &AdjustStored},
    {"DamageStatsContainer", "{69BE14E7-4CFE-4717-82B5-C2BC0ACF5E17}", DamageStatsContainer::StaticClass(),
     &XContainer::sClass, kDamageStatsContainerFields, &AdjustDamage},
    {"TeamAwardsContainer", "{CB74429E-78A3-4C93-BE0F-5CF73496F486}", TeamAwardsContainer::StaticClass(),
     &XContainer::sClass, kTeamAwardsContainerFields, &AdjustAwards},
    {"TeamAwardsCollective", "{B058FC0A-EEB5-454C-9840-C3F3C81B6FEF}", TeamAwardsCollective::StaticClass(),
     &XContainer::sClass, kTeamAwardsCollectiveFields, &AdjustCollective},
};

std::vector<uint32_t> ValuesOf(const StatsContainer* row)
{
    // A copy as a vector lets one EXPECT_EQ compare the length along with the values.
    return std::vector<uint32_t>(row->m_Values.GetData(), row->m_Values.GetData() + row->m_Values.GetCount());
}

ZefPtr<StatsContainer> Row(std::initializer_list<uint32_t> values)
{
    ZefPtr<StatsContainer> row = NewRecord<StatsContainer>();
    // Edit sets the row's length to the size of the list, so a test can ask for any length,
    // including the five values that reading refuses.
    uint32_t* v = row->m_Values.Edit(uint32_t(values.size()));
    std::copy(values.begin(), values.end(), v);
    return row;
}

// Switches statistics off for one test and back on after it.
class StatisticsOff
{
public:
    // A guard object is used so that the switch goes back on even when a failed ASSERT leaves the
    // test early. It sets the switch to on and not to its earlier state, so guards must not be
    // nested: the inner one's end would switch statistics on for the rest of the outer one.
    StatisticsOff() { ZNSetStatisticsEnabled(false); }
    ~StatisticsOff() { ZNSetStatisticsEnabled(true); }
};

TEST(StoredStatsCollective, ResetGivesSixteenGribRowsOfTwentyFourZerosAndNoTeams)
{
    ZefPtr<StoredStatsCollective> stats = NewRecord<StoredStatsCollective>();
    // Gives Reset a team to remove; without it the two empty team lists checked below would prove
    // nothing.
    ASSERT_EQ(stats->AddTeam(XString("Old")), 0);
    ASSERT_EQ(stats->Reset(), S_OK);
    // The second call shows that the rows are replaced and not appended, which would make 32.
    ASSERT_EQ(stats->Reset(), S_OK);
    ASSERT_EQ(stats->m_GribStats.GetCount(), 16u);
    for (uint32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(ValuesOf(stats->m_GribStats[i]), std::vector<uint32_t>(24, 0)) << i;
    }
    // The rows must be separate records. If all 16 entries pointed at one row, the zeros above
    // would still match, but one Grib's values would appear under all the others.
    EXPECT_NE(stats->m_GribStats[0], stats->m_GribStats[1]);
    EXPECT_EQ(stats->m_TeamStats.GetCount(), 0u);
    EXPECT_EQ(stats->m_TeamNames.GetCount(), 0u);
}

TEST(StoredStatsCollective, TeamsGetTheIndexesOfTheirRowsAndNames)
{
    ZefPtr<StoredStatsCollective> stats = NewRecord<StoredStatsCollective>();
    ASSERT_EQ(stats->Reset(), S_OK);
    EXPECT_EQ(stats->AddTeam(XString("Red Army")), 0);
    EXPECT_EQ(stats->AddTeam(XString("Blue Moon")), 1);
    ASSERT_EQ(stats->m_TeamNames.GetCount(), 2u);
    EXPECT_STREQ(stats->m_TeamNames[0].GetText(), "Red Army");
    EXPECT_STREQ(stats->m_TeamNames[1].GetText(), "Blue Moon");
    ASSERT_EQ(stats->m_TeamStats.GetCount(), 2u);
    EXPECT_EQ(ValuesOf(stats->m_TeamStats[1]), std::vector<uint32_t>(24, 0));
}

TEST(StatsContainer, MergedGribRowsAddExceptPositionsNineAndNineteen)
{
    std::vector<uint32_t> five(24, 5), seven(24, 7);
    ZefPtr<StatsContainer> a = NewRecord<StatsContainer>();
    ZefPtr<StatsContainer> b = NewRecord<StatsContainer>();
    std::copy(five.begin(), five.end(), a->m_Values.Edit(24));
    std::copy(seven.begin(), seven.end(), b->m_Values.Edit(24));
    a->MergeGribRow(*b);
    std::vector<uint32_t> expected(24, 12);
    // Two positions keep the larger value and are not summed: 5 and 7 give 7 there, and 12
    // everywhere else.
    expected[9] = expected[19] = 7;
    EXPECT_EQ(ValuesOf(a.Get()), expected);
    // By now both rows hold 7 at position 9, so adding would show up as 14.
    b->MergeGribRow(*a); // the larger one kept either way
    EXPECT_EQ(ValuesOf(b.Get())[9], 7u);
}

TEST(StatsContainer, AddValuesAddsByPositionAndNotWhileStatisticsAreOff)
{
    ZefPtr<StatsContainer> row = Row({1, 2, 3, 4, 5, 6, 7});
    ZefPtr<StatsContainer> shot = Row({10, 20});
    // The shorter row adds to the positions it has: 1 + 10 and 2 + 20, while the other five values
    // stay.
    row->AddValues(*shot);
    EXPECT_EQ(ValuesOf(row.Get()), (std::vector<uint32_t>{11, 22, 3, 4, 5, 6, 7}));
    shot->AddValues(*row); // a longer row adds only what fits
    EXPECT_EQ(ValuesOf(shot.Get()), (std::vector<uint32_t>{21, 42}));
    // Lives to the end of the test, so it must come after the additions that are meant to count.
    StatisticsOff off;
    row->AddValues(*shot);
    EXPECT_EQ(ValuesOf(row.Get()), (std::vector<uint32_t>{11, 22, 3, 4, 5, 6, 7}));
}

TEST(DamageStatsContainer, EventsGoToTheThreeListsAndNotWhileStatisticsAreOff)
{
    ZefPtr<DamageStatsContainer> damage = NewRecord<DamageStatsContainer>();
    // The largest 32-bit task number is stored like any other, with no special treatment.
    EXPECT_EQ(damage->AddDamageRecord(0xFFFFFFFFu, 12, kWeaponBazooka), S_OK);
    EXPECT_EQ(damage->AddDamageRecord(40, 13, kWeaponSheep), S_OK);
    {
        // S_FALSE still counts as success, so a caller that only tests for failure won't notice
        // that the event was dropped. The block ends the guard before the lists are checked.
        StatisticsOff off;
        EXPECT_EQ(damage->AddDamageRecord(41, 14, kWeaponFlood), S_FALSE);
    }
    ASSERT_EQ(damage->m_RecipientTasks.GetCount(), 2u);
    ASSERT_EQ(damage->m_SenderTasks.GetCount(), 2u);
    ASSERT_EQ(damage->m_WeaponNames.GetCount(), 2u);
    EXPECT_EQ(damage->m_RecipientTasks[0], 0xFFFFFFFFu);
    EXPECT_EQ(damage->m_SenderTasks[1], 13u);
    EXPECT_EQ(damage->m_WeaponNames[1], uint32_t(kWeaponSheep));
}

TEST(ShotStatsCollective, ShotsRecordTheFiringGribOnlyWhileOneIsActive)
{
    ZefPtr<ShotStatsCollective> shots = NewRecord<ShotStatsCollective>();
    // An index of -1 means no Grib is active and is no error, whereas 16 lies past the last Grib,
    // 15, and is one. Neither adds a row.
    EXPECT_EQ(shots->AddShot(-1), S_FALSE);
    EXPECT_EQ(shots->AddShot(16), E_INVALIDARG);
    EXPECT_EQ(shots->m_Shots.GetCount(), 0u);
    EXPECT_EQ(shots->AddShot(3), S_OK);
    EXPECT_EQ(shots->AddShot(15), S_OK);
    ASSERT_EQ(shots->m_Shots.GetCount(), 2u);
    // A new shot is a row of seven values with the Grib's index in front and zeros behind it.
    EXPECT_EQ(ValuesOf(shots->m_Shots[0]), (std::vector<uint32_t>{3, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(ValuesOf(shots->m_Shots[1])[0], 15u);
}

TEST(TeamAwardsContainer, AnAwardIsPresentedOnce)
{
    ZefPtr<TeamAwardsContainer> awards = NewRecord<TeamAwardsContainer>();
    EXPECT_TRUE(awards->MarkReceived(4));
    ASSERT_EQ(awards->m_AwardsReceived.GetCount(), 15u);
    EXPECT_EQ(awards->m_AwardsReceived[4], 1u);
    EXPECT_EQ(awards->m_AwardsReceived[3], 0u);
    EXPECT_FALSE(awards->MarkReceived(4));
    // Out of range gives the same false as an award already received; 14 is the last valid index.
    EXPECT_FALSE(awards->MarkReceived(15));
    EXPECT_TRUE(awards->MarkReceived(14));
}

// A stored record whose lengths later code would index out of range.
struct BadRecord
{
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* Name;
    // A plain function pointer, so the lambdas in the table can't capture anything. The record is
    // built when its test runs, and the EXPECT checks inside the lambda count for that test.
    ZefPtr<XContainer> (*Make)();
};

const BadRecord kBadRecords[] = {
    {"RowOfFiveValues",
     [] {
         // The temporary from Row lives until the whole expression ends, so the returned pointer
         // is made while the record still exists.
         return ZefPtr<XContainer>(Row({1, 2, 3, 4, 5}).Get());
     }},
    {"ThreeGribRows",
     [] {
         ZefPtr<StoredStatsCollective> stats = NewRecord<StoredStatsCollective>();
         for (int i = 0; i < 3; ++i) {
             EXPECT_EQ(stats->m_GribStats.Append(NewRecord<StatsContainer>().Get()), S_OK);
         }
         return ZefPtr<XContainer>(stats.Get());
     }},
    {"TeamNameWithoutRow",
     [] {
         ZefPtr<StoredStatsCollective> stats = NewRecord<StoredStatsCollective>();
         // Reset supplies the 16 Grib rows, leaving the name without a team row as the mismatch.
         EXPECT_EQ(stats->Reset(), S_OK);
         stats->m_TeamNames.Edit(1)[0] = XString("Nobody");
         return ZefPtr<XContainer>(stats.Get());
     }},
    {"DamageListsOfDifferentLengths",
     [] {
         ZefPtr<DamageStatsContainer> damage = NewRecord<DamageStatsContainer>();
         EXPECT_EQ(damage->AddDamageRecord(1, 2, kWeaponBazooka), S_OK);
         // One event puts one entry in each list; this stretches the senders to two.
         damage->m_SenderTasks.Edit(2);
         return ZefPtr<XContainer>(damage.Get());
     }},
    {"DamageByNoWeapon",
     [] {
         ZefPtr<DamageStatsContainer> damage = NewRecord<DamageStatsContainer>();
         // AddDamageRecord takes kWeaponTerminal without complaint; the refusal comes only on
         // loading.
         EXPECT_EQ(damage->AddDamageRecord(1, 2, kWeaponTerminal), S_OK);
         return ZefPtr<XContainer>(damage.Get());
     }},
    {"FourteenAwards",
     [] {
         ZefPtr<TeamAwardsContainer> awards = NewRecord<TeamAwardsContainer>();
         awards->m_AwardsReceived.Edit(14);
         return ZefPtr<XContainer>(awards.Get());
     }},
    {"AwardTeamWithoutName",
     [] {
         ZefPtr<TeamAwardsCollective> awards = NewRecord<TeamAwardsCollective>();
         EXPECT_EQ(awards->m_TeamAwards.Append(NewRecord<TeamAwardsContainer>().Get()), S_OK);
         return ZefPtr<XContainer>(awards.Get());
     }},
};

// GoogleTest finds this by the argument's type and uses it in failure messages in place of a dump
// of the struct's bytes.
void PrintTo(const BadRecord& r, std::ostream* os)
{
    *os << r.Name;
}

class StatsRefusalTest : public ::testing::TestWithParam<std::tuple<BadRecord, Encoding>>
{
protected:
    // GoogleTest builds a new fixture for each test, so no two cases share a BankFolder object.
    BankFolder m_Folder;
};

TEST_P(StatsRefusalTest, RecordIsRefused)
{
    ZefPtr<XContainer> record = std::get<0>(GetParam()).Make();
    EXPECT_TRUE(RecordIsRefusedOnLoad(record.Get(), std::get<1>(GetParam()), m_Folder));
}

INSTANTIATE_TEST_SUITE_P(BadRecords, StatsRefusalTest,
                         ::testing::Combine(::testing::ValuesIn(kBadRecords), ::testing::ValuesIn(kEncodings)),
                         [](const ::testing::TestParamInfo<std::tuple<BadRecord, Encoding>>& info) {
                             // The encoding's name keeps the tests of one record apart, since
                             // GoogleTest requires unique names within a suite.
                             return std::string(std::get<0>(info.param).Name) + "_" + std::get<1>(info.param).Name;
                         });

} // namespace

// Stands outside the unnamed namespace so that the shared checks can link to it. The span points
// into a static array and stays valid for the whole run.
std::span<const ExpectedClass> RecordClassesUnderTest()
{
    return kClasses;
}

// The statistics sources: which Grib a deed is credited to (the acting Grib, for creditable
// weapons only), the kinds of kill, the shots that are no shots, crates, the time alive, and the
// fall-back from the active Grib to the last one.
#include "tests/code/brantle/rules/RulesFixture.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/stats/DamageStatsContainer.h"
#include "code/brantle/data/stats/ZNStatsSources.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "code/brantle/rules/StatsSourceEntity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Gribs 0 and 1 play for team 0, Grib 2 for team 1 (allied with team 0), Grib 3 for team 2.
class StatsSourceTest : public RulesFixture
{
protected:
    // Grib 0 is made the active one both in the manager view and in the data value, so a test that
    // wants another source has to change the one that ranks higher.
    void SetUp() override
    {
        RulesFixture::SetUp();
        const uint8_t teams[] = {0, 0, 1, 2};
        for (int32_t grib = 0; grib < 4; ++grib)
            ZNGetGribData(grib)->m_TeamIndex = teams[grib];
        // Teams are allies when their group numbers are equal: teams 0 and 1 share group 0, and
        // team 2 stands alone.
        ZNGetTeamData(0)->m_AlliedGroup = 0;
        ZNGetTeamData(1)->m_AlliedGroup = 0;
        ZNGetTeamData(2)->m_AlliedGroup = 2;
        SetInt("ActiveGribIndex", 0);
        ZNSetGribManagerView(&m_Gribs);
        m_Gribs.m_Active = 0;
    }
    // Puts a hit into the recent damage, where the sources later look up the weapon by the
    // recipient's task. The sender is always 99, which has no part in the credit.
    void RecordHit(TaskId recipient, uint32_t weapon)
    {
        XContainer* record = nullptr;
        ASSERT_EQ(ZNGetDataContainer("RecentDamage", &record), S_OK);
        ASSERT_EQ(static_cast<DamageStatsContainer*>(record)->AddDamageRecord(uint32_t(recipient), 99, weapon), S_OK);
    }
    // Builds the text the listener writes down for one broadcast, so expectations can be compared
    // as whole lists, order included.
    static std::string Update(int32_t value, int32_t grib, StatsUpdateKind kind)
    {
        return "Stats.Update " + std::to_string(value) + " " + std::to_string(grib) + " " + std::to_string(kind);
    }

    FakeGribManager m_Gribs;
};

struct CreditCase
{
    // Also becomes the last part of the test's name, so it must be unique in the table and hold
    // only letters, digits or underscores.
    const char* Name;
    uint32_t Weapon;
    bool Credited;
};

// Lets the test library print the case by its name instead of as raw bytes.
void PrintTo(const CreditCase& c, std::ostream* os)
{
    *os << c.Name;
}

class CreditTable : public StatsSourceTest, public ::testing::WithParamInterface<CreditCase>
{
};

TEST_P(CreditTable, DamageIsCreditedToTheActingGribForCreditableWeaponsOnly)
{
    const CreditCase& c = GetParam();
    // The view says 1 while ActiveGribIndex still says 0, so the expected credit to Grib 1 also
    // proves that the view is asked first.
    m_Gribs.m_Active = 1;
    RecordHit(4711, c.Weapon);
    // Grib 3 takes the damage as task 4711. The task finds the weapon, and the broadcast names the
    // acting Grib, not the one that was hurt.
    EXPECT_EQ(ZNStatsRecordDamage(25, 3, 4711), c.Credited ? kStatsUpdateSent : kStatsNoUpdate);
    EXPECT_EQ(StatsSourceEntity::IsCreditableWeapon(c.Weapon), c.Credited);
    if (c.Credited)
        EXPECT_EQ(Heard(), std::vector<std::string>{Update(25, 1, kStatsDamageDealt)});
    else
        EXPECT_TRUE(Heard().empty());
}

// The markers, utilities and mysteries are refused although they share the weapon numbering. The
// undefined weapon is accepted, which is what lets damage without a record be credited.
const CreditCase kCreditCases[] = {
    {"Bazooka", kWeaponBazooka, true},
    {"BananaBomb", kWeaponBananaBomb, true},
    {"Landmine", kWeaponLandmine, false},
    {"Shotgun", kWeaponShotgun, true},
    {"PoisonArrow", kWeaponPoisonArrow, true},
    {"SentryGun", kWeaponSentryGun, false},
    {"SniperRifle", kWeaponSniperRifle, true},
    {"ClusterBomb", kWeaponClusterBomb, true},
    {"Bananette", kWeaponBananette, true},
    {"MarkerBeforeWeapons", kWeaponOneBeforeFirst, false},
    {"MarkerAfterWeapons", kWeaponOneAfterLast, false},
    {"NinjaRope", kUtilityNinjaRope, false},
    {"MysteryFlood", kMysteryFlood, false},
    {"InventorySize", kInventorySize, false},
    {"Undefined", kWeaponUndefined, true},
};

INSTANTIATE_TEST_SUITE_P(Weapons, CreditTable, ::testing::ValuesIn(kCreditCases),
                         [](const ::testing::TestParamInfo<CreditCase>& info) { return info.param.Name; });

TEST_F(StatsSourceTest, UnrecordedDamageIsCreditedAsNoWeapon)
{
    RecordHit(1000, kWeaponLandmine); // another task's hit
    // Task 2000 has no record of its own. If the search took the landmine hit on task 1000
    // instead, nothing would be sent.
    EXPECT_EQ(ZNStatsRecordDamage(10, 2, 2000), kStatsUpdateSent);
    EXPECT_EQ(Heard(), std::vector<std::string>{Update(10, 0, kStatsDamageDealt)});
}

TEST_F(StatsSourceTest, TheFirstRecordedHitOnATaskDecides)
{
    RecordHit(300, kWeaponSentryGun);
    RecordHit(300, kWeaponBazooka);
    // The sentry gun came first and earns no credit; had the later bazooka hit been used, an
    // update would have been sent.
    EXPECT_EQ(ZNStatsRecordDamage(10, 2, 300), kStatsNoUpdate);
    uint32_t sender = 0, weapon = 0;
    EXPECT_EQ(StatsSourceEntity::FindRecentDamage(300, &sender, &weapon), S_OK);
    EXPECT_EQ(sender, 99u);
    EXPECT_EQ(weapon, uint32_t(kWeaponSentryGun));
    // S_FALSE counts as success for the usual SUCCEEDED test, so a caller has to compare with S_OK
    // to know that a hit was found.
    EXPECT_EQ(StatsSourceEntity::FindRecentDamage(301, &sender, &weapon), S_FALSE);
}

struct DeathCase
{
    const char* Name;
    int32_t Killer; // the acting Grib
    int32_t Dying;
    uint32_t Weapon; // of the last damage
    // The broadcasts expected from the death alone, in the order they are sent.
    std::vector<std::string> Heard;
};

void PrintTo(const DeathCase& c, std::ostream* os)
{
    *os << c.Name;
}

class DeathTable : public StatsSourceTest, public ::testing::WithParamInterface<DeathCase>
{
};

TEST_P(DeathTable, AKillIsFriendlyOrHostileByTeamAndAlliance)
{
    const DeathCase& c = GetParam();
    m_Gribs.m_Active = c.Killer;
    RecordHit(555, c.Weapon);
    // This report makes the weapon the last damage, which the death then looks at. Its own
    // broadcast is cleared so that only those of the death are compared.
    ZNStatsRecordDamage(0, c.Dying, 555); // the Grib logic's last report before the death
    ClearHeard();
    ZNStatsRecordDeath(c.Dying);
    EXPECT_EQ(Heard(), c.Heard);
}

// Has to stay above the table: both are built at start-up in the order they stand in this file,
// and the table's rows use this string.
const std::string kAlive = "Stats.Update 0 ";

// The time alive goes out first, for the Grib that died, and then the kill, for the one that
// acted. In the TeamMate row, Grib 1 gets kind 14 and Grib 0 gets kind 4, a friendly kill; kind 3
// is a hostile one. Starburst cancels the credit only when a Grib kills itself.
const DeathCase kDeathCases[] = {
    {"SelfKillIsFriendly", 1, 1, kWeaponBazooka, {kAlive + "1 14", "Stats.Update 1 1 4"}},
    {"StarburstSelfKillCountsNothing", 1, 1, kWeaponStarburst, {kAlive + "1 14"}},
    {"TeamMate", 0, 1, kWeaponGrenade, {kAlive + "1 14", "Stats.Update 1 0 4"}},
    {"AlliedTeam", 0, 2, kWeaponGrenade, {kAlive + "2 14", "Stats.Update 1 0 4"}},
    {"Enemy", 0, 3, kWeaponGrenade, {kAlive + "3 14", "Stats.Update 1 0 3"}},
    {"EnemyByStarburst", 0, 3, kWeaponStarburst, {kAlive + "3 14", "Stats.Update 1 0 3"}},
    // The kill is the acting Grib's whatever weapon dealt the last damage.
    {"EnemyByLandmine", 0, 3, kWeaponLandmine, {kAlive + "3 14", "Stats.Update 1 0 3"}},
};

INSTANTIATE_TEST_SUITE_P(Deaths, DeathTable, ::testing::ValuesIn(kDeathCases),
                         [](const ::testing::TestParamInfo<DeathCase>& info) { return info.param.Name; });

TEST_F(StatsSourceTest, DeathsWhileTheWaterRisesCountNoKillButTheTimeAlive)
{
    SetInt("RoundTime", 600000);
    SetInt("RoundTimeRemaining", 480500);
    ZNStatsSetKillCreditSuspended(true);
    // The result speaks only for the kill: it says no update although the time alive is broadcast,
    // here 600000 - 480500 = 119500 ms, cut to 119 seconds.
    EXPECT_EQ(ZNStatsRecordDeath(3), kStatsNoUpdate);
    // The suspension is a switch outside the fixture, so it is turned off again at once and later
    // kills count as usual.
    ZNStatsSetKillCreditSuspended(false);
    EXPECT_EQ(Heard(), std::vector<std::string>{Update(119, 3, kStatsTimeAlive)});
}

TEST_F(StatsSourceTest, TheTimeAliveIsTheRoundsElapsedTimeInWholeSeconds)
{
    struct Case
    {
        int32_t RoundTime;
        int32_t Remaining;
        uint32_t Elapsed;
        int32_t Seconds;
    };
    // The clock is used only if the time left lies between 0 and the round time. In the first row
    // it gives 119 and the elapsed 5000 ms are ignored. In the fourth, counting with -5 would give
    // 600 seconds, so the elapsed 9000 ms give 9. In the last, 4294967295 ms give 4294967 seconds,
    // where a signed reading would be -1 ms.
    const Case cases[] = {
        {600000, 480500, 5000, 119},  // a round limit: the time the round clock ran down
        {0, 0, 125999, 125},          // no round limit: the round's elapsed time
        {0, 1000, 7000, 7},           // more left than the round had (a script's doing)
        {600000, -5, 9000, 9},        // a remaining time below 0 is no count-down either
        {0, 0, 0xFFFFFFFFu, 4294967}, // the elapsed time is unsigned
    };
    for (const Case& c : cases) {
        ClearHeard();
        SetInt("RoundTime", c.RoundTime);
        SetInt("RoundTimeRemaining", c.Remaining);
        // The data value is a signed integer, so the cast stores the same bits and the source has
        // to read them as unsigned.
        SetInt("ElapsedRoundTime", int32_t(c.Elapsed));
        ZNStatsRecordTurnTime(5);
        EXPECT_EQ(Heard(), std::vector<std::string>{Update(c.Seconds, 5, kStatsTimeAlive)}) << c.RoundTime;
    }
}

TEST_F(StatsSourceTest, SkipGoAndTheFlightDrinkAreNoShots)
{
    ZNGetGribData(0)->m_WeaponIndex = WeaponNameEnum(kUtilitySkipGo);
    // The result is the same as for a counted shot although nothing is broadcast, so only the
    // heard list tells the two apart.
    EXPECT_EQ(ZNStatsRecordShot(), kStatsUpdateSent);
    ZNGetGribData(0)->m_WeaponIndex = WeaponNameEnum(kUtilityRedbull);
    EXPECT_EQ(ZNStatsRecordShot(), kStatsUpdateSent);
    EXPECT_TRUE(Heard().empty());
    // A skipped turn is counted by its own call, not through the shot.
    EXPECT_EQ(ZNStatsRecordSkipGo(0), kStatsUpdateSent);
    ZNGetGribData(0)->m_WeaponIndex = WeaponNameEnum(kWeaponSheep);
    EXPECT_EQ(ZNStatsRecordShot(), kStatsUpdateSent);
    EXPECT_EQ(Heard(),
              (std::vector<std::string>{Update(1, 0, kStatsSkipGo), Update(kWeaponSheep, 0, kStatsShotFired)}));
    m_Gribs.m_Active = -1; // no Grib is active: no current weapon to count
    EXPECT_EQ(ZNStatsRecordShot(), kStatsNoUpdate);
}

TEST_F(StatsSourceTest, CratesCountByType)
{
    const struct
    {
        int32_t Type;
        int32_t Result;
    } crates[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 0}, {5, 1}, {9, 0}, {-1, 1}};
    // Types 3, 5 and -1 return 1 and send nothing; the other five return 0 and send one update
    // each, in the order of the list. Type 9 goes out as kind 9.
    for (const auto& crate : crates)
        EXPECT_EQ(ZNStatsRecordCrate(crate.Type), crate.Result) << crate.Type;
    EXPECT_EQ(Heard(), (std::vector<std::string>{Update(1, 0, kStatsWeaponCrate), Update(1, 0, kStatsHealthCrate),
                                                 Update(1, 0, kStatsUtilityCrate), Update(1, 0, kStatsMysteryCrate),
                                                 "Stats.Update 1 0 9"}));
}

// The order is the manager view, then ActiveGribIndex, then LastActiveGribIndex; each is asked
// only when the one before has no Grib. The steps below switch them off one by one: 0, then 2,
// then 3.
TEST_F(StatsSourceTest, TheActingGribFallsBackToTheLastOneThatHadATurn)
{
    EXPECT_EQ(StatsSourceEntity::GetActingGrib(), 0);
    m_Gribs.m_Active = -1;
    SetInt("ActiveGribIndex", 2);
    EXPECT_EQ(StatsSourceEntity::GetActingGrib(), 2);
    // The odd starting value shows that the call writes the team in both outcomes: 1 for Grib 2,
    // and -1 when it fails below.
    int32_t team = -7;
    EXPECT_EQ(StatsSourceEntity::GetActingTeam(&team), S_OK);
    EXPECT_EQ(team, 1);
    SetInt("ActiveGribIndex", -1);
    SetInt("LastActiveGribIndex", 3);
    EXPECT_EQ(StatsSourceEntity::GetActingGrib(), 3);
    EXPECT_EQ(ZNStatsRecordBarrel(), kStatsUpdateSent);
    EXPECT_EQ(ZNStatsRecordLandmine(), kStatsUpdateSent);
    EXPECT_EQ(Heard(), (std::vector<std::string>{Update(1, 3, kStatsBarrel), Update(1, 3, kStatsLandmine)}));
    // Nobody has had a turn, or a script named a slot that does not exist: no credit.
    for (int32_t last : {-1, 16, 1 << 30}) {
        SetInt("LastActiveGribIndex", last);
        EXPECT_EQ(StatsSourceEntity::GetActingGrib(), -1) << last;
        EXPECT_EQ(ZNStatsRecordBarrel(), kStatsNoUpdate) << last;
        EXPECT_EQ(StatsSourceEntity::GetActingTeam(&team), E_FAIL) << last;
        EXPECT_EQ(team, -1);
    }
}

TEST_F(StatsSourceTest, ABatBlowIntoTheWaterCountsForTheGribItHitLast)
{
    RecordHit(700, kWeaponBaseballBat);
    // The bat hit and the Grib it struck are remembered from this damage report; the later call
    // passes only the Grib that drowned.
    ZNStatsRecordDamage(30, 3, 700);
    ClearHeard();
    // Grib 2 is not the one struck, so nothing is broadcast, yet the result still says sent.
    EXPECT_EQ(ZNStatsRecordBatIntoWater(2), kStatsUpdateSent); // another Grib drowns
    EXPECT_TRUE(Heard().empty());
    EXPECT_EQ(ZNStatsRecordBatIntoWater(3), kStatsUpdateSent);
    // The credit goes to the acting Grib 0, not to Grib 3, which drowned.
    EXPECT_EQ(Heard(), std::vector<std::string>{Update(1, 0, kStatsBatIntoWater)});
}

TEST_F(StatsSourceTest, ABatBlowIsForgottenWhenTheTurnEnds)
{
    RecordHit(700, kWeaponBaseballBat);
    ZNStatsRecordDamage(30, 3, 700);
    // The last damage is static state that outlives a single report, so without this reset a Grib
    // drowning in a later turn would still be credited to the old blow.
    StatsSourceEntity::ResetLastDamage();
    ClearHeard();
    EXPECT_EQ(ZNStatsRecordBatIntoWater(3), kStatsUpdateSent);
    EXPECT_TRUE(Heard().empty());
}

TEST_F(StatsSourceTest, AJetpackFlightReportsTheFuelBurnt)
{
    // The fuel burnt is the start minus the end: 300 - 120 = 180 here, and 50 - 10 = 40 for the
    // flight below, which keeps its figures in its own fields until it sends them.
    EXPECT_EQ(ZNStatsRecordJetpackFuel(2, 300, 120), kStatsUpdateSent);
    ZefPtr<JetpackStatsSourceEntity> flight(
        static_cast<JetpackStatsSourceEntity*>(JetpackStatsSourceEntity::sClass.CreateInstance()));
    flight->m_GribIndex = 1;
    flight->m_StartFuel = 50;
    flight->m_EndFuel = 10;
    EXPECT_EQ(flight->SendFuelUsed(), kStatsUpdateSent);
    EXPECT_EQ(Heard(), (std::vector<std::string>{Update(180, 2, kStatsJetpackFuel), Update(40, 1, kStatsJetpackFuel)}));
}

} // namespace

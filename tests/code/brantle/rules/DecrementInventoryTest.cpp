// Using up one item: nothing while any of the allied group's, the team's and the Grib's
// inventories holds it unlimited; otherwise one from the first holding a count, in that order;
// amounts of 128 and more are counts too.
#include "tests/code/brantle/rules/RulesFixture.h"

#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/weapons/WeaponInventory.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "code/brantle/rules/ZNDecrementInventory.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TakeCase
{
    const char* Name;
    uint8_t Alliance, Team, Grib; // before
    uint8_t AllianceAfter, TeamAfter, GribAfter;
    ZefResult Result;
};

void PrintTo(const TakeCase& c, std::ostream* os)
{
    *os << c.Name;
}

// Grib 5 plays for team 2, which belongs to allied group 1.
class DecrementInventoryTest : public RulesFixture, public ::testing::WithParamInterface<TakeCase>
{
protected:
    void SetUp() override
    {
        RulesFixture::SetUp();
        ZNGetGribData(5)->m_TeamIndex = 2;
        ZNGetTeamData(2)->m_AlliedGroup = 1;
        SetInt("ActiveGribIndex", 5);
    }
};

TEST_P(DecrementInventoryTest, TakesOneFromTheFirstInventoryThatHoldsACount)
{
    const TakeCase& c = GetParam();
    ZNGetAllianceInventory(1)->SetAmount(kWeaponGrenade, c.Alliance);
    ZNGetTeamInventory(2)->SetAmount(kWeaponGrenade, c.Team);
    ZNGetGribInventory(5)->SetAmount(kWeaponGrenade, c.Grib);
    InfoLogCapture log;
    EXPECT_EQ(ZNDecrementInventory(kWeaponGrenade, kActiveGribSlot), c.Result);
    EXPECT_EQ(ZNGetAllianceInventory(1)->GetAmount(kWeaponGrenade), c.AllianceAfter);
    EXPECT_EQ(ZNGetTeamInventory(2)->GetAmount(kWeaponGrenade), c.TeamAfter);
    EXPECT_EQ(ZNGetGribInventory(5)->GetAmount(kWeaponGrenade), c.GribAfter);
    const bool logged = log.Text().find("Decrementing weapon count, but there are no weapons in the     inventory! "
                                        "(kWeaponGrenade)\r\n") != std::string::npos;
    EXPECT_EQ(logged, c.Result == S_FALSE) << log.Text();
}

const TakeCase kTakeCases[] = {
    {"AllianceFirst", 2, 3, 4, 1, 3, 4, S_OK},
    {"ThenTeam", 0, 3, 4, 0, 2, 4, S_OK},
    {"ThenGrib", 0, 0, 1, 0, 0, 0, S_OK},
    {"UnlimitedInTeam", 2, 255, 4, 2, 255, 4, S_OK},
    {"UnlimitedInGrib", 0, 0, 255, 0, 0, 255, S_OK},
    {"CountOf200IsTaken", 0, 200, 0, 0, 199, 0, S_OK},
    {"CountOf128IsTaken", 128, 0, 0, 127, 0, 0, S_OK},
    {"NoneAnywhere", 0, 0, 0, 0, 0, 0, S_FALSE},
};

INSTANTIATE_TEST_SUITE_P(Cases, DecrementInventoryTest, ::testing::ValuesIn(kTakeCases),
                         [](const ::testing::TestParamInfo<TakeCase>& info) { return info.param.Name; });

TEST_F(RulesFixture, DecrementingForAGribWithoutRecordsChangesNothing)
{
    KernelLogCapture log;
    EXPECT_EQ(ZNDecrementInventory(kWeaponGrenade, 16), E_FAIL);
    EXPECT_EQ(ZNDecrementInventory(kWeaponGrenade, -5), E_FAIL);
    ZNGetGribData(4)->m_TeamIndex = 200; // a team slot that does not exist
    EXPECT_EQ(ZNDecrementInventory(kWeaponGrenade, 4), E_FAIL);
    EXPECT_NE(log.m_Text.find("no Grib or team record"), std::string::npos) << log.m_Text;
    // An id that reaches no field holds nothing anywhere.
    InfoLogCapture info;
    EXPECT_EQ(ZNDecrementInventory(1000, 0), S_FALSE);
    EXPECT_NE(info.Text().find("(?)"), std::string::npos);
}

} // namespace

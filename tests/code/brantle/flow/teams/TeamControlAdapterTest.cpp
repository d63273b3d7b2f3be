// The set-ups' view of the teams: before the team control service runs (a quick start before any
// menu) it still draws fresh Grib names and loads real weapons into a slot's own record; the tip
// waits for the service; whether allied teams count comes from the game type.
#include "tests/code/brantle/flow/teams/TeamControlTestSupport.h"

#include "code/brantle/data/setup/StoreWeaponFactory.h"
#include "code/brantle/flow/TeamControlAdapter.h"
#include "code/brantle/flow/ZNTeamControlSeam.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

class TeamControlAdapterTest : public TeamControlTest
{
protected:
    void SetUp() override
    {
        TeamControlTest::SetUp();
        AddValue("GameOver.SubGameType", "");
        AddValue("FETXT.Factory.Blaster", "Blaster");
        auto* locked = AddRecord<WeaponFactoryCollective>("DATA.LockedWeapons");
        ZefPtr<StoreWeaponFactory> entry(static_cast<StoreWeaponFactory*>(StoreWeaponFactory::sClass.CreateInstance()));
        ZefPtr<WeaponFactoryContainer> part(
            static_cast<WeaponFactoryContainer*>(WeaponFactoryContainer::sClass.CreateInstance()));
        part->m_Name = "FETXT.Factory.Blaster";
        entry->m_Weapon.Set(part.Get());
        entry->m_StockWeapon = true;
        ASSERT_EQ(locked->m_Weapons.Append(entry.Get()), S_OK);
        ZNInstallTeamControlAdapter();
    }
    void TearDown() override
    {
        ZNRemoveTeamControlAdapter();
        TeamControlTest::TearDown();
    }
    void StopService()
    {
        m_Tasks->RemoveAllTasks();
        m_Tasks->ReleaseRemovedTasks();
        m_ServiceHolder.Reset();
        m_Service = nullptr;
        ASSERT_EQ(TeamControlService::GetInstance(), nullptr);
    }
};

TEST_F(TeamControlAdapterTest, BeforeTheServiceRunsNamesAndWeaponsAreStillReal)
{
    StopService();
    ZNTeamControl* teams = ZNGetTeamControl();
    ASSERT_NE(teams, nullptr);
    EXPECT_FALSE(teams->IsServiceRunning());

    SetText("User.HumanGrib1", "Stale");
    std::set<std::string> names;
    for (uint32_t grib = 1; grib <= 4; ++grib) {
        teams->GenerateRandomGribName(grib);
        names.insert(Text(("User.HumanGrib" + std::to_string(grib)).c_str()));
    }
    EXPECT_EQ(names.size(), 4u);
    EXPECT_EQ(names.count("Stale"), 0u);
    EXPECT_EQ(names.count(""), 0u);

    // The slot gets a record of its own; the one it held (which another slot may share) keeps
    // its weapon.
    ZefPtr<StoreWeaponFactory> shared(static_cast<StoreWeaponFactory*>(StoreWeaponFactory::sClass.CreateInstance()));
    m_Init->SetTeamCustomWeapon(1, shared.Get());
    teams->LoadWeaponInto("FETXT.Factory.Blaster", m_Init, 2);
    const StoreWeaponFactory* loaded = m_Init->GetTeamCustomWeapon(1);
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded, shared.Get());
    EXPECT_EQ(shared->m_Weapon.Get(), nullptr);
    ASSERT_NE(loaded->m_Weapon.Get(), nullptr);
    EXPECT_EQ(std::string(loaded->m_Weapon.Get()->m_Name.c_str()), "Blaster");
    // Slots outside 1 to 4 and a missing record are ignored.
    teams->LoadWeaponInto("FETXT.Factory.Blaster", m_Init, 0);
    teams->LoadWeaponInto("FETXT.Factory.Blaster", m_Init, 5);
    teams->LoadWeaponInto("FETXT.Factory.Blaster", nullptr, 1);
    EXPECT_EQ(m_Init->GetTeamCustomWeapon(0), nullptr);

    // The start tip is the service's: nothing while it does not run.
    SetNumber("FE.CanGameStart", 7);
    teams->CheckGameStart("LocalGame");
    EXPECT_EQ(Number("FE.CanGameStart"), 7);
}

TEST_F(TeamControlAdapterTest, WithTheServiceTheTipIsShownAndAlliesFollowTheGameType)
{
    ZNTeamControl* teams = ZNGetTeamControl();
    ASSERT_NE(teams, nullptr);
    EXPECT_TRUE(teams->IsServiceRunning());
    teams->CheckGameStart("LocalGame");
    EXPECT_EQ(Text("Game.Start.Text"), "Add a team");

    TeamControlService::AlliesQuery allies = TeamControlService::GetAlliesQuery();
    ASSERT_NE(allies, nullptr);
    struct TeamControlAdapterAlliesCase
    {
        const char* SubType;
        bool Allies;
    };
    for (const TeamControlAdapterAlliesCase& c : {TeamControlAdapterAlliesCase{"", true},
                                                  {"Fort", true},
                                                  {"Survivor", false},
                                                  {"Destruction", false},
                                                  {"Statue", false}}) {
        SetText("GameOver.SubGameType", c.SubType);
        EXPECT_EQ(allies(), c.Allies) << c.SubType;
    }

    ZNRemoveTeamControlAdapter();
    EXPECT_EQ(ZNGetTeamControl(), nullptr);
    EXPECT_EQ(TeamControlService::GetAlliesQuery(), nullptr);
}

} // namespace

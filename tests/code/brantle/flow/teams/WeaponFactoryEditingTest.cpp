// The weapon factory: stepping floats and gun parts, the property rules of the arrows, the cost
// that decides whether a changed weapon can be accepted, and the list of the launch type's page.
#include "tests/code/brantle/flow/teams/TeamControlTestSupport.h"

#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/data/setup/StoreWeaponFactory.h"
#include "code/brantle/data/setup/WeaponFactoryCostContainer.h"
#include "code/brantle/data/shared/TwoTextMessage.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "engine/kernel/dataresources/XDataResource.h"

#include <gtest/gtest.h>

namespace {

// Drives the weapon factory of the team service, partly by direct calls and partly by the messages
// the set-up screen sends, and checks the outcome in the edited weapon, its cluster, the list rows
// and the named data values. The fixture fills an edit store and a backup store with fresh weapon
// and cluster records, and the tests change the edit store. Adjust() sends one property change at
// a time, while ZNMsg.CreateFactoryList builds the rows for the launch type set beforehand. A
// launch type therefore has to be set before the list is created or a property is stepped.
class WeaponFactoryEditingTest : public TeamControlTest
{
protected:
    void SetUp() override
    {
        TeamControlTest::SetUp();
        for (const char* name : {"Q.WeaponChanged", "Q.Changed", "ZNFE.EnableWFPageNext", "ZNFE.EnableWFPagePrev"})
            AddValue(name, int32_t(0));
        for (const char* name : {"Q.NameWeapon", "Q.WeaponNewName", "ZNFE.WeaponFactoryType",
                                 "ZND.CurrentDroppedPayload", "ZNFE.MissionPage"})
            AddValue(name, "");
        AddValue("ZNFE.WFCost", 0.0f);
        m_List = AddRecord<ZNFE_ListBoxContents>("ZNFE.WeaponFactory1List");
        m_Thrown = AddRecord<WeaponFactoryThrownCostContainer>("WeaponFactoryThrownCost");
        XContainer* record = nullptr;
        // The cast below is unchecked, so these two names must hold StoreWeaponFactory records. A
        // failed ASSERT in SetUp keeps the test body from running, so the tests need no null check
        // on m_Edit.
        ASSERT_EQ(m_Data->GetContainer(XString("ZND.EditWeapon"), &record), S_OK);
        m_Edit = static_cast<StoreWeaponFactory*>(record);
        ASSERT_EQ(m_Data->GetContainer(XString("ZND.BackupWeapon"), &record), S_OK);
        m_Backup = static_cast<StoreWeaponFactory*>(record);
        // Each store gets its own pair of records. Sharing one pair would make an edit show up in
        // the backup as well, and a changed weapon could no longer be told from its backup.
        for (StoreWeaponFactory* store : {m_Edit, m_Backup}) {
            ZefPtr<WeaponFactoryContainer> weapon(
                static_cast<WeaponFactoryContainer*>(WeaponFactoryContainer::sClass.CreateInstance()));
            ZefPtr<WeaponFactoryContainer> cluster(
                static_cast<WeaponFactoryContainer*>(WeaponFactoryContainer::sClass.CreateInstance()));
            store->m_Weapon.Set(weapon.Get());
            store->m_Cluster.Set(cluster.Get());
        }
    }
    // Both accessors dereference without a check and rely on SetUp having filled the store.
    WeaponFactoryContainer& Weapon() { return *m_Edit->m_Weapon.Get(); }
    WeaponFactoryContainer& Cluster() { return *m_Edit->m_Cluster.Get(); }
    // The argument is "+" or "-" for a step, or a number as text for a payload chosen directly.
    // Commands such as PageNext and LaunchTypeLaunched are sent the same way, with the default "+"
    // as their argument.
    void Adjust(const char* property, const char* argument = "+")
    {
        MessageNameHandle handle("ZNMsg.AdjustFactoryList");
        EXPECT_TRUE(ZNBroadcastMessage<TwoTextMessage>(handle, property, argument));
    }

    // Plain pointers to records found or added by name in SetUp; the fixture does not release them
    // itself.
    StoreWeaponFactory* m_Edit = nullptr;
    StoreWeaponFactory* m_Backup = nullptr;
    ZNFE_ListBoxContents* m_List = nullptr;
    WeaponFactoryThrownCostContainer* m_Thrown = nullptr;
};

TEST_F(WeaponFactoryEditingTest, StepWithWrapWalksInTenthsWrapsAndPinsWithinTheTolerance)
{
    struct StepCase
    {
        float Value;
        float Low;
        bool Down;
        float Expected;
    };
    // A step is 0.1 and the upper end 1.0. A value within 0.05 of the end it moves towards counts
    // as being there and wraps: 0.97 up gives 0.0, and 0.14 down with the low end 0.1 gives 1.0.
    // Outside that tolerance an overshoot is pinned instead: 0.93 up would be 1.03 and gives 1.0,
    // 0.16 down would be 0.06 and gives 0.1.
    const StepCase cases[] = {
        {1.0f, 0.0f, false, 0.0f}, {0.0f, 0.0f, true, 1.0f}, {0.97f, 0.0f, false, 0.0f}, {0.93f, 0.0f, false, 1.0f},
        {0.5f, 0.0f, false, 0.6f}, {0.1f, 0.1f, true, 1.0f}, {0.16f, 0.1f, true, 0.1f},  {0.14f, 0.1f, true, 1.0f},
    };
    for (const StepCase& c : cases)
        EXPECT_NEAR(TeamControlService::StepWithWrap(c.Value, c.Low, 1.0f, 0.05f, c.Down), c.Expected, 1e-6f)
            << c.Value << (c.Down ? " down" : " up");
}

TEST_F(WeaponFactoryEditingTest, GunPartsCycleThroughTheEightVariantsOfTheirPart)
{
    struct PartCase
    {
        const char* Mesh;
        int32_t Direction;
        const char* Next;
        uint32_t Family;
    };
    // Each family has a plain mesh and one ending in 1, and the cycle runs through the families in
    // the order of their numbers, 1 to 4, then round. The number returned is that of the resulting
    // mesh: TankGunBody1 stepped up gives RayGunBody and 2. A name that is no known part comes
    // back unchanged with 0.
    const PartCase cases[] = {
        {"Factory.TankGunBody", 1, "Factory.TankGunBody1", 1},
        {"Factory.TankGunBody1", 1, "Factory.RayGunBody", 2},
        {"Factory.TankGunBody", -1, "Factory.BlasterGunBody1", 4},
        {"Factory.BlasterGunSight1", 1, "Factory.TankGunSight", 1},
        {"Factory.RevolverGunButt1", -1, "Factory.RevolverGunButt", 3},
        {"Factory.RayGunBarrel", -1, "Factory.TankGunBarrel1", 1},
        {"Factory.TankGunWheel", 1, "Factory.TankGunWheel", 0},
        {"", 1, "", 0},
    };
    for (const PartCase& c : cases) {
        std::string next;
        EXPECT_EQ(TeamControlService::CycleGunPart(c.Mesh, c.Direction, &next), c.Family) << c.Mesh;
        EXPECT_EQ(next, c.Next) << c.Mesh;
    }
}

TEST_F(WeaponFactoryEditingTest, AChangedWeaponOverTheCostLimitCannotBeAccepted)
{
    Weapon().SetProjectileLaunchType(kWL_Thrown);
    Weapon().m_Detonate = kWD_Impact;
    // With no power to pay for, the impact detonation makes up the whole cost, so the loop can
    // place it just over the limit and exactly on it.
    Weapon().m_ProjectileMaxPower = 0.0f;
    for (const float impactCost : {1.05f, 1.0f}) {
        m_Thrown->m_DetonateImpactCost = impactCost;
        Weapon().m_Name = "Changed";
        EXPECT_EQ(m_Service->CheckWeaponChanged("Q.Changed"), impactCost <= 1.0f);
        // The weapon counts as changed in both passes; only Q.Changed, the answer to whether it
        // can be accepted, depends on the cost. A cost of exactly 1.0 is still accepted.
        EXPECT_EQ(Number("Q.WeaponChanged"), 1);
        EXPECT_EQ(Number("Q.Changed"), impactCost <= 1.0f ? 1 : 0) << impactCost;
    }
    // Launched: clusters cost nothing while there are none.
    auto* launched = AddRecord<WeaponFactoryLanchedCostContainer>("WeaponFactoryLaunchedCost");
    launched->m_ClustersCost = 0.5f;
    launched->m_ClusterSpreadCost = 0.5f;
    Weapon().SetProjectileLaunchType(kWL_Launched);
    // Zero power and no powering up keep other costs out of the sum, so only the two cluster costs
    // set above can show.
    Weapon().m_ProjectileMaxPower = 0.0f;
    Weapon().m_ProjectilePowersUp = false;
    EXPECT_FLOAT_EQ(TeamControlService::ComputeWeaponCost(Weapon(), Cluster()), 0.0f);
    Weapon().m_ProjectileNumClusters = 2;
    Cluster().m_ClusterSpread = 0.2f;
    EXPECT_FLOAT_EQ(TeamControlService::ComputeWeaponCost(Weapon(), Cluster()), 1.5f);
}

TEST_F(WeaponFactoryEditingTest, ArrowsChangeOnePropertyWithinTheFactoryChoices)
{
    Weapon().SetProjectileLaunchType(kWL_Launched);
    Weapon().m_ProjectileNumClusters = 0;
    Adjust("NoOfCluster", "-");
    // For a launched weapon the count goes from 0 to 5, so a step down from 0 wraps to 5. The
    // bomber below has other bounds: a step up from 10 wraps to 1, never to 0.
    EXPECT_EQ(Weapon().m_ProjectileNumClusters, 5u);
    EXPECT_TRUE(m_Service->GetChangedTeam());
    Adjust("Payload", "12");
    EXPECT_EQ(Weapon().GetPayloadResourceId(), kWP_Classic); // launched weapons keep their projectile
    Adjust("MaxPowerCluster", "-");
    // 0.1 is the lowest power of a cluster, so the step down wraps to full power instead of
    // reaching 0.
    Cluster().m_ProjectileMaxPower = 0.1f;
    Adjust("MaxPowerCluster", "-");
    EXPECT_FLOAT_EQ(Cluster().m_ProjectileMaxPower, 1.0f);

    Weapon().SetProjectileLaunchType(kWL_Bomber);
    Weapon().m_ProjectileNumClusters = 10;
    Adjust("NoOfCluster");
    EXPECT_EQ(Weapon().m_ProjectileNumClusters, 1u);
    Weapon().m_Detonate = kWD_Impact;
    Adjust("Detonation");
    EXPECT_EQ(Weapon().m_Detonate, kWD_AtRest);
    // Switching to detonation at rest also sets a fuse of two seconds. A bomber has just these two
    // choices, so the next step returns to impact.
    EXPECT_EQ(Weapon().m_FuseTime, 2000);
    Adjust("Detonation");
    EXPECT_EQ(Weapon().m_Detonate, kWD_Impact);
    Adjust("Payload", "12");
    EXPECT_EQ(Weapon().GetPayloadResourceId(), 12);
    // A payload choice is written to the cluster as well as to the weapon.
    EXPECT_EQ(Cluster().GetPayloadResourceId(), 12);
    // A number too large for 32 bits ends as payload 0. From there a step down wraps to the last
    // payload, 52.
    Adjust("Payload", "99999999999");
    EXPECT_EQ(Weapon().GetPayloadResourceId(), 0);
    Adjust("Payload", "-");
    EXPECT_EQ(Weapon().GetPayloadResourceId(), 52);

    // The dropped weapon's fuse: adjustable, 2, 3, 4, 5 seconds, round.
    Weapon().SetProjectileLaunchType(kWL_Dropped);
    Weapon().m_FuseTime = -1;
    // Five steps come back to -1, the adjustable fuse, so the second loop starts from the same
    // value and walks the round backwards.
    for (const int32_t expected : {2000, 3000, 4000, 5000, -1}) {
        Adjust("FuseLength");
        EXPECT_EQ(Weapon().m_FuseTime, expected);
    }
    for (const int32_t expected : {5000, 4000, 3000, 2000, -1}) {
        Adjust("FuseLength", "-");
        EXPECT_EQ(Weapon().m_FuseTime, expected);
    }

    // The body chooses the locators, the barrel the projectile.
    Weapon().SetProjectileLaunchType(kWL_Launched);
    XString* parts = Weapon().m_GraphicalResourceID.Edit(4);
    parts[0] = "Factory.BlasterGunBody";
    // The step of the barrel below leads from TankGunBarrel1 to the ray gun's barrel, and the
    // projectile and its effect follow that new barrel.
    parts[1] = "Factory.TankGunBarrel1";
    Adjust("WeaponBody");
    EXPECT_EQ(Weapon().m_GraphicalResourceID[0], "Factory.BlasterGunBody1");
    // Index 1 is the barrel's locator. It follows the body's family, here still the blaster after
    // the step, although the barrel itself is a tank gun's.
    EXPECT_EQ(Weapon().m_GraphicalLocatorID[1], "BLASTER_Barrel_Root_locator");
    Adjust("WeaponBarrel");
    EXPECT_EQ(Weapon().GetPayloadResourceId(), kWP_Lazer);
    EXPECT_EQ(Weapon().m_ArielFX, "LOC^ZNP_PlasmaBomb");
}

TEST_F(WeaponFactoryEditingTest, TheListShowsTheLaunchTypesPageAndAnUnchangedLaunchTypeRebuildsNothing)
{
    Weapon().SetProjectileLaunchType(kWL_Launched);
    Broadcast("ZNMsg.CreateFactoryList");
    EXPECT_EQ(m_Service->GetFactoryPage(), 0);
    EXPECT_EQ(m_Service->GetFactoryPageCount(), 3);
    EXPECT_EQ(m_List->m_Rows.GetCount(), 8u);
    EXPECT_EQ(Number("ZNFE.EnableWFPageNext"), 1);
    EXPECT_EQ(Text("ZNFE.MissionPage"), "Page 1/3");
    Adjust("PageNext");
    Adjust("PageNext");
    // Pages count from 0, so three pages end at index 2 and this third step has nowhere to go. The
    // text shown counts from 1.
    Adjust("PageNext");
    EXPECT_EQ(m_Service->GetFactoryPage(), 2);
    EXPECT_EQ(Number("ZNFE.EnableWFPagePrev"), 1);
    // Page 3 of a weapon without clusters: every row after the count is disabled.
    ASSERT_EQ(m_List->m_Rows.GetCount(), 6u);
    // The count itself stays usable, since raising it is what brings the other cluster rows into
    // play. A disabled row carries no messages.
    EXPECT_FALSE(m_List->m_Rows[0]->m_Decorative);
    EXPECT_TRUE(m_List->m_Rows[1]->m_Decorative);
    EXPECT_EQ(m_List->m_Rows[1]->m_Messages_Selected.GetCount(), 0u);
    ASSERT_GT(m_List->m_Rows[0]->m_Messages_Selected.GetCount(), 0u);
    EXPECT_EQ(m_List->m_Rows[0]->m_Messages_Selected[0], "ZNMsg.AdjustFactoryList^NoOfCluster^+");
    // Choosing the launch type it has already changes nothing and rebuilds nothing.
    ASSERT_EQ(m_List->m_Rows.Remove(0, m_List->m_Rows.GetCount()), S_OK);
    Adjust("LaunchTypeLaunched");
    EXPECT_EQ(m_List->m_Rows.GetCount(), 0u);
    // The list always starts again at its first page.
    Broadcast("ZNMsg.CreateFactoryList");
    EXPECT_EQ(m_Service->GetFactoryPage(), 0);
}

// The hook's user value carries the address of the test's counter.
int32_t CountFactoryListChanges(XDataResource*, uintptr_t count)
{
    ++*reinterpret_cast<int*>(count);
    return 0;
}

TEST_F(WeaponFactoryEditingTest, ADroppedWeaponsRowsStandOnThreePages)
{
    // The list on the screen hears of every rebuild.
    int changes = 0;
    // The hook works on the address of changes. Declared after it, the hook pointer is destroyed
    // first, so the counter outlives it.
    ZefPtr<DataUpdateHook> hook;
    ASSERT_EQ(ZNRegisterDataUpdateHook("ZNFE.WeaponFactory1List", &CountFactoryListChanges,
                                       reinterpret_cast<uintptr_t>(&changes), &hook),
              S_OK);
    Weapon().SetProjectileLaunchType(kWL_Dropped);
    Broadcast("ZNMsg.CreateFactoryList");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(m_Service->GetFactoryPageCount(), 3);
    struct PageCase
    {
        uint32_t Rows;
        const char* FirstProperty;
        int32_t Next, Prev;
    };
    // The first row's property identifies the page. The first page offers only the way on, the
    // last only the way back.
    const PageCase pages[] = {{4, "Payload", 1, 0}, {3, "LandDamage", 1, 1}, {8, "NoOfCluster", 0, 1}};
    for (int32_t page = 0; page < 3; ++page) {
        const PageCase& c = pages[page];
        EXPECT_EQ(m_Service->GetFactoryPage(), page);
        ASSERT_EQ(m_List->m_Rows.GetCount(), c.Rows) << page;
        ASSERT_GT(m_List->m_Rows[0]->m_Messages_Right.GetCount(), 0u) << page;
        EXPECT_EQ(std::string(m_List->m_Rows[0]->m_Messages_Right[0].c_str()),
                  std::string("ZNMsg.AdjustFactoryList^") + c.FirstProperty + "^+")
            << page;
        EXPECT_EQ(Number("ZNFE.EnableWFPageNext"), c.Next) << page;
        EXPECT_EQ(Number("ZNFE.EnableWFPagePrev"), c.Prev) << page;
        EXPECT_EQ(Text("ZNFE.MissionPage").substr(Text("ZNFE.MissionPage").size() - 2), "/3") << page;
        Adjust("PageNext");
    }
    EXPECT_EQ(m_Service->GetFactoryPage(), 2); // the last page stays
    // One change comes from creating the list and three from PageNext. The last PageNext counts
    // too, although the page stays the same.
    EXPECT_EQ(changes, 4);
}

TEST_F(WeaponFactoryEditingTest, ThePayloadRowOpensItsChoiceAndItsArrowsStepThePayload)
{
    Weapon().SetProjectileLaunchType(kWL_Thrown);
    Weapon().SetPayloadResourceId(kWP_Present);
    Broadcast("ZNMsg.CreateFactoryList");
    // The row is fetched anew on each call because a step rebuilds the list, so a row kept from
    // before must not be used. A failed ASSERT leaves only this lambda, not the test.
    const auto expectPayloadRow = [this](const char* shown) {
        ASSERT_GT(m_List->m_Rows.GetCount(), 0u);
        const ZNFE_ListBoxRows* row = m_List->m_Rows[0];
        ASSERT_EQ(row->m_Columns.GetCount(), 5u);
        const auto* value = dynamic_cast<const ZNFE_StringTableColumns*>(row->m_Columns[3]);
        ASSERT_NE(value, nullptr);
        EXPECT_STREQ(value->m_Text.c_str(), shown);
        // Selecting the row opens the pop-up instead of stepping; only the two arrows send an
        // adjustment.
        ASSERT_EQ(row->m_Messages_Selected.GetCount(), 1u);
        EXPECT_EQ(row->m_Messages_Selected[0], "ZNMsg.CreatePopUp$ZNFEP.SelectDropped");
        ASSERT_EQ(row->m_Messages_Right.GetCount(), 1u);
        EXPECT_EQ(row->m_Messages_Right[0], "ZNMsg.AdjustFactoryList^Payload^+");
        ASSERT_EQ(row->m_Messages_Left.GetCount(), 1u);
        EXPECT_EQ(row->m_Messages_Left[0], "ZNMsg.AdjustFactoryList^Payload^-");
    };
    expectPayloadRow("FETXT.Gift");
    // The right arrow's message steps to the next payload, which the rebuilt row shows.
    Adjust("Payload", "+");
    EXPECT_EQ(Weapon().GetPayloadResourceId(), kWP_Rabbit);
    expectPayloadRow("FETXT.Rabbit");
}

} // namespace

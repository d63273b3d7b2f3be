// The walker meeting Gribs: it robs the thrower's foes of at most five weapons,
// what the thrower lacks first, never the active Grib, and never adds to an unlimited stock.
#include "tests/code/brantle/weapons/WeaponsFixture.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/WeaponInventory.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "code/brantle/weapons/WalkingPayloadLogicEntity.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/tasks/TaskManager.h"

#include <vector>

#include <algorithm>
#include <cmath>

namespace {

class WalkerTheftTest : public WeaponsFixture
{
protected:
    void SetUp() override
    {
        WeaponsFixture::SetUp();
        AddWeapon<PayloadWeaponPropertiesContainer>("kWeaponOldWoman");
        Grib(1)->SetTeamIndex(1);
        static_cast<TeamDataContainer*>(StoredRecord("Team.Data01"))->SetAlliedGroup(1);
        m_Walker = static_cast<WalkingPayloadLogicEntity*>(WalkingPayloadLogicEntity::sClass.CreateInstance());
        ASSERT_TRUE(m_Walker->SetWeaponProperties("kWeaponOldWoman"));
    }
    void SetAmount(const char* inventory, uint32_t id, uint32_t amount)
    {
        static_cast<WeaponInventory*>(StoredRecord(inventory))->SetAmount(id, amount);
    }
    uint32_t Amount(const char* inventory, uint32_t id)
    {
        return static_cast<WeaponInventory*>(StoredRecord(inventory))->GetAmount(id);
    }

    ZefPtr<WalkingPayloadLogicEntity> m_Walker;
};

TEST_F(WalkerTheftTest, AThiefTakesAtMostFiveWeaponsWhatItsSideLacksFirst)
{
    struct Case
    {
        const char* Name;
        uint32_t VictimShotguns, VictimBazookas, ThiefBazookas;
        int Thefts;
        uint32_t GainedShotguns, GainedBazookas;
    };
    const Case cases[] = {
        // Two shotguns the thief lacks go first, then three of the bazookas it already has.
        {"lacking first", 2, 10, 1, 5, 2, 3},
        // Nothing it lacks: only weapons it already has, still at most five.
        {"only what it has", 0, 9, 1, 5, 0, 5},
        // Fewer than five to take: all of them.
        {"fewer than five", 1, 2, 0, 3, 1, 2},
        // An unlimited stock of the thief's is not increased.
        {"unlimited", 0, 3, 255, 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ClearHeard();
        SetAmount("Inventory.Grib01", kWeaponShotgun, c.VictimShotguns);
        SetAmount("Inventory.Grib01", kWeaponBazooka, c.VictimBazookas);
        SetAmount("Inventory.Alliance00", kWeaponBazooka, c.ThiefBazookas);
        SetAmount("Inventory.Alliance00", kWeaponShotgun, 0);
        const uint32_t bazookasBefore = Amount("Inventory.Alliance00", kWeaponBazooka);
        m_Walker->StealInventory(1);
        EXPECT_EQ(CountStartingWith("GameLogic.DecInventory.IdIndex"), c.Thefts);
        EXPECT_EQ(Amount("Inventory.Alliance00", kWeaponShotgun), c.GainedShotguns);
        EXPECT_EQ(Amount("Inventory.Alliance00", kWeaponBazooka) - bazookasBefore, c.GainedBazookas);
        SetAmount("Inventory.Grib01", kWeaponShotgun, 0);
        SetAmount("Inventory.Grib01", kWeaponBazooka, 0);
    }
}

TEST_F(WalkerTheftTest, TheActiveGribIsNeverRobbed)
{
    SetAmount("Inventory.Grib00", kWeaponShotgun, 3);
    SetAmount("Inventory.Grib01", kWeaponShotgun, 3);
    for (const int32_t victim : {0, -1, 16, 1000}) {
        m_Walker->StealInventory(victim);
        EXPECT_EQ(CountStartingWith("GameLogic.DecInventory.IdIndex"), 0) << victim;
    }
    SetInt("ActiveGribIndex", 1);
    m_Walker->StealInventory(1);
    EXPECT_EQ(CountStartingWith("GameLogic.DecInventory.IdIndex"), 0);
}

TEST_F(WalkerTheftTest, ACaughtGribFloatsOffAndIsDroppedWithFortyDamageWhenTheFuseRunsOut)
{
    auto* record = static_cast<PayloadWeaponPropertiesContainer*>(StoredRecord("kWeaponOldWoman"));
    record->SetGribCollideResponse(kGCL_FloatAway);
    record->SetDetonatesOnExpiry(true);
    record->SetStartsArmed(true);
    record->SetLifeTime(-1);
    record->SetRadius(5.0f);
    record->SetGribDamageMagnitude(30.0f);
    ZefPtr<BlowRecorder> victim(static_cast<BlowRecorder*>(BlowRecorder::sClass.CreateInstance()));
    const TaskId victimTask = AddTask(victim.Get());
    m_World.m_GribSlots[victimTask] = 1;
    m_Walker->SetPosition({0.0f, 100.0f, 0.0f});
    const TaskId id = AddTask(m_Walker.Get());
    Pass(1020);
    EXPECT_FALSE(m_Walker->OnContact(victimTask, 1));
    EXPECT_EQ(m_Walker->GetState(), WalkingPayloadLogicEntity::kCarrying);
    EXPECT_FLOAT_EQ(Grib(1)->GetPosition().y, m_Walker->GetStoredPosition().y + 2.5f);
    Pass(1040);
    EXPECT_EQ(m_Walker->GetState(), WalkingPayloadLogicEntity::kRising);
    EXPECT_EQ(m_Walker->GetTimeOfExpiration(), 7040);
    EXPECT_EQ(std::count(m_World.m_Effects.begin(), m_World.m_Effects.end(), "ZNP_ScouserTransform"), 1);
    Pass(1060);
    EXPECT_EQ(m_Walker->GetState(), WalkingPayloadLogicEntity::kFloating);
    RunUntil(7020, 20);
    EXPECT_NE(ZefGetTaskManager()->GetTask(id), nullptr);
    EXPECT_GT(Grib(1)->GetPosition().y, 100.0f); // carried up
    RunUntil(7060, 20);
    EXPECT_EQ(ZefGetTaskManager()->GetTask(id), nullptr);
    EXPECT_EQ(victim->m_Damage, std::vector<int32_t>{40});
    EXPECT_EQ(m_World.m_Tracked, std::vector<int32_t>{1});
    EXPECT_EQ(std::count(m_World.m_Effects.begin(), m_World.m_Effects.end(), "ZNP_Scouser_Burst"), 1);
    EXPECT_TRUE(m_Listener->m_Explosions.empty()); // the balloon bursts; nothing explodes
}

} // namespace

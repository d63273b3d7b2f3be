// The walker: over real land it lands, walks, climbs a low step and turns round (or goes off) at a
// high one; a jump throws it up; meeting Gribs it robs the thrower's foes of at most five weapons,
// what the thrower lacks first, never the active Grib, and never adds to an unlimited stock.
#include "tests/code/brantle/grib/GribTestSupport.h"
#include "tests/code/brantle/weapons/WeaponsFixture.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/WeaponInventory.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "code/brantle/weapons/WalkingPayloadLogicEntity.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/tasks/TaskManager.h"

#include <algorithm>
#include <cmath>

namespace {

class WalkerOverLand : public GribFixture
{
protected:
    WalkerOverLand()
    {
        ZefPtr<PayloadWeaponPropertiesContainer> record = NewRecord<PayloadWeaponPropertiesContainer>();
        m_Record = record.Get();
        m_Record->SetRadius(5.0f);
        m_Record->SetStartsArmed(true);
        m_Record->SetLifeTime(-1);
        m_Record->SetIsAffectedByGravity(true);
        m_Record->SetGribDamageMagnitude(10.0f);
        EXPECT_EQ(m_Data->AddResource(XString("kWeaponOldWoman"), static_cast<XContainer*>(m_Record), 14, 0), S_OK);
        XContainer* stored = nullptr;
        EXPECT_EQ(ZNGetDataContainer("kWeaponOldWoman", &stored), S_OK);
        m_Record = static_cast<PayloadWeaponPropertiesContainer*>(stored);
    }
    ~WalkerOverLand() override { m_Manager->RemoveAllTasks(); }

    TaskId Drop(const XVector3& position, const XVector3& velocity)
    {
        m_Walker = static_cast<WalkingPayloadLogicEntity*>(WalkingPayloadLogicEntity::sClass.CreateInstance());
        EXPECT_TRUE(m_Walker->SetWeaponProperties("kWeaponOldWoman"));
        m_Walker->SetPosition(position);
        m_Walker->SetVelocity(velocity);
        return m_Manager->AddTask(m_Walker.Get());
    }
    bool Alive(TaskId id) { return m_Manager->GetTask(id) != nullptr; }

    PayloadWeaponPropertiesContainer* m_Record = nullptr;
    ZefPtr<WalkingPayloadLogicEntity> m_Walker;
};

TEST_F(WalkerOverLand, ItLandsAndWalksClimbsALowStepAndTurnsOrGoesOffAtAHighOne)
{
    struct Case
    {
        float Block;
        bool Detonates;
        const char* Expected; // "climbs", "turns", "explodes"
    };
    const Case cases[] = {{1.5f, false, "climbs"}, {20.0f, false, "turns"}, {20.0f, true, "explodes"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Expected);
        m_Manager->RemoveAllTasks();
        BuildGround(c.Block);
        m_Record->SetDetonatesOnLandImpact(c.Detonates);
        const TaskId id = Drop({-20.0f, 20.0f, 0.0f}, {0.1f, 0.0f, 0.0f});
        float highest = -1000.0f;
        bool landed = false;
        for (int tick = 0; tick < 40 && Alive(id); ++tick) {
            RunTicks(1);
            landed = landed || m_Walker->GetState() == WalkingPayloadLogicEntity::kWalking;
            if (m_Walker->GetStoredPosition().x > 35.0f)
                highest = std::max(highest, m_Walker->GetStoredPosition().y);
        }
        EXPECT_TRUE(landed);
        if (std::string(c.Expected) == "explodes") {
            EXPECT_FALSE(Alive(id));
            continue;
        }
        ASSERT_TRUE(Alive(id));
        if (std::string(c.Expected) == "climbs") {
            EXPECT_NEAR(highest, 1.5f, 0.1f);
            EXPECT_GT(m_Walker->GetWalkDirection().x, 0.0f);
        } else {
            EXPECT_LT(m_Walker->GetWalkDirection().x, 0.0f);
            EXPECT_LT(m_Walker->GetStoredPosition().x, 30.0f);
        }
    }
}

TEST_F(WalkerOverLand, TheKeysTurnItAndAJumpThrowsItUp)
{
    BuildGround();
    Drop({0.0f, 1.0f, 0.0f}, {0.1f, 0.0f, 0.0f});
    RunTicks(3);
    ASSERT_EQ(m_Walker->GetState(), WalkingPayloadLogicEntity::kWalking);
    Send("Input.MoveLeftPressed");
    RunTicks(10);
    Send("Input.MoveLeftReleased");
    // Ten ticks of 0.0175 rad to the left, about the vertical.
    const XVector3 walk = m_Walker->GetWalkDirection();
    EXPECT_NEAR(std::atan2(-walk.z, walk.x), 0.175f, 0.02f);
    EXPECT_NEAR(walk.Length(), 0.1f, 1e-5f);
    Send("Input.JumpPressed");
    EXPECT_EQ(m_Walker->GetState(), WalkingPayloadLogicEntity::kAirborne);
    EXPECT_NEAR(m_Walker->GetStoredVelocity().y, 0.1f, 1e-5f);
    RunTicks(30);
    EXPECT_EQ(m_Walker->GetState(), WalkingPayloadLogicEntity::kWalking);
}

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

} // namespace

// The walker: on real land it lands, walks, climbs low steps, turns at high ones and walks off
// edges; meeting Gribs it robs the thrower's foes of at most five weapons, what the thrower lacks
// first, never the active Grib, and never adds to an unlimited stock.
#include "tests/code/brantle/weapons/UtilityTestSupport.h"
#include "tests/code/brantle/weapons/WeaponsFixture.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/WeaponInventory.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "code/brantle/weapons/WalkingPayloadLogicEntity.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "tests/code/brantle/data/DataTestSupport.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// The cameras as the walker sees them: which Grib they were told to follow in its flight.
class WalkerCameras : public ZNCameraDirector
{
public:
    int32_t GetCurrentCameraKind() override { return -1; }
    void NetLogCurrentCam() override {}
    bool GetCurrentCameraState(ZNLogicalCameraState*) override { return false; }
    void TrackFlyingGrib(int32_t slot) override { m_Tracked.push_back(slot); }
    std::vector<int32_t> m_Tracked;
};

class WalkerTheftTest : public WeaponsFixture
{
protected:
    void SetUp() override
    {
        WeaponsFixture::SetUp();
        ZNSetCameraDirector(&m_Cameras);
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

    void TearDown() override
    {
        ZNSetCameraDirector(nullptr);
        WeaponsFixture::TearDown();
    }

    ZefPtr<WalkingPayloadLogicEntity> m_Walker;
    WalkerCameras m_Cameras;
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
        // Counts from 128 to 254 are ordinary counts and grow.
        {"large but counted", 0, 3, 200, 3, 0, 3},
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
    EXPECT_EQ(m_Cameras.m_Tracked, std::vector<int32_t>{1});
    EXPECT_EQ(std::count(m_World.m_Effects.begin(), m_World.m_Effects.end(), "ZNP_Scouser_Burst"), 1);
    EXPECT_TRUE(m_Listener->m_Explosions.empty()); // the balloon bursts; nothing explodes
}

} // namespace

namespace {

// The walker on real land: it falls until its feet touch the ground, then walks at its launch
// speed, climbs a step lower than one tick's walk, turns round at a higher one (or goes off
// there when the record says so), and walks off the edge of the land.

struct WalkerLandCase
{
    const char* Name;
    float BlockHeight; // the block whose near face stands at x = 30 (0: none)
    bool DetonatesOnLand;
    float StartX;
    int Ticks;
};

class WalkerOnLand : public UtilityFixture, public ::testing::WithParamInterface<WalkerLandCase>
{
protected:
    WalkerOnLand() : UtilityFixture({}) {}

    // A walker of radius 5 dropped from 10 units up with a walk of 0.05 units per ms along +x
    // (one unit a tick).
    WalkingPayloadLogicEntity* Drop(float x, bool detonatesOnLand)
    {
        ZefPtr<PayloadWeaponPropertiesContainer> record = NewRecord<PayloadWeaponPropertiesContainer>();
        record->SetRadius(5.0f);
        record->SetStartsArmed(true);
        record->SetIsAffectedByGravity(true);
        record->SetLifeTime(-1);
        record->SetDetonatesOnLandImpact(detonatesOnLand);
        EXPECT_EQ(m_Data->AddResource(XString("kWeaponMadCow"), static_cast<XContainer*>(record.Get()), 14, 0), S_OK);
        m_Walker = ZefPtr<WalkingPayloadLogicEntity>(
            static_cast<WalkingPayloadLogicEntity*>(WalkingPayloadLogicEntity::sClass.CreateInstance()));
        EXPECT_TRUE(m_Walker->SetWeaponProperties("kWeaponMadCow"));
        m_Walker->SetPosition({x, 10.0f, 0.0f});
        m_Walker->SetVelocity({0.05f, 0.0f, 0.0f});
        m_WalkerTask = m_Manager->AddTask(m_Walker.Get());
        EXPECT_NE(m_WalkerTask, kNoTask);
        return m_Walker.Get();
    }
    bool WalkerAlive() const { return m_Manager->GetTask(m_WalkerTask) != nullptr; }

    ZefPtr<WalkingPayloadLogicEntity> m_Walker;
    TaskId m_WalkerTask = kNoTask;
};

TEST_P(WalkerOnLand, ItLandsWalksClimbsLowStepsAndTurnsAtHighOnes)
{
    const WalkerLandCase c = GetParam();
    BuildGround(c.BlockHeight, 30.0f);
    WalkingPayloadLogicEntity* walker = Drop(c.StartX, c.DetonatesOnLand);
    // Ten units of fall take 200 ms: it is down within a dozen ticks and walks on the ground.
    RunTicks(12);
    ASSERT_EQ(walker->GetState(), WalkingPayloadLogicEntity::kWalking);
    EXPECT_NEAR(walker->GetStoredPosition().y, 0.0f, 0.5f);
    float farthest = walker->GetStoredPosition().x;
    const float landedAt = farthest;
    for (int tick = 0; tick < c.Ticks && WalkerAlive(); ++tick) {
        RunTicks(1);
        farthest = std::max(farthest, walker->GetStoredPosition().x);
    }
    const std::string name = c.Name;
    const XVector3 at = walker->GetStoredPosition();
    if (name == "flat") {
        // A unit a tick along the ground, never leaving it.
        EXPECT_EQ(walker->GetState(), WalkingPayloadLogicEntity::kWalking);
        EXPECT_NEAR(at.x - landedAt, float(c.Ticks), 0.05f);
        EXPECT_NEAR(at.y, 0.0f, 0.5f);
        EXPECT_FLOAT_EQ(walker->GetWalkDirection().x, 0.05f);
    } else if (name == "low step") {
        EXPECT_EQ(walker->GetState(), WalkingPayloadLogicEntity::kWalking);
        EXPECT_GT(at.x, 40.0f);
        EXPECT_NEAR(at.y, c.BlockHeight, 0.3f) << "it stands on the step";
    } else if (name == "high step") {
        // It went up to the face and walks back the way it came.
        EXPECT_EQ(walker->GetState(), WalkingPayloadLogicEntity::kWalking);
        EXPECT_GT(farthest, 27.0f);
        EXPECT_LT(farthest, 30.5f);
        EXPECT_LT(at.x, farthest - 5.0f);
        EXPECT_FLOAT_EQ(walker->GetWalkDirection().x, -0.05f);
        EXPECT_NEAR(at.y, 0.0f, 0.5f);
    } else if (name == "high step detonates") {
        EXPECT_FALSE(WalkerAlive());
        EXPECT_EQ(Count("Explosion"), 1);
        EXPECT_LT(farthest, 30.5f);
    } else if (name == "edge") {
        // Past the end of the land at x = 150 it falls.
        EXPECT_EQ(walker->GetState(), WalkingPayloadLogicEntity::kAirborne);
        EXPECT_GT(at.x, 150.0f);
        EXPECT_LT(at.y, -1.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Grounds, WalkerOnLand,
                         ::testing::Values(WalkerLandCase{"flat", 0.0f, false, 0.0f, 30},
                                           WalkerLandCase{"low step", 0.5f, false, 0.0f, 45},
                                           WalkerLandCase{"high step", 20.0f, false, 0.0f, 40},
                                           WalkerLandCase{"high step detonates", 20.0f, true, 0.0f, 40},
                                           WalkerLandCase{"edge", 0.0f, false, 130.0f, 20}),
                         [](const auto& info) {
                             std::string name = info.param.Name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

} // namespace

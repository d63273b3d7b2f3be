// The sentry gun on real land. The weapon's place test (flat dry ground with room above, a Grib
// on its feet, once only); placing makes a turret that falls onto the ground and marks its team.
// The turret sees only enemies that moved more than 5 units since it last looked: a Grib standing
// still and Gribs of its own allied group are never targeted. A target is acquired for two
// seconds, then fired at every 100 ms for the reload time; then the turret goes idle. Explosions
// damage it (its own shots never do); with its health gone it explodes five seconds later, and
// under the water at once.
#include "tests/code/brantle/weapons/UtilityTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/weapons/SentryGunWeaponPropertiesContainer.h"
#include "code/brantle/land/CollisionObjectHandle.h"
#include "code/brantle/land/ExplosionMessage.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/weapons/SentryGunLogicEntity.h"
#include "code/brantle/weapons/graphics/NewSentryGunGraphicEntity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/XMessageRelayService.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/scene/animation/XAnimInstance.h"
#include "tests/code/brantle/data/DataTestSupport.h"
#include "tests/code/brantle/grib/GribModelResources.h"
#include "tests/code/brantle/weapons/CountingActiveRegistry.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

class SentryGunTest : public UtilityFixture
{
protected:
    // On flat ground unless the test builds its own.
    explicit SentryGunTest(bool flatGround = true)
        : UtilityFixture({"Payload.Launched", "GameLogic.DecrementInventory", "Weapon.PlayFireAnim", "Land.ClearVoxel",
                          "Explosion", "Weapon.Fired"})
    {
        SetValue("Water.Level", -100.0f);
        SetValue("DefaultRetreatTime", 5000);
        SetValue("RetreatTime", 0);
        ZefPtr<SentryGunWeaponPropertiesContainer> record = NewRecord<SentryGunWeaponPropertiesContainer>();
        EXPECT_EQ(m_Data->AddResource(XString("kWeaponSentryGun"), static_cast<XContainer*>(record.Get()), 14, 0),
                  S_OK);
        XContainer* stored = nullptr;
        EXPECT_EQ(ZNGetDataContainer("kWeaponSentryGun", &stored), S_OK);
        m_Properties = static_cast<SentryGunWeaponPropertiesContainer*>(stored);
        m_Properties->m_WeaponHealth = 60.0f;
        m_Properties->m_MaxWeaponRange = 300.0f;
        m_Properties->m_WeaponReloadTime = 1000;
        m_Properties->m_ShotGribDamageMagnitude = 5.0f;
        m_Properties->m_ShotGribDamageRadius = 10.0f;
        m_Properties->m_DeathGribDamageMagnitude = 40.0f;
        m_Properties->m_DeathGribDamageRadius = 60.0f;
        m_Properties->m_LaunchDelay = 300;
        m_Properties->m_PostLaunchDelay = 200;
        {
            GameDataWriteHandle edit;
            ZNGetTeamDataForWrite(1, &edit)->SetAlliedGroup(1);
        }
        ZNSetActiveObjectRegistry(&m_Registry);
        m_Relay = static_cast<XMessageRelayService*>(XMessageRelayService::sClass.CreateInstance());
        m_Manager->AddTask(m_Relay.Get());
        if (flatGround)
            BuildGround();
    }
    ~SentryGunTest() override
    {
        m_Manager->RemoveAllTasks();
        m_Turret.Reset();
        m_Relay.Reset();
        ZNSetActiveObjectRegistry(nullptr);
    }
    // A Grib record (no entity): live, of the team, at the position.
    void PutGrib(int32_t slot, int32_t team, const XVector3& at)
    {
        GribDataContainer* grib = EditGrib(slot);
        grib->SetActive(true);
        grib->SetTeamIndex(uint8_t(team));
        grib->SetPosition(at);
        grib->SetPhysicsState(kGPS_Ambulatory);
        m_Edit.EndEdit();
    }
    NewSentryGunLogicEntity* AddTurret(const XVector3& at)
    {
        m_Turret = ZefPtr<NewSentryGunLogicEntity>(
            static_cast<NewSentryGunLogicEntity*>(NewSentryGunLogicEntity::sClass.CreateInstance()));
        EXPECT_NE(m_Manager->AddTask(m_Turret.Get()), kNoTask);
        m_Turret->Place(at, {0.0f, 1.0f, 0.0f}, 0.0f, 0, 0);
        for (int i = 0; i < 50 && m_Turret->GetState() == NewSentryGunLogicEntity::kFalling; ++i)
            RunTicks(1);
        EXPECT_EQ(m_Turret->GetState(), NewSentryGunLogicEntity::kIdle);
        return m_Turret.Get();
    }
    void Blast(const XVector3& at, float radius, float damage)
    {
        ExplosionMessage blast(at, at, {0.0f, 1.0f, 0.0f}, damage, 0.1f, radius, 0.0f, radius, 1000, 0, 0);
        (void)MessageRegistrationService::SendMessage(&blast);
    }
    // The ground's height below the point.
    static float GroundBelow(float x, float z)
    {
        TrajectorySweep({x, 500.0f, z}, {0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 1000, true, 0, 0);
        return GetLandCollisionQuery().IsHit(1000) ? GetLandCollisionQuery().HitPoint.y : -1000.0f;
    }
    bool IsLive() const { return m_Manager->GetTask(m_Turret->GetTaskId()) == m_Turret.Get(); }
    // The sentry gun weapon bound to its record, added as a task (null when the task table refuses it).
    ZefPtr<NewSentrygunWeaponLogicEntity> AddSentryWeapon()
    {
        ZefPtr<NewSentrygunWeaponLogicEntity> weapon(
            static_cast<NewSentrygunWeaponLogicEntity*>(NewSentrygunWeaponLogicEntity::sClass.CreateInstance()));
        weapon->SetWeapon("kWeaponSentryGun");
        return m_Manager->AddTask(weapon.Get()) != kNoTask ? weapon : ZefPtr<NewSentrygunWeaponLogicEntity>();
    }
    // Grib 0 of team 0 active, standing at the origin.
    void PutActiveGrib()
    {
        PutGrib(0, 0, {0.0f, 0.0f, 0.0f});
        SetValue("ActiveGribIndex", 0);
    }

    SentryGunWeaponPropertiesContainer* m_Properties = nullptr;
    CountingActiveRegistry m_Registry;
    ZefPtr<XMessageRelayService> m_Relay;
    ZefPtr<NewSentryGunLogicEntity> m_Turret;
};

struct SentryPlaceCase
{
    const char* Name;
    float NormalY; // of the ground; facing down its slope
    float Water;
    bool Blocked;
    ZNGribPhysicsStateEnum Physics;
    bool Places;
};

class SentryPlaceTest : public SentryGunTest, public ::testing::WithParamInterface<SentryPlaceCase>
{
protected:
    SentryPlaceTest() : SentryGunTest(false) {}
};

TEST_P(SentryPlaceTest, NeedsDryFreeGroundAndAGribOnItsFeet)
{
    const SentryPlaceCase& c = GetParam();
    SetValue("Water.Level", c.Water);
    if (c.NormalY < 1.0f)
        BuildSlope(c.NormalY);
    else
        BuildGround();
    PutGrib(0, 0, {0.0f, GroundBelow(0.0f, 0.0f), 0.0f});
    EditGrib(0)->SetPhysicsState(c.Physics);
    m_Edit.EndEdit();
    SetValue("ActiveGribIndex", 0);
    CollisionObjectHandle obstacle;
    if (c.Blocked)
        obstacle.CreateAt({0.0f, 10.0f, 26.0f}, 8.0f, kCollisionOilDrum, 0);
    const ZefPtr<NewSentrygunWeaponLogicEntity> weapon = AddSentryWeapon();
    ASSERT_NE(weapon, nullptr);
    EXPECT_EQ(weapon->CanFire(), c.Places);
    EXPECT_EQ(weapon->IsPlaceFound(), c.Places);
    if (c.Places) {
        EXPECT_NEAR(weapon->GetGroundNormal().y, c.NormalY, 0.001f);
    }
    EXPECT_FALSE(weapon->CanFire()) << "tested once, or failing still";
    obstacle.Release();
}

INSTANTIATE_TEST_SUITE_P(Cases, SentryPlaceTest,
                         ::testing::Values(SentryPlaceCase{"Flat", 1.0f, -100.0f, false, kGPS_Ambulatory, true},
                                           SentryPlaceCase{"Gentle", 0.8f, -100.0f, false, kGPS_Ambulatory, true},
                                           SentryPlaceCase{"JustUnder45", 0.72f, -100.0f, false, kGPS_Ambulatory, true},
                                           SentryPlaceCase{"JustOver45", 0.69f, -100.0f, false, kGPS_Ambulatory, false},
                                           SentryPlaceCase{"Steep", 0.6f, -100.0f, false, kGPS_Ambulatory, false},
                                           SentryPlaceCase{"UnderWater", 1.0f, 1.0f, false, kGPS_Ambulatory, false},
                                           SentryPlaceCase{"Blocked", 1.0f, -100.0f, true, kGPS_Ambulatory, false},
                                           SentryPlaceCase{"InFlight", 1.0f, -100.0f, false, kGPS_Ballistic, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SentryGunTest, TheWeaponPlacesATurretThatFallsOntoTheGround)
{
    AddManager();
    PutActiveGrib();
    const ZefPtr<NewSentrygunWeaponLogicEntity> weapon = AddSentryWeapon();
    ASSERT_NE(weapon, nullptr);
    EXPECT_FALSE(NewSentryGunLogicEntity::IsSentryPresent(0));
    Send("Input.FirePressed");
    EXPECT_EQ(Heard("Weapon.PlayFireAnim"), 1);
    EXPECT_EQ(Int("RetreatTime"), 5000);
    EXPECT_EQ(Heard("Payload.Launched"), 0) << "after the launch delay";
    RunTicks(16);
    EXPECT_EQ(Heard("Payload.Launched"), 1);
    EXPECT_EQ(Heard("GameLogic.DecrementInventory"), 1);
    EXPECT_TRUE(NewSentryGunLogicEntity::IsSentryPresent(0));
    EXPECT_FALSE(NewSentryGunLogicEntity::IsSentryPresent(1));
    NewSentryGunLogicEntity* turret = nullptr;
    int visited = 0;
    for (TaskId child = m_Manager->GetFirstChildTask(m_GribManager->GetTaskId());
         child != 0 && turret == nullptr && visited < 64; child = m_Manager->GetNextSiblingTask(child), ++visited)
        turret = dynamic_cast<NewSentryGunLogicEntity*>(m_Manager->GetTask(child));
    ASSERT_NE(turret, nullptr) << "a child of the Grib manager";
    EXPECT_NEAR(turret->GetPosition().z, 26.0f, 0.01f);
    RunTicks(20);
    EXPECT_EQ(turret->GetState(), NewSentryGunLogicEntity::kIdle);
    EXPECT_NEAR(turret->GetPosition().y, 0.0f, 0.5f) << "on the ground";
    EXPECT_EQ(m_Registry.m_Live, 0);
    Send("Input.FirePressed");
    EXPECT_EQ(Heard("Weapon.PlayFireAnim"), 1) << "one turret per weapon";
}

TEST_F(SentryGunTest, WithoutAPostLaunchDelayTheShotClosesAsTheTurretStands)
{
    m_Properties->m_PostLaunchDelay = 0;
    m_Properties->m_LaunchDelay = 0;
    PutActiveGrib();
    const ZefPtr<NewSentrygunWeaponLogicEntity> weapon = AddSentryWeapon();
    ASSERT_NE(weapon, nullptr);
    const TaskId id = weapon->GetTaskId();
    Send("Input.FirePressed");
    RunTicks(2);
    EXPECT_EQ(Heard("Payload.Launched"), 1);
    EXPECT_EQ(Heard("GameLogic.DecrementInventory"), 1);
    EXPECT_TRUE(NewSentryGunLogicEntity::IsSentryPresent(0));
    EXPECT_EQ(m_Manager->GetTask(id), nullptr) << "the shot closed and the weapon went";
}

// The turn ends (the weapon is deleted) after the fire press but before the launch callback: the
// shot still closes, once, so the Grib is not left held still into the next turn, and the late
// callback places no turret.
TEST_F(SentryGunTest, RemovedBeforeItsLaunchTheWeaponStillClosesItsShot)
{
    PutActiveGrib();
    const ZefPtr<NewSentrygunWeaponLogicEntity> weapon = AddSentryWeapon();
    ASSERT_NE(weapon, nullptr);
    Send("Input.FirePressed");
    ASSERT_EQ(Heard("Weapon.PlayFireAnim"), 1);
    EXPECT_EQ(Int("Grib.WeaponDisableMovement"), 1);
    (void)weapon->RemoveTask();
    EXPECT_EQ(Int("Grib.WeaponDisableMovement"), 0);
    EXPECT_EQ(Heard("Weapon.Fired"), 1);
    RunTicks(40);
    EXPECT_EQ(Heard("Weapon.Fired"), 1);
    EXPECT_EQ(Heard("Payload.Launched"), 0);
    EXPECT_EQ(Heard("GameLogic.DecrementInventory"), 0);
    EXPECT_FALSE(NewSentryGunLogicEntity::IsSentryPresent(0));
}

TEST_F(SentryGunTest, OnlyEnemiesThatMovedAreTargetedThenShotAt)
{
    PutGrib(1, 1, {40.0f, 0.0f, 0.0f});   // an enemy, standing still
    PutGrib(2, 0, {-100.0f, 0.0f, 0.0f}); // its own group
    NewSentryGunLogicEntity* turret = AddTurret({0.0f, 5.0f, 0.0f});
    Send("GameLogic.Turn.Started");
    ASSERT_EQ(turret->GetState(), NewSentryGunLogicEntity::kScanning);
    PutGrib(2, 0, {-60.0f, 0.0f, 0.0f}); // an ally moving in range
    RunTicks(200);
    EXPECT_EQ(turret->GetState(), NewSentryGunLogicEntity::kScanning);
    EXPECT_EQ(turret->GetTarget(), -1);

    PutGrib(1, 1, {40.0f, 0.0f, 6.0f}); // the enemy moves 6 units
    RunTicks(1);
    ASSERT_EQ(turret->GetState(), NewSentryGunLogicEntity::kAcquiring);
    EXPECT_EQ(turret->GetTarget(), 1);
    EXPECT_EQ(m_Registry.m_Live, 1) << "the turn waits while it tracks";
    RunTicks(99);
    EXPECT_EQ(turret->GetState(), NewSentryGunLogicEntity::kAcquiring);
    RunTicks(1);
    ASSERT_EQ(turret->GetState(), NewSentryGunLogicEntity::kFiring);
    EXPECT_NEAR(turret->GetAimPoint().x, 40.0f, 0.01f);
    RunTicks(60);
    EXPECT_EQ(turret->GetState(), NewSentryGunLogicEntity::kIdle);
    EXPECT_EQ(turret->GetShotCount(), 9u) << "one every 100 ms while the reload time runs down";
    // A record without a body: the shots that go down chip the ground behind it.
    EXPECT_GE(Heard("Land.ClearVoxel"), 1);
    EXPECT_LE(Heard("Land.ClearVoxel"), 9);
    EXPECT_EQ(turret->GetHealth(), 60) << "its own shots never hurt it";
    EXPECT_EQ(m_Registry.m_Live, 0);
}

TEST_F(SentryGunTest, AnEnemyOutOfSightOrRangeIsNotTargeted)
{
    PutGrib(1, 1, {400.0f, 0.0f, 0.0f});
    NewSentryGunLogicEntity* turret = AddTurret({0.0f, 5.0f, 0.0f});
    Send("GameLogic.Turn.Started");
    PutGrib(1, 1, {400.0f, 0.0f, 20.0f}); // moved, but beyond 300
    RunTicks(100);
    EXPECT_EQ(turret->GetTarget(), -1);
    PutGrib(1, 1, {100.0f, -40.0f, 0.0f}); // in range, below the ground
    RunTicks(100);
    EXPECT_EQ(turret->GetTarget(), -1);
    EXPECT_EQ(turret->GetState(), NewSentryGunLogicEntity::kScanning);
}

TEST_F(SentryGunTest, ExplosionsKnockItAndItDiesFiveSecondsAfterItsHealthIsGone)
{
    NewSentryGunLogicEntity* turret = AddTurret({0.0f, 5.0f, 0.0f});
    Blast({40.0f, 16.0f, 0.0f}, 30.0f, 55.0f); // 24 units from its surface: (30 - 24) x 1.2 / 30 -> 0.24
    EXPECT_EQ(turret->GetHealth(), 60 - 13);
    EXPECT_EQ(turret->GetState(), NewSentryGunLogicEntity::kFalling);
    RunTicks(2);
    EXPECT_EQ(turret->GetState(), NewSentryGunLogicEntity::kIdle);
    Blast({0.0f, 16.0f, 0.0f}, 30.0f, 55.0f);
    EXPECT_EQ(turret->GetHealth(), 47 - 55);
    RunTicks(2);
    EXPECT_EQ(turret->GetState(), NewSentryGunLogicEntity::kDying);
    EXPECT_EQ(m_Registry.m_Live, 1);
    RunTicks(240);
    EXPECT_TRUE(IsLive());
    RunTicks(10);
    EXPECT_FALSE(IsLive());
    EXPECT_FALSE(NewSentryGunLogicEntity::IsSentryPresent(0));
    EXPECT_EQ(m_Registry.m_Live, 0);
}

TEST_F(SentryGunTest, ItExplodesUnderTheWater)
{
    AddTurret({0.0f, 5.0f, 0.0f});
    SetValue("Water.Level", 10.5f);
    const int before = Heard("Explosion");
    RunTicks(1);
    EXPECT_FALSE(IsLive());
    EXPECT_EQ(Heard("Explosion"), before + 1);
}

// The tracers of a firing turret: each frame one more leaves the muzzle, scattered about the aim
// point, and every tracer in flight moves 50 further; a tracer is drawn while it is short of the
// land it hits (3000 when it hits nothing) and held after; 30 fly at most; the trail fades out when
// the firing stops.
TEST_F(SentryGunTest, ItsTracersFlyFromTheMuzzleUntilTheLandStopsThem)
{
    using Picture = NewSentryGunGraphicEntity;
    ZefPtr<Picture> picture(static_cast<Picture*>(Picture::sClass.CreateInstance()));
    ASSERT_NE(m_Manager->AddTask(picture.Get()), kNoTask);
    picture->Place({0.0f, 0.0f, 0.0f}, 0.0f, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0);
    BuildGround(100.0f, 30.0f);                  // a block whose face stands 30 out
    picture->SetAimPoint({100.0f, 20.0f, 0.0f}); // straight at it
    picture->QueueEvent(SentryGunPicture::kFiring, 0.0f);
    RunTicks(40);
    ASSERT_NE(picture->GetTracerTrail(), kNoTask);
    EXPECT_EQ(m_Graphics.m_Trails, (std::vector<std::string>{"Particle.TrailSprite_W 6 30"}));
    EXPECT_EQ(picture->GetTracerCount(), Picture::kTracerSlots);
    const XVector3 muzzle{0.0f, 20.0f, 0.0f};
    int drawn = 0, held = 0;
    for (const UtilityGraphicWorld::StrandPoint& point : m_Graphics.m_StrandPoints) {
        ASSERT_LT(point.Strand, Picture::kTracerSlots);
        EXPECT_EQ(point.Trail, picture->GetTracerTrail());
        const float travelled = (point.Centre - muzzle).Length();
        EXPECT_NEAR(std::fmod(travelled + 1.0f, Picture::kTracerStep), 1.0f, 0.01f) << "50 a frame";
        (point.HalfWidth > 0.0f ? drawn : held) += 1;
    }
    EXPECT_GT(drawn, 0);
    EXPECT_GT(held, 0);
    for (uint32_t slot = 0; slot < Picture::kTracerSlots; ++slot) {
        EXPECT_GT(picture->GetTracerLength(slot), 25.0f) << slot;
        EXPECT_LT(picture->GetTracerLength(slot), 100.0f) << slot;
    }

    picture->SetAimPoint({0.0f, 5000.0f, 0.0f}); // into the sky
    RunTicks(1);
    const uint32_t newest = m_Graphics.m_StrandPoints.back().Strand;
    bool sky = false;
    for (uint32_t slot = 0; slot < Picture::kTracerSlots; ++slot)
        sky = sky || picture->GetTracerLength(slot) == Picture::kTracerRange;
    EXPECT_TRUE(sky) << newest;

    const TaskId trail = picture->GetTracerTrail();
    picture->QueueEvent(SentryGunPicture::kFiringOver, 0.0f);
    RunTicks(1);
    EXPECT_EQ(picture->GetTracerTrail(), kNoTask);
    ASSERT_FALSE(m_Graphics.m_FinishedTrails.empty());
    EXPECT_EQ(m_Graphics.m_FinishedTrails.back(), trail);
    // The firing sound fades out briefly rather than cutting off.
    ASSERT_FALSE(m_World.m_Sounds.empty());
    EXPECT_EQ(m_World.m_Sounds.back(), "stop 7 fading 100");
}

// The turret's "Shoot" clip as the picture posed it on the model: {weight, time, rate}.
XAnimClipState SentryShootPose(const NewSentryGunGraphicEntity& picture)
{
    auto* mesh = static_cast<XMeshInstance*>(picture.GetModel());
    uint32_t index = 0;
    if (mesh == nullptr || mesh->GetAnimation() == nullptr || ZefFailed(mesh->FindAnim("Shoot", &index)))
        return {-1.0f, -1.0f, -1.0f};
    return *mesh->GetAnimation()->GetClipState(index);
}

// While it fires, the model's "Shoot" clip runs at a second per 50 frames and starts over at its
// end, and the firing sound plays again each time it has run out. The end of a burst stops the
// sound and poses the clip at its start; the next burst starts its own sound.
TEST_F(SentryGunTest, WhileFiringTheShootClipRunsOverAndTheSoundPlaysAgainWhenItEnds)
{
    using Picture = NewSentryGunGraphicEntity;
    const GribModelResources models({{"SentryGun", "sentrygun.zef", 47, 8}});
    ZefPtr<Picture> picture(static_cast<Picture*>(Picture::sClass.CreateInstance()));
    ASSERT_NE(m_Manager->AddTask(picture.Get()), kNoTask);
    ASSERT_NE(picture->GetModel(), nullptr);
    picture->Place({0.0f, 0.0f, 0.0f}, 0.0f, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0);
    picture->SetAimPoint({100.0f, 20.0f, 0.0f});
    m_World.m_Sounds.clear();
    picture->QueueEvent(SentryGunPicture::kFiring, 0.0f);
    RunTicks(1);
    EXPECT_EQ(picture->GetShootLength(), 0.5f) << "the model's stored clip";
    EXPECT_NEAR(picture->GetShootTime(), 0.02f, 1e-6f);
    EXPECT_EQ(m_World.m_Sounds, std::vector<std::string>{"loop SentryGun"});
    const uint32_t first = picture->GetFiringSound();
    ASSERT_NE(first, 0u);
    RunTicks(29); // 0.6 s into a clip of 0.5 s
    EXPECT_NEAR(picture->GetShootTime(), 0.1f, 1e-4f);
    EXPECT_EQ(SentryShootPose(*picture).Offset, picture->GetShootTime());
    EXPECT_EQ(SentryShootPose(*picture).Weight, 1.0f);
    EXPECT_EQ(m_World.m_Sounds.size(), 1u) << "playing still";

    m_World.m_EndedSounds.insert(first);
    RunTicks(1);
    const uint32_t second = picture->GetFiringSound();
    EXPECT_NE(second, first);
    EXPECT_EQ(m_World.m_Sounds,
              (std::vector<std::string>{"loop SentryGun", "stop " + std::to_string(first), "loop SentryGun"}));

    picture->QueueEvent(SentryGunPicture::kFiringOver, 0.0f);
    RunTicks(5);
    EXPECT_EQ(picture->GetFiringSound(), 0u);
    EXPECT_EQ(m_World.m_Sounds.back(), "stop " + std::to_string(second) + " fading 100");
    EXPECT_EQ(m_World.m_Sounds.size(), 4u) << "nothing plays again between bursts";
    EXPECT_EQ(SentryShootPose(*picture).Offset, 0.0f);

    picture->QueueEvent(SentryGunPicture::kFiring, 0.0f);
    RunTicks(1);
    EXPECT_EQ(m_World.m_Sounds.back(), "loop SentryGun");
    EXPECT_NEAR(picture->GetShootTime(), 0.02f, 1e-6f);
    // A frame long after the last (a game left paused) still leaves the clip inside its length.
    (void)picture->Update(m_Time + 3000000000u);
    EXPECT_GE(picture->GetShootTime(), 0.0f);
    EXPECT_LT(picture->GetShootTime(), 0.5f);
    (void)picture->RemoveTask(); // its model goes before the resources
}

// Without a model there is no clip to run, and without audio no sound to play again.
TEST_F(SentryGunTest, WithoutModelOrAudioTheFiringPictureRunsOnQuietly)
{
    using Picture = NewSentryGunGraphicEntity;
    SetWeaponWorld(nullptr);
    ZefPtr<Picture> picture(static_cast<Picture*>(Picture::sClass.CreateInstance()));
    ASSERT_NE(m_Manager->AddTask(picture.Get()), kNoTask);
    picture->Place({0.0f, 0.0f, 0.0f}, 0.0f, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0);
    picture->QueueEvent(SentryGunPicture::kFiring, 0.0f);
    RunTicks(10);
    EXPECT_TRUE(picture->IsFiring());
    EXPECT_EQ(picture->GetShootLength(), 0.0f);
    EXPECT_EQ(picture->GetShootTime(), 0.0f);
    EXPECT_EQ(picture->GetFiringSound(), 0u);
}

// Tuning from a hostile bank leaves the turret defined: a health beyond 32 bits either way, a
// blow that heals or is no number, a health that is no number, an endless reload time and a
// range that is no number or endless.
TEST_F(SentryGunTest, HostileTuningKeepsTheTurretDefined)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct HealthCase
    {
        const char* Name;
        float Health, Blow;
        int32_t After;
        int32_t State;
    };
    const HealthCase cases[] = {
        {"HugeHealthHealed", 3.0e9f, -1.0e10f, INT32_MAX, NewSentryGunLogicEntity::kIdle},
        {"HugeNegativeHealthHit", -3.0e9f, 55.0f, INT32_MIN, NewSentryGunLogicEntity::kDying},
        {"HealthNoNumber", kNaN, 55.0f, -55, NewSentryGunLogicEntity::kDying},
        {"BlowNoNumber", 60.0f, kNaN, 60, NewSentryGunLogicEntity::kIdle},
    };
    for (const HealthCase& c : cases) {
        m_Properties->m_WeaponHealth = c.Health;
        NewSentryGunLogicEntity* turret = AddTurret({0.0f, 5.0f, 0.0f});
        Blast({0.0f, 16.0f, 0.0f}, 30.0f, c.Blow);
        EXPECT_EQ(turret->GetHealth(), c.After) << c.Name;
        RunTicks(2);
        EXPECT_EQ(turret->GetState(), c.State) << c.Name;
        (void)turret->RemoveTask();
    }

    m_Properties->m_WeaponHealth = 60.0f;
    m_Properties->m_WeaponReloadTime = 0xFFFFFFFFu;
    for (float range : {kNaN, 1.0e30f}) {
        m_Properties->m_MaxWeaponRange = range;
        PutGrib(1, 1, {40.0f, 0.0f, 0.0f});
        NewSentryGunLogicEntity* turret = AddTurret({0.0f, 5.0f, 0.0f});
        Send("GameLogic.Turn.Started");
        PutGrib(1, 1, {40.0f, 0.0f, 6.0f});
        RunTicks(101);
        if (range == range) {
            ASSERT_EQ(turret->GetState(), NewSentryGunLogicEntity::kFiring) << range;
            EXPECT_LE(turret->GetFireTimer(), 60000u) << "one burst does not hold the turn for ever";
        } else {
            EXPECT_EQ(turret->GetTarget(), -1) << "no range, nobody in it";
            EXPECT_EQ(turret->GetState(), NewSentryGunLogicEntity::kScanning);
        }
        (void)turret->RemoveTask();
        RunTicks(1);
    }
}

} // namespace

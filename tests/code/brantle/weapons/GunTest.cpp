// The hit-scan guns: bullets in batches every 50 ms for the discharge time, percentage damage,
// the land damage that clears a voxel at 15 points, hits on spheres and misses, the whole shot of
// a single-shot gun and of a gun that lets the Grib move between its shots.
#include "tests/code/brantle/weapons/WeaponsFixture.h"

#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/weapons/GunWeaponPropertiesContainer.h"
#include "code/brantle/land/CollisionObjectHandle.h"
#include "code/brantle/land/LandRequests.h"
#include "code/brantle/weapons/GunWeaponLogicEntity.h"
#include "engine/kernel/tasks/TaskManager.h"

namespace {

class GunTest : public WeaponsFixture
{
protected:
    void SetUp() override
    {
        WeaponsFixture::SetUp();
        m_Record = AddWeapon<GunWeaponPropertiesContainer>("kWeaponShotgun");
        m_Record->SetRange(1000);
        m_Record->SetIsAimedWeapon(true);
        m_Record->SetWaitForSoundDelay(100);
        // With a level aim the bullet flies along +z at eye height, y = 10, which is where
        // PlaceTarget puts the sphere's centre.
        Grib()->SetWeaponAngle(0.0f);
        // Shots start at 1000 ms, so a run to 1600 covers the first 600 ms after the press.
        Pass(1000);
    }
    void TearDown() override
    {
        m_Target.Release();
        WeaponsFixture::TearDown();
    }
    // Tests fill in the weapon record before calling this, so the gun finds its final values when
    // it is added.
    GunWeaponLogicEntity* MakeGun()
    {
        m_Gun = static_cast<GunWeaponLogicEntity*>(GunWeaponLogicEntity::sClass.CreateInstance());
        m_Gun->SetWeaponName("kWeaponShotgun");
        EXPECT_NE(AddTask(m_Gun.Get()), kNoTask);
        return m_Gun.Get();
    }
    // A Grib (slot 1) with that much health, that far ahead of the shooter's eye (40 units unless
    // said), her sphere 5 units in radius.
    void PlaceTarget(uint16_t energy, int32_t pending, float ahead = 40.0f)
    {
        m_Recorder = static_cast<BlowRecorder*>(BlowRecorder::sClass.CreateInstance());
        const TaskId owner = AddTask(m_Recorder.Get());
        m_Target.CreateAt(XVector3{0.0f, 10.0f, ahead}, 5.0f, kCollisionGrib, 0);
        m_Target.SetOwner(owner);
        // The slot entry is what makes the sphere's owner a Grib. The test that clears the map
        // turns the same target into an ordinary object, which gets its damage as a blow to the
        // recorder.
        m_World.m_GribSlots[owner] = 1;
        Grib(1)->SetEnergy(energy);
        Grib(1)->SetDamagePending(pending);
        Grib(1)->SetPosition(XVector3{0.0f, 0.0f, ahead});
    }
    // m_Gun keeps the object itself after removal, so a live gun is recognised by the task manager
    // still returning it for its id.
    bool IsLive() const { return ZefGetTaskManager()->GetTask(m_Gun->GetTaskId()) == m_Gun.Get(); }
    // Each pair holds the damage to Gribs first and the damage to land second.
    const std::vector<std::pair<float, float>>& Explosions() const { return m_Listener->m_Explosions; }

    GunWeaponPropertiesContainer* m_Record = nullptr;
    ZefPtr<GunWeaponLogicEntity> m_Gun;
    ZefPtr<BlowRecorder> m_Recorder;
    CollisionObjectHandle m_Target;
};

struct BatchCase
{
    const char* Name;
    uint32_t Bullets;
    uint32_t DischargeTime;
    uint32_t PerUpdate;
};

class GunBatches : public GunTest, public ::testing::WithParamInterface<BatchCase>
{
};

TEST_P(GunBatches, BulletsPerUpdate)
{
    m_Record->SetNumberOfBullets(GetParam().Bullets);
    m_Record->SetDischargeTime(GetParam().DischargeTime);
    EXPECT_EQ(MakeGun()->GetBulletsPerUpdate(), GetParam().PerUpdate);
}

// A batch is the bullets divided by the number of 50 ms steps: 4 bullets in 100 ms give 4 / 2 = 2.
// One bullet over 20 steps is raised to 1, and a zero time gives 1 without a division by zero. The
// huge case stops at 0xFFFFFF00, the largest float below 2^32, so that the conversion back to an
// unsigned number cannot overflow.
INSTANTIATE_TEST_SUITE_P(Guns, GunBatches,
                         ::testing::Values(BatchCase{"FourIn100", 4, 100, 2}, BatchCase{"NoDischargeTime", 4, 0, 1},
                                           BatchCase{"FewerThanOne", 1, 1000, 1},
                                           BatchCase{"Huge", 0xFFFFFFFFu, 1, 0xFFFFFF00u}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(GunTest, FourBulletsIn100MsFireTwoAndTwo)
{
    m_Record->SetNumberOfBullets(4);
    m_Record->SetDischargeTime(100);
    MakeGun();
    Send("Input.FirePressed");
    RunUntil(1600);
    // The animation message is sent with each hit scan, whereas the inventory is charged once for
    // the whole shot.
    EXPECT_EQ(Count("Weapon.PlayFireAnim"), 2) << "two hit scans";
    EXPECT_EQ(Count("GameLogic.DecrementInventory"), 1);
    EXPECT_EQ(Count("Weapon.Fired"), 1);
    EXPECT_FALSE(IsLive()) << "the shot's end deletes the gun";
    EXPECT_EQ(Int("Grib.WeaponDisableMovement"), 0);
    EXPECT_EQ(g_bGunFiring, 0);
}

TEST_F(GunTest, AFirePressWhileFiringIsIgnored)
{
    m_Record->SetNumberOfBullets(1);
    MakeGun();
    Send("Input.FirePressed");
    Send("Input.FirePressed");
    EXPECT_EQ(Count("GameLogic.DecrementInventory"), 1);
}

struct PercentCase
{
    const char* Name;
    int32_t Health;
    float Percent;
    uint32_t Bullets;
    int32_t Damage;
};

class GunPercentage : public GunTest, public ::testing::WithParamInterface<PercentCase>
{
};

TEST_P(GunPercentage, EachBulletTakesItsShareOfWhatIsLeft)
{
    EXPECT_EQ(GunWeaponLogicEntity::PercentageDamage(GetParam().Health, GetParam().Percent, GetParam().Bullets),
              GetParam().Damage);
}

// Shares are cut to whole points and taken from what is left: 10 at half gives 5, then 5 gives 2,
// so two bullets take 7. A last single point is taken whole although half of it rounds to 0. With
// 3 points at 10 percent the share is 0 and nothing more can change, so the billion bullets must
// not be looped through. Negative health is not clamped: -20 gives -10.
INSTANTIATE_TEST_SUITE_P(Cases, GunPercentage,
                         ::testing::Values(PercentCase{"HalfOf10", 10, 50.0f, 1, 5},
                                           PercentCase{"TwoHalvesOf10", 10, 50.0f, 2, 7},
                                           PercentCase{"LastPointFinished", 1, 50.0f, 1, 1},
                                           PercentCase{"SmallShareStops", 3, 10.0f, 1000000000u, 0},
                                           PercentCase{"NothingLeft", 0, 50.0f, 3, 0},
                                           PercentCase{"Overdrawn", -20, 50.0f, 1, -10}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(GunTest, APercentageBulletOnAGribExplodesWithItsShare)
{
    m_Record->SetNumberOfBullets(1);
    m_Record->SetDamageIsPercentage(true);
    m_Record->SetGribDamageMagnitude(50.0f);
    m_Record->SetGribPoisonMagnitude(3.0f);
    PlaceTarget(10, 0);
    MakeGun()->HitScan(1);
    ASSERT_EQ(Explosions().size(), 1u);
    EXPECT_FLOAT_EQ(Explosions()[0].first, 5.0f);
    EXPECT_FLOAT_EQ(Explosions()[0].second, 0.0f) << "a Grib hit removes no land";
    EXPECT_EQ(Count("Grib.Poison 1"), 1);
    EXPECT_EQ(Int("Grib.Poison.Default"), 3);
    // The sphere's centre is 40 ahead and its radius 5, so the bullet meets it at 35, give or take
    // a unit.
    EXPECT_NEAR(m_Gun->GetLastHitPoint().z, 35.0f, 1.0f);
    EXPECT_EQ(Int("Turn.PayloadFired"), 1);
}

TEST_F(GunTest, AnObjectThatIsNoGribTakesABlow)
{
    m_Record->SetGribDamageMagnitude(7.0f);
    PlaceTarget(10, 0);
    m_World.m_GribSlots.clear();
    MakeGun()->HitScan(2);
    EXPECT_TRUE(Explosions().empty());
    // Two bullets of 7 in one scan arrive as a single blow of 14.
    EXPECT_EQ(m_Recorder->m_Damage, std::vector<int32_t>{14});
}

// A Grib pressed against the shooter: the bullet starts inside her sphere (0 units ahead of the
// eye, or 3), or reaches it within its first unit (5.5: her sphere begins 0.5 ahead). Each is hit
// with the full damage, at the muzzle or just before it.
class GunPointBlank : public GunTest, public ::testing::WithParamInterface<float>
{
};

TEST_P(GunPointBlank, AGribAtTheMuzzleIsHit)
{
    m_Record->SetNumberOfBullets(1);
    m_Record->SetGribDamageMagnitude(25.0f);
    PlaceTarget(100, 0, GetParam());
    MakeGun()->HitScan(1);
    ASSERT_EQ(Explosions().size(), 1u) << "the bullet missed her";
    EXPECT_FLOAT_EQ(Explosions()[0].first, 25.0f);
    // Even the farthest case, 5.5 ahead, has its surface at 0.5, so the hit must lie within the
    // first unit.
    EXPECT_LT(m_Gun->GetLastHitPoint().z, 1.0f);
    EXPECT_NE(m_Gun->GetLastHitPoint(), (XVector3{0.0f, 0.0f, 0.0f})) << "a hit, not a miss";
}

INSTANTIATE_TEST_SUITE_P(Distances, GunPointBlank, ::testing::Values(0.0f, 3.0f, 5.5f));

TEST_F(GunTest, AMissLeavesTheLastHitPointAtZero)
{
    MakeGun()->HitScan(1);
    // Zero serves as the mark of a miss, which the point-blank test depends on when it tells a hit
    // at the muzzle from no hit.
    EXPECT_EQ(m_Gun->GetLastHitPoint(), (XVector3{0.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(Explosions().empty());
}

TEST_F(GunTest, WaterStopsTheBullet)
{
    SetFloat("Water.Level", 5.0f);
    Grib()->SetWeaponAngle(-0.5f); // aiming down into the water
    PlaceTarget(10, 0);
    MakeGun()->HitScan(1);
    EXPECT_TRUE(Explosions().empty());
    // The bullet starts at 10 and the water lies at 5; a hit point at that height shows that the
    // flight ended on the surface.
    EXPECT_NEAR(m_Gun->GetLastHitPoint().y, 5.0f, 1.0f);
}

struct LandCase
{
    const char* Name;
    std::vector<float> Amounts; // bullets on voxel 7 of frame 2
    int Clears;
    // The damage still noted for the voxel afterwards; -1 means that no entry is expected at all,
    // which differs from an entry standing at 0.
    float Left;
};

class GunLandDamage : public GunTest, public ::testing::WithParamInterface<LandCase>
{
};

TEST_P(GunLandDamage, FifteenPointsClearAVoxel)
{
    GunWeaponLogicEntity* gun = MakeGun();
    // AddLandDamage takes no place of its own, so the frame, voxel and point of the last hit have
    // to be set first.
    gun->SetLastLandHit(2, 7, XVector3{1.0f, 2.0f, 3.0f});
    for (float amount : GetParam().Amounts)
        gun->AddLandDamage(amount);
    EXPECT_EQ(Count("Land.ClearVoxel"), GetParam().Clears);
    EXPECT_EQ(Count("Land.NewShape"), GetParam().Clears);
    // The block is read only when a voxel was cleared, since otherwise nothing in this test has
    // filled it.
    if (GetParam().Clears > 0) {
        EXPECT_EQ(GetLandClearVoxelBlock().Voxel, 7u);
        EXPECT_EQ(GetLandClearVoxelBlock().FrameIndex, 2u);
    }
    const auto& pending = gun->GetPendingLandDamage();
    if (pending.empty())
        EXPECT_EQ(GetParam().Left, -1.0f);
    else
        EXPECT_FLOAT_EQ(pending[0].Damage, GetParam().Left);
}

// Three sixes add up to 6, 12 and 18; the third passes 15, clears the voxel and leaves its entry
// at 0. A single 20 clears at once and leaves no entry, and two sixes stay noted as 12.
INSTANTIATE_TEST_SUITE_P(Amounts, GunLandDamage,
                         ::testing::Values(LandCase{"ThreeSixes", {6.0f, 6.0f, 6.0f}, 1, 0.0f},
                                           LandCase{"TwoSixes", {6.0f, 6.0f}, 0, 12.0f},
                                           LandCase{"OneBigBullet", {20.0f}, 1, -1.0f}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(GunTest, TheShotgunLetsTheGribMoveBetweenItsTwoShots)
{
    m_Record->SetNumberOfBullets(2);
    // With no discharge time one bullet goes per update, so the two bullets are two shots, each
    // with its own press.
    m_Record->SetDischargeTime(0);
    m_Record->SetbCanMoveBetweenShots(true);
    MakeGun();
    Send("Input.FirePressed");
    // Changing weapons is barred from the first shot until the second press, since the shot as a
    // whole is still open while the Grib walks.
    EXPECT_EQ(Count("Weapon.DisableWeaponChange"), 1);
    EXPECT_EQ(Count("Timer.EndTurn"), 0) << "the first shot keeps the turn clock running";
    // By now the first shot is over and the gun is ready again with one bullet counted, but the
    // weapon has not been closed.
    RunUntil(1300);
    EXPECT_EQ(m_Gun->GetState(), GunWeaponLogicEntity::kReady);
    EXPECT_EQ(m_Gun->GetBulletsFired(), 1u);
    EXPECT_EQ(Count("GameLogic.ApplyDamage"), 1);
    EXPECT_EQ(Int("Grib.WeaponDisableMovement"), 0) << "the Grib may walk";
    EXPECT_FALSE(ZNIsGunBetweenShots());
    Send("Input.FirePressed");
    EXPECT_EQ(Count("Weapon.EnableWeaponChange"), 1);
    EXPECT_EQ(Count("Timer.EndTurn"), 1);
    RunUntil(1800);
    EXPECT_EQ(Count("Weapon.PlayFireAnim"), 2);
    EXPECT_EQ(Count("Weapon.Fired"), 1);
    EXPECT_FALSE(IsLive());
}

TEST_F(GunTest, DeletedMidShotItWaitsForTheSoundAndClosesOnce)
{
    m_Record->SetNumberOfBullets(4);
    // Four bullets over 20 steps make less than one a step, so they go singly and at least one has
    // left 150 ms after the press.
    m_Record->SetDischargeTime(1000);
    MakeGun();
    Send("Input.FirePressed");
    RunUntil(1150);
    ASSERT_GT(m_Gun->GetBulletsFired(), 0u);
    // The counts start afresh here, so the single Weapon.Fired below must come from the removal.
    ClearHeard();
    Send("Weapon.Delete");
    // A delete during the shot does not remove the gun at once: it stays in the task manager until
    // the 100 ms sound delay from SetUp is over. The run to 1400 leaves 250 ms for that.
    EXPECT_TRUE(IsLive());
    EXPECT_EQ(m_Gun->GetState(), GunWeaponLogicEntity::kWaitSoundBeforeRemoval);
    RunUntil(1400);
    EXPECT_FALSE(IsLive());
    EXPECT_EQ(Count("Weapon.Fired"), 1);
    EXPECT_EQ(g_bGunFiring, 0);
}

TEST_F(GunTest, ASniperPublishesItsLimitsAndCursor)
{
    m_Record->SetSniper(true);
    m_Record->SetMinAimAngle(-30.0f);
    m_Record->SetMaxAimAngle(60.0f);
    MakeGun();
    // The record holds degrees and the published value is in radians: 60 degrees is pi / 3, about
    // 1.0471976.
    EXPECT_NEAR(Float("Weapon.MaxAimAngle"), 1.0471976f, 1e-6f);
    EXPECT_EQ(Count("Weapon.CreateSniperCursor"), 1);
    EXPECT_EQ(g_bSniperGun, 1);
    (void)m_Gun->RemoveTask();
    // The sniper flag is global, so removing the gun has to clear it or it would still be set for
    // the next weapon.
    EXPECT_EQ(g_bSniperGun, 0);
}

} // namespace

// The weapons' own drawings over a resource manager without a display (the aiming cursor with the
// head camera, the laser beam from the weapon to where the gun aims), and the melee weapons'
// accuracy bar, which swings while the fire button is held.
#include "tests/code/brantle/grib/GribModelResources.h"
#include "tests/code/brantle/weapons/WeaponsFixture.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/weapons/GunWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/MeleeWeaponPropertiesContainer.h"
#include "code/brantle/weapons/GunWeaponLogicEntity.h"
#include "code/brantle/weapons/MeleeWeaponLogicEntity.h"
#include "code/brantle/weapons/graphics/WeaponGraphicEntities.h"

#include <cmath>

namespace {

// Exercises weapon graphic and logic entities as tasks in a real task manager, with a camera stub
// whose kind each test can set. A test fills the weapon's record and the shared data values first,
// then creates the logic entity, names its weapon and adds it as a task. A graphic entity that
// follows a gun is added after it and finds it by task id. Messages, passes of time and direct
// updates then drive the tasks, and the results are read from the entities, the data values and
// the message counts.
class HeadCamera : public ZNCameraDirector
{
public:
    int32_t GetCurrentCameraKind() override { return Kind; }
    void NetLogCurrentCam() override {}
    bool GetCurrentCameraState(ZNLogicalCameraState*) override { return false; }
    int32_t Kind = 0;
};

class WeaponGraphics : public WeaponsFixture
{
protected:
    void SetUp() override
    {
        WeaponsFixture::SetUp();
        // The models must be in place before a graphic entity is added, because the tests expect
        // its mesh right after AddTask.
        m_Models = std::make_unique<GribModelResources>(std::vector<GribModelResources::Model>{
            {"Weapon.FPSCursor.Mesh", "weapon_fpscursor_mesh.zef", 47, 8}, {"Laser.Beam", "laser_beam.zef", 47, 8}});
        ZNSetCameraDirector(&m_Camera);
        // Starts the clock at 1000; the tests go on from there in steps of 20.
        Pass(1000);
    }
    void TearDown() override
    {
        // Tasks go first, while the models and the camera director they were given still exist.
        m_Kernel.m_Manager->RemoveAllTasks();
        // The camera is a member of this fixture, so the global pointer to it must be cleared
        // before the fixture is destroyed.
        ZNSetCameraDirector(nullptr);
        m_Models.reset();
        WeaponsFixture::TearDown();
    }
    template <class T> ZefPtr<T> Make()
    {
        // The cast is unchecked: T::sClass must create a T.
        ZefPtr<T> task(static_cast<T*>(T::sClass.CreateInstance()));
        return task;
    }

    std::unique_ptr<GribModelResources> m_Models;
    HeadCamera m_Camera;
};

TEST_F(WeaponGraphics, TheAimingCursorShowsOnlyThroughTheHeadCameraAndNeverForTheBinoculars)
{
    ZefPtr<AimedWeaponGraphicEntity> cursor = Make<AimedWeaponGraphicEntity>();
    ASSERT_NE(AddTask(cursor.Get()), kNoTask);
    ASSERT_NE(cursor->GetCursor(), nullptr);
    EXPECT_EQ(cursor->GetRestarts(), 0);
    EXPECT_FALSE(cursor->IsShown());
    // Kind was 0 until here and the cursor stayed hidden; 1 is the kind that shows it at the next
    // update.
    m_Camera.Kind = 1;
    (void)cursor->Update(1020); // every frame answers 0
    EXPECT_TRUE(cursor->IsShown());
    EXPECT_TRUE(cursor->GetCursor()->IsVisible());
    SendInt("Camera.LogicalModeChanged", 1);
    EXPECT_EQ(cursor->GetRestarts(), 1);
    // The camera kind is still 1, so only the suppression can hide the cursor here.
    cursor->m_Suppress = 1;
    (void)cursor->Update(1040);
    EXPECT_FALSE(cursor->GetCursor()->IsVisible());
}

TEST_F(WeaponGraphics, TheLaserRunsFromTheWeaponAlongTheAimWhenNothingWasHit)
{
    auto* record = AddWeapon<GunWeaponPropertiesContainer>("kWeaponShotgun");
    record->SetLaserEffect(true);
    Grib()->SetWeaponAngle(0.0f);
    Grib()->SetOrientation({0.0f, 0.0f, 0.0f});
    ASSERT_EQ(ZNSetDataVector("Weapon.GraphicalLaunchLocation", {1.0f, 2.0f, 3.0f}), S_OK);
    ZefPtr<GunWeaponLogicEntity> gun = Make<GunWeaponLogicEntity>();
    gun->SetWeaponName("kWeaponShotgun");
    ASSERT_NE(AddTask(gun.Get()), kNoTask);
    ZefPtr<GunWeaponGraphicEntity> beam = Make<GunWeaponGraphicEntity>();
    // The gun's id has to be set before AddTask, since the beam is expected before the first
    // update.
    beam->m_GunTask = gun->GetTaskId();
    ASSERT_NE(AddTask(beam.Get()), kNoTask);
    ASSERT_NE(beam->GetBeam(), nullptr);
    (void)beam->Update(1020); // every frame answers 0
    EXPECT_EQ(beam->GetBeamStart(), (XVector3{1.0f, 2.0f, 3.0f}));
    const XVector3 span = beam->GetBeamEnd() - beam->GetBeamStart();
    // With nothing hit the beam takes its full length of 1000, and the mesh is stretched to match:
    // a Z scale of 10, or 100 units for each unit of scale.
    EXPECT_NEAR(std::sqrt(span.LengthSquared()), 1000.0f, 0.01f);
    EXPECT_NEAR(beam->GetBeam()->GetScale()[2], 10.0f, 1e-4f);
    // The gun's shot ends: the beam goes.
    Send("Weapon.Fired.End");
    Pass(1040);
    // The local pointer still holds the entity, so its id can be read after the manager has
    // dropped the task.
    EXPECT_EQ(ZefGetTaskManager()->GetTask(beam->GetTaskId()), nullptr);
}

TEST_F(WeaponGraphics, AGunWithoutALaserDrawsNoBeam)
{
    AddWeapon<GunWeaponPropertiesContainer>("kWeaponShotgun");
    ZefPtr<GunWeaponLogicEntity> gun = Make<GunWeaponLogicEntity>();
    gun->SetWeaponName("kWeaponShotgun");
    ASSERT_NE(AddTask(gun.Get()), kNoTask);
    ZefPtr<GunWeaponGraphicEntity> beam = Make<GunWeaponGraphicEntity>();
    beam->m_GunTask = gun->GetTaskId();
    ASSERT_NE(AddTask(beam.Get()), kNoTask);
    // The record's laser effect was not switched on; the task is still accepted, just without a
    // beam.
    EXPECT_EQ(beam->GetBeam(), nullptr);
}

TEST_F(WeaponGraphics, TheAccuracyBarSwingsWhileFireIsHeldAndTheBlowLeavesOnRelease)
{
    auto* record = AddWeapon<MeleeWeaponPropertiesContainer>("kWeaponBaseballBat");
    record->SetAccuracyMeter(true);
    record->SetLaunchDelay(100);
    // The bar needs both this mode and the record's accuracy meter.
    SetInt("Weapon.Melee.AccuracyBarMode", 1);
    SetFloat("Weapon.Melee.AccuracyBarSpeed", 0.1f);
    SetFloat("Weapon.Melee.Accuracy.MinAngle", 0.5f);
    SetFloat("Weapon.Melee.Accuracy.SlowDown", 0.5f);
    SetFloat("Weapon.Melee.Accuracy.SlowDownTime", 0.0f);
    ZefPtr<MeleeWeaponLogicEntity> bat = Make<MeleeWeaponLogicEntity>();
    bat->SetWeaponName("kWeaponBaseballBat");
    ASSERT_NE(AddTask(bat.Get()), kNoTask);
    EXPECT_EQ(Int("Weapon.Melee.AccuracyBarActive"), 1);
    Send("Input.FirePressed");
    EXPECT_EQ(bat->GetState(), MeleeWeaponLogicEntity::kAccuracyBar);
    // Holding the button leaves weapon changes allowed; they are disabled once, at the release.
    EXPECT_EQ(Count("Weapon.DisableWeaponChange"), 0);
    // Both start outside the bar's range of -1 to 1, so the first sample replaces them.
    float highest = -2.0f, lowest = 2.0f;
    for (uint32_t t = 1020; t <= 5000; t += 20) {
        Pass(t);
        highest = std::max(highest, Float("Weapon.Melee.Accuracy"));
        lowest = std::min(lowest, Float("Weapon.Melee.Accuracy"));
    }
    // The bar reaches both ends, and narrows each time it tops out until it is at its narrowest.
    EXPECT_NEAR(highest, 1.0f, 1e-3f);
    EXPECT_LT(lowest, -0.4f);
    // The swing has narrowed to the MinAngle of 0.5 set above, so the last sample lies within it
    // although the peak was 1.
    EXPECT_LT(std::fabs(Float("Weapon.Melee.Accuracy")), 0.5f);
    Send("Input.FireReleased");
    EXPECT_EQ(bat->GetState(), MeleeWeaponLogicEntity::kWaitStrike);
    EXPECT_EQ(Count("Weapon.DisableWeaponChange"), 1);
    EXPECT_EQ(Int("Weapon.Melee.AccuracyBarActive"), 0);
}

TEST_F(WeaponGraphics, AMeleeWeaponRemovedWhileItsBarSwingsClosesNoShot)
{
    auto* record = AddWeapon<MeleeWeaponPropertiesContainer>("kWeaponBaseballBat");
    record->SetAccuracyMeter(true);
    SetInt("Weapon.Melee.AccuracyBarMode", 1);
    ZefPtr<MeleeWeaponLogicEntity> bat = Make<MeleeWeaponLogicEntity>();
    bat->SetWeaponName("kWeaponBaseballBat");
    ASSERT_NE(AddTask(bat.Get()), kNoTask);
    Send("Input.FirePressed");
    // Fire is still held, so the weapon goes before any blow was released.
    Send("Weapon.Delete");
    Pass(1020);
    EXPECT_EQ(Count("Weapon.Fired"), 0);
}

TEST_F(WeaponGraphics, WithoutTheBarModeTheBlowLeavesAtThePress)
{
    auto* record = AddWeapon<MeleeWeaponPropertiesContainer>("kWeaponBaseballBat");
    record->SetAccuracyMeter(true);
    ZefPtr<MeleeWeaponLogicEntity> bat = Make<MeleeWeaponLogicEntity>();
    bat->SetWeaponName("kWeaponBaseballBat");
    ASSERT_NE(AddTask(bat.Get()), kNoTask);
    Send("Input.FirePressed");
    // No release is sent and no time passes: the press alone leads to the strike.
    EXPECT_EQ(bat->GetState(), MeleeWeaponLogicEntity::kWaitStrike);
}

} // namespace

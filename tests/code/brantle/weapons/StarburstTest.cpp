// The starburst: the pack is shown at 500 ms, the fuse lit at 2000 ms and the Grib shot off at
// 3500 ms; fire before the take-off does nothing, after it the firework explodes, vaporises its
// rider and ends the turn; it gains speed up to its terminal velocity and stops under water; the
// rider's own sphere never stops it; a drowning rider ends the turn without an explosion; its fuse
// runs from the strapping on, so the flight lasts its lifetime less the wait before the take-off.
#include "tests/code/brantle/weapons/WeaponsFixture.h"

#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/weapons/StarburstPayloadWeaponPropertiesContainer.h"
#include "code/brantle/land/CollisionManagerService.h"
#include "code/brantle/land/CollisionObjectHandle.h"
#include "code/brantle/weapons/StarburstLogicEntity.h"
#include "code/brantle/weapons/WeaponLogicHelpers.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "engine/kernel/tasks/TaskManager.h"

#include <cmath>

namespace {

// Flies a real starburst through a simulated match clock and judges it by its state, the messages
// heard and the requests noted in the test world. SetUp fills the weapon record and speed settings
// and leaves the clock at 1000 ms, so the stage times in the tests are offsets from there. A test
// changes the record first, then calls Light to add the weapon as a task, then advances time or
// sends input, and asks by task id whether the weapon is still there. The fixture's pointer keeps
// the weapon readable between those steps.
class StarburstTest : public WeaponsFixture
{
protected:
    void SetUp() override
    {
        WeaponsFixture::SetUp();
        m_Record = AddWeapon<StarburstPayloadWeaponPropertiesContainer>("kWeaponStarburst");
        m_Record->SetStartsArmed(true);
        // Longer than any flight here: the latest clock time reached with this value is 7300 ms,
        // well before 21000 ms, so expiry cannot end a test that is about something else.
        m_Record->SetLifeTime(20000);
        m_Record->SetMaxTerminalVelocity(0.5f);
        m_Record->SetRadius(5.0f);
        m_Record->SetDetonatesOnGribImpact(true);
        m_Record->SetDetonatesOnLandImpact(true);
        // The speed settings go in before any weapon is made, so Light can be called straight away
        // in a test.
        ASSERT_EQ(m_Manager->AddResource(XString("Starburst.InitialSpeed"), 0.1f, kMatchSection, 0), S_OK);
        ASSERT_EQ(m_Manager->AddResource(XString("Starburst.Acceleration"), 0.05f, kMatchSection, 0), S_OK);
        ASSERT_EQ(m_Manager->AddResource(XString("CommentaryPanel.Comment"), "", kMatchSection, 0), S_OK);
        Pass(1000);
    }

    // Takes the start position and flight direction, and replaces the starburst held from an
    // earlier call. The properties, position and direction are set before the task is added,
    // because adding it starts the wait for the take-off.
    TaskId Light(const XVector3& position, const XVector3& direction)
    {
        m_Starburst = static_cast<StarburstLogicEntity*>(StarburstLogicEntity::sClass.CreateInstance());
        // EXPECT rather than ASSERT, since a fatal assertion returns without a value and this
        // method has to return the task id.
        EXPECT_TRUE(m_Starburst->SetWeaponProperties("kWeaponStarburst"));
        m_Starburst->SetPosition(position);
        m_Starburst->SetDirection(direction);
        return AddTask(m_Starburst.Get());
    }
    bool Alive(TaskId id) const { return ZefGetTaskManager()->GetTask(id) != nullptr; }

    StarburstPayloadWeaponPropertiesContainer* m_Record = nullptr;
    ZefPtr<StarburstLogicEntity> m_Starburst;
};

TEST_F(StarburstTest, FireBeforeTheTakeOffIsIgnoredAndAfterItTheRiderIsVaporisedAndTheTurnEnds)
{
    const TaskId id = Light({0.0f, 100.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    ASSERT_EQ(m_World.m_OverridePhysics.size(), 1u);
    EXPECT_EQ(m_World.m_OverridePhysics[0], 4);
    // Lit at 1000 ms, the pack is due at 1500 ms; stopping one 20 ms step earlier pins the moment
    // from both sides.
    RunUntil(1480, 20);
    EXPECT_EQ(Count("PackAccessory.Wield"), 0);
    RunUntil(1500, 20);
    EXPECT_EQ(Count("PackAccessory.Wield"), 1);
    RunUntil(3000, 20);
    EXPECT_EQ(Count("Starburst.FuseLit"), 1);
    // Waiting on the Grib: it does not move and a press does nothing.
    Send("Input.FirePressed");
    EXPECT_TRUE(Alive(id));
    EXPECT_EQ(Count("Explosion"), 0);
    EXPECT_FLOAT_EQ(m_Starburst->GetPosition(m_Time).z, 0.0f);
    EXPECT_TRUE(m_World.m_Cameras.empty());

    // The take-off is due at 1000 + 3500 = 4500 ms, so this is the last step before it.
    RunUntil(4480, 20);
    EXPECT_FALSE(m_Starburst->IsLaunched());
    RunUntil(5000, 20);
    EXPECT_TRUE(m_Starburst->IsLaunched());
    EXPECT_EQ(Count("Starburst.Launched"), 1);
    EXPECT_EQ(m_World.m_Cameras.back(), "set FlyCam");
    // The rider goes where it goes.
    EXPECT_GT(m_Starburst->GetPosition(m_Time).z, 10.0f);
    // Compared exactly: the rider is put at the weapon's own position, not moved by a simulation
    // of its own.
    EXPECT_EQ(Grib()->GetPosition().z, m_Starburst->GetPosition(m_Time).z);
    EXPECT_FALSE(m_World.m_OrientationX.empty());

    Send("Input.FirePressed");
    // No time passes between the press and these checks, so the explosion, the vaporising and the
    // end of the turn must happen while the message is being handled.
    EXPECT_FALSE(Alive(id));
    EXPECT_EQ(Count("Explosion"), 1);
    EXPECT_EQ(Count("PackAccessory.Hide"), 1);
    EXPECT_EQ(Count("Grib.Vapourize"), 1);
    EXPECT_EQ(Count("Timer.EndTurn"), 1);
    EXPECT_EQ(Count("Weapon.Delete"), 1);
}

TEST_F(StarburstTest, ItsFuseRunsFromTheStrappingOnSoItFliesForItsLifeTimeLessTheWaitThenGoesOff)
{
    // The lifetime includes the wait, so adding the launch delay leaves 2000 ms of actual flight.
    m_Record->SetLifeTime(int32_t(StarburstLogicEntity::kLaunchDelay) + 2000);
    m_Record->SetDetonatesOnExpiry(true);
    const uint32_t lit = m_Time;
    const TaskId id = Light({0.0f, 100.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    // Two 20 ms steps before the expected end; the later check is two steps after it, which allows
    // for the tick on which the expiry is noticed.
    RunUntil(lit + StarburstLogicEntity::kLaunchDelay + 1960, 20);
    ASSERT_TRUE(Alive(id));
    EXPECT_TRUE(m_Starburst->IsLaunched());
    EXPECT_EQ(Count("Explosion"), 0);
    RunUntil(lit + StarburstLogicEntity::kLaunchDelay + 2040, 20);
    EXPECT_FALSE(Alive(id)) << "two seconds of flight";
    EXPECT_EQ(Count("Explosion"), 1);
    EXPECT_EQ(Count("Grib.Vapourize"), 1);
    EXPECT_EQ(Count("Timer.EndTurn"), 1);
}

TEST_F(StarburstTest, ItGainsSpeedUpToItsTerminalVelocityAndStopsUnderWater)
{
    Light({0.0f, 100.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    RunUntil(4500, 20);
    ASSERT_TRUE(m_Starburst->IsLaunched());
    RunUntil(6000, 20);
    // The test reads the previous tick's velocity: at most one step above the limit.
    EXPECT_GE(m_Starburst->GetSpeed(), 0.5f);
    // From 0.1 in steps of 0.05 the speed reaches 0.5 after eight steps; one more is added before
    // the limit is seen, giving 0.55. The small margin covers rounding in the repeated sums.
    EXPECT_LE(m_Starburst->GetSpeed(), 0.55f + 1e-5f);
    // Far above the flight height of 100, so the weapon is submerged at once; the later level of
    // -1000 brings it out again.
    SetFloat("Water.Level", 1.0e6f);
    RunUntil(7000, 20);
    EXPECT_EQ(m_Starburst->GetSpeed(), 0.0f);
    RunUntil(7200, 20);
    EXPECT_EQ(m_Starburst->GetSpeed(), 0.0f);
    SetFloat("Water.Level", -1000.0f);
    RunUntil(7300, 20);
    EXPECT_GT(m_Starburst->GetSpeed(), 0.0f);
}

TEST_F(StarburstTest, TheRidersOwnSphereNeverStopsItButAnotherGribsDoes)
{
    // The same flight twice with one difference, the sphere's owner: 77 is the active Grib, 78 is
    // another. Collisions and heard messages are cleared first so that the first round cannot
    // affect the second.
    for (const bool rider : {true, false}) {
        SCOPED_TRACE(rider);
        CollisionManagerService::Reset();
        ClearHeard();
        m_World.m_ActiveGrib = 77;
        const TaskId id = Light({0.0f, 100.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
        CollisionObjectHandle grib;
        // The centres start 20 apart and the radii add up to 10 + 5 = 15, so nothing touches
        // during the wait and contact comes after 5 units of flight.
        grib.CreateAt({0.0f, 100.0f, 20.0f}, 10.0f, 1u, 0u);
        grib.SetOwner(rider ? 77 : 78);
        // Covers the 3500 ms wait and another 500 ms of flight, enough to reach the sphere.
        RunUntil(m_Time + 4000, 20);
        EXPECT_EQ(Alive(id), rider);
        EXPECT_EQ(Count("Explosion"), rider ? 0 : 1);
        // The rider's round leaves the weapon flying, so it is removed by hand before the next one
        // is lit.
        if (Alive(id))
            RemoveWeaponTask(id);
        grib.Release();
    }
}

TEST_F(StarburstTest, ADrowningRiderEndsTheTurnWithoutAnExplosion)
{
    const TaskId id = Light({0.0f, 100.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    RunUntil(4500, 20);
    Send("Grib.Drowning");
    EXPECT_FALSE(Alive(id));
    EXPECT_EQ(Count("Timer.EndTurn"), 1);
    EXPECT_EQ(Count("Weapon.Delete"), 1);
    EXPECT_EQ(Count("Explosion"), 0);
    EXPECT_EQ(Count("Grib.Vapourize"), 0);
}

TEST_F(StarburstTest, StraightDownGivesYawZeroAndTheRiderFacesAlongItsFlight)
{
    Light({0.0f, 100.0f, 0.0f}, {0.0f, -1.0f, 0.0f});
    // A vertical direction has no horizontal part to take a heading from; ones on the diagonal
    // show that the yaw falls back to zero.
    const XMatrix3 m = m_Starburst->GetOrientation();
    EXPECT_EQ(m.m[2][2], 1.0f);
    EXPECT_EQ(m.m[0][0], 1.0f);
    RemoveWeaponTask(m_Starburst->GetTaskId());

    struct Case
    {
        XVector3 Velocity;
        XVector3 Angles;
    };
    const float pi = kPi;
    // Angles are pitch, yaw and roll in radians. A climb gives negative pitch: up 1 and along 1 is
    // -pi/4. Flight along +z must give 2 pi and not 0, as the comparison does not wrap, and a
    // velocity without a horizontal part gives yaw pi.
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, {0.0f, pi, 0.0f}},        {{0.0f, -2.0f, 0.0f}, {pi / 2.0f, pi, 0.0f}},
        {{3.0f, 0.0f, 0.0f}, {0.0f, pi / 2.0f, 0.0f}}, {{0.0f, 0.0f, 1.0f}, {0.0f, 2.0f * pi, 0.0f}},
        {{0.0f, 1.0f, -1.0f}, {-pi / 4.0f, pi, 0.0f}},
    };
    for (const Case& c : cases) {
        const XVector3 angles = StarburstLogicEntity::RiderAngles(c.Velocity);
        EXPECT_NEAR(angles.x, c.Angles.x, 1e-5f);
        EXPECT_NEAR(angles.y, c.Angles.y, 1e-5f);
        EXPECT_EQ(angles.z, 0.0f);
    }
}

} // namespace

// The flood weapon: a fire press starts the rain after the launch delay, raises the water once when
// the rain ends and closes the shot after the flood time (or at a fire press after the rise); the
// flood camera cuts in 1400 ms after the rain starts unless the weapon is removed first; the
// camera stands at least 3000 units out from the centre of the land.
#include "tests/code/brantle/weapons/WeaponsFixture.h"

#include "tests/code/brantle/weapons/RecordingStats.h"

#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/weapons/BaseWeaponContainer.h"
#include "code/brantle/weapons/FloodWeaponLogicEntity.h"
#include "engine/kernel/tasks/TaskManager.h"

#include <limits>

namespace {

// Hands out effect ids and writes down the effects and the simple cameras started.
class FloodTestWorld : public FakeWeaponWorld, public ZNParticleEffects
{
public:
    // Each entry holds the camera name and the task it belongs to, and CameraCut compares the
    // whole string, so a camera started for another task does not count as the cut.
    void StartSimpleCamera(const char* name, TaskId task) override
    {
        m_Cameras.push_back(std::string("simple ") + name + " " + std::to_string(task));
    }
    uint32_t CreateParticleEffect(const XVector3&, const char* effect, TaskId) override
    {
        m_Effects.push_back(effect);
        // The id is taken after the push, so the first effect gets 41 and the second 42. The tests
        // rely on this when they look for the removal of emitter 41, which is the rain as long as
        // it is the first effect started.
        return uint32_t(m_Effects.size()) + 40u;
    }
};

class FloodTest : public WeaponsFixture
{
protected:
    void SetUp() override
    {
        WeaponsFixture::SetUp();
        // Without durations the launch delay is zero too, so nothing but the update steps
        // separates the phases.
        AddWeapon<BaseWeaponContainer>("kWeaponFlood")->SetLaunchDelay(m_WithDurations ? 1000 : 0);
        const std::pair<const char*, int32_t> times[] = {{"Flood.RainDuration", 3000}, {"Flood.FloodDuration", 2000}};
        for (const auto& [name, value] : times) {
            // The two times are left out of the data altogether, not set to zero, so that the
            // weapon has to cope with a failed lookup.
            if (m_WithDurations) {
                ASSERT_EQ(m_Manager->AddResource(XString(name), value, kMatchSection, 0), S_OK) << name;
            }
        }
        const std::pair<const char*, float> floats[] = {
            {"Flood.Delta", m_Delta}, {"Land.MaxHeight", 200.0f}, {"Land.Radius", 1000.0f}};
        for (const auto& [name, value] : floats)
            ASSERT_EQ(m_Manager->AddResource(XString(name), value, kMatchSection, 0), S_OK) << name;
        const float centre[3] = {100.0f, 0.0f, -50.0f};
        ASSERT_EQ(m_Manager->AddResource(XString("Land.Center"), centre, kMatchSection, 0), S_OK);
        // The recording world, effects and stats are in place before the weapon is created, so
        // whatever it starts from its first moment is written down.
        SetWeaponWorld(&m_FloodWorld);
        ZNSetParticleEffects(&m_FloodWorld);
        ZNSetStatsSources(&m_Stats);
        m_Weapon = ZefPtr<FloodWeaponLogicEntity>(
            static_cast<FloodWeaponLogicEntity*>(FloodWeaponLogicEntity::sClass.CreateInstance()));
        m_Id = AddTask(m_Weapon.Get());
        ASSERT_NE(m_Weapon->GetFlood(), nullptr);
    }
    void TearDown() override
    {
        // The weapon reference goes first, while the services are still set. These are then
        // cleared because they point at members of this fixture, which die with it.
        m_Weapon.Reset();
        ZNSetStatsSources(nullptr);
        ZNSetParticleEffects(nullptr);
        WeaponsFixture::TearDown();
    }
    bool CameraCut() const
    {
        // Comparing with exactly one makes a repeated cut fail as well as a missing one. The task
        // id is read through m_Weapon, which keeps the weapon object after its task has left the
        // manager.
        const std::string cut = "simple FloodCamera " + std::to_string(m_Weapon->GetFlood()->GetTaskId());
        return std::count(m_FloodWorld.m_Cameras.begin(), m_FloodWorld.m_Cameras.end(), cut) == 1;
    }

    bool m_WithDurations = true;
    float m_Delta = 15.0f;
    FloodTestWorld m_FloodWorld;
    RecordingStats m_Stats;
    ZefPtr<FloodWeaponLogicEntity> m_Weapon;
    TaskId m_Id = kNoTask;
};

TEST_F(FloodTest, TheRainTheRiseAndTheCloseFollowTheTimelineWithOneWaterChange)
{
    Send("Input.FirePressed");
    EXPECT_EQ(Count("Weapon.PlayFireAnim"), 1);
    EXPECT_EQ(Count("GameLogic.DecrementInventory"), 1);
    EXPECT_EQ(Int("Grib.WeaponDisableMovement"), 1);
    EXPECT_EQ(m_Weapon->GetFireState(), FloodWeaponLogicEntity::kPhaseWaitingForRain);
    EXPECT_EQ(Int("RetreatTime"), 0);
    uint32_t rainAt = 0, riseAt = 0, closedAt = 0, cutAt = 0;
    int waterChanges = 0;
    float water = Float("Water.Level");
    // The timeline is sampled at each 20 ms update, and a zero in the four times means "not seen
    // yet". The loop runs on past the expected close at 6020 so that a second close or water
    // change would still be caught.
    for (uint32_t t = 20; t <= 7000; t += 20) {
        Pass(t);
        if (rainAt == 0 && !m_FloodWorld.m_Effects.empty())
            rainAt = t;
        // Any difference from the last level counts, so a gradual rise would give many changes
        // instead of one.
        if (Float("Water.Level") != water) {
            ++waterChanges;
            riseAt = t;
            water = Float("Water.Level");
        }
        if (closedAt == 0 && Count("Weapon.Fired") > 0)
            closedAt = t;
        if (cutAt == 0 && CameraCut())
            cutAt = t;
    }
    EXPECT_EQ(rainAt, 1020u) << "the first update after the launch delay";
    // The phases add up from the rain's start: 1020 + 3000 ms of rain gives 4020, and 2000 ms of
    // flood after that gives 6020.
    EXPECT_EQ(riseAt, 4020u);
    EXPECT_EQ(waterChanges, 1);
    EXPECT_FLOAT_EQ(water, -1000.0f + 15.0f);
    EXPECT_EQ(closedAt, 6020u);
    // The window is one update either side of 1020 + 1400 = 2420, so a cut seen at 2420 or 2440
    // passes.
    EXPECT_GT(cutAt, 1020u + 1400u - 20u);
    EXPECT_LE(cutAt, 1020u + 1400u + 20u);
    EXPECT_EQ(m_FloodWorld.m_Effects, (std::vector<std::string>{"ZNP_RainFall", "ZNP_StormCloud"}));
    EXPECT_EQ(Count("Particle.DelGraphicalEmitter 41"), 1) << "the rain is removed, the cloud stays";
    EXPECT_EQ(std::count(m_FloodWorld.m_Cameras.begin(), m_FloodWorld.m_Cameras.end(), "stop"), 1);
    // The shot closed once, although the weapon removed itself afterwards.
    EXPECT_EQ(Count("Weapon.Fired"), 1);
    EXPECT_EQ(Count("Timer.StartRetreatTimer"), 1);
    EXPECT_EQ(ZefGetTaskManager()->GetTask(m_Id), nullptr);
}

TEST_F(FloodTest, APressWhileRainingDoesNothingAndOneAfterTheRiseClosesTheShot)
{
    Send("Input.FirePressed");
    // At 2000 the rain, begun at 1020, still has about two seconds to go. The later stop at 4100
    // lies between the rise at 4020 and the timed close at 6020.
    RunUntil(2000, 20);
    ASSERT_EQ(m_Weapon->GetFireState(), FloodWeaponLogicEntity::kPhaseRaining);
    Send("Input.FirePressed");
    EXPECT_EQ(m_Weapon->GetFireState(), FloodWeaponLogicEntity::kPhaseRaining);
    EXPECT_EQ(Count("GameLogic.DecrementInventory"), 1);
    RunUntil(4100, 20);
    ASSERT_EQ(m_Weapon->GetFireState(), FloodWeaponLogicEntity::kPhaseRisen);
    EXPECT_EQ(Count("Weapon.Fired"), 0);
    Send("Input.FirePressed");
    EXPECT_EQ(Count("Weapon.Fired"), 1);
    EXPECT_EQ(m_Stats.m_Shots, 1) << "one flood is one shot, however often fire was pressed";
    // This runs past 6020, when the flood time would have closed the shot, to show that the early
    // close by the press is not followed by a second one.
    RunUntil(7000, 20);
    EXPECT_EQ(Count("Weapon.Fired"), 1);
    EXPECT_FLOAT_EQ(Float("Water.Level"), -985.0f);
}

TEST_F(FloodTest, RemovingTheWeaponBeforeTheCutCancelsTheFloodCamera)
{
    Send("Input.FirePressed");
    // The rain has started at 1020 but the cut is not due until about 2420, so it must still be
    // pending here.
    RunUntil(1100, 20);
    ASSERT_NE(m_Weapon->GetFlood()->GetPendingCameraCut(), 0);
    Send("Weapon.Delete");
    EXPECT_EQ(ZefGetTaskManager()->GetTask(m_Id), nullptr);
    EXPECT_EQ(Count("Particle.DelGraphicalEmitter 41"), 1) << "the rain goes with the weapon";
    EXPECT_EQ(Count("Weapon.Fired"), 1) << "the open shot closes once";
    // By 5000 both the cut (about 2420) and the rise (4020) would have happened, so an unchanged
    // level of -1000 shows that the flood stopped with the weapon.
    RunUntil(5000, 20);
    EXPECT_FALSE(CameraCut());
    EXPECT_FLOAT_EQ(Float("Water.Level"), -1000.0f);
}

TEST_F(FloodTest, TheCameraStandsAtTheLandRadiusButAtLeast3000Out)
{
    const std::pair<float, float> cases[] = {{1000.0f, 3000.0f}, {5000.0f, 5000.0f}};
    for (const auto& [radius, distance] : cases) {
        // The radius changes after the weapon was made, so StartRain has to work out the camera
        // place from the current value on each call. With the centre at z = -50 the expected z is
        // 2950, then 4950.
        SetFloat("Land.Radius", radius);
        m_Weapon->GetFlood()->StartRain();
        const XVector3 position = m_Weapon->GetFlood()->GetCameraPosition();
        const XVector3 target = m_Weapon->GetFlood()->GetCameraTarget();
        EXPECT_FLOAT_EQ(position.x, 100.0f);
        EXPECT_FLOAT_EQ(position.y, 450.0f);
        EXPECT_FLOAT_EQ(position.z, -50.0f + distance) << radius;
        EXPECT_FLOAT_EQ(target.y, 650.0f);
        EXPECT_FLOAT_EQ(target.z, -50.0f);
    }
}

class FloodWithoutDurationsTest : public FloodTest
{
protected:
    // The values are set in the constructor because the test framework calls SetUp after
    // construction, and SetUp already reads both.
    FloodWithoutDurationsTest()
    {
        m_WithDurations = false;
        // Adding a NaN delta to the level would make the level NaN, which fails the float
        // comparison in the test. The level must therefore stay at -1000.
        m_Delta = std::numeric_limits<float>::quiet_NaN();
    }
};

TEST_F(FloodWithoutDurationsTest, MissingDurationsLetThePhasesFollowOnConsecutiveUpdatesAndNoNumberRisesNothing)
{
    Send("Input.FirePressed");
    // One update brings the rain and the next has already closed the shot, so missing times act as
    // zero and do not leave the weapon waiting.
    Pass(20);
    EXPECT_EQ(m_Weapon->GetFireState(), FloodWeaponLogicEntity::kPhaseRaining);
    Pass(40);
    EXPECT_EQ(Count("Weapon.Fired"), 1);
    EXPECT_FLOAT_EQ(Float("Water.Level"), -1000.0f);
}

} // namespace

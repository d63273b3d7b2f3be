// The homing payload: straight flight, then (armed only) steering at its target without gravity,
// never faster than its maximum homing speed, then a fall and the detonation; the speed clamp
// never raises a speed and gives defined results for a zero speed or a broken maximum. It feels for
// the land only when its record says so and its target is farther than the forward probe, and
// with land both above and below only the push away from the land ahead acts.
#include "tests/code/brantle/weapons/WeaponsFixture.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/weapons/HomingPayloadWeaponPropertiesContainer.h"
#include "code/brantle/weapons/HomingPayloadLogicEntity.h"
#include "code/brantle/weapons/PayloadWeaponLogicEntity.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "engine/kernel/tasks/TaskManager.h"

#include <cmath>
#include <limits>

namespace {

class HomingPayloadTest : public WeaponsFixture
{
protected:
    void SetUp() override
    {
        WeaponsFixture::SetUp();
        m_Record = AddWeapon<HomingPayloadWeaponPropertiesContainer>("kWeaponHomingMissile");
        m_Record->SetStartsArmed(true);
        m_Record->SetIsAffectedByGravity(true);
        m_Record->SetStage1Duration(100);
        m_Record->SetStage2Duration(2000);
        m_Record->SetStage3Duration(500);
        m_Record->SetMaxHomingSpeed(0.3f);
        m_Record->SetHomingAcceleration(0.002f);
        m_Record->SetGribDamageMagnitude(30.0f);
        m_Record->SetLifeTime(-1);
        SetFloat("Gravity", -0.0005f);
        const float target[3] = {2000.0f, 800.0f, 0.0f};
        ASSERT_EQ(m_Manager->AddResource(XString("Payload.Target"), target, kMatchSection, 0), S_OK);
        Pass(1000);
    }
    TaskId Launch(const XVector3& velocity)
    {
        m_Payload = ZefPtr<HomingPayloadLogicEntity>(
            static_cast<HomingPayloadLogicEntity*>(HomingPayloadLogicEntity::sClass.CreateInstance()));
        EXPECT_TRUE(m_Payload->SetWeaponProperties("kWeaponHomingMissile"));
        m_Payload->SetPosition({0.0f, 800.0f, 0.0f});
        m_Payload->SetVelocity(velocity);
        m_Payload->SetDirection(velocity);
        return AddTask(m_Payload.Get());
    }
    bool Alive(TaskId id) const { return ZefGetTaskManager()->GetTask(id) != nullptr; }

    HomingPayloadWeaponPropertiesContainer* m_Record = nullptr;
    ZefPtr<HomingPayloadLogicEntity> m_Payload;
};

TEST_F(HomingPayloadTest, TheClampNeverRaisesASpeedAndIsDefinedForZeroAndBrokenMaxima)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        XVector3 Velocity;
        float Maximum;
        float Speed;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, 0.3f, 0.0f}, {{0.1f, 0.0f, 0.0f}, 0.3f, 0.1f}, {{0.0f, 3.0f, 4.0f}, 0.5f, 0.5f},
        {{0.3f, 0.0f, 0.0f}, 0.3f, 0.3f}, {{0.2f, 0.1f, 0.0f}, 0.0f, 0.0f}, {{0.2f, 0.1f, 0.0f}, -1.0f, 0.0f},
        {{0.2f, 0.1f, 0.0f}, nan, 0.0f},  {{nan, 0.0f, 0.0f}, 0.3f, 0.0f},
    };
    for (const Case& c : cases) {
        const XVector3 v = HomingPayloadLogicEntity::ClampSpeed(c.Velocity, c.Maximum);
        EXPECT_NEAR(v.Length(), c.Speed, 1e-6f) << c.Velocity.x << " max " << c.Maximum;
    }
    // Standing on the target: no turn at all.
    const XVector3 still = HomingPayloadLogicEntity::Steer({1, 2, 3}, {0.1f, 0.0f, 0.0f}, {1, 2, 3}, 0.002f, 0.3f);
    EXPECT_EQ(still.x, 0.1f);
}

TEST_F(HomingPayloadTest, AnArmedPayloadStaysUnderItsMaximumWhileItHomesThenFallsAndGoesOff)
{
    const TaskId id = Launch({0.0f, 0.0f, 0.5f});
    Pass(1000);
    EXPECT_EQ(m_Payload->GetStage(), HomingPayloadLogicEntity::kStraight);
    float firstDistance = -1.0f, lastDistance = 0.0f;
    for (uint32_t t = 1020; t <= 3140; t += 20) {
        // The speed is held from the first homing step on.
        const bool steered = m_Payload->GetStage() == HomingPayloadLogicEntity::kHoming;
        Pass(t);
        ASSERT_TRUE(Alive(id)) << t;
        if (!steered || m_Payload->GetStage() != HomingPayloadLogicEntity::kHoming)
            continue;
        const XVector3 v = m_Payload->GetVelocity(t);
        ASSERT_LE(v.Length(), 0.3f * 1.0001f) << "at " << t;
        const XVector3 heading = m_Payload->GetDirection(t);
        EXPECT_NEAR(heading.Length(), 1.0f, 1e-4f);
        lastDistance = (m_Payload->GetTarget() - m_Payload->GetPosition(t)).Length();
        if (firstDistance < 0.0f)
            firstDistance = lastDistance;
    }
    EXPECT_LT(lastDistance, firstDistance) << "it homes on its target";
    EXPECT_EQ(m_Payload->GetStage(), HomingPayloadLogicEntity::kFalling);
    RunUntil(3700, 20);
    EXPECT_FALSE(Alive(id));
    EXPECT_EQ(m_Listener->m_Explosions.size(), 1u);
    m_Payload.Reset();
}

TEST_F(HomingPayloadTest, AnUnarmedPayloadFliesOnAsAPlainOneAndTheWeaponPicksTheClass)
{
    m_Record->SetStartsArmed(false);
    const TaskId id = Launch({0.0f, 0.0f, 0.5f});
    RunUntil(1600, 20);
    EXPECT_TRUE(Alive(id));
    EXPECT_EQ(m_Payload->GetStage(), HomingPayloadLogicEntity::kStraight);
    EXPECT_LT(m_Payload->GetVelocity(1600).y, 0.0f) << "gravity pulls an unarmed payload";
    m_Payload.Reset();
    EXPECT_EQ(PayloadWeaponLogicEntity::PayloadClassOf("kWeaponHomingPidgeon"), HomingPayloadLogicEntity::kClassGuid);
}

// A homing payload whose land probes meet the land the test sets, and are counted.
class ProbingHomingPayload : public HomingPayloadLogicEntity
{
    ZEF_DECLARE_CLASS(ProbingHomingPayload, HomingPayloadLogicEntity, "{c7e41a92-3b5d-4f08-9e26-d18a4f7c0b35}")
public:
    bool SweepLand(const XVector3& position, const XVector3& velocity, XVector3* normal, XVector3* point) override
    {
        if (velocity.x == 0.0f && velocity.z == 0.0f && velocity.y != 0.0f) {
            ++m_VerticalProbes;
            return velocity.y > 0.0f ? m_Above : m_Below;
        }
        // The probe ahead reaches the forward distance (100) within the tick.
        if (std::fabs(velocity.Length() * 20.0f - 100.0f) < 1e-3f) {
            ++m_AheadProbes;
            if (!m_Ahead)
                return false;
            *point = position + XVector3{10.0f, 0.0f, 0.0f};
            *normal = {-1.0f, 0.0f, 0.0f};
            return true;
        }
        return false; // the flight's own sweep: open air
    }
    bool m_Above = false, m_Below = false, m_Ahead = false;
    int m_VerticalProbes = 0, m_AheadProbes = 0;
};

} // namespace

ZEF_IMPLEMENT_CLASS(ProbingHomingPayload, HomingPayloadLogicEntity)

namespace {

class HomingLandTest : public HomingPayloadTest
{
protected:
    // A payload homing on the target, in its homing stage.
    void Home(const XVector3& target, bool avoids)
    {
        m_Record->SetAvoidsLand(avoids);
        m_Record->SetIsAffectedByGravity(false); // level with its target: any climb is the land's doing
        m_Record->SetForwardLandAvoidanceDistance(100.0f);
        m_Record->SetVerticalLandAvoidanceDistance(100.0f);
        m_Record->SetForwardLandAvoidanceForce(0.01f);
        m_Record->SetVerticalLandAvoidanceForce(0.005f);
        SetVector("Payload.Target", target);
        m_Probing = ZefPtr<ProbingHomingPayload>(
            static_cast<ProbingHomingPayload*>(ProbingHomingPayload::sClass.CreateInstance()));
        ASSERT_TRUE(m_Probing->SetWeaponProperties("kWeaponHomingMissile"));
        m_Probing->SetPosition({0.0f, 800.0f, 0.0f});
        m_Probing->SetVelocity({0.3f, 0.0f, 0.0f});
        m_Probing->SetDirection({1.0f, 0.0f, 0.0f});
        ASSERT_NE(AddTask(m_Probing.Get()), kNoTask);
        RunUntil(m_Time + 200, 20);
        ASSERT_EQ(m_Probing->GetStage(), HomingPayloadLogicEntity::kHoming);
    }
    void SetVector(const char* name, const XVector3& value) { ASSERT_EQ(ZNSetDataVector(name, value), S_OK); }

    ZefPtr<ProbingHomingPayload> m_Probing;
};

TEST_F(HomingLandTest, ItFeelsForTheLandOnlyWhenItsRecordSaysSoAndItsTargetIsBeyondTheProbe)
{
    struct Case
    {
        bool Avoids;
        float TargetX;
        bool Probes;
        bool Near;
    };
    for (const Case c :
         {Case{false, 2000.0f, false, false}, Case{true, 2000.0f, true, false}, Case{true, 90.0f, false, false}}) {
        Home({c.TargetX, 800.0f, 0.0f}, c.Avoids);
        EXPECT_EQ(m_Probing->m_VerticalProbes > 0, c.Probes) << c.Avoids << " " << c.TargetX;
        EXPECT_EQ(m_Probing->m_AheadProbes > 0, c.Probes) << c.Avoids << " " << c.TargetX;
        EXPECT_EQ(m_Probing->IsNearTarget(), c.Near);
        RemoveWeaponTask(m_Probing->GetTaskId());
    }
    // Within five units of the target it stops feeling for good, also when it flies away again.
    Home({2000.0f, 800.0f, 0.0f}, true);
    m_Probing->SetPosition({1999.0f, 800.0f, 0.0f});
    m_Probing->SetVelocity({0.0f, 0.0f, 0.0f});
    Pass(m_Time + 20);
    EXPECT_TRUE(m_Probing->IsNearTarget());
    const int probes = m_Probing->m_VerticalProbes;
    m_Probing->SetPosition({0.0f, 800.0f, 0.0f});
    RunUntil(m_Time + 100, 20);
    EXPECT_EQ(m_Probing->m_VerticalProbes, probes);
    RemoveWeaponTask(m_Probing->GetTaskId());
}

TEST_F(HomingLandTest, LandAboveAndBelowLeavesOnlyThePushAwayFromTheLandAhead)
{
    struct Case
    {
        bool Above, Below, Ahead;
        int Lift; // the sign of the vertical speed after the tick
        bool Pushed;
    };
    const Case cases[] = {
        {true, true, true, 0, true},   {true, false, true, -1, true}, {false, true, true, 1, true},
        {false, false, true, 1, true}, {true, true, false, 0, false},
    };
    for (const Case& c : cases) {
        Home({2000.0f, 800.0f, 0.0f}, true);
        m_Probing->m_Above = c.Above;
        m_Probing->m_Below = c.Below;
        m_Probing->m_Ahead = c.Ahead;
        const float before = m_Probing->GetVelocity(m_Time).x;
        Pass(m_Time + 20);
        const XVector3 v = m_Probing->GetVelocity(m_Time);
        const int lift = v.y > 0.0f ? 1 : (v.y < 0.0f ? -1 : 0);
        EXPECT_EQ(lift, c.Lift) << c.Above << c.Below << c.Ahead;
        EXPECT_EQ(v.x < before - 0.1f, c.Pushed) << c.Above << c.Below << c.Ahead;
        EXPECT_LE(v.Length(), 0.3f * 1.0001f);
        RemoveWeaponTask(m_Probing->GetTaskId());
    }
}

} // namespace

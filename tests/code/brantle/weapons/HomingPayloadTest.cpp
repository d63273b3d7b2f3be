// The homing payload: straight flight, then (armed only) steering at its target without gravity,
// never faster than its maximum homing speed, then a fall and the detonation; the speed clamp
// never raises a speed and gives defined results for a zero speed or a broken maximum.
#include "tests/code/brantle/weapons/WeaponsFixture.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/weapons/HomingPayloadWeaponPropertiesContainer.h"
#include "code/brantle/weapons/HomingPayloadLogicEntity.h"
#include "code/brantle/weapons/PayloadWeaponLogicEntity.h"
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

} // namespace

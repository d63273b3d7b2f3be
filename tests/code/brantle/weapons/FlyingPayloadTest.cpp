// The steered flight: a payload with a flying record takes off on a fire press and hands over its
// fuse; the keys turn it (a press clears the opposite key, only the last release starts the
// automatic levelling); too high up its fuse drops to five seconds until it comes down again; a
// second press ends the flight and it falls.
#include "tests/code/brantle/weapons/WeaponsFixture.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/weapons/FlyingPayloadWeaponPropertiesContainer.h"
#include "code/brantle/weapons/FlyingPayloadLogicEntity.h"
#include "code/brantle/weapons/ParabolicPayloadLogicEntity.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "engine/kernel/tasks/TaskManager.h"

#include <cmath>

namespace {

class FlyingPayloadTest : public WeaponsFixture
{
protected:
    void SetUp() override
    {
        WeaponsFixture::SetUp();
        m_Record = AddWeapon<FlyingPayloadWeaponPropertiesContainer>("kWeaponSuperSheep");
        m_Record->SetStartsArmed(true);
        m_Record->SetLifeTime(20000);
        m_Record->SetIsAffectedByGravity(true);
        m_Record->SetFlyingSpeed(0.5f);
        m_Record->SetPitchAcceleration(0.00001f);
        m_Record->SetMaxPitchSpeed(0.0001f);
        m_Record->SetRollAcceleration(0.00001f);
        m_Record->SetMaxRollSpeed(0.0001f);
        m_Record->SetInertia(0.5f);
        m_Record->SetAutoRollDelay(200);
        m_Record->SetAutoRollAcceleration(0.000001f);
        m_Record->SetMaxAutoRollSpeed(0.0001f);
        m_Record->SetBlendTowardsHorizontal(0.1f);
        m_Record->SetBlendTowardsVertical(0.1f);
        ASSERT_EQ(m_Manager->AddResource(XString("CommentaryPanel.Comment"), "", kMatchSection, 0), S_OK);
        Pass(1000);
    }

    TaskId Fly(const XVector3& position, const XVector3& direction, int32_t lifeTime = 10000)
    {
        m_Flying = static_cast<FlyingPayloadLogicEntity*>(FlyingPayloadLogicEntity::sClass.CreateInstance());
        EXPECT_TRUE(m_Flying->SetWeaponProperties("kWeaponSuperSheep"));
        m_Flying->SetPosition(position);
        m_Flying->SetDirection(direction);
        m_Flying->SetLifeTime(lifeTime);
        return AddTask(m_Flying.Get());
    }
    bool Alive(TaskId id) const { return ZefGetTaskManager()->GetTask(id) != nullptr; }

    FlyingPayloadWeaponPropertiesContainer* m_Record = nullptr;
    ZefPtr<FlyingPayloadLogicEntity> m_Flying;
};

TEST_F(FlyingPayloadTest, AFirePressTurnsAFlyingRecordsPayloadIntoAFlightWithTheRemainingFuse)
{
    ZefPtr<ParabolicPayloadLogicEntity> sheep(
        static_cast<ParabolicPayloadLogicEntity*>(ParabolicPayloadLogicEntity::sClass.CreateInstance()));
    ASSERT_TRUE(sheep->SetWeaponProperties("kWeaponSuperSheep"));
    sheep->SetPosition({0.0f, 100.0f, 0.0f});
    sheep->SetVelocity({0.0f, 0.2f, 0.2f});
    const TaskId id = AddTask(sheep.Get());
    EXPECT_EQ(sheep->GetTimeOfExpiration(), 21000);
    RunUntil(1500, 20);
    Send("Input.FirePressed");
    EXPECT_FALSE(Alive(id));
    const std::vector<FlyingPayloadLogicEntity*> flights = TasksOf<FlyingPayloadLogicEntity>();
    ASSERT_EQ(flights.size(), 1u);
    FlyingPayloadLogicEntity* flying = flights[0];
    EXPECT_EQ(flying->GetTimeOfExpiration(), 21000);
    EXPECT_EQ(Count("Input.EnableGroup Flying"), 1);
    // It flies on along the direction it had, at the flying speed.
    const XVector3 velocity = flying->GetVelocity(m_Time);
    EXPECT_NEAR(velocity.Length(), 0.5f, 1e-4f);
    EXPECT_GT(velocity.z, 0.0f);

    // The next press ends the flight: it falls.
    Send("Input.FirePressed");
    EXPECT_TRUE(flying->IsFalling());
    EXPECT_EQ(Count("Input.DisableGroup Flying"), 1);
    EXPECT_EQ(Count("Payload.Fall"), 0); // no graphic child to tell
    const float before = flying->GetVelocity(m_Time).y;
    RunUntil(m_Time + 200, 20);
    EXPECT_LT(flying->GetVelocity(m_Time).y, before - 0.004f);
    RemoveWeaponTask(flying->GetTaskId());
    EXPECT_EQ(Count("Input.DisableGroup Flying"), 2);
}

TEST_F(FlyingPayloadTest, APressClearsTheOppositeKeyAndOnlyTheLastReleaseRestartsTheLevelling)
{
    Fly({0.0f, 100.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    Send("Fly.Pitch.Up.Pressed");
    Send("Fly.Pitch.Down.Pressed");
    EXPECT_FALSE(m_Flying->IsHeld(FlyingPayloadLogicEntity::kPitchUp));
    EXPECT_TRUE(m_Flying->IsHeld(FlyingPayloadLogicEntity::kPitchDown));
    Send("Fly.Yaw.Left.Pressed");
    const uint32_t takeOff = m_Flying->GetLastInputTime();
    RunUntil(1100, 20);
    Send("Fly.Pitch.Down.Released");
    EXPECT_EQ(m_Flying->GetLastInputTime(), takeOff);
    RunUntil(1200, 20);
    Send("Fly.Yaw.Left.Released");
    EXPECT_EQ(m_Flying->GetLastInputTime(), 1200u);
}

TEST_F(FlyingPayloadTest, PitchUpTurnsTheNoseDownAndLeftAloneItLevelsItsWings)
{
    Fly({0.0f, 100.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    EXPECT_NEAR(m_Flying->GetVelocity(m_Time).x, 0.5f, 1e-5f);
    Send("Fly.Pitch.Up.Pressed");
    RunUntil(1200, 20);
    EXPECT_LT(m_Flying->GetVelocity(m_Time).y, -0.01f);
    Send("Fly.Pitch.Up.Released");
    Send("Fly.Roll.Left.Pressed");
    RunUntil(1400, 20);
    Send("Fly.Roll.Left.Released");
    // Ten ticks of rolling at the top roll speed (reached in the first): the wing rises by
    // sin(10 x 20 ms x 0.0001 rad/ms).
    const float bank = std::fabs(m_Flying->GetOrientation().m[0][1]);
    EXPECT_NEAR(bank, std::sin(10.0f * 20.0f * 0.0001f), 1e-4f);
    RunUntil(4000, 20);
    EXPECT_LT(std::fabs(m_Flying->GetOrientation().m[0][1]), 0.01f);
    // The rows stay a rotation however long it flies.
    const XMatrix3 m = m_Flying->GetOrientation();
    for (int row = 0; row < 3; ++row)
        EXPECT_NEAR(m.m[row][0] * m.m[row][0] + m.m[row][1] * m.m[row][1] + m.m[row][2] * m.m[row][2], 1.0f, 1e-4f);
}

TEST_F(FlyingPayloadTest, AboveTheCeilingTheFuseDropsToFiveSecondsUntilItComesDown)
{
    struct Case
    {
        float Height;
        bool OutOfRange;
    };
    // At speed 0.5 the ceiling is 5900 - 2500 = 3400.
    for (const Case c : {Case{3390.0f, false}, Case{3410.0f, true}, Case{-3410.0f, true}}) {
        ClearHeard();
        // A task's first tick runs at the time it was added: the range is first checked then.
        const int32_t added = int32_t(m_Time);
        const TaskId id = Fly({0.0f, c.Height, 0.0f}, {0.0f, 0.0f, 1.0f});
        EXPECT_EQ(m_Flying->GetTakeOffExpiry(), added + 10000);
        Pass(m_Time + 20);
        EXPECT_EQ(m_Flying->IsOutOfRange(), c.OutOfRange) << c.Height;
        EXPECT_EQ(Count("CommentaryPanel.ScriptText"), c.OutOfRange ? 1 : 0);
        if (c.OutOfRange) {
            EXPECT_EQ(m_Flying->GetTimeOfExpiration(), added + 5000);
            const char* text = nullptr;
            EXPECT_EQ(ZNGetDataString("CommentaryPanel.Comment", &text), S_OK);
            EXPECT_STREQ(text, "Text.OutOfRange");
        }
        RemoveWeaponTask(id);
    }
    // Back below the ceiling the take-off fuse returns; the message is shown once per leaving.
    ClearHeard();
    Fly({0.0f, 3405.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    Pass(m_Time + 20);
    EXPECT_TRUE(m_Flying->IsOutOfRange());
    Send("Fly.Pitch.Up.Pressed");
    for (int tick = 0; tick < 100 && m_Flying->IsOutOfRange(); ++tick)
        Pass(m_Time + 20);
    EXPECT_FALSE(m_Flying->IsOutOfRange());
    EXPECT_EQ(m_Flying->GetTimeOfExpiration(), m_Flying->GetTakeOffExpiry());
    EXPECT_EQ(Count("CommentaryPanel.ScriptText"), 1);
}

} // namespace

// The stepped payload: a fused payload explodes when its fuse runs out and removes itself in the
// same call (clean under the address checker), an unarmed one only expires, the fire key sets
// off a payload that detonates on it, and gravity pulls the stepped flight down.
#include "tests/code/brantle/weapons/WeaponsFixture.h"

#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/weapons/PayloadLogicEntity.h"
#include "engine/kernel/tasks/TaskManager.h"

namespace {

// Sets up a payload that is armed from the start and explodes after 1000 ms. Tests change the
// record before calling Launch.
class PayloadEntityTest : public WeaponsFixture
{
protected:
    void SetUp() override
    {
        WeaponsFixture::SetUp();
        m_Record = AddWeapon<PayloadWeaponPropertiesContainer>("kWeaponGrenade");
        m_Record->SetGribDamageMagnitude(30.0f);
        m_Record->SetLandDamageRadius(3.0f);
        m_Record->SetStartsArmed(true);
        m_Record->SetLifeTime(1000);
        m_Record->SetDetonatesOnExpiry(true);
        // Launching at 1000 with a life of 1000 puts the expiry at 2000.
        Pass(1000);
    }

    TaskId Launch(const XVector3& velocity)
    {
        m_Payload = static_cast<PayloadLogicEntity*>(PayloadLogicEntity::sClass.CreateInstance());
        // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns
        // nothing.
        EXPECT_TRUE(m_Payload->SetWeaponProperties("kWeaponGrenade"));
        m_Payload->SetPosition({0.0f, 500.0f, 0.0f});
        m_Payload->SetVelocity(velocity);
        return AddTask(m_Payload.Get());
    }
    // Asks by id, because m_Payload keeps the object itself alive after its task has gone.
    bool Alive(TaskId id) const { return ZefGetTaskManager()->GetTask(id) != nullptr; }

    PayloadWeaponPropertiesContainer* m_Record = nullptr;
    ZefPtr<PayloadLogicEntity> m_Payload;
};

TEST_F(PayloadEntityTest, AFusedPayloadExplodesWhenItsFuseRunsOutAndRemovesItself)
{
    const TaskId id = Launch({0.01f, 0.0f, 0.0f});
    // The same time again: it gives the new task its first update at 1000, from which the fuse is
    // counted.
    Pass(1000);
    EXPECT_TRUE(m_Payload->IsArmed());
    EXPECT_EQ(m_Payload->GetTimeOfExpiration(), 2000);
    // The last step before the fuse ends. Running on to 2040 then leaves room for the update that
    // notices it.
    RunUntil(1980, 20);
    EXPECT_TRUE(Alive(id));
    EXPECT_TRUE(m_Listener->m_Explosions.empty());
    RunUntil(2040, 20);
    EXPECT_FALSE(Alive(id));
    ASSERT_EQ(m_Listener->m_Explosions.size(), 1u);
    EXPECT_EQ(m_Listener->m_Explosions[0].first, 30.0f);
    EXPECT_EQ(Count("Payload.Deleted"), 1);
    // The id is published with the message, so that a listener can tell which payload went.
    EXPECT_EQ(Int("Payload.Deleted.Id"), int32_t(id));
    // Lets go of the payload before the fixture's teardown. The member itself would hold it until
    // afterwards.
    m_Payload.Reset();
}

TEST_F(PayloadEntityTest, AnUnarmedPayloadOnlyExpires)
{
    m_Record->SetStartsArmed(false);
    const TaskId id = Launch({0.0f, 0.0f, 0.0f});
    Pass(1000);
    // Without arming this sets off nothing, but it does end the payload: it is gone by 1020, long
    // before its life would run out at 2000.
    m_Payload->Detonate({0, 0, 0}, {0, 0, 0}, {0, 1, 0});
    Pass(1020);
    EXPECT_FALSE(Alive(id));
    EXPECT_TRUE(m_Listener->m_Explosions.empty());
    EXPECT_EQ(Count("Payload.Deleted"), 1);
    m_Payload.Reset();
}

TEST_F(PayloadEntityTest, TheFireKeySetsOffAPayloadThatDetonatesOnIt)
{
    m_Record->SetDetonatesOnFirePress(true);
    // -1 means no expiry, so the fire key is the one thing left here to end the payload.
    m_Record->SetLifeTime(-1);
    const TaskId id = Launch({0.0f, 0.0f, 0.0f});
    Pass(1000);
    EXPECT_EQ(m_Payload->GetTimeOfExpiration(), -1);
    Send("Input.FirePressed");
    // No time passes after the key, so the explosion and the removal both happen while the message
    // is handled.
    EXPECT_FALSE(Alive(id));
    EXPECT_EQ(m_Listener->m_Explosions.size(), 1u);
    m_Payload.Reset();
}

TEST_F(PayloadEntityTest, GravityPullsTheSteppedFlightDown)
{
    m_Record->SetIsAffectedByGravity(true);
    SetFloat("Gravity", -0.001f);
    Launch({0.0f, 0.0f, 0.0f});
    Pass(1000);
    EXPECT_EQ(m_Payload->GetAcceleration().y, -0.001f);
    // After 100 ms the fall is roughly 0.001 * 100 * 100 / 2 = 5. Only the direction is checked,
    // because stepping does not give that exact figure.
    RunUntil(1100, 20);
    EXPECT_LT(m_Payload->GetPosition(1100).y, 500.0f);
    EXPECT_LT(m_Payload->GetVelocity(1100).y, 0.0f);
    m_Payload.Reset();
}

} // namespace

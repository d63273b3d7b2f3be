// The sheep, the donkey and the Fatkins bombs: how each one moves and reacts to what it meets.
#include "tests/code/brantle/weapons/WeaponsFixture.h"

#include "code/brantle/data/weapons/JumpingPayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/weapons/DonkeyLogicEntity.h"
#include "code/brantle/weapons/FatkinsStrikePayloadLogicEntity.h"
#include "code/brantle/weapons/JumpingPayloadLogicEntity.h"
#include "code/brantle/weapons/graphics/FatkinsStrikePayloadGraphicEntity.h"
#include "engine/kernel/tasks/TaskManager.h"

#include <algorithm>
#include <cmath>

namespace {

const XVector3 kUp{0.0f, 1.0f, 0.0f};

// Ground at 0 up to the edge, at the low height beyond it; met going down, one millisecond at a
// time. With wedged set every sweep meets the land at once.
class StepLand : public PayloadLandProbe
{
public:
    // Walks the arc one millisecond at a time and reports the first contact. Contact is filled in
    // on a hit alone; on false the caller's value is left as it was.
    bool SweepArc(const PayloadArc& arc, uint32_t limit, PayloadLandContact* contact) override
    {
        // The cap of 20000 ms bounds the search. It is also what ends the loop if limit is the
        // largest uint32_t, which t could never exceed.
        for (uint32_t t = 0; t <= limit && t <= 20000; ++t) {
            const XVector3 p = arc.PositionAfter(static_cast<float>(t));
            const float ground = p.x < m_Edge ? 0.0f : m_Low;
            // A rising payload passes through, so a hop that starts on the ground does not meet
            // that same ground at time 0. Wedged skips this test and hits at once.
            if (m_bWedged || (p.y <= ground && arc.VelocityAfter(static_cast<float>(t)).y <= 0.0f)) {
                contact->Time = t;
                // The height is set to the ground exactly, so the small overshoot of a whole
                // millisecond does not build up over several bounces. A wedged payload stays where
                // it is.
                contact->Point = {p.x, m_bWedged ? p.y : ground, p.z};
                contact->Normal = kUp;
                return true;
            }
        }
        return false;
    }
    // So far away by default that the ground is in effect flat at 0.
    float m_Edge = 1.0e9f;
    float m_Low = 0.0f;
    bool m_bWedged = false;
};

// Runs real payloads against StepLand, with the clock starting at 1000.
class PayloadKindsTest : public WeaponsFixture
{
protected:
    void SetUp() override
    {
        WeaponsFixture::SetUp();
        // The probe is shared by the whole class and points into this fixture, so TearDown has to
        // clear it before m_Land is gone.
        ParabolicPayloadLogicEntity::SetLandProbe(&m_Land);
        Pass(1000);
    }
    void TearDown() override
    {
        // The payloads are let go while the probe is still set.
        m_Tasks.clear();
        ParabolicPayloadLogicEntity::SetLandProbe(nullptr);
        WeaponsFixture::TearDown();
    }
    // Returns a plain pointer. The reference put into m_Tasks keeps it valid until TearDown, even
    // after the payload has expired.
    template <class Payload> Payload* Launch(const char* weapon, const XVector3& position, const XVector3& velocity)
    {
        ZefPtr<Payload> payload(static_cast<Payload*>(Payload::sClass.CreateInstance()));
        EXPECT_TRUE(payload->SetWeaponProperties(weapon));
        // Position, velocity and direction are set before the task is added, so its first plan
        // starts from them.
        payload->SetPosition(position);
        payload->SetVelocity(velocity);
        payload->SetDirection(velocity);
        (void)AddTask(payload.Get());
        m_Tasks.push_back(ZefPtr<PayloadLogicEntity>(payload.Get()));
        return payload.Get();
    }
    void AddFloat(const char* name, float value)
    {
        ASSERT_EQ(m_Manager->AddResource(XString(name), value, kMatchSection, 0), S_OK) << name;
    }

    StepLand m_Land;
    std::vector<ZefPtr<PayloadLogicEntity>> m_Tasks;
};

// --- The sheep ---

class SheepTest : public PayloadKindsTest
{
protected:
    void SetUp() override
    {
        PayloadKindsTest::SetUp();
        m_Record = AddWeapon<JumpingPayloadWeaponPropertiesContainer>("kWeaponSheep");
        m_Record->SetIsAffectedByGravity(true);
        m_Record->SetLifeTime(-1);
        m_Record->SetSmallJumpHorizontalSpeed(0.1f);
        // Equal minimum and maximum leave a single possible speed, so the hop can be checked
        // exactly. The big jump below does the same.
        m_Record->SetSmallJumpMinVerticalSpeed(0.2f);
        m_Record->SetSmallJumpMaxVerticalSpeed(0.2f);
        m_Record->SetBigJumpHorizontalSpeed(0.3f);
        m_Record->SetBigJumpMinVerticalSpeed(0.5f);
        m_Record->SetBigJumpMaxVerticalSpeed(0.5f);
        m_Record->SetMaxDrop(50.0f);
        m_Record->SetMinTimeForSafeJump(100);
    }
    // Dropped from 10 up walking along +x: it meets the ground at x = 40 after 200 ms.
    JumpingPayloadLogicEntity* Drop()
    {
        // Falling 10 takes 200 ms at a gravity of 0.0005: 0.0005 * 200 * 200 / 2 = 10. In that
        // time it walks 0.2 * 200 = 40.
        return Launch<JumpingPayloadLogicEntity>("kWeaponSheep", {0.0f, 10.0f, 0.0f}, {0.2f, 0.0f, 0.0f});
    }

    JumpingPayloadWeaponPropertiesContainer* m_Record = nullptr;
};

TEST_F(SheepTest, CratesDoNotStopItAndBubblesTurnItRoundWithoutAHop)
{
    struct Case
    {
        uint32_t Flags;
        float HeadingX;
    };
    const Case cases[] = {{0x02u, 1.0f}, {0x04u, 1.0f}, {0x20u, 1.0f}, {0x1000u, -0.2f}, {0x2000u, -0.2f}};
    for (const Case& c : cases) {
        // Removes the sheep of the case before, so that two of them never run together.
        if (!m_Tasks.empty())
            m_Tasks.back()->Expire();
        JumpingPayloadLogicEntity* sheep = Drop();
        sheep->HandleImpact(true, c.Flags, 1000, {-1.0f, 0.0f, 0.0f});
        // The velocity at the start of the newly planned arc. It still points along +x in each
        // case: a bubble turns the heading, not the flight.
        const XVector3 velocity = sheep->GetVelocity(sheep->GetInitialTime());
        EXPECT_EQ(velocity.x, 0.2f) << c.Flags;
        EXPECT_EQ(velocity.y, 0.0f) << c.Flags;
        // 1 is the heading it started with; -0.2 is the velocity turned round, without being
        // scaled to length 1.
        EXPECT_EQ(sheep->GetHeading().x, c.HeadingX) << c.Flags;
        // It goes on falling, so meeting the land is still the next thing planned.
        EXPECT_EQ(sheep->GetPendingEvent(), PayloadEventKind::CollideWithLand) << c.Flags;
    }
}

TEST_F(SheepTest, OnTheGroundItHopsSmallUnlessTheHopWouldDropTooFar)
{
    struct Case
    {
        float Edge, Low, MaxDrop;
        XVector3 Jump;
    };
    // The small hop leaves x = 40 at 0.1 and passes the edge at 60 after 200 ms, then falls to
    // -100. That is more than a MaxDrop of 50 but less than 200, so the last case hops small
    // again.
    const Case cases[] = {
        {1.0e9f, 0.0f, 50.0f, {0.1f, 0.2f, 0.0f}},    // flat ground
        {60.0f, -100.0f, 50.0f, {0.3f, 0.5f, 0.0f}},  // a cliff beyond the small hop: big hop
        {60.0f, -100.0f, 200.0f, {0.1f, 0.2f, 0.0f}}, // a drop it dares
    };
    for (const Case& c : cases) {
        m_Land.m_Edge = c.Edge;
        m_Land.m_Low = c.Low;
        m_Record->SetMaxDrop(c.MaxDrop);
        if (!m_Tasks.empty())
            m_Tasks.back()->Expire(); // the last case's sheep would walk into this one
        // The clock runs on from case to case, so times are measured from each launch.
        const uint32_t launch = m_Time;
        JumpingPayloadLogicEntity* sheep = Drop();
        RunUntil(launch + 220, 10);
        // The new arc starts at the moment of contact, not at the later update that handled it.
        EXPECT_EQ(sheep->GetInitialTime(), launch + 200) << c.Edge << " " << c.MaxDrop;
        // Read at the start of the hop, before gravity has changed the upward speed.
        const XVector3 jump = sheep->GetVelocity(sheep->GetInitialTime());
        EXPECT_NEAR(jump.x, c.Jump.x, 1e-6f) << c.Edge << " " << c.MaxDrop;
        EXPECT_NEAR(jump.y, c.Jump.y, 1e-6f) << c.Edge << " " << c.MaxDrop;
        EXPECT_TRUE(sheep->IsMoving());
    }
}

TEST_F(SheepTest, ItFacesAlongItsHeadingWhileItFallsBack)
{
    JumpingPayloadLogicEntity* sheep = Drop();
    // Heading and velocity are opposed in both x and z, so the signs below show which of the two
    // the sheep faces along.
    sheep->SetHeading({1.0f, 0.0f, -1.0f});
    sheep->SetVelocity({-0.3f, 0.0f, 0.4f});
    sheep->HandleImpact(true, 0x02u, 1000, kUp); // re-plans from the new velocity
    const XVector3 direction = sheep->GetDirection(sheep->GetInitialTime());
    EXPECT_GT(direction.x, 0.0f);
    EXPECT_LT(direction.z, 0.0f);
}

TEST_F(SheepTest, ASheepThatCannotMoveAtAllDisarmsAndRests)
{
    m_Record->SetStartsArmed(true);
    JumpingPayloadLogicEntity* sheep = Drop();
    EXPECT_TRUE(sheep->IsArmed());
    // Set after the launch, so the sheep starts out normally armed. From here each sweep hits at
    // time 0, and neither hop gets off the ground.
    m_Land.m_bWedged = true;
    sheep->HandleImpact(true, kPayloadLandContact, 1000, kUp);
    EXPECT_FALSE(sheep->IsArmed());
    EXPECT_FALSE(sheep->IsMoving());
    EXPECT_TRUE(m_Listener->m_Explosions.empty());
}

TEST_F(SheepTest, ABlockedSheepThatGoesOffWhenItCannotJumpExplodes)
{
    m_Record->SetStartsArmed(true);
    // The one setting that makes a stuck sheep explode where the test above has it disarm and
    // rest.
    m_Record->SetDetonatesWhenCantJump(true);
    m_Record->SetGribDamageMagnitude(40.0f);
    JumpingPayloadLogicEntity* sheep = Drop();
    m_Land.m_bWedged = true;
    sheep->HandleImpact(true, kPayloadLandContact, 1000, kUp);
    // Time has to run on before the explosion is looked for.
    RunUntil(1100, 10);
    ASSERT_EQ(m_Listener->m_Explosions.size(), 1u);
    EXPECT_EQ(m_Listener->m_Explosions[0].first, 40.0f);
}

// --- The donkey ---

class DonkeyTest : public PayloadKindsTest
{
protected:
    void SetUp() override
    {
        PayloadKindsTest::SetUp();
        m_Record = AddWeapon<PayloadWeaponPropertiesContainer>("kWeaponDaredidoRodaze");
        m_Record->SetRadius(20.0f);
        m_Record->SetLandDamageRadius(30.0f);
        m_Record->SetGribDamageMagnitude(50.0f);
        m_Record->SetLifeTime(-1);
        // The donkey takes its place from the match data, which is why these entries come before
        // the launch and the launch itself passes zeros.
        const float target[3] = {10.0f, 0.0f, 20.0f};
        ASSERT_EQ(m_Manager->AddResource(XString("Airstrike.TargetPoint"), target, kMatchSection, 0), S_OK);
        AddFloat("Donkey.ExtraHeight", 100.0f);
        AddFloat("Donkey.MinHeight", 50.0f);
        AddFloat("Land.MaxHeight", 200.0f);
        AddFloat("Donkey.Gravity", 1.0f);
        // Added as zeros so that the values read after an impact must come from the donkey.
        AddFloat("Camera.Shake.Magnitude", 0.0f);
        ASSERT_EQ(m_Manager->AddResource(XString("Camera.Shake.Length"), int32_t(0), kMatchSection, 0), S_OK);
        m_Donkey = Launch<DonkeyLogicEntity>("kWeaponDaredidoRodaze", {}, {});
    }

    PayloadWeaponPropertiesContainer* m_Record = nullptr;
    DonkeyLogicEntity* m_Donkey = nullptr;
};

TEST_F(DonkeyTest, ItDropsFromAboveTheTargetOnItsCurve)
{
    EXPECT_EQ(m_Donkey->GetPosition(1000).x, 10.0f);
    // The land's greatest height of 200 plus the extra 100.
    EXPECT_EQ(m_Donkey->GetPosition(1000).y, 300.0f);
    EXPECT_EQ(m_Donkey->GetPosition(1000).z, 20.0f);
    EXPECT_EQ(m_Donkey->GetCameraPoint().y, 200.0f);
    EXPECT_EQ(m_Donkey->GetCameraPoint().z, 520.0f);
    RunUntil(2000, 20);
    // One second down the curve: 220 below the top.
    EXPECT_NEAR(m_Donkey->GetPosition(2000).y, 80.0f, 1e-3f);
}

// Looks for the exact camera entry with the donkey's task id, and expects it once, so a second
// request would fail too.
TEST_F(DonkeyTest, TheDonkeysOwnCameraFollowsItFromTheStart)
{
    EXPECT_EQ(std::count(m_World.m_Cameras.begin(), m_World.m_Cameras.end(),
                         "simple DonkeyCamera " + std::to_string(m_Donkey->GetTaskId())),
              1);
}

TEST_F(DonkeyTest, EveryBounceRisesEquallyHigh)
{
    for (int bounce = 1; bounce <= 3; ++bounce) {
        // The floors are 60, 20 and -20: each impact is lower than the last, but the rise above it
        // must be the same.
        const float floor = 100.0f - 40.0f * static_cast<float>(bounce);
        m_Donkey->OnImpact(kPayloadLandContact, {10.0f, floor, 20.0f}, {}, kUp);
        EXPECT_TRUE(m_Donkey->IsLanded());
        // It rests on the ground for a moment first; 100 ms later it is on its way up.
        RunUntil(m_Time + 100, 20);
        EXPECT_FALSE(m_Donkey->IsLanded()) << bounce;
        EXPECT_EQ(m_Donkey->GetBounceCount(), bounce);
        EXPECT_EQ(m_Donkey->GetPeakHeight() - floor, 69.609375f) << bounce;
        // 0.75 s to the top.
        RunUntil(m_Time + 740, 20);
        EXPECT_NEAR(m_Donkey->GetPosition(m_Time).y, m_Donkey->GetPeakHeight(), 1e-3f) << bounce;
    }
}

TEST_F(DonkeyTest, AnImpactCarvesTheLandThenExplodesBelowItAndShakesTheCamera)
{
    struct Case
    {
        uint32_t Flags;
        size_t Explosions;
    };
    // Land and flag 1 set off both explosions. The bubble flags 0x1000 and 0x2000 set off none,
    // yet the camera shakes and the donkey is placed at the impact just the same.
    const Case cases[] = {{kPayloadLandContact, 2u}, {1u, 2u}, {0x1000u, 0u}, {0x2000u, 0u}};
    for (const Case& c : cases) {
        m_Listener->m_Explosions.clear();
        ClearHeard();
        m_Donkey->OnImpact(c.Flags, {10.0f, 40.0f, 20.0f}, {}, kUp);
        ASSERT_EQ(m_Listener->m_Explosions.size(), c.Explosions) << c.Flags;
        if (c.Explosions == 2u) {
            // The first explosion does no damage and uses the payload's own radius of 20 to open
            // the land. The second carries the record's damage of 50 and land radius of 30.
            EXPECT_EQ(m_Listener->m_Explosions[0], std::make_pair(0.0f, 20.0f));
            EXPECT_EQ(m_Listener->m_Explosions[1], std::make_pair(50.0f, 30.0f));
        }
        EXPECT_EQ(Count("Camera.ShakeStart"), 1) << c.Flags;
        EXPECT_EQ(Float("Camera.Shake.Magnitude"), 4.0f);
        EXPECT_EQ(Int("Camera.Shake.Length"), 1000);
        EXPECT_EQ(m_Donkey->GetPosition(m_Time).y, 40.0f);
        // Gives the donkey time to leave the ground before the next case strikes it.
        RunUntil(m_Time + 100, 20);
    }
}

// --- The Fatkins bombs ---

class FatkinsTest : public PayloadKindsTest
{
protected:
    void SetUp() override
    {
        PayloadKindsTest::SetUp();
        m_Record = AddWeapon<PayloadWeaponPropertiesContainer>("kWeaponFatkins");
        m_Record->SetIsAffectedByGravity(true);
        m_Record->SetLifeTime(-1);
        m_Record->SetGribDamageMagnitude(25.0f);
        // At 100 the shrinking radii read as percentages.
        m_Record->SetLandDamageRadius(100.0f);
        AddFloat("Camera.Shake.Magnitude", 0.0f);
        ASSERT_EQ(m_Manager->AddResource(XString("Camera.Shake.Length"), int32_t(0), kMatchSection, 0), S_OK);
    }

    PayloadWeaponPropertiesContainer* m_Record = nullptr;
};

TEST_F(FatkinsTest, ItExplodesAtEveryContactSmallerEachTimeAndRestsAfterTheFourth)
{
    // Dropped from 10 up without damping it rebounds as high every time: contacts every 400 ms.
    m_Record->SetParallelMinBounceDamping(1.0f);
    m_Record->SetTangentialMinBounceDamping(1.0f);
    FatkinsStrikePayloadLogicEntity* bomb =
        Launch<FatkinsStrikePayloadLogicEntity>("kWeaponFatkins", {0.0f, 10.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    // A fifth contact would come at 2800, so running to 3000 shows that the bomb really stopped
    // after the one at 2400.
    RunUntil(3000, 10);
    // Each contact takes 0.2 off the land radius. The damage is not scaled and stays at 25.
    const float scales[] = {1.0f, 0.8f, 0.6f, 0.4f};
    ASSERT_EQ(m_Listener->m_Explosions.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(m_Listener->m_Explosions[i].first, 25.0f) << i;
        EXPECT_NEAR(m_Listener->m_Explosions[i].second, 100.0f * scales[i], 1e-4f) << i;
    }
    EXPECT_EQ(bomb->GetContactCount(), 4);
    EXPECT_FALSE(bomb->IsMoving());
    EXPECT_EQ(Count("Camera.ShakeStart"), 4);
    EXPECT_EQ(Int("Camera.Shake.Length"), 500);
    ASSERT_EQ(m_World.m_Effects.size(), 4u);
    // The effect changes along with the scale: a medium explosion at first, a small one at the
    // end.
    EXPECT_EQ(m_World.m_Effects.front(), "ZNP_ExplosionX_Med");
    EXPECT_EQ(m_World.m_Effects.back(), "ZNP_Explosion_Small");
}

// The damping is left as the record has it, and the bomb comes to rest at its first contact, at
// 1200.
TEST_F(FatkinsTest, ABombStoppedAtItsFirstContactRestsButStillExplodesInFull)
{
    FatkinsStrikePayloadLogicEntity* bomb =
        Launch<FatkinsStrikePayloadLogicEntity>("kWeaponFatkins", {0.0f, 10.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    RunUntil(1300, 10);
    EXPECT_FALSE(bomb->IsMoving());
    ASSERT_EQ(m_Listener->m_Explosions.size(), 1u);
    EXPECT_EQ(m_Listener->m_Explosions[0].second, 100.0f);
    // The scale has already moved on to 0.8 for a next contact, although the explosion itself used
    // the full 1.0.
    EXPECT_NEAR(bomb->GetExplosionScale(), 0.8f, 1e-6f);
}

TEST_F(FatkinsTest, ItsPictureTumblesDifferentlyAfterEveryBounce)
{
    m_Record->SetParallelMinBounceDamping(1.0f);
    m_Record->SetTangentialMinBounceDamping(1.0f);
    FatkinsStrikePayloadLogicEntity* bomb =
        Launch<FatkinsStrikePayloadLogicEntity>("kWeaponFatkins", {0.0f, 10.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    ZefPtr<FatkinsStrikePayloadGraphicEntity> graphic(
        static_cast<FatkinsStrikePayloadGraphicEntity*>(FatkinsStrikePayloadGraphicEntity::sClass.CreateInstance()));
    ASSERT_TRUE(graphic->SetWeaponProperties("kWeaponFatkins"));
    graphic->SetLogicTask(bomb->GetTaskId());
    ASSERT_NE(ZefGetTaskManager()->AddTask(graphic.Get(), bomb->GetTaskId()), kNoTask);
    // Clip 0 is shown for the first fall, before any contact.
    EXPECT_EQ(graphic->GetClipIndex(), 0);
    // Contacts at 1200, 1600, 2000 and 2400; each rise moves on one clip, wrapping after the fourth.
    const std::pair<uint32_t, int32_t> frames[] = {{1100, 0}, {1300, 1}, {1500, 1}, {1700, 2},
                                                   {2100, 3}, {2300, 3}, {2500, 3}, {3000, 3}};
    for (const auto& [time, index] : frames) {
        RunUntil(time, 10);
        (void)graphic->Update(time);
        EXPECT_EQ(graphic->GetClipIndex(), index) << time;
    }
    EXPECT_STREQ(FatkinsStrikePayloadGraphicEntity::ClipName(3), "Fall4");
    // An index outside 0 to 3 gives the first clip. It is not taken modulo 4, which would make 7
    // the fourth.
    EXPECT_STREQ(FatkinsStrikePayloadGraphicEntity::ClipName(7), "Fall1");
}

} // namespace

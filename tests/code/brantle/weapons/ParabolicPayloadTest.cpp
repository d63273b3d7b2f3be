// The payload that predicts its path, in a match's task manager over flat test land: a shell
// that meets the land explodes at the planned moment and removes itself; a grenade dropped onto
// the land rests with only its fuse pending and a long fuse is cut to ten seconds; an explosion
// nearby pushes a payload with mass off its rest; another payload's events are ignored; an arc
// that meets nothing removes the payload.
#include "tests/code/brantle/weapons/WeaponsFixture.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/world/ChaseCameraPropertiesContainer.h"
#include "code/brantle/data/world/GribPotContainer.h"
#include "code/brantle/data/world/TrackCameraContainer.h"
#include "code/brantle/land/ExplosionMessage.h"
#include "code/brantle/weapons/ParabolicPayloadLogicEntity.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/runtime/math/ZefRandom.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Flat ground at a height, found by stepping the arc one millisecond at a time; a payload that
// leaves the ground upwards is not held by it.
class FlatLand : public PayloadLandProbe
{
public:
    // Contact->Time counts milliseconds from the start of the arc, not match time. It is the first
    // whole millisecond at or below the ground, so an exact meeting at 632.5 is reported as 633.
    // The fixed cap ends the search when the limit is huge, and a miss leaves the contact
    // unwritten.
    bool SweepArc(const PayloadArc& arc, uint32_t limit, PayloadLandContact* contact) override
    {
        for (uint32_t t = 0; t <= limit && t <= 100000; ++t) {
            const XVector3 p = arc.PositionAfter(static_cast<float>(t));
            // Zero vertical speed counts as coming down, so a payload lying still on the ground is
            // met at time 0. One pushed upward from the same spot is let go.
            if (p.y <= m_Height && arc.VelocityAfter(static_cast<float>(t)).y <= 0.0f) {
                contact->Time = t;
                // The point is put exactly on the ground, because the stepped position may already
                // be slightly below it.
                contact->Point = {p.x, m_Height, p.z};
                contact->Normal = {0.0f, 1.0f, 0.0f};
                return true;
            }
        }
        return false;
    }
    float m_Height = 0.0f;
};

// A child of the payload (where its graphic would be): hears what goes to the children.
class ChildRecorder : public LogicEntity
{
    ZEF_DECLARE_CLASS(ChildRecorder, LogicEntity, "{5a0c1e7d-93b4-4f62-8e1a-7d2c6b9f0e35}")
public:
    // Message ids are looked up by name at run time, so names are what the recorder keeps. The
    // registered bit is tested first, so that a name is asked for only when the id can have one.
    // The message then goes on to the base class as usual.
    ZefResult HandleMessage(TaskMessage* message) override
    {
        const char* name = nullptr;
        if ((message->GetId() & kMsgRegisteredBit) != 0 &&
            ZefSucceeded(MessageRegistrationService::Get()->GetMessageName(message->GetId(), &name)) &&
            name != nullptr) {
            m_Heard.emplace_back(name);
            if (auto* value = dynamic_cast<IntMessage*>(message))
                m_Values.push_back(value->GetValue());
        }
        return LogicEntity::HandleMessage(message);
    }
    std::vector<std::string> m_Heard;
    // Filled only by messages that carry an int, so an index here does not match the same index in
    // m_Heard.
    std::vector<int32_t> m_Values;
};
ZEF_IMPLEMENT_CLASS(ChildRecorder, LogicEntity)

class ParabolicPayloadTest : public WeaponsFixture
{
protected:
    void SetUp() override
    {
        WeaponsFixture::SetUp();
        // The probe is shared by all payloads and points into this fixture, so it must be in place
        // before the first launch and cleared before the fixture goes.
        ParabolicPayloadLogicEntity::SetLandProbe(&m_Land);
        // The defaults describe a grenade with a three second fuse that does not explode on the
        // land. Tests change the record before they call Launch.
        m_Record = AddWeapon<PayloadWeaponPropertiesContainer>("kWeaponGrenade");
        m_Record->SetIsAffectedByGravity(true);
        m_Record->SetGribDamageMagnitude(30.0f);
        m_Record->SetLandDamageRadius(3.0f);
        m_Record->SetStartsArmed(true);
        m_Record->SetLifeTime(3000);
        m_Record->SetDetonatesOnExpiry(true);
        m_Record->SetRadius(1.0f);
        // Puts the clock at 1000, so times in the tests are offsets from there: a fuse of 3000
        // runs out at 4000.
        Pass(1000);
    }
    void TearDown() override
    {
        // The payload is let go first, while the probe and the base fixture's services are still
        // there.
        m_Payload.Reset();
        ParabolicPayloadLogicEntity::SetLandProbe(nullptr);
        WeaponsFixture::TearDown();
    }

    // The flight is planned while the task is being added, so weapon, position and velocity must
    // be set before that. The pending event can be read as soon as this returns, and the payload
    // may even be gone by then.
    TaskId Launch(const XVector3& position, const XVector3& velocity)
    {
        m_Payload = static_cast<ParabolicPayloadLogicEntity*>(ParabolicPayloadLogicEntity::sClass.CreateInstance());
        EXPECT_TRUE(m_Payload->SetWeaponProperties("kWeaponGrenade"));
        m_Payload->SetPosition(position);
        m_Payload->SetVelocity(velocity);
        return AddTask(m_Payload.Get());
    }
    // Looks the task up by id, which works after the payload has removed itself.
    bool Alive(TaskId id) const { return ZefGetTaskManager()->GetTask(id) != nullptr; }

    FlatLand m_Land;
    PayloadWeaponPropertiesContainer* m_Record = nullptr;
    // Holds a reference of its own, so a test can still question a payload that the task manager
    // has dropped.
    ZefPtr<ParabolicPayloadLogicEntity> m_Payload;
};

TEST_F(ParabolicPayloadTest, AShellThatMeetsTheLandExplodesAtThePlannedMoment)
{
    m_Record->SetDetonatesOnLandImpact(true);
    // A life time of -1 means no fuse, so the meeting with the land is the only event to plan.
    m_Record->SetLifeTime(-1);
    // From 100 up with no speed: the ground is met after sqrt(2 * 100 / 0.0005) = 632.5 ms.
    const TaskId id = Launch({0.0f, 100.0f, 0.0f}, {0.2f, 0.0f, 0.0f});
    EXPECT_EQ(m_Payload->GetPendingEvent(), PayloadEventKind::CollideWithLand);
    EXPECT_EQ(m_Payload->GetPendingEventTime(), 1000u + 633u);
    // The clock moves in steps of 10, so the two checks stand on either side of the planned 1633.
    RunUntil(1620, 10);
    EXPECT_TRUE(Alive(id));
    EXPECT_TRUE(m_Listener->m_Explosions.empty());
    RunUntil(1650, 10);
    EXPECT_FALSE(Alive(id));
    ASSERT_EQ(m_Listener->m_Explosions.size(), 1u);
    EXPECT_EQ(m_Listener->m_Explosions[0].first, 30.0f);
    EXPECT_EQ(Count("Payload.Deleted"), 1);
    // Read after the removal, through the fixture's own reference: the payload must have given up
    // its collision sphere.
    EXPECT_FALSE(m_Payload->GetCollisionSphere().IsValid());
}

TEST_F(ParabolicPayloadTest, TheTrackCameraFollowsOnlyAFlightWorthFollowingAndTheChaseCameraAlways)
{
    m_Record->SetDetonatesOnLandImpact(true);
    m_Record->SetLifeTime(-1);
    (void)AddRecord<TrackCameraContainer>("Cam.Track");
    (void)AddRecord<ChaseCameraPropertiesContainer>("Cam.Chase");
    // Off screen, the track camera is used even for a meeting 633 ms away. On screen the next
    // event must be at least 1000 ms off: 633 gives no camera, 2000 does. The last case reaches
    // its terminal velocity after 0.5 / 0.0005 = 1000 ms, exactly on the limit.
    SetInt("Camera.Track.MinEventTime", 1000);
    struct Case
    {
        const char* Camera;
        bool OnScreen;
        float Height;           // 100 is met after 633 ms, 1000 after 2000 ms
        float TerminalVelocity; // 0.5: reached after 1000 ms, the land's meeting not yet foreseen
        const char* Expected;
    };
    for (const Case& c :
         {Case{"Cam.Track", false, 100.0f, 0.0f, "track"}, Case{"Cam.Track", true, 100.0f, 0.0f, nullptr},
          Case{"Cam.Track", true, 1000.0f, 0.0f, "track"}, Case{"Cam.Chase", true, 100.0f, 0.0f, "chase"},
          Case{"Cam.Track", true, 1000.0f, 0.5f, "track"}}) {
        // The whole list is compared below, so requests from the previous case must be gone.
        m_World.m_Cameras.clear();
        m_World.m_OnScreen = c.OnScreen;
        m_Record->SetMinTerminalVelocity(c.TerminalVelocity);
        m_Record->SetMaxTerminalVelocity(c.TerminalVelocity);
        m_Record->m_CameraId.Edit(1)[0] = XString(c.Camera);
        const TaskId id = Launch({0.0f, c.Height, 0.0f}, {0.0f, 0.0f, 0.0f});
        // Built after the launch because the expected text ends with the new task's id. A null
        // expectation becomes an empty list, which means that no camera was asked for.
        const std::vector<std::string> expected =
            c.Expected != nullptr
                ? std::vector<std::string>{std::string(c.Expected) + " " + c.Camera + " " + std::to_string(id)}
                : std::vector<std::string>{};
        EXPECT_EQ(m_World.m_Cameras, expected) << c.Camera << " " << c.OnScreen << " " << c.Height;
        ASSERT_EQ(m_Payload->RemoveTask(), S_OK);
    }
}

TEST_F(ParabolicPayloadTest, AGrenadeDroppedOnTheLandRestsWithOnlyItsFusePending)
{
    // On the ground without speed, the probe reports contact at time 0, so the payload comes to
    // rest within the launch itself.
    const TaskId id = Launch({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    EXPECT_FALSE(m_Payload->IsMoving());
    EXPECT_EQ(m_Payload->GetPendingEvent(), PayloadEventKind::Expire);
    EXPECT_EQ(m_Payload->GetPendingEventTime(), 4000u);
    EXPECT_EQ(Count("Payload.Rest"), 1);
    RunUntil(3990, 10);
    EXPECT_TRUE(Alive(id));
    RunUntil(4020, 10);
    EXPECT_FALSE(Alive(id));
    EXPECT_EQ(m_Listener->m_Explosions.size(), 1u);
}

TEST_F(ParabolicPayloadTest, ARestingFuseOfTwelveSecondsIsCutToTenAndTheGraphicIsTold)
{
    m_Record->SetLifeTime(12000);
    const TaskId id = Launch({0.0f, 10.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    ZefPtr<ChildRecorder> child(static_cast<ChildRecorder*>(ChildRecorder::sClass.CreateInstance()));
    // The child joins while the payload is still falling, so that it is there to hear the message
    // sent on landing.
    ASSERT_NE(ZefGetTaskManager()->AddTask(child.Get(), id), kNoTask);
    EXPECT_EQ(m_Payload->GetTimeOfExpiration(), 13000);
    // The land is met at 200 ms; no bounce dampings: it stops dead there.
    RunUntil(1300, 10);
    EXPECT_FALSE(m_Payload->IsMoving());
    const int32_t rest = static_cast<int32_t>(m_Payload->GetInitialTime());
    EXPECT_EQ(rest, 1200);
    // From 10 up the fall takes sqrt(2 * 10 / 0.0005) = 200 ms, so rest begins at 1200 with 11800
    // ms of fuse left. That is over ten seconds, so expiry moves from 13000 to 11200.
    EXPECT_EQ(m_Payload->GetTimeOfExpiration(), rest + 10000);
    ASSERT_FALSE(child->m_Heard.empty());
    EXPECT_EQ(child->m_Heard.back(), "Payload.AdjustExpiry");
    // The message carries the new expiry as a point in match time, not as the time left.
    EXPECT_EQ(child->m_Values.back(), rest + 10000);
    EXPECT_EQ(m_Payload->GetPendingEventTime(), uint32_t(rest + 10000));
    child.Reset();
}

TEST_F(ParabolicPayloadTest, AnExplosionNearbyPushesAPayloadWithMassOffItsRest)
{
    // With a mass of 1 the push shows up unchanged as velocity.
    m_Record->SetMass(1.0f);
    m_Record->SetLifeTime(-1);
    Launch({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    EXPECT_FALSE(m_Payload->IsMoving());
    // 3 units away, radius 6, magnitude 10: a push of 5 along the line, at least 1.5 up.
    const XVector3 epicentre{-3.0f, 0.0f, 0.0f};
    ExplosionMessage explosion(epicentre, epicentre, {0.0f, 0.0f, 0.0f}, 0.0f, 10.0f, 0.0f, 0.0f, 6.0f, 1000, 0, 0);
    // Halfway out to the radius, half of the magnitude is left. The line from the epicentre is
    // level, so the upward 1.5 checked below comes from the minimum and not from the direction.
    const XVector3 push = PayloadLogicEntity::ExplosionImpulse(explosion, {0.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(push.x, 5.0f);
    (void)MessageRegistrationService::SendMessage(&explosion);
    // Asked for at the very moment of the push, before gravity has taken anything off the upward
    // speed.
    const XVector3 velocity = m_Payload->GetVelocity(m_Time);
    EXPECT_FLOAT_EQ(velocity.x, 5.0f);
    EXPECT_FLOAT_EQ(velocity.y, 1.5f);
    EXPECT_TRUE(m_Payload->IsMoving());
    // The push makes a new plan. The payload starts on the ground but moves up, so the probe does
    // not hold it at time 0 and finds the land where the new arc comes down.
    EXPECT_EQ(m_Payload->GetPendingEvent(), PayloadEventKind::CollideWithLand);
}

TEST_F(ParabolicPayloadTest, AnotherPayloadsEventIsIgnored)
{
    m_Record->SetLifeTime(-1);
    m_Record->SetDetonatesOnLandImpact(true);
    const TaskId id = Launch({0.0f, 100.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    // The id is known only at run time. The lookup writes a signed value, which the message
    // constructors need as unsigned.
    int16_t detonate = -1;
    ASSERT_EQ(MessageRegistrationService::Get()->FindMessage("Payload.Detonate", &detonate), S_OK);
    // Events go out to all payloads, and each one picks out its own by the task id inside. This
    // one names a different task.
    PayloadEventMessage other(uint16_t(detonate), id + 1, m_Time, {0, 0, 0}, {0, 0, 0}, {0, 1, 0});
    (void)MessageRegistrationService::SendMessage(&other);
    // The right message id without the payload event's data names no payload, so it must have no
    // effect either.
    TaskMessage bare{static_cast<uint16_t>(detonate)};
    (void)MessageRegistrationService::SendMessage(&bare);
    EXPECT_TRUE(Alive(id));
    EXPECT_TRUE(m_Listener->m_Explosions.empty());
    // An event with the payload's own id acts at once, although the planned meeting with the land
    // is still far off.
    PayloadEventMessage own(uint16_t(detonate), id, m_Time, {0, 50, 0}, {0, 0, 0}, {0, 1, 0});
    (void)MessageRegistrationService::SendMessage(&own);
    EXPECT_FALSE(Alive(id));
    EXPECT_EQ(m_Listener->m_Explosions.size(), 1u);
}

TEST_F(ParabolicPayloadTest, AnArcThatMeetsNothingRemovesThePayload)
{
    m_Record->SetLifeTime(-1);
    m_Record->SetIsAffectedByGravity(false);
    // Level flight at 100 without gravity never comes down to the ground, and there is no fuse.
    // With no event to wait for, the payload leaves during the launch, without an explosion.
    const TaskId id = Launch({0.0f, 100.0f, 0.0f}, {0.1f, 0.0f, 0.0f});
    EXPECT_FALSE(Alive(id));
    EXPECT_EQ(Count("Payload.Deleted"), 1);
    EXPECT_TRUE(m_Listener->m_Explosions.empty());
}

TEST_F(ParabolicPayloadTest, AGrenadeRestingWithThreeAndAHalfSecondsLeftStartsTheFourCountdown)
{
    m_Record->SetLifeTime(3500);
    m_Record->SetWeaponGraphicsResourceID("Grenade.Weapon");
    Launch({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    EXPECT_FALSE(m_Payload->IsMoving());
    // At these two ticks 3480 and 3460 ms are left, the same whole second, so the second tick must
    // not trigger the sound again.
    Pass(1020);
    Pass(1040);
    // k = 3 whole seconds left: "TimedPayloadFour" (1), in the grenade's own set (+39), once.
    EXPECT_EQ(CountStartingWith("Acting.Trigger 40 "), 1);
}

TEST_F(ParabolicPayloadTest, AMineTakesItsKindFromTheDataAndTheGribpotLaysTheNextOne)
{
    PayloadWeaponPropertiesContainer* mine = AddWeapon<PayloadWeaponPropertiesContainer>("kWeaponLandmine");
    mine->SetGribDamageMagnitude(50.0f);
    mine->SetIsAffectedByGravity(true); // it settles on the land where it is made
    mine->SetStartsArmed(true);
    mine->SetLifeTime(-1);
    SetInt("Mine.DetonationType", 4); // the big push: three tenths of the damage
    static_cast<GribPotContainer*>(StoredRecord("GribPot"))->SetSpawnMineEveryTurn(true);
    // Built by hand because Launch always makes a grenade.
    m_Payload = static_cast<ParabolicPayloadLogicEntity*>(ParabolicPayloadLogicEntity::sClass.CreateInstance());
    ASSERT_TRUE(m_Payload->SetWeaponProperties("kWeaponLandmine"));
    // Set on purpose, to show that the detonation below still explodes when mines are laid anew
    // each turn.
    m_Payload->SetDud(true);
    const TaskId id = AddTask(m_Payload.Get());
    ASSERT_TRUE(Alive(id));
    EXPECT_FALSE(m_Payload->IsMoving());
    m_Payload->Detonate({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    EXPECT_FALSE(Alive(id)) << "a respawning mine is never a dud";
    ASSERT_EQ(m_Listener->m_Explosions.size(), 1u);
    // The kind set above scales the record's damage: 50 * 0.3 = 15.
    EXPECT_FLOAT_EQ(m_Listener->m_Explosions[0].first, 15.0f);
    EXPECT_EQ(Count("GameLogic.RespawnMine"), 0);
    // The next mine is asked for with a delay: nothing has been sent right after the explosion,
    // and one request has gone out 520 ms later.
    RunUntil(m_Time + 520, 10);
    EXPECT_EQ(Count("GameLogic.RespawnMine"), 1);
}

TEST_F(ParabolicPayloadTest, ThePayloadThatMovesAwayFromTheComputersReleasePointPressesFire)
{
    m_Record->SetLifeTime(-1);
    m_Record->SetDetonatesOnFirePress(true);
    PayloadLogicEntity::SetAiFirePoint({10.0f, 0.0f, 0.0f});
    const TaskId id = Launch({0.0f, 100.0f, 0.0f}, {0.05f, 0.0f, 0.0f});
    // Making a payload forgets any earlier point: set it for this one.
    PayloadLogicEntity::SetAiFirePoint({10.0f, 0.0f, 0.0f});
    // At 0.05 per ms the payload passes x = 10 at 1200: it is at 9 at 1180 and at 13 by 1260.
    // Height cannot count in the distance, because the payload is still falling toward the point's
    // level and the straight distance would go on shrinking beyond 1260.
    RunUntil(1180, 20);
    EXPECT_TRUE(Alive(id)) << "still closing in on the point";
    RunUntil(1260, 20);
    EXPECT_FALSE(Alive(id));
    EXPECT_EQ(m_Listener->m_Explosions.size(), 1u);
}

// Every machine of a network game computes the same flight: with the same logic random seed a
// bouncing, power-up grenade lands and explodes at the same moment in the same place, to the bit.
TEST_F(ParabolicPayloadTest, TheSameSeedGivesTheSameBouncesAndExplosionToTheBit)
{
    // Bounces, terminal velocities that span a range, power-up and mass together bring in as much
    // of the flight's arithmetic as possible.
    m_Record->SetParallelMinBounceDamping(0.5f);
    m_Record->SetTangentialMinBounceDamping(0.8f);
    m_Record->SetMinTerminalVelocity(0.2f);
    m_Record->SetMaxTerminalVelocity(0.6f);
    m_Record->SetMaxPowerUp(3);
    m_Record->SetMass(1.0f);
    struct Outcome
    {
        uint32_t After = 0;
        XVector3 At{0.0f, 0.0f, 0.0f};
        float Damage = 0.0f;
    };
    const auto throwOnce = [&](uint32_t seed) {
        // Seeded before the launch, so that draws made while the payload is set up repeat as well.
        ZefLogicRandomSeed(seed);
        m_Listener->m_Explosions.clear();
        const uint32_t start = m_Time;
        const TaskId id = Launch({0.0f, 40.0f, 0.0f}, {0.13f, 0.21f, -0.07f});
        Outcome outcome;
        while (Alive(id) && m_Time < start + 5000)
            Pass(m_Time + 10);
        // The second throw starts later on the same clock, so only the time since its own start
        // can be compared.
        outcome.After = m_Time - start;
        XVector3 at{0.0f, 0.0f, 0.0f};
        // The payload is gone by now, so its last place comes from the game data. The next throw
        // overwrites that entry, hence the copy in the outcome.
        EXPECT_EQ(ZNGetDataVector("Payload.Deleted.LastPosition", &at), S_OK);
        outcome.At = at;
        EXPECT_EQ(m_Listener->m_Explosions.size(), 1u);
        // The expectation above does not stop the test when it fails, so an empty list has to be
        // handled here.
        outcome.Damage = m_Listener->m_Explosions.empty() ? 0.0f : m_Listener->m_Explosions[0].first;
        m_Payload.Reset();
        return outcome;
    };
    const Outcome first = throwOnce(12345);
    const Outcome second = throwOnce(12345);
    EXPECT_EQ(first.After, second.After);
    // Compares the bytes, which is stricter than comparing floats: 0 and -0 would be equal as
    // numbers but not here.
    EXPECT_EQ(std::memcmp(&first.At, &second.At, sizeof first.At), 0);
    EXPECT_EQ(first.Damage, second.Damage);
    EXPECT_GT(first.At.x, 10.0f) << "it flew and bounced on before the fuse ran out";
}

TEST_F(ParabolicPayloadTest, TheBounceSettingChoosesTheDampingsOnlyForAWeaponWhoseBounceIsSet)
{
    m_Record->SetParallelMinBounceDamping(0.2f);
    m_Record->SetTangentialMinBounceDamping(0.5f);
    m_Record->SetParallelMaxBounceDamping(0.8f);
    m_Record->SetTangentialMaxBounceDamping(0.95f);
    m_Record->SetLifeTime(2500);
    // Gives the rebound height for one pair of settings. The bounce setting goes in after the
    // launch, which is early enough because the land is first met about 120 ms later.
    const auto throwOnce = [&](bool adjustable, bool bounceMax) {
        m_Record->SetHasAdjustableBounce(adjustable);
        const uint32_t start = m_Time;
        const TaskId id = Launch({0.0f, 5.0f, 0.0f}, {0.02f, -0.01f, 0.0f});
        m_Payload->SetBounceMax(bounceMax);
        // The highest point after the first touch of the land: how much the bounce gave back.
        bool touched = false;
        float rebound = 0.0f;
        while (Alive(id) && m_Time < start + 5000) {
            Pass(m_Time + 10);
            // The tick may have set off the fuse, so the payload is checked again before its
            // position is read.
            if (!Alive(id))
                break;
            const float y = m_Payload->GetPosition(m_Time).y;
            // Once set, this stays set. Without it the starting height of 5 would count as the
            // rebound in every throw.
            touched = touched || y < 0.05f;
            if (touched && y > rebound)
                rebound = y;
        }
        m_Payload.Reset();
        return rebound;
    };
    const float low = throwOnce(true, false);
    const float high = throwOnce(true, true);
    EXPECT_GT(high, 2.0f * low) << "the maximum bounce gives back more of the fall";
    EXPECT_EQ(throwOnce(false, true), throwOnce(false, false)) << "a weapon without the setting ignores it";
    // A weapon without the setting therefore uses the minimum dampings, even when the maximum
    // bounce was asked for.
    EXPECT_EQ(throwOnce(false, true), low);
}

} // namespace

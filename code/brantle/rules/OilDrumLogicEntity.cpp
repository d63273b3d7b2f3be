/*
 * Runs an oil drum that rests on land, falls, sinks, hangs on a rope, and burns down to an
 * explosion. Messages mostly set state (moving, fuse lit, let go of the rope) and Update acts on
 * it in fixed steps, with a rope taking precedence over falling, and falling over sinking. The
 * voxel and frame saved at landing tell later whether the ground is still there. Once lit, the
 * fuse leads through Explode to BurnOut, which removes the task. StartUp must run first, as it
 * fetches the data values, creates the collision sphere and registers for the broadcasts.
 */
#include "code/brantle/rules/OilDrumLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/DamageImpulseMessage.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/stats/ZNStatsSources.h"
#include "code/brantle/land/ExplosionMessage.h"
#include "code/brantle/rules/WorldLand.h"
#include "code/brantle/rules/WorldObjectSupport.h"
#include "code/brantle/weapons/RopeBodyConstraint.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/runtime/math/ZefRandom.h"

#include <cmath>

ZEF_IMPLEMENT_CLASS(OilDrumLogicEntity, LogicEntity)

namespace {

MessageNameHandle sOilDrumLogicEntityCreated("LogicEntity.Created", MessageNameHandle::kStatic);
MessageNameHandle sOilDrumLogicEntityDeleted("OilDrum.Deleted", MessageNameHandle::kStatic);
MessageNameHandle sDrumRopeKill("NinjaRope.Kill", MessageNameHandle::kStatic);
// The positions matter: HandleMessage picks its reaction by index, and StartUp leaves index 3 out
// when registering. A new name needs both places and the array sizes changed.
const char* const kOilDrumLogicEntityHeardNames[5] = {"Explosion", "Land.NewShape", "Earthquake.Impulse",
                                                      "Damage.Impulse", "NinjaRope.EndSwing"};
MessageNameHandle sOilDrumLogicEntityHeard[5];

// The fallback stands in for a missing value, one of another kind, and one that is infinite or not
// a number, so such values never reach the motion.
float HeldFloat(const ZefPtr<XDataResource>& value, float fallback)
{
    const float read = value && value->GetKind() == kDRK_Float32 ? value->GetFloat() : fallback;
    return std::isfinite(read) ? read : fallback;
}

} // namespace

OilDrumLogicEntity::~OilDrumLogicEntity()
{
    // CleanUp merely sets the sphere's category to 0; the sphere itself is given up here.
    m_Collision.Release();
}

ZefResult OilDrumLogicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(LogicEntity::HandleMessage(message)))
            return E_FAIL;
        StartUp();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        CleanUp();
    } else if ((id & kMsgRegisteredBit) != 0) {
        if (ZefIsMessage(id, sOilDrumLogicEntityHeard[0])) {
            OnExplosion(message);
        } else if (ZefIsMessage(id, sOilDrumLogicEntityHeard[1])) {
            // The land has changed somewhere. The drum starts to fall only if the voxel it rests
            // on is gone; MotionStep then finds the new ground.
            if (!GetWorldLand().IsVoxelPresent(m_SupportVoxel, m_SupportFrame))
                m_bMoving = true;
        } else if (ZefIsMessage(id, sOilDrumLogicEntityHeard[2])) {
            OnEarthquake();
        } else if (ZefIsMessage(id, sOilDrumLogicEntityHeard[3])) {
            const auto* blow = ZefMessageAs<DamageImpulseMessage>(message);
            if (blow != nullptr) {
                if (ZNNetworkLog* log = ZNGetNetworkLog())
                    log->Log(__FILE__, __LINE__, "OilDrumLogicEntity::HandleDamageImpulseMessage");
                // A blow of less than 1 damage leaves the fuse unlit.
                if (blow->m_Damage >= 1)
                    LightFuse();
            }
        } else if (ZefIsMessage(id, sOilDrumLogicEntityHeard[4])) {
            // The end of a swing is broadcast, so a drum that hangs on no rope must ignore it.
            // Otherwise it takes over the velocity sent with the message.
            if (const auto* swing = ZefMessageAs<VectorMessage>(message); swing != nullptr && m_Rope != kNoTask) {
                XVector3 velocity;
                swing->GetVector(velocity);
                LetGoOfRope(velocity);
            }
        }
    }
    // Clean-up and the registered messages also go on to the base class after the drum's own
    // handling; only initialise has returned by now.
    return LogicEntity::HandleMessage(message);
}

void OilDrumLogicEntity::StartUp()
{
    (void)ZNGetDataResource("Water.Level", &m_WaterLevel);
    (void)ZNGetDataResource("Gravity", &m_Gravity);
    (void)ZNGetDataResource("Low.Gravity.Multiplier", &m_LowGravity);
    // The sphere has to exist before Settle, which ends by placing it at the position found.
    m_Collision.CreateAt(m_Position, kRadius, kCollisionOilDrum, kQueryMask);
    Settle();
    for (size_t i = 0; i < 5; ++i) {
        // The handles are shared by all drums, so the first drum to start names them and later
        // ones find them ready.
        if (sOilDrumLogicEntityHeard[i].GetName() == nullptr)
            sOilDrumLogicEntityHeard[i].Init(kOilDrumLogicEntityHeardNames[i]);
        // Blows ("Damage.Impulse") are sent to the drum itself; the rest are broadcasts.
        if (i != 3)
            (void)ZNRegisterInterest(this, kOilDrumLogicEntityHeardNames[i],
                                     &m_Interests[i]); // an unknown name: not heard
    }
    ZNBroadcastMessage<IntMessage>(sOilDrumLogicEntityCreated, int32_t(GetTaskId()));
    m_Collision.SetOwner(GetTaskId());
}

void OilDrumLogicEntity::Settle()
{
    WorldLandContact contact;
    // Looks straight down at 1 unit per millisecond for 1000 ms without acceleration, that is, up
    // to 1000 units below the drum.
    if (GetWorldLand().Sweep(m_Position, XVector3{0.0f, -1.0f, 0.0f}, XVector3{0.0f, 0.0f, 0.0f}, 1000, &contact)) {
        m_Position = contact.Point;
        m_SupportVoxel = contact.Voxel;
        m_SupportFrame = contact.Frame;
        m_LandNormal = contact.Normal;
    } else {
        // No land within reach below: it keeps its place and falls from there.
        m_bMoving = true;
    }
    PlaceSphere();
}

void OilDrumLogicEntity::CleanUp()
{
    // The category is cleared and the drum's id stored before the broadcast, so listeners to
    // "OilDrum.Deleted" already find both done.
    m_Collision.SetCategory(0);
    (void)ZNSetDataInt("OilDrum.TaskId", int32_t(GetTaskId())); // absent outside a match
    ZNBroadcastMessage<IntMessage>(sOilDrumLogicEntityDeleted, int32_t(GetTaskId()));
    m_Activity.Reset();
    for (MessageInterestHolder& interest : m_Interests)
        interest.Reset();
}

float OilDrumLogicEntity::Gravity() const
{
    // A missing gravity counts as 0 and a missing multiplier as 1. Two finite factors can still
    // overflow when multiplied, so the product is tested again.
    const float product = HeldFloat(m_Gravity, 0.0f) * HeldFloat(m_LowGravity, 1.0f);
    return std::isfinite(product) ? product : 0.0f;
}

float OilDrumLogicEntity::WaterLevel() const
{
    // Without a water value the level lies a million units down, far below where a drum would
    // normally fall.
    return HeldFloat(m_WaterLevel, -1.0e6f);
}

int32_t OilDrumLogicEntity::Update(uint32_t)
{
    // After the game is over the drum stands still and its fuse is not looked at, but it keeps
    // asking for updates.
    if (IsWorldGameOver())
        return int32_t(kStepMs);
    // On a rope, RopeStep alone moves the drum; the return also skips the fuse until the rope is
    // gone.
    if (m_Rope != kNoTask) {
        RopeStep();
        return int32_t(kStepMs);
    }
    if (m_bMoving)
        MotionStep();
    else if (m_bSinking)
        SinkingStep();
    if (m_bFuseLit) {
        const uint32_t now = WorldNowMs();
        // Explosion and burn-out are told apart by m_bExploded and exclude each other within one
        // update, so the blast comes at least one step before the removal.
        if (now > m_FuseTime + kExplodeAfterMs && !m_bExploded)
            Explode();
        else if (m_bExploded && now > m_FuseTime + kBurnOutAfterMs)
            BurnOut();
    }
    return int32_t(kStepMs);
}

void OilDrumLogicEntity::MotionStep()
{
    m_Acceleration = XVector3{0.0f, Gravity(), 0.0f};
    WorldLandContact contact;
    // Landing stops the drum dead, without a bounce. The voxel and frame are kept for the
    // "Land.NewShape" test, the normal for the explosion message.
    if (GetWorldLand().Sweep(m_Position, m_Velocity, m_Acceleration, kStepMs, &contact)) {
        m_Position = contact.Point;
        m_Velocity = XVector3{0.0f, 0.0f, 0.0f};
        m_SupportVoxel = contact.Voxel;
        m_SupportFrame = contact.Frame;
        m_LandNormal = contact.Normal;
        m_bMoving = false;
    } else {
        // The position is moved with the velocity from before this step; swapping the two lines
        // would count the acceleration twice.
        m_Position += m_Velocity * float(kStepMs) + m_Acceleration * 200.0f;
        m_Velocity += m_Acceleration * float(kStepMs);
        m_LandNormal = XVector3{0.0f, 0.0f, 0.0f};
        // A comparison with a height that is not a number is false, so that case is tested by
        // itself and sent to sinking, where SinkingStep removes the drum.
        if (WaterLevel() >= m_Position.y || !std::isfinite(m_Position.y)) {
            m_bSinking = true;
            m_bMoving = false;
        }
    }
    PlaceSphere();
}

void OilDrumLogicEntity::SinkingStep()
{
    // Sinking goes at a constant speed; gravity and land are left out from here on.
    m_Velocity = XVector3{0.0f, -kSinkSpeed, 0.0f};
    m_Position += m_Velocity * float(kStepMs);
    PlaceSphere();
    if (m_Position.y < kGoneBelow || !std::isfinite(m_Position.y))
        Remove();
}

void OilDrumLogicEntity::AttachToRope(TaskId rope, uint32_t value)
{
    m_Rope = rope;
    // The drum's own motion ends here: the velocity is cleared and both flags are dropped. The
    // state array starts afresh for ConstrainOnRope, with the given value in its middle element.
    m_Velocity = XVector3{0.0f, 0.0f, 0.0f};
    m_RopeState[0] = 0;
    m_RopeState[1] = value;
    m_RopeState[2] = 0;
    m_bMoving = false;
    m_bSinking = false;
}

void OilDrumLogicEntity::RopeStep()
{
    // A false result means the rope no longer holds the drum, which then falls from rest.
    if (ConstrainOnRope(m_Rope, &m_Position, &m_Velocity, m_RopeState))
        PlaceSphere();
    else
        LetGoOfRope(XVector3{0.0f, 0.0f, 0.0f});
}

void OilDrumLogicEntity::LetGoOfRope(const XVector3& velocity)
{
    // The velocity may come from a message, so one bad component replaces the whole vector with
    // zero rather than spoiling the position.
    const bool finite = std::isfinite(velocity.x) && std::isfinite(velocity.y) && std::isfinite(velocity.z);
    m_Velocity = finite ? velocity : XVector3{0.0f, 0.0f, 0.0f};
    m_Rope = kNoTask;
    m_bMoving = true;
    m_bSinking = false;
    if (m_Position.y < kGoneBelow)
        Remove();
}

void OilDrumLogicEntity::Remove()
{
    if (m_Rope != kNoTask)
        ZNBroadcastMessage<TaskMessage>(sDrumRopeKill); // the rope lets go of what is gone
    (void)RemoveTask();                                 // without a task manager there is nothing to remove
}

void OilDrumLogicEntity::OnExplosion(TaskMessage* message)
{
    // A lit or spent drum needs no distance test.
    if (m_bExploded || m_bFuseLit)
        return;
    const ExplosionMessage* explosion = AsExplosionMessage(message);
    if (explosion == nullptr)
        return;
    // The drum's position is its foot, so the sphere's centre lies kRadius above it. The fuse is
    // lit when the blast's land damage sphere overlaps the drum's; comparing squares saves the
    // root, and spheres that just touch do not count.
    const XVector3 d = m_Position + XVector3{0.0f, kRadius, 0.0f} - explosion->m_DamageEpicentre;
    const float reach = explosion->m_LandDamageRadius + kRadius;
    if (d.x * d.x + d.y * d.y + d.z * d.z < reach * reach)
        LightFuse();
}

void OilDrumLogicEntity::LightFuse()
{
    // Further hits must not set m_FuseTime again, or repeated blows would keep putting the
    // explosion off.
    if (m_bExploded || m_bFuseLit)
        return;
    m_bFuseLit = true;
    m_FuseTime = WorldNowMs();
    (void)ZNRegisterActiveObject("Oil Drum About To Explode", "OilDrumLogicEntity", 335, &m_Activity);
}

void OilDrumLogicEntity::Explode()
{
    // Set before the message goes out, because the drum listens for explosions too and must not
    // react to its own.
    m_bExploded = true;
    ExplosionMessage explosion(
        m_Position, m_Position - XVector3{0.0f, kRadius, 0.0f}, m_LandNormal,
        ReadWorldFloat("OilDrum.DamageMagnitude", 0.0f), ReadWorldFloat("OilDrum.ImpulseMagnitude", 0.0f),
        ReadWorldFloat("OilDrum.GribDamageRadius", 0.0f), ReadWorldFloat("OilDrum.LandDamageRadius", 0.0f),
        ReadWorldFloat("OilDrum.ImpulseRadius", 0.0f), 1000, 0, 0);
    (void)MessageRegistrationService::SendMessage(&explosion); // nobody listening is no failure of the drum
    GetWorldPresentation().CreateEffect("ZNP_Explosion_OilDrum", m_Position);
    GetWorldPresentation().PlaySoundAt("ExplosionLarge", m_Position);
    (void)ZNStatsRecordBarrel();
}

void OilDrumLogicEntity::BurnOut()
{
    // The flag keeps the fire effect to one showing, even if another update should reach this
    // point before the task is gone.
    if (!m_bFireShown) {
        m_bFireShown = true;
        GetWorldPresentation().CreateEffect("ZNP_OildrumFireExp", m_Position);
        if (ZNNetworkLog* log = ZNGetNetworkLog())
            log->LogVector(__FILE__, __LINE__, "OilDrumLogicEntity::CreateFireParticles", m_Position, true);
    }
    m_Activity.Reset();
    Remove();
}

void OilDrumLogicEntity::OnEarthquake()
{
    // A drum already in motion keeps its velocity; only one that is not falling gets a push.
    if (!m_bMoving) {
        // The limits are read at the first quake and kept. Zero stands for not read yet, so a
        // maximum of 0 is looked up again each time.
        if (m_EarthquakeMax == 0.0f) {
            m_EarthquakeMax = ReadWorldFloat("Earthquake.ImpulseMagnitudeMax", 0.0f);
            m_EarthquakeMin = ReadWorldFloat("Earthquake.ImpulseMagnitudeMin", 0.0f);
        }
        // Doubling and subtracting 1 lets the sideways push go either way: a draw of 0.75 gives
        // 0.5, one of 0.25 gives -0.5.
        const float a = 2.0f * ZefLogicRandomFloat() - 1.0f;
        const float b = 2.0f * ZefLogicRandomFloat() - 1.0f;
        const float c = ZefLogicRandomFloat();
        const float m = c * (m_EarthquakeMax - m_EarthquakeMin);
        m_Velocity = XVector3{m * a, m * 0.5f, m * b};
    }
    // The push takes effect in MotionStep, which Update runs only while this flag is set.
    m_bMoving = true;
}

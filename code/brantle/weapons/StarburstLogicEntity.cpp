/*
 * Times and flies the firework by overriding the steps of the flying payload. SetUp turns the
 * delays into absolute times; AfterStep compares them with its time and calls Launch when the last
 * is due. m_bLaunched gates StepPosition, StepVelocity and CheckCollisions, so before the take-off
 * they do nothing. In flight StepVelocity rebuilds the velocity from the heading and m_fSpeed,
 * while AfterStep sets the speed for the next step and copies the motion to the Grib. Detonate and
 * Expire both close through EndSequence, which m_bEnded lets run once.
 */
#include "code/brantle/weapons/StarburstLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNMatchTimers.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/weapons/WeaponLogicHelpers.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponShot.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/math/ZefDetMath.h"

#include <algorithm>

ZEF_IMPLEMENT_CLASS(StarburstLogicEntity, FlyingPayloadLogicEntity)

namespace {

MessageNameHandle gStarburstFuseLit("Starburst.FuseLit", MessageNameHandle::kStatic);
MessageNameHandle gStarburstLaunched("Starburst.Launched", MessageNameHandle::kStatic);
MessageNameHandle gStarburstVapourize("Grib.Vapourize", MessageNameHandle::kStatic);

// The vaporising damage code handed to the rider.
constexpr int32_t kStarburstVapourizeKind = 20;

} // namespace

StarburstLogicEntity::StarburstLogicEntity()
{
    // The acceleration is an amount for each AfterStep call, not for each second. With both values
    // missing the firework takes off at speed 0 and gains none.
    m_fSpeed = WeaponDataFloat("Starburst.InitialSpeed", 0.0f);
    m_fAccelerationStep = WeaponDataFloat("Starburst.Acceleration", 0.0f);
    m_vAcceleration = kZeroVector;
    m_vInitialVelocity = kZeroVector;
}

ZefResult StarburstLogicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        // The base must succeed before SetUp runs; at clean-up the order is reversed, and this
        // class lets go first.
        if (ZefFailed(FlyingPayloadLogicEntity::HandleMessage(message)))
            return E_FAIL;
        SetUp();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        CleanUp();
        return FlyingPayloadLogicEntity::HandleMessage(message);
    }
    if (IsDeleted())
        return FlyingPayloadLogicEntity::HandleMessage(message);
    if (ZNIsInterestMessage(message, m_DrowningInterest)) {
        // The rider drowns: the turn ends, and the firework goes out without an explosion.
        m_bEnded = true;
        // With m_bEnded already set, a later EndSequence can neither vaporise the rider nor end
        // the turn a second time.
        PostWeaponMessage(WeaponMsg::EndTurn);
        CompleteWeaponShot();
        // Named on PayloadLogicEntity directly, which passes by the Expire of this class and that
        // of FlyingPayloadLogicEntity.
        PayloadLogicEntity::Expire();
        return S_OK;
    }
    const uint32_t now = WeaponNow();
    // A time-out detonates it even while it still stands on the Grib; a fire press counts only
    // once m_bLaunched is set.
    if (ZNIsInterestMessage(message, m_TimedOutInterest) ||
        (m_bLaunched && ZNIsInterestMessage(message, m_FirePressedInterest)))
        Detonate(GetPosition(now), kZeroVector, kZeroVector);
    return FlyingPayloadLogicEntity::HandleMessage(message);
}

void StarburstLogicEntity::SetUp()
{
    (void)ZNRegisterInterest(this, "Grib.Drowning", &m_DrowningInterest);      // unknown: never heard
    (void)ZNRegisterInterest(this, "Grib.Died", &m_DiedInterest);              // unknown: never heard
    (void)ZNRegisterInterest(this, "Timer.TurnTimedOut", &m_TimedOutInterest); // unknown: never heard
    const uint32_t now = WeaponNow();
    // Absolute times, not countdowns: set up at 10000, the pack shows at 10500, the fuse lights at
    // 12000 and the take-off is at 13500. AfterStep sets each back to 0 when it is done.
    m_tLaunch = now + kLaunchDelay;
    m_tWield = now + kWieldDelay;
    m_tFuse = now + kFuseDelay;
    m_bReportSunk = false;
    if (ZNMatchTimers* timers = ZNGetMatchTimers())
        timers->SetTurnTimeRemaining(kTurnTime);
    SendWeaponIntToActiveGrib(WeaponMsg::OverridePhysics, kOverrideBit);
}

void StarburstLogicEntity::SetDirection(const XVector3& direction)
{
    const XVector3 horizontal{direction.x, 0.0f, direction.z};
    if (horizontal.LengthSquared() == 0.0f) {
        // Straight up or down: no heading, so every angle is 0.
        PayloadLogicEntity::SetDirection(direction);
        // StepVelocity flies along m_vForward, so from this frame, before any steering, the flight
        // goes along +z and not up or down.
        m_vRight = {1.0f, 0.0f, 0.0f};
        m_vUp = {0.0f, 1.0f, 0.0f};
        m_vForward = {0.0f, 0.0f, 1.0f};
        return;
    }
    FlyingPayloadLogicEntity::SetDirection(direction);
}

XVector3 StarburstLogicEntity::GetGraphicOffset(uint32_t) const
{
    return kZeroVector;
}

void StarburstLogicEntity::ComputeAcceleration()
{
    // No gravity, no wind: it flies where it points.
    m_vAcceleration = kZeroVector;
}

void StarburstLogicEntity::OnFirePressed()
{
    // The press is handled with the message: after the take-off it explodes, before it nothing.
}

void StarburstLogicEntity::StartFlightCamera()
{
    // The camera starts at the take-off, not while the pack is strapped on.
}

void StarburstLogicEntity::StepPosition()
{
    if (m_bLaunched)
        FlyingPayloadLogicEntity::StepPosition();
}

void StarburstLogicEntity::StepVelocity()
{
    // Standing on the Grib until the take-off.
    if (!m_bLaunched)
        return;
    Steer();
    // The velocity is replaced, not added to: a turn of the heading carries over in full at once,
    // with no sideways drift left from the old course.
    m_vInitialVelocity = m_vForward * m_fSpeed;
}

bool StarburstLogicEntity::CheckCollisions()
{
    if (!m_bLaunched)
        return false;
    XVector3 normal, point;
    TaskId owner = kNoTask;
    uint32_t flags = 0;
    // The rider's own sphere travels with it and never stops it.
    const TaskId rider = GetWeaponWorld().GetActiveGribEntityId();
    // A contact with the rider falls through to the land sweep. The second test matters without a
    // rider: an object without an owner would then equal it (both kNoTask) and be flown through.
    if (SweepObjects(m_vInitialPosition, m_vInitialVelocity, &normal, &point, &owner, &flags) &&
        (owner != rider || rider == kNoTask)) {
        (void)OnImpact(flags, point, m_vInitialVelocity, normal);
        return true;
    }
    if (SweepLand(m_vInitialPosition, m_vInitialVelocity, &normal, &point)) {
        (void)OnImpact(kPayloadLandContact, point, m_vInitialVelocity, normal);
        return true;
    }
    return CheckWaterPlanes();
}

void StarburstLogicEntity::AfterStep(uint32_t time)
{
    // The three times are tested in order and independently, so one late call can show the pack,
    // light the fuse and take off together.
    if (m_tWield != 0 && time >= m_tWield) {
        PostWeaponMessage(WeaponMsg::PackWield);
        m_tWield = 0;
    }
    if (m_tFuse != 0 && time >= m_tFuse) {
        PostWeaponMessage(gStarburstFuseLit);
        m_tFuse = 0;
    }
    if (m_tLaunch != 0 && time >= m_tLaunch) {
        Launch();
        // Launch makes a first step of its own, and a contact in it can already have ended the
        // firework.
        if (IsDeleted())
            return;
    }
    if (!m_bLaunched)
        return;
    // The very low fallback means that without a water level it counts as above water.
    const float water = WeaponDataFloat("Water.Level", -1.0e30f);
    if (water > m_vInitialPosition.y) {
        // Under water it slows to a stop (and stays stopped until it is above the water again).
        if (m_fSpeed > 0.0f)
            m_fSpeed = std::max(m_fSpeed - m_fAccelerationStep, 0.0f);
    } else {
        const PayloadWeaponPropertiesContainer* properties = Properties();
        const float terminal = properties != nullptr ? properties->GetMaxTerminalVelocity() : 0.0f;
        // The test uses the speed before the gain, so the limit can be passed by less than one
        // step: with a limit of 10 and a step of 0.4, 9.8 becomes 10.2 and then stays. Without
        // properties the limit is 0 and it gains nothing.
        if (m_vInitialVelocity.Length() < terminal)
            m_fSpeed += m_fAccelerationStep;
    }
    RideGrib();
}

void StarburstLogicEntity::Launch()
{
    // Holds a reference across the call, since the collision check below can detonate and remove
    // the entity while this method still reads it.
    ZefPtr<StarburstLogicEntity> self(this);
    m_sCameraName = "StarburstCamera";
    StartFlyCamera();
    m_tLaunch = 0;
    m_bLaunched = true;
    // m_bLaunched has to be set by now, or these steps would do nothing. Velocity comes first so
    // that the first move already follows the heading.
    StepVelocity();
    StepPosition();
    (void)CheckCollisions();
    // A firework that hits something in its first step is neither registered as active nor
    // announced as launched.
    if (IsDeleted())
        return;
    (void)ZNRegisterActiveObject("Starburst weapon activated", __FILE__, __LINE__,
                                 &m_hLaunched); // counted or not
    PostWeaponMessage(gStarburstLaunched);
}

XVector3 StarburstLogicEntity::RiderAngles(const XVector3& velocity)
{
    if (velocity.LengthSquared() == 0.0f)
        return {0.0f, kPi, 0.0f};
    XVector3 unit = velocity;
    unit.Normalise();
    const XVector3 horizontal{unit.x, 0.0f, unit.z};
    float yaw = 0.0f;
    if (horizontal.LengthSquared() > 0.0f) {
        // The arcsine covers half a circle, so the sign of z picks the other half. Velocity
        // (1,0,0) gives -pi/2, returned as pi/2; (0,0,1) gives 0, turned to pi and returned as 2
        // pi. The result is not reduced to one turn. The clamp keeps rounding from pushing the
        // ratio outside the arcsine's range.
        yaw = -ZefDetAsin(std::clamp(horizontal.x / horizontal.Length(), -1.0f, 1.0f));
        if (unit.z > 0.0f)
            yaw = kPi - yaw;
    }
    return {-ZefDetAsin(std::clamp(unit.y, -1.0f, 1.0f)), yaw + kPi, 0.0f};
}

void StarburstLogicEntity::RideGrib()
{
    const XVector3 angles = RiderAngles(m_vInitialVelocity);
    {
        // The block limits the life of the edit, which is over before the world is called below.
        WeaponGribEdit edit(GetActiveGribSlot());
        if (GribDataContainer* grib = edit.Get()) {
            grib->SetOrientation(angles);
            grib->SetVelocity(m_vInitialVelocity);
            grib->SetPosition(m_vInitialPosition);
        }
    }
    WeaponWorld& world = GetWeaponWorld();
    world.SetActiveGribOrientationX(angles.x);
    world.SetActiveGribOrientationZ(angles.z);
}

void StarburstLogicEntity::Detonate(const XVector3& position, const XVector3&, const XVector3& normal)
{
    ZefPtr<StarburstLogicEntity> self(this);
    if (IsDeleted())
        return;
    // Both are cleared: with the step left in place, AfterStep could build the speed up again.
    m_fSpeed = 0.0f;
    m_fAccelerationStep = 0.0f;
    FlyingPayloadLogicEntity::Detonate(position, kZeroVector, normal);
    // Comes after the base's explosion. If the base went through Expire instead, the sequence has
    // already run and this call does nothing.
    EndSequence();
}

void StarburstLogicEntity::Expire()
{
    ZefPtr<StarburstLogicEntity> self(this);
    if (IsDeleted())
        return;
    m_fSpeed = 0.0f;
    m_fAccelerationStep = 0.0f;
    // Unlike in Detonate, the sequence runs before the base, so the turn is closed before the
    // payload expires.
    EndSequence();
    FlyingPayloadLogicEntity::Expire();
}

void StarburstLogicEntity::EndSequence()
{
    // Once: a detonation of an unarmed or sunk firework goes out through Expire.
    if (m_bEnded)
        return;
    m_bEnded = true;
    PostWeaponMessage(WeaponMsg::PackHide);
    // Without an active Grib there is no one to vaporise, but the turn and the shot are still
    // closed below.
    const int32_t rider = GetActiveGribSlot();
    if (rider >= 0)
        (void)ZNBroadcastMessage<TwoIntMessage>(gStarburstVapourize, rider,
                                                kStarburstVapourizeKind); // no registration: no one to tell
    PostWeaponMessage(WeaponMsg::EndTurn);
    CompleteWeaponShot();
}

void StarburstLogicEntity::CleanUp()
{
    m_DrowningInterest.Reset();
    m_DiedInterest.Reset();
    m_TimedOutInterest.Reset();
    // Gives back the active object that Launch registered; after an end before the take-off there
    // is none.
    m_hLaunched.Reset();
}

/*
 * Steers a payload through three stages: straight flight, homing and falling. SetUp picks the
 * target and starts the flight; after that StepVelocity changes the speed according to the stage,
 * and AfterStep moves the stage on by the time since launch. Steer and AvoidLand both work on
 * m_vInitialPosition and m_vInitialVelocity, which hold the current state of the flight here. The
 * heading is kept apart from the velocity so that a payload at rest still has a direction.
 */
#include "code/brantle/weapons/HomingPayloadLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/weapons/HomingPayloadWeaponPropertiesContainer.h"
#include "code/brantle/weapons/WeaponLogicHelpers.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponProperties.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/tasks/TaskMessage.h"

#include <cmath>

ZEF_IMPLEMENT_CLASS(HomingPayloadLogicEntity, PayloadLogicEntity)

namespace {

MessageNameHandle gHomingPayloadLogicEntityAimedLogicStart("Weapon.AimedLogicStart", MessageNameHandle::kStatic);
MessageNameHandle gHomingPayloadLogicEntityAimedLogicEnd("Weapon.AimedLogicEnd", MessageNameHandle::kStatic);

} // namespace

const HomingPayloadWeaponPropertiesContainer* HomingPayloadLogicEntity::HomingProperties() const
{
    return GetWeaponProperties<HomingPayloadWeaponPropertiesContainer>(m_pProperties);
}

ZefResult HomingPayloadLogicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        // The base class goes first, because SetUp reads the launch time, the direction and the
        // properties without setting them itself.
        if (ZefFailed(PayloadLogicEntity::HandleMessage(message)))
            return E_FAIL;
        SetUp();
        return S_OK;
    }
    if (id == kMsgCleanUp)
        PostWeaponMessage(gHomingPayloadLogicEntityAimedLogicEnd);
    return PayloadLogicEntity::HandleMessage(message);
}

void HomingPayloadLogicEntity::SetUp()
{
    (void)ZNGetDataVector("Payload.Target", &m_vTarget); // no target chosen: the origin
    if (GetWeaponWorld().IsActiveGribAIControlled())
        (void)ZNGetDataVector("AIStrike.TargetPoint", &m_vTarget); // no point: the player's target
    // The tracking camera looks where the payload is meant to go.
    m_vEventPosition = m_vTarget;
    m_vEventVelocity = kZeroVector;
    const HomingPayloadWeaponPropertiesContainer* properties = HomingProperties();
    const uint32_t stage1 = properties != nullptr ? properties->GetStage1Duration() : 0;
    // The duration is cut to INT32_MAX before the cast; a larger unsigned value would turn into a
    // negative offset.
    AddOffsetKey(m_tLaunchTime, static_cast<int32_t>(stage1 < INT32_MAX ? stage1 : INT32_MAX), kZeroVector);
    m_vHeading = m_vDirection;
    m_eStage = kStraight;
    m_bNearTarget = false;
    ComputeAcceleration();
    Start();
    StartCamera();
    PostWeaponMessage(gHomingPayloadLogicEntityAimedLogicStart);
}

XVector3 HomingPayloadLogicEntity::GetDirection(uint32_t) const
{
    return m_vHeading;
}

XVector3 HomingPayloadLogicEntity::ClampSpeed(const XVector3& velocity, float maximum)
{
    // A limit of 2 scales a velocity of length 8 by 0.25. The negated comparison below also
    // catches a speed that is not a number, which then gives the zero vector.
    const float limit = std::isfinite(maximum) && maximum > 0.0f ? maximum : 0.0f;
    const float speed = velocity.Length();
    if (!(speed > limit))
        return std::isfinite(speed) ? velocity : kZeroVector;
    return velocity * (limit / speed);
}

XVector3 HomingPayloadLogicEntity::Steer(const XVector3& position, const XVector3& velocity, const XVector3& target,
                                         float acceleration, float maximum)
{
    XVector3 towards = target - position;
    const float distance = towards.Length();
    // Standing on the target leaves no direction to divide out, so the velocity comes back
    // unchanged and unclamped.
    if (!(distance > 0.0f))
        return velocity;
    towards *= 1.0f / distance;
    return ClampSpeed(velocity + towards * (acceleration * static_cast<float>(kStep)), maximum);
}

void HomingPayloadLogicEntity::AvoidLand(const HomingPayloadWeaponPropertiesContainer& p)
{
    const float distance = (m_vTarget - m_vInitialPosition).Length();
    // The flag latches: StepVelocity stops calling this method once it is set, even if the payload
    // drifts away again.
    if (distance < kNearTarget) {
        m_bNearTarget = true;
        return;
    }
    const float forward = p.GetForwardLandAvoidanceDistance();
    // With the target closer than the forward probe, the probe would reach past it and could push
    // the payload away from its own goal.
    if (distance < forward)
        return;
    const float vertical = p.GetVerticalLandAvoidanceDistance();
    const float step = static_cast<float>(kStep);
    XVector3 normal, point;
    // Dividing by the tick length turns a probe distance into the velocity that covers it in one
    // tick.
    const bool above = SweepLand(m_vInitialPosition, XVector3{0.0f, vertical / step, 0.0f}, &normal, &point);
    // Being less than 5 above the water counts as ground below. Without a water level the fallback
    // lies so deep that this test does not matter.
    const bool below = SweepLand(m_vInitialPosition, XVector3{0.0f, -vertical / step, 0.0f}, &normal, &point) ||
                       m_vInitialPosition.y < WeaponDataFloat("Water.Level", -1.0e30f) + 5.0f;
    XVector3 ahead = m_vInitialVelocity;
    if (ahead.LengthSquared() > 0.0f)
        ahead.Normalise();
    if (SweepLand(m_vInitialPosition, ahead * (forward / step), &normal, &point)) {
        // Land above alone pushes down, land on both sides gives no lift, and the other two cases
        // push up. With a vertical force of 3 that is -3, 0 and 3.
        const float lift = above && !below  ? -p.GetVerticalLandAvoidanceForce()
                           : above && below ? 0.0f
                                            : p.GetVerticalLandAvoidanceForce();
        XVector3 away = point - m_vInitialPosition;
        if (away.LengthSquared() > 0.0f)
            away.Normalise();
        // The point comes from the forward sweep, the last to write it, so the second part pushes
        // back from the obstacle ahead.
        const XVector3 push = XVector3{0.0f, lift, 0.0f} - away * p.GetForwardLandAvoidanceForce();
        m_vInitialVelocity += push * step;
    }
    // Clamped again, since the push may have raised the speed after Steer had limited it.
    m_vInitialVelocity = ClampSpeed(m_vInitialVelocity, p.GetMaxHomingSpeed());
}

void HomingPayloadLogicEntity::StepVelocity()
{
    const HomingPayloadWeaponPropertiesContainer* properties = HomingProperties();
    // Homing replaces the base class step altogether. If the properties are gone while homing,
    // neither branch runs and the velocity stays as it is.
    if (m_eStage == kHoming && properties != nullptr) {
        m_vInitialVelocity = Steer(m_vInitialPosition, m_vInitialVelocity, m_vTarget,
                                   properties->GetHomingAcceleration(), properties->GetMaxHomingSpeed());
        if (properties->GetAvoidsLand() && !m_bNearTarget)
            AvoidLand(*properties);
    } else if (m_eStage != kHoming) {
        PayloadLogicEntity::StepVelocity();
    }
    if (m_vInitialVelocity.LengthSquared() > 0.0f) {
        m_vHeading = m_vInitialVelocity;
        m_vHeading.Normalise();
    }
}

void HomingPayloadLogicEntity::AfterStep(uint32_t time)
{
    PayloadLogicEntity::AfterStep(time);
    const HomingPayloadWeaponPropertiesContainer* properties = HomingProperties();
    if (properties == nullptr)
        return;
    const uint64_t elapsed = time - m_tLaunchTime;
    const uint64_t stage1 = properties->GetStage1Duration();
    // The ends add up in 64 bits, so long durations cannot overflow. Durations of 1000, 5000 and
    // 3000 ms end at 1000, 6000 and 9000 ms after launch.
    const uint64_t stage2 = stage1 + properties->GetStage2Duration();
    const uint64_t stage3 = stage2 + properties->GetStage3Duration();
    // An unarmed payload stays in the straight stage past its time. Arming late shortens the
    // homing, because its end is counted from the launch. The chain makes at most one stage change
    // per call.
    if (m_eStage == kStraight && elapsed > stage1 && m_bArmed) {
        GetWeaponWorld().PlaySoundAt("TargetAquired", m_vInitialPosition);
        m_eStage = kHoming;
        // Water reactions are off for the homing stage and come back when the payload starts to
        // fall.
        m_bReactsToWater = false;
    } else if (m_eStage == kHoming && elapsed > stage2) {
        m_eStage = kFalling;
        m_bReactsToWater = true;
    } else if (m_eStage == kFalling && elapsed > stage3) {
        Detonate(m_vInitialPosition, m_vInitialVelocity, kZeroVector);
    }
}

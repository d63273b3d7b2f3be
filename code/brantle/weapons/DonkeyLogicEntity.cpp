/*
 * Drives a falling payload by a height curve over time instead of by integrated gravity. SetUp
 * places the first peak above the target, and the step methods read the height and a matching
 * speed from the curve. OnImpact switches m_BounceState to 1, which suspends movement and
 * collisions for a short rest. When the rest runs out, StepPosition lays out the next curve and
 * AfterStep returns the state to 0. Once the payload has sunk, the position and velocity steps are
 * left to the base class.
 */
#include "code/brantle/weapons/DonkeyLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/weapons/PayloadExplosion.h"
#include "code/brantle/weapons/WeaponLogicHelpers.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/tasks/TaskMessage.h"

ZEF_IMPLEMENT_CLASS(DonkeyLogicEntity, PayloadLogicEntity)

namespace {

MessageNameHandle gShakeStart("Camera.ShakeStart", MessageNameHandle::kStatic);

const XVector3 kUp{0.0f, 1.0f, 0.0f};
constexpr uint32_t kDonkeyLogicEntityBubbleFlags = 0x1000u | 0x2000u;

float Fourth(float value)
{
    const float square = value * value;
    return square * square;
}

} // namespace

ZefResult DonkeyLogicEntity::HandleMessage(TaskMessage* message)
{
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(PayloadLogicEntity::HandleMessage(message)))
            return E_FAIL;
        SetUp();
        return S_OK;
    }
    return PayloadLogicEntity::HandleMessage(message);
}

void DonkeyLogicEntity::SetUp()
{
    XVector3 target{0.0f, 0.0f, 0.0f};
    (void)ZNGetDataVector("Airstrike.TargetPoint", &target); // no target chosen: the origin
    const float extra = WeaponDataFloat("Donkey.ExtraHeight", 0.0f);
    const float minimum = WeaponDataFloat("Donkey.MinHeight", 0.0f);
    const float land = WeaponDataFloat("Land.MaxHeight", 0.0f);
    m_vInitialVelocity = {0.0f, 0.0f, 0.0f};
    m_vInitialPosition = target;
    // The larger of the two heights is added to the target's own height. With land 300, extra 500
    // and minimum 600, the drop starts 800 above the target point.
    m_vInitialPosition.y += land + extra > minimum ? land + extra : minimum;
    // Its own gravity only acts once it sinks (the base's flight); in the air it follows its curve.
    m_vAcceleration = m_vAcceleration * WeaponDataFloat("Donkey.Gravity", 1.0f);
    Start();
    m_vCameraPoint = {m_vInitialPosition.x, m_vInitialPosition.y - extra, m_vInitialPosition.z + 500.0f};
    GetWeaponWorld().StartSimpleCamera("DonkeyCamera", GetTaskId());
    const uint32_t now = WeaponNow();
    m_tImpactTime = now;
    // The first peak is here and now, so the donkey starts from a standstill. Half a second later
    // it has fallen 220 x 0.0625 = 13.75 units, after a full second 220.
    m_fPeakHeight = m_vInitialPosition.y;
    m_fPeakTime = static_cast<float>(now) * 0.001f;
    m_BounceState = 0;
    m_BounceCount = 0;
    UpdateCollisionPositions(m_vInitialPosition);
}

float DonkeyLogicEntity::HeightAt(uint32_t time) const
{
    // The fourth power is even, so the same curve describes the rise before the peak time and the
    // fall after it.
    return m_fPeakHeight - kCurve * Fourth(static_cast<float>(time) * 0.001f - m_fPeakTime);
}

void DonkeyLogicEntity::StepPosition()
{
    if (m_bSunk) {
        PayloadLogicEntity::StepPosition();
        return;
    }
    const uint32_t now = WeaponNow();
    if (m_BounceState == 1) {
        // The sum is taken in 64 bits so that it cannot wrap near the end of the 32-bit clock. At
        // exactly 85 ms the donkey still rests.
        if (static_cast<int64_t>(now) > static_cast<int64_t>(m_tImpactTime) + kRestMs) {
            ++m_BounceCount;
            const float rest = static_cast<float>(now - m_tImpactTime) * 0.001f;
            float rise = m_BounceCount == 1 ? rest * 0.5f : rest * 0.25f;
            // The floor decides unless the rest was long: the first bounce needs more than 1.5 s
            // of rest to exceed it, later ones more than 3 s. A rest of 100 ms gives 0.05 s at
            // first and is raised to 0.75 s.
            if (rise < 0.75f)
                rise = 0.75f;
            m_fPeakTime = static_cast<float>(now) * 0.001f + rise;
            // The peak is set so that the curve passes through the contact height at this moment;
            // the bounce therefore starts without a jump.
            m_fPeakHeight = m_vInitialPosition.y + kCurve * Fourth(rise);
        }
    } else {
        m_vInitialPosition.y = HeightAt(now);
    }
}

void DonkeyLogicEntity::StepVelocity()
{
    if (m_bSunk) {
        PayloadLogicEntity::StepVelocity();
        return;
    }
    // The speed that reaches the next tick's height: the collision tests see the true motion.
    if (m_BounceState == 1)
        m_vInitialVelocity.y = 0.0f;
    else
        m_vInitialVelocity.y = (HeightAt(WeaponNow() + kStep) - m_vInitialPosition.y) / static_cast<float>(kStep);
}

void DonkeyLogicEntity::AfterStep(uint32_t time)
{
    // StepPosition must see the rest expire before this runs, since it lays out a new curve only
    // while the state is still 1. Both use the same limit for that reason.
    if (m_BounceState == 1 && static_cast<int64_t>(time) > static_cast<int64_t>(m_tImpactTime) + kRestMs) {
        m_tImpactTime = time;
        m_BounceState = 0;
    }
}

bool DonkeyLogicEntity::SweepLand(const XVector3& position, const XVector3&, XVector3* normal, XVector3* point)
{
    // While resting, no land contact is reported, so one landing does not count as several.
    // Otherwise the contact is the position itself with an upward normal, whatever the slope.
    if (m_BounceState == 1 || !m_hCollisionSphere.TouchesLand())
        return false;
    *normal = kUp;
    *point = position;
    return true;
}

bool DonkeyLogicEntity::CheckCollisions()
{
    return m_BounceState == 0 && PayloadLogicEntity::CheckCollisions();
}

bool DonkeyLogicEntity::OnImpact(uint32_t colliderFlags, const XVector3& point, const XVector3&, const XVector3&)
{
    // Holds a reference through the broadcasts below, so that m_bDeleted can still be read if one
    // of them removes this entity.
    ZefPtr<DonkeyLogicEntity> self(this);
    (void)ZNSetDataFloat("Camera.Shake.Magnitude", 4.0f); // no camera in a headless match
    (void)ZNSetDataInt("Camera.Shake.Length", 1000);      // likewise
    PostWeaponMessage(gShakeStart);
    const PayloadWeaponPropertiesContainer* properties = Properties();
    // A collider with either bubble bit gets no crater, blast or effect, but the shake and the
    // rest still follow.
    if ((colliderFlags & kDonkeyLogicEntityBubbleFlags) == 0 && properties != nullptr) {
        // The crater it lands in, without harm to anyone; the blast goes off below it.
        const float radius = properties->GetRadius();
        PayloadExplosionValues carve;
        carve.DamageEpicentre = point;
        carve.ImpulseEpicentre = point;
        carve.Direction = kUp;
        // Only the land radius is filled in; the damage and impulse amounts keep their defaults.
        carve.LandDamageRadius = radius;
        BroadcastPayloadExplosion(carve);
        // With radius 50 and a contact at height 120, the land is carved around 120 and the blast
        // goes off at 70.
        const XVector3 below{point.x, point.y - radius, point.z};
        BuildExplosion(below, kUp);
        GetWeaponWorld().CreateEffect(properties->GetDetonationFx().c_str(), below, 0.0f);
    }
    if (m_bDeleted)
        return true;
    m_BounceState = 1;
    m_tImpactTime = WeaponNow();
    // The next curve rises from this height, so it has to be the contact point and not the last
    // stepped position.
    m_vInitialPosition = point;
    UpdateCollisionPositions(m_vInitialPosition);
    return true;
}

/*
 * Adapts a parabolic payload at three points: the direction it shows, its impacts and the start of
 * its detonation. HandleImpact stores the direction and the Grib hit before it hands over to the
 * base class, so a detonation begun from there already finds both. Initialising the task allows
 * one new impact report.
 */
#include "code/brantle/weapons/PoisonArrowLogicEntity.h"

#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "engine/kernel/tasks/TaskMessage.h"

ZEF_IMPLEMENT_CLASS(PoisonArrowLogicEntity, ParabolicPayloadLogicEntity)

namespace {
MessageNameHandle gPayloadImpact("Payload.Impact", MessageNameHandle::kStatic);
} // namespace

ZefResult PoisonArrowLogicEntity::HandleMessage(TaskMessage* message)
{
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(ParabolicPayloadLogicEntity::HandleMessage(message)))
            return E_FAIL;
        m_bImpactReported = false;
        return S_OK;
    }
    return ParabolicPayloadLogicEntity::HandleMessage(message);
}

XVector3 PoisonArrowLogicEntity::GetDirection(uint32_t time) const
{
    const XVector3 velocity = GetVelocity(time);
    if (velocity.LengthSquared() > 0.0f)
        return ParabolicPayloadLogicEntity::GetDirection(time);
    // Standing still: the way it flew in.
    return m_vDirection;
}

void PoisonArrowLogicEntity::HandleImpact(bool useMinimumSpeed, uint32_t colliderFlags, uint32_t time,
                                          const XVector3& normal)
{
    // Keeps this object alive to the end of the call, since members are still read after the base
    // handling, which can remove the task.
    ZefPtr<PoisonArrowLogicEntity> self(this);
    // A zero velocity holds no direction, so the one set earlier stays.
    if (m_vInitialVelocity.LengthSquared() > 0.0f)
        SetDirection(m_vInitialVelocity);
    const PayloadWeaponPropertiesContainer* properties = Properties();
    if (properties != nullptr && properties->GetArmOnImpact())
        Arm(WeaponNow());
    if ((colliderFlags & 1u) != 0)
        m_bHitGrib = true;
    // A detonation below removes the task: its id is taken first.
    const TaskId id = GetTaskId();
    ParabolicPayloadLogicEntity::HandleImpact(useMinimumSpeed, colliderFlags, time, normal);
    // The flag is set before the post, so a second impact, even one raised while the message is
    // handled, reports nothing.
    if (!m_bImpactReported && !m_bSunk) {
        m_bImpactReported = true;
        PostWeaponInt(gPayloadImpact, static_cast<int32_t>(id));
    }
}

void PoisonArrowLogicEntity::BeginDetonation(const XVector3& position, const XVector3& velocity, const XVector3& normal)
{
    if (m_bHitGrib)
        Detonate(position, velocity, normal);
    else
        ParabolicPayloadLogicEntity::BeginDetonation(position, velocity, normal);
}

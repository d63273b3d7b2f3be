#include "code/brantle/weapons/PayloadLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/weapons/PayloadMotion.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponProperties.h"
#include "code/brantle/weapons/WeaponShot.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/math/ZefDetMath.h"

#include <cmath>
#include <cstdint>

ZEF_IMPLEMENT_CLASS(PayloadLogicEntity, LogicEntity)

namespace {

MessageNameHandle gPayloadDeleted("Payload.Deleted", MessageNameHandle::kStatic);
MessageNameHandle gPayloadSunk("Payload.Sunk", MessageNameHandle::kStatic);

constexpr uint32_t kStep = 20;
constexpr uint32_t kLandContact = 0x40000000u;
const XVector3 kZero{0.0f, 0.0f, 0.0f};

} // namespace

float PayloadLogicEntity::DataFloat(const char* name, float fallback)
{
    float value = fallback;
    (void)ZNGetDataFloat(name, &value);
    return value;
}

bool PayloadLogicEntity::SetWeaponProperties(const char* weaponName)
{
    ZefPtr<XDataResource> resource;
    if (!BindWeaponProperties(weaponName, &resource) ||
        GetWeaponProperties<PayloadWeaponPropertiesContainer>(resource) == nullptr)
        return false;
    m_pProperties = resource;
    m_WeaponName = weaponName;
    return true;
}

const PayloadWeaponPropertiesContainer* PayloadLogicEntity::Properties() const
{
    return GetWeaponProperties<PayloadWeaponPropertiesContainer>(m_pProperties);
}

ZefResult PayloadLogicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(LogicEntity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        OnDelete();
        return LogicEntity::HandleMessage(message);
    }
    if (ZNIsInterestMessage(message, m_FirePressedInterest) && m_bArmed)
        OnFirePressed();
    return LogicEntity::HandleMessage(message);
}

void PayloadLogicEntity::Initialise()
{
    (void)ZNRegisterInterest(this, "Input.FirePressed", &m_FirePressedInterest);
    const PayloadWeaponPropertiesContainer* properties = Properties();
    const float minimum = properties != nullptr ? properties->GetMinTerminalVelocity() : 0.0f;
    const float maximum = properties != nullptr ? properties->GetMaxTerminalVelocity() : 0.0f;
    m_fTerminalVelocity = minimum + RandomFloat() * (maximum - minimum);
    ComputeAcceleration();
    const float spin = properties != nullptr ? properties->GetSpinSpeed() : 0.0f;
    if (properties != nullptr && properties->GetOrientationOption() == 3)
        m_fSpinSpeed = spin * 0.08f * (1.0f + 0.33f * (2.0f * RandomFloat() - 1.0f));
    else
        m_fSpinSpeed =
            std::sqrt(m_vInitialVelocity.x * m_vInitialVelocity.x + m_vInitialVelocity.z * m_vInitialVelocity.z) * spin;
    m_tLaunchTime = WeaponNow();
    const uint32_t cameras = properties != nullptr ? properties->m_CameraId.GetCount() : 0;
    if (cameras > 0)
        m_sCameraName = properties->m_CameraId[Random() % cameras].c_str();
    if (properties != nullptr && properties->GetStartsArmed())
        Arm(m_tLaunchTime);
    else {
        m_bArmed = false;
        m_tTimeOfExpiration = -1;
    }
}

void PayloadLogicEntity::Arm(uint32_t time)
{
    const PayloadWeaponPropertiesContainer* properties = Properties();
    m_bArmed = true;
    if (m_tLifeTime == -2)
        m_tLifeTime = properties != nullptr ? properties->GetLifeTime() : -1;
    // The expiry is a signed 32-bit time: a fuse from data that would pass it ends there.
    const int64_t expiry = static_cast<int64_t>(time) + m_tLifeTime;
    m_tTimeOfExpiration = m_tLifeTime < 0 ? -1 : static_cast<int32_t>(expiry < INT32_MAX ? expiry : INT32_MAX);
}

void PayloadLogicEntity::DisarmInPlace()
{
    m_bArmed = false;
}

void PayloadLogicEntity::ComputeAcceleration()
{
    const PayloadWeaponPropertiesContainer* properties = Properties();
    m_vAcceleration = kZero;
    if (properties == nullptr)
        return;
    if (properties->GetIsAffectedByGravity()) {
        const float gravity = DataFloat(properties->GetIsLowGravity() ? "Gravity.Slow" : "Gravity", 0.0f);
        m_vAcceleration.y += gravity * DataFloat("Low.Gravity.Multiplier", 1.0f);
        if (m_fTerminalVelocity > 0.0f && m_vInitialVelocity.y < -m_fTerminalVelocity)
            m_vAcceleration.y = 0.0f;
    }
    if (properties->GetIsAffectedByWind()) {
        const float angle = DataFloat("Wind.Direction", 0.0f);
        const float speed = DataFloat("Wind.Speed", 0.0f);
        int32_t mode = 0;
        (void)ZNGetDataInt("Wind.Mode", &mode);
        float sine = 0.0f, cosine = 0.0f;
        ZefDetSinCos(angle, sine, cosine);
        if (mode == 0)
            m_vAcceleration += XVector3{speed * cosine, 0.0f, speed * sine};
        else if (mode == 1)
            m_vAcceleration += XVector3{speed * speed * cosine, 0.0f, speed * speed * sine};
    }
}

XVector3 PayloadLogicEntity::GetPosition(uint32_t) const
{
    return m_vInitialPosition;
}

XVector3 PayloadLogicEntity::GetVelocity(uint32_t) const
{
    return m_vInitialVelocity;
}

void PayloadLogicEntity::StepPosition()
{
    m_vInitialPosition += m_vInitialVelocity * static_cast<float>(kStep);
}

void PayloadLogicEntity::StepVelocity()
{
    m_vInitialVelocity += m_vAcceleration * static_cast<float>(kStep);
}

int32_t PayloadLogicEntity::Update(uint32_t timeMs)
{
    if (m_bDeleted || IsWeaponGameOver())
        return kStep;
    StepPosition();
    StepVelocity();
    if (m_tTimeOfExpiration < 0 || static_cast<int64_t>(timeMs) < static_cast<int64_t>(m_tTimeOfExpiration)) {
        (void)CheckCollisions();
    } else {
        const PayloadWeaponPropertiesContainer* properties = Properties();
        if (properties != nullptr && properties->GetDetonatesOnExpiry())
            Detonate(m_vInitialPosition, m_vInitialVelocity, kZero);
        else
            Expire();
    }
    return kStep;
}

bool PayloadLogicEntity::CheckCollisions()
{
    TrajectorySweep(m_vInitialPosition, m_vInitialVelocity, kZero, kStep, true, 0, 0);
    LandCollisionQuery& query = GetLandCollisionQuery();
    if (query.IsHit(kStep)) {
        const XVector3 point = query.HitPoint;
        XVector3 normal = GetLandContactNormal();
        if (normal.LengthSquared() > 0.0f)
            normal.Normalise();
        return OnImpact(kLandContact, point, m_vInitialVelocity, normal);
    }
    return CheckWaterPlanes();
}

bool PayloadLogicEntity::OnImpact(uint32_t colliderFlags, const XVector3&, const XVector3& velocity,
                                  const XVector3& normal)
{
    const PayloadWeaponPropertiesContainer* properties = Properties();
    if (properties == nullptr)
        return false;
    bool allowed;
    if ((colliderFlags & 1u) != 0)
        allowed = properties->GetDetonatesOnGribImpact();
    else if ((colliderFlags & kLandContact) != 0)
        allowed = properties->GetDetonatesOnLandImpact();
    else if ((colliderFlags & 0x3000u) != 0)
        allowed = true;
    else
        allowed = properties->GetDetonatesOnObjectImpact();
    if (!allowed)
        return false;
    Detonate(m_vInitialPosition, velocity, normal);
    return true;
}

bool PayloadLogicEntity::CheckWaterPlanes()
{
    const PayloadWeaponPropertiesContainer* properties = Properties();
    if (properties == nullptr)
        return false;
    const float water = DataFloat("Water.Level", -1.0e30f);
    const float expiry = DataFloat("Water.ExpiryDepth", -1.0e30f);
    const float y = m_vInitialPosition.y;
    const float next = y + m_vInitialVelocity.y * static_cast<float>(kStep);
    const auto crosses = [&](float height) { return y > height && next <= height; };
    if (!m_bReactsToWater)
        return crosses(water);
    if (crosses(water + properties->GetRadius())) {
        if (PayloadSkims(m_vInitialVelocity, properties->GetSkimsOnWater(), properties->GetMinSpeedForSkim(),
                         properties->GetMaxAngleForSkim())) {
            const XVector3 damping = properties->GetSkimDamping();
            m_vInitialVelocity = {m_vInitialVelocity.x * damping.x, m_vInitialVelocity.y * damping.y,
                                  m_vInitialVelocity.z * damping.z};
        }
        m_vInitialPosition.y = water + properties->GetRadius();
        return true;
    }
    if (crosses(water - properties->GetSinkDepth())) {
        m_bSunk = true;
        m_vAcceleration = kZero;
        SinkPayloadVelocity(&m_vInitialVelocity, DataFloat("Payload.SinkSpeed.Min", 0.01f),
                            DataFloat("Payload.SinkSpeed.Max", 0.05f));
        m_vInitialPosition.y = water - properties->GetSinkDepth();
        PostWeaponMessage(gPayloadSunk);
        DisarmInPlace();
        return true;
    }
    if (crosses(expiry)) {
        Expire();
        return true;
    }
    return false;
}

void PayloadLogicEntity::Detonate(const XVector3& position, const XVector3& velocity, const XVector3& normal)
{
    (void)velocity;
    // The removal below runs the clean-up and drops the task manager's reference: hold our own
    // until the explosion has been built from our state.
    ZefPtr<PayloadLogicEntity> self(this);
    if (m_bDeleted)
        return;
    const PayloadWeaponPropertiesContainer* properties = Properties();
    m_eDetonationKind =
        properties != nullptr ? static_cast<int32_t>(properties->GetDetonateMultiEffect()) : kPayloadDetonateNormal;
    if (m_bSunk || !m_bArmed) {
        Expire();
        return;
    }
    if (m_bDud) {
        m_tTimeOfExpiration = -1;
        return;
    }
    RemoveWeaponTask(GetTaskId());
    BuildExplosion(position, normal);
}

void PayloadLogicEntity::BuildExplosion(const XVector3& position, const XVector3& direction)
{
    const PayloadWeaponPropertiesContainer* properties = Properties();
    if (properties == nullptr)
        return;
    const uint32_t maxPowerUp = properties->GetMaxPowerUp();
    const uint32_t multiplier = PayloadPowerUpMultiplier(maxPowerUp, maxPowerUp > 0 ? Random() : 0);
    BroadcastPayloadExplosion(
        MakePayloadExplosion(*properties, m_WeaponName.c_str(), m_eDetonationKind, multiplier, position, direction));
}

void PayloadLogicEntity::Expire()
{
    ZefPtr<PayloadLogicEntity> self(this);
    if (m_bDeleted)
        return;
    m_tTimeOfExpiration = -1;
    RemoveWeaponTask(GetTaskId());
}

void PayloadLogicEntity::OnFirePressed()
{
    const PayloadWeaponPropertiesContainer* properties = Properties();
    if (properties != nullptr && properties->GetDetonatesOnFirePress()) {
        const uint32_t now = WeaponNow();
        Detonate(GetPosition(now), GetVelocity(now), kZero);
    }
}

void PayloadLogicEntity::OnDelete()
{
    if (m_bDeleted)
        return;
    m_bDeleted = true;
    m_FirePressedInterest.Reset();
    (void)ZNSetDataInt("Payload.Deleted.Id", static_cast<int32_t>(GetTaskId()));
    (void)ZNSetDataVector("Payload.Deleted.LastPosition", m_vInitialPosition);
    PostWeaponInt(gPayloadDeleted, static_cast<int32_t>(GetTaskId()));
}

/*
 * Holds a payload at a slow, steady sink until a kill message lets it fall. HandleMessage only
 * notes the release; Update applies it on a later tick by changing the base class's acceleration
 * and velocity, then lets the base move the payload. The static live count links the bombs of a
 * run, so that the last clean-up announces the end of the cinematic.
 */
#include "code/brantle/weapons/ParachutePayloadLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/weapons/WeaponLogicHelpers.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponShot.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/math/ZefDetMath.h"

ZEF_IMPLEMENT_CLASS(ParachutePayloadLogicEntity, PayloadLogicEntity)

int32_t ParachutePayloadLogicEntity::sLiveCount = 0;

namespace {
MessageNameHandle gCinematicEnd("EFMV.End", MessageNameHandle::kStatic);
} // namespace

ZefResult ParachutePayloadLogicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(PayloadLogicEntity::HandleMessage(message)))
            return E_FAIL;
        (void)ZNRegisterInterest(this, "Parachute.Kill", &m_KillInterest); // without it the chute never opens
        Start();
        // Set after Start, so that these values are the ones the flight begins with.
        m_vAcceleration = XVector3{0.0f, 0.0f, 0.0f};
        m_vInitialVelocity = XVector3{0.0f, -kHangingSpeed, 0.0f};
        ++sLiveCount;
        m_bCounted = true;
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        m_KillInterest.Reset();
        // The flag pairs each decrement with one increment, so a clean-up after a failed
        // initialise leaves the count alone. With three bombs alive the count goes 2, 1, 0 and the
        // message is posted once.
        if (m_bCounted) {
            m_bCounted = false;
            if (--sLiveCount == 0)
                PostWeaponMessage(gCinematicEnd);
        }
    } else if (ZNIsInterestMessage(message, m_KillInterest)) {
        m_tReleaseTime = WeaponNow();
        m_bReleasePending = true;
        return S_OK;
    }
    return PayloadLogicEntity::HandleMessage(message);
}

int32_t ParachutePayloadLogicEntity::Update(uint32_t timeMs)
{
    // The base update is skipped, but the task keeps asking for ticks.
    if (IsWeaponGameOver())
        return kStep;
    // Strictly later: a kill noted at 5000 has no effect on an update at 5000, only on the next
    // one after it.
    if (m_bReleasePending && m_tReleaseTime < timeMs) {
        m_vAcceleration =
            XVector3{0.0f, WeaponDataFloat("Gravity", 0.0f) * WeaponDataFloat("Low.Gravity.Multiplier", 1.0f), 0.0f};
        const PayloadWeaponPropertiesContainer* properties = Properties();
        if (properties != nullptr && properties->GetIsAffectedByWind()) {
            const float speed = WeaponDataFloat("Wind.Speed", 0.0f);
            int32_t mode = 0;
            (void)ZNGetDataInt("Wind.Mode", &mode); // no value: mode 0
            float sine = 0.0f, cosine = 1.0f;
            ZefDetSinCos(WeaponDataFloat("Wind.Direction", 0.0f), sine, cosine);
            const XVector3 wind{cosine, 0.0f, sine};
            // Mode 0 adds the wind speed itself, mode 1 its square: 0.5 gives 0.5 or 0.25. Another
            // mode adds no wind.
            if (mode == 0)
                m_vAcceleration += wind * speed;
            else if (mode == 1)
                m_vAcceleration += wind * (speed * speed);
        }
        m_bReleasePending = false;
        m_bReleased = true;
        // A bomb still at its hanging speed goes from -0.01 to -0.015 units per ms.
        m_vInitialVelocity.y *= 1.5f;
    }
    return PayloadLogicEntity::Update(timeMs);
}

void ParachutePayloadLogicEntity::SetupCinematicCamera(const XVector3& position, const XVector3& target)
{
    XVector3 toward = target - position;
    const float distance = toward.Length();
    // A target at the payload's own position gives no direction; +z stands in and the division by
    // zero is avoided.
    toward = distance > 0.00001f ? toward * (1.0f / distance) : XVector3{0.0f, 0.0f, 1.0f};
    // 200 units back from the target and 50 to the side: from the origin, looking along +z, this
    // gives (-50, 0, -200). The side step shrinks as the view steepens and is zero straight down.
    m_vCameraPosition = position - toward * 200.0f + XVector3{-toward.z, 0.0f, toward.x} * 50.0f;
    // Watched from there; a headless match has no camera to start.
    GetWeaponWorld().StartSimpleCamera("SuperAirstrikeCamera", GetTaskId());
}

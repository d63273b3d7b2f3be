#include "code/brantle/weapons/FloodWeaponLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/weapons/BaseWeaponContainer.h"
#include "code/brantle/weapons/WeaponLogicHelpers.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponProperties.h"
#include "code/brantle/weapons/WeaponShot.h"
#include "engine/runtime/log/ZefLog.h"

ZEF_IMPLEMENT_CLASS(FloodWeaponLogicEntity, BaseWeaponLogicEntity)

namespace {

// A time after another that stops at the clock's end rather than wrap to before it.
uint32_t FloodLaterTime(uint32_t time, uint32_t delay)
{
    return delay < 0xFFFFFFFFu - time ? time + delay : 0xFFFFFFFFu;
}

uint32_t FloodLaunchDelayMs()
{
    ZefPtr<XDataResource> resource;
    if (!BindWeaponProperties("kWeaponFlood", &resource)) // logged there
        return 0;
    const BaseWeaponContainer* weapon = GetWeaponProperties<BaseWeaponContainer>(resource);
    return weapon != nullptr ? weapon->GetLaunchDelay() : 0u;
}

} // namespace

void FloodWeaponLogicEntity::Initialise()
{
    BaseWeaponLogicEntity::Initialise();
    m_Flood = ZefPtr<FloodLogicEntity>(static_cast<FloodLogicEntity*>(FloodLogicEntity::sClass.CreateInstance()));
    if (m_Flood)
        m_Flood->SetDrivenByOwner(true); // the weapon times the steps itself
    if (!m_Flood || ZNAddChildEntity(this, m_Flood.Get()) == kNoTask) {
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
            << "FloodWeaponLogicEntity: the flood could not be added; the shot raises no water\n";
        m_Flood.Reset();
    }
    WriteRetreatTime(0); // the flood leaves no retreat time
}

void FloodWeaponLogicEntity::CleanUp()
{
    // A shot closed by the weapon itself (phase 4) is not closed a second time on the way out.
    const bool closed = GetFireState() == kPhaseDone;
    if (closed)
        SetFireState(kPhaseIdle);
    BaseWeaponLogicEntity::CleanUp();
    if (closed)
        SetFireState(kPhaseDone);
}

void FloodWeaponLogicEntity::Fire()
{
    switch (GetFireState()) {
    case kPhaseIdle: {
        DisableGribForFiring(true);
        const uint32_t now = WeaponNow();
        m_RainStart = FloodLaterTime(now, FloodLaunchDelayMs());
        // A missing or negative duration counts as 0 ms: the phases then follow on consecutive updates.
        m_RainEnd = FloodLaterTime(m_RainStart, WeaponDataMs("Flood.RainDuration", 0));
        m_FloodEnd = FloodLaterTime(m_RainEnd, WeaponDataMs("Flood.FloodDuration", 0));
        PostWeaponMessage(WeaponMsg::PlayFireAnim);
        BaseWeaponLogicEntity::Fire();
        SetFireState(kPhaseWaitingForRain);
        break;
    }
    case kPhaseRisen:
        SetFireState(kPhaseDone);
        CompleteWeaponShot();
        break;
    default:
        break;
    }
}

int32_t FloodWeaponLogicEntity::Update(uint32_t timeMs)
{
    if (IsWeaponGameOver())
        return 20;
    int32_t phase = GetFireState();
    if (phase == kPhaseWaitingForRain) {
        if (timeMs > m_RainStart) {
            SetFireState(kPhaseRaining);
            if (m_Flood)
                m_Flood->StartRain();
        }
        return 20;
    }
    if (phase == kPhaseRaining && timeMs > m_RainEnd) {
        SetFireState(phase = kPhaseRisen);
        if (m_Flood) {
            m_Flood->DoFlood();
            m_Flood->StopRain();
        }
    }
    if ((phase == kPhaseRaining || phase == kPhaseRisen) && timeMs > m_FloodEnd) {
        SetFireState(kPhaseDone);
        CompleteWeaponShot();
    }
    return 20;
}

#include "code/brantle/weapons/SurrenderLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponShot.h"

ZEF_IMPLEMENT_CLASS(SurrenderLogicEntity, BaseWeaponLogicEntity)

void SurrenderLogicEntity::Initialise()
{
    BaseWeaponLogicEntity::Initialise();
    (void)ZNSetDataInt("RetreatTime", 0); // without the value there is no retreat clock to shorten
    m_Activity.Reset();
    m_StartTime = 0;
}

void SurrenderLogicEntity::CleanUp()
{
    m_Activity.Reset();
    BaseWeaponLogicEntity::CleanUp();
}

void SurrenderLogicEntity::Fire()
{
    if (m_bSurrendered)
        return;
    m_bSurrendered = true;
    NoteShotBegan();
    PostWeaponMessage(WeaponMsg::DecrementInventory);
    PostWeaponMessage(WeaponMsg::PlayFireAnim);
    m_StartTime = WeaponNow();
    // Held open through the pause, so the turn does not end for want of activity.
    if (ZefFailed(ZNRegisterActiveObject("Surrender Started", "SurrenderLogicEntity", 127, &m_Activity)))
        m_Activity.Reset(); // no registry: nothing to hold open
    SetFired(false);
    DisableGribForFiring(true);
}

int32_t SurrenderLogicEntity::Update(uint32_t timeMs)
{
    if (IsWeaponGameOver()) {
        // Nobody gives up a finished game, and the pause holds nothing open any more.
        m_Activity.Reset();
        return 20;
    }
    // The pause is measured as floats, as the clock display does.
    if (m_bSurrendered && !m_bTeamGaveUp && float(m_StartTime) + float(kPauseMs) < float(timeMs)) {
        m_bTeamGaveUp = true; // once, even where no manager deletes the weapon after the closing
        PostWeaponMessage(WeaponMsg::TeamSurrender);
        m_Activity.Reset();
        CompleteWeaponShot();
    }
    return 20;
}

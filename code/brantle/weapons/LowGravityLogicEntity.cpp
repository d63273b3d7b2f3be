#include "code/brantle/weapons/LowGravityLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponShot.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/tasks/TaskMessage.h"

ZEF_IMPLEMENT_CLASS(LowGravityLogicEntity, LogicEntity)

ZefResult LowGravityLogicEntity::HandleMessage(TaskMessage* message)
{
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(LogicEntity::HandleMessage(message)))
            return E_FAIL;
        (void)ZNRegisterInterest(this, "Weapon.Delete", &m_DeleteInterest);   // without it the manager removes it
        (void)ZNRegisterInterest(this, "Input.FirePressed", &m_FireInterest); // without it there is nothing to fire
        return S_OK;
    }
    if (message->GetId() == kMsgCleanUp) {
        m_DeleteInterest.Reset();
        m_FireInterest.Reset();
    } else if (ZNIsInterestMessage(message, m_DeleteInterest)) {
        (void)RemoveTask(); // without a task manager there is nothing to remove
    } else if (ZNIsInterestMessage(message, m_FireInterest)) {
        Fire();
    }
    return LogicEntity::HandleMessage(message);
}

void LowGravityLogicEntity::Fire()
{
    if (m_bFired)
        return;
    m_bFired = true;
    float factor = 1.0f;
    (void)ZNGetDataFloat("Low.Gravity.OnValue", &factor);   // no value: gravity stays as it is
    (void)ZNSetDataFloat("Low.Gravity.Multiplier", factor); // no value: nothing reads a factor
    PostWeaponMessage(WeaponMsg::WeaponDelete);
    // The owner is the active Grib; without one there is nowhere to show the effect.
    if (const GribDataContainer* grib = ReadActiveGribRecord())
        GetWeaponWorld().CreateEffect("ZNP_LowGravCrate", grib->GetPosition(), 0.0f);
    (void)RemoveTask(); // without a task manager there is nothing to remove
}

#pragma once
// AlienAbductionLauncherLogicEntity: the alien abduction as the weapon manager creates it. It shows
// the targeting cursor (Gribs may be targeted); a fire press with a target chosen, outside the
// shoulder camera, holds the Grib, starts the abduction under the rules (it outlives the weapon),
// takes one item and closes the shot. Main thread only.
#include "code/brantle/weapons/WeaponEntityClasses.h"
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"

#include <cstdint>

class AlienAbductionLauncherLogicEntity : public LogicEntity
{
    ZEF_DECLARE_CLASS(AlienAbductionLauncherLogicEntity, LogicEntity, ZN_CLASS_GUID_ALIEN_ABDUCTION)
public:
    int32_t Update(uint32_t) override { return kTaskNoMoreUpdates; }
    ZefResult HandleMessage(TaskMessage* message) override;

private:
    // True, announcing the choice, when a target is set and the shoulder camera is not current.
    bool TargetChosen();
    void Launch();

    MessageInterestHolder m_FireInterest;
};

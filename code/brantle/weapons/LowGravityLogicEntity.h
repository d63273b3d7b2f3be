#pragma once
// LowGravityLogicEntity: the low-gravity switch. The first fire press makes the match's gravity
// factor "Low.Gravity.Multiplier" the value of "Low.Gravity.OnValue" (1.0 without it), deletes
// the weapon, shows the low-gravity effect at the active Grib (its owner) and removes itself;
// later presses do nothing. Main thread only.
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"

#define ZN_CLASS_GUID_LOW_GRAVITY "{5C0E7A21-93B4-4D68-A1F2-7E9B3C6D4A05}"

class LowGravityLogicEntity : public LogicEntity
{
    ZEF_DECLARE_CLASS(LowGravityLogicEntity, LogicEntity, ZN_CLASS_GUID_LOW_GRAVITY)
public:
    ZefResult HandleMessage(TaskMessage* message) override;
    bool IsFired() const { return m_bFired; }

private:
    void Fire();

    MessageInterestHolder m_DeleteInterest;
    MessageInterestHolder m_FireInterest;
    bool m_bFired = false;
};

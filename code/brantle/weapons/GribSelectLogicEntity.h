#pragma once
// GribSelectLogicEntity: the Grib select utility. Each press of the Grib-select key hands the turn
// to the team's next Grib; the first press takes the utility from the inventory. Moving the Grib
// or pressing fire puts the utility away. While a Grib of the team is dying or drowning the key
// does nothing, and with the blimp camera in control it selects nobody (the first press still
// charges). At most one instance is current. Main thread only.
#include "code/brantle/weapons/WeaponEntityClasses.h"
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"

class GribSelectLogicEntity : public LogicEntity
{
    ZEF_DECLARE_CLASS(GribSelectLogicEntity, LogicEntity, ZN_CLASS_GUID_CHANGE_GRIB)
public:
    // The CameraKind of the blimp camera.
    static constexpr int32_t kBlimpCameraKind = 3;

    GribSelectLogicEntity();
    ~GribSelectLogicEntity() override;

    ZefResult HandleMessage(TaskMessage* message) override;

    // Asks the weapon manager to put the utility away.
    void RequestDelete();
    // False while no team is current or a Grib of the current team is dying or drowning.
    bool CanSelect() const;
    bool IsCharged() const { return m_bCharged; }

    // The current instance, or null.
    static GribSelectLogicEntity* GetCurrent();

private:
    MessageInterestHolder m_SomeInputInterest;
    MessageInterestHolder m_SelectInterest;
    MessageInterestHolder m_FireInterest;
    bool m_bCharged = false;
};

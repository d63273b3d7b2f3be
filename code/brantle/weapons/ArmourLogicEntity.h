#pragma once
// ArmourLogicEntity: armour worn by one Grib. Its creator gives it the Grib (SetGrib) and switches
// it on (Activate), which marks the Grib's record "Armoured"; during each of that Grib's turns it
// shows the armour icon (its graphic entity, made by class GUID as its child task). ApplyProtection
// is the damage reduction every damage path applies to an armoured Grib. Made through the object
// model by its class name. Main thread only.
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>

// The armour icon's class (graphics; registered by the graphics code under this GUID).
#define ZN_CLASS_GUID_ARMOUR_GRAPHIC "{8D2F41C7-3A96-4E05-B17C-E6049A5D2B83}"

class ZNGribLogicEntity;

class ArmourLogicEntity : public LogicEntity
{
    ZEF_DECLARE_CLASS(ArmourLogicEntity, LogicEntity, "{5F7B93A1-C8E2-4D64-A03F-1B9E75C2D4A8}")
public:
    // The damage kind that armour never reduces.
    static constexpr int32_t kUnprotectedDamageKind = 5;

    ZefResult HandleMessage(TaskMessage* message) override;

    // The operations after the task's own, in this order (results: 0 done, 1 not its Grib's turn).
    virtual int32_t Activate();
    virtual void SetGrib(ZNGribLogicEntity* grib);
    virtual int32_t OnTurnStarted();
    virtual int32_t OnTurnEnded();

    // Reduces the damage by "Armour.ProtectionPercentage" percent (never below 0), except for
    // damage of kUnprotectedDamageKind.
    static void ApplyProtection(int32_t kind, int32_t* damage);

    // Puts armour on the Grib of the slot (a collected armour crate): made, given the Grib, added
    // as a world object and switched on. Null for a slot without a Grib, for a Grib that wears
    // armour already ("Armoured"), or when there is no room for it.
    static ArmourLogicEntity* FitToGrib(int32_t slot);

    ZNGribLogicEntity* GetGrib() const { return m_Grib.Get(); }
    BaseTask* GetGraphic() const { return m_Graphic.Get(); }

private:
    bool IsItsGribsTurn() const;

    ZefPtr<BaseTask> m_Graphic;
    ZefPtr<ZNGribLogicEntity> m_Grib;
    MessageInterestHolder m_TurnStartedInterest;
    MessageInterestHolder m_EndTurnInterest;
};

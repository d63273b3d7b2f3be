#pragma once
// PowerbarMeterEntity: the HUD panel whose bar fills upwards while the player charges a powered
// shot, from the weapon's "Weapon.PoweringUpStart" until the payload leaves or the weapon goes,
// with a charge sound over that time. The charge is read from the shot power the weapon publishes;
// the bar knows no weapon itself.
#include "code/brantle/hud/HudBarPicture.h"
#include "code/brantle/hud/HudPanelPriority.h"
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/TaskId.h"

class PowerbarMeterEntity : public Entity
{
    ZEF_DECLARE_CLASS(PowerbarMeterEntity, Entity, "{c81e4b27-5d90-4a36-b1f8-2e6d07a9c4b5}")
public:
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    const HudPanelPriority& GetPanel() const { return m_Panel; }
    bool IsPowering() const { return m_Powering; }
    TaskId GetPoweredWeapon() const { return m_Weapon; }
    float GetFraction() const { return m_Fraction; }
    const HudBarPicture& GetMeter() const { return m_Meter; }
    const HudBarPicture& GetBase() const { return m_Base; }
    // The charge sound for the weapon being charged: the bow creaks, the homing missile and every
    // other powered weapon hum up.
    static const char* ChargeSoundFor(int32_t weapon);
    bool HasChargeSound() const { return m_Sound != 0; }

private:
    void Initialise();
    void StartChargeSound();
    void StopChargeSound();

    HudPanelPriority m_Panel;
    HudBarPicture m_Meter, m_Base;
    MessageInterestHolder m_PoweringUp, m_Launch, m_LogicStart, m_LogicEnd, m_Delete;
    TaskId m_Weapon = kNoTask;
    bool m_Powering = false;
    float m_Fraction = 0.0f;
    uint32_t m_LastUpdate = 0;
    uint32_t m_Sound = 0; // the charge sound's handle, 0 for none
};

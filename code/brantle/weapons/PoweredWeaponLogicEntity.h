#pragma once
// PoweredWeaponLogicEntity: the power bar of a powered payload weapon. Holding the fire key
// charges the shot linearly from 0.0 at the press to 1.0 after "Tweaks.MaxPowerUpTime" ms; the
// power is published every 20 ms tick in "ShotPower" (for the HUD and the launch), and the
// payload weapon is asked to launch ("Weapon.LaunchPayload") once per charge: on release, with
// the power of the last tick, or at the first tick that reaches full power. The charge stops the
// turn clock whatever the weapon's end-turn setting. A child of the payload weapon; it ends when
// the weapon starts its shot. Main thread only.
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"

#include <cstdint>

class PoweredWeaponLogicEntity : public LogicEntity
{
    ZEF_DECLARE_CLASS(PoweredWeaponLogicEntity, LogicEntity, "{E895966F-C043-46CF-89DB-80D2B473C5E9}")
public:
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // The charge at task-manager time t: 0 before the press, 1 past the maximum. A maximum of 0
    // or less is taken as 1 ms, so the first tick fires at full power.
    float GetPowerFraction(uint32_t t) const;
    bool IsCharging() const { return m_bCharging; }

    // Whether the live payload weapon accepts a press; the payload weapon installs its test (no
    // test: every press is refused).
    using ClearToFireTest = bool (*)();
    static void SetClearToFireTest(ClearToFireTest test);

private:
    void Initialize();
    void Cleanup();
    bool OnPressed();
    bool OnReleased();

    MessageInterestHolder m_FireReleasedInterest;
    MessageInterestHolder m_FirePressedInterest;
    uint32_t m_ChargeStart = 0;
    int32_t m_LoggedTenths = 0;
    bool m_bCharging = false;
};

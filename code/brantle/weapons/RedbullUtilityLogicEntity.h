#pragma once
// RedbullUtilityLogicEntity: the flight drink. Fired, the active Grib drinks (the Grib is held
// still for the weapon's post-launch delay); then it is cured of poison, healed back to its
// starting energy when below it, and grows wings for the rest of the turn: each jump key pressed
// while it is in free flight is a wing flap. A flap inside the flap window throws the Grib
// straight up at "Weapon.Redbull.FlapVelocity" and keeps the rhythm; a flap after the window
// throws it up and restarts the wait; a press before the window opens only restarts the wait. At
// or above the sun's height a flap stops the Grib instead. The drink outlives its shot: the weapon
// manager keeps a drunk flight drink across a change of weapon. Main thread only.
#include "code/brantle/weapons/BaseWeaponLogicEntity.h"
#include "code/brantle/weapons/WeaponEntityClasses.h"

#include <cstdint>

class RedbullUtilityLogicEntity : public BaseWeaponLogicEntity, public WeaponFlightDrink
{
    ZEF_DECLARE_CLASS(RedbullUtilityLogicEntity, BaseWeaponLogicEntity, ZN_CLASS_GUID_FLIGHT_DRINK)
public:
    enum FlightState : int32_t
    {
        kNotDrunk = 0,
        kDrinking = 1,
        kWingedOnGround = 2,
        kWingedAirborne = 3,
    };
    // Bits of the Grib's Flags: it has wings; it has flapped.
    static constexpr uint32_t kWingedFlag = 0x40;
    static constexpr uint32_t kFlappedFlag = 0x01;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    void Fire() override;
    void FinishFiring() override;
    bool CanFire() override;

    // WeaponFlightDrink.
    bool IsDrunk() const override { return m_bDrunk; }

    int32_t GetFlightState() const { return m_FlightState; }
    uint32_t GetNextFlapTime() const { return m_NextFlapTime; }
    uint32_t GetLastFlapTime() const { return m_LastFlapTime; }

protected:
    void Initialise() override;
    void CleanUp() override;

private:
    void Flap();
    float FlapVelocity() const;
    uint32_t MinTime() const;
    uint32_t TimeLength() const;

    MessageInterestHolder m_JumpInterest;
    MessageInterestHolder m_JumpBackInterest;
    int32_t m_FlightState = kNotDrunk;
    uint32_t m_NextFlapTime = 0;
    uint32_t m_LastFlapTime = 0;
    ZefPtr<XDataResource> m_FlapVelocity;
    ZefPtr<XDataResource> m_MinTime;
    ZefPtr<XDataResource> m_TimeLength;
    bool m_bDrunk = false;
};

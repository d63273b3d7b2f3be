#pragma once
// FloodWeaponLogicEntity: the flood weapon. A fire press takes one item and holds the Grib while
// the flood runs its course: after the weapon's "LaunchDelay" the rain starts, "Flood.RainDuration"
// later the water rises once and the rain stops, and "Flood.FloodDuration" after that the shot
// closes (a fire press after the rise closes it at once). The visible work is its child
// FloodLogicEntity's. Fire state: 0 idle, 1 waiting for the rain, 2 raining, 3 after the rise,
// 4 done. Times are task-manager times, so the phases follow the 20 ms logic ticks; a time is
// passed when the update time is strictly greater. Nothing advances once the game is over.
#include "code/brantle/weapons/BaseWeaponLogicEntity.h"
#include "code/brantle/weapons/FloodLogicEntity.h"
#include "code/brantle/weapons/WeaponEntityClasses.h"

#include <cstdint>

class FloodWeaponLogicEntity : public BaseWeaponLogicEntity
{
    ZEF_DECLARE_CLASS(FloodWeaponLogicEntity, BaseWeaponLogicEntity, ZN_CLASS_GUID_FLOOD)
public:
    enum Phase : int32_t
    {
        kPhaseIdle = 0,
        kPhaseWaitingForRain = 1,
        kPhaseRaining = 2,
        kPhaseRisen = 3,
        kPhaseDone = 4,
    };

    int32_t Update(uint32_t timeMs) override;
    void Fire() override;

    uint32_t GetRainStart() const { return m_RainStart; }
    uint32_t GetRainEnd() const { return m_RainEnd; }
    uint32_t GetFloodEnd() const { return m_FloodEnd; }
    FloodLogicEntity* GetFlood() const { return m_Flood.Get(); }

protected:
    void Initialise() override;
    void CleanUp() override;

private:
    uint32_t m_RainStart = 0;
    uint32_t m_RainEnd = 0;
    uint32_t m_FloodEnd = 0;
    ZefPtr<FloodLogicEntity> m_Flood;
};

#pragma once
// SurrenderLogicEntity: the surrender. Fired, the utility is taken from the inventory, the Grib is
// held still and the turn clock stops; after a pause of 3.5 s (held open as an active object, so
// the turn does not end idle) the active team gives up the match ("Team.Surrender") and the shot
// closes with a retreat time of 0. Nothing is given up once the game is over. Main thread only.
#include "code/brantle/data/shared/ActiveObjectRegistration.h"
#include "code/brantle/weapons/BaseWeaponLogicEntity.h"
#include "code/brantle/weapons/WeaponEntityClasses.h"

#include <cstdint>

class SurrenderLogicEntity : public BaseWeaponLogicEntity
{
    ZEF_DECLARE_CLASS(SurrenderLogicEntity, BaseWeaponLogicEntity, ZN_CLASS_GUID_SURRENDER)
public:
    // The pause between the press and the surrender, in ms of task-manager time.
    static constexpr uint32_t kPauseMs = 3500;

    int32_t Update(uint32_t timeMs) override;
    void Fire() override;

    bool HasSurrendered() const { return m_bSurrendered; }
    bool IsHoldingTurn() const { return m_Activity.Get() != nullptr; }

protected:
    void Initialise() override;
    void CleanUp() override;

private:
    bool m_bSurrendered = false;
    bool m_bTeamGaveUp = false;
    ActiveObjectHandle m_Activity;
    uint32_t m_StartTime = 0;
};

#pragma once
// The opening and closing of every shot, shared by the base weapon, the payload weapon, the guns,
// the melee weapons and the special weapons, and the active Grib as the weapons see it.
//
// DisableGribForFiring holds the active Grib still ("Grib.WeaponDisableMovement" 1), stops the
// turn clock when asked ("Timer.EndTurn") and locks the weapon choice. CompleteWeaponShot
// releases the Grib, deletes the weapon entities, starts the retreat clock and announces the
// shot ("Weapon.Delete", "Timer.StartRetreatTimer", "Weapon.Fired", in that order). Main thread
// only.
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/weapons/WeaponLogicHelpers.h"

#include <cstdint>

class GribDataContainer;

// A Grib's record opened for writing (null for a slot out of range); the change is committed, and
// the record's update hooks run, when the edit goes out of scope.
class WeaponGribEdit
{
public:
    explicit WeaponGribEdit(int32_t slot);
    ~WeaponGribEdit() { m_Edit.EndEdit(); }
    WeaponGribEdit(const WeaponGribEdit&) = delete;
    WeaponGribEdit& operator=(const WeaponGribEdit&) = delete;
    GribDataContainer* Get() const { return m_pGrib; }

private:
    GameDataWriteHandle m_Edit;
    GribDataContainer* m_pGrib;
};

void DisableGribForFiring(bool stopTurnClock);
void CompleteWeaponShot();

// The active Grib's slot ("ActiveGribIndex"), -1 when none or out of the slot range.
int32_t GetActiveGribSlot();
// The active Grib's record by "ActiveGribIndex" (no Grib manager needed), null without an active Grib.
const GribDataContainer* ReadActiveGribRecord();
// "RetreatTime" := the override when it is 0 or more, else "DefaultRetreatTime".
void WriteRetreatTime(int32_t retreatTimeOverride);
// True while the game is over ("FCS.GameOver" is 1).
bool IsWeaponGameOver();
// The weapons' aim limits, a right angle either way.
constexpr float kRightAngle = kHalfPi;
void WriteAimLimits(float minimum, float maximum);

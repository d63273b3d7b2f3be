/*
 * Opens and closes a shot through named game-data values and posted messages, and looks up the
 * active Grib for the weapons. DisableGribForFiring sets the same movement value that
 * CompleteWeaponShot clears, so a path that calls the first has to reach the second.
 */
#include "code/brantle/weapons/WeaponShot.h"

#include "code/brantle/data/access/ZNDataHandle.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/weapons/WeaponMessages.h"

void DisableGribForFiring(bool stopTurnClock)
{
    (void)ZNSetDataInt("Grib.WeaponDisableMovement", 1);
    if (stopTurnClock)
        PostWeaponMessage(WeaponMsg::EndTurn);
    PostWeaponMessage(WeaponMsg::DisableWeaponChange);
}

void CompleteWeaponShot()
{
    (void)ZNSetDataInt("Grib.WeaponDisableMovement", 0);
    PostWeaponMessage(WeaponMsg::WeaponDelete);
    PostWeaponMessage(WeaponMsg::StartRetreatTimer);
    PostWeaponMessage(WeaponMsg::Fired);
}

// The range test comes before the record is opened, so slot -1 gives a null Get(). m_Edit has to
// stay declared before m_pGrib, because this initializer passes its address.
WeaponGribEdit::WeaponGribEdit(int32_t slot)
    : m_pGrib(slot >= 0 && slot < kGribSlotCount ? ZNGetGribDataForWrite(slot, &m_Edit) : nullptr)
{
}

int32_t GetActiveGribSlot()
{
    int32_t slot = -1;
    // Read by every weapon every tick: found by name once.
    static ZNDataHandle sActiveGrib("ActiveGribIndex");
    if (ZefFailed(sActiveGrib.GetInt(&slot)) || slot < 0 || slot >= kGribSlotCount)
        return -1;
    return slot;
}

const GribDataContainer* ReadActiveGribRecord()
{
    const int32_t slot = GetActiveGribSlot();
    return slot < 0 ? nullptr : ZNGetGribData(slot);
}

void WriteRetreatTime(int32_t retreatTimeOverride)
{
    // An override of 0 is a real time and is written as it is; -1 selects the default.
    int32_t time = retreatTimeOverride;
    if (time < 0) {
        time = 0;
        (void)ZNGetDataInt("DefaultRetreatTime", &time);
    }
    (void)ZNSetDataInt("RetreatTime", time);
}

bool IsWeaponGameOver()
{
    int32_t over = 0;
    static ZNDataHandle sGameOver("FCS.GameOver");
    return ZefSucceeded(sGameOver.GetInt(&over)) && over == 1;
}

void WriteAimLimits(float minimum, float maximum)
{
    (void)ZNSetDataFloat("Weapon.MinAimAngle", minimum);
    (void)ZNSetDataFloat("Weapon.MaxAimAngle", maximum);
}

/*
 * Charges one use of an item in two passes: the first only reads the three inventories and picks
 * which one pays, the second opens just that one for writing. The Grib's record leads to its team
 * and the team's record to its alliance, so both must exist before any inventory is looked up.
 * Ending without a write is normal when the item is unlimited or absent.
 */
#include "code/brantle/rules/ZNDecrementInventory.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/weapons/WeaponInventory.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/log/ZefLog.h"

ZefResult ZNDecrementInventory(uint32_t id, int32_t grib)
{
    // The lookup writes the real index back into the parameter, so everything below works on an
    // actual slot.
    if (grib == kActiveGribSlot && ZefFailed(ZNGetDataInt("ActiveGribIndex", &grib))) {
        ZefReportError("ZNDecrementInventory - no value 'ActiveGribIndex'\r\n");
        return E_FAIL;
    }
    const GribDataContainer* g = ZNGetGribData(grib);
    const TeamDataContainer* t = g != nullptr ? ZNGetTeamData(g->m_TeamIndex) : nullptr;
    if (t == nullptr) {
        ZefReportErrorF("ZNDecrementInventory - no Grib or team record for Grib %d\r\n", int(grib));
        return E_FAIL;
    }
    const int32_t team = g->m_TeamIndex;
    const int32_t alliance = t->m_AlliedGroup;

    // In the order one is taken from them.
    const WeaponInventory* const held[] = {ZNGetAllianceInventory(alliance), ZNGetTeamInventory(team),
                                           ZNGetGribInventory(grib)};
    int first = -1;
    // The loop does not stop at the first count, because a later unlimited holding still cancels
    // the charge. With alliance 2, team 0 and Grib 255, first becomes 0, then the third pass
    // returns with the alliance's 2 untouched.
    for (int i = 0; i < 3; ++i) {
        const uint8_t amount = held[i] != nullptr ? held[i]->GetAmount(id) : 0;
        if (amount == WeaponInventory::kUnlimited)
            return S_OK;
        if (amount != 0 && first == -1)
            first = i;
    }
    if (first == -1) {
        const char* name = ZnWeaponName(id);
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
            << "Decrementing weapon count, but there are no weapons in the     inventory! ("
            << (name != nullptr ? name : "?") << ")\r\n";
        return S_FALSE;
    }
    GameDataWriteHandle handle;
    WeaponInventory* taken = first == 0   ? ZNGetAllianceInventoryForWrite(alliance, &handle)
                             : first == 1 ? ZNGetTeamInventoryForWrite(team, &handle)
                                          : ZNGetGribInventoryForWrite(grib, &handle);
    if (taken != nullptr)
        taken->TakeOne(id);
    handle.EndEdit();
    return S_OK;
}

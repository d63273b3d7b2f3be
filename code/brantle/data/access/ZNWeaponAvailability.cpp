/*
 * Answers how many of a weapon can be used by passing a series of gates, then adding up three
 * inventories. The Grib's record leads to its team, and the team's to the allied group, so the
 * lookups must run in this order. A lookup or gate that fails ends the count at 0.
 */
#include "code/brantle/data/access/ZNWeaponAvailability.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/weapons/WeaponDelays.h"
#include "code/brantle/data/weapons/WeaponInventory.h"
#include "engine/runtime/base/ZefReportError.h"

namespace {

const WeaponDelays* TeamDelays(uint32_t team)
{
    char name[32];
    ZNFormatString(name, sizeof(name), "Inventory%u.WeaponDelays", unsigned(team));
    XContainer* record = nullptr;
    // The class is checked before the static_cast below, which checks nothing itself.
    if (ZefFailed(ZNGetDataContainer(name, &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&WeaponDelays::sClass)) {
        ZefReportErrorF("ZNGetAvailableWeaponCount - no delays record '%s'\r\n", name);
        return nullptr;
    }
    return static_cast<const WeaponDelays*>(record);
}

// A missing inventory counts as holding none, so the other two can still supply the weapon.
uint8_t AmountOf(const WeaponInventory* inventory, uint32_t id)
{
    return inventory != nullptr ? inventory->GetAmount(id) : 0;
}

} // namespace

int32_t ZNGetAvailableWeaponCount(int32_t grib, uint32_t id)
{
    if (grib == kActiveGrib && ZefFailed(ZNGetDataInt("ActiveGribIndex", &grib))) {
        ZefReportError("ZNGetAvailableWeaponCount - no value 'ActiveGribIndex'\r\n");
        return 0;
    }
    const GribDataContainer* g = ZNGetGribData(grib);
    if (g == nullptr)
        return 0;
    const TeamDataContainer* t = ZNGetTeamData(g->m_TeamIndex);
    if (t == nullptr)
        return 0;
    // A Grib without a current weapon leaves id undefined, and such an id must not reach the delay
    // and inventory lookups.
    if (id == kWeaponUndefined) {
        id = g->m_WeaponIndex;
        if (id == kWeaponUndefined)
            return 0;
    }
    const WeaponDelays* delays = TeamDelays(g->m_TeamIndex);
    if (delays == nullptr || delays->GetDelay(id) != 0)
        return 0;
    if (g->IsWeaponAllowed(id) == 0)
        return 0;

    // Amounts are unsigned bytes: 255 is unlimited, every other value a count.
    const uint8_t amounts[] = {AmountOf(ZNGetGribInventory(grib), id), AmountOf(ZNGetTeamInventory(g->m_TeamIndex), id),
                               AmountOf(ZNGetAllianceInventory(t->m_AlliedGroup), id)};
    int32_t sum = 0;
    for (uint8_t amount : amounts) {
        // One unlimited inventory decides the result; adding its 255 would give a false count.
        // Amounts 3, 2 and 0 give 5, and the largest finite sum is 3 * 254 = 762.
        if (amount == WeaponInventory::kUnlimited)
            return kUnlimitedCount;
        sum += amount;
    }
    return sum;
}

int32_t ZNGetActiveWeaponCount()
{
    return ZNGetAvailableWeaponCount(kActiveGrib, kWeaponUndefined);
}

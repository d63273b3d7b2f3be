/*
 * Finds a weapon's data resource by name for the caller's holder.
 */
#include "code/brantle/weapons/WeaponProperties.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "engine/runtime/base/ZefReportError.h"

bool BindWeaponProperties(const char* weaponName, ZefPtr<XDataResource>* resource)
{
    // Emptied first, so a null name cannot leave the previous weapon's record bound.
    resource->Reset();
    if (weaponName == nullptr || ZefFailed(ZNGetDataResource(weaponName, resource))) {
        ZefReportErrorF("Weapon: no property record '%s'\n", weaponName != nullptr ? weaponName : "(none)");
        return false;
    }
    return true;
}

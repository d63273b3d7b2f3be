/*
 * Supplies the implementing side of the gun record from the header's field list.
 */
#include "code/brantle/data/weapons/GunWeaponPropertiesContainer.h"

ZN_IMPLEMENT_RECORD(GunWeaponPropertiesContainer, BaseWeaponContainer, "{B1C91672-83E3-4853-9607-3E1DABAEDA6C}",
                    ZN_GUN_WEAPON_PROPERTIES_CONTAINER_FIELDS)

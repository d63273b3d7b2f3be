/*
 * Expands the header's value and field lists into the definitions that back MeleeWeaponEnum and
 * the melee record.
 */
#include "code/brantle/data/weapons/MeleeWeaponPropertiesContainer.h"

ZN_IMPLEMENT_RECORD_ENUM(MeleeWeaponEnum, ZN_MELEE_WEAPON_ENUM_VALUES)
ZN_IMPLEMENT_RECORD(MeleeWeaponPropertiesContainer, BaseWeaponContainer, "{BBABF22F-C648-4F73-BA2B-01888EEF90ED}",
                    ZN_MELEE_WEAPON_PROPERTIES_CONTAINER_FIELDS)

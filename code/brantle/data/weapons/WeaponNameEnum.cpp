/*
 * Implements the enum from its name list and looks up names by id.
 */
#include "code/brantle/data/weapons/WeaponNameEnum.h"

ZN_IMPLEMENT_RECORD_ENUM(WeaponNameEnum, ZN_WEAPON_NAMES)

const char* ZnWeaponName(uint32_t id)
{
    return id < kWeaponTerminal + 1 ? ZnEnumInfo<WeaponNameEnum>().Names[id] : nullptr;
}

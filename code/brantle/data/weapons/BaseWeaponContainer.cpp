/*
 * Implements the weapon kinds and the base record, whose Read has the enumeration fields checked
 * for range.
 */
#include "code/brantle/data/weapons/BaseWeaponContainer.h"

ZN_IMPLEMENT_RECORD_ENUM(WeaponTypeEnum, ZN_WEAPON_TYPE_ENUM_VALUES)
ZN_IMPLEMENT_RECORD(BaseWeaponContainer, XContainer, ZN_BASE_WEAPON_CONTAINER_FIELDS)

ZefResult BaseWeaponContainer::Read(XObjectInputStream* stream)
{
    return ZnReadCheckedRecord(this, stream, &ZnCheckEnumFields);
}

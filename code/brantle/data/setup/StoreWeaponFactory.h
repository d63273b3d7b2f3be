#pragma once
// StoreWeaponFactory: a stored custom weapon, its projectile part and optional cluster part;
// WeaponFactoryCollective: a list of them (the save game's "DATA.Weapons" and
// "DATA.LockedWeapons").
#include "code/brantle/data/records/GameRecord.h"
#include "code/brantle/data/setup/WeaponFactoryContainer.h"

#define ZN_STORE_WEAPON_FACTORY_FIELDS(FIELD, ARRAY)                                                                   \
    FIELD(0, StockWeapon, bool, false, false)                                                                          \
    FIELD(1, Weapon, ZnRecordRef<WeaponFactoryContainer>, nullptr, nullptr)                                            \
    FIELD(2, Cluster, ZnRecordRef<WeaponFactoryContainer>, nullptr, nullptr)

class StoreWeaponFactory : public XContainer
{
    ZN_DECLARE_RECORD(StoreWeaponFactory, XContainer, "{E32F2CB5-133A-4F1C-B64A-81B897302E82}",
                      ZN_STORE_WEAPON_FACTORY_FIELDS)
};

#define ZN_WEAPON_FACTORY_COLLECTIVE_FIELDS(FIELD, ARRAY) ARRAY(0, Weapons, StoreWeaponFactory*)

class WeaponFactoryCollective : public XContainer
{
    ZN_DECLARE_RECORD(WeaponFactoryCollective, XContainer, "{29974AB2-2EF8-4E3D-B798-F58D3F3607FF}",
                      ZN_WEAPON_FACTORY_COLLECTIVE_FIELDS)
};

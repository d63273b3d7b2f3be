/*
 * Implements the stored custom weapon and its list from their field lists.
 */
#include "code/brantle/data/setup/StoreWeaponFactory.h"

ZN_IMPLEMENT_RECORD(StoreWeaponFactory, XContainer, ZN_STORE_WEAPON_FACTORY_FIELDS)
ZN_IMPLEMENT_RECORD(WeaponFactoryCollective, XContainer, ZN_WEAPON_FACTORY_COLLECTIVE_FIELDS)

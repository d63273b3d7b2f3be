#include "code/brantle/data/setup/StoreWeaponFactory.h"

ZN_IMPLEMENT_RECORD(StoreWeaponFactory, XContainer, "{E32F2CB5-133A-4F1C-B64A-81B897302E82}",
                    ZN_STORE_WEAPON_FACTORY_FIELDS)
ZN_IMPLEMENT_RECORD(WeaponFactoryCollective, XContainer, "{29974AB2-2EF8-4E3D-B798-F58D3F3607FF}",
                    ZN_WEAPON_FACTORY_COLLECTIVE_FIELDS)

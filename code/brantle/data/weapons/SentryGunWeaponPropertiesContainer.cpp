#include "code/brantle/data/weapons/SentryGunWeaponPropertiesContainer.h"

ZN_IMPLEMENT_RECORD(SentryGunWeaponPropertiesContainer, BaseWeaponContainer, "{41E05B6E-205C-463E-8AF0-9D011C3EEF70}",
                    ZN_SENTRY_GUN_WEAPON_PROPERTIES_CONTAINER_FIELDS)

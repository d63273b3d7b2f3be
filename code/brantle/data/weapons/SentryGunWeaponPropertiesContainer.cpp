/*
 * Turns the sentry gun field list into the definitions behind the record its header declares.
 */
#include "code/brantle/data/weapons/SentryGunWeaponPropertiesContainer.h"

ZN_IMPLEMENT_RECORD(SentryGunWeaponPropertiesContainer, BaseWeaponContainer,
                    ZN_SENTRY_GUN_WEAPON_PROPERTIES_CONTAINER_FIELDS)

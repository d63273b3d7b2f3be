/*
 * Expands the one-row starburst field list into the definitions for its record.
 */
#include "code/brantle/data/weapons/StarburstPayloadWeaponPropertiesContainer.h"

ZN_IMPLEMENT_RECORD(StarburstPayloadWeaponPropertiesContainer, FlyingPayloadWeaponPropertiesContainer,
                    ZN_STARBURST_PAYLOAD_WEAPON_PROPERTIES_CONTAINER_FIELDS)

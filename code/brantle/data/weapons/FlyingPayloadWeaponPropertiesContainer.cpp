/*
 * Implements the flying payload record from the header's field list, with the same parent.
 */
#include "code/brantle/data/weapons/FlyingPayloadWeaponPropertiesContainer.h"

ZN_IMPLEMENT_RECORD(FlyingPayloadWeaponPropertiesContainer, JumpingPayloadWeaponPropertiesContainer,
                    ZN_FLYING_PAYLOAD_WEAPON_PROPERTIES_CONTAINER_FIELDS)

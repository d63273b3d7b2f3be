/*
 * Implements the jumping payload record, which is also the flying payload's parent.
 */
#include "code/brantle/data/weapons/JumpingPayloadWeaponPropertiesContainer.h"

ZN_IMPLEMENT_RECORD(JumpingPayloadWeaponPropertiesContainer, PayloadWeaponPropertiesContainer,
                    ZN_JUMPING_PAYLOAD_WEAPON_PROPERTIES_CONTAINER_FIELDS)

/*
 * Implements the homing payload record, a direct child of the plain payload record.
 */
#include "code/brantle/data/weapons/HomingPayloadWeaponPropertiesContainer.h"

ZN_IMPLEMENT_RECORD(HomingPayloadWeaponPropertiesContainer, PayloadWeaponPropertiesContainer,
                    ZN_HOMING_PAYLOAD_WEAPON_PROPERTIES_CONTAINER_FIELDS)

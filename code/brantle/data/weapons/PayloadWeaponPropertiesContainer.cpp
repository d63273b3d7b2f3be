/*
 * Supplies the definitions for the payload record and its two enums, from the same lists the
 * header declares them with.
 */
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"

// Both enums are defined ahead of the record, whose field list refers to their types and
// enumerators.
ZN_IMPLEMENT_RECORD_ENUM(DetonationTypeEnum, ZN_DETONATION_TYPE_ENUM_VALUES)
ZN_IMPLEMENT_RECORD_ENUM(GribCollideResponseEnum, ZN_GRIB_COLLIDE_RESPONSE_ENUM_VALUES)
ZN_IMPLEMENT_RECORD(PayloadWeaponPropertiesContainer, BaseWeaponContainer,
                    ZN_PAYLOAD_WEAPON_PROPERTIES_CONTAINER_FIELDS)

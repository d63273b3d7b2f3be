#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"

ZN_IMPLEMENT_RECORD_ENUM(DetonationTypeEnum, ZN_DETONATION_TYPE_ENUM_VALUES)
ZN_IMPLEMENT_RECORD_ENUM(GribCollideResponseEnum, ZN_GRIB_COLLIDE_RESPONSE_ENUM_VALUES)
ZN_IMPLEMENT_RECORD(PayloadWeaponPropertiesContainer, BaseWeaponContainer, "{8B9B8140-F5A8-4265-8ABA-B4E19A1D2203}",
                    ZN_PAYLOAD_WEAPON_PROPERTIES_CONTAINER_FIELDS)

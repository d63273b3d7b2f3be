#include "code/brantle/data/weapons/FlyingPayloadWeaponPropertiesContainer.h"

ZN_IMPLEMENT_RECORD(FlyingPayloadWeaponPropertiesContainer, JumpingPayloadWeaponPropertiesContainer,
                    "{B5EC9E74-8363-4AF9-B00B-7479D1249E67}", ZN_FLYING_PAYLOAD_WEAPON_PROPERTIES_CONTAINER_FIELDS)

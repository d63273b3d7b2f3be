#include "code/brantle/data/weapons/StarburstPayloadWeaponPropertiesContainer.h"

ZN_IMPLEMENT_RECORD(StarburstPayloadWeaponPropertiesContainer, FlyingPayloadWeaponPropertiesContainer,
                    "{52C0F2E6-3E62-4D35-9466-D646E24D88D2}", ZN_STARBURST_PAYLOAD_WEAPON_PROPERTIES_CONTAINER_FIELDS)

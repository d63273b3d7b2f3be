#include "code/brantle/data/weapons/HomingPayloadWeaponPropertiesContainer.h"

ZN_IMPLEMENT_RECORD(HomingPayloadWeaponPropertiesContainer, PayloadWeaponPropertiesContainer,
                    "{48DD3C4A-BF8F-4F06-A890-9BC80B38EA63}", ZN_HOMING_PAYLOAD_WEAPON_PROPERTIES_CONTAINER_FIELDS)

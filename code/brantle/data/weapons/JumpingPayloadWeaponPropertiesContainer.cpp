#include "code/brantle/data/weapons/JumpingPayloadWeaponPropertiesContainer.h"

ZN_IMPLEMENT_RECORD(JumpingPayloadWeaponPropertiesContainer, PayloadWeaponPropertiesContainer,
                    "{EDC7FCA2-A84D-447F-91CA-71D8B72CE3C4}", ZN_JUMPING_PAYLOAD_WEAPON_PROPERTIES_CONTAINER_FIELDS)

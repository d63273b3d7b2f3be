#pragma once
// JumpingPayloadWeaponPropertiesContainer: a payload that walks by jumping (the sheep): the speeds
// of its small and big jumps, the drop that makes it take a big one, how likely it turns back when
// blocked and the shortest flight it dares. Its fields start at index 131, as do the homing
// payload's: the same index names different fields in the two branches.
#include "code/brantle/data/records/GameRecord.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"

#define ZN_JUMPING_PAYLOAD_WEAPON_PROPERTIES_CONTAINER_FIELDS(FIELD, ARRAY)                                            \
    FIELD(131, SmallJumpHorizontalSpeed, float, 0.0f, 0.0f)                                                            \
    FIELD(132, SmallJumpMinVerticalSpeed, float, 0.0f, 0.0f)                                                           \
    FIELD(133, SmallJumpMaxVerticalSpeed, float, 0.0f, 0.0f)                                                           \
    FIELD(134, BigJumpHorizontalSpeed, float, 0.0f, 0.0f)                                                              \
    FIELD(135, BigJumpMinVerticalSpeed, float, 0.0f, 0.0f)                                                             \
    FIELD(136, BigJumpMaxVerticalSpeed, float, 0.0f, 0.0f)                                                             \
    FIELD(137, MaxDrop, float, 0.0f, 0.0f)                                                                             \
    FIELD(138, ReturnProbability, float, 0.0f, 0.0f)                                                                   \
    FIELD(139, MinTimeForSafeJump, uint32_t, 0, 0)

class JumpingPayloadWeaponPropertiesContainer : public PayloadWeaponPropertiesContainer
{
    ZN_DECLARE_RECORD(JumpingPayloadWeaponPropertiesContainer, PayloadWeaponPropertiesContainer,
                      "{EDC7FCA2-A84D-447F-91CA-71D8B72CE3C4}", ZN_JUMPING_PAYLOAD_WEAPON_PROPERTIES_CONTAINER_FIELDS)
};

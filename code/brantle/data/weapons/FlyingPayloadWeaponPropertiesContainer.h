/*
 * Declares the record for steered flight as one macro list of 23 fields on top of the jumping
 * payload's. It holds data only: the class adds no method, and the code that flies the payload
 * reads its values from here. The numbering goes on where the parent's ends, at 139, so an object
 * carries the walking values and the flight values side by side.
 */
#pragma once
// FlyingPayloadWeaponPropertiesContainer: a jumping payload that takes steered flight on a fire
// press (the super sheep): pitch, yaw and roll rates and their limits, inertia, flight speed, the
// bank smoothing, the automatic roll back to level, and the flight's model, sounds and animations.
// Only a record of exactly this class takes flight.
#include "code/brantle/data/records/GameRecord.h"
#include "code/brantle/data/weapons/JumpingPayloadWeaponPropertiesContainer.h"

// The indices run from 140 to 162 without a gap. A further field of the jumping payload at 140
// would share its index with MaxPitchSpeed. The homing payload is a sibling branch and uses 140
// and 141 for its land avoidance forces, so an index means something only together with the
// record's class. The numeric defaults are all 0, so a record that leaves FlyingSpeed or the
// turning limits unset has no speed and no turning rate. AutoRollDelay is the one whole number
// among the tuning values, which are otherwise floats.
#define ZN_FLYING_PAYLOAD_WEAPON_PROPERTIES_CONTAINER_FIELDS(FIELD, ARRAY)                                             \
    FIELD(140, MaxPitchSpeed, float, 0.0f, 0.0f)                                                                       \
    FIELD(141, PitchAcceleration, float, 0.0f, 0.0f)                                                                   \
    FIELD(142, Inertia, float, 0.0f, 0.0f)                                                                             \
    FIELD(143, MaxYawSpeed, float, 0.0f, 0.0f)                                                                         \
    FIELD(144, YawAcceleration, float, 0.0f, 0.0f)                                                                     \
    FIELD(145, MaxRollSpeed, float, 0.0f, 0.0f)                                                                        \
    FIELD(146, RollAcceleration, float, 0.0f, 0.0f)                                                                    \
    FIELD(147, FlyingSpeed, float, 0.0f, 0.0f)                                                                         \
    FIELD(148, MaxWorldYawSpeed, float, 0.0f, 0.0f)                                                                    \
    FIELD(149, BlendTowardsHorizontal, float, 0.0f, 0.0f)                                                              \
    FIELD(150, BlendTowardsVertical, float, 0.0f, 0.0f)                                                                \
    FIELD(151, MaxAutoRollSpeed, float, 0.0f, 0.0f)                                                                    \
    FIELD(152, AutoRollAcceleration, float, 0.0f, 0.0f)                                                                \
    FIELD(153, AutoRollDelay, uint32_t, 0, 0)                                                                          \
    FIELD(154, YawAnimSpeed, float, 0.0f, 0.0f)                                                                        \
    FIELD(155, RollAnimSpeed, float, 0.0f, 0.0f)                                                                       \
    FIELD(156, AnimYaw, XString, "", "")                                                                               \
    FIELD(157, AnimRoll, XString, "", "")                                                                              \
    FIELD(158, FlyingGraphicsResourceID, XString, "", "")                                                              \
    FIELD(159, FlyingLaunchSfx, XString, "", "")                                                                       \
    FIELD(160, FlyingLoopSfx, XString, "", "")                                                                         \
    FIELD(161, AnimFly, XString, "", "")                                                                               \
    FIELD(162, AnimFall, XString, "", "")

// Deriving from the jumping payload lets code that handles the parent take this record too, so a
// test for the parent class alone does not tell the two apart.
class FlyingPayloadWeaponPropertiesContainer : public JumpingPayloadWeaponPropertiesContainer
{
    // The parent named here must be the one in the class head and in the .cpp.
    ZN_DECLARE_RECORD(FlyingPayloadWeaponPropertiesContainer, JumpingPayloadWeaponPropertiesContainer,
                      "{B5EC9E74-8363-4AF9-B00B-7479D1249E67}", ZN_FLYING_PAYLOAD_WEAPON_PROPERTIES_CONTAINER_FIELDS)
};

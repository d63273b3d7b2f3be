#pragma once
// HomingPayloadWeaponPropertiesContainer: a payload that homes on the target point in three timed
// stages (plain flight, homing, then a last stage that ends in detonation), with its homing speed and
// acceleration and how it steers clear of the land. Its fields start at index 131, as do the jumping
// payload's.
#include "code/brantle/data/records/GameRecord.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"

#define ZN_HOMING_PAYLOAD_WEAPON_PROPERTIES_CONTAINER_FIELDS(FIELD, ARRAY)                                             \
    FIELD(131, OrientationProportion, float, 0.0f, 0.0f)                                                               \
    FIELD(132, Stage1Duration, uint32_t, 0, 0)                                                                         \
    FIELD(133, Stage2Duration, uint32_t, 0, 0)                                                                         \
    FIELD(134, Stage3Duration, uint32_t, 0, 0)                                                                         \
    FIELD(135, MaxHomingSpeed, float, 0.0f, 0.0f)                                                                      \
    FIELD(136, HomingAcceleration, float, 0.0f, 0.0f)                                                                  \
    FIELD(137, AvoidsLand, bool, false, false)                                                                         \
    FIELD(138, VerticalLandAvoidanceDistance, float, 0.0f, 0.0f)                                                       \
    FIELD(139, ForwardLandAvoidanceDistance, float, 0.0f, 0.0f)                                                        \
    FIELD(140, VerticalLandAvoidanceForce, float, 0.0f, 0.0f)                                                          \
    FIELD(141, ForwardLandAvoidanceForce, float, 0.0f, 0.0f)

class HomingPayloadWeaponPropertiesContainer : public PayloadWeaponPropertiesContainer
{
    ZN_DECLARE_RECORD(HomingPayloadWeaponPropertiesContainer, PayloadWeaponPropertiesContainer,
                      "{48DD3C4A-BF8F-4F06-A890-9BC80B38EA63}", ZN_HOMING_PAYLOAD_WEAPON_PROPERTIES_CONTAINER_FIELDS)
};

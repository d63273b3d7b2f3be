/*
 * Adds a single vector property to the flying payload record and inherits everything else, so a
 * starburst can be passed wherever a reference to that base is accepted.
 */
#pragma once
// StarburstPayloadWeaponPropertiesContainer: the starburst payload, a flying payload record with
// its own initial velocity.
#include "code/brantle/data/records/GameRecord.h"
#include "code/brantle/data/weapons/FlyingPayloadWeaponPropertiesContainer.h"

// The parentheses round each XVector3 must stay, or the commas inside the braces would split the
// value into several macro arguments. ARRAY is not used by this table but keeps its parameters the
// same as those of the other field lists.
#define ZN_STARBURST_PAYLOAD_WEAPON_PROPERTIES_CONTAINER_FIELDS(FIELD, ARRAY)                                          \
    FIELD(163, InitialVelocity, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))

class StarburstPayloadWeaponPropertiesContainer : public FlyingPayloadWeaponPropertiesContainer
{
    // The base named here must be the same class as in the inheritance list above, and the GUID is
    // the starburst's own.
    ZN_DECLARE_RECORD(StarburstPayloadWeaponPropertiesContainer, FlyingPayloadWeaponPropertiesContainer,
                      "{52C0F2E6-3E62-4D35-9466-D646E24D88D2}", ZN_STARBURST_PAYLOAD_WEAPON_PROPERTIES_CONTAINER_FIELDS)
};

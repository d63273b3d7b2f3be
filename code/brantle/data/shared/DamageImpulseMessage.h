#pragma once
// "Damage.Impulse": a blow delivered straight to one task (a Grib, an object) by a gun bullet or
// a melee strike: damage, a push direction and magnitude, where it came from, and the kind of
// damage. Built by the weapons and read by the Gribs and world objects; the HUD shows the damage.
//
// Building one reads "DoubleDamage": at 1 the damage and the push magnitude double, unless the
// builder says the damage is not to be doubled (percentage damage).
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/math/XVector3.h"

#include <cstdint>

class DamageImpulseMessage final : public TaskMessage
{
public:
    DamageImpulseMessage(uint16_t id, int32_t damage, const XVector3& direction, float magnitude,
                         const XVector3& source, uint8_t flag, bool noDoubling, uint8_t flag2, int32_t kind);

    int32_t m_Damage;
    XVector3 m_Direction;
    XVector3 m_Source;
    float m_Magnitude;
    uint8_t m_Flag;
    uint8_t m_Flag2;
    int32_t m_Kind;
};

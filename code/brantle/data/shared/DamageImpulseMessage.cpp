#include "code/brantle/data/shared/DamageImpulseMessage.h"

#include "engine/kernel/dataresources/XDataResourceManager.h"

#include <cstdint>

DamageImpulseMessage::DamageImpulseMessage(uint16_t id, int32_t damage, const XVector3& direction, float magnitude,
                                           const XVector3& source, uint8_t flag, bool noDoubling, uint8_t flag2,
                                           int32_t kind)
    : TaskMessage(id), m_Damage(damage), m_Direction(direction), m_Source(source), m_Magnitude(magnitude), m_Flag(flag),
      m_Flag2(flag2), m_Kind(kind)
{
    // The shared messages sit below the game's data access: the switch is read from the manager itself.
    XDataResourceManager* data = ZefGetDataResourceManager();
    int32_t doubleDamage = 0;
    if (!noDoubling && data != nullptr && ZefSucceeded(data->GetInt("DoubleDamage", &doubleDamage)) &&
        doubleDamage == 1) {
        // Saturates instead of wrapping: a doubled huge blow stays huge.
        m_Damage = m_Damage > INT32_MAX / 2 ? INT32_MAX : (m_Damage < INT32_MIN / 2 ? INT32_MIN : m_Damage * 2);
        m_Magnitude *= 2.0f;
    }
}

#pragma once
// "Gravestone.Create": a dying Grib asks the rule service for a grave stone where it fell: the
// place, the stone's rotation, the team's grave style (GraveStyles.h) and a value handed on to
// the stone's graphic.
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/math/XVector3.h"

#include <cstdint>

class GravestoneMessage final : public TaskMessage
{
public:
    GravestoneMessage(uint16_t id, const XVector3& position, const XVector3& orientation, uint8_t style, int32_t value)
        : TaskMessage(id), m_Position(position), m_Orientation(orientation), m_Style(style), m_Value(value)
    {
    }

    XVector3 m_Position;
    XVector3 m_Orientation;
    uint8_t m_Style;
    int32_t m_Value;
};

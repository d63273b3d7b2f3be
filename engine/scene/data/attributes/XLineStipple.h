/*
 * Holds the two 16-bit values of OpenGL's line stipple.
 */
#pragma once
// XLineStipple: the line stipple factor and pattern (solid when new).
#include "engine/scene/data/attributes/XAttribute.h"
#include "engine/scene/data/attributes/XAttributeEnums.h"

class XLineStipple : public XAttribute
{
    ZEF_DECLARE_CLASS(XLineStipple, XAttribute, "{66284828-7abd-4628-968a-2af9fb521532}")
public:
    uint16_t m_RepeatFactor = 1;
    // A set bit draws, lowest bit first, and the factor stretches each bit: 0x00FF with factor 2
    // draws 16 fragments, then skips 16.
    uint16_t m_Pattern = 0xFFFF;

    void SetRepeatFactor(uint16_t value)
    {
        m_RepeatFactor = value;
        ZefMarkModified(this);
    }
    void SetPattern(uint16_t value)
    {
        m_Pattern = value;
        ZefMarkModified(this);
    }
};

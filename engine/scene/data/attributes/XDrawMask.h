/*
 * Holds one 32-bit mask, 0 in a new object; two masks are equal when their numbers are, by the
 * inherited comparison.
 */
#pragma once
// XDrawMask: a mask no OpenGL handler applies.
#include "engine/scene/data/attributes/XAttribute.h"
#include "engine/scene/data/attributes/XAttributeEnums.h"

class XDrawMask : public XAttribute
{
    ZEF_DECLARE_CLASS(XDrawMask, XAttribute, "{cacb6632-bbe6-480d-b329-dfae521d0a57}")
public:
    uint32_t m_Mask = 0;

    void SetMask(uint32_t value)
    {
        m_Mask = value;
        ZefMarkModified(this);
    }
};

/*
 * Holds one line width, 1.0 in a new object.
 */
#pragma once
// XLineWidth: the line width.
#include "engine/scene/data/attributes/XAttribute.h"
#include "engine/scene/data/attributes/XAttributeEnums.h"

class XLineWidth : public XAttribute
{
    ZEF_DECLARE_CLASS(XLineWidth, XAttribute, "{c0eeacb9-6d3a-40c4-8969-7714203c2ff8}")
public:
    float m_LineWidth = 1.0f;

    // The value is stored as given; no range is enforced here.
    void SetLineWidth(float value)
    {
        m_LineWidth = value;
        ZefMarkModified(this);
    }
};

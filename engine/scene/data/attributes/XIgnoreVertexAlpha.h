/*
 * Holds one switch, off in a new object.
 */
#pragma once
// XIgnoreVertexAlpha: a switch no OpenGL handler applies.
#include "engine/scene/data/attributes/XAttribute.h"
#include "engine/scene/data/attributes/XAttributeEnums.h"

class XIgnoreVertexAlpha : public XAttribute
{
    ZEF_DECLARE_CLASS(XIgnoreVertexAlpha, XAttribute, "{f4340e48-56ac-43a3-a82b-64e3fad9fec7}")
public:
    bool m_Enable = false;

    // Sets the modified mark even when the value stays the same.
    void SetEnable(bool value)
    {
        m_Enable = value;
        ZefMarkModified(this);
    }
};

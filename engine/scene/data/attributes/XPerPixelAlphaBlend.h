/*
 * Holds one flag; SetEnable stores it and then marks the object as modified, which a direct write
 * to m_Enable does not do.
 */
#pragma once
// XPerPixelAlphaBlend: a switch no OpenGL handler applies.
#include "engine/scene/data/attributes/XAttribute.h"
#include "engine/scene/data/attributes/XAttributeEnums.h"

class XPerPixelAlphaBlend : public XAttribute
{
    ZEF_DECLARE_CLASS(XPerPixelAlphaBlend, XAttribute, "{ddb62a70-a40e-4b31-bf35-a1f993c0cd64}")
public:
    bool m_Enable = false;

    void SetEnable(bool value)
    {
        m_Enable = value;
        ZefMarkModified(this);
    }
};

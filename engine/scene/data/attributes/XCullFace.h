/*
 * Holds one cull mode, back faces in a new object.
 */
#pragma once
// XCullFace: face culling.
#include "engine/scene/data/attributes/XAttribute.h"
#include "engine/scene/data/attributes/XAttributeEnums.h"

class XCullFace : public XAttribute
{
    ZEF_DECLARE_CLASS(XCullFace, XAttribute, "{37466fd7-03e7-45dd-a426-5741c759724a}")
public:
    // Writing this directly skips the modified mark that SetCullMode sets.
    uint32_t m_CullMode = kCullModeBack;

    void SetCullMode(uint32_t value)
    {
        m_CullMode = value;
        ZefMarkModified(this);
    }
};

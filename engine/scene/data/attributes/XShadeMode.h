/*
 * Holds one shade mode value; the setter stores any uint32_t without checking it against the enum,
 * then marks the object modified.
 */
#pragma once
// XShadeMode: the shade model.
#include "engine/scene/data/attributes/XAttribute.h"
#include "engine/scene/data/attributes/XAttributeEnums.h"

class XShadeMode : public XAttribute
{
    ZEF_DECLARE_CLASS(XShadeMode, XAttribute, "{1a23e6ff-8022-4660-9403-667a8c1ca368}")
public:
    uint32_t m_ShadeMode = kShadeModeSmooth;

    void SetShadeMode(uint32_t value)
    {
        m_ShadeMode = value;
        ZefMarkModified(this);
    }
};

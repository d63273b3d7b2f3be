#pragma once
// XFillMode: the polygon mode for front and back faces.
#include "engine/scene/data/attributes/XAttribute.h"
#include "engine/scene/data/attributes/XAttributeEnums.h"

class XFillMode : public XAttribute
{
    ZEF_DECLARE_CLASS(XFillMode, XAttribute, "{8534b6b6-bf3c-4302-aeb3-8d7a49f0a0c6}")
public:
    uint32_t m_FillMode = kFillModeSolid;

    void SetFillMode(uint32_t value)
    {
        m_FillMode = value;
        ZefMarkModified(this);
    }
};

#pragma once
// XColorWriteMask: which colour channels a draw writes. All off draws into the depth buffer
// alone (a quad that resets the depth under a layer without touching the picture).
#include "engine/scene/data/attributes/XAttribute.h"
#include "engine/scene/data/attributes/XAttributeEnums.h"

class XColorWriteMask : public XAttribute
{
    ZEF_DECLARE_CLASS(XColorWriteMask, XAttribute, "{5479d87d-cb3e-4ce0-869f-ed4f546a3c36}")
public:
    bool m_Red = true;
    bool m_Green = true;
    bool m_Blue = true;
    bool m_Alpha = true;

    void SetAll(bool on)
    {
        m_Red = m_Green = m_Blue = m_Alpha = on;
        ZefMarkModified(this);
    }
};

#pragma once
// XBlendModeGL: the blend factors; (One, Zero) turns blending off and kBlendFactorMinusOne on
// either side asks for subtractive blending.
#include "engine/scene/data/attributes/XAttribute.h"
#include "engine/scene/data/attributes/XAttributeEnums.h"

class XBlendModeGL : public XAttribute
{
    ZEF_DECLARE_CLASS(XBlendModeGL, XAttribute, "{ef995274-86aa-4002-975c-de2b248abfe7}")
public:
    uint32_t m_SourceFactor = kBlendFactorOne;
    uint32_t m_DestFactor = kBlendFactorZero;

    void SetSourceFactor(uint32_t value)
    {
        m_SourceFactor = value;
        ZefMarkModified(this);
    }
    void SetDestFactor(uint32_t value)
    {
        m_DestFactor = value;
        ZefMarkModified(this);
    }
};

#pragma once
// XAlphaTest: the alpha test with its function and reference value.
#include "engine/scene/data/attributes/XAttribute.h"
#include "engine/scene/data/attributes/XAttributeEnums.h"

class XAlphaTest : public XAttribute
{
    ZEF_DECLARE_CLASS(XAlphaTest, XAttribute, "{75287369-18ad-4f7b-a462-578e6409dcdd}")
public:
    // Two disabled objects that both carry the default mark are the same state whatever their
    // other fields hold.
    bool IsEqual(XAttribute* other) override;

    bool m_Enable = false;
    uint32_t m_CompareFunction = kCompareFunctionAlways;
    float m_RefValue = 0.0f;

    void SetEnable(bool value)
    {
        m_Enable = value;
        ZefMarkModified(this);
    }
    void SetCompareFunction(uint32_t value)
    {
        m_CompareFunction = value;
        ZefMarkModified(this);
    }
    void SetRefValue(float value)
    {
        m_RefValue = value;
        ZefMarkModified(this);
    }
};

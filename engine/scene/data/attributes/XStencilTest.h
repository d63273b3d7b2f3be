#pragma once
// XStencilTest: the stencil test: function, reference, mask and the three operations.
#include "engine/scene/data/attributes/XAttribute.h"
#include "engine/scene/data/attributes/XAttributeEnums.h"

class XStencilTest : public XAttribute
{
    ZEF_DECLARE_CLASS(XStencilTest, XAttribute, "{c2c235d9-d561-4fa9-9c7e-096f56ea46f6}")
public:
    // Two disabled objects that both carry the default mark are the same state whatever their
    // other fields hold.
    bool IsEqual(XAttribute* other) override;

    bool m_Enable = false;
    uint32_t m_CompareFunction = kCompareFunctionAlways;
    uint32_t m_FailOp = kStencilOpKeep;
    uint32_t m_DepthPassOp = kStencilOpKeep;
    uint32_t m_DepthFailOp = kStencilOpKeep;
    uint8_t m_RefValue = 0;
    uint8_t m_TestMask = 255;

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
    void SetFailOp(uint32_t value)
    {
        m_FailOp = value;
        ZefMarkModified(this);
    }
    void SetDepthPassOp(uint32_t value)
    {
        m_DepthPassOp = value;
        ZefMarkModified(this);
    }
    void SetDepthFailOp(uint32_t value)
    {
        m_DepthFailOp = value;
        ZefMarkModified(this);
    }
    void SetRefValue(uint8_t value)
    {
        m_RefValue = value;
        ZefMarkModified(this);
    }
    void SetTestMask(uint8_t value)
    {
        m_TestMask = value;
        ZefMarkModified(this);
    }
};

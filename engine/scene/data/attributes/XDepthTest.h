#pragma once
// XDepthTest: the depth test, its function and the depth range NearZ to FarZ (each 0 to 1).
#include "engine/scene/data/attributes/XAttribute.h"
#include "engine/scene/data/attributes/XAttributeEnums.h"

class XDepthTest : public XAttribute
{
    ZEF_DECLARE_CLASS(XDepthTest, XAttribute, "{60fe094a-07fc-4715-9a3c-3c625a2bbb3a}")
public:
    // Two disabled objects that both carry the default mark are the same state whatever their
    // other fields hold.
    bool IsEqual(XAttribute* other) override;

    uint32_t m_CompareFunction = kCompareFunctionLessEqual;
    bool m_Enable = true;
    float m_NearZ = 0.0f;
    float m_FarZ = 1.0f;

    void SetCompareFunction(uint32_t value)
    {
        m_CompareFunction = value;
        ZefMarkModified(this);
    }
    void SetEnable(bool value)
    {
        m_Enable = value;
        ZefMarkModified(this);
    }
    void SetNearZ(float value)
    {
        m_NearZ = value;
        ZefMarkModified(this);
    }
    void SetFarZ(float value)
    {
        m_FarZ = value;
        ZefMarkModified(this);
    }
};

#pragma once
// XFog: fog with its equation, colour and range; no OpenGL draw handler applies it.
#include "engine/scene/base/ZefSceneValues.h"
#include "engine/scene/data/attributes/XAttribute.h"
#include "engine/scene/data/attributes/XAttributeEnums.h"

class XFog : public XAttribute
{
    ZEF_DECLARE_CLASS(XFog, XAttribute, "{279db758-4c1a-4601-9fc7-c0f9a44b7b0f}")
public:
    // Two disabled objects that both carry the default mark are the same state whatever their
    // other fields hold.
    bool IsEqual(XAttribute* other) override;

    bool m_Enable = false;
    uint32_t m_Mode = kFogModeLinear;
    ZefColor4f m_Color = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_Start = 0.0f;
    float m_End = 1.0f;
    float m_Density = 1.0f;

    void SetEnable(bool value)
    {
        m_Enable = value;
        ZefMarkModified(this);
    }
    void SetMode(uint32_t value)
    {
        m_Mode = value;
        ZefMarkModified(this);
    }
    void SetColor(const ZefColor4f& value)
    {
        m_Color = value;
        ZefMarkModified(this);
    }
    void SetStart(float value)
    {
        m_Start = value;
        ZefMarkModified(this);
    }
    void SetEnd(float value)
    {
        m_End = value;
        ZefMarkModified(this);
    }
    void SetDensity(float value)
    {
        m_Density = value;
        ZefMarkModified(this);
    }
};

#pragma once
// XLightingEnable: lighting on or off with the light model.
#include "engine/scene/base/ZefSceneValues.h"
#include "engine/scene/data/attributes/XAttribute.h"
#include "engine/scene/data/attributes/XAttributeEnums.h"

class XLightingEnable : public XAttribute
{
    ZEF_DECLARE_CLASS(XLightingEnable, XAttribute, "{82fbbb09-fe60-4810-ba94-5b5ddac5d958}")
public:
    // Two disabled objects that both carry the default mark are the same state whatever their
    // other fields hold.
    bool IsEqual(XAttribute* other) override;

    bool m_Enable = false;
    bool m_TwoSided = false;
    bool m_LocalViewer = false;
    uint32_t m_Normalize = kNormalizeNever;
    ZefColor4f m_AmbientColor = {0.0f, 0.0f, 0.0f, 1.0f};

    void SetEnable(bool value)
    {
        m_Enable = value;
        ZefMarkModified(this);
    }
    void SetTwoSided(bool value)
    {
        m_TwoSided = value;
        ZefMarkModified(this);
    }
    void SetLocalViewer(bool value)
    {
        m_LocalViewer = value;
        ZefMarkModified(this);
    }
    void SetNormalize(uint32_t value)
    {
        m_Normalize = value;
        ZefMarkModified(this);
    }
    void SetAmbientColor(const ZefColor4f& value)
    {
        m_AmbientColor = value;
        ZefMarkModified(this);
    }
};

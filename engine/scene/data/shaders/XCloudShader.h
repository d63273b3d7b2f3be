#pragma once
// XCloudShader: a base layer on texture unit 0 moved by (BaseOffsetU, BaseOffsetV) and a cloud
// layer with its own offset and scale.
#include "engine/runtime/described/MField.h"
#include "engine/scene/data/attributes/XAttribute.h"
#include "engine/scene/data/shaders/XShader.h"
#include "engine/scene/data/textures/XTextureMap.h"

class XCloudShader : public XShader
{
    ZEF_DECLARE_CLASS(XCloudShader, XShader, "{a89e43af-a379-4774-aa6e-8259757e3fb7}")
public:
    // Reference arrays read from a file hold only objects of their classes.
    ZefResult Read(XObjectInputStream* stream) override;

    ~XCloudShader() override;

    XTextureMap* m_CloudTexture = nullptr;
    XTextureMap* m_BaseTexture = nullptr;
    MFieldRefArray<XAttribute> m_Attributes;
    float m_BaseOffsetU = 0.0f;
    float m_BaseOffsetV = 0.0f;
    float m_CloudOffsetU = 0.0f;
    float m_CloudOffsetV = 0.0f;
    float m_ScaleFactor = 0.0f;

    void SetCloudTexture(XTextureMap* object) { ZefReplaceRef(m_CloudTexture, object); }
    void SetBaseTexture(XTextureMap* object) { ZefReplaceRef(m_BaseTexture, object); }
};

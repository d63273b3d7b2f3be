#pragma once
// XEnvironmentMapShader: a base texture on unit 0 and a sphere-mapped reflection on unit 1,
// combined by BlendType.
#include "engine/runtime/described/MField.h"
#include "engine/scene/data/attributes/XAttribute.h"
#include "engine/scene/data/shaders/XShader.h"
#include "engine/scene/data/textures/XTextureEnums.h"
#include "engine/scene/data/textures/XTextureMap.h"

class XEnvironmentMapShader : public XShader
{
    ZEF_DECLARE_CLASS(XEnvironmentMapShader, XShader, "{a8d20124-65fb-4ec2-afcc-2c96bed783bd}")
public:
    // Reference arrays read from a file hold only objects of their classes.
    ZefResult Read(XObjectInputStream* stream) override;

    ~XEnvironmentMapShader() override;

    XTextureMap* m_BaseTexture = nullptr;
    XTextureMap* m_ReflectionTexture = nullptr;
    MFieldRefArray<XAttribute> m_Attributes;
    uint32_t m_BlendType = kOglBlendAdd;

    void SetBaseTexture(XTextureMap* object) { ZefReplaceRef(m_BaseTexture, object); }
    void SetReflectionTexture(XTextureMap* object) { ZefReplaceRef(m_ReflectionTexture, object); }
};

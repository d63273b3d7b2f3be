#pragma once
// XOglTextureMap: a texture map with its unit's texture environment mode and constant colour.
#include "engine/scene/base/ZefSceneValues.h"
#include "engine/scene/data/textures/XTextureEnums.h"
#include "engine/scene/data/textures/XTextureMap.h"

class XOglTextureMap : public XTextureMap
{
    ZEF_DECLARE_CLASS(XOglTextureMap, XTextureMap, "{bb248d9c-0051-4e53-b0c1-60355a2d215f}")
public:
    uint32_t m_Blend = kOglBlendModulate;
    ZefColor4f m_BlendColor = {0.0f, 0.0f, 0.0f, 1.0f};
};

#pragma once
// XTextureMap: a texture stage that samples the image Texture.
#include "engine/scene/data/textures/XImage.h"
#include "engine/scene/data/textures/XTextureStage.h"

class XTextureMap : public XTextureStage
{
    ZEF_DECLARE_CLASS(XTextureMap, XTextureStage, "{ede002e0-1bd1-4b80-8a2e-c2a042c58b1a}")
public:
    ~XTextureMap() override;

    XImage* m_Texture = nullptr;

    void SetTexture(XImage* object) { ZefReplaceRef(m_Texture, object); }
};

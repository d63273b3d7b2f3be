#pragma once
// XMultiTextureStage: stage i of TextureStages is drawn on texture unit i.
#include "engine/runtime/described/MField.h"
#include "engine/scene/base/ZefSceneClass.h"
#include "engine/scene/data/textures/XTextureStage.h"

class XMultiTextureStage : public XContainer
{
    ZEF_DECLARE_CLASS(XMultiTextureStage, XContainer, "{e98b5bf7-1a83-4081-b0f8-f3373d27a1bd}")
public:
    // Reference arrays read from a file hold only objects of their classes.
    ZefResult Read(XObjectInputStream* stream) override;

    MFieldRefArray<XTextureStage> m_TextureStages;
};

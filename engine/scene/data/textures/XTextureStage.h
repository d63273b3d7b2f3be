#pragma once
// XTextureStage: how a texture unit samples: filtering, addressing, anisotropy, the geometry's
// texture-coordinate set and an optional coordinate generator. A new stage is disabled.
//
// Layout 2 dropped FourCC, MaxMipMapLevel and Matrix (read from older files and thrown away) and
// added TextureGen. ApiHandle is the OpenGL texture name, made on first use and never stored.
#include "engine/scene/base/ZefSceneClass.h"
#include "engine/scene/data/textures/XTextureEnums.h"
#include "engine/scene/data/textures/XTextureGen.h"

class XTextureStage : public XContainer
{
    ZEF_DECLARE_CLASS(XTextureStage, XContainer, "{73798f07-9792-4dde-ad87-76d1aea37684}")
public:
    ~XTextureStage() override;

    uint32_t m_ApiHandle = 0;
    float m_MaxAnisotropy = 1.0f;
    bool m_Enable = false;
    uint8_t m_TexCoordIndex = 0;
    uint32_t m_AddressModeS = kAddressModeRepeat;
    uint32_t m_AddressModeT = kAddressModeRepeat;
    uint32_t m_MagFilter = kFilterModeLinear;
    uint32_t m_MinFilter = kFilterModeLinear;
    uint32_t m_MipFilter = kFilterModeNone;
    XTextureGen* m_TextureGen = nullptr;

    void SetTextureGen(XTextureGen* object) { ZefReplaceRef(m_TextureGen, object); }
};

#pragma once
// XMultiTexFontPage: one glyph page of a multi-page font: the page texture, the character
// codes it holds and per glyph its corner, size and kerning.
#include "engine/runtime/described/MField.h"
#include "engine/scene/base/ZefSceneValues.h"
#include "engine/scene/data/shaders/XShader.h"
#include "engine/scene/data/textures/XTextureStage.h"

class XMultiTexFontPage : public XShader
{
    ZEF_DECLARE_CLASS(XMultiTexFontPage, XShader, "{10003b16-5aa5-40e1-8959-f9bf067dd4bc}")
public:
    ~XMultiTexFontPage() override;

    XTextureStage* m_Texture = nullptr;
    MFieldArray<uint16_t> m_CharacterMap;
    MFieldArray<ZefVec2f> m_CharCoords;
    MFieldArray<ZefVec2f> m_CharSizes;
    MFieldArray<uint8_t> m_CharKernLeft;
    MFieldArray<uint8_t> m_CharKernRight;

    void SetTexture(XTextureStage* object) { ZefReplaceRef(m_Texture, object); }
};

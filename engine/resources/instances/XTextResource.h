#pragma once
// XTextResource: what a text instance asks of its resource: the template shape (drawn with the
// resource's multi-page font), the character table and the colours and flags of the row.
#include "engine/runtime/base/XUnknown.h"
#include "engine/scene/base/ZefSceneValues.h"

class XShape;

class XTextResource : public XUnknown
{
public:
    static constexpr ZefGuid kIid = ZefMakeGuid("{90091e56-861e-44e2-a98b-8d175d93e153}");

    // Text flags of the row.
    static constexpr uint32_t kTextFlagDepthWrites = 0x001;
    static constexpr uint32_t kTextFlagDepthTest = 0x002;
    static constexpr uint32_t kTextFlagBlending = 0x010;
    static constexpr uint32_t kTextFlagDropShadow = 0x200;
    static constexpr uint32_t kTextFlagSpriteHint = 0x400;

    // No reference added; null while the resource is not loaded.
    virtual XShape* GetTemplateShape() = 0;
    // The font's CharacterMap index of the character, or 0 when the font lacks it.
    virtual uint16_t FindCharacter(uint16_t code) = 0;
    virtual ZefVec2f GetShadowOffset() = 0;
    virtual ZefColor4ub GetTextColor() = 0;
    virtual ZefColor4ub GetShadowColor() = 0;
    virtual uint32_t GetTextFlags() = 0;

protected:
    ~XTextResource() = default;
};

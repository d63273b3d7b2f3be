#pragma once
// The render attributes and actions that the bitmap descriptors share, and the set the sprite-set
// descriptors share: made by the first descriptor of the family, let go by the last one. The
// bitmap flags choose among them: bit 0 depth writes, bit 1 depth test function, bit 4 additive
// blending.
#include "engine/resources/descriptors/ZefBitmapFlags.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>

class XAttribute;
class XInitTransparencyAction;
class XShape;
class XTexFont;
class XUpdateTransparencyAction;

class ZefSpriteAttributes
{
public:
    enum Family
    {
        kBitmaps,
        kSpriteSets,
        kFamilyCount
    };
    // Counts one more user of the family's set (made on the first); null when it cannot be made.
    static ZefSpriteAttributes* Acquire(Family family);
    // Counts one user less; the last one lets the set go.
    static void Release(Family family);

    // The lighting-off, alpha-test and cull-face attributes every sprite font carries.
    void AddFixedAttributes(XTexFont* font) const;
    // The depth test, depth writes and blending the flags choose, replacing the font's own; a
    // depth-only font also gets colour writes, blending, the alpha test and its texture off.
    void ApplyFlags(XTexFont* font, uint16_t flags) const;
    // Sorts the shape by the transparency of its image and gives its shader the matching state.
    void ApplyTransparency(XShape* shape) const;

private:
    ZefSpriteAttributes() = default;
    bool Make();

    ZefPtr<XAttribute> m_DepthTest[2]; // compare function 7, 3
    ZefPtr<XAttribute> m_DepthWrites[2];
    ZefPtr<XAttribute> m_Blend[2]; // destination factor 7, 1
    ZefPtr<XAttribute> m_Lighting;
    ZefPtr<XAttribute> m_AlphaTest;
    ZefPtr<XAttribute> m_CullFace;
    // Depth-only sprites: no colour channel written, blending and the alpha test off.
    ZefPtr<XAttribute> m_NoColourWrites;
    ZefPtr<XAttribute> m_NoBlend;
    ZefPtr<XAttribute> m_NoAlphaTest;
    ZefPtr<XUpdateTransparencyAction> m_UpdateTransparency;
    ZefPtr<XInitTransparencyAction> m_InitTransparency;
    uint32_t m_Users = 0;
};

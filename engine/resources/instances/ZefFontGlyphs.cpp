/*
 * Turns 16-bit glyph codes into sizes read from the font's page tables. The widths and the height
 * unit go through the one bounds-checked size lookup, and the two character maps check their own
 * index, so a code out of range never reads past a table.
 */
#include "engine/resources/instances/ZefFontGlyphs.h"

#include "engine/scene/data/shaders/XMultiTexFont.h"
#include "engine/scene/data/shaders/XMultiTexFontPage.h"

bool ZefGetGlyphSize(const XMultiTexFont* font, uint16_t glyph, ZefVec2f* size)
{
    *size = {0.0f, 0.0f};
    if (font == nullptr || glyph >= kZefNoGlyph)
        return false;
    // Code 0x0203 is slot 3 of page 2.
    const uint32_t page = glyph >> 8, slot = glyph & 0xFFu;
    if (page >= font->m_FontPages.GetCount())
        return false;
    const XMultiTexFontPage* p = font->m_FontPages[page];
    if (p == nullptr || slot >= p->m_CharSizes.GetCount())
        return false;
    *size = p->m_CharSizes[slot];
    return true;
}

float ZefFontHeightUnit(const XMultiTexFont* font)
{
    ZefVec2f size;
    return ZefGetGlyphSize(font, 0, &size) ? size.y : 0.0f;
}

float ZefGlyphWidthInHeights(const XMultiTexFont* font, uint16_t glyph)
{
    ZefVec2f size;
    if (!ZefGetGlyphSize(font, glyph, &size))
        return 0.0f;
    // A glyph 6 wide in a font whose unit is 12 gives 0.5.
    return ZefRatioOrZero(size.x, ZefFontHeightUnit(font));
}

uint16_t ZefCharacterMapEntry(const XMultiTexFont* font, uint32_t index)
{
    return font != nullptr && index < font->m_CharacterMap.GetCount() ? font->m_CharacterMap[index] : kZefNoGlyph;
}

uint16_t ZefAsciiGlyph(const XMultiTexFont* font, uint8_t code)
{
    return font != nullptr && code < font->m_AsciiMap.GetCount() ? font->m_AsciiMap[code] : kZefNoGlyph;
}

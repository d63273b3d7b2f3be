#pragma once
// Glyph metrics of a multi-page font as texts measure and lay them out. A glyph code holds the
// page in its high byte and the slot in that page in its low byte; codes from 0xF000 on stand
// for no glyph. Every lookup checks the code against the font's pages and tables, so a code
// the font does not hold measures as no glyph.
#include "engine/scene/base/ZefSceneValues.h"

#include <cstdint>

class XMultiTexFont;

constexpr uint16_t kZefNoGlyph = 0xF000;

// The glyph's CharSizes entry; false (size 0, 0) when the code names no glyph of the font.
bool ZefGetGlyphSize(const XMultiTexFont* font, uint16_t glyph, ZefVec2f* size);
// The glyph's width in units of the font's height (the height of slot 0 of page 0); 0 for no
// glyph and for a font whose height unit is not above 0.
float ZefGlyphWidthInHeights(const XMultiTexFont* font, uint16_t glyph);
// The height of slot 0 of page 0, or 0 when the font has no such slot.
float ZefFontHeightUnit(const XMultiTexFont* font);
// CharacterMap entry i, or kZefNoGlyph past its end.
uint16_t ZefCharacterMapEntry(const XMultiTexFont* font, uint32_t index);
// The glyph an 8-bit code shows: AsciiMap entry c, or kZefNoGlyph past its end.
uint16_t ZefAsciiGlyph(const XMultiTexFont* font, uint8_t code);
// a / b, or 0 when b is not above 0 (a first glyph of height 0 lays out as nothing).
inline float ZefRatioOrZero(float a, float b)
{
    return b > 0.0f ? a / b : 0.0f;
}

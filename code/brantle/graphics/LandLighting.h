#pragma once
// The land's own lighting, baked into its vertex colours: a light word per vertex (sun term from
// the normal, the second-texture weight, the point-light intensity and a side index from the
// normal's x), turned into a colour through two 32-entry gradients, the main one (by sun level)
// and the side one (by side index): each channel is main + side - 128. Pure functions, so the
// mesh builder and the tests share them.
#include "engine/runtime/math/XMatrix43.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/scene/base/ZefSceneValues.h"

#include <cstdint>

class XImage;

constexpr uint32_t kLandPaletteSize = 32;

struct LandPalette
{
    ZefColor4ub Colour[kLandPaletteSize];
};

// Light word fields.
constexpr uint32_t kLandLightSunMask = 0x000000FFu;
constexpr uint32_t kLandLightAlphaShift = 8;
constexpr uint32_t kLandLightPointShift = 16;
constexpr uint32_t kLandLightSideShift = 24;

// The palette the builder starts with, before any gradient is loaded: a plain grey ramp from a
// dim 96 up to 255, so unlit land still reads as shaded.
LandPalette LandDefaultPalette();
// The grey ramp of land lighting switched off: entry i = 255 - 2i.
LandPalette LandLightingOffPalette();
// Grey 128 everywhere: a side palette that changes nothing.
LandPalette LandNeutralSidePalette();
// Entry i = pixel 8i of the image's first row: three bytes for R8G8B8, the first three for
// A8R8G8B8 and X8R8G8B8, the palette colour for P8; alpha 0. False (palette unchanged) for a
// missing image, one narrower than 256 texels or another format.
bool LandPaletteFromImage(const XImage* image, LandPalette* palette);

// The light word of a vertex with a chunk-local normal (not normalised), turned by the 3 x 3 part
// of toWorld, lit by the unit sun direction; alpha is the second-texture weight.
uint32_t LandLightWord(const XVector3& localNormal, const XMatrix43& toWorld, const XVector3& sun, uint8_t alpha);

// The final colour of a light word: main entry (bits 3-7) plus side entry (bits 27-31) less 128
// per channel, clamped; alpha from bits 8-15.
ZefColor4ub LandVertexColour(uint32_t word, const LandPalette& main, const LandPalette& side);

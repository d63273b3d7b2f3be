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

// A chunk's landscape point light, as the land lighting reads it.
struct LandLightSource
{
    XVector3 Position = {0, 0, 0};
    float Radius = 0.0f;
    ZefColor4ub Colour = {0, 0, 0, 0};
    bool On = false;
};

// The light word of a vertex with a chunk-local normal (not normalised), turned by the 3 x 3 part
// of toWorld, lit by the unit sun direction; alpha is the second-texture weight. With a point
// light, the vertex at world position p gets the intensity min(255, (1/d - 1/R) c 500), d its
// distance from the light, c the turned normal's dot with the way to the light (0 when d is R or
// more or c is not positive).
uint32_t LandLightWord(const XVector3& localNormal, const XMatrix43& toWorld, const XVector3& sun, uint8_t alpha,
                       const LandLightSource* light = nullptr, const XVector3& p = {0, 0, 0});

// Sun shadows. A vertex's sun ray that meets land at distance t (kLandSunRayReach when it meets
// none) gives the shadow level E = t x 150 / 1000 (0 to 149): its sun light is capped at E + 105,
// so an occluder close by darkens it to about 105 and a far one hardly at all.
constexpr uint32_t kLandSunRayReach = 999;
// Where the ray starts: this far out along the sun, clear of the vertex's own surface.
constexpr float kLandSunRayLift = 10.0f;
uint32_t LandShadowLevel(uint32_t distance);
// The light word with its sun light capped by a shadow level.
uint32_t LandShadowedWord(uint32_t word, uint32_t level);

// A frame's palette for its tint: the main palette itself for white, else each channel times the
// tint's over 256.
LandPalette LandTintedPalette(const LandPalette& main, uint8_t r, uint8_t g, uint8_t b);

// The shading record of a vertex: slot key (bits 0-11), shadow code (12-17), sun level / 8
// (18-22), point-light intensity / 8 (23-27), side index / 16 (28-31).
uint32_t LandShadowEntry(uint32_t key, uint32_t word, uint32_t shadowCode);
// A colour from a shading record alone (recolouring for a point-light change casts no ray): the
// sun level capped by the shadow code, the side entry, and the switched-on light's colour by the
// recorded intensity; alpha is left to the caller.
ZefColor4ub LandColourFromShadowEntry(uint32_t entry, const LandPalette& main, const LandPalette& side,
                                      const LandLightSource* light);

// The final colour of a light word: main entry (bits 3-7) plus side entry (bits 27-31) less 128
// per channel, clamped, plus a switched-on light's colour times the intensity (bits 16-23) / 256,
// saturating; alpha from bits 8-15.
ZefColor4ub LandVertexColour(uint32_t word, const LandPalette& main, const LandPalette& side,
                             const LandLightSource* light = nullptr);

/*
 * Lights land vertices in two steps: sun, side and point-light levels are packed with the alpha
 * into one word, and the levels later pick entries from two palettes that are mixed into a colour.
 * Palettes, tint and light colour can therefore change without going back to the normals. A shadow
 * either lowers the sun level in the word or is packed with coarser levels into a shadow entry,
 * which ends in the same mixing.
 */
#include "code/brantle/graphics/LandLighting.h"

#include "engine/scene/data/textures/XImage.h"
#include "engine/scene/data/textures/XImageFormat.h"
#include "engine/scene/data/textures/XPalette.h"

#include <algorithm>
#include <cmath>

LandPalette LandDefaultPalette()
{
    LandPalette p;
    for (uint32_t i = 0; i < kLandPaletteSize; ++i) {
        const auto grey = uint8_t(96 + (159 * i) / (kLandPaletteSize - 1));
        p.Colour[i] = {grey, grey, grey, 0};
    }
    return p;
}

LandPalette LandLightingOffPalette()
{
    LandPalette p;
    for (uint32_t i = 0; i < kLandPaletteSize; ++i) {
        // Falls by only 2 per entry from 255, so the sun level makes little difference.
        const auto grey = uint8_t(255 - 2 * i);
        p.Colour[i] = {grey, grey, grey, 0};
    }
    return p;
}

// Mixing takes 128 off the sum of both palettes, so this one leaves the main colour as it is: 200
// + 128 - 128 = 200.
LandPalette LandNeutralSidePalette()
{
    LandPalette p;
    for (ZefColor4ub& c : p.Colour)
        c = {128, 128, 128, 0};
    return p;
}

// Samples every eighth texel of the first row. The colours are gathered in a local and copied at
// the end, so a false return leaves the caller's palette untouched.
bool LandPaletteFromImage(const XImage* image, LandPalette* palette)
{
    if (image == nullptr || image->m_Width < 8 * kLandPaletteSize)
        return false;
    uint32_t stride = 0;
    ZefImageLevelSize layout{};
    const uint8_t* row = image->GetLevelTexels(0, &stride, &layout);
    if (row == nullptr)
        return false;
    uint32_t texel = 0;
    switch (image->m_Format) {
    case kImageFormat_R8G8B8:
        texel = 3;
        break;
    case kImageFormat_A8R8G8B8:
    case kImageFormat_X8R8G8B8:
        texel = 4;
        break;
    case kImageFormat_P8:
        texel = 1;
        break;
    default:
        return false;
    }
    if (stride < texel * 8 * kLandPaletteSize)
        return false;
    LandPalette out;
    for (uint32_t i = 0; i < kLandPaletteSize; ++i) {
        const uint8_t* p = row + size_t(8 * i) * texel;
        // An indexed texel is looked up in the image's palette, four bytes an entry; an index past
        // its end fails the whole read.
        if (texel == 1) {
            const XPalette* colours = image->m_Palette;
            const size_t at = size_t(p[0]) * 4;
            if (colours == nullptr || at + 3 >= colours->m_Data.GetCount())
                return false;
            p = colours->m_Data.GetData() + at;
        }
        out.Colour[i] = {p[0], p[1], p[2], 0};
    }
    *palette = out;
    return true;
}

uint32_t LandLightWord(const XVector3& n, const XMatrix43& toWorld, const XVector3& sun, uint8_t alpha,
                       const LandLightSource* light, const XVector3& p)
{
    const float(&r)[3][3] = toWorld.R.m;
    XVector3 w = {n.x * r[0][0] + n.y * r[1][0] + n.z * r[2][0], n.x * r[0][1] + n.y * r[1][1] + n.z * r[2][1],
                  n.x * r[0][2] + n.y * r[1][2] + n.z * r[2][2]};
    const float length = std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z);
    // A normal without a usable length keeps the middle level 128, as if at right angles to the
    // sun. Otherwise -1, 0 and 1 map to 1, 128 and 255.
    uint32_t sunLevel = 128, sideIndex = 128, point = 0;
    if (length > 0.0f && std::isfinite(length)) {
        w = {w.x / length, w.y / length, w.z / length};
        const float d = std::clamp(w.x * sun.x + w.y * sun.y + w.z * sun.z, -1.0f, 1.0f);
        sunLevel = uint32_t(int32_t(d * 127.0f + 128.0f));
        sideIndex = uint32_t(int32_t(std::clamp(w.x, -1.0f, 1.0f) * 127.0f + 128.0f));
    }
    if (light != nullptr) {
        const XVector3 to = {light->Position.x - p.x, light->Position.y - p.y, light->Position.z - p.z};
        const float d = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
        const float c = to.x * w.x + to.y * w.y + to.z * w.z;
        if (d > 0.0f && d < light->Radius && c > 0.0f && length > 0.0f) {
            // c is d times the cosine, so this is 500 x cosine x (1 - d / Radius): facing the
            // light at half the radius gives 250. On is tested when colours are mixed, not here,
            // so switching the light needs no new words.
            const float intensity = (1.0f / d - 1.0f / light->Radius) * c * 500.0f;
            point = intensity >= 255.0f ? 255u : uint32_t(std::max(0.0f, intensity));
        }
    }
    return sunLevel | (uint32_t(alpha) << kLandLightAlphaShift) | (point << kLandLightPointShift) |
           (sideIndex << kLandLightSideShift);
}

uint32_t LandShadowLevel(uint32_t distance)
{
    return std::min(distance, kLandSunRayReach) * 150u / 1000u;
}

uint32_t LandShadowedWord(uint32_t word, uint32_t level)
{
    const uint32_t sun = word & kLandLightSunMask;
    // A shadow can darken but not brighten: level 40 brings a sun of 200 down to 145 and leaves
    // 140 alone. Even level 0 keeps 105.
    if (level < 150 && level + 105 < sun)
        return (word & ~kLandLightSunMask) | (level + 105);
    return word;
}

namespace {

// Main plus side less 128 per channel, clamped, then the light's colour by intensity / scale.
ZefColor4ub LandMixColour(const ZefColor4ub& g1, const ZefColor4ub& g2, const LandLightSource* light,
                          uint32_t intensity, uint32_t scale)
{
    auto channel = [](int a, int b) { return std::clamp(a + b - 128, 0, 255); };
    int r = channel(g1.r, g2.r), g = channel(g1.g, g2.g), b = channel(g1.b, g2.b);
    // scale is one more than the greatest intensity, 256 for eight bits and 32 for five, so both
    // callers get about the same brightness.
    if (light != nullptr && light->On) {
        r = std::min(255, r + int(light->Colour.r * intensity / scale));
        g = std::min(255, g + int(light->Colour.g * intensity / scale));
        b = std::min(255, b + int(light->Colour.b * intensity / scale));
    }
    return {uint8_t(r), uint8_t(g), uint8_t(b), 0};
}

} // namespace

ZefColor4ub LandVertexColour(uint32_t word, const LandPalette& main, const LandPalette& side,
                             const LandLightSource* light)
{
    ZefColor4ub c = LandMixColour(main.Colour[(word >> 3) & 31], side.Colour[(word >> 27) & 31], light,
                                  (word >> kLandLightPointShift) & 0xFF, 256);
    c.a = uint8_t((word >> kLandLightAlphaShift) & 0xFF);
    return c;
}

LandPalette LandTintedPalette(const LandPalette& main, uint8_t r, uint8_t g, uint8_t b)
{
    // White needs its own path: dividing by 256 would turn 200 into 199.
    if (r == 255 && g == 255 && b == 255)
        return main;
    LandPalette out;
    for (uint32_t i = 0; i < kLandPaletteSize; ++i) {
        const ZefColor4ub& c = main.Colour[i];
        out.Colour[i] = {uint8_t(c.r * r / 256), uint8_t(c.g * g / 256), uint8_t(c.b * b / 256), c.a};
    }
    return out;
}

uint32_t LandShadowEntry(uint32_t key, uint32_t word, uint32_t shadowCode)
{
    // From the low end: 12 bits of key, 6 of shadow code, 5 of sun, 5 of point light, 4 of side.
    // The alpha is not kept.
    return (key & 0xFFF) | ((shadowCode & 63) << 12) | (((word >> 3) & 31) << 18) | (((word >> 19) & 31) << 23) |
           ((word >> 28) << 28);
}

ZefColor4ub LandColourFromShadowEntry(uint32_t e, const LandPalette& main, const LandPalette& side,
                                      const LandLightSource* light)
{
    // The darker of sun and shadow wins: sun 25 gives 200, shadow code 10 gives 135, so entry 16
    // is used. From code 48 (249) the shadow has no effect, as the sun reaches at most 248. The
    // side level has four bits, so doubling it picks even entries.
    const uint32_t level = std::min(((e >> 18) & 31) * 8, ((e >> 12) & 63) * 3 + 105);
    return LandMixColour(main.Colour[std::min(level / 8, 31u)], side.Colour[2 * (e >> 28)], light, (e >> 23) & 31, 32);
}

/*
 * Turns a text's size into half sizes and centres for three sprites in a row, and gives each one's
 * texture cut. Both layouts share one helper and nothing keeps state.
 */
#include "code/brantle/hud/TextBacking.h"

#include <algorithm>
#include <cmath>

namespace {

float TextBackingNumber(float v)
{
    // A plate wider than the HUD layer many times over helps nobody; not-a-number is none.
    return std::isfinite(v) ? std::clamp(v, -1.0e6f, 1.0e6f) : 0.0f;
}

TextBackingLayout TextBackingAround(float half, float halfHeight, float end)
{
    TextBackingLayout layout{};
    layout.width = {end, half, end};
    layout.height = {halfHeight, halfHeight, halfHeight};
    // An end's centre lies its own half width beyond the middle's edge: half 50 with end 5 puts
    // the ends at -55 and 55, touching the middle at 50.
    layout.position = {XVector3{-(end + half), 0.0f, 0.0f}, XVector3{0.0f, 0.0f, 0.0f},
                       XVector3{end + half, 0.0f, 0.0f}};
    return layout;
}

} // namespace

TextBackingLayout TextBackingFor3D(float textWidth, float textHeight, float ratioX, float ratioY, float endWidth)
{
    const float halfHeight = TextBackingNumber(ratioY) * TextBackingNumber(textHeight) * 0.5f;
    const float half = TextBackingNumber(ratioX) * TextBackingNumber(textWidth) * 0.5f;
    return TextBackingAround(half, halfHeight, TextBackingNumber(endWidth));
}

TextBackingLayout TextBackingFor2D(float textWidth)
{
    return TextBackingAround((TextBackingNumber(textWidth) + 1.0f) * 0.5f, 16.0f, 5.0f);
}

TextBackingFrame TextBackingFrame3D(int frame)
{
    static constexpr TextBackingFrame kFrames[3] = {
        {0.0f, 1.0f / 6.0f}, {1.0f / 6.0f, 2.0f / 3.0f}, {5.0f / 6.0f, 1.0f / 6.0f}};
    // Frames outside 0 to 2 take the nearest end's cut.
    return kFrames[std::clamp(frame, 0, 2)];
}

/*
 * Turns raw wind values into what the meter draws and keeps no state: speed and maximum become a
 * strength and two digits, the digits become glyph places and scales, and direction and camera
 * axis become one angle.
 */
#include "code/brantle/hud/WindFigure.h"

#include "code/brantle/hud/HudService.h"

#include <cmath>

WindFigure WindFigureFor(float speed, float maxSpeed)
{
    WindFigure w;
    float s = std::isfinite(speed) && std::isfinite(maxSpeed) && maxSpeed > 0.0f ? speed / maxSpeed : 0.0f;
    // The figure has two digits: a speed past its maximum shows as full, below 0 as none.
    s = s < 0.0f ? 0.0f : s > 1.0f ? 1.0f : s;
    w.strength = s;
    // Rounds to the nearest tenth: 0.34 gives int(3.9) = 3, and 0.96 gives int(10.1) = 10, shown
    // as 1 and 0.
    const int32_t n = int32_t(10.0f * s + 0.5f);
    w.tens = n / 10;
    w.units = n % 10;
    return w;
}

std::array<WindDigit, 3> WindDigitsFor(const WindFigure& figure, float s, const XVector3& origin)
{
    const auto width = [s](int32_t frame) { return HudService::GetGlyphWidth(uint32_t(frame)) * s; };
    std::array<WindDigit, 3> d;
    d[0].frame = figure.tens;
    d[1].frame = figure.units;
    d[2].frame = figure.sign;
    XVector3 o = origin;
    d[0].position = o;
    d[0].scale = {width(figure.tens), s, s};
    o.x += width(figure.tens) + 0.6f * width(figure.units);
    d[1].position = o;
    d[1].scale = {width(figure.units), s, s};
    o.x += width(figure.units) + 0.6f * 0.8f * width(figure.sign);
    o.y -= 0.3f * s;
    d[2].position = o;
    d[2].scale = {0.8f * width(figure.sign), 0.8f * s, s};
    return d;
}

float WindPointerTurn(float direction, float rightX, float rightZ, float panelX)
{
    constexpr float kPi = 3.14159265f;
    const float d = std::isfinite(direction) ? direction : 0.0f;
    const bool camera = std::isfinite(rightX) && std::isfinite(rightZ);
    const float c = camera ? std::atan2(rightZ, rightX) : 0.0f;
    const float p = std::isfinite(panelX) ? panelX : 0.0f;
    // With the camera's right at +x, panelX 0 and d = 0 this is pi + pi/2, about 4.71. The result
    // is not wrapped to one turn.
    return c + kPi - std::sin(p / 640.0f) + std::atan2(std::cos(d), std::sin(d));
}

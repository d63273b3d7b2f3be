#pragma once
// The wind meter's figure and pointer: the strength in tenths of the maximum as two "HUD.Font"
// digits and a sign, laid out by the glyphs' widths, and the pointer's turn for the wind's
// direction seen from the camera. Pure, so hostile wind values (NaN, infinite, a maximum of 0, a
// speed past its maximum) are checked in one place: they read as no wind or full wind, never as
// a frame past the font.
#include "engine/runtime/math/XVector3.h"

#include <array>
#include <cstdint>

struct WindFigure
{
    float strength = 0.0f; // speed over the maximum, 0 to 1
    int32_t tens = 0;
    int32_t units = 0;
    int32_t sign = 12;
};

// One digit of the figure: its font frame, its place under the meter and its scale.
struct WindDigit
{
    int32_t frame = 13; // the blank glyph
    XVector3 position{0.0f, 0.0f, 0.0f};
    XVector3 scale{1.0f, 1.0f, 1.0f};
};

WindFigure WindFigureFor(float speed, float maxSpeed);
// Tens, units and sign side by side from the origin, each as wide as its glyph at text scale s;
// the sign is smaller and a little lower.
std::array<WindDigit, 3> WindDigitsFor(const WindFigure& figure, float s, const XVector3& origin);
// The pointer's turn about the upright for the wind blowing along (cos d, 0, sin d): the camera's
// yaw from its right axis (x and z in the world), less the meter's offset across the screen
// (panelX in the 640 wide HUD), so that the pointer lies along the wind as the camera sees it.
// Values that are not numbers count as 0 (the camera's right as +x).
float WindPointerTurn(float direction, float rightX, float rightZ, float panelX);

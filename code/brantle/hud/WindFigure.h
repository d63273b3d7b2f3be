#pragma once
// The wind meter's figure: the strength in tenths of the maximum as two "HUD.Font" digits and a
// sign, and the pointer's turn for the wind's direction seen from the camera. Pure, so hostile
// wind values (NaN, infinite, a maximum of 0) are checked in one place.
#include <cstdint>

struct WindFigure
{
    float strength = 0.0f; // speed over the maximum, 0 to 1
    int32_t tens = 0;
    int32_t units = 0;
    int32_t sign = 12;
};

WindFigure WindFigureFor(float speed, float maxSpeed);
// The wind (cos d, 0, sin d) along the camera's right axis (its x and z in the world): -1 blowing
// to the screen's left, 1 to its right; 0 for values that are not numbers.
float WindScreenSide(float direction, float rightX, float rightZ);
// The arrow of the meter: up to five signs pointing the way the wind blows on screen, none calm.
const char* WindArrowText(float strength, float side);

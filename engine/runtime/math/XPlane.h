#pragma once
// Plane a x + b y + c z + d = 0, stored as four floats.

struct XPlane
{
    float a, b, c, d;

    // Scales all four floats by the inverse length of (a, b, c); a zero normal is left as it is.
    void Normalise();
};
static_assert(sizeof(XPlane) == 16);

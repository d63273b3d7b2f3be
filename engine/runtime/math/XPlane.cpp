/*
 * Makes the normal unit length without moving the plane; a zero or non-finite length changes
 * nothing.
 */
#include "engine/runtime/math/XPlane.h"

#include <cmath>

void XPlane::Normalise()
{
    const float length = std::sqrt(a * a + b * b + c * c);
    if (!(length > 0.0f) || !std::isfinite(length))
        return;
    const float inv = 1.0f / length;
    a *= inv;
    b *= inv;
    c *= inv;
    d *= inv;
}

/*
 * Turns world positions and compass directions into offsets on a round map. SetCamera must run
 * first, as both mappings use its rotation.
 */
#include "code/brantle/hud/ScannerMapping.h"

#include <cmath>

void ScannerMapping::SetCamera(const XVector3& cameraEye, float rightX, float rightZ)
{
    eye = cameraEye;
    const float heading = std::isfinite(rightX) && std::isfinite(rightZ) ? std::atan2(rightZ, rightX) : 0.0f;
    turn.SetRotation(0.0f, 1.0f, 0.0f, heading + float(M_PI));
}

void ScannerMapping::Map(const XVector3& point, float* x, float* y) const
{
    // Height is dropped. The vector runs from the point to the eye, and the half turn in SetCamera
    // reverses it.
    XVector3 v{eye.x - point.x, 0.0f, eye.z - point.z}, turned;
    turned.TransformPoint(v, turn);
    turned = turned * distScale;
    // At radius 55, a length of 100 is scaled by 0.55 onto the rim.
    const float length = turned.Length();
    if (!(length < radius)) // also a point that is not a number: on the rim, never off the disc
        turned = std::isfinite(length) && length > 0.0f ? turned * (radius / length) : XVector3{0.0f, 0.0f, radius};
    *x = turned.x;
    *y = -turned.z;
}

void ScannerMapping::MapCompass(float dx, float dy, float r, float* x, float* y, float* angle) const
{
    XVector3 p;
    p.TransformPoint(XVector3{r * dx, 0.0f, r * dy}, turn);
    const float length = p.Length();
    const XVector3 n = length > 0.0f ? p * (1.0f / length) : XVector3{1.0f, 0.0f, 0.0f};
    // Rounding could push n.z past 1, where asin gives NaN.
    const float s = std::fmax(-1.0f, std::fmin(1.0f, n.z));
    const float b = n.x < 0.0f ? float(M_PI) - std::asin(s) : std::asin(s);
    *angle = b + float(M_PI) / 2.0f;
    // The direction {1, 1} has length 1.41 r and is shortened to r.
    if (length >= r && length > 0.0f) // the square's corners are pulled onto the circle
        p = p * (r / length);
    *x = p.x;
    *y = -p.z;
}

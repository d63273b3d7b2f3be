/*
 * Converts between rotation matrices and angles, and solves quadratics. Both conversions rely on
 * one order, x then y then z on row vectors, so they must change together.
 */
#include "code/brantle/land/LandGeometry.h"

#include "engine/runtime/math/ZefDetMath.h"

#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;

// asin that never sees a value pushed past +-1 by rounding.
float ClampedAsin(float v)
{
    return ZefDetAsin(v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v));
}

XVector3 Row(const XMatrix3& m, int r)
{
    return {m.m[r][0], m.m[r][1], m.m[r][2]};
}

} // namespace

XVector3 OrientationFromAxes(const XMatrix3& axes)
{
    // The x rotation leaves the first axis alone, so that axis gives the y and z angles by itself.
    XVector3 u = Row(axes, 0);
    u.Normalise();
    const float aboutY = -ClampedAsin(u.z);
    // With the first axis along z, aboutZ stays 0 and the x angle takes up the remaining turn.
    float aboutZ = 0.0f;
    const float planar = std::sqrt(u.x * u.x + u.y * u.y);
    if (planar > 0.0f) {
        aboutZ = ClampedAsin(u.y / planar);
        if (!(u.x > 0.0f))
            aboutZ = kPi - aboutZ;
    }
    // Undo the z and y rotations; what is left of the second axis gives the x rotation.
    XMatrix3 rest;
    rest.Multiply(axes, XMatrix3::RotationZ(-aboutZ));
    rest.Multiply(rest, XMatrix3::RotationY(-aboutY));
    XVector3 w = Row(rest, 1);
    w.Normalise();
    const float d = w.z;
    float aboutX;
    // asin reaches only a quarter turn each way, so w.y picks the half: w = (0, -0.6, 0.8) gives
    // pi - 0.927 = 2.214.
    if (w.y >= 0.0f)
        aboutX = ClampedAsin(d);
    else if (d > 0.0f)
        aboutX = kPi - ClampedAsin(d);
    else
        aboutX = -kPi - ClampedAsin(d);
    return {aboutX, aboutY, aboutZ};
}

XMatrix3 RotationFromOrientation(const XVector3& angles)
{
    XMatrix3 r = XMatrix3::RotationX(angles.x);
    r.Multiply(r, XMatrix3::RotationY(angles.y));
    r.Multiply(r, XMatrix3::RotationZ(angles.z));
    return r;
}

// The constant comes first: SolveQuadratic(2, -3, 1) returns 1 and stores 2. With a negative a the
// returned root is the larger one.
float SolveQuadratic(float c, float b, float a, float* second)
{
    if (std::fabs(a) < 1e-7f) {
        *second = -1.0f;
        return b == 0.0f ? -1.0f : -c / b;
    }
    const float discriminant = b * b - 4.0f * a * c;
    if (discriminant < 0.0f) {
        *second = -1.0f;
        return -1.0f;
    }
    const float root = std::sqrt(discriminant);
    *second = (-b + root) / (2.0f * a);
    return (-b - root) / (2.0f * a);
}

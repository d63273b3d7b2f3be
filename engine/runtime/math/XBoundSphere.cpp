/*
 * Merges bounding spheres, fits them round boxes and carries them through matrices. Emptiness is a
 * negative radius, so Union and FromBox handle it before doing arithmetic that would treat the
 * radius or the corners as real. Both transforms derive one radius factor from the longest of the
 * matrix's first three rows.
 */
#include "engine/runtime/math/XBoundSphere.h"

#include "engine/runtime/math/XBoundBox.h"
#include "engine/runtime/math/XMatrix4.h"
#include "engine/runtime/math/XMatrix43.h"

#include <cmath>

namespace {

// Radius scale for the largest squared row length g; near-rigid matrices leave the radius alone.
float RadiusAfterScale(float radius, float g)
{
    // The test is on the squared length, so row scales between about 0.995 and 1.005 count as 1; a
    // scale of 2 gives g = 4 and doubles the radius.
    if (std::fabs(g - 1.0f) > 0.01f)
        return radius * std::sqrt(g);
    return radius;
}

float LargestOf(float a, float b, float c)
{
    float g = a;
    if (b > g)
        g = b;
    if (c > g)
        g = c;
    return g;
}

} // namespace

void XBoundSphere::Union(const XBoundSphere& a, const XBoundSphere& b)
{
    if (a.IsEmpty()) {
        *this = b;
        return;
    }
    if (b.IsEmpty()) {
        *this = a;
        return;
    }
    const XVector3 d = b.Centre - a.Centre;
    const float q = d.LengthSquared();
    const float r = b.Radius - a.Radius;
    // Compares squares to spare the root; the sign of r then tells which sphere is the larger.
    // Equal centres give q = 0 and always end here.
    if (r * r >= q) {
        // One sphere holds the other.
        *this = r >= 0.0f ? b : a;
        return;
    }
    const float dist = std::sqrt(q);
    XBoundSphere result;
    // On one axis, centre 0 radius 1 and centre 10 radius 3 give r = 2, centre 10 * 12 / 20 = 6
    // and radius 7, which spans -1 to 13 exactly.
    result.Centre = dist > 1e-6f ? a.Centre + d * ((dist + r) / (2.0f * dist)) : a.Centre;
    result.Radius = (dist + a.Radius + b.Radius) / 2.0f;
    *this = result;
}

void XBoundSphere::FromBox(const XBoundBox& box)
{
    if (box.IsEmpty()) {
        SetEmpty();
        return;
    }
    Centre = (box.Min + box.Max) * 0.5f;
    // Half the diagonal: a box of 2 by 2 by 1 has diagonal 3 and radius 1.5.
    Radius = (box.Max - box.Min).Length() / 2.0f;
}

void XBoundSphere::Transform43(const XBoundSphere& sphere, const XMatrix43& matrix)
{
    const auto& r = matrix.R.m;
    const float g = LargestOf(r[0][0] * r[0][0] + r[0][1] * r[0][1] + r[0][2] * r[0][2],
                              r[1][0] * r[1][0] + r[1][1] * r[1][1] + r[1][2] * r[1][2],
                              r[2][0] * r[2][0] + r[2][1] * r[2][1] + r[2][2] * r[2][2]);
    const float radius = RadiusAfterScale(sphere.Radius, g);
    Centre.TransformPoint(sphere.Centre, matrix);
    Radius = radius;
}

void XBoundSphere::Transform4(const XBoundSphere& sphere, const XMatrix4& matrix)
{
    const float* m = matrix.m;
    const float g = LargestOf(m[0] * m[0] + m[1] * m[1] + m[2] * m[2], m[4] * m[4] + m[5] * m[5] + m[6] * m[6],
                              m[8] * m[8] + m[9] * m[9] + m[10] * m[10]);
    const float radius = RadiusAfterScale(sphere.Radius, g);
    Centre.TransformPoint4(sphere.Centre, matrix);
    Radius = radius;
}

/*
 * Measures, normalises and compares vectors, and carries points and directions through affine or 4
 * x 4 matrices. The transforms copy their input components before writing, since storing x would
 * otherwise corrupt y and z when input and destination are the same vector.
 */
#include "engine/runtime/math/XVector3.h"

#include "engine/runtime/math/XMatrix4.h"
#include "engine/runtime/math/XMatrix43.h"

#include <cmath>

float XVector3::Length() const
{
    return std::sqrt(LengthSquared());
}

void XVector3::Normalise()
{
    const float length = Length();
    // Squares that overflow make the length infinite; the vector then stays as it was instead of
    // collapsing to zero.
    if (length > 0.0f && std::isfinite(length))
        *this *= 1.0f / length;
}

bool XVector3::IsNear(const XVector3& other, float tolerance) const
{
    // A NaN difference fails its comparison, so such vectors are never near.
    return std::fabs(x - other.x) <= tolerance && std::fabs(y - other.y) <= tolerance &&
           std::fabs(z - other.z) <= tolerance;
}

void XVector3::TransformPoint(const XVector3& p, const XMatrix43& m)
{
    const float px = p.x, py = p.y, pz = p.z;
    const auto& r = m.R.m;
    x = px * r[0][0] + py * r[1][0] + pz * r[2][0] + m.T.x;
    y = px * r[0][1] + py * r[1][1] + pz * r[2][1] + m.T.y;
    z = px * r[0][2] + py * r[1][2] + pz * r[2][2] + m.T.z;
}

void XVector3::TransformPoint4(const XVector3& p, const XMatrix4& mat)
{
    const float px = p.x, py = p.y, pz = p.z;
    const float* m = mat.m;
    // Column 3 is not read, so a projection's w is lost.
    x = px * m[0] + py * m[4] + pz * m[8] + m[12];
    y = px * m[1] + py * m[5] + pz * m[9] + m[13];
    z = px * m[2] + py * m[6] + pz * m[10] + m[14];
}

void XVector3::TransformNormal4(const XVector3& v, const XMatrix4& mat)
{
    const float vx = v.x, vy = v.y, vz = v.z;
    const float* m = mat.m;
    x = vx * m[0] + vy * m[4] + vz * m[8];
    y = vx * m[1] + vy * m[5] + vz * m[9];
    z = vx * m[2] + vy * m[6] + vz * m[10];
}

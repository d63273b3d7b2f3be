/*
 * Builds rotation quaternions from an axis and angle or from a matrix, composes them, and converts
 * them back to a matrix. ToMatrix does not normalise, so a quaternion that has drifted from unit
 * length needs Normalise first or the matrix is no longer a pure rotation.
 */
#include "engine/runtime/math/XQuat.h"

#include "engine/runtime/math/XMatrix3.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/math/ZefDetMath.h"

#include <cmath>

void XQuat::SetRotationAxis(const XVector3& axis, float angle)
{
    float s, c;
    // The matrix terms are products of two components, hence the half angle: 90 degrees about z
    // gives about (0, 0, 0.707, 0.707), and ToMatrix then sends x to y.
    ZefDetSinCos(angle * 0.5f, s, c);
    Set(axis.x * s, axis.y * s, axis.z * s, c);
}

void XQuat::Multiply(const XQuat& a, const XQuat& b)
{
    // Row vectors: applying a then b is the Hamilton product b * a.
    const XQuat r = {b.w * a.x + b.x * a.w + b.y * a.z - b.z * a.y, b.w * a.y - b.x * a.z + b.y * a.w + b.z * a.x,
                     b.w * a.z + b.x * a.y - b.y * a.x + b.z * a.w, b.w * a.w - b.x * a.x - b.y * a.y - b.z * a.z};
    *this = r;
}

void XQuat::Normalise()
{
    const float length = std::sqrt(x * x + y * y + z * z + w * w);
    // The negated test also catches NaN; a length that overflowed to infinity gives the identity
    // too.
    if (!(length > 0.0f) || !std::isfinite(length)) {
        SetIdentity();
        return;
    }
    const float inv = 1.0f / length;
    Set(x * inv, y * inv, z * inv, w * inv);
}

void XQuat::ToMatrix(XMatrix3& out) const
{
    const float xx = x * x, yy = y * y, zz = z * z;
    const float xy = x * y, xz = x * z, yz = y * z;
    const float wx = w * x, wy = w * y, wz = w * z;
    out.m[0][0] = 1.0f - 2.0f * (yy + zz);
    out.m[0][1] = 2.0f * (xy + wz);
    out.m[0][2] = 2.0f * (xz - wy);
    out.m[1][0] = 2.0f * (xy - wz);
    out.m[1][1] = 1.0f - 2.0f * (xx + zz);
    out.m[1][2] = 2.0f * (yz + wx);
    out.m[2][0] = 2.0f * (xz + wy);
    out.m[2][1] = 2.0f * (yz - wx);
    out.m[2][2] = 1.0f - 2.0f * (xx + yy);
}

void XQuat::FromMatrix(const XMatrix3& rotation)
{
    const auto& m = rotation.m;
    const float trace = m[0][0] + m[1][1] + m[2][2];
    // Divide by the largest of the four candidates to stay clear of cancellation.
    if (trace > 0.0f) {
        // For a unit quaternion trace + 1 = 4ww, so s = 4w, and m[1][2] - m[2][1] = 4wx leaves x.
        // The identity has trace 3, s = 4 and w = 1.
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        Set((m[1][2] - m[2][1]) / s, (m[2][0] - m[0][2]) / s, (m[0][1] - m[1][0]) / s, 0.25f * s);
    } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        // Here s = 4x. A half turn about x has diagonal (1, -1, -1) and trace -1, giving s = 4 and
        // x = 1.
        const float s = std::sqrt(1.0f + m[0][0] - m[1][1] - m[2][2]) * 2.0f;
        Set(0.25f * s, (m[1][0] + m[0][1]) / s, (m[2][0] + m[0][2]) / s, (m[1][2] - m[2][1]) / s);
    } else if (m[1][1] > m[2][2]) {
        const float s = std::sqrt(1.0f + m[1][1] - m[0][0] - m[2][2]) * 2.0f;
        Set((m[0][1] + m[1][0]) / s, 0.25f * s, (m[2][1] + m[1][2]) / s, (m[2][0] - m[0][2]) / s);
    } else {
        const float s = std::sqrt(1.0f + m[2][2] - m[0][0] - m[1][1]) * 2.0f;
        Set((m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, 0.25f * s, (m[0][1] - m[1][0]) / s);
    }
    if (w < 0.0f)
        Set(-x, -y, -z, -w);
}

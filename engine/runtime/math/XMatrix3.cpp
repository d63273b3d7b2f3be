/*
 * Builds, combines and inverts 3 x 3 matrices for row vectors. Products and transposes are formed
 * in a local and stored last, which lets the in-place rotations and Transpose pass this matrix as
 * an operand. The rotation builders all take sine and cosine from ZefDetSinCos, and Inverse is
 * InvertQuiet plus a report on failure.
 */
#include "engine/runtime/math/XMatrix3.h"

#include "engine/runtime/math/ZefDetMath.h"
#include "engine/runtime/math/ZefMathReport.h"

#include <cmath>

const XMatrix3 XMatrix3::Identity = {{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};

void XMatrix3::SetIdentity()
{
    *this = Identity;
}

void XMatrix3::SetScale(float a, float b, float c)
{
    *this = {{{a, 0.0f, 0.0f}, {0.0f, b, 0.0f}, {0.0f, 0.0f, c}}};
}

// Axis-angle formula with t = 1 - cos. The axis is not normalised here: (0, 0, 1) gives the same
// matrix as RotationZ, but (0, 0, 2) at a quarter turn would put 4 in m[2][2], which is no
// rotation.
void XMatrix3::SetRotation(float x, float y, float z, float angle)
{
    float s, c;
    ZefDetSinCos(angle, s, c);
    const float t = 1.0f - c;
    m[0][0] = c + x * x * t;
    m[0][1] = x * y * t + z * s;
    m[0][2] = x * z * t - y * s;
    m[1][0] = x * y * t - z * s;
    m[1][1] = c + y * y * t;
    m[1][2] = y * z * t + x * s;
    m[2][0] = x * z * t + y * s;
    m[2][1] = y * z * t - x * s;
    m[2][2] = c + z * z * t;
}

void XMatrix3::SetRotationAxis(const XVector3& axis, float angle)
{
    SetRotation(axis.x, axis.y, axis.z, angle);
}

// A positive quarter turn takes y to z, as row 1 becomes (0, 0, 1).
XMatrix3 XMatrix3::RotationX(float angle)
{
    float s, c;
    ZefDetSinCos(angle, s, c);
    return {{{1.0f, 0.0f, 0.0f}, {0.0f, c, s}, {0.0f, -s, c}}};
}

// The minus sign sits in row 0 here, unlike in the X and Z forms: a positive quarter turn takes z
// to x and x to -z.
XMatrix3 XMatrix3::RotationY(float angle)
{
    float s, c;
    ZefDetSinCos(angle, s, c);
    return {{{c, 0.0f, -s}, {0.0f, 1.0f, 0.0f}, {s, 0.0f, c}}};
}

// A positive quarter turn takes x to y.
XMatrix3 XMatrix3::RotationZ(float angle)
{
    float s, c;
    ZefDetSinCos(angle, s, c);
    return {{{c, s, 0.0f}, {-s, c, 0.0f}, {0.0f, 0.0f, 1.0f}}};
}

void XMatrix3::Multiply(const XMatrix3& a, const XMatrix3& b)
{
    XMatrix3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    *this = r;
}

void XMatrix3::Transpose()
{
    TransposeOf(*this);
}

void XMatrix3::TransposeOf(const XMatrix3& other)
{
    XMatrix3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = other.m[j][i];
    *this = r;
}

// Scaling rows equals multiplying by a scale matrix on the left, so the scale applies before
// whatever the matrix already does.
void XMatrix3::Scale(float a, float b, float c)
{
    const float f[3] = {a, b, c};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] *= f[i];
}

// The factor on the right mixes columns 1 and 2 and leaves column 0, so the axis images turn about
// the fixed x axis.
void XMatrix3::PostRotateX(float angle)
{
    Multiply(*this, RotationX(angle));
}

void XMatrix3::PostRotateY(float angle)
{
    Multiply(*this, RotationY(angle));
}

void XMatrix3::PostRotateZ(float angle)
{
    Multiply(*this, RotationZ(angle));
}

// The factor on the left mixes rows 1 and 2 and keeps row 0, the image of the x axis.
void XMatrix3::PreRotateX(float angle)
{
    Multiply(RotationX(angle), *this);
}

void XMatrix3::PreRotateY(float angle)
{
    Multiply(RotationY(angle), *this);
}

void XMatrix3::PreRotateZ(float angle)
{
    Multiply(RotationZ(angle), *this);
}

bool XMatrix3::InvertQuiet(const XMatrix3& source, XMatrix3& out)
{
    const auto& a = source.m;
    // Cofactors of the first row give the determinant.
    const float c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    // The swapped order of the two products already holds the cofactor's minus sign, so the
    // determinant below is a plain sum.
    const float c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    const float c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    const float det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
    const float inv = 1.0f / det;
    // A zero, denormal or non-finite determinant would fill the result with infinities or NaNs.
    if (!std::isfinite(det) || !std::isfinite(inv))
        return false;
    XMatrix3 r;
    // The first row's cofactors go into the first column, because the inverse needs them
    // transposed. For a diagonal of 2, 4, 5: c00 = 20, det = 40, and m[0][0] becomes 0.5.
    r.m[0][0] = c00 * inv;
    r.m[1][0] = c01 * inv;
    r.m[2][0] = c02 * inv;
    r.m[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * inv;
    r.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * inv;
    r.m[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * inv;
    r.m[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * inv;
    r.m[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * inv;
    r.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * inv;
    // Stored only once everything is computed, so out may be the source itself and a failure
    // leaves it untouched; Inverse relies on both.
    out = r;
    return true;
}

ZefResult XMatrix3::Inverse(const XMatrix3& other)
{
    if (!InvertQuiet(other, *this)) {
        ZefMathReport("XMatrix3", __LINE__, "Singular matrix, no inverse!\n");
        return E_FAIL;
    }
    return S_OK;
}

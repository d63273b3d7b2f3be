/*
 * Builds, composes, inverts and compares affine transforms, leaving the 3 x 3 part to XMatrix3 and
 * working out the translation row here. The setters overwrite both parts, while Translate and
 * Scale each change one part and leave the other alone. Multiply and Inverse fill a local result
 * and store it last, so operands may alias the destination.
 */
#include "engine/runtime/math/XMatrix43.h"

#include "engine/runtime/math/ZefMathReport.h"

#include <cmath>

const XMatrix43 XMatrix43::Identity = {{{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}},
                                       {0.0f, 0.0f, 0.0f}};

void XMatrix43::SetIdentity()
{
    *this = Identity;
}

void XMatrix43::SetScale(float a, float b, float c)
{
    R.SetScale(a, b, c);
    T = {0.0f, 0.0f, 0.0f};
}

void XMatrix43::SetRotation(float x, float y, float z, float angle)
{
    R.SetRotation(x, y, z, angle);
    T = {0.0f, 0.0f, 0.0f};
}

void XMatrix43::SetRotationAxis(const XVector3& axis, float angle)
{
    R.SetRotationAxis(axis, angle);
    T = {0.0f, 0.0f, 0.0f};
}

void XMatrix43::SetTranslation(float x, float y, float z)
{
    R.SetIdentity();
    T = {x, y, z};
}

void XMatrix43::Multiply(const XMatrix43& a, const XMatrix43& b)
{
    XMatrix43 r;
    r.R.Multiply(a.R, b.R);
    // With a.T = (1, 0, 0) and b scaling by 2 then moving by (0, 5, 0), this gives (2, 5, 0).
    r.T.TransformPoint(a.T, b);
    *this = r;
}

ZefResult XMatrix43::Inverse(const XMatrix43& other)
{
    XMatrix43 r;
    if (!XMatrix3::InvertQuiet(other.R, r.R)) {
        ZefMathReport("XMatrix43", __LINE__, "Singular matrix, no inverse!\n");
        return E_FAIL;
    }
    const float tx = other.T.x, ty = other.T.y, tz = other.T.z;
    const auto& q = r.R.m;
    // For R = 2 x identity and T = (4, 0, 0), T.x becomes -(4 x 0.5) = -2.
    r.T.x = -(tx * q[0][0] + ty * q[1][0] + tz * q[2][0]);
    r.T.y = -(tx * q[0][1] + ty * q[1][1] + tz * q[2][1]);
    r.T.z = -(tx * q[0][2] + ty * q[1][2] + tz * q[2][2]);
    *this = r;
    return S_OK;
}

void XMatrix43::Translate(float x, float y, float z)
{
    T.x += x;
    T.y += y;
    T.z += z;
}

void XMatrix43::Scale(float a, float b, float c)
{
    R.Scale(a, b, c);
}

bool XMatrix43::IsEqual(const XMatrix43& a, const XMatrix43& b, float tolerance)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (!(std::fabs(a.R.m[i][j] - b.R.m[i][j]) <= tolerance))
                return false;
    return a.T.IsNear(b.T, tolerance);
}

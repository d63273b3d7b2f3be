/*
 * Works on 4 x 4 matrices kept as 16 floats, rows first, with the translation in elements 12 to 14
 * and the projective column in 3, 7, 11 and 15. Products and inverses are built in a local and
 * stored last, so source and destination may be the same matrix and a failed inverse changes
 * nothing. InverseAffine takes the cheaper route through the 3 x 3 inverse and refuses a
 * projective column, while Inverse expands full 4 x 4 cofactors.
 */
#include "engine/runtime/math/XMatrix4.h"

#include "engine/runtime/math/XMatrix3.h"
#include "engine/runtime/math/XMatrix43.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/math/ZefMathReport.h"

#include <cmath>

namespace {

// The report positions are fixed: tools and people grep the log for them.
constexpr int kNonAffineScaleLine = 99;
constexpr int kNonAffineColumnLine = 104;
constexpr int kNoUniqueInverseLine = 151;

float Det3(float a, float b, float c, float d, float e, float f, float g, float h, float i)
{
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

// Determinant of the 3 x 3 left after removing row r and column c.
float Minor(const float* m, int r, int c)
{
    // Filled in row order: removing row 0 and column 1 keeps elements 4, 6, 7, 8, 10, 11, 12, 14
    // and 15.
    float s[9];
    int n = 0;
    for (int i = 0; i < 4; ++i) {
        if (i == r)
            continue;
        for (int j = 0; j < 4; ++j) {
            if (j == c)
                continue;
            s[n++] = m[4 * i + j];
        }
    }
    return Det3(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8]);
}

} // namespace

const XMatrix4 XMatrix4::Identity = {
    {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}};

void XMatrix4::SetIdentity()
{
    *this = Identity;
}

void XMatrix4::SetRotation(float x, float y, float z, float angle)
{
    XMatrix3 r;
    r.SetRotation(x, y, z, angle);
    // Resets the translation and the fourth column too, so the call replaces the whole matrix and
    // not just its rotation part.
    SetIdentity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[4 * i + j] = r.m[i][j];
}

void XMatrix4::SetRotationAxis(const XVector3& axis, float angle)
{
    SetRotation(axis.x, axis.y, axis.z, angle);
}

// Scales the first three rows in their first three columns. The translation row stays as it is,
// since the scale applies before the matrix.
void XMatrix4::Scale(float a, float b, float c)
{
    const float f[3] = {a, b, c};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[4 * i + j] *= f[i];
}

// The offset passes through the rows before it is added: with row 0 at (2, 0, 0), moving x by 3
// adds 6 to m[12]. Only row 3 is written and only rows 0 to 2 are read, so no copy is needed.
void XMatrix4::PreTranslate(float x, float y, float z)
{
    for (int j = 0; j < 3; ++j)
        m[12 + j] += x * m[j] + y * m[4 + j] + z * m[8 + j];
}

void XMatrix4::FromMatrix43(const XMatrix43& a)
{
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            m[4 * i + j] = a.R.m[i][j];
        m[4 * i + 3] = 0.0f;
    }
    m[12] = a.T.x;
    m[13] = a.T.y;
    m[14] = a.T.z;
    m[15] = 1.0f;
}

void XMatrix4::Multiply(const XMatrix4& a, const XMatrix4& b)
{
    XMatrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[4 * i + j] = a.m[4 * i] * b.m[j] + a.m[4 * i + 1] * b.m[4 + j] + a.m[4 * i + 2] * b.m[8 + j] +
                             a.m[4 * i + 3] * b.m[12 + j];
    *this = r;
}

// The product is a x p, so a applies first although p is the first parameter. The fourth column of
// a is implied as (0, 0, 0, 1): its zeros drop a term from the upper rows, and its one adds row 3
// of p to the last.
void XMatrix4::MultiplyMatrix43(const XMatrix4& p, const XMatrix43& a, XMatrix4& out)
{
    XMatrix4 r;
    const float* q = p.m;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[4 * i + j] = a.R.m[i][0] * q[j] + a.R.m[i][1] * q[4 + j] + a.R.m[i][2] * q[8 + j];
    for (int j = 0; j < 4; ++j)
        r.m[12 + j] = a.T.x * q[j] + a.T.y * q[4 + j] + a.T.z * q[8 + j] + q[12 + j];
    out = r;
}

ZefResult XMatrix4::InverseAffine(const XMatrix4& source)
{
    const float* s = source.m;
    // Written as "not within" so that NaNs count as non-affine too.
    if (!(std::fabs(s[15] - 1.0f) <= 0.001f)) {
        ZefMathReport("XMatrix4", kNonAffineScaleLine, "Non-affine matrix, no inverse!\n");
        return E_INVALIDARG;
    }
    if (!(std::fabs(s[3]) <= 0.001f) || !(std::fabs(s[7]) <= 0.001f) || !(std::fabs(s[11]) <= 0.001f)) {
        ZefMathReport("XMatrix4", kNonAffineColumnLine, "Non-affine matrix, no inverse!\n");
        return E_INVALIDARG;
    }
    XMatrix3 rotation = {{{s[0], s[1], s[2]}, {s[4], s[5], s[6]}, {s[8], s[9], s[10]}}};
    XMatrix3 inverse;
    if (!XMatrix3::InvertQuiet(rotation, inverse)) {
        ZefMathReport("XMatrix4", __LINE__, "Singular matrix, no inverse!\n");
        return E_FAIL;
    }
    const auto& q = inverse.m;
    const float tx = s[12], ty = s[13], tz = s[14];
    XMatrix4 r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            r.m[4 * i + j] = q[i][j];
        r.m[4 * i + 3] = 0.0f;
    }
    // The translation is undone after the rotation part, so it is run through the inverse and
    // negated. Scale 2 with offset 6 gives 0.5 and -3: x = 1 goes to 8 and back to 8 * 0.5 - 3 =
    // 1.
    r.m[12] = -(tx * q[0][0] + ty * q[1][0] + tz * q[2][0]);
    r.m[13] = -(tx * q[0][1] + ty * q[1][1] + tz * q[2][1]);
    r.m[14] = -(tx * q[0][2] + ty * q[1][2] + tz * q[2][2]);
    // The fourth column is written as exactly (0, 0, 0, 1), so a deviation the checks let through
    // is not carried over.
    r.m[15] = 1.0f;
    *this = r;
    return S_OK;
}

ZefResult XMatrix4::Inverse(const XMatrix4& source)
{
    const float* s = source.m;
    float cofactor[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            const float minor = Minor(s, i, j);
            // Signs alternate like a chessboard, negative where row plus column is odd.
            cofactor[4 * i + j] = ((i + j) & 1) ? -minor : minor;
        }
    // Expansion along row 0, reusing the cofactors already computed.
    const float det = s[0] * cofactor[0] + s[1] * cofactor[1] + s[2] * cofactor[2] + s[3] * cofactor[3];
    // Written as "not at least" so that a NaN determinant fails as well.
    if (!(std::fabs(det) >= 0.00001f) || !std::isfinite(det)) {
        // The limit is absolute and so depends on scale: a uniform scale of 0.02 has determinant
        // 0.000008 and is refused here, though InverseAffine accepts it.
        ZefMathReport("XMatrix4", kNoUniqueInverseLine, "No unique inverse!\n");
        return E_FAIL;
    }
    XMatrix4 r;
    // The swapped indices transpose the cofactors: element 1 of the result comes from cofactor 4.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[4 * i + j] = cofactor[4 * j + i] / det;
    *this = r;
    return S_OK;
}

#pragma once
// 4 x 4 single-precision matrix, sixteen floats rows first (element (r, c) at index 4r + c), which is
// also OpenGL's memory order. Row 3 (indices 12-14) is the translation; an affine matrix has
// column 3 = (0, 0, 0, 1).
#include "engine/runtime/base/ZefTypes.h"

struct XVector3;
struct XMatrix43;

struct XMatrix4
{
    float m[16];

    static const XMatrix4 Identity;

    float& At(int row, int column) { return m[4 * row + column]; }
    float At(int row, int column) const { return m[4 * row + column]; }

    void SetIdentity();
    // 3 x 3 part rotates about the unit axis (x, y, z); the rest is identity.
    void SetRotation(float x, float y, float z, float angle);
    void SetRotationAxis(const XVector3& axis, float angle);
    // Columns 0-2 of rows 0, 1, 2 times a, b, c.
    void Scale(float a, float b, float c);
    // Row 3 += x row 0 + y row 1 + z row 2 (columns 0-2): the translation applies before the matrix.
    void PreTranslate(float x, float y, float z);
    // Widens an affine matrix: fourth column (0, 0, 0, 1).
    void FromMatrix43(const XMatrix43& a);

    // this = a x b. Either operand may be this matrix.
    void Multiply(const XMatrix4& a, const XMatrix4& b);
    // out = a x p, with a taken as a 4 x 4 whose column 3 is (0, 0, 0, 1). out may alias p.
    static void MultiplyMatrix43(const XMatrix4& p, const XMatrix43& a, XMatrix4& out);

    // Inverse of an affine matrix. A non-affine source is reported (E_INVALIDARG), a singular 3 x 3
    // part too (E_FAIL); on failure this matrix is left unchanged.
    ZefResult InverseAffine(const XMatrix4& source);
    // General inverse: adjugate divided by the determinant. |determinant| < 0.00001 is reported
    // (E_FAIL) and leaves this matrix unchanged.
    ZefResult Inverse(const XMatrix4& source);
};
static_assert(sizeof(XMatrix4) == 64);

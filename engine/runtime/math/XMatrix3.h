#pragma once
// 3 x 3 single-precision matrix, rows first (m[r][c] at index 3r + c).
// Rows are the images of the axes; in a product a x b, a applies first.
#include "engine/runtime/base/ZefTypes.h"
#include "engine/runtime/math/XVector3.h"

struct XMatrix3
{
    float m[3][3];

    static const XMatrix3 Identity;

    void SetIdentity();
    void SetScale(float a, float b, float c);
    // Rotation by angle (radians) about the unit axis (x, y, z); the sines are the deterministic
    // ones of ZefDetMath, so match logic may build rotations with it.
    void SetRotation(float x, float y, float z, float angle);
    void SetRotationAxis(const XVector3& axis, float angle);

    // this = a x b. Either operand may be this matrix.
    void Multiply(const XMatrix3& a, const XMatrix3& b);
    void Transpose();
    void TransposeOf(const XMatrix3& other);
    // Row 0 times a, row 1 times b, row 2 times c.
    void Scale(float a, float b, float c);

    // M = M x R (the rotation applies after the matrix).
    void PostRotateX(float angle);
    void PostRotateY(float angle);
    void PostRotateZ(float angle);
    // M = R x M (the rotation applies before the matrix).
    void PreRotateX(float angle);
    void PreRotateY(float angle);
    void PreRotateZ(float angle);

    // Cofactors times 1 / determinant. A singular matrix is reported and leaves this one unchanged (E_FAIL).
    ZefResult Inverse(const XMatrix3& other);

    // The cofactor inverse without reporting; false (out untouched) when the matrix has no finite inverse.
    static bool InvertQuiet(const XMatrix3& source, XMatrix3& out);

    // Elementary rotations in row-vector form.
    static XMatrix3 RotationX(float angle);
    static XMatrix3 RotationY(float angle);
    static XMatrix3 RotationZ(float angle);
};
static_assert(sizeof(XMatrix3) == 36);

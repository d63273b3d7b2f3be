#pragma once
// Affine transform: three rotation-and-scale rows R followed by the translation row T.
// A point p maps to p x R + T.
#include "engine/runtime/base/ZefTypes.h"
#include "engine/runtime/math/XMatrix3.h"
#include "engine/runtime/math/XVector3.h"

struct XMatrix43
{
    XMatrix3 R;
    XVector3 T;

    static const XMatrix43 Identity;

    void SetIdentity();
    void SetScale(float a, float b, float c);
    // Rotation about the unit axis (x, y, z), translation 0.
    void SetRotation(float x, float y, float z, float angle);
    void SetRotationAxis(const XVector3& axis, float angle);
    // Identity rotation with the given translation.
    void SetTranslation(float x, float y, float z);

    // this = a x b: R = Ra x Rb, T = Ta x Rb + Tb. Either operand may be this matrix.
    void Multiply(const XMatrix43& a, const XMatrix43& b);
    // R' = inverse of R, T' = -(T x R'). A singular R is reported and leaves this one unchanged (E_FAIL).
    ZefResult Inverse(const XMatrix43& other);

    // Adds to the translation.
    void Translate(float x, float y, float z);
    // Scales the rows of R.
    void Scale(float a, float b, float c);

    // Every rotation element, then every translation component, differs by at most the tolerance.
    static bool IsEqual(const XMatrix43& a, const XMatrix43& b, float tolerance);
};
static_assert(sizeof(XMatrix43) == 48);

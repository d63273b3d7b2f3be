#pragma once
// Vec3: the game's vector with the in-place helpers its logic shares; the same three floats
// as XVector3, so either may stand for the other.
#include "engine/runtime/math/XVector3.h"

struct Vec3 : XVector3
{
    // this += other, component by component.
    Vec3& AddInPlace(const XVector3& other)
    {
        x += other.x;
        y += other.y;
        z += other.z;
        return *this;
    }
    // this = a + b, component by component (a or b may be this vector).
    Vec3& SetSum(const XVector3& a, const XVector3& b)
    {
        const float sx = a.x + b.x, sy = a.y + b.y, sz = a.z + b.z;
        x = sx;
        y = sy;
        z = sz;
        return *this;
    }
};
static_assert(sizeof(Vec3) == sizeof(XVector3));

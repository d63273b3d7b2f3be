#pragma once
// Bounding sphere: centre and radius; a negative radius means empty.
#include "engine/runtime/math/XVector3.h"

struct XBoundBox;
struct XMatrix43;
struct XMatrix4;

struct XBoundSphere
{
    XVector3 Centre;
    float Radius;

    bool IsEmpty() const { return Radius < 0.0f; }
    void SetEmpty()
    {
        Centre = {0.0f, 0.0f, 0.0f};
        Radius = -1.0f;
    }

    // Smallest sphere around both (an empty one contributes nothing). Either may be this sphere.
    void Union(const XBoundSphere& a, const XBoundSphere& b);
    // Sphere through the box's corners; an empty box gives radius -1.
    void FromBox(const XBoundBox& box);
    // Centre transformed as a point; the radius grows with the largest row scale of the matrix
    // when that scale is clearly not 1.
    void Transform43(const XBoundSphere& sphere, const XMatrix43& matrix);
    void Transform4(const XBoundSphere& sphere, const XMatrix4& matrix);
};
static_assert(sizeof(XBoundSphere) == 16);

/*
 * Builds one matrix for each axis, picks their order through pointers and multiplies twice to get
 * the rotation. The order changes only the sequence of the products: angles.x turns about x in
 * every case.
 */
#include "engine/scene/graph/ZefEulerToMatrix.h"

#include "engine/runtime/math/ZefSinCos.h"

namespace {
// With s = 1 and c = 0 the row vector (0, 1, 0) becomes (0, 0, 1), so a positive angle turns y
// towards z. In the same way Qy turns z towards x and Qz turns x towards y.
XMatrix3 Qx(float s, float c)
{
    return XMatrix3{{{1, 0, 0}, {0, c, s}, {0, -s, c}}};
}
XMatrix3 Qy(float s, float c)
{
    return XMatrix3{{{c, 0, -s}, {0, 1, 0}, {s, 0, c}}};
}
XMatrix3 Qz(float s, float c)
{
    return XMatrix3{{{c, s, 0}, {-s, c, 0}, {0, 0, 1}}};
}
} // namespace

XMatrix3& ZefEulerToMatrix(const XVector3& angles, uint32_t order, XMatrix3& out)
{
    float sx, cx, sy, cy, sz, cz;
    ZefSinCos(sx, angles.x, cx);
    ZefSinCos(sy, angles.y, cy);
    ZefSinCos(sz, angles.z, cz);
    const XMatrix3 x = Qx(sx, cx);
    const XMatrix3 y = Qy(sy, cy);
    const XMatrix3 z = Qz(sz, cz);
    const XMatrix3* first;
    const XMatrix3* second;
    const XMatrix3* third;
    switch (order) {
    case kRotateOrderXYZ:
        first = &x, second = &y, third = &z;
        break;
    case kRotateOrderYZX:
        first = &y, second = &z, third = &x;
        break;
    case kRotateOrderZXY:
        first = &z, second = &x, third = &y;
        break;
    case kRotateOrderXZY:
        first = &x, second = &z, third = &y;
        break;
    case kRotateOrderYXZ:
        first = &y, second = &x, third = &z;
        break;
    // Also catches values out of range, so the three pointers are set on every path.
    default:
        first = &z, second = &y, third = &x;
        break;
    }
    // A separate matrix holds the first product, so neither Multiply writes to a matrix it is
    // reading.
    XMatrix3 partial;
    partial.Multiply(*first, *second);
    out.Multiply(partial, *third);
    return out;
}

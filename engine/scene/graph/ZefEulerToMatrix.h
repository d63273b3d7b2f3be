#pragma once
// Rotation rows from three angles (radians, x y z) and a rotate order. The first-named axis
// applies first (points are row vectors): order XYZ gives Qx * Qy * Qz. Sines and cosines come
// from the fast 16-bit-angle ZefSinCos, so every machine builds the same bits.
#include "engine/runtime/math/XMatrix3.h"
#include "engine/runtime/math/XVector3.h"

#include <cstdint>

enum RotateOrder : uint32_t
{
    kRotateOrderXYZ = 0,
    kRotateOrderYZX = 1,
    kRotateOrderZXY = 2,
    kRotateOrderXZY = 3,
    kRotateOrderYXZ = 4,
    kRotateOrderZYX = 5,
};

// Writes the rotation into out and returns it; an order outside 0-5 counts as ZYX.
XMatrix3& ZefEulerToMatrix(const XVector3& angles, uint32_t order, XMatrix3& out);

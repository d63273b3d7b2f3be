#pragma once
// A box turned freely in space and the test whether two of them overlap: the cameras' occlusion
// boxes and the random landscape generators' piece boxes.
#include "engine/runtime/math/XVector3.h"

// Centre, three unit axes and the half extent along each.
struct OrientedBox
{
    XVector3 Centre;
    XVector3 Axis[3];
    float Half[3];
};
// The separating-axis test; boxes that only touch overlap.
bool OrientedBoxesOverlap(const OrientedBox& a, const OrientedBox& b);

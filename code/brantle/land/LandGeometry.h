#pragma once
// Small geometry helpers of the land code.
#include "engine/runtime/math/XMatrix3.h"
#include "engine/runtime/math/XVector3.h"

// Rotation angles (about x, about y, about z) of a rotation given by its three axis rows, in the
// form of a stored frame's Orientation (rotate about x, then y, then z).
XVector3 OrientationFromAxes(const XMatrix3& axes);

// The rotation of Orientation angles: about x, then y, then z (row vectors).
XMatrix3 RotationFromOrientation(const XVector3& angles);

// Roots of a t^2 + b t + c = 0. Returns (-b - sqrt(D)) / 2a and stores (-b + sqrt(D)) / 2a in
// *second. Nearly linear (|a| < 1e-7): -c / b, or -1 when b is 0, and a second root of -1;
// no real root: -1 and -1.
float SolveQuadratic(float c, float b, float a, float* second);

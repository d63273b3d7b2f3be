#pragma once
// Axis-aligned bounding box; empty when Min.x > Max.x.
#include "engine/runtime/math/XVector3.h"

#include <cstddef>
#include <cstdint>

struct XBoundSphere;

struct XBoundBox
{
    XVector3 Min;
    XVector3 Max;

    // Min at +FLT_MAX and Max at -FLT_MAX on every axis: widening by any point gives that point.
    static const XBoundBox Empty;

    bool IsEmpty() const { return Min.x > Max.x; }
    void Set(float minX, float minY, float minZ, float maxX, float maxY, float maxZ);
    // Box around the sphere; an empty sphere gives the empty box.
    void FromSphere(const XBoundSphere& sphere);
    // Box of packed 12-byte points; no points give the empty box.
    void FromPoints(const XVector3* points, size_t count);
    // Box of 16-byte points (four floats each, the first three used).
    void FromPoints4(const float* points, size_t count);
    // Box of 16-bit integer triples, each axis scaled by scale / 32768.
    void FromShortPoints(const int16_t* points, size_t count, const XVector3& scale);
    // Box of 16-bit integer triples scaled by 1 / 2^shift.
    void FromShortPointsShift(const int16_t* points, size_t count, int shift);
};
static_assert(sizeof(XBoundBox) == 24);

#pragma once
// The times at which a path p(t) = start + velocity t + halfAcceleration t^2 crosses the six
// planes of a box, each with the bit of its half-space (x >= min 0x01, y >= min 0x20,
// z >= min 0x04, x <= max 0x02, y <= max 0x10, z <= max 0x08), sorted ascending with the end
// time (bit 0) among them. The path is inside the box while the mask holds all six bits; a sweep
// walks the list, toggling the mask at each time. Shared by the land-frame and heightmap sweeps.
#include "engine/runtime/math/XVector3.h"

#include <cstdint>

constexpr uint8_t kBoxInside = 0x3F;

struct LandBoxCrossings
{
    static constexpr uint32_t kCount = 13;
    float Times[kCount];
    uint8_t Bits[kCount];
    // Entries in use: 13 for a ballistic path, 7 for a straight one.
    uint32_t Count;
    // The half-spaces the start lies in (comparisons inclusive).
    uint8_t StartMask;
};

// Both roots of each plane's quadratic (SolveQuadratic: a missing root reads -1), then the end
// time, bubble-sorted ascending, ties keeping plane order.
void ComputeBoxCrossingTimes(const XVector3& start, const XVector3& velocity, const XVector3& halfAcceleration,
                             const XVector3& boxMin, const XVector3& boxMax, float endTime, LandBoxCrossings* out);

// The same for a straight path: one time per plane (-1 where the path runs parallel to it), then
// the end time: seven entries, sorted ascending.
void ComputeLinearBoxCrossingTimes(const XVector3& start, const XVector3& velocity, const XVector3& boxMin,
                                   const XVector3& boxMax, float endTime, LandBoxCrossings* out);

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

// The same for a path without sideways speed or pull (velocity and halfAcceleration 0 in x and
// z), whose x and z planes give no time but -1: only the y planes' times and the end time, sorted
// alike, so that the entries at or after time 0 are those of the full list. False (the list not
// to be used) when a time is NaN, whose place in the full list the x and z entries decide.
bool ComputeUprightBoxCrossingTimes(const XVector3& start, const XVector3& velocity, const XVector3& halfAcceleration,
                                    const XVector3& boxMin, const XVector3& boxMax, float endTime,
                                    LandBoxCrossings* out);

// The same for a straight path: one time per plane (-1 where the path runs parallel to it), then
// the end time: seven entries, sorted ascending.
void ComputeLinearBoxCrossingTimes(const XVector3& start, const XVector3& velocity, const XVector3& boxMin,
                                   const XVector3& boxMax, float endTime, LandBoxCrossings* out);

// The same lists with only the entries that a walk from time 0 to the end time reads: those after
// 0 and not after the end time (the start mask already describes time 0, and the walk stops at
// the end time). Equal times are read together, so the masks the walk sees are those of the whole
// list; a list holding a NaN, which takes part in the walk where it stands, is kept whole.
void ComputeBoxCrossingWindow(const XVector3& start, const XVector3& velocity, const XVector3& halfAcceleration,
                              const XVector3& boxMin, const XVector3& boxMax, float endTime, LandBoxCrossings* out);
void ComputeLinearBoxCrossingWindow(const XVector3& start, const XVector3& velocity, const XVector3& boxMin,
                                    const XVector3& boxMax, float endTime, LandBoxCrossings* out);

/*
 * Lists the times at which a path meets the planes of a box, each tagged with the half-space bit
 * that flips there. For the general and the straight path, a helper writes the times plane by
 * plane, appends the end time and sets the start mask. The public functions then sort that list,
 * the window variants trimming it first. The upright variant writes its shorter list itself and
 * can reject it. The caller's output list is the sole state passed between these steps.
 */
#include "code/brantle/land/LandBoxCrossing.h"

#include "code/brantle/land/LandGeometry.h"

#include <cstring>

namespace {

// Both bounds are inclusive, so a start exactly on a face counts as inside it. A NaN coordinate
// fails both of its comparisons and leaves both bits of that axis clear.
uint8_t StartMask(const XVector3& s, const XVector3& lo, const XVector3& hi)
{
    return uint8_t((s.x >= lo.x ? 0x01 : 0) | (s.y >= lo.y ? 0x20 : 0) | (s.z >= lo.z ? 0x04 : 0) |
                   (s.x <= hi.x ? 0x02 : 0) | (s.y <= hi.y ? 0x10 : 0) | (s.z <= hi.z ? 0x08 : 0));
}

// Ascending, moving an entry only past strictly greater ones, so equal times keep their order.
void SortStable(LandBoxCrossings* out)
{
    // A NaN compares false either way, so it keeps its index and no later entry moves past it: 5,
    // NaN, 2 stays as it is.
    for (uint32_t i = 1; i < out->Count; ++i) {
        const float time = out->Times[i];
        const uint8_t bit = out->Bits[i];
        uint32_t j = i;
        for (; j > 0 && out->Times[j - 1] > time; --j) {
            out->Times[j] = out->Times[j - 1];
            out->Bits[j] = out->Bits[j - 1];
        }
        out->Times[j] = time;
        out->Bits[j] = bit;
    }
}

// Drops the entries outside (0, endTime], keeping the order of the rest; a list holding a NaN
// stays whole. One pass, without branches on the times: the kept entries go to a side list,
// taken only when no NaN turned up.
void KeepWindow(float endTime, LandBoxCrossings* out)
{
    float times[LandBoxCrossings::kCount];
    uint8_t bits[LandBoxCrossings::kCount];
    uint32_t kept = 0;
    bool notANumber = false;
    const uint32_t count = out->Count < LandBoxCrossings::kCount ? out->Count : LandBoxCrossings::kCount;
    for (uint32_t i = 0; i < count; ++i) {
        const float time = out->Times[i];
        notANumber = notANumber || time != time;
        // Each entry is written at the next free slot, and the slot is claimed only if the time
        // passes, so a rejected entry is overwritten by the next one. With endTime 10, the times
        // -1, 4, 12, 10 leave 4, 10.
        times[kept] = time;
        bits[kept] = out->Bits[i];
        // The strict lower bound also drops the -1 of a missing root. An endTime of 0 or less
        // drops everything, the end entry included.
        kept += time > 0.0f && time <= endTime ? 1u : 0u;
    }
    // The end time is itself an entry, so a NaN endTime also leaves the list whole.
    if (notANumber)
        return;
    std::memcpy(out->Times, times, kept * sizeof(float));
    std::memcpy(out->Bits, bits, kept);
    out->Count = kept;
}

// The half-space bit of each plane: x, y, z minimum, then x, y, z maximum.
constexpr uint8_t kPlaneBits[6] = {0x01, 0x20, 0x04, 0x02, 0x10, 0x08};

// The crossings in plane order, unsorted.
void PlaneCrossings(const XVector3& start, const XVector3& velocity, const XVector3& halfAcceleration,
                    const XVector3& boxMin, const XVector3& boxMax, float endTime, LandBoxCrossings* out)
{
    const float s[3] = {start.x, start.y, start.z};
    const float v[3] = {velocity.x, velocity.y, velocity.z};
    const float a[3] = {halfAcceleration.x, halfAcceleration.y, halfAcceleration.z};
    const float planes[6] = {boxMin.x, boxMin.y, boxMin.z, boxMax.x, boxMax.y, boxMax.z};
    for (uint32_t plane = 0; plane < 6; ++plane) {
        const uint32_t axis = plane % 3;
        // Solves (s - plane) + v t + a t^2 = 0, with a already halved by the caller. Plane 4 is y
        // maximum: axis 1, entries 8 and 9, both with bit 0x10, so the second root undoes the flip
        // of the first.
        out->Times[2 * plane] = SolveQuadratic(s[axis] - planes[plane], v[axis], a[axis], &out->Times[2 * plane + 1]);
        out->Bits[2 * plane] = out->Bits[2 * plane + 1] = kPlaneBits[plane];
    }
    out->Times[12] = endTime;
    out->Bits[12] = 0;
    out->Count = 13;
    out->StartMask = StartMask(start, boxMin, boxMax);
}

void LinearPlaneCrossings(const XVector3& start, const XVector3& velocity, const XVector3& boxMin,
                          const XVector3& boxMax, float endTime, LandBoxCrossings* out)
{
    const float s[3] = {start.x, start.y, start.z};
    const float v[3] = {velocity.x, velocity.y, velocity.z};
    const float planes[6] = {boxMin.x, boxMin.y, boxMin.z, boxMax.x, boxMax.y, boxMax.z};
    for (uint32_t plane = 0; plane < 6; ++plane) {
        const uint32_t axis = plane % 3;
        // Solves s + v t = plane: from 2 at speed 4, the plane at 10 is met at 2. Zero speed is
        // caught first, since the division would give an infinity, or NaN for a start on the
        // plane.
        out->Times[plane] = v[axis] == 0.0f ? -1.0f : -(s[axis] - planes[plane]) / v[axis];
        out->Bits[plane] = kPlaneBits[plane];
    }
    out->Times[6] = endTime;
    out->Bits[6] = 0;
    out->Count = 7;
    out->StartMask = StartMask(start, boxMin, boxMax);
}

} // namespace

void ComputeBoxCrossingTimes(const XVector3& start, const XVector3& velocity, const XVector3& halfAcceleration,
                             const XVector3& boxMin, const XVector3& boxMax, float endTime, LandBoxCrossings* out)
{
    PlaneCrossings(start, velocity, halfAcceleration, boxMin, boxMax, endTime, out);
    SortStable(out);
}

bool ComputeUprightBoxCrossingTimes(const XVector3& start, const XVector3& velocity, const XVector3& halfAcceleration,
                                    const XVector3& boxMin, const XVector3& boxMax, float endTime,
                                    LandBoxCrossings* out)
{
    // Listed in the full list's order (y minimum, y maximum, the end), so that the stable sort
    // leaves equal times as that list has them.
    out->Times[0] = SolveQuadratic(start.y - boxMin.y, velocity.y, halfAcceleration.y, &out->Times[1]);
    out->Bits[0] = out->Bits[1] = kPlaneBits[1];
    out->Times[2] = SolveQuadratic(start.y - boxMax.y, velocity.y, halfAcceleration.y, &out->Times[3]);
    out->Bits[2] = out->Bits[3] = kPlaneBits[4];
    out->Times[4] = endTime;
    out->Bits[4] = 0;
    out->Count = 5;
    // This must come before the sort, which a NaN would block. On false the list is left unsorted
    // and StartMask is not written.
    for (uint32_t i = 0; i < out->Count; ++i)
        if (out->Times[i] != out->Times[i])
            return false;
    // The mask still covers x and z: no entry flips those bits, so a start outside the box
    // sideways never reaches the full mask.
    out->StartMask = StartMask(start, boxMin, boxMax);
    SortStable(out);
    return true;
}

void ComputeLinearBoxCrossingTimes(const XVector3& start, const XVector3& velocity, const XVector3& boxMin,
                                   const XVector3& boxMax, float endTime, LandBoxCrossings* out)
{
    LinearPlaneCrossings(start, velocity, boxMin, boxMax, endTime, out);
    SortStable(out);
}

void ComputeBoxCrossingWindow(const XVector3& start, const XVector3& velocity, const XVector3& halfAcceleration,
                              const XVector3& boxMin, const XVector3& boxMax, float endTime, LandBoxCrossings* out)
{
    PlaneCrossings(start, velocity, halfAcceleration, boxMin, boxMax, endTime, out);
    // Trimming keeps the order of equal times, so sorting afterwards gives the same ties as
    // sorting the whole list, with fewer entries to move.
    KeepWindow(endTime, out);
    SortStable(out);
}

void ComputeLinearBoxCrossingWindow(const XVector3& start, const XVector3& velocity, const XVector3& boxMin,
                                    const XVector3& boxMax, float endTime, LandBoxCrossings* out)
{
    LinearPlaneCrossings(start, velocity, boxMin, boxMax, endTime, out);
    KeepWindow(endTime, out);
    SortStable(out);
}

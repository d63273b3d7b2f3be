#pragma once
// LandCollisionQuery: the one current land query of the program and its result. Everything that
// moves asks it where a point travelling on a ballistic path (TrajectorySweep) or along a straight
// segment (SweepSegment, timed in 1000 steps) first meets the land frames, then the heightmap
// terrain, then (when a category mask is given) the collision spheres.
//
// A sweep fills the record; the caller tests the integer hit time (HitStep) at once, a hit being
// HitStep <= steps (steps + 1 means none), and reads the hit fields right after, before any other
// sweep, sphere test, point-set operation or collision-object query runs: queries do not nest.
// The frame sweeps run in scaled time (step time x TimeScale, the path's largest speed), so that
// no sample moves by more than half a voxel edge.
//
// Paths that leave every world (a non-finite value, a component beyond 1e9, or an extent past 1e9
// units) are refused: the record reports no hit and one log line says why. A path that does not
// move tests its start point only. Main thread only.
#include "code/brantle/land/LandTypes.h"
#include "engine/runtime/math/XVector3.h"

#include <cstdint>

// A CollisionPointSet has at most this many points: one result slot each.
constexpr uint32_t kCollisionPointSlots = 10;
// A segment is a path of this many steps.
constexpr uint32_t kSegmentSteps = 1000;
// The sweeps' sample steps are set for paths of at most unit speed (a ballistic path in scaled
// time, a segment of up to 1,000 units); a faster path (a longer segment) samples more finely, in
// proportion to its speed. The margin keeps the rounding of a 1,000-unit segment's speed out.
constexpr float kFastestFixedStepSpeed = 1.001f;

struct LandCollisionQuery
{
    // Collision spheres owned by this task are not hit.
    uint32_t IgnoredOwner;
    // Collision-sphere categories that may be hit; 0 tests none.
    uint32_t CategoryMask;
    // Point-set slots (SaveLandQuerySlot, RestoreLandQuerySlot), one per collision point.
    uint8_t SlotHitIsObject[kCollisionPointSlots];
    uint8_t SlotNormalValid[kCollisionPointSlots];
    LandFrameIndex SlotHitFrame[kCollisionPointSlots];
    VoxelId SlotHitVoxel[kCollisionPointSlots];
    // The recorded hit is a collision sphere, not land.
    uint8_t HitIsObject;
    // Grid coordinates of the voxel hit in the hit frame.
    uint8_t HitVoxelZ, HitVoxelY, HitVoxelX;
    VoxelId HitVoxel;
    // kHeightmapFrameIndex for the heightmap terrain.
    LandFrameIndex HitFrame;
    // ContactNormal holds the normal of the recorded hit.
    uint8_t NormalValid;
    // The ballistic frame sweep refines a hit by bisection.
    uint8_t Refine;
    // The largest distance from the start the path reaches within its steps.
    float PathRadius;
    // The path's largest speed (per step); frame sweeps run in step time x TimeScale.
    float TimeScale;
    // How many steps the ballistic frame sweeps still search; shrinks as hits are found.
    uint32_t StepHorizon;
    // Hit time in steps, and its truncation: steps + 1 means no hit.
    float HitTime;
    uint32_t HitStep;
    // Only frames that cast shadows are swept (the lighting sweeps set it around their sweeps).
    uint8_t ShadowCastersOnly;
    XVector3 Start;
    // Per unit of scaled time, and per unit of scaled time squared.
    XVector3 Velocity;
    XVector3 Acceleration;
    // Unit normal of the path's plane (velocity x acceleration); zero for a straight path.
    XVector3 PlaneNormal;
    // The last sample outside the land before the hit and the first inside, in the hit frame's
    // grid space as corrected by the point test.
    XVector3 FreeGridPosition;
    XVector3 SolidGridPosition;
    XVector3 HitPoint;
    // Per unit of scaled time.
    XVector3 HitVelocity;
    // World contact normal: a unit vector from the heightmap, not normalised from land frames and
    // collision spheres (users normalise it).
    XVector3 ContactNormal;
    XVector3 SlotFreeGridPosition[kCollisionPointSlots];
    XVector3 SlotSolidGridPosition[kCollisionPointSlots];
    XVector3 SlotHitVelocity[kCollisionPointSlots];
    XVector3 SlotAcceleration[kCollisionPointSlots];
    XVector3 SlotContactNormal[kCollisionPointSlots];

    // True when the last sweep of this many steps hit something (a sweep searches at most
    // 0xFFFFFFFE steps, so that steps + 1 still means none).
    bool IsHit(uint32_t steps) const { return HitStep <= (steps < 0xFFFFFFFEu ? steps : 0xFFFFFFFEu); }
    // Stores the contact normal and marks it valid (the heightmap's normal computation).
    void SetNormal(const XVector3& normal)
    {
        ContactNormal = normal;
        NormalValid = 1;
    }
};

// The frames a broad phase found for a group of paths (the points of a CollisionPointSet on one
// path), for the group's sweeps to share; it holds for the frame bounds it was found with.
struct LandFramePool
{
    // A group that may reach more frames than this sweeps with its own broad phases.
    static constexpr uint32_t kCapacity = 64;
    // In frame-list order.
    uint16_t Frames[kCapacity];
    // Per entry: the box of starts from which a path of the group's motion may come near the
    // frame's box; from any other start its way keeps clear of the frame.
    XVector3 StartMinimum[kCapacity];
    XVector3 StartMaximum[kCapacity];
    uint32_t Count;
    uint32_t BoundsVersion;
    bool Valid;
};

// One path of a group swept frame by frame (TrajectorySweepGroupAmong): the record's fields
// that differ between the group's paths, kept while every frame of the pool is loaded once and
// swept for each path that reaches it.
struct LandGroupPath
{
    XVector3 Start;
    uint32_t StepHorizon;
    uint32_t HitStep;
    float HitTime;
    // The pool entries (bit i: pool.Frames[i]) this path's own broad phase passes.
    uint64_t PoolFrames;
    // The path was not refused (its frames are swept).
    bool Swept;
    // A frame recorded a hit: the hit fields below hold it.
    bool Recorded;
    uint8_t HitVoxelZ, HitVoxelY, HitVoxelX;
    VoxelId HitVoxel;
    LandFrameIndex HitFrame;
    XVector3 FreeGridPosition, SolidGridPosition, HitPoint, HitVelocity;
};

extern LandCollisionQuery gLandCollisionQuery;
inline LandCollisionQuery& GetLandCollisionQuery()
{
    return gLandCollisionQuery;
}

// A point from start with the velocity (per step) and constant acceleration (per step squared),
// over steps steps, against the land frames, the heightmap and, when categoryMask is not 0, the
// collision spheres not owned by ignoredOwner. Hits are refined by bisection when refine is set.
void TrajectorySweep(const XVector3& start, const XVector3& velocity, const XVector3& acceleration, uint32_t steps,
                     bool refine, uint32_t categoryMask, uint32_t ignoredOwner);
// The frames that the sweeps of count points from the starts, on the same path, may find land in,
// into pool; the pool is not valid (and its sweeps run their own broad phases) when no landscape
// is built, the motion or every start is refused, or the points spread too far.
void GatherLandFramePool(const XVector3* starts, uint32_t count, const XVector3& velocity, const XVector3& acceleration,
                         uint32_t steps, LandFramePool* pool);
// TrajectorySweep among the frames of a pool gathered for a group holding this path: the same
// result as TrajectorySweep.
void TrajectorySweepAmong(const LandFramePool& pool, const XVector3& start, const XVector3& velocity,
                          const XVector3& acceleration, uint32_t steps, bool refine, uint32_t categoryMask,
                          uint32_t ignoredOwner);
// TrajectorySweepAmong for count (at most kCollisionPointSlots) paths of one motion, from the
// given starts, in turn: after path i's sweep, with the record holding what TrajectorySweepAmong
// would have left in it, done(i, context) runs. The pool's frames are loaded once each, every
// path reaching a frame swept against it before the next frame, so the group's sweeps share the
// frame set-up; the results and the record are the same as those of the paths swept one by one.
void TrajectorySweepGroupAmong(const LandFramePool& pool, const XVector3* starts, uint32_t count,
                               const XVector3& velocity, const XVector3& acceleration, uint32_t steps, bool refine,
                               uint32_t categoryMask, uint32_t ignoredOwner, void (*done)(uint32_t, void*),
                               void* context);
// A point along start .. start + segment, timed in 1000 steps. True when something was hit
// (HitStep below 1001).
bool SweepSegment(const XVector3& start, const XVector3& segment, uint32_t categoryMask, uint32_t ignoredOwner);
// The same with the coarse frame test: voxel presence only, no voxel shapes.
bool SweepSegmentCoarse(const XVector3& start, const XVector3& segment, uint32_t categoryMask, uint32_t ignoredOwner);
// The set-up and broad phase (widened by margin) of TrajectorySweep without any sweep, for
// callers that sweep frames themselves.
void PrepareTrajectorySweep(const XVector3& start, const XVector3& velocity, const XVector3& acceleration,
                            uint32_t steps, float margin, bool refine, uint32_t categoryMask, uint32_t ignoredOwner);
// Resets the record for the segment start .. start + segment.
void BeginSegmentQuery(const XVector3& start, const XVector3& segment);
// The collision-sphere part of a sweep, on the current record.
void SweepCollisionObjects();
// Computes the contact normal of the recorded land hit into the record ("Land.GetNormal").
void ComputeLandContactNormal();
// The recorded contact normal, computed first when it is not valid yet.
const XVector3& GetLandContactNormal();
// Copy the current result into point slot i and back (out-of-range slots are ignored).
void SaveLandQuerySlot(uint32_t slot);
void RestoreLandQuerySlot(uint32_t slot);

// Counters of the sweeps' work (frame sweeps and point samples), for benchmarks and tests.
struct LandSweepStatistics
{
    uint64_t FrameSweeps = 0;
    uint64_t Samples = 0;
};
extern LandSweepStatistics gLandSweepStatistics;

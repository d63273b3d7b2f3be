#include "code/brantle/land/LandCollisionQuery.h"

#include "code/brantle/land/CollisionManagerService.h"
#include "code/brantle/land/CollisionObjectHandle.h"
#include "code/brantle/land/LandFramePseudoEntity.h"
#include "code/brantle/land/LandHeightmapCollision.h"
#include "code/brantle/land/LandscapeLogicEntity.h"
#include "code/brantle/land/LandscapeState.h"
#include "code/brantle/land/TrajectoryHelpers.h"
#include "engine/runtime/base/ZefReportError.h"

#include <algorithm>
#include <cmath>
#include <cstring>

LandCollisionQuery gLandCollisionQuery = {};
LandSweepStatistics gLandSweepStatistics;

namespace {

LandHeightmapCollision* gHeightmap = nullptr;

// No world reaches this far: a value beyond it is a fault upstream, and refusing it keeps every
// product of the set-up finite.
constexpr float kWorldLimit = 1.0e9f;
// A speed below this (units per step) is taken for rest.
constexpr float kRestSpeed = 1.0e-30f;
// Refused paths are reported this many times; then once that the rest are not.
constexpr uint32_t kReportedRefusals = 8;
uint32_t gRefusals = 0;

void ReportRefusedPath(const char* query)
{
    ++gRefusals;
    if (gRefusals <= kReportedRefusals)
        ZefReportErrorF("LandCollisionQuery: a %s that leaves every world (a value not finite or beyond 1e9) is "
                        "refused\n",
                        query);
    if (gRefusals == kReportedRefusals)
        ZefReportError("LandCollisionQuery: further refused paths are not reported\n");
}

bool InWorld(const XVector3& v)
{
    return std::fabs(v.x) <= kWorldLimit && std::fabs(v.y) <= kWorldLimit && std::fabs(v.z) <= kWorldLimit;
}

// The largest distance from the start within the steps: at the end, or at the first turning
// point of the distance when the path bends back before it.
float PathRadius(const XVector3& v, const XVector3& a, float steps)
{
    if (IsZeroVector(a))
        return v.Length() * steps;
    const auto reach = [&](float t) { return (v * t + a * (t * t * 0.5f)).LengthSquared(); };
    float r2 = reach(steps);
    const float g = 3.0f * XVector3::Dot(v, a), f = XVector3::Dot(a, a);
    const float disc = g * g - 8.0f * XVector3::Dot(v, v) * f;
    if (disc >= 0.0f && f > 0.0f) {
        const float t1 = -(std::sqrt(disc) + g) / (2.0f * f);
        if (t1 < steps) {
            const float turn = reach(t1);
            if (turn > r2)
                r2 = turn;
        }
    }
    return std::sqrt(r2);
}

// What a ballistic sweep's set-up derives from the motion (velocity, acceleration, steps) alone,
// kept for the last motion seen: the same motion gives the same bits.
struct PathShape
{
    XVector3 GivenVelocity = {0, 0, 0}, GivenAcceleration = {0, 0, 0};
    uint32_t GivenSteps = 0;
    bool Known = false;

    bool WithinWorld = false;
    float Radius = 0.0f;
    XVector3 PlaneNormal = {0, 0, 0};
    float TimeScale = 1.0f;
    XVector3 Velocity = {0, 0, 0}, Acceleration = {0, 0, 0};

    bool Describes(const XVector3& velocity, const XVector3& acceleration, uint32_t k) const
    {
        return Known && k == GivenSteps && std::memcmp(&velocity, &GivenVelocity, sizeof velocity) == 0 &&
               std::memcmp(&acceleration, &GivenAcceleration, sizeof acceleration) == 0;
    }

    void Describe(const XVector3& velocity, const XVector3& acceleration, uint32_t k)
    {
        GivenVelocity = velocity;
        GivenAcceleration = acceleration;
        GivenSteps = k;
        Known = true;
        const float kf = float(k);
        const double extent = double(velocity.Length()) * k + double(acceleration.Length()) * k * double(k) * 0.5;
        WithinWorld = InWorld(velocity) && InWorld(acceleration) && extent <= double(kWorldLimit);
        if (!WithinWorld)
            return;
        Radius = PathRadius(velocity, acceleration, kf);
        XVector3 plane = XVector3::Cross(velocity, acceleration);
        if (plane.LengthSquared() > 0.0f)
            plane.Normalise();
        PlaneNormal = plane;
        // The speed is largest at one end of the path.
        const float scale = std::max(velocity.Length(), (velocity + acceleration * kf).Length());
        if (scale < kRestSpeed) {
            // A path at rest tests its start.
            TimeScale = 1.0f;
            Velocity = Acceleration = {0, 0, 0};
        } else {
            const float inverse = 1.0f / scale;
            TimeScale = scale;
            Velocity = velocity * inverse;
            Acceleration = acceleration * inverse * inverse;
        }
    }
};

PathShape gLastShape;

// Steps 1 to 4 of a ballistic sweep: the record's query fields and its empty result. False when
// the path is refused (the record then reports no hit and no frame is swept).
bool BeginTrajectory(const XVector3& start, const XVector3& velocity, const XVector3& acceleration, uint32_t steps,
                     bool refine, uint32_t categoryMask, uint32_t ignoredOwner, bool reportRefusal = true)
{
    LandCollisionQuery& q = gLandCollisionQuery;
    q.HitIsObject = 0;
    q.NormalValid = 0;
    q.CategoryMask = categoryMask;
    q.IgnoredOwner = ignoredOwner;
    q.Refine = refine ? 1 : 0;
    // steps + 1 must stay above steps.
    const uint32_t k = std::min(steps, 0xFFFFFFFEu);
    const float kf = float(k);
    q.HitStep = k + 1;
    q.HitTime = kf + 1.0f;
    // The path's shape depends on its motion alone: the points of a body sweep one motion in turn.
    PathShape& shape = gLastShape;
    if (!shape.Describes(velocity, acceleration, k))
        shape.Describe(velocity, acceleration, k);
    if (!InWorld(start) || !shape.WithinWorld) {
        if (reportRefusal)
            ReportRefusedPath("ballistic path");
        q.Start = InWorld(start) ? start : XVector3{0, 0, 0};
        q.Velocity = q.Acceleration = q.PlaneNormal = {0, 0, 0};
        q.TimeScale = 1.0f;
        q.PathRadius = 0.0f;
        q.StepHorizon = 0;
        return false;
    }
    q.PathRadius = shape.Radius;
    q.PlaneNormal = shape.PlaneNormal;
    q.Start = start;
    q.TimeScale = shape.TimeScale;
    q.Velocity = shape.Velocity;
    q.Acceleration = shape.Acceleration;
    q.StepHorizon = k;
    return true;
}

bool SweepStraight(const XVector3& start, const XVector3& segment, uint32_t categoryMask, uint32_t ignoredOwner,
                   bool coarse)
{
    LandCollisionQuery& q = gLandCollisionQuery;
    if (!InWorld(start) || !InWorld(segment)) {
        ReportRefusedPath("segment");
        BeginSegmentQuery({0, 0, 0}, {0, 0, 0});
        return false;
    }
    BeginSegmentQuery(start, segment);
    q.CategoryMask = categoryMask;
    q.IgnoredOwner = ignoredOwner;
    if (GetLandscape() != nullptr) {
        if (coarse)
            LandscapeLogicEntity::SweepFramesSegmentCoarse();
        else
            LandscapeLogicEntity::SweepFramesSegment();
    }
    if (gHeightmap != nullptr)
        (void)gHeightmap->SweepTrajectory();
    if (categoryMask != 0)
        SweepCollisionObjects();
    return q.HitStep < kSegmentSteps + 1;
}

// The heightmap and the collision spheres, after the frames of a ballistic sweep.
void SweepAfterFrames()
{
    if (gHeightmap != nullptr)
        (void)gHeightmap->SweepTrajectory();
    if (gLandCollisionQuery.CategoryMask != 0)
        SweepCollisionObjects();
}

// "Land.GetNormal" computes the contact normal of the current query.
struct ContactNormalHandler
{
    ContactNormalHandler() { LandscapeLogicEntity::s_ContactNormalHandler = &ComputeLandContactNormal; }
};
ContactNormalHandler gContactNormalHandler;

} // namespace

LandHeightmapCollision* GetLandHeightmapCollision()
{
    return gHeightmap;
}

void SetLandHeightmapCollision(LandHeightmapCollision* heightmap)
{
    gHeightmap = heightmap;
}

void TrajectorySweep(const XVector3& start, const XVector3& velocity, const XVector3& acceleration, uint32_t steps,
                     bool refine, uint32_t categoryMask, uint32_t ignoredOwner)
{
    if (!BeginTrajectory(start, velocity, acceleration, steps, refine, categoryMask, ignoredOwner))
        return;
    if (GetLandscape() != nullptr)
        LandscapeLogicEntity::SweepFramesTrajectory();
    SweepAfterFrames();
}

void GatherLandFramePool(const XVector3& centre, float spread, const XVector3& velocity, const XVector3& acceleration,
                         uint32_t steps, LandFramePool* pool)
{
    pool->Valid = false;
    if (GetLandscape() == nullptr || !(spread >= 0.0f && spread <= kWorldLimit) ||
        !BeginTrajectory(centre, velocity, acceleration, steps, false, 0, 0, false))
        return;
    const LandCollisionQuery& q = gLandCollisionQuery;
    // A path without reach keeps every box it touches, however far its plane; no margin widens
    // that.
    if (!(q.PathRadius > 0.0f))
        return;
    // A point is at most sqrt(3) spread from the centre; the rest is room for the rounding of
    // the tests, which grows with the distances they compare.
    const float far = std::max({std::fabs(centre.x), std::fabs(centre.y), std::fabs(centre.z)});
    const float margin = spread * 1.75f + (q.PathRadius + spread + far) * 1e-4f + 1e-3f;
    LandscapeLogicEntity::SweepBroadPhase(margin);
    LandscapeLogicEntity::KeepCandidatePool(pool);
}

void TrajectorySweepAmong(const LandFramePool& pool, const XVector3& start, const XVector3& velocity,
                          const XVector3& acceleration, uint32_t steps, bool refine, uint32_t categoryMask,
                          uint32_t ignoredOwner)
{
    if (!BeginTrajectory(start, velocity, acceleration, steps, refine, categoryMask, ignoredOwner))
        return;
    if (GetLandscape() != nullptr)
        LandscapeLogicEntity::SweepFramesTrajectoryAmong(pool);
    SweepAfterFrames();
}

void TrajectorySweepGroupAmong(const LandFramePool& pool, const XVector3* starts, uint32_t count,
                               const XVector3& velocity, const XVector3& acceleration, uint32_t steps, bool refine,
                               uint32_t categoryMask, uint32_t ignoredOwner, void (*done)(uint32_t, void*),
                               void* context)
{
    if (GetLandscape() == nullptr || !pool.Valid || pool.BoundsVersion != GetLandBoundsVersion() ||
        count > kCollisionPointSlots) {
        for (uint32_t i = 0; i < count; ++i) {
            TrajectorySweepAmong(pool, starts[i], velocity, acceleration, steps, refine, categoryMask, ignoredOwner);
            done(i, context);
        }
        return;
    }
    LandCollisionQuery& q = gLandCollisionQuery;
    // Each path's set-up and broad phase, as its own sweep would make them. The motion is shared:
    // once one path is set up, another differs only in its start (and is refused only for it).
    // Refusals are reported below, in turn.
    LandGroupPath paths[kCollisionPointSlots];
    uint32_t last = count;
    bool setUp = false;
    for (uint32_t i = 0; i < count; ++i) {
        LandGroupPath& path = paths[i];
        path.Recorded = false;
        if (!setUp) {
            setUp =
                BeginTrajectory(starts[i], velocity, acceleration, steps, refine, categoryMask, ignoredOwner, false);
            path.Swept = setUp;
        } else {
            path.Swept = InWorld(starts[i]);
            if (path.Swept)
                q.Start = starts[i];
        }
        if (!path.Swept)
            continue;
        path.Start = q.Start;
        path.StepHorizon = q.StepHorizon;
        path.HitStep = q.HitStep;
        path.HitTime = q.HitTime;
        path.PoolFrames = LandscapeLogicEntity::PoolFramesOfPath(pool);
        last = i;
    }
    if (!setUp) {
        // Every path is refused.
        for (uint32_t i = 0; i < count; ++i) {
            (void)BeginTrajectory(starts[i], velocity, acceleration, steps, refine, categoryMask, ignoredOwner);
            done(i, context);
        }
        return;
    }
    // What the set-up made of the motion; the heightmap's sweep and a refusal change some of it.
    const float pathRadius = q.PathRadius, timeScale = q.TimeScale;
    const XVector3 planeNormal = q.PlaneNormal, scaledVelocity = q.Velocity, scaledAcceleration = q.Acceleration;
    LandscapeLogicEntity::SweepFramesTrajectoryGroup(pool, paths, count);
    // Each path's record in turn: the set-up, what its frame sweeps left, then the heightmap and
    // the spheres. Hit fields that no frame of a path wrote stay as the path before left them.
    for (uint32_t i = 0; i < count; ++i) {
        const LandGroupPath& path = paths[i];
        if (!path.Swept) {
            (void)BeginTrajectory(starts[i], velocity, acceleration, steps, refine, categoryMask, ignoredOwner);
            done(i, context);
            continue;
        }
        q.HitIsObject = 0;
        q.NormalValid = 0;
        q.CategoryMask = categoryMask;
        q.IgnoredOwner = ignoredOwner;
        q.Refine = refine ? 1 : 0;
        q.PathRadius = pathRadius;
        q.PlaneNormal = planeNormal;
        q.TimeScale = timeScale;
        q.Velocity = scaledVelocity;
        q.Acceleration = scaledAcceleration;
        q.Start = path.Start;
        q.StepHorizon = path.StepHorizon;
        q.HitStep = path.HitStep;
        q.HitTime = path.HitTime;
        if (path.Recorded) {
            q.HitPoint = path.HitPoint;
            q.HitVelocity = path.HitVelocity;
            q.FreeGridPosition = path.FreeGridPosition;
            q.SolidGridPosition = path.SolidGridPosition;
            q.HitFrame = path.HitFrame;
            q.HitVoxel = path.HitVoxel;
            q.HitVoxelX = path.HitVoxelX;
            q.HitVoxelY = path.HitVoxelY;
            q.HitVoxelZ = path.HitVoxelZ;
        }
        // Nothing after the frame sweeps reads the candidates: the last path's are left, as the
        // paths swept one by one leave them.
        if (i == last)
            LandscapeLogicEntity::MarkPoolCandidates(pool, path.PoolFrames);
        SweepAfterFrames();
        done(i, context);
    }
}

void PrepareTrajectorySweep(const XVector3& start, const XVector3& velocity, const XVector3& acceleration,
                            uint32_t steps, float margin, bool refine, uint32_t categoryMask, uint32_t ignoredOwner)
{
    if (!BeginTrajectory(start, velocity, acceleration, steps, refine, categoryMask, ignoredOwner)) {
        // Nothing is a candidate of a refused path.
        uint32_t* words = GetLandscapeState().CandidateFrames;
        std::fill(words, words + kMaxLandFrames / 32, 0u);
        return;
    }
    if (GetLandscape() != nullptr)
        LandscapeLogicEntity::SweepBroadPhase(margin);
}

bool SweepSegment(const XVector3& start, const XVector3& segment, uint32_t categoryMask, uint32_t ignoredOwner)
{
    return SweepStraight(start, segment, categoryMask, ignoredOwner, false);
}

bool SweepSegmentCoarse(const XVector3& start, const XVector3& segment, uint32_t categoryMask, uint32_t ignoredOwner)
{
    return SweepStraight(start, segment, categoryMask, ignoredOwner, true);
}

void BeginSegmentQuery(const XVector3& start, const XVector3& segment)
{
    LandCollisionQuery& q = gLandCollisionQuery;
    const XVector3 zero = {0, 0, 0};
    q.Start = start;
    q.Velocity = segment * 0.001f;
    q.Acceleration = q.PlaneNormal = q.FreeGridPosition = q.SolidGridPosition = zero;
    q.HitPoint = q.HitVelocity = q.ContactNormal = zero;
    q.NormalValid = q.HitIsObject = q.Refine = 0;
    q.HitFrame = 0;
    q.HitVoxel = 0;
    q.HitVoxelX = q.HitVoxelY = q.HitVoxelZ = 0;
    q.StepHorizon = kSegmentSteps;
    q.HitStep = kSegmentSteps + 1;
    q.HitTime = float(kSegmentSteps + 1);
    q.TimeScale = 1.0f;
    q.PathRadius = segment.Length();
}

void SweepCollisionObjects()
{
    LandCollisionQuery& q = gLandCollisionQuery;
    // The object query runs in steps: the record's scaled motion is turned back into motion per
    // step, so its times compare with the record's step times whatever the time scale.
    const float scale = q.TimeScale;
    const XVector3 velocity = q.Velocity * scale;
    const XVector3 acceleration = q.Acceleration * (scale * scale);
    CollisionManagerService::BeginPointTrajectoryQuery(q.Start, q.CategoryMask, velocity, acceleration, q.HitStep,
                                                       TaskId(q.IgnoredOwner));
    for (uint16_t index = CollisionObjectHandle::NextQueryResult(); index != kNoCollisionObject;
         index = CollisionObjectHandle::NextQueryResult()) {
        const uint32_t step = CollisionManagerService::GetQueryHitTime();
        if (step >= q.HitStep)
            continue;
        const float t = CollisionManagerService::GetQuery().HitTime;
        q.HitIsObject = 1;
        q.NormalValid = 1;
        q.HitStep = step;
        q.HitTime = t;
        q.ContactNormal = CollisionManagerService::GetQueryContactNormal();
        q.HitPoint = q.Start + velocity * t + acceleration * (t * t * 0.5f);
    }
    CollisionObjectHandle::EndQuery();
}

void ComputeLandContactNormal()
{
    LandCollisionQuery& q = gLandCollisionQuery;
    if (q.HitFrame == kHeightmapFrameIndex) {
        if (gHeightmap != nullptr)
            gHeightmap->ComputeNormal();
        else
            q.SetNormal({0.0f, 1.0f, 0.0f});
        return;
    }
    const LandFramePseudoEntity* frame = GetLandFrame(q.HitFrame);
    if (frame != nullptr && frame->GetFrame() != nullptr)
        frame->ComputeContactNormal();
    else
        q.SetNormal({0.0f, 1.0f, 0.0f});
}

const XVector3& GetLandContactNormal()
{
    if (gLandCollisionQuery.NormalValid == 0)
        ComputeLandContactNormal();
    return gLandCollisionQuery.ContactNormal;
}

void SaveLandQuerySlot(uint32_t slot)
{
    LandCollisionQuery& q = gLandCollisionQuery;
    if (slot >= kCollisionPointSlots)
        return;
    // The heightmap keeps only its last contact, which the next sweep overwrites: its normal is
    // taken now.
    if (q.HitFrame == kHeightmapFrameIndex && q.NormalValid == 0 && q.HitIsObject == 0)
        ComputeLandContactNormal();
    q.SlotFreeGridPosition[slot] = q.FreeGridPosition;
    q.SlotSolidGridPosition[slot] = q.SolidGridPosition;
    q.SlotHitVelocity[slot] = q.HitVelocity;
    q.SlotAcceleration[slot] = q.Acceleration;
    q.SlotContactNormal[slot] = q.ContactNormal;
    q.SlotHitFrame[slot] = q.HitFrame;
    q.SlotHitVoxel[slot] = q.HitVoxel;
    q.SlotNormalValid[slot] = q.NormalValid;
    q.SlotHitIsObject[slot] = q.HitIsObject;
}

void RestoreLandQuerySlot(uint32_t slot)
{
    LandCollisionQuery& q = gLandCollisionQuery;
    if (slot >= kCollisionPointSlots)
        return;
    q.FreeGridPosition = q.SlotFreeGridPosition[slot];
    q.SolidGridPosition = q.SlotSolidGridPosition[slot];
    q.HitVelocity = q.SlotHitVelocity[slot];
    q.Acceleration = q.SlotAcceleration[slot];
    q.ContactNormal = q.SlotContactNormal[slot];
    q.HitFrame = q.SlotHitFrame[slot];
    q.HitVoxel = q.SlotHitVoxel[slot];
    q.NormalValid = q.SlotNormalValid[slot];
    q.HitIsObject = q.SlotHitIsObject[slot];
}

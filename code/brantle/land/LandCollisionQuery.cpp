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

void GatherLandFramePool(const XVector3* starts, uint32_t count, const XVector3& velocity, const XVector3& acceleration,
                         uint32_t steps, LandFramePool* pool)
{
    pool->Valid = false;
    if (GetLandscape() == nullptr)
        return;
    XVector3 low = {0, 0, 0}, high = {0, 0, 0};
    uint32_t first = count;
    for (uint32_t i = 0; i < count; ++i) {
        // A start outside every world is refused by its own sweep.
        if (!InWorld(starts[i]))
            continue;
        const XVector3& s = starts[i];
        low = first == count ? s : XVector3{std::min(low.x, s.x), std::min(low.y, s.y), std::min(low.z, s.z)};
        high = first == count ? s : XVector3{std::max(high.x, s.x), std::max(high.y, s.y), std::max(high.z, s.z)};
        first = std::min(first, i);
    }
    if (first == count || !BeginTrajectory(starts[first], velocity, acceleration, steps, false, 0, 0, false))
        return;
    const LandCollisionQuery& q = gLandCollisionQuery;
    // The way from the start, per axis, over the frame sweeps' time: its ends, and the turning
    // point between them.
    const float end = float(q.StepHorizon) * q.TimeScale;
    if (!(end >= 0.0f))
        return;
    const float v[3] = {q.Velocity.x, q.Velocity.y, q.Velocity.z};
    const float a[3] = {q.Acceleration.x, q.Acceleration.y, q.Acceleration.z};
    double least[3], most[3], reach = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
        const auto at = [&](double t) { return double(v[axis]) * t + double(a[axis]) * (t * t * 0.5); };
        least[axis] = std::min(0.0, at(end));
        most[axis] = std::max(0.0, at(end));
        if (a[axis] != 0.0f) {
            const double turn = -double(v[axis]) / double(a[axis]);
            if (turn > 0.0 && turn < double(end)) {
                least[axis] = std::min(least[axis], at(turn));
                most[axis] = std::max(most[axis], at(turn));
            }
        }
        reach = std::max({reach, -least[axis], most[axis]});
    }
    // Far more than the rounding of the samples, which grows with their distance from the origin
    // (the frames' boxes are widened for the rounding of their own corners).
    const float far = std::max({std::fabs(low.x), std::fabs(low.y), std::fabs(low.z), std::fabs(high.x),
                                std::fabs(high.y), std::fabs(high.z)});
    const float room = float((double(far) + reach) * 1e-4) + 1e-3f;
    const XVector3 wayLow = {float(least[0]), float(least[1]), float(least[2])};
    const XVector3 wayHigh = {float(most[0]), float(most[1]), float(most[2])};
    LandscapeLogicEntity::GatherFramePool(low, high, wayLow, wayHigh, room, pool);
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
        // Nothing after the frame sweeps reads the candidates: the frames the last path swept are
        // left, as SweepFramesTrajectoryAmong leaves them.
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

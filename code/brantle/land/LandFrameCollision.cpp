// The sweeps and the sphere test of one land frame (LandFramePseudoEntity's collision half).
#include "code/brantle/land/LandBoxCrossing.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/land/LandFramePseudoEntity.h"
#include "code/brantle/land/LandPointTest.h"
#include "code/brantle/land/LandWorld.h"
#include "code/brantle/land/LandscapeState.h"
#include "code/brantle/land/PC_LandChunk.h"
#include "code/brantle/land/TrajectoryHelpers.h"
#include "code/brantle/land/VoxelColumnGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The frame under the sweep: its arrays, copied once per frame sweep.
LandPointTestFrame gTest;

// A stretch of path inside a frame's bounds is sampled at most this often: a path that lingers
// in a frame (nearly at rest at the top of its arc, or one whose time runs far beyond its speed)
// gets a wider step instead of an unbounded number of samples.
constexpr float kMaxStretchSamples = 65536.0f;

XVector3 Rotate(const XVector3& v, const XMatrix3& r)
{
    const auto& m = r.m;
    return {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0], v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
            v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]};
}

// The world point in the frame's grid space.
XVector3 GridPoint(const LandFrame& f, const XVector3& world)
{
    XVector3 local;
    local.TransformPoint(world, f.m_InvTransform);
    return local + f.m_CentreOffset;
}

// Steps as an integer; the largest float below 2^32 caps it.
uint32_t LandFrameCollisionTruncSteps(float steps)
{
    if (!(steps > 0.0f))
        return 0;
    return steps < 4294967040.0f ? uint32_t(steps) : 4294967040u;
}

// Half the frame's smallest voxel edge, the largest sample step; 0 for a frame of no size.
float SampleStep(const LandFrame& f)
{
    const float h = f.m_MinLandScale * 0.5f;
    return h > 0.0f && std::isfinite(h) ? h : 0.0f;
}

// The first entry not earlier than time 0 that the walk starts at (the start mask already
// describes time 0).
uint32_t FirstEntry(const LandBoxCrossings& box)
{
    uint32_t cursor = 0;
    while (cursor < box.Count && !(box.Times[cursor] > 0.0f))
        ++cursor;
    return cursor;
}

// Moves past the next entry and every one not later than it; returns the new time.
float Advance(const LandBoxCrossings& box, uint32_t& cursor, uint8_t& mask)
{
    const float t = box.Times[cursor];
    mask = uint8_t(mask ^ box.Bits[cursor]);
    ++cursor;
    while (cursor < box.Count && !(box.Times[cursor] > t)) {
        mask = uint8_t(mask ^ box.Bits[cursor]);
        ++cursor;
    }
    return t;
}

// One stretch covering the whole path, for paths shorter than a sample step.
void WholePath(float endTime, LandBoxCrossings* box)
{
    box->Times[0] = endTime;
    box->Times[1] = 2.0f * endTime;
    box->Bits[0] = box->Bits[1] = 0;
    box->Count = 2;
    box->StartMask = kBoxInside;
}

struct GridHit
{
    XVector3 Free;
    XVector3 Solid;
    uint32_t X, Y, Z;
};

void RecordGridHit(LandCollisionQuery& q, const GridHit& hit, LandFrameIndex frame, VoxelId base)
{
    q.FreeGridPosition = hit.Free;
    q.SolidGridPosition = hit.Solid;
    q.HitFrame = frame;
    q.HitVoxelX = uint8_t(hit.X);
    q.HitVoxelY = uint8_t(hit.Y);
    q.HitVoxelZ = uint8_t(hit.Z);
    q.HitVoxel = VoxelId(base + hit.Y + gTest.YSize * (hit.X + gTest.XSize * hit.Z));
}

// The ballistic path in grid space.
struct GridPath
{
    XVector3 S, W, B; // p(t) = S + W t + B t^2
    XVector3 At(float t) const
    {
        const float tt = t * t;
        return {S.x + W.x * t + B.x * tt, S.y + W.y * t + B.y * tt, S.z + W.z * t + B.z * tt};
    }
};

// Whether the path keeps off the frame's bounds on one axis for the whole of [0, end], by more
// than the rounding of its points. The bounds hold the frame's land, so no sample of such a path
// can lie in it: the sweep passes the frame by without working out its box crossings.
bool PathKeepsOffBox(const GridPath& path, float end, const XVector3& boxMin, const XVector3& boxMax)
{
    const float s[3] = {path.S.x, path.S.y, path.S.z};
    const float w[3] = {path.W.x, path.W.y, path.W.z};
    const float b[3] = {path.B.x, path.B.y, path.B.z};
    const float low[3] = {boxMin.x, boxMin.y, boxMin.z};
    const float high[3] = {boxMax.x, boxMax.y, boxMax.z};
    const float endSquared = end * end;
    for (int axis = 0; axis < 3; ++axis) {
        const float atEnd = s[axis] + w[axis] * end + b[axis] * endSquared;
        float least = std::min(s[axis], atEnd), most = std::max(s[axis], atEnd);
        if (b[axis] != 0.0f) {
            // The turning point of the axis coordinate, when it lies within the path's time.
            const float turn = -w[axis] / (2.0f * b[axis]);
            if (turn > 0.0f && turn < end) {
                const float atTurn = s[axis] + w[axis] * turn + b[axis] * (turn * turn);
                least = std::min(least, atTurn);
                most = std::max(most, atTurn);
            }
        }
        // Far more than the rounding of any point of the path; not a number or infinite when the
        // path is, which keeps every frame.
        const float room =
            1e-4f * (std::fabs(s[axis]) + std::fabs(w[axis]) * end + std::fabs(b[axis]) * endSquared) + 1e-3f;
        if (most < low[axis] - room || least > high[axis] + room)
            return true;
    }
    return false;
}

} // namespace

void LandFramePseudoEntity::LocalDirection(XVector3* out) const
{
    *out = m_Frame ? Rotate(gLandCollisionQuery.Velocity, m_Frame->m_InvTransform.R) : XVector3{0, 0, 0};
}

bool LandFramePseudoEntity::PointInLand(XVector3& gridPoint) const
{
    if (!gTest.Load(*this))
        return false;
    return gTest.PointInLand(gridPoint);
}

bool LandFramePseudoEntity::PointInVoxelShape(uint32_t x, uint32_t y, uint32_t z, float fx, float fy, float fz) const
{
    if (!gTest.Load(*this) || !gTest.IsSolid(x, y, z))
        return false;
    return gTest.PointInVoxelShape(x, y, z, fx, fy, fz);
}

namespace {

// The record's velocity and half its acceleration in a frame's grid space.
struct GridMotion
{
    XVector3 W, B;
};

GridMotion GridMotionOf(const LandFrame& f)
{
    const LandCollisionQuery& q = gLandCollisionQuery;
    return {Rotate(q.Velocity, f.m_InvTransform.R), Rotate(q.Acceleration, f.m_InvTransform.R) * 0.5f};
}

// Where the paths of a group's motion go from their starts in a frame's grid space, per axis,
// over the longest time any of them searches: the least and most of the way, and the sum of its
// terms' sizes (the scale of its rounding).
struct GridWay
{
    float Least[3], Most[3], Size[3];
};

GridWay GridWayOf(const GridMotion& motion, float end)
{
    GridWay way;
    const float w[3] = {motion.W.x, motion.W.y, motion.W.z};
    const float b[3] = {motion.B.x, motion.B.y, motion.B.z};
    const float endSquared = end * end;
    for (int axis = 0; axis < 3; ++axis) {
        const float atEnd = w[axis] * end + b[axis] * endSquared;
        float least = std::min(0.0f, atEnd), most = std::max(0.0f, atEnd);
        if (b[axis] != 0.0f) {
            const float turn = -w[axis] / (2.0f * b[axis]);
            if (turn > 0.0f && turn < end) {
                const float atTurn = w[axis] * turn + b[axis] * (turn * turn);
                least = std::min(least, atTurn);
                most = std::max(most, atTurn);
            }
        }
        way.Least[axis] = least;
        way.Most[axis] = most;
        way.Size[axis] = std::fabs(w[axis]) * end + std::fabs(b[axis]) * endSquared;
    }
    return way;
}

// PathKeepsOffBox for a path of the group from start: the same test with the way worked out once
// for the group.
bool WayKeepsOffBox(const GridWay& way, const XVector3& start, const XVector3& boxMin, const XVector3& boxMax)
{
    const float s[3] = {start.x, start.y, start.z};
    const float low[3] = {boxMin.x, boxMin.y, boxMin.z};
    const float high[3] = {boxMax.x, boxMax.y, boxMax.z};
    bool off = false;
    for (int axis = 0; axis < 3; ++axis) {
        const float room = 1e-4f * (std::fabs(s[axis]) + way.Size[axis]) + 1e-3f;
        off = off || s[axis] + way.Most[axis] < low[axis] - room || s[axis] + way.Least[axis] > high[axis] + room;
    }
    return off;
}

// The ballistic sweep of the record's path, in grid space from path.S as motion says, through a
// frame loaded into gTest; the caller has found that the path may come near the frame's bounds.
bool SweepLoadedTrajectory(const LandFramePseudoEntity& frame, const GridPath& path)
{
    LandCollisionQuery& q = gLandCollisionQuery;
    const LandFrame& f = *frame.GetFrame();
    float stepLimit = SampleStep(f);
    const float endTime = float(q.StepHorizon) * q.TimeScale;
    if (stepLimit == 0.0f || !(endTime > 0.0f))
        return false;

    GridHit hit;
    float hitTime = 0.0f, previousTime = 0.0f, step = 0.0f;
    bool found = false;
    if (IsZeroVector(path.W) && IsZeroVector(path.B)) {
        // A path at rest: its start is every sample.
        XVector3 p = path.S;
        ++gLandSweepStatistics.Samples;
        found = gTest.PointInLand(p);
        hit.Solid = hit.Free = p;
        hit.X = gTest.VoxelX, hit.Y = gTest.VoxelY, hit.Z = gTest.VoxelZ;
    } else {
        LandBoxCrossings box;
        if (stepLimit > 0.49f * endTime) {
            WholePath(endTime, &box);
            stepLimit = 0.49f * endTime;
        } else {
            ComputeBoxCrossingWindow(path.S, path.W, path.B, f.m_MinBounds, f.m_MaxBounds, endTime, &box);
        }
        uint8_t mask = box.StartMask;
        uint32_t cursor = FirstEntry(box);
        for (float t = 0.0f; !found && cursor < box.Count && t < endTime; t = Advance(box, cursor, mask)) {
            if (mask != kBoxInside)
                continue;
            const float next = box.Times[cursor];
            step = std::min((next - t) * 0.5f, stepLimit);
            if (step * kMaxStretchSamples < next - t)
                step = (next - t) / kMaxStretchSamples;
            // A small step back, so that a hit right at the entry is not missed by rounding.
            t = std::max(t - 0.05f * step, 0.0f);
            previousTime = t;
            for (float sampleTime = t;;) {
                const bool last = !(sampleTime < next);
                const float time = last ? next : sampleTime;
                XVector3 p = path.At(time);
                ++gLandSweepStatistics.Samples;
                if (gTest.PointInLand(p)) {
                    found = true;
                    hitTime = time;
                    hit.Solid = hit.Free = p;
                    hit.X = gTest.VoxelX, hit.Y = gTest.VoxelY, hit.Z = gTest.VoxelZ;
                    break;
                }
                if (last)
                    break;
                previousTime = time;
                const float after = sampleTime + step;
                // When the step no longer changes the time, the entry is the last sample.
                sampleTime = after > sampleTime ? after : next;
            }
            if (found)
                break;
        }
    }
    if (!found)
        return false;

    float contact = previousTime;
    if (hitTime > 0.0f && q.Refine != 0) {
        // Five halvings between the sample step before the hit and the hit.
        const float start = std::max(hitTime - step, 0.0f);
        float low = start, high = hitTime;
        bool freeFound = false;
        for (int i = 0; i < 5; ++i) {
            const float mid = (low + high) * 0.5f;
            XVector3 p = path.At(mid);
            if (gTest.PointInLand(p)) {
                high = mid;
                hit.Solid = p;
                hit.X = gTest.VoxelX, hit.Y = gTest.VoxelY, hit.Z = gTest.VoxelZ;
            } else {
                low = mid;
                hit.Free = p;
                freeFound = true;
            }
        }
        // The free point is the start's, as the test corrects it, when no halving found one.
        if (!freeFound) {
            XVector3 p = path.At(start);
            (void)gTest.PointInLand(p);
            hit.Free = p;
        }
        contact = low;
    }
    if (contact < 0.0f)
        contact = 0.0f;
    const float stepTime = contact / q.TimeScale;
    if (stepTime < q.HitTime) {
        q.HitStep = LandFrameCollisionTruncSteps(stepTime);
        q.HitTime = stepTime;
        q.StepHorizon = q.HitStep + 1;
        q.HitPoint = q.Start + q.Velocity * contact + q.Acceleration * (contact * contact * 0.5f);
        q.HitVelocity = q.Velocity + q.Acceleration * contact;
        RecordGridHit(q, hit, frame.GetIndex(), frame.GetBaseVoxelId());
    }
    return true;
}

} // namespace

bool LandFramePseudoEntity::SweepTrajectory()
{
    const LandCollisionQuery& q = gLandCollisionQuery;
    ++gLandSweepStatistics.FrameSweeps;
    if (!IsActive() || (q.ShadowCastersOnly != 0 && (m_Flags & kLandFrameCastsShadows) == 0))
        return false;
    if (!gTest.Load(*this))
        return false;
    const GridMotion motion = GridMotionOf(*m_Frame);
    const GridPath path = {GridPoint(*m_Frame, q.Start), motion.W, motion.B};
    if (PathKeepsOffBox(path, float(q.StepHorizon) * q.TimeScale, m_Frame->m_MinBounds, m_Frame->m_MaxBounds))
        return false;
    return SweepLoadedTrajectory(*this, path);
}

void LandFramePseudoEntity::SweepTrajectoryGroup(LandGroupPath* paths, uint32_t count, uint32_t poolEntry)
{
    LandCollisionQuery& q = gLandCollisionQuery;
    // The paths that reach the frame, counted as each one's own sweep of it would be.
    uint32_t reaching[kCollisionPointSlots];
    uint32_t reached = 0, horizon = 0;
    for (uint32_t i = 0; i < count && reached < kCollisionPointSlots; ++i) {
        const LandGroupPath& path = paths[i];
        if (!path.Swept || ((path.PoolFrames >> poolEntry) & 1u) == 0)
            continue;
        ++gLandSweepStatistics.FrameSweeps;
        reaching[reached++] = i;
        horizon = std::max(horizon, path.StepHorizon);
    }
    if (reached == 0 || !IsActive() || (q.ShadowCastersOnly != 0 && (m_Flags & kLandFrameCastsShadows) == 0) ||
        !m_Frame)
        return;
    // The group shares its motion: it turns into the frame's space once, and so does its way from
    // the start over the longest time a path of the group still searches. The paths whose ways keep
    // off the frame's bounds pass it by before it is loaded.
    const GridMotion motion = GridMotionOf(*m_Frame);
    const GridWay way = GridWayOf(motion, float(horizon) * q.TimeScale);
    GridPath grids[kCollisionPointSlots];
    uint32_t near = 0;
    for (uint32_t k = 0; k < reached; ++k) {
        const GridPath grid = {GridPoint(*m_Frame, paths[reaching[k]].Start), motion.W, motion.B};
        if (WayKeepsOffBox(way, grid.S, m_Frame->m_MinBounds, m_Frame->m_MaxBounds))
            continue;
        grids[near] = grid;
        reaching[near++] = reaching[k];
    }
    if (near == 0 || !gTest.Load(*this))
        return;
    for (uint32_t k = 0; k < near; ++k) {
        LandGroupPath& path = paths[reaching[k]];
        q.Start = path.Start;
        q.StepHorizon = path.StepHorizon;
        q.HitStep = path.HitStep;
        q.HitTime = path.HitTime;
        const float before = q.HitTime;
        (void)SweepLoadedTrajectory(*this, grids[k]);
        // A recorded hit is always earlier than the one it replaces.
        if (!(q.HitTime < before))
            continue;
        path.StepHorizon = q.StepHorizon;
        path.HitStep = q.HitStep;
        path.HitTime = q.HitTime;
        path.Recorded = true;
        path.HitPoint = q.HitPoint;
        path.HitVelocity = q.HitVelocity;
        path.FreeGridPosition = q.FreeGridPosition;
        path.SolidGridPosition = q.SolidGridPosition;
        path.HitFrame = q.HitFrame;
        path.HitVoxel = q.HitVoxel;
        path.HitVoxelX = q.HitVoxelX;
        path.HitVoxelY = q.HitVoxelY;
        path.HitVoxelZ = q.HitVoxelZ;
    }
}

namespace {

// The straight sweep shared by the fine and the coarse segment sweeps.
bool SweepFrameSegment(const LandFramePseudoEntity& frame, const XVector3& direction, bool coarse)
{
    LandCollisionQuery& q = gLandCollisionQuery;
    ++gLandSweepStatistics.FrameSweeps;
    if (q.ShadowCastersOnly != 0 && (frame.GetFlags() & kLandFrameCastsShadows) == 0)
        return false;
    if (!gTest.Load(frame))
        return false;
    const LandFrame& f = *frame.GetFrame();
    float stepLimit = SampleStep(f);
    // Half a voxel edge per sample holds for a path that moves at most a unit per unit of time. A
    // segment moves a thousandth of its length per step: past 1,000 units (and the rounding of a
    // 1,000-unit one) the step shrinks with the speed, or thin land would fall between samples.
    const float speed = q.Velocity.Length();
    if (speed > kFastestFixedStepSpeed)
        stepLimit /= speed;
    // A segment sweep searches only up to the best hit so far.
    const float endTime = float(q.HitStep) * q.TimeScale;
    if (stepLimit == 0.0f || !(endTime > 0.0f))
        return false;
    const XVector3 start = GridPoint(f, q.Start);
    // The coarse test counts a point up to a voxel below the frame as its lowest level.
    XVector3 boxMin = f.m_MinBounds;
    if (coarse)
        boxMin.y -= 1.0f;
    if (PathKeepsOffBox({start, direction, {0, 0, 0}}, endTime, boxMin, f.m_MaxBounds))
        return false;

    LandBoxCrossings box;
    const bool atRest = IsZeroVector(direction);
    if (atRest || stepLimit > 0.49f * endTime) {
        WholePath(endTime, &box);
        stepLimit = atRest ? 2.0f * endTime : 0.49f * endTime;
    } else {
        ComputeLinearBoxCrossingWindow(start, direction, f.m_MinBounds, f.m_MaxBounds, endTime, &box);
    }
    uint8_t mask = box.StartMask;
    uint32_t cursor = FirstEntry(box);

    GridHit hit;
    float previousTime = 0.0f;
    XVector3 previousPoint = {0, 0, 0};
    uint32_t lastVoxel = 0xFFFFFFFF;
    bool found = false;
    float t = 0.0f;
    while (!found && cursor < box.Count && t < endTime) {
        const float next = box.Times[cursor];
        if (mask == kBoxInside) {
            float step = stepLimit;
            if (step * kMaxStretchSamples < next - t)
                step = (next - t) / kMaxStretchSamples;
            bool first = true;
            for (float time = t; time < next;) {
                XVector3 p = start + direction * time;
                ++gLandSweepStatistics.Samples;
                bool inside;
                if (coarse) {
                    uint32_t x, y, z;
                    inside = false;
                    if (gTest.CoarseVoxel(p, &x, &y, &z)) {
                        // A sample in the voxel of the sample tested before it is not tested again.
                        const uint32_t voxel = x + 32 * (z + 32 * y);
                        if (voxel != lastVoxel && gTest.IsSolid(x, y, z)) {
                            inside = true;
                            hit.X = x, hit.Y = y, hit.Z = z;
                        }
                        lastVoxel = voxel;
                    } else {
                        lastVoxel = 0xFFFFFFFF;
                    }
                } else {
                    inside = gTest.PointInLand(p);
                    if (inside)
                        hit.X = gTest.VoxelX, hit.Y = gTest.VoxelY, hit.Z = gTest.VoxelZ;
                }
                if (inside) {
                    found = true;
                    hit.Solid = p;
                    hit.Free = first ? p : previousPoint;
                    if (first)
                        previousTime = time;
                    break;
                }
                first = false;
                previousTime = time;
                previousPoint = p;
                // A step below the time's resolution (a segment of many millions of units) moves
                // on by the smallest step there is instead of ending the stretch.
                const float after = time + step;
                time = after > time ? after : std::nextafter(time, next);
            }
        }
        if (!found)
            t = Advance(box, cursor, mask);
    }
    if (!found)
        return false;
    // The hit is the last free sample, to the whole step.
    const uint32_t n = LandFrameCollisionTruncSteps(previousTime / q.TimeScale);
    if (n < q.HitStep) {
        q.HitStep = n;
        q.HitTime = float(n);
        q.HitPoint = q.Start + q.Velocity * previousTime;
        q.HitVelocity = q.Velocity;
        RecordGridHit(q, hit, frame.GetIndex(), frame.GetBaseVoxelId());
    }
    return true;
}

} // namespace

bool LandFramePseudoEntity::SweepSegment(const XVector3& localDirection)
{
    return SweepFrameSegment(*this, localDirection, false);
}

bool LandFramePseudoEntity::SweepSegmentCoarse(const XVector3& localDirection)
{
    return SweepFrameSegment(*this, localDirection, true);
}

bool LandFramePseudoEntity::DetectSphereCollision(float x, float y, float z, float radius) const
{
    // A sphere of no size holds no voxel centre.
    if (!(radius > 0.0f) || !std::isfinite(radius) || !m_Frame)
        return false;
    const LandFrame& f = *m_Frame;
    const XVector3 centre = {x, y, z};
    XVector3 local;
    local.TransformPoint(centre, f.m_InvTransform);
    const float kx = f.m_Scale.x / radius, ky = f.m_Scale.y / radius, kz = f.m_Scale.z / radius;
    const VoxelColumnGrid presence(f.m_BitArray);
    const XVector3& offset = GetLandscapeState().LandOffset;
    for (uint32_t c = 0; c < f.GetChildCount(); ++c) {
        const PC_LandChunk* chunk = GetChunk(c);
        if (chunk == nullptr)
            continue;
        const XVector3 d = chunk->m_Bounds.Centre - offset - centre;
        const float r = chunk->m_Bounds.Radius;
        if (!(std::fabs(d.x) < r && std::fabs(d.y) < r && std::fabs(d.z) < r))
            continue;
        for (uint32_t dz = 0; dz < kChunkSize; ++dz)
            for (uint32_t dx = 0; dx < kChunkSize; ++dx)
                for (uint32_t dy = 0; dy < kChunkSize; ++dy) {
                    const uint32_t vx = chunk->m_BaseX + dx, vy = chunk->m_BaseY + dy, vz = chunk->m_BaseZ + dz;
                    if (vx >= f.m_XSize || vy >= f.m_YSize || vz >= f.m_ZSize || !presence.Test(vx, vy, vz))
                        continue;
                    const XVector3 e = GetVoxelCentre(vx, vy, vz) - local;
                    const float ex = kx * e.x, ey = ky * e.y, ez = kz * e.z;
                    if (ex * ex + ey * ey + ez * ez < 1.0f) {
                        LandWorld* world = GetLandWorld();
                        if (world->IsNetworkLogOn()) {
                            char line[96];
                            std::snprintf(line, sizeof(line), "LandFramePseudoEntity::DetectSphereCollision frame %u",
                                          unsigned(m_Index));
                            world->NetworkLog("LandFramePseudoEntity", __LINE__, line);
                        }
                        return true;
                    }
                }
    }
    return false;
}

/*
 * Sweeps a body's points over the land along one shared path and answers where and how each of
 * them struck. The constructor trims the counts to the fixed arrays, and the later loops rely on
 * that. Sweep resets the hit state and runs one group sweep, whose callback has TakeSweepResult
 * store each point's time, contact and query slot. The contact methods turn an index into a point
 * that hit through HitPoint, then restore its slot to read the frame, voxel or normal from the
 * shared land query.
 */
#include "code/brantle/land/CollisionPointSet.h"

#include "code/brantle/land/LandscapeLogicEntity.h"
#include "engine/runtime/base/ZefReportError.h"

#include <algorithm>
#include <cmath>

namespace {

// The Grib hull: a triangular prism, its foot points on the ground plane.
const XVector3 kGribHullPoints[8] = {{4, 0, -3},  {-4, 0, -3},  {0, 0, 5},  {0, 0, 0},
                                     {4, 20, -3}, {-4, 20, -3}, {0, 20, 5}, {0, 20, 0}};
const uint8_t kGribHullData[8] = {1, 1, 1, 1, 0, 0, 0, 0};
// Each link joins a corner at the foot to the one straight above it, four places later in the
// point array. The middle points 3 and 7 have no link.
const CollisionLink kGribHullLinks[3] = {{0, 4}, {1, 5}, {2, 6}};

const XVector3 kCollisionPointSetUp = {0.0f, 1.0f, 0.0f};

} // namespace

CollisionPointSet::CollisionPointSet(const XVector3* points, const uint8_t* pointData, const CollisionLink* links,
                                     uint8_t pointCount, uint8_t linkCount)
    : m_Points(points), m_PointData(pointData), m_Links(links)
{
    // Without either array the set is empty, and every link is then dropped as well, since no
    // index is below a count of 0.
    if (points == nullptr || pointData == nullptr)
        pointCount = 0;
    if (pointCount > kCollisionPointSlots) {
        ZefReportErrorF("CollisionPointSet: %u points given; the set keeps the first %u\n", unsigned(pointCount),
                        unsigned(kCollisionPointSlots));
        pointCount = uint8_t(kCollisionPointSlots);
    }
    m_PointCount = pointCount;
    // Links naming a point the set does not have are dropped, keeping the leading valid ones.
    uint8_t valid = 0;
    // Stops at the first bad link, so good links behind it are lost too: good, bad, good keeps
    // one.
    while (links != nullptr && valid < linkCount && links[valid].First < pointCount && links[valid].Second < pointCount)
        ++valid;
    if (valid < linkCount)
        ZefReportErrorF("CollisionPointSet: link %u names a point the set does not have; the set keeps %u links\n",
                        unsigned(valid), unsigned(valid));
    m_LinkCount = valid;
}

void CollisionPointSet::InitGribHull()
{
    *this = CollisionPointSet(kGribHullPoints, kGribHullData, kGribHullLinks, 8, 3);
}

bool CollisionPointSet::Sweep(const XVector3& position, const XVector3& velocity, const XVector3& acceleration,
                              uint32_t steps, uint16_t pointMask)
{
    // Stands for "no hit" and lies one past the last step, so that a real hit time compares as
    // earlier: 101 for 100 steps.
    const float none = float(steps) + 1.0f;
    m_FirstHit = kFirstHitPoint;
    m_HitCount = 0;
    m_EarliestHitTime = none;
    struct SweptPoints
    {
        // The callback is a lambda without captures, so what it needs travels through the context
        // pointer. Index leads from a place in the group back to the set's point: a mask with bits
        // 1 and 3 set gives {1, 3}.
        CollisionPointSet* Set;
        uint32_t Steps;
        float None;
        uint8_t Index[kCollisionPointSlots];
    } swept = {this, steps, none, {}};
    XVector3 starts[kCollisionPointSlots];
    uint32_t count = 0;
    for (uint8_t i = 0; i < m_PointCount; ++i) {
        // Cleared before the mask is tested, so a point left out of this sweep does not keep an
        // old hit. Its hit time is not reset, so it means something only together with the flag.
        m_HitFlags[i] = 0;
        if (((pointMask >> i) & 1u) == 0)
            continue;
        starts[count] = position + m_Points[i];
        swept.Index[count++] = i;
    }
    // The points share one path: one broad phase finds the frames any of them may reach, and
    // the group sweep loads each of those frames once for all of them. A single point gains
    // nothing from a pool.
    LandFramePool pool;
    // Marks the pool as not filled for the case of fewer than two points, where nothing is
    // gathered.
    pool.Valid = false;
    if (count >= 2)
        GatherLandFramePool(starts, count, velocity, acceleration, steps, &pool);
    TrajectorySweepGroupAmong(
        pool, starts, count, velocity, acceleration, steps, true, 0, 0,
        [](uint32_t n, void* context) {
            const SweptPoints& s = *static_cast<const SweptPoints*>(context);
            s.Set->TakeSweepResult(s.Index[n], s.Steps, s.None);
        },
        &swept);
    return m_HitCount > 0;
}

void CollisionPointSet::TakeSweepResult(uint8_t i, uint32_t steps, float none)
{
    // The record holds the result of the point just swept and is reused for the next one, so
    // everything needed later is copied out during this call.
    const LandCollisionQuery& q = GetLandCollisionQuery();
    if (!q.IsHit(steps)) {
        m_HitTimes[i] = none;
        return;
    }
    m_HitTimes[i] = q.HitTime;
    m_HitFlags[i] = 1;
    ++m_HitCount;
    // Saved under the point's index in the set, not its place in the group, because the contact
    // methods restore by that index.
    SaveLandQuerySlot(i);
    m_ContactPoints[i] = q.HitPoint;
    // Equal times keep the lower index.
    if (m_EarliestHitTime > m_HitTimes[i]) {
        m_EarliestHitTime = m_HitTimes[i];
        m_FirstHit = i;
    }
}

bool CollisionPointSet::LinksClear(float x, float y, float z)
{
    const XVector3 displacement = {x, y, z};
    const LandCollisionQuery& q = GetLandCollisionQuery();
    for (uint8_t i = 0; i < m_LinkCount; ++i) {
        const XVector3& from = m_Points[m_Links[i].First];
        const XVector3& to = m_Points[m_Links[i].Second];
        // Walks the link from its first point to its second in 100 steps of a hundredth each, 0.2
        // units at a time for a 20 unit edge. Any hit at a step up to 100 blocks it. This
        // overwrites the shared query, which is why the contact methods restore a slot before
        // reading.
        TrajectorySweep(from + displacement, (to - from) * 0.01f, {0, 0, 0}, 100, true, 0, 0);
        if (q.HitStep < 101)
            return false;
    }
    return true;
}

int32_t CollisionPointSet::HitPoint(uint8_t index) const
{
    // After a sweep without hits m_FirstHit is still 127, which is above any point count and so
    // ends as -1 on the next line.
    const uint8_t point = index == kFirstHitPoint ? m_FirstHit : index;
    return point < m_PointCount && m_HitFlags[point] != 0 ? point : -1;
}

void CollisionPointSet::GetContactOffset(uint8_t index, XVector3* out) const
{
    const int32_t point = HitPoint(index);
    *out = point < 0 ? XVector3{0, 0, 0} : m_ContactPoints[point] - m_Points[point];
}

uint8_t CollisionPointSet::PointHit(uint8_t index) const
{
    const int32_t point = HitPoint(index);
    return point < 0 ? 0 : m_PointData[point];
}

int32_t CollisionPointSet::GetContactFrame(uint8_t index)
{
    const int32_t point = HitPoint(index);
    if (point < 0)
        return -1;
    // The restored slot stays in the shared query after the call, so the caller can read further
    // fields of the same hit from it.
    RestoreLandQuerySlot(uint32_t(point));
    return GetLandCollisionQuery().HitFrame;
}

int32_t CollisionPointSet::GetContactVoxel(uint8_t index)
{
    const int32_t point = HitPoint(index);
    if (point < 0)
        return -1;
    RestoreLandQuerySlot(uint32_t(point));
    return GetLandCollisionQuery().HitVoxel;
}

void CollisionPointSet::GetContactResponse(XVector3* normal, uint8_t index, uint8_t* surface)
{
    const LandCollisionQuery& q = GetLandCollisionQuery();
    const int32_t first = HitPoint(index);
    if (first < 0) {
        *normal = kCollisionPointSetUp;
        if (surface != nullptr)
            *surface = 0;
        return;
    }
    if (index == kFirstHitPoint && m_HitCount > 1) {
        // The points that hit together with the first one.
        uint8_t kind = 1;
        XVector3 sum = {0, 0, 0};
        XVector3 reference;
        // Contact minus body-relative point gives the place of the body at the hit. Comparing
        // these places, and not the contacts, finds points that struck at nearly the same moment
        // however far apart they sit on the body.
        GetContactOffset(uint8_t(first), &reference);
        for (uint8_t i = 0; i < m_PointCount; ++i) {
            if (m_HitFlags[i] == 0)
                continue;
            XVector3 offset;
            GetContactOffset(i, &offset);
            if (!(offset.DistanceSquared(reference) < 1.0f))
                continue;
            RestoreLandQuerySlot(i);
            XVector3 n = GetLandContactNormal();
            n.Normalise();
            sum += n;
            // The minimum lets a single contact that is not slippy turn the whole answer to 0.
            kind = std::min<uint8_t>(kind, IsLandFrameSlippy(q.HitFrame) ? 1 : 0);
        }
        if (surface != nullptr)
            *surface = kind;
        // Opposed normals can cancel to a zero sum, which has no direction; the result is then
        // straight up.
        sum.Normalise();
        *normal = sum.LengthSquared() > 0.0f ? sum : kCollisionPointSetUp;
        return;
    }
    RestoreLandQuerySlot(uint32_t(first));
    // The saved slot may not have its normal worked out yet, so this has to run before
    // ContactNormal is read.
    if (q.NormalValid == 0)
        ComputeLandContactNormal();
    XVector3 n = q.ContactNormal;
    if (surface != nullptr)
        *surface = IsLandFrameSlippy(q.HitFrame) ? 1 : 0;
    n.Normalise();
    *normal = n.LengthSquared() > 0.0f ? n : kCollisionPointSetUp;
}

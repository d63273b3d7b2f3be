#include "code/brantle/land/CollisionManagerService.h"

#include "code/brantle/land/CollisionGrid.h"
#include "code/brantle/land/LandGeometry.h"
#include "code/brantle/land/TrajectoryHelpers.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/base/ZefReportError.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

ZEF_IMPLEMENT_CLASS(CollisionManagerService, Service)

namespace {

// Indexes 0 .. 0xFFFE; 0xFFFF names no object.
constexpr uint32_t kMaxObjects = 0xFFFF;
// A released object waits this far below where it was.
constexpr float kReleaseDrop = 10000.0f;

std::vector<CollisionObject> gObjects;
// Per object: released and waiting on the free stack.
std::vector<uint8_t> gReleased;
std::vector<uint16_t> gFreeStack;
uint32_t gGeneration = 1;
CollisionObjectQuery gQuery;
CollisionManagerService* gService = nullptr;
uint32_t gNestedQueries = 0;
const CollisionObject kNone = {{0, 0, 0}, 0.0f, 0, kNoCollisionOwner};

// The broad phase, and the current query's candidates from it (ascending indexes). Tables this
// small are cheaper to scan than to index.
constexpr uint32_t kScanAtMost = 32;
CollisionGrid gGrid;
bool gIndexed = true;
std::vector<uint16_t> gCandidates;
// The query fields the candidates were collected for (as bits: a changed field, NaN included,
// always collects again); false when there are none.
struct QueryShape
{
    uint32_t Words[14];
    bool operator==(const QueryShape& other) const { return std::memcmp(Words, other.Words, sizeof(Words)) == 0; }
};
QueryShape gCandidateShape;
bool gHaveCandidates = false;
bool gCandidatesAreAll = false;

// Roots of a t^2 + b t + c = 0 in ascending order (a missing one reads -1).
void OrderedRoots(float c, float b, float a, float* first, float* second)
{
    *first = SolveQuadratic(c, b, a, second);
    if (*second >= 0.0f && *first > *second)
        std::swap(*first, *second);
}

uint32_t TruncTime(float t)
{
    if (!(t > 0.0f))
        return 0;
    return t < 4294967040.0f ? uint32_t(t) : 4294967040u;
}

bool OverlapHit(const CollisionObject& object)
{
    const XVector3 d = gQuery.Start - object.Position;
    const float reach = gQuery.Radius + object.Radius;
    if (!(reach * reach > d.LengthSquared()))
        return false;
    gQuery.Contact = d;
    gQuery.HitTime = 0.0f;
    gQuery.HitStep = 0;
    return true;
}

bool LinearHit(const CollisionObject& object)
{
    const XVector3& v = gQuery.Velocity;
    const XVector3 d = gQuery.Start - object.Position;
    const float reach = gQuery.Radius + object.Radius;
    const float a = v.LengthSquared();
    const float b = 2.0f * XVector3::Dot(v, d);
    const float c = d.LengthSquared() - reach * reach;
    const float discriminant = b * b - 4.0f * a * c;
    if (!(discriminant >= 0.0f) || !(a > 0.0f))
        return false;
    const float s = std::sqrt(discriminant);
    float t;
    if (-b - s > 0.0f)
        t = (-b - s) / (2.0f * a);
    else if (s - b > 0.0f)
        t = 0.0f; // overlapping at the start
    else
        return false; // moving apart
    const float limit = float(gQuery.TimeLimit);
    if (!(t < limit))
        return false;
    gQuery.EndsInside = (s - b) / (2.0f * a) >= limit ? 1 : 0;
    gQuery.HitTime = t;
    gQuery.HitStep = TruncTime(t);
    return true;
}

// The ballistic point path against one sphere.
class BallisticTest
{
public:
    explicit BallisticTest(const CollisionObject& object)
        : m_D(gQuery.Start - object.Position), m_Reach(gQuery.Radius + object.Radius), m_Reach2(m_Reach * m_Reach),
          m_Limit(float(gQuery.TimeLimit))
    {
    }

    bool Hit(float* time);

private:
    // The bands: the path's in-plane position, projected on u1 (from the sphere's centre
    // towards the start) and on u2 (across), against the circle of radius w where the path's
    // plane cuts the sphere. Boundary k: E0 band 1 at +w, E1 at -w, E2 band 2 at +w, E3 at -w.
    enum Band : uint8_t
    {
        kInside,
        kPastFirst,  // past E0 or E2
        kPastSecond, // past E1 or E3
    };
    struct Boundary
    {
        float First, Second;
    };

    float DistanceSquared(float t) const
    {
        const XVector3 p = m_D + gQuery.Velocity * t + gQuery.Acceleration * (t * t * 0.5f);
        return p.LengthSquared();
    }
    bool Contact(float t0, float t1, float* time) const;
    bool AlongLine(float* time) const;
    void SetBoundary(int k, float c, float b, float a);

    XVector3 m_D;
    float m_Reach, m_Reach2, m_Limit;
    Boundary m_Boundary[4] = {};
};

void BallisticTest::SetBoundary(int k, float c, float b, float a)
{
    Boundary& e = m_Boundary[k];
    OrderedRoots(c, b, a, &e.First, &e.Second);
    if (e.First > m_Limit)
        e.First = -1.0f;
    if (e.Second > m_Limit)
        e.Second = -1.0f;
    if (e.First < 0.0f) {
        e.First = e.Second;
        e.Second = -1.0f;
    }
}

// The first contact on [t0, t1]: eight even samples, then five halvings between the last one
// outside and the first one inside (the time returned lies inside the sphere).
bool BallisticTest::Contact(float t0, float t1, float* time) const
{
    if (DistanceSquared(t0) <= m_Reach2) {
        *time = t0;
        return true;
    }
    constexpr int kSamples = 8;
    float outside = t0;
    for (int i = 1; i <= kSamples; ++i) {
        const float t = i == kSamples ? t1 : t0 + (t1 - t0) * (float(i) / kSamples);
        if (DistanceSquared(t) > m_Reach2) {
            outside = t;
            continue;
        }
        float inside = t;
        for (int h = 0; h < 5; ++h) {
            const float mid = (outside + inside) * 0.5f;
            if (DistanceSquared(mid) <= m_Reach2)
                inside = mid;
            else
                outside = mid;
        }
        *time = inside;
        return true;
    }
    return false;
}

// A path whose velocity lies along its acceleration stays on one line: it meets the sphere when
// its distance along the line first enters the chord the line cuts from the sphere.
bool BallisticTest::AlongLine(float* time) const
{
    XVector3 u = gQuery.Acceleration;
    u.Normalise();
    const float along = XVector3::Dot(m_D, u);
    const float off2 = (m_D - u * along).LengthSquared();
    if (!(off2 <= m_Reach2))
        return false;
    const float half = std::sqrt(m_Reach2 - off2);
    // The distance moved along u: (V . u) t + |A| t^2 / 2, against the chord's ends.
    const float speed = XVector3::Dot(gQuery.Velocity, u), pull = XVector3::Dot(gQuery.Acceleration, u) * 0.5f;
    float best = -1.0f;
    for (const float end : {-along - half, -along + half}) {
        float first, second;
        OrderedRoots(-end, speed, pull, &first, &second);
        for (const float t : {first, second})
            if (t >= 0.0f && t <= m_Limit && (best < 0.0f || t < best))
                best = t;
    }
    if (best < 0.0f)
        return false;
    *time = best;
    return true;
}

bool BallisticTest::Hit(float* time)
{
    if (m_D.LengthSquared() < m_Reach2) {
        *time = 0.0f;
        return true;
    }
    if (gQuery.PlaneNormalLengthSquared == 0.0f)
        return AlongLine(time);
    const XVector3& n = gQuery.PlaneNormal;
    const float h = XVector3::Dot(n, m_D);
    if (!(-m_Reach < h && h <= m_Reach))
        return false;
    const float w = std::sqrt(std::max(m_Reach2 - h * h, 0.0f));
    // The bands are taken in the path's plane: u1 is the start's direction from the centre with
    // the off-plane part removed, so that the square of the bands holds the whole circle.
    const XVector3 inPlane = m_D - n * h;
    const float inPlaneLength = inPlane.Length();
    if (!(inPlaneLength > 0.0f))
        return false;
    const XVector3 u1 = inPlane * (1.0f / inPlaneLength);
    const XVector3 u2 = XVector3::Cross(u1, n);
    const XVector3& v = gQuery.Velocity;
    const XVector3& a = gQuery.Acceleration;
    const float i1 = XVector3::Dot(a, u1) * 0.5f, l1 = XVector3::Dot(v, u1), m1 = XVector3::Dot(m_D, u1);
    const float i2 = XVector3::Dot(a, u2) * 0.5f, l2 = XVector3::Dot(v, u2), m2 = XVector3::Dot(m_D, u2);
    SetBoundary(0, m1 - w, l1, i1);
    SetBoundary(1, m1 + w, l1, i1);
    SetBoundary(2, m2 - w, l2, i2);
    SetBoundary(3, m2 + w, l2, i2);

    // Band 1 starts past E0 (the start is at least w from the centre along u1), band 2 inside.
    Band band1 = kPastFirst, band2 = kInside;
    float entry = 0.0f;
    // Each step takes one crossing time; there are at most eight.
    for (int step = 0; step < 9; ++step) {
        // The boundaries this state can cross, in tie priority (-1 ends a list).
        static constexpr int8_t kConsidered[3][3][4] = {
            // band 1 inside; band 2 inside, past E2, past E3
            {{2, 3, 0, 1}, {1, 0, 2, -1}, {1, 0, 3, -1}},
            // band 1 past E0
            {{2, 3, 0, -1}, {2, 0, -1, -1}, {3, 0, -1, -1}},
            // band 1 past E1
            {{2, 3, 1, -1}, {2, 1, -1, -1}, {3, 1, -1, -1}},
        };
        const int8_t* considered = kConsidered[band1][band2];
        int taken = -1;
        for (int i = 0; i < 4 && considered[i] >= 0; ++i) {
            const float t = m_Boundary[considered[i]].First;
            if (t >= 0.0f && (taken < 0 || t < m_Boundary[taken].First))
                taken = considered[i];
        }
        const bool bothInside = band1 == kInside && band2 == kInside;
        if (taken < 0)
            // The path ends inside both bands: the contact may lie before its end.
            return bothInside && Contact(entry, m_Limit, time);
        Boundary& e = m_Boundary[taken];
        const float t = e.First;
        e.First = e.Second;
        e.Second = -1.0f;
        if (bothInside && Contact(entry, t, time))
            return true;
        Band& band = taken < 2 ? band1 : band2;
        if (band == kInside)
            band = (taken % 2 == 0) ? kPastFirst : kPastSecond;
        else
            band = kInside;
        if (band1 == kInside && band2 == kInside)
            entry = t;
    }
    return false;
}

// The plain test of one object against the current query (setting the hit fields on a hit).
bool QueryMeets(uint32_t index)
{
    const CollisionObject& object = gObjects[index];
    if (index == gQuery.IgnoredObject || (object.Category & gQuery.Mask) == 0 || object.Owner == gQuery.IgnoredOwner)
        return false;
    switch (gQuery.Kind) {
    case CollisionQueryKind::Overlap:
        return OverlapHit(object);
    case CollisionQueryKind::LinearSweep:
        return LinearHit(object);
    default: {
        float t = 0.0f;
        if (!BallisticTest(object).Hit(&t))
            return false;
        gQuery.HitTime = t;
        gQuery.HitStep = TruncTime(t);
        return true;
    }
    }
}

QueryShape ShapeOf(const CollisionObjectQuery& q)
{
    const float floats[12] = {q.Start.x,
                              q.Start.y,
                              q.Start.z,
                              q.Velocity.x,
                              q.Velocity.y,
                              q.Velocity.z,
                              q.Acceleration.x,
                              q.Acceleration.y,
                              q.Acceleration.z,
                              q.Radius,
                              q.PlaneNormalLengthSquared,
                              0.0f};
    QueryShape shape;
    std::memcpy(shape.Words, floats, sizeof(floats));
    shape.Words[11] = uint32_t(q.Kind);
    shape.Words[12] = q.TimeLimit;
    shape.Words[13] = q.Mask;
    return shape;
}

void Widen(float value, float* low, float* high)
{
    *low = std::min(*low, value);
    *high = std::max(*high, value);
}

// The ground-plane box that holds every point of the query's path over its time limit, widened
// past the query's radius by far more than the tests' rounding could reach: every sphere a test
// could report has its centre within the box widened by the sphere's radius. False when no such
// box is known (values that do not compare, or a ballistic path along its own acceleration, whose
// roots may stray from the path): the caller scans.
bool QueryBox(float* minX, float* maxX, float* minZ, float* maxZ)
{
    const CollisionObjectQuery& q = gQuery;
    const float limit = float(q.TimeLimit);
    float box[2][2] = {{q.Start.x, q.Start.x}, {q.Start.z, q.Start.z}};
    const float start[2] = {q.Start.x, q.Start.z};
    const float velocity[2] = {q.Velocity.x, q.Velocity.z};
    const float pull[2] = {q.Acceleration.x * 0.5f, q.Acceleration.z * 0.5f};
    float reach = std::fabs(q.Velocity.x) + std::fabs(q.Velocity.y) + std::fabs(q.Velocity.z);
    switch (q.Kind) {
    case CollisionQueryKind::Overlap:
        reach = 0.0f;
        break;
    case CollisionQueryKind::LinearSweep:
        reach *= limit;
        for (int axis = 0; axis < 2; ++axis)
            Widen(start[axis] + velocity[axis] * limit, &box[axis][0], &box[axis][1]);
        break;
    default:
        if (q.PlaneNormalLengthSquared == 0.0f)
            return false;
        reach =
            reach * limit + (std::fabs(q.Acceleration.x) + std::fabs(q.Acceleration.y) + std::fabs(q.Acceleration.z)) *
                                0.5f * limit * limit;
        for (int axis = 0; axis < 2; ++axis) {
            Widen(start[axis] + velocity[axis] * limit + pull[axis] * (limit * limit), &box[axis][0], &box[axis][1]);
            // The turning point, where the axis's motion reverses inside the limit.
            if (pull[axis] != 0.0f) {
                const float t = -velocity[axis] / (2.0f * pull[axis]);
                if (t > 0.0f && t < limit)
                    Widen(start[axis] + velocity[axis] * t + pull[axis] * (t * t), &box[axis][0], &box[axis][1]);
            }
        }
        break;
    }
    const float size = std::max({std::fabs(q.Start.x), std::fabs(q.Start.y), std::fabs(q.Start.z)});
    const float radius = std::fabs(q.Radius);
    // The tests work on differences of the centres (exact to a relative 1e-7 of the difference),
    // but the straight sweep's square root turns that into near 1e-3 of the distances involved:
    // a 64th of the path, the radii and the largest sphere leaves room to spare. The box's own sums
    // round with the coordinates.
    const float margin = 1.0f + (reach + radius + gGrid.GetLargestRadius()) * (1.0f / 64.0f) + size * (1.0f / 4096.0f);
    *minX = box[0][0] - radius - margin;
    *maxX = box[0][1] + radius + margin;
    *minZ = box[1][0] - radius - margin;
    *maxZ = box[1][1] + radius + margin;
    return std::isfinite(reach) && std::isfinite(margin) && std::isfinite(*minX) && std::isfinite(*maxX) &&
           std::isfinite(*minZ) && std::isfinite(*maxZ);
}

// Collects the current query's candidates when the query or the table changed since they were.
void UpdateCandidates()
{
    if (gGrid.HasChanges()) {
        gGrid.Refresh(gObjects);
        gHaveCandidates = false;
    }
    const QueryShape shape = ShapeOf(gQuery);
    if (gHaveCandidates && shape == gCandidateShape)
        return;
    gCandidateShape = shape;
    gHaveCandidates = true;
    if (gCandidates.capacity() < gObjects.size())
        gCandidates.reserve(gObjects.capacity());
    float minX, maxX, minZ, maxZ;
    gCandidatesAreAll =
        !QueryBox(&minX, &maxX, &minZ, &maxZ) || !gGrid.Collect(minX, maxX, minZ, maxZ, gQuery.Mask, &gCandidates);
}

} // namespace

CollisionManagerService::CollisionManagerService()
{
    if (gService == nullptr)
        gService = this;
}

CollisionManagerService::~CollisionManagerService()
{
    Reset();
    if (gService == this)
        gService = nullptr;
}

CollisionManagerService* CollisionManagerService::Get()
{
    return gService;
}

int32_t CollisionManagerService::Update(uint32_t)
{
    return kTaskNoMoreUpdates;
}

ZefResult CollisionManagerService::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise)
        return ZefFailed(Service::HandleMessage(message)) ? E_FAIL : S_OK;
    if (id == kMsgCleanUp)
        Reset();
    return Service::HandleMessage(message);
}

void CollisionManagerService::Reset()
{
    gObjects.clear();
    gReleased.clear();
    gFreeStack.clear();
    gGrid.Clear();
    gHaveCandidates = false;
    ++gGeneration;
    gQuery = CollisionObjectQuery();
}

uint32_t CollisionManagerService::GetGeneration()
{
    return gGeneration;
}

uint16_t CollisionManagerService::CreateCollisionObject(uint32_t category)
{
    if (!gFreeStack.empty()) {
        const uint16_t index = gFreeStack.back();
        gFreeStack.pop_back();
        gReleased[index] = 0;
        gObjects[index].Category = category;
        gObjects[index].Radius = 0.0f;
        gGrid.MarkChanged(index);
        return index;
    }
    if (gObjects.size() >= kMaxObjects) {
        ZefReportError("CollisionManagerService: the collision table is full (65,535 objects); no object made\n");
        return kNoCollisionObject;
    }
    if (gObjects.size() == gObjects.capacity()) {
        const size_t grown = std::max(gObjects.size() + 1, gObjects.capacity() + gObjects.capacity() / 2);
        gObjects.reserve(grown);
        gReleased.reserve(grown);
    }
    gObjects.push_back({{0, 0, 0}, 0.0f, category, kNoCollisionOwner});
    gReleased.push_back(0);
    gGrid.MarkChanged(uint16_t(gObjects.size() - 1));
    return uint16_t(gObjects.size() - 1);
}

void CollisionManagerService::ReleaseObject(uint16_t index)
{
    if (index >= gObjects.size() || gReleased[index] != 0)
        return;
    CollisionObject& object = gObjects[index];
    object.Category = 0;
    object.Position.y -= kReleaseDrop;
    gReleased[index] = 1;
    gFreeStack.push_back(index);
    gGrid.MarkChanged(index);
}

const CollisionObject& CollisionManagerService::GetObject(uint16_t index)
{
    return index < gObjects.size() ? gObjects[index] : kNone;
}

CollisionObject* CollisionManagerService::EditObject(uint16_t index)
{
    if (!IsLiveObject(index))
        return nullptr;
    gGrid.MarkChanged(index);
    return &gObjects[index];
}

bool CollisionManagerService::IsLiveObject(uint16_t index)
{
    return index < gObjects.size() && gReleased[index] == 0;
}

void CollisionManagerService::SetIndexedQueries(bool indexed)
{
    gIndexed = indexed;
}

uint32_t CollisionManagerService::GetObjectCount()
{
    return uint32_t(gObjects.size());
}

void CollisionManagerService::OpenQuery()
{
    if (gQuery.Open && gNestedQueries < UINT32_MAX)
        ++gNestedQueries;
#ifndef NDEBUG
    if (gQuery.Open)
        ZefReportError("CollisionManagerService: a query began while another was still open; queries do not nest\n");
#endif
    gQuery.Open = true;
    gQuery.Cursor = 0;
    gQuery.LastResult = kNoCollisionObject;
    gQuery.HitTime = 0.0f;
    gQuery.HitStep = 0;
}

void CollisionManagerService::BeginPointTrajectoryQuery(const XVector3& start, uint32_t mask, const XVector3& velocity,
                                                        const XVector3& acceleration, uint32_t timeLimit,
                                                        TaskId ownerToSkip)
{
    OpenQuery();
    gQuery.IgnoredObject = kNoCollisionObject;
    gQuery.IgnoredOwner = ownerToSkip;
    gQuery.Mask = mask;
    gQuery.Start = start;
    gQuery.Velocity = velocity;
    gQuery.Acceleration = acceleration;
    gQuery.Radius = 0.0f;
    gQuery.TimeLimit = timeLimit;
    gQuery.PlaneNormal = {0, 0, 0};
    gQuery.PlaneNormalLengthSquared = 0.0f;
    // A motion too small to square is no motion.
    if (IsZeroVector(velocity) || velocity.LengthSquared() == 0.0f) {
        gQuery.Kind = CollisionQueryKind::Overlap;
    } else if (IsZeroVector(acceleration)) {
        gQuery.Kind = CollisionQueryKind::LinearSweep;
    } else {
        gQuery.Kind = CollisionQueryKind::BallisticPoint;
        XVector3 n = XVector3::Cross(velocity, acceleration);
        gQuery.PlaneNormalLengthSquared = n.LengthSquared();
        if (gQuery.PlaneNormalLengthSquared != 0.0f)
            n.Normalise();
        gQuery.PlaneNormal = n;
    }
}

uint16_t CollisionManagerService::FindNextResult()
{
    if (!gQuery.Open)
        return kNoCollisionObject;
    const uint32_t count = uint32_t(gObjects.size());
    const bool indexed = gIndexed && count > kScanAtMost;
    if (indexed)
        UpdateCandidates();
    if (indexed && !gCandidatesAreAll) {
        // Every object the scan below would report is a candidate: the same results, in order.
        auto it = std::lower_bound(gCandidates.begin(), gCandidates.end(), gQuery.Cursor);
        for (; it != gCandidates.end(); ++it) {
            if (QueryMeets(*it)) {
                gQuery.LastResult = *it;
                gQuery.Cursor = uint16_t(*it + 1);
                return *it;
            }
        }
    } else {
        for (uint32_t index = gQuery.Cursor; index < count; ++index) {
            if (QueryMeets(index)) {
                gQuery.LastResult = uint16_t(index);
                gQuery.Cursor = uint16_t(index + 1);
                return uint16_t(index);
            }
        }
    }
    gQuery.Cursor = uint16_t(std::min(count, kMaxObjects));
    return kNoCollisionObject;
}

void CollisionManagerService::CloseQuery()
{
    gQuery.Open = false;
}

uint32_t CollisionManagerService::TakeNestedQueryCount()
{
    const uint32_t count = gNestedQueries;
    gNestedQueries = 0;
    return count;
}

uint32_t CollisionManagerService::GetQueryHitTime()
{
    return gQuery.HitStep;
}

XVector3 CollisionManagerService::GetQueryContactNormal()
{
    const CollisionObject& object = GetObject(gQuery.LastResult);
    const float t = gQuery.HitTime;
    switch (gQuery.Kind) {
    case CollisionQueryKind::LinearSweep:
        return gQuery.Start + gQuery.Velocity * t - object.Position;
    case CollisionQueryKind::BallisticPoint:
        return gQuery.Start + gQuery.Velocity * t + gQuery.Acceleration * (t * t * 0.5f) - object.Position;
    default:
        return gQuery.Contact;
    }
}

const CollisionObjectQuery& CollisionManagerService::GetQuery()
{
    return gQuery;
}

CollisionObjectQuery& CollisionManagerService::EditQuery()
{
    return gQuery;
}

bool SolveBallisticTimeToHeight(float* time, const XVector3& position, float height, const XVector3& velocity,
                                const XVector3& acceleration)
{
    const float half = acceleration.y * 0.5f;
    float t;
    if (half == 0.0f) {
        if (!(velocity.y < 0.0f))
            return false;
        t = (height - position.y) / velocity.y;
        if (!(t > 0.0f) || !std::isfinite(t))
            return false;
        *time = t;
        return true;
    }
    const float discriminant = velocity.y * velocity.y - 4.0f * half * (position.y - height);
    if (!(discriminant >= 0.0f))
        return false;
    const float root = std::sqrt(discriminant);
    const float r1 = (root - velocity.y) / (2.0f * half);
    const float r2 = (-velocity.y - root) / (2.0f * half);
    if (!std::isfinite(r1) || !std::isfinite(r2) || (r1 < 0.0f && r2 < 0.0f))
        return false;
    if (r1 <= 0.0f)
        t = r2 >= 0.0f ? r2 : r1;
    else if (r2 <= 0.0f)
        t = r1;
    else
        t = std::max(r1, r2); // the later crossing: a falling body's descent through the height
    *time = t;
    return true;
}

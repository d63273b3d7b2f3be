/*
 * Gives an owner access to one sphere of the shared collision table through an index and a
 * generation number, so that an index from an emptied table is refused rather than reaching
 * whatever sphere now has that number. Queries use a single record held by the manager: a Begin
 * method fills it from the handle's sphere, NextQueryResult steps through the hits, and EndQuery
 * closes it. The push-out methods run that same cycle but move the sphere and the query start
 * between hits, so each later hit is looked for from the corrected place.
 */
#include "code/brantle/land/CollisionObjectHandle.h"

#include "code/brantle/land/LandscapeLogicEntity.h"
#include "code/brantle/land/TrajectoryHelpers.h"

#include <algorithm>
#include <cmath>

namespace {

// The unit vector of v; up when v has no direction.
XVector3 UnitOr(const XVector3& v, const XVector3& otherwise)
{
    const float length = v.Length();
    // Written as a negated test so that a NaN length, which fails every comparison, also gives the
    // fallback; an infinite length is caught by the second test.
    if (!(length > 0.0f) || !std::isfinite(length))
        return otherwise;
    return v * (1.0f / length);
}

const XVector3 kUp = {0.0f, 1.0f, 0.0f};

// A radius that is not finite would make a sphere that every query meets and that pushes
// others out of every world; a negative one reaches as far as its size, since the tests square
// the sum of the radii. Either is a sphere of no size.
float SaneRadius(float radius)
{
    return std::isfinite(radius) && radius > 0.0f ? radius : 0.0f;
}

} // namespace

bool CollisionObjectHandle::IsValid() const
{
    // The generation is compared before the index is looked up, because after the table is emptied
    // the same index may belong to another owner's sphere.
    return m_Index != kNoCollisionObject && m_Generation == CollisionManagerService::GetGeneration() &&
           CollisionManagerService::IsLiveObject(m_Index);
}

CollisionObject* CollisionObjectHandle::Edit() const
{
    if (m_Index == kNoCollisionObject || m_Generation != CollisionManagerService::GetGeneration())
        return nullptr;
    return CollisionManagerService::EditObject(m_Index);
}

const CollisionObject& CollisionObjectHandle::GetObject() const
{
    return CollisionManagerService::GetObject(IsValid() ? m_Index : kNoCollisionObject);
}

void CollisionObjectHandle::Create()
{
    // Overwrites whatever index the handle held without giving it back, so a handle that still
    // holds a sphere must be released first.
    m_Index = CollisionManagerService::CreateCollisionObject(0);
    m_Generation = CollisionManagerService::GetGeneration();
}

void CollisionObjectHandle::CreateAt(const XVector3& position, float radius, uint32_t category, uint32_t queryMask)
{
    // Has to come first: the setters below write through Edit and do nothing while the handle
    // holds no sphere. The query mask is kept in the handle itself and is stored either way.
    Create();
    SetPositionAndRadius(position, radius);
    SetCategory(category);
    m_QueryMask = queryMask;
}

void CollisionObjectHandle::Release()
{
    // Edit guards against releasing an index of an earlier generation. The index is cleared in
    // either case, so a second Release does nothing; the query mask survives for a later Create.
    if (Edit() != nullptr)
        CollisionManagerService::ReleaseObject(m_Index);
    m_Index = kNoCollisionObject;
}

void CollisionObjectHandle::SetPositionAndRadius(const XVector3& position, float radius)
{
    if (CollisionObject* object = Edit()) {
        object->Position = position;
        object->Radius = SaneRadius(radius);
    }
}

void CollisionObjectHandle::SetPosition(const XVector3& position)
{
    if (CollisionObject* object = Edit())
        object->Position = position;
}

void CollisionObjectHandle::SetRadius(float radius)
{
    if (CollisionObject* object = Edit())
        object->Radius = SaneRadius(radius);
}

void CollisionObjectHandle::SetCategory(uint32_t category)
{
    if (CollisionObject* object = Edit())
        object->Category = category;
}

void CollisionObjectHandle::SetOwner(TaskId owner)
{
    if (CollisionObject* object = Edit())
        object->Owner = owner;
}

void CollisionObjectHandle::BeginOwnQuery() const
{
    // The query record is shared, so the motion, time limit and owner filter left by an earlier
    // query are overwritten here before the caller starts reading results.
    CollisionManagerService::OpenQuery();
    CollisionObjectQuery& q = CollisionManagerService::EditQuery();
    const CollisionObject* object = Edit();
    q.IgnoredObject = m_Index;
    q.IgnoredOwner = kAnyCollisionOwner;
    // A handle that holds no sphere finds nothing.
    q.Mask = object != nullptr ? m_QueryMask : 0;
    // The position and radius are copied, not referenced: changing the sphere afterwards does not
    // move a running query. MoveQueryTo exists for that reason.
    q.Start = object != nullptr ? object->Position : XVector3{0, 0, 0};
    q.Radius = object != nullptr ? object->Radius : 0.0f;
    q.Velocity = q.Acceleration = {0, 0, 0};
    q.TimeLimit = 0;
    q.EndsInside = 1;
    q.Kind = CollisionQueryKind::Overlap;
}

void CollisionObjectHandle::BeginOverlapQuery() const
{
    BeginOwnQuery();
}

void CollisionObjectHandle::BeginSweepQuery(const XVector3& velocity, uint32_t timeLimit) const
{
    BeginOwnQuery();
    // Returning here leaves the overlap query just set up. The squared length catches velocities
    // too small to sweep with: components of 1e-30 are not zero, but their squares fall below the
    // range of a float and sum to 0.
    if (IsZeroVector(velocity) || velocity.LengthSquared() == 0.0f)
        return;
    CollisionObjectQuery& q = CollisionManagerService::EditQuery();
    q.Kind = CollisionQueryKind::LinearSweep;
    q.Velocity = velocity;
    q.TimeLimit = timeLimit;
    q.EndsInside = 0;
}

uint16_t CollisionObjectHandle::FindFirstSweepHit(const XVector3& velocity, uint32_t timeLimit,
                                                  TaskId ownerToSkip) const
{
    BeginSweepQuery(velocity, timeLimit);
    CollisionObjectQuery& q = CollisionManagerService::EditQuery();
    q.IgnoredOwner = ownerToSkip;
    uint16_t best = kNoCollisionObject;
    // Starting at the limit means that only hits at a step below timeLimit count. With a limit of
    // 50 and hits at steps 12, 7 and 7, the second is kept, since an equal step does not replace
    // the one found earlier.
    uint32_t bestStep = timeLimit;
    float bestTime = float(timeLimit);
    for (uint16_t index = NextQueryResult(); index != kNoCollisionObject; index = NextQueryResult()) {
        if (q.HitStep < bestStep && CollisionManagerService::GetObject(index).Owner != ownerToSkip) {
            best = index;
            bestStep = q.HitStep;
            bestTime = q.HitTime;
        }
    }
    // The loop has run past the best hit, and each result leaves its own step and time in the
    // record, so the best ones are put back. With no hit they read as the time limit and
    // kNoCollisionObject.
    q.HitStep = bestStep;
    q.HitTime = bestTime;
    q.LastResult = best;
    EndQuery();
    return best;
}

uint16_t CollisionObjectHandle::NextQueryResult()
{
    return CollisionManagerService::FindNextResult();
}

void CollisionObjectHandle::EndQuery()
{
    CollisionManagerService::CloseQuery();
}

bool CollisionObjectHandle::TouchesLand() const
{
    const CollisionObject* object = Edit();
    return object != nullptr && LandscapeLogicEntity::SphereHitsLand(object->Position, object->Radius);
}

void CollisionObjectHandle::MoveQueryTo(const XVector3& centre)
{
    // Both must change together: the table holds the sphere, while the running query searches from
    // its own copy of the centre.
    SetPosition(centre);
    CollisionManagerService::EditQuery().Start = centre;
}

bool CollisionObjectHandle::PushOutOfObjects(const XVector3& fallback, XVector3* position, XVector3* normal,
                                             uint16_t* firstObject, bool centred)
{
    const CollisionObject* self = Edit();
    if (self == nullptr) {
        *firstObject = kNoCollisionObject;
        return false;
    }
    const float radius = self->Radius;
    XVector3 q = *position;
    // The work is done on the sphere's centre; a bottom point is raised by the radius here and
    // lowered by it again before it is handed back.
    if (!centred)
        q.y += radius;
    // Must precede BeginOverlapQuery, which takes its start from the sphere in the table and not
    // from position.
    SetPosition(q);
    BeginOverlapQuery();
    uint16_t index = NextQueryResult();
    *firstObject = index;
    uint32_t overlaps = 0;
    XVector3 a = {0, 0, 0};
    float reachA = 0.0f;
    // The count goes up in the loop header, so a second overlap that is skipped with continue
    // still counts, and a further one leads to the fallback.
    for (; index != kNoCollisionObject; index = NextQueryResult(), ++overlaps) {
        const CollisionObject& other = CollisionManagerService::GetObject(index);
        const float reach = radius + other.Radius;
        if (overlaps == 0) {
            // Out along the line from its centre (straight up from the centre itself).
            a = other.Position;
            // The sum of both radii, at which the spheres just touch. With radii 2 and 3, a centre
            // lying 3 above the other one is moved to 5 above it. The value is kept because the
            // second push must hold this distance too.
            reachA = reach;
            *normal = UnitOr(q - a, kUp);
            q = a + *normal * reachA;
            MoveQueryTo(q);
        } else if (overlaps == 1) {
            // Onto the circle of points touching both, at its point nearest to q; where there is
            // none (one sphere swallows the other) or q is on the line of the centres, the first
            // push stands.
            const XVector3 b = other.Position;
            const XVector3 ab = b - a;
            const float distance = ab.Length();
            if (!(distance > 0.0f) || !std::isfinite(distance))
                continue;
            const XVector3 e = ab * (1.0f / distance);
            // Distance from a, along the line to b, of the plane that holds the circle of points
            // touching both. With both reaches 5 and the centres 6 apart, along is 36 / 12 = 3,
            // ring2 is 25 - 9 = 16, and the sphere ends 4 away from the line.
            const float along = (reachA * reachA + distance * distance - reach * reach) / (2.0f * distance);
            const float ring2 = reachA * reachA - along * along;
            const XVector3 fromA = q - a;
            // Takes away the part of fromA that runs along the line of centres; what is left
            // points from that line towards q, and so to the nearest point of the circle.
            const XVector3 across = fromA - e * XVector3::Dot(fromA, e);
            const float acrossLength = across.Length();
            // A negative ring2 means that the two touching distances share no point: reaches 5 and
            // 2 with centres 1 apart give along 11 and ring2 25 - 121 = -96. The negated form also
            // stops NaN before the square root and the division.
            if (!(ring2 >= 0.0f) || !(acrossLength > 0.0f))
                continue;
            q = a + e * along + across * (std::sqrt(ring2) / acrossLength);
            MoveQueryTo(q);
            *normal = UnitOr(UnitOr(q - a, kUp) + UnitOr(q - b, kUp), *normal);
        } else {
            *position = fallback;
            // The caller receives the fallback, but the sphere in the table stays at the last
            // centre tried, so the owner places it itself.
            EndQuery();
            return true;
        }
    }
    if (overlaps > 0) {
        if (!centred)
            q.y -= radius;
        *position = q;
    }
    EndQuery();
    return overlaps > 0;
}

bool CollisionObjectHandle::PushOutOfObjectsVertically(const XVector3& fallback, XVector3* position, XVector3*,
                                                       uint16_t* firstObject, bool centred)
{
    const CollisionObject* self = Edit();
    if (self == nullptr) {
        *firstObject = kNoCollisionObject;
        return false;
    }
    const float radius = self->Radius;
    XVector3 q = *position;
    if (!centred)
        q.y += radius;
    SetPosition(q);
    BeginOverlapQuery();
    uint16_t index = NextQueryResult();
    *firstObject = index;
    // These remember which way the sphere has been pushed. Any number of spheres may push it the
    // same way; only a push against an earlier one gives the fallback.
    bool up = false, down = false;
    for (; index != kNoCollisionObject; index = NextQueryResult()) {
        const CollisionObject& other = CollisionManagerService::GetObject(index);
        const float reach = radius + other.Radius;
        const float dx = other.Position.x - q.x, dz = other.Position.z - q.z;
        // Height difference at which the spheres touch while x and z stay fixed. With reach 5 and
        // a horizontal distance of 3 it is 4, so a centre at 11 over a sphere at 10 rises to 14.
        // The max keeps rounding from passing a negative number to the square root.
        const float rise = std::sqrt(std::max(reach * reach - (dx * dx + dz * dz), 0.0f));
        // Compared with the height after earlier pushes, not with the one the method was given.
        if (other.Position.y < q.y) {
            if (down) {
                *position = fallback;
                EndQuery();
                return true;
            }
            q.y = other.Position.y + rise;
            up = true;
        } else if (other.Position.y > q.y) {
            if (up) {
                *position = fallback;
                EndQuery();
                return true;
            }
            q.y = other.Position.y - rise;
            down = true;
        }
        MoveQueryTo(q);
    }
    if (up || down) {
        if (!centred)
            q.y -= radius;
        *position = q;
    }
    EndQuery();
    return up || down;
}

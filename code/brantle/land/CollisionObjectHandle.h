#pragma once
// CollisionObjectHandle: an owner's view of one sphere of the collision table
// (CollisionManagerService.h), with the category mask of the queries it starts. Its own queries
// never find its own sphere. A handle is plain data: the owner releases its sphere once, after
// which the handle holds none; a handle made before the table was last emptied holds none either,
// and every operation on a handle that holds none does nothing (queries find nothing).
#include "code/brantle/land/CollisionManagerService.h"

class CollisionObjectHandle
{
public:
    // Takes an object of category 0; the query mask is left as it was.
    void Create();
    // Takes an object and sets its position, radius and category, and the query mask.
    void CreateAt(const XVector3& position, float radius, uint32_t category, uint32_t queryMask);
    void Release();
    bool IsValid() const;
    uint16_t GetIndex() const { return IsValid() ? m_Index : kNoCollisionObject; }
    uint32_t GetQueryMask() const { return m_QueryMask; }
    // The sphere's record (an empty one when the handle holds none).
    const CollisionObject& GetObject() const;

    // A radius that is not finite is taken as 0.
    void SetPositionAndRadius(const XVector3& position, float radius);
    void SetPosition(const XVector3& position);
    void SetRadius(float radius);
    void SetCategory(uint32_t category);
    void SetOwner(TaskId owner);
    void SetQueryMask(uint32_t mask) { m_QueryMask = mask; }

    // The spheres that overlap this one.
    void BeginOverlapQuery() const;
    // The spheres this one meets moving by velocity per unit of time, up to the time limit; zero
    // velocity starts an overlap query.
    void BeginSweepQuery(const XVector3& velocity, uint32_t timeLimit) const;
    // Runs a sweep to its end: the sphere met first (by integer time; the lower index on a tie)
    // whose owner is not ownerToSkip, or kNoCollisionObject. The query's hit time and last result
    // are left at that sphere's, and the query is ended.
    uint16_t FindFirstSweepHit(const XVector3& velocity, uint32_t timeLimit, TaskId ownerToSkip) const;
    // The next sphere the current query finds, or kNoCollisionObject at the end.
    static uint16_t NextQueryResult();
    static void EndQuery();

    // True when the sphere touches the landscape (the heightmap terrain or a solid voxel centre).
    bool TouchesLand() const;
    // Moves the sphere out of the spheres it overlaps. position is the sphere's bottom point, or
    // its centre when centred is set. One overlap: the sphere ends touching it, normal its unit
    // push direction; two: touching both where a point does (else as after the first); three or
    // more: position becomes fallback. firstObject gets the first overlapped sphere. True when
    // anything overlapped; position and normal are untouched otherwise.
    bool PushOutOfObjects(const XVector3& fallback, XVector3* position, XVector3* normal, uint16_t* firstObject,
                          bool centred);
    // The same with moves straight up or down only; spheres both above and below give fallback.
    // The normal is left as it is.
    bool PushOutOfObjectsVertically(const XVector3& fallback, XVector3* position, XVector3* normal,
                                    uint16_t* firstObject, bool centred);

private:
    CollisionObject* Edit() const;
    void BeginOwnQuery() const;
    void MoveQueryTo(const XVector3& centre);

    uint16_t m_Index = kNoCollisionObject;
    uint32_t m_QueryMask = 0;
    uint32_t m_Generation = 0;
};

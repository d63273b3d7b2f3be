#pragma once
// CollisionPointSet: a body larger than a point (a Grib, a crate, a rolling payload) swept
// against the land as up to ten collision points moving on one ballistic path, with links
// between points that must stay free of land. Each point's result is saved in its slot of the
// LandCollisionQuery, so the contact queries can restore it after later sweeps; the ten slots
// are shared by every set, so an owner reads its contacts right after its own sweep.
//
// Index kFirstHitPoint (127) in a contact query means the point that hit first. A contact query
// for a point that did not hit (or for 127 after a sweep without hits) answers "none": a zero
// offset, data 0, frame and voxel -1, the normal straight up. Main thread only.
#include "code/brantle/land/LandCollisionQuery.h"

#include <cstdint>

constexpr uint8_t kFirstHitPoint = 127;

struct CollisionLink
{
    uint8_t First, Second;
};

class CollisionPointSet
{
public:
    CollisionPointSet() = default;
    // The points (relative to the body's position), one data byte per point and the links are
    // the owner's and must outlive the set. Points past the tenth and links naming points the set
    // does not have are dropped, with one log line.
    CollisionPointSet(const XVector3* points, const uint8_t* pointData, const CollisionLink* links, uint8_t pointCount,
                      uint8_t linkCount);
    // The Grib hull: a triangular prism 20 units high, four foot points (data 1) at the bottom
    // and four upper points, its three vertical edges linked.
    void InitGribHull();

    // Sweeps each point whose bit of the mask is set along the body's path (land and heightmap,
    // refined). True when any hit.
    bool Sweep(const XVector3& position, const XVector3& velocity, const XVector3& acceleration, uint32_t steps,
               uint16_t pointMask);
    // True when no link, moved by the displacement, crosses land.
    bool LinksClear(float x, float y, float z);
    // The point's contact point minus its body-relative position.
    void GetContactOffset(uint8_t index, XVector3* out) const;
    // The point's data byte (for the Grib hull: a foot point).
    uint8_t PointHit(uint8_t index) const;
    // Restore the point's slot into the query and return its hit LandFrameIndex / VoxelId.
    int32_t GetContactFrame(uint8_t index);
    int32_t GetContactVoxel(uint8_t index);
    // The unit contact normal and, when asked, the surface kind (1 slippy). For 127 with several
    // points hit: the normalised sum of the normals of the points whose contacts lie within one
    // unit of the first hit's, slippy only when all of those are.
    void GetContactResponse(XVector3* normal, uint8_t index, uint8_t* surface = nullptr);

    uint8_t GetPointCount() const { return m_PointCount; }
    uint8_t GetLinkCount() const { return m_LinkCount; }
    uint8_t GetFirstHit() const { return m_FirstHit; }
    uint8_t GetHitCount() const { return m_HitCount; }
    float GetEarliestHitTime() const { return m_EarliestHitTime; }
    bool IsPointHit(uint8_t point) const { return point < m_PointCount && m_HitFlags[point] != 0; }
    float GetHitTime(uint8_t point) const { return point < m_PointCount ? m_HitTimes[point] : 0.0f; }
    const XVector3& GetContactPoint(uint8_t point) const { return m_ContactPoints[point < m_PointCount ? point : 0]; }
    const XVector3& GetPoint(uint8_t point) const { return m_Points[point]; }

private:
    // Point i's result from the record its sweep left (steps and the time that stands for none as
    // Sweep's).
    void TakeSweepResult(uint8_t i, uint32_t steps, float none);
    // The point an index names (127: the first hit), or -1 when it names none that hit.
    int32_t HitPoint(uint8_t index) const;

    const XVector3* m_Points = nullptr;
    const uint8_t* m_PointData = nullptr;
    const CollisionLink* m_Links = nullptr;
    XVector3 m_ContactPoints[kCollisionPointSlots] = {};
    float m_HitTimes[kCollisionPointSlots] = {};
    uint8_t m_HitFlags[kCollisionPointSlots] = {};
    uint8_t m_FirstHit = kFirstHitPoint;
    float m_EarliestHitTime = 0.0f;
    uint8_t m_HitCount = 0;
    uint8_t m_PointCount = 0;
    uint8_t m_LinkCount = 0;
};

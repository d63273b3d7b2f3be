#pragma once
// NinjaRopeLand: the ninja rope's questions answered by the real land and the collision table.
// Land between two points is a straight 1000-step sweep; a place is blocked when the rope's
// collision sphere there overlaps enough collision objects (one while the hook flies; two
// otherwise, the body's own sphere being one of them) or, with the hull test, when the Grib's
// outline moved there crosses land. Main thread only.
#include "code/brantle/land/CollisionObjectHandle.h"
#include "code/brantle/land/CollisionPointSet.h"
#include "code/brantle/weapons/NinjaRopeSwing.h"

class NinjaRopeLand : public NinjaRopeSurroundings
{
public:
    NinjaRopeLand(CollisionObjectHandle& sphere, CollisionPointSet& hull) : m_Sphere(sphere), m_Hull(hull) {}

    bool LandBetween(const XVector3& a, const XVector3& b, XVector3* hit) override;
    bool Blocked(const XVector3& position, bool hullTest) override;
    // The collision objects the sphere overlaps at the position (with its current query mask).
    uint32_t CountOverlaps(const XVector3& position);

    bool m_bHookFlying = false;

private:
    CollisionObjectHandle& m_Sphere;
    CollisionPointSet& m_Hull;
};

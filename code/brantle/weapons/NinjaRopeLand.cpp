/*
 * Answers the swing's questions with a land sweep and an overlap query, each run on shared query
 * state, so a result is taken out before the next query starts.
 */
#include "code/brantle/weapons/NinjaRopeLand.h"

#include "code/brantle/land/LandCollisionQuery.h"

bool NinjaRopeLand::LandBetween(const XVector3& a, const XVector3& b, XVector3* hit)
{
    // Each step covers a thousandth of the way, so the sweep ends at b.
    TrajectorySweep(a, (b - a) * 0.001f, XVector3{0.0f, 0.0f, 0.0f}, kSegmentSteps, true, 0, 0);
    const LandCollisionQuery& query = GetLandCollisionQuery();
    if (!query.IsHit(kSegmentSteps))
        return false;
    *hit = query.HitPoint;
    return true;
}

uint32_t NinjaRopeLand::CountOverlaps(const XVector3& position)
{
    if (!m_Sphere.IsValid())
        return 0;
    // The sphere is left at the tested place afterwards.
    m_Sphere.SetPosition(position);
    m_Sphere.BeginOverlapQuery();
    uint32_t count = 0;
    // The table is finite; the bound only guards against a query that never ends.
    while (count < 0x10000u && CollisionObjectHandle::NextQueryResult() != kNoCollisionObject)
        ++count;
    CollisionObjectHandle::EndQuery();
    return count;
}

bool NinjaRopeLand::Blocked(const XVector3& position, bool hullTest)
{
    const uint32_t limit = m_bHookFlying ? 1u : 2u;
    if (CountOverlaps(position) >= limit)
        return true;
    return hullTest && !m_Hull.LinksClear(position.x, position.y, position.z);
}

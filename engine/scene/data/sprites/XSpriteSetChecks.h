#pragma once
// The loading checks every sprite set shares: its sprites are held in parallel arrays keyed
// by Position, so one set of rules serves each sprite class.
#include "engine/scene/data/geometry/XGeoSetChecks.h"
#include "engine/scene/data/geometry/XGeometry.h"

// FrameNumber has an entry per sprite (Position); Rotation, Size and Enable are empty or
// have one per sprite; Color is empty, one entry for all, or one per sprite.
template <class TSpriteSet> ZefResult ZefCheckSpriteCounts(const TSpriteSet& set)
{
    const uint32_t n = set.m_Position.GetCount();
    if (set.m_FrameNumber.GetCount() < n || !ZefParallelArrayFits(set.m_Rotation.GetCount(), n) ||
        !ZefParallelArrayFits(set.m_Size.GetCount(), n) || !ZefParallelArrayFits(set.m_Enable.GetCount(), n) ||
        (set.m_Color.GetCount() > 1 && set.m_Color.GetCount() < n))
        return ZefReportBadSet(&set, "a per-sprite array is shorter than Position");
    return S_OK;
}

// Reads the set as a geometry, then checks its arrays.
template <class TSpriteSet> ZefResult ZefReadSpriteSet(TSpriteSet* set, XObjectInputStream* stream)
{
    ZefResult result = set->XGeometry::Read(stream);
    if (ZefFailed(result))
        return result;
    result = set->CheckCounts();
    // A refused set holds no items, so nothing reads past its arrays.
    if (ZefFailed(result))
        set->m_Position.Edit(0, kMFieldFreeEmpty);
    return result;
}

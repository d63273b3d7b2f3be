/*
 * Builds a row for one shot and appends it to the list. The slot is checked before a row is
 * created, and the row is filled before the append, so the earlier returns leave the list as it
 * was.
 */
#include "code/brantle/data/stats/ShotStatsCollective.h"
#include "engine/runtime/object/ZefPtr.h"

ZN_IMPLEMENT_RECORD(ShotStatsCollective, XContainer, ZN_SHOT_STATS_COLLECTIVE_FIELDS)

ZefResult ShotStatsCollective::AddShot(int32_t activeGribSlot)
{
    if (activeGribSlot < 0)
        return S_FALSE;
    if (activeGribSlot >= 16)
        return E_INVALIDARG;
    ZefPtr<StatsContainer> row(static_cast<StatsContainer*>(StatsContainer::sClass.CreateInstance()));
    if (row.Get() == nullptr)
        return E_FAIL;
    row->SetZeros(StatsContainer::kShotValues);
    // SetZeros reports no failure, so the pointer is tested here before the slot is written.
    uint32_t* values = row->m_Values.Edit(StatsContainer::kShotValues);
    if (values == nullptr)
        return E_FAIL;
    values[0] = uint32_t(activeGribSlot);
    return m_Shots.Append(row.Get());
}

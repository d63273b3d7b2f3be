/*
 * Keeps a fixed number of Grib rows and a growing list of team rows with their names. Reset
 * empties all three arrays and lays down the zeroed Grib rows; AddTeam then adds a zeroed row and
 * a name at the same index. Read passes CheckStored to the shared record reader, which applies the
 * same shape to stored data.
 */
#include "code/brantle/data/stats/StoredStatsCollective.h"
#include "engine/runtime/object/ZefPtr.h"

ZN_IMPLEMENT_RECORD(StoredStatsCollective, XContainer, ZN_STORED_STATS_COLLECTIVE_FIELDS)

namespace {

// Null when the row cannot be created, so both callers test it before appending.
ZefPtr<StatsContainer> NewRow()
{
    ZefPtr<StatsContainer> row(static_cast<StatsContainer*>(StatsContainer::sClass.CreateInstance()));
    if (row.Get() != nullptr)
        row->SetZeros(StatsContainer::kGribOrTeamValues);
    return row;
}

const char* CheckStored(const XContainer* record)
{
    const auto* stats = static_cast<const StoredStatsCollective*>(record);
    uint32_t gribRows = stats->m_GribStats.GetCount();
    // No Grib rows at all is accepted, but a partial set is not.
    if (gribRows != 0 && gribRows != StoredStatsCollective::kGribRows)
        return "GribStats";
    if (stats->m_TeamNames.GetCount() != stats->m_TeamStats.GetCount())
        return "TeamNames";
    return nullptr;
}

} // namespace

ZefResult StoredStatsCollective::Reset()
{
    // Emptying an array cannot fail.
    (void)m_TeamStats.Remove(0, m_TeamStats.GetCount());
    m_TeamNames.Edit(0);
    (void)m_GribStats.Remove(0, m_GribStats.GetCount());
    for (uint32_t i = 0; i < kGribRows; ++i) {
        ZefPtr<StatsContainer> row = NewRow();
        // Rows appended before a failure stay in place; another Reset starts again from empty.
        if (row.Get() == nullptr || ZefFailed(m_GribStats.Append(row.Get())))
            return E_FAIL;
    }
    return S_OK;
}

int32_t StoredStatsCollective::AddTeam(const XString& name)
{
    // Taken before the append, so it is the new row's index: the third team gets 2, and the names
    // are then sized to 3.
    uint32_t index = m_TeamStats.GetCount();
    ZefPtr<StatsContainer> row = NewRow();
    if (row.Get() == nullptr || ZefFailed(m_TeamStats.Append(row.Get())))
        return -1;
    XString* names = m_TeamNames.Edit(index + 1);
    // The row is taken out again, since a row without a name would make the two counts differ,
    // which CheckStored refuses.
    if (names == nullptr) {
        // Undoing the append just made cannot fail.
        (void)m_TeamStats.Remove(index);
        return -1;
    }
    names[index] = name;
    return int32_t(index);
}

ZefResult StoredStatsCollective::Read(XObjectInputStream* stream)
{
    return ZnReadCheckedRecord(this, stream, &CheckStored);
}

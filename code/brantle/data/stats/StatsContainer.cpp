/*
 * Fills, adds up and checks rows of unsigned numbers. AddValues and MergeGribRow both work over
 * the shorter of the two rows and keep this row's length, but only AddValues asks the statistics
 * switch. Read passes CheckRow to the shared record reader.
 */
#include "code/brantle/data/stats/StatsContainer.h"
#include "code/brantle/data/stats/StatisticsSwitch.h"

#include <algorithm>

ZN_IMPLEMENT_RECORD(StatsContainer, XContainer, ZN_STATS_CONTAINER_FIELDS)

void StatsContainer::SetZeros(uint32_t count)
{
    uint32_t* values = m_Values.Edit(count);
    // Overwrites whatever the row held, so a used row is cleared as well.
    if (values != nullptr)
        std::fill(values, values + count, 0u);
}

void StatsContainer::AddValues(const StatsContainer& other)
{
    if (!ZNStatisticsEnabled())
        return;
    // A 24-value row given a 7-value row changes only at positions 0 to 6.
    uint32_t count = std::min(m_Values.GetCount(), other.m_Values.GetCount());
    if (count == 0)
        return;
    // Given the current length, not count, so a longer row is not cut to the shorter one.
    uint32_t* values = m_Values.Edit(m_Values.GetCount());
    if (values == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
        values[i] += other.m_Values[i];
}

void StatsContainer::MergeGribRow(const StatsContainer& other)
{
    uint32_t count = std::min(m_Values.GetCount(), other.m_Values.GetCount());
    if (count == 0)
        return;
    uint32_t* values = m_Values.Edit(m_Values.GetCount());
    if (values == nullptr)
        return;
    // With 5 here and 8 in the other row, position 9 becomes 8 while position 10 becomes 13.
    for (uint32_t i = 0; i < count; ++i)
        values[i] = i == 9 || i == 19 ? std::max(values[i], other.m_Values[i]) : values[i] + other.m_Values[i];
}

namespace {

const char* CheckRow(const XContainer* record)
{
    uint32_t count = static_cast<const StatsContainer*>(record)->m_Values.GetCount();
    if (count != 0 && count != StatsContainer::kGribOrTeamValues && count != StatsContainer::kShotValues)
        return "Values";
    return nullptr;
}

} // namespace

ZefResult StatsContainer::Read(XObjectInputStream* stream)
{
    return ZnReadCheckedRecord(this, stream, &CheckRow);
}

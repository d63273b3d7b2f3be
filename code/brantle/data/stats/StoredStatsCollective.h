#pragma once
// StoredStatsCollective: the statistics a storage keeps ("PersistStats", "RoundStats",
// "MatchStats"): one 24-value row per Grib slot (16), one per team added, and the team names at the
// positions of the team rows.
#include "code/brantle/data/records/GameRecord.h"
#include "code/brantle/data/stats/StatsContainer.h"

#define ZN_STORED_STATS_COLLECTIVE_FIELDS(FIELD, ARRAY)                                                                \
    ARRAY(0, GribStats, StatsContainer*)                                                                               \
    ARRAY(1, TeamStats, StatsContainer*)                                                                               \
    ARRAY(2, TeamNames, XString)

class StoredStatsCollective : public XContainer
{
    ZN_DECLARE_RECORD(StoredStatsCollective, XContainer, "{D8EDF3D6-DBAF-444D-B4E7-A088E0B94534}",
                      ZN_STORED_STATS_COLLECTIVE_FIELDS)
public:
    static constexpr uint32_t kGribRows = 16;

    // Empties every list, then gives each Grib slot a row of 24 zeros.
    ZefResult Reset();
    // Appends a team row of 24 zeros and the team's name; the answer is the team's statistics
    // index (the position of both), or -1 when no row could be made.
    int32_t AddTeam(const XString& name);
    // Refused when read with other than 0 or 16 Grib rows, or team names and rows that differ
    // in number.
    ZefResult Read(XObjectInputStream* stream) override;
};

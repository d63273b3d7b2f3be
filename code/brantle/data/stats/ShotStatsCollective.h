#pragma once
// ShotStatsCollective: the shots of a round or a match ("RoundShots", "MatchShots"), one 7-value
// row per shot in the order they were fired; the last row is the current shot.
#include "code/brantle/data/records/GameRecord.h"
#include "code/brantle/data/stats/StatsContainer.h"

#define ZN_SHOT_STATS_COLLECTIVE_FIELDS(FIELD, ARRAY) ARRAY(0, Shots, StatsContainer*)

class ShotStatsCollective : public XContainer
{
    ZN_DECLARE_RECORD(ShotStatsCollective, XContainer, "{1A33F7CF-BF04-452F-B05C-29D668CDBB01}",
                      ZN_SHOT_STATS_COLLECTIVE_FIELDS)
public:
    // Appends a shot row of 7 zeros but the first value, the firing Grib's slot (0 to 15).
    // S_FALSE and nothing recorded while no Grib is active (a negative slot); E_INVALIDARG for a
    // slot beyond 15.
    ZefResult AddShot(int32_t activeGribSlot);
};

#pragma once
// StatsContainer: one row of statistics numbers, of one Grib or team (24 values) or of one shot
// (7 values, the first the slot of the Grib that fired); what each position means is the statistics
// collector's.
#include "code/brantle/data/records/GameRecord.h"

#define ZN_STATS_CONTAINER_FIELDS(FIELD, ARRAY) ARRAY(0, Values, uint32_t)

class StatsContainer : public XContainer
{
    ZN_DECLARE_RECORD(StatsContainer, XContainer, "{934B7B44-1ABA-4B73-9F09-BCD23E4E4B51}", ZN_STATS_CONTAINER_FIELDS)
public:
    static constexpr uint32_t kGribOrTeamValues = 24;
    static constexpr uint32_t kShotValues = 7;

    // A row of count zeros.
    void SetZeros(uint32_t count);
    // Adds each value of the other row to the value at the same position of this row (positions
    // beyond this row's end are left out); nothing while statistics are switched off.
    void AddValues(const StatsContainer& other);
    // Merges another storage's row of the same Grib into this one: values added position by
    // position, except positions 9 and 19, which keep the larger of the two.
    void MergeGribRow(const StatsContainer& other);
    // A row stored with a length that is neither a Grib or team row nor a shot row (nor empty) is
    // refused when read.
    ZefResult Read(XObjectInputStream* stream) override;
};

#pragma once
// A storage of turn records ("RoundShots", "MatchShots"): one row of 7 values per turn, the last
// the current turn's. Record positions and value indexes from outside are checked; results 0
// done, 1 not done.
#include "code/brantle/rules/StatsStorage.h"

#include <cstdint>

class ShotStatsStorage : public StatsStorage
{
    ZEF_DECLARE_CLASS(ShotStatsStorage, StatsStorage, "{c750ba59-79e6-4c9f-a787-e586d8ebf54e}")
public:
    ZefResult Dump(std::string* text) override;
    ZefResult Reset() override;

    // Opens the record of the turn of "ActiveGribIndex"; 1 while no Grib is active.
    virtual int32_t BeginShot();
    virtual int32_t Count(uint32_t* count);
    virtual int32_t GetValue(uint32_t record, uint32_t index, uint32_t* value);
    // The current turn's value; 0 without a record.
    virtual int32_t GetCurrent(uint32_t* value, uint32_t index);
    // Only while the acting team has team data.
    virtual int32_t SetCurrent(uint32_t value, uint32_t index);
    virtual int32_t AddToCurrent(uint32_t value, uint32_t index);
    // Appends the source's records (shared, not copied).
    virtual int32_t Merge(ShotStatsStorage* source);
};

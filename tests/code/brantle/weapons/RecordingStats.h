#pragma once
// A statistics sink for the weapons tests: counts the shots and writes down the skipped turns.
#include "code/brantle/data/stats/ZNStatsSources.h"

#include <vector>

// The statistics calls the weapons make.
class RecordingStats : public ZNStatsSources
{
public:
    int32_t RecordShot() override
    {
        ++m_Shots;
        return kStatsNoUpdate;
    }
    int32_t RecordDamage(int32_t, int32_t, TaskId) override { return kStatsNoUpdate; }
    int32_t RecordDeath(int32_t) override { return kStatsNoUpdate; }
    int32_t RecordTurnTime(int32_t) override { return kStatsNoUpdate; }
    int32_t RecordBatIntoWater(int32_t) override { return kStatsNoUpdate; }
    void SetKillCreditSuspended(bool) override {}
    int32_t RecordCrate(int32_t) override { return kStatsNoUpdate; }
    int32_t RecordLandmine() override { return kStatsNoUpdate; }
    int32_t RecordBarrel() override { return kStatsNoUpdate; }
    int32_t RecordSkipGo(int32_t grib) override
    {
        m_SkipGos.push_back(grib);
        return kStatsUpdateSent;
    }
    int32_t RecordJetpackFuel(int32_t, int32_t, int32_t) override { return kStatsNoUpdate; }

    int m_Shots = 0;
    std::vector<int32_t> m_SkipGos;
};

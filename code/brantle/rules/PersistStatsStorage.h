#pragma once
// A storage of Grib and team figures ("PersistStats", "RoundStats", "MatchStats"): 16 Grib rows
// of 24 values and one row per team, found by the team's name. Grib slots and value indexes from
// outside are checked; results 0 done, 1 not done.
#include "code/brantle/rules/StatsStorage.h"

#include <cstdint>

class StoredStatsCollective;

class PersistStatsStorage : public StatsStorage
{
    ZEF_DECLARE_CLASS(PersistStatsStorage, StatsStorage, "{faa36098-27ec-4ad6-bd6e-f7cf3e389ed4}")
public:
    static constexpr uint32_t kValues = 24;
    static constexpr uint32_t kGribRows = 16;

    ZefResult HandleMessage(TaskMessage* message) override;
    ZefResult Dump(std::string* text) override;
    // Every row gone, then 16 Grib rows of zeros.
    ZefResult Reset() override;

    virtual int32_t GetTeamStatByName(uint32_t* value, const char* teamName, uint32_t stat);
    // On the row of the Grib's team, which is added when new.
    virtual int32_t GetTeamStat(uint32_t* value, int32_t grib, uint32_t stat);
    virtual int32_t SetTeamStat(uint32_t value, int32_t grib, uint32_t stat);
    virtual int32_t AddTeam(const char* teamName, int32_t* index);
    // Value 9 (the best turn) is set, never added.
    virtual int32_t AddToTeamStat(uint32_t value, int32_t grib, uint32_t stat);
    virtual int32_t GetGribStat(uint32_t* value, int32_t grib, uint32_t stat);
    virtual int32_t SetGribStat(uint32_t value, int32_t grib, uint32_t stat);
    // Only for a Grib in play (with Grib and team data).
    virtual int32_t AddToGribStat(uint32_t value, int32_t grib, uint32_t stat);
    // Merges the source's team rows into the rows of the same name (added when new); with
    // savedTeamsOnly, only the teams of "DATA.TeamBarracks".
    virtual int32_t ImportTeamStats(PersistStatsStorage* source, bool savedTeamsOnly);
    // Merges each Grib row of the source into the row of the same slot.
    virtual int32_t ImportGribStats(PersistStatsStorage* source);
    // 0 and the index of the Grib's team row; 1 when the Grib has no team, or when the row was
    // added now (the index is then the new row).
    virtual int32_t TeamIndexOfGrib(int32_t* index, int32_t grib);
    // Every row gone (no Grib rows either) and the recent damage forgotten.
    virtual int32_t Delete();
    virtual int32_t AddGribStatsToTeams();
    virtual ZefResult FindTeam(const char* teamName, int32_t* index);

    // Whether the record holds Grib rows (and, with teamsToo, team rows): the summaries have
    // something to show.
    bool HasRows(bool teamsToo) const;

    // Empties the three lists of "RecentDamage".
    static void ForgetRecentDamage();

private:
    // The Grib's team name, or null without Grib or team data.
    static const char* TeamNameOfGrib(int32_t grib);
};

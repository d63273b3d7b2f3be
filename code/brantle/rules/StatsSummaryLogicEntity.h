#pragma once
// The summaries the statistics collector makes at the end of a round or a match: short-lived
// entities that read the figures of a storage and write the front end's lists. This base holds
// the figures, the turn records and one entry of six labels and values per team; it sums up a
// team: damage, kills, accuracy and favourite weapon. Main thread only.
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/tasks/LogicEntity.h"

#include <cstdint>
#include <string>

class PersistStatsStorage;
class ShotStatsStorage;
class ZNFE_StringColumns;

class StatsSummaryLogicEntity : public LogicEntity
{
    ZEF_DECLARE_CLASS(StatsSummaryLogicEntity, LogicEntity, "{8b6af10f-a8fa-416c-9a58-eaeadb88d2c5}")
public:
    static constexpr uint32_t kTeams = 4;
    static constexpr uint32_t kTeamRows = 6;
    // The last weapon id a favourite is counted for.
    static constexpr uint32_t kLastCountedWeapon = 30;

    struct TeamEntry
    {
        std::string Labels[kTeamRows];
        std::string Values[kTeamRows];
    };
    struct TeamSummary
    {
        std::string Name;
        uint32_t Damage = 0;
        uint32_t Kills = 0;
        uint32_t Accuracy = 0;
        uint32_t FavouriteWeapon = 0;
    };

    int32_t Update(uint32_t) override { return -1; }

    void SetStats(PersistStatsStorage* stats) { m_Stats = stats; }
    void SetShots(ShotStatsStorage* shots) { m_Shots = shots; }

    virtual ZefResult BuildAccolades() { return E_NOTIMPL; }
    virtual ZefResult FillRoundList() { return E_NOTIMPL; }
    // The first Grib slot with damage or kills, or -1.
    virtual int32_t FindFirstScoringGrib() const;
    // The first Grib slot with a value of one of five figures (damage, kills, crates, animal
    // kills, landmines), or -1.
    virtual int32_t FindFeaturedGrib() const;
    // A Grib's damage, kills, accuracy (percent, capped at 100) and favourite weapon.
    virtual ZefResult GetGribSummary(int32_t grib, TeamSummary* summary) const;
    // A team slot's name (from "GM.GameInitData"), its damage and kills, the accuracy of its turns
    // (turns that did damage per shot fired, percent, capped at 100) and the weapon it used most
    // (1-30, the lowest id on a tie, 0 for none).
    virtual ZefResult GetTeamSummary(uint32_t team, TeamSummary* summary) const;
    virtual uint32_t RowCount() const { return 0; }
    virtual ZefResult BuildTeamSummary(uint32_t) { return E_NOTIMPL; }
    virtual ZefResult FillTeamList(uint32_t) { return E_NOTIMPL; }

    const TeamEntry& GetTeamEntry(uint32_t team) const { return m_Teams[team < kTeams ? team : 0]; }

    // Empty the texts the summaries write, as a new game starts: rows 2-5 of the round list and
    // rows 0-5 of the four team lists.
    static void ClearRoundList();
    static void ClearMatchLists();

protected:
    uint32_t GribStat(int32_t grib, uint32_t stat) const;
    // The favourite among the turn records of Gribs matching the team (any team: -1), and the
    // turns that did damage.
    void CountTurns(int32_t team, int32_t grib, uint32_t* favourite, uint32_t* hits) const;
    // Sets a text cell's three colours to one style.
    static void SetTextStyle(ZNFE_StringColumns* cell, int32_t style);

    PersistStatsStorage* m_Stats = nullptr;
    ShotStatsStorage* m_Shots = nullptr;
    TeamEntry m_Teams[kTeams];
};

// A cell of a front-end list of that name: the text column at (row, column), when the list, the
// row and the column exist; the edit ends with the guard.
ZNFE_StringColumns* ZNSummaryListCell(const char* listName, uint32_t row, uint32_t column, DataResourceEdit* guard);

/*
 * Sums up one Grib or one team and gives access to the text cells of the front end's lists.
 * Damage, kills and shots fired come from m_Stats, while CountTurns goes through the turn records
 * in m_Shots for the favourite weapon and the turns that hit; Percent joins hits and shots into
 * the accuracy. Either storage may be null, and its figures then read as 0. Every list write goes
 * through ZNSummaryListCell, where the caller's guard keeps the edit open while the cell is
 * changed.
 */
#include "code/brantle/rules/StatsSummaryLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/rules/PersistStatsStorage.h"
#include "code/brantle/rules/ShotStatsStorage.h"
#include "code/brantle/rules/StatsCollectorService.h"

#include <algorithm>
#include <cstdio>

ZEF_IMPLEMENT_CLASS(StatsSummaryLogicEntity, LogicEntity)

namespace {

const GameInitData* FindGameInit()
{
    XContainer* record = nullptr;
    // A missing record and one of another class both give null; the class test is what makes the
    // cast below valid.
    if (ZefFailed(ZNGetDataContainer("GM.GameInitData", &record)) || record == nullptr ||
        record->GetClass() == nullptr || !record->GetClass()->IsDerivedFrom(&GameInitData::sClass))
        return nullptr;
    return static_cast<const GameInitData*>(record);
}

uint32_t Percent(uint32_t part, uint32_t whole)
{
    if (part == 0 || whole == 0)
        return 0;
    // The product is taken in 64 bits, since a part above 42949672 times 100 no longer fits in 32.
    // The result is rounded down and capped: 2 of 3 gives 66, 5 of 4 gives 100.
    return uint32_t(std::min<uint64_t>(uint64_t(part) * 100u / whole, 100u));
}

void ClearCell(const char* list, uint32_t row, uint32_t column)
{
    // Has to live until the text is written; the edit ends when it goes out of scope. A cell that
    // does not exist is passed over.
    DataResourceEdit edit;
    if (ZNFE_StringColumns* cell = ZNSummaryListCell(list, row, column, &edit))
        cell->m_Text = "";
}

} // namespace

ZNFE_StringColumns* ZNSummaryListCell(const char* listName, uint32_t row, uint32_t column, DataResourceEdit* guard)
{
    ZefPtr<XDataResource> value;
    if (listName == nullptr || guard == nullptr || ZefFailed(ZNGetDataResource(listName, &value)) || !value)
        return nullptr;
    // The edit belongs to the caller's guard from here on, even when a later check returns null.
    XContainer* record = value->BeginEdit(guard);
    if (record == nullptr || record->GetClass() == nullptr ||
        !record->GetClass()->IsDerivedFrom(&ZNFE_ListBoxContents::sClass))
        return nullptr;
    auto* list = static_cast<ZNFE_ListBoxContents*>(record);
    // A list laid out with fewer rows or columns than the summary fills keeps what it has.
    ZNFE_ListBoxRows* rows = row < list->m_Rows.GetCount() ? list->m_Rows[row] : nullptr;
    // A row entry may itself be null, so it is tested before its columns are counted.
    ZNFE_Columns* cell = rows != nullptr && column < rows->m_Columns.GetCount() ? rows->m_Columns[column] : nullptr;
    if (cell == nullptr || cell->GetClass() == nullptr || !cell->GetClass()->IsDerivedFrom(&ZNFE_StringColumns::sClass))
        return nullptr;
    return static_cast<ZNFE_StringColumns*>(cell);
}

uint32_t StatsSummaryLogicEntity::GribStat(int32_t grib, uint32_t stat) const
{
    uint32_t value = 0;
    if (m_Stats != nullptr)
        (void)m_Stats->GetGribStat(&value, grib, stat); // a missing row reads 0
    return value;
}

int32_t StatsSummaryLogicEntity::FindFirstScoringGrib() const
{
    // The lowest slot wins, not the best score: slot 2 with 1 damage is returned ahead of slot 5
    // with 90.
    for (int32_t grib = 0; grib < kGribSlotCount; ++grib)
        if (GribStat(grib, StatsCollectorService::kStatDamage) != 0 ||
            GribStat(grib, StatsCollectorService::kStatEnemiesKilled) != 0)
            return grib;
    return -1;
}

int32_t StatsSummaryLogicEntity::FindFeaturedGrib() const
{
    // The order of these figures does not affect the result: any one that is not 0 selects the
    // Grib, and slots are tried in ascending order.
    static constexpr uint32_t kFeatured[] = {
        StatsCollectorService::kStatDamage, StatsCollectorService::kStatEnemiesKilled,
        StatsCollectorService::kStatWeaponCrates, StatsCollectorService::kStatAnimalKills,
        StatsCollectorService::kStatLandmines};
    for (int32_t grib = 0; grib < kGribSlotCount; ++grib)
        for (const uint32_t stat : kFeatured)
            if (GribStat(grib, stat) != 0)
                return grib;
    return -1;
}

void StatsSummaryLogicEntity::CountTurns(int32_t team, int32_t grib, uint32_t* favourite, uint32_t* hits) const
{
    // Indexed by weapon id, with one extra element so that id kLastCountedWeapon itself fits.
    uint32_t uses[kLastCountedWeapon + 1] = {};
    *hits = 0;
    uint32_t records = 0;
    if (m_Shots != nullptr)
        (void)m_Shots->Count(&records); // none without the storage's value
    for (uint32_t r = 0; r < records; ++r) {
        uint32_t slot = 0, weapon = 0, damage = 0;
        // GetValue gives 0 when done, so a record that lacks any of the three figures is skipped
        // whole.
        if (m_Shots->GetValue(r, StatsCollectorService::kShotGrib, &slot) != 0 ||
            m_Shots->GetValue(r, StatsCollectorService::kShotWeapon, &weapon) != 0 ||
            m_Shots->GetValue(r, StatsCollectorService::kShotDamage, &damage) != 0)
            continue;
        // The slot is compared while still unsigned, so a huge value is rejected before it could
        // turn into a negative index.
        const GribDataContainer* data = slot < uint32_t(kGribSlotCount) ? ZNGetGribData(int32_t(slot)) : nullptr;
        // A team or grib of -1 switches that filter off. A weapon above the last counted id drops
        // the whole record, so its damage does not count as a hit either.
        if (data == nullptr || (team >= 0 && int32_t(data->GetTeamIndex()) != team) ||
            (grib >= 0 && int32_t(slot) != grib) || weapon > kLastCountedWeapon)
            continue;
        ++uses[weapon];
        *hits += damage != 0 ? 1 : 0;
    }
    *favourite = 0;
    uint32_t most = 0;
    // Starts at 1 because 0 means no favourite; records with weapon 0 can still add to the hits.
    // If weapons 4 and 9 were each used three times, 4 is kept.
    for (uint32_t weapon = 1; weapon <= kLastCountedWeapon; ++weapon)
        if (uses[weapon] > most) { // strictly more: the lowest id keeps a tie
            most = uses[weapon];
            *favourite = weapon;
        }
}

ZefResult StatsSummaryLogicEntity::GetGribSummary(int32_t grib, TeamSummary* summary) const
{
    const GribDataContainer* data = grib >= 0 && grib < kGribSlotCount ? ZNGetGribData(grib) : nullptr;
    // Checked before the reset below, so a refused call leaves the caller's summary as it was.
    if (summary == nullptr || data == nullptr)
        return E_INVALIDARG;
    *summary = TeamSummary();
    summary->Name = data->GetName().c_str();
    summary->Damage = GribStat(grib, StatsCollectorService::kStatDamage);
    summary->Kills = GribStat(grib, StatsCollectorService::kStatEnemiesKilled);
    uint32_t hits = 0;
    CountTurns(-1, grib, &summary->FavouriteWeapon, &hits);
    // Compares turns with shots: 3 turns that did damage out of 8 shots fired give 37.
    summary->Accuracy = Percent(hits, GribStat(grib, StatsCollectorService::kStatShotsFired));
    return S_OK;
}

ZefResult StatsSummaryLogicEntity::GetTeamSummary(uint32_t team, TeamSummary* summary) const
{
    const GameInitData* init = FindGameInit();
    if (summary == nullptr || team >= kTeams || init == nullptr)
        return E_INVALIDARG;
    *summary = TeamSummary();
    summary->Name = init->GetTeamName(team).c_str();
    uint32_t shots = 0;
    // The team figures are looked up by name, not by slot, so the name has to be filled in before
    // this point.
    if (m_Stats != nullptr) {
        // A team without a row has no figures.
        (void)m_Stats->GetTeamStatByName(&summary->Damage, summary->Name.c_str(), StatsCollectorService::kStatDamage);
        (void)m_Stats->GetTeamStatByName(&summary->Kills, summary->Name.c_str(),
                                         StatsCollectorService::kStatEnemiesKilled);
        (void)m_Stats->GetTeamStatByName(&shots, summary->Name.c_str(), StatsCollectorService::kStatShotsFired);
    }
    uint32_t hits = 0;
    CountTurns(int32_t(team), -1, &summary->FavouriteWeapon, &hits);
    summary->Accuracy = Percent(hits, shots);
    return S_OK;
}

void StatsSummaryLogicEntity::SetTextStyle(ZNFE_StringColumns* cell, int32_t style)
{
    const auto colour = ZNFE_GradientColours(uint32_t(style));
    cell->m_ColourFRONT_Normal = colour;
    cell->m_ColourFRONT_Highlight = colour;
    cell->m_ColourFRONT_Disabled = colour;
}

void StatsSummaryLogicEntity::ClearRoundList()
{
    for (uint32_t row = 2; row < 6; ++row)
        for (const uint32_t column : {0u, 2u})
            ClearCell("ZNFE.WinRoundList", row, column);
}

void StatsSummaryLogicEntity::ClearMatchLists()
{
    char name[40];
    for (uint32_t team = 1; team <= kTeams; ++team) {
        // The lists are numbered from 1, so this runs over Team1 to Team4 and not over the slots 0
        // to 3.
        std::snprintf(name, sizeof(name), "ZNFE.MatchStatsList.Team%u", unsigned(team));
        for (uint32_t row = 0; row < kTeamRows; ++row) {
            // Row 5 has its two texts one column further right, in 1 and 3, where the other rows
            // use 0 and 2.
            ClearCell(name, row, row == 5 ? 1 : 0);
            ClearCell(name, row, row == 5 ? 3 : 2);
        }
    }
}

/*
 * Keeps per-Grib and per-team figures in one StoredStatsCollective record, opened through a
 * StatsEdit wherever it is needed. Grib rows are reached by slot number. Team rows are reached by
 * name, so a Grib number is first turned into its team's name from the live match data and then
 * into a row index by FindTeam. The adders are a read followed by a write through the matching
 * getter and setter. Grib rows come with the initialise message or a Reset; after Delete or the
 * clean-up message, Grib reads and writes return 1.
 */
#include "code/brantle/rules/PersistStatsStorage.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/setup/StoredTeamData.h"
#include "code/brantle/data/stats/DamageStatsContainer.h"
#include "code/brantle/data/stats/StoredStatsCollective.h"
#include "engine/runtime/log/ZefLog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

ZEF_IMPLEMENT_CLASS(PersistStatsStorage, StatsStorage)

namespace {

// The value of a row, or null outside it.
uint32_t* Value(StatsContainer* row, uint32_t stat)
{
    // With 24 values the accepted indexes are 0 to 23, and 24 gives null. The limit is the row's
    // own count, not kValues, so a shorter row is covered too.
    if (row == nullptr || stat >= row->m_Values.GetCount())
        return nullptr;
    // Asking for the present count keeps the length and yields a writable pointer into the row, so
    // a setter that stores through the result changes the record itself.
    uint32_t* values = row->m_Values.Edit(row->m_Values.GetCount());
    return values != nullptr ? values + stat : nullptr;
}

} // namespace

// Works on a shared data resource, not on this storage's record, and so needs no instance. When
// the resource is absent nothing happens.
void PersistStatsStorage::ForgetRecentDamage()
{
    ZefPtr<XDataResource> recent;
    if (ZefFailed(ZNGetDataResource("RecentDamage", &recent)) || !recent)
        return;
    StatsEdit edit;
    XContainer* record = recent->BeginEdit(&edit);
    // The resource is found by name alone, so its class is checked before the static_cast below
    // relies on it.
    if (record == nullptr || !record->GetClass()->IsDerivedFrom(&DamageStatsContainer::sClass))
        return;
    auto* damage = static_cast<DamageStatsContainer*>(record);
    damage->m_RecipientTasks.Edit(0);
    damage->m_SenderTasks.Edit(0);
    damage->m_WeaponNames.Edit(0);
}

// On initialise the base class goes first and the Grib rows are added after it; on clean-up the
// rows go first and the base class follows. Other messages pass straight to the base class.
ZefResult PersistStatsStorage::HandleMessage(TaskMessage* message)
{
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(StatsStorage::HandleMessage(message)))
            return E_FAIL;
        StatsEdit edit;
        // Counting starts from the rows already present, so a repeated initialise does not double
        // them: 0 rows gives 16 new ones, 16 rows gives none.
        if (StoredStatsCollective* stats = Edit<StoredStatsCollective>(&edit))
            for (uint32_t i = stats->m_GribStats.GetCount(); i < kGribRows; ++i) {
                // A failed creation ends the loop with fewer than 16 rows, which is why the
                // accessors compare a Grib slot with the list's real count and not with kGribRows.
                ZefPtr<StatsContainer> row(static_cast<StatsContainer*>(StatsContainer::sClass.CreateInstance()));
                if (!row)
                    break;
                row->SetZeros(kValues);
                (void)stats->m_GribStats.Append(row.Get()); // out of memory: the slot stays without figures
            }
        return S_OK;
    }
    if (message->GetId() == kMsgCleanUp) {
        // The edit belongs to this block, so it has ended before the base class handles the same
        // message below.
        StatsEdit edit;
        if (StoredStatsCollective* stats = Edit<StoredStatsCollective>(&edit))
            (void)stats->m_GribStats.Remove(0, stats->m_GribStats.GetCount()); // removing all cannot fail
    }
    return StatsStorage::HandleMessage(message);
}

// Appends to the text without clearing it: a blank line and the name for a team, then one "index =
// value" line per figure. Grib rows are not written.
ZefResult PersistStatsStorage::Dump(std::string* text)
{
    StatsEdit edit;
    StoredStatsCollective* stats = Edit<StoredStatsCollective>(&edit);
    if (text == nullptr || stats == nullptr)
        return E_FAIL;
    // Names and rows are two lists matched by index, so the shorter one sets the limit.
    const uint32_t teams = std::min(stats->m_TeamNames.GetCount(), stats->m_TeamStats.GetCount());
    char line[64];
    for (uint32_t i = 0; i < teams; ++i) {
        *text += "\n\n";
        *text += stats->m_TeamNames[i].c_str();
        const StatsContainer* row = stats->m_TeamStats[i];
        for (uint32_t j = 0; row != nullptr && j < row->m_Values.GetCount(); ++j) {
            // The longest possible line, a break and two ten-digit numbers around " = ", takes 24
            // characters and fits the buffer.
            std::snprintf(line, sizeof(line), "\n%u = %u", unsigned(j), unsigned(row->m_Values[j]));
            *text += line;
        }
    }
    return S_OK;
}

// The record rebuilds its own rows; without a record the result is E_FAIL and nothing changes.
ZefResult PersistStatsStorage::Reset()
{
    StatsEdit edit;
    StoredStatsCollective* stats = Edit<StoredStatsCollective>(&edit);
    return stats != nullptr ? stats->Reset() : E_FAIL;
}

// Unlike GetTeamStat, this does not add a row for an unknown name: it returns 1. The output is
// written only on success.
int32_t PersistStatsStorage::GetTeamStatByName(uint32_t* value, const char* teamName, uint32_t stat)
{
    int32_t team = -1;
    if (value == nullptr || ZefFailed(FindTeam(teamName, &team)))
        return 1;
    StatsEdit edit;
    StoredStatsCollective* stats = Edit<StoredStatsCollective>(&edit);
    // FindTeam succeeds only with an index below the counts of both lists, so the index needs no
    // range check here. An empty slot is caught by Value.
    const uint32_t* found = stats != nullptr ? Value(stats->m_TeamStats[uint32_t(team)], stat) : nullptr;
    if (found == nullptr)
        return 1;
    *value = *found;
    return 0;
}

// Goes from Grib to team name to row. The lookup may add the team's row, so even this read can
// change the record.
int32_t PersistStatsStorage::GetTeamStat(uint32_t* value, int32_t grib, uint32_t stat)
{
    // Starting at -1 matters: for a Grib without a team the lookup leaves the index untouched, and
    // the team < 0 test below then rejects it.
    int32_t team = -1;
    (void)TeamIndexOfGrib(&team, grib); // 1 also when the team's row is new, which is still used
    StatsEdit edit;
    StoredStatsCollective* stats = Edit<StoredStatsCollective>(&edit);
    // The sign is tested before the cast, since -1 as unsigned would be a huge index.
    if (value == nullptr || stats == nullptr || team < 0 || uint32_t(team) >= stats->m_TeamStats.GetCount())
        return 1;
    const uint32_t* found = Value(stats->m_TeamStats[uint32_t(team)], stat);
    if (found == nullptr)
        return 1;
    *value = *found;
    return 0;
}

// Overwrites the figure on the row of the Grib's team. A stat index beyond the row returns 1,
// whereas SetGribStat returns 0 for it.
int32_t PersistStatsStorage::SetTeamStat(uint32_t value, int32_t grib, uint32_t stat)
{
    int32_t team = -1;
    (void)TeamIndexOfGrib(&team, grib); // as in GetTeamStat
    StatsEdit edit;
    StoredStatsCollective* stats = Edit<StoredStatsCollective>(&edit);
    if (stats == nullptr || team < 0 || uint32_t(team) >= stats->m_TeamStats.GetCount())
        return 1;
    uint32_t* found = Value(stats->m_TeamStats[uint32_t(team)], stat);
    if (found == nullptr)
        return 1;
    *found = value;
    return 0;
}

// A null name is stored as an empty one. The index output is optional and receives -1 on failure,
// so a caller can test either it or the result.
int32_t PersistStatsStorage::AddTeam(const char* teamName, int32_t* index)
{
    StatsEdit edit;
    StoredStatsCollective* stats = Edit<StoredStatsCollective>(&edit);
    const int32_t added = stats != nullptr ? stats->AddTeam(XString(teamName != nullptr ? teamName : "")) : -1;
    if (index != nullptr)
        *index = added;
    return added < 0 ? 1 : 0;
}

int32_t PersistStatsStorage::AddToTeamStat(uint32_t value, int32_t grib, uint32_t stat)
{
    // Reports success without touching the row; a new value 9 has to go through SetTeamStat.
    if (stat == 9)
        return 0;
    // Read, then write: with 40 stored and 5 given, 45 is written back. Both calls look the team
    // up again, and the second finds the row the first may have added.
    uint32_t current = 0;
    if (GetTeamStat(&current, grib, stat) != 0)
        return 1;
    return SetTeamStat(current + value, grib, stat);
}

// Returns 1 for a bad slot or a missing record. An empty row or a stat index beyond it still
// returns 0 and leaves the output as it was, so callers set it to 0 beforehand.
int32_t PersistStatsStorage::GetGribStat(uint32_t* value, int32_t grib, uint32_t stat)
{
    StatsEdit edit;
    StoredStatsCollective* stats = Edit<StoredStatsCollective>(&edit);
    if (value == nullptr || stats == nullptr || grib < 0 || uint32_t(grib) >= stats->m_GribStats.GetCount())
        return 1;
    if (const uint32_t* found = Value(stats->m_GribStats[uint32_t(grib)], stat))
        *value = *found;
    return 0;
}

// Mirrors GetGribStat: an empty row or a stat index beyond it stores nothing and still returns 0.
int32_t PersistStatsStorage::SetGribStat(uint32_t value, int32_t grib, uint32_t stat)
{
    StatsEdit edit;
    StoredStatsCollective* stats = Edit<StoredStatsCollective>(&edit);
    if (stats == nullptr || grib < 0 || uint32_t(grib) >= stats->m_GribStats.GetCount())
        return 1;
    if (uint32_t* found = Value(stats->m_GribStats[uint32_t(grib)], stat))
        *found = value;
    return 0;
}

int32_t PersistStatsStorage::AddToGribStat(uint32_t value, int32_t grib, uint32_t stat)
{
    // The name itself is not used; a null one means that the slot has no Grib or team data, and
    // nothing is counted for it.
    if (TeamNameOfGrib(grib) == nullptr)
        return 1;
    uint32_t current = 0;
    if (GetGribStat(&current, grib, stat) != 0)
        return 1;
    return SetGribStat(current + value, grib, stat);
}

// Rows are matched by name because the same team may have a different index in each storage. A
// team that cannot be added is skipped and the rest go on, so 0 does not mean that every team was
// merged.
int32_t PersistStatsStorage::ImportTeamStats(PersistStatsStorage* source, bool savedTeamsOnly)
{
    // With the same storage on both sides, source and target rows would be the same objects.
    if (source == nullptr || source == this)
        return 1;
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
        << "Importing team stats into '" << m_Name.c_str() << "' from '" << source->m_Name.c_str() << "\r\n";
    StatsEdit sourceEdit;
    StoredStatsCollective* from = source->Edit<StoredStatsCollective>(&sourceEdit);
    if (from == nullptr)
        return 1;
    XContainer* barracksRecord = nullptr;
    const TeamDataColective* barracks = nullptr;
    // If the barracks record is missing or of another class, barracks stays null and, with
    // savedTeamsOnly, no team passes the filter below.
    if (savedTeamsOnly && ZefSucceeded(ZNGetDataContainer("DATA.TeamBarracks", &barracksRecord)) &&
        barracksRecord != nullptr && barracksRecord->GetClass()->IsDerivedFrom(&TeamDataColective::sClass))
        barracks = static_cast<const TeamDataColective*>(barracksRecord);
    const uint32_t teams = std::min(from->m_TeamNames.GetCount(), from->m_TeamStats.GetCount());
    for (uint32_t i = 0; i < teams; ++i) {
        const char* name = from->m_TeamNames[i].c_str();
        if (savedTeamsOnly) {
            bool saved = false;
            for (uint32_t b = 0; barracks != nullptr && b < barracks->m_Teams.GetCount() && !saved; ++b)
                saved = barracks->m_Teams[b] != nullptr && barracks->m_Teams[b]->m_TeamName.Compare(name) == 0;
            if (!saved)
                continue;
        }
        int32_t index = -1;
        // AddTeam runs only when the name is not found. Past this line the index is zero or more,
        // so the casts below keep its value.
        if (ZefFailed(FindTeam(name, &index)) && AddTeam(name, &index) != 0)
            continue;
        // Opened after AddTeam, so the row list read here already contains a row added just now.
        StatsEdit edit;
        StoredStatsCollective* to = Edit<StoredStatsCollective>(&edit);
        if (to != nullptr && from->m_TeamStats[i] != nullptr && uint32_t(index) < to->m_TeamStats.GetCount() &&
            to->m_TeamStats[uint32_t(index)] != nullptr)
            to->m_TeamStats[uint32_t(index)]->MergeGribRow(*from->m_TeamStats[i]);
    }
    return 0;
}

// Slots are matched by number, so row 3 merges into row 3 whichever Grib now holds that slot.
int32_t PersistStatsStorage::ImportGribStats(PersistStatsStorage* source)
{
    if (source == nullptr || source == this)
        return 1;
    StatsEdit sourceEdit, edit;
    StoredStatsCollective* from = source->Edit<StoredStatsCollective>(&sourceEdit);
    StoredStatsCollective* to = Edit<StoredStatsCollective>(&edit);
    if (from == nullptr || to == nullptr)
        return 1;
    // With no rows on one side the loop does nothing and the result is still 0.
    const uint32_t rows = std::min(from->m_GribStats.GetCount(), to->m_GribStats.GetCount());
    for (uint32_t i = 0; i < rows; ++i)
        if (from->m_GribStats[i] != nullptr && to->m_GribStats[i] != nullptr)
            to->m_GribStats[i]->MergeGribRow(*from->m_GribStats[i]);
    return 0;
}

// Follows Grib slot to team index to team record, checking the range before each lookup. Null at
// any step tells the callers that the slot has no team to count for.
const char* PersistStatsStorage::TeamNameOfGrib(int32_t grib)
{
    if (grib < 0 || grib >= kGribSlotCount)
        return nullptr;
    const GribDataContainer* data = ZNGetGribData(grib);
    const int32_t team = data != nullptr ? int32_t(data->GetTeamIndex()) : -1;
    const TeamDataContainer* teamData = team >= 0 && team < kTeamSlotCount ? ZNGetTeamData(team) : nullptr;
    return teamData != nullptr ? teamData->GetName().c_str() : nullptr;
}

// The result 1 covers both "no team" and "row added now", so callers that accept a new row ignore
// it and test the index instead.
int32_t PersistStatsStorage::TeamIndexOfGrib(int32_t* index, int32_t grib)
{
    const char* name = TeamNameOfGrib(grib);
    if (name == nullptr || index == nullptr)
        return 1;
    if (ZefSucceeded(FindTeam(name, index)))
        return 0;
    (void)AddTeam(name, index); // the index is -1 when no row could be made
    return 1;
}

int32_t PersistStatsStorage::Delete()
{
    {
        // The inner block ends this edit before ForgetRecentDamage opens one on another resource.
        StatsEdit edit;
        if (StoredStatsCollective* stats = Edit<StoredStatsCollective>(&edit)) {
            (void)stats->m_GribStats.Remove(0, stats->m_GribStats.GetCount()); // removing all cannot fail
            (void)stats->m_TeamStats.Remove(0, stats->m_TeamStats.GetCount());
            stats->m_TeamNames.Edit(0);
        }
    }
    ForgetRecentDamage();
    return 0;
}

// Gribs of one team are added onto the same row one after another. The Grib rows are left as they
// are, so a second call adds the same figures again.
int32_t PersistStatsStorage::AddGribStatsToTeams()
{
    for (int32_t grib = 0; grib < int32_t(kGribRows); ++grib) {
        int32_t team = -1;
        (void)TeamIndexOfGrib(&team, grib); // a new team row takes the figures too
        // Opened after the lookup and anew for each Grib, because the lookup may have added a team
        // row.
        StatsEdit edit;
        StoredStatsCollective* stats = Edit<StoredStatsCollective>(&edit);
        if (stats == nullptr || team < 0 || uint32_t(team) >= stats->m_TeamStats.GetCount() ||
            uint32_t(grib) >= stats->m_GribStats.GetCount())
            continue;
        StatsContainer* to = stats->m_TeamStats[uint32_t(team)];
        const StatsContainer* from = stats->m_GribStats[uint32_t(grib)];
        if (to != nullptr && from != nullptr)
            to->AddValues(*from);
    }
    return 0;
}

// A linear search in which the first equal name counts. The index is written only on a match, so a
// caller's starting value survives a miss.
ZefResult PersistStatsStorage::FindTeam(const char* teamName, int32_t* index)
{
    StatsEdit edit;
    StoredStatsCollective* stats = Edit<StoredStatsCollective>(&edit);
    if (stats == nullptr || teamName == nullptr || index == nullptr)
        return E_FAIL;
    for (uint32_t i = 0; i < stats->m_TeamNames.GetCount() && i < stats->m_TeamStats.GetCount(); ++i)
        if (stats->m_TeamNames[i].Compare(teamName) == 0) {
            *index = int32_t(i);
            return S_OK;
        }
    return E_FAIL;
}

// Tests for rows, not figures: right after initialise the rows of zeros already give true with
// teamsToo false, while after Delete the answer is false.
bool PersistStatsStorage::HasRows(bool teamsToo) const
{
    StatsEdit edit;
    const StoredStatsCollective* stats = Edit<StoredStatsCollective>(&edit);
    return stats != nullptr && stats->m_GribStats.GetCount() != 0 && (!teamsToo || stats->m_TeamStats.GetCount() != 0);
}

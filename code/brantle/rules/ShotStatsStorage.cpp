/*
 * Keeps turn records as rows of a ShotStatsCollective, where BeginShot appends a row and the last
 * row counts as the current turn's. The methods open the collective afresh through a local
 * StatsEdit, so no pointer into the rows is kept between calls. GetCurrent, SetCurrent and
 * AddToCurrent reach the last row through CurrentValue, so BeginShot has to come first: on an
 * empty storage reads give 0 and writes change nothing. GetValue and Dump go by position instead,
 * and Merge appends the rows of another storage.
 */
#include "code/brantle/rules/ShotStatsStorage.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/stats/ShotStatsCollective.h"
#include "code/brantle/rules/StatsSourceEntity.h"

#include <cstdio>

ZEF_IMPLEMENT_CLASS(ShotStatsStorage, StatsStorage)

namespace {

bool ActingTeamPlays()
{
    int32_t team = -1;
    // The range test stands before the lookup, so ZNGetTeamData is asked only for slots 0 to
    // kTeamSlotCount - 1.
    return ZefSucceeded(StatsSourceEntity::GetActingTeam(&team)) && team >= 0 && team < kTeamSlotCount &&
           ZNGetTeamData(team) != nullptr;
}

// The current record's value, or null without a record or outside it.
uint32_t* CurrentValue(ShotStatsCollective* shots, uint32_t index)
{
    const uint32_t count = shots != nullptr ? shots->m_Shots.GetCount() : 0;
    // With 3 records this picks row 2; with none, the unsigned count - 1 would wrap to 4294967295,
    // hence the test for 0.
    StatsContainer* row = count != 0 ? shots->m_Shots[count - 1] : nullptr;
    if (row == nullptr || index >= row->m_Values.GetCount())
        return nullptr;
    uint32_t* values = row->m_Values.Edit(row->m_Values.GetCount());
    return values != nullptr ? values + index : nullptr;
}

} // namespace

ZefResult ShotStatsStorage::Dump(std::string* text)
{
    StatsEdit edit;
    ShotStatsCollective* shots = Edit<ShotStatsCollective>(&edit);
    if (text == nullptr || shots == nullptr)
        return E_FAIL;
    char line[160];
    for (uint32_t n = 0; n < shots->m_Shots.GetCount(); ++n) {
        std::snprintf(line, sizeof(line), "\n\nShot %u", unsigned(n));
        *text += line;
        const StatsContainer* row = shots->m_Shots[n];
        for (uint32_t i = 0; row != nullptr && i < row->m_Values.GetCount(); ++i) {
            char name[40];
            std::snprintf(name, sizeof(name), "Stat.Shot.Name.%u", unsigned(i));
            const char* label = nullptr;
            // The key doubles as the label when no text is found, so value 2 then prints as
            // "Stat.Shot.Name.2 = 5".
            if (ZefFailed(ZNGetDataString(name, &label)) || label == nullptr)
                label = name;
            std::snprintf(line, sizeof(line), "\n%s = %u", label, unsigned(row->m_Values[i]));
            *text += line;
        }
    }
    return S_OK;
}

ZefResult ShotStatsStorage::Reset()
{
    StatsEdit edit;
    ShotStatsCollective* shots = Edit<ShotStatsCollective>(&edit);
    if (shots == nullptr)
        return E_FAIL;
    return shots->m_Shots.Remove(0, shots->m_Shots.GetCount());
}

int32_t ShotStatsStorage::BeginShot()
{
    int32_t active = -1;
    if (ZefFailed(ZNGetDataInt("ActiveGribIndex", &active)) || active < 0)
        return 1;
    StatsEdit edit;
    ShotStatsCollective* shots = Edit<ShotStatsCollective>(&edit);
    // Only S_OK itself counts as done; another success code from AddShot also gives 1.
    return shots != nullptr && shots->AddShot(active) == S_OK ? 0 : 1;
}

int32_t ShotStatsStorage::Count(uint32_t* count)
{
    StatsEdit edit;
    ShotStatsCollective* shots = Edit<ShotStatsCollective>(&edit);
    if (count == nullptr || shots == nullptr)
        return 1;
    *count = shots->m_Shots.GetCount();
    return 0;
}

int32_t ShotStatsStorage::GetValue(uint32_t record, uint32_t index, uint32_t* value)
{
    StatsEdit edit;
    ShotStatsCollective* shots = Edit<ShotStatsCollective>(&edit);
    if (value == nullptr || shots == nullptr || record >= shots->m_Shots.GetCount())
        return 1;
    const StatsContainer* row = shots->m_Shots[record];
    if (row == nullptr || index >= row->m_Values.GetCount())
        return 1;
    *value = row->m_Values[index];
    return 0;
}

int32_t ShotStatsStorage::GetCurrent(uint32_t* value, uint32_t index)
{
    if (value == nullptr)
        return 1;
    StatsEdit edit;
    // A missing record and an index outside the row both read as 0 with result 0, so the caller
    // can't tell them from a stored 0.
    const uint32_t* current = CurrentValue(Edit<ShotStatsCollective>(&edit), index);
    *value = current != nullptr ? *current : 0;
    return 0;
}

int32_t ShotStatsStorage::SetCurrent(uint32_t value, uint32_t index)
{
    if (!ActingTeamPlays())
        return 1;
    StatsEdit edit;
    if (uint32_t* current = CurrentValue(Edit<ShotStatsCollective>(&edit), index))
        *current = value;
    // Also reached when there was no value to set; 1 means only that the acting team has no team
    // data.
    return 0;
}

int32_t ShotStatsStorage::AddToCurrent(uint32_t value, uint32_t index)
{
    uint32_t current = 0;
    (void)GetCurrent(&current, index); // 0 without a record, and then nothing is set either
    return SetCurrent(current + value, index);
}

int32_t ShotStatsStorage::Merge(ShotStatsStorage* source)
{
    // The loop below reads the source's count on each pass, so merging a storage into itself would
    // keep lengthening its own list.
    if (source == nullptr || source == this)
        return 1;
    StatsEdit sourceEdit, edit;
    ShotStatsCollective* from = source->Edit<ShotStatsCollective>(&sourceEdit);
    ShotStatsCollective* to = Edit<ShotStatsCollective>(&edit);
    if (from == nullptr || to == nullptr)
        return 1;
    // A failed append leaves the rows already added in place. Afterwards the source's last row is
    // the current one here: 5 rows plus 3 make 8, and GetCurrent reads row 7.
    for (uint32_t i = 0; i < from->m_Shots.GetCount(); ++i)
        if (ZefFailed(to->m_Shots.Append(from->m_Shots[i])))
            return 1;
    return 0;
}

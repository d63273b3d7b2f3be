/*
 * Implements the team records and prepares new teams with numbered Grib names and cleared story
 * missions. Both constructors use SetDefaultGribNames; EditGribNames later resizes the same array.
 */
#include "code/brantle/data/setup/StoredTeamData.h"

#include "code/brantle/data/access/ZNDataValues.h"

#include <algorithm>

ZN_IMPLEMENT_RECORD(StoredTeamData, XContainer, ZN_STORED_TEAM_DATA_FIELDS)
ZN_IMPLEMENT_RECORD(NetworkTeamData, StoredTeamData, ZN_NETWORK_TEAM_DATA_FIELDS)
ZN_IMPLEMENT_RECORD(HighScoreData, XContainer, ZN_HIGH_SCORE_DATA_FIELDS)
ZN_IMPLEMENT_RECORD(TeamDataColective, XContainer, ZN_TEAM_DATA_COLECTIVE_FIELDS)

StoredTeamData::StoredTeamData()
{
    SetDefaultGribNames();
    uint32_t* missions = m_StoryMissionsCompleted.Edit(kStoryMissionCount);
    if (missions != nullptr)
        std::fill(missions, missions + kStoryMissionCount, 0u);
}

NetworkTeamData::NetworkTeamData()
{
    SetDefaultGribNames();
}

void StoredTeamData::SetDefaultGribNames()
{
    const char* word = nullptr;
    // A failed lookup and a null text both fall back to the English word.
    if (ZNGetDataString("Lang.Grib", &word) != S_OK || word == nullptr)
        word = "Grib";
    // Replaces every earlier name (the old texts are released with the old block or overwritten).
    XString* names = m_Gribs.Edit(kDefaultGribCount);
    if (names == nullptr)
        return;
    for (uint32_t i = 0; i < kDefaultGribCount; ++i) {
        char name[128];
        names[i] = ZNFormatString(name, sizeof(name), "%s %u", word, i + 1);
    }
}

XString* StoredTeamData::EditGribNames(uint32_t count, uint32_t flags, uint32_t* previousCount)
{
    uint32_t previous = m_Gribs.GetCount();
    if (previousCount != nullptr)
        *previousCount = previous;
    // With six names and a count of 2, no flags give 2, kEditAddCount gives 8, and
    // kEditAtLeastPresent alone gives 6.
    uint32_t wanted = (flags & kEditAddCount) != 0 ? previous + count : count;
    if ((flags & kEditAtLeastPresent) != 0)
        wanted = std::max(wanted, previous);
    // The previous count was read earlier because this call changes it.
    return m_Gribs.Edit(wanted);
}

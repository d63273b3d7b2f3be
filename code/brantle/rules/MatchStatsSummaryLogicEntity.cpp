/*
 * Turns a team's match statistics into six label and value texts and writes them to that team's
 * front-end list. BuildTeamSummary fills the team's entry in m_Teams from the base class's summary
 * and the data strings; FillTeamList copies the entry into the list cells and then empties it.
 * Each fill therefore needs a build for the same team before it.
 */
#include "code/brantle/rules/MatchStatsSummaryLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"

#include <cstdio>
#include <string>

ZEF_IMPLEMENT_CLASS(MatchStatsSummaryLogicEntity, StatsSummaryLogicEntity)

namespace {

// A value that is missing or null becomes an empty string, since building a std::string from null
// is undefined.
std::string MatchStatsSummaryLogicEntityDataText(const char* valueName)
{
    const char* text = nullptr;
    if (ZefFailed(ZNGetDataString(valueName, &text)) || text == nullptr)
        return {};
    return text;
}

std::string Number(const char* format, uint32_t value)
{
    char text[32];
    std::snprintf(text, sizeof(text), format, unsigned(value));
    return text;
}

} // namespace

ZefResult MatchStatsSummaryLogicEntity::BuildTeamSummary(uint32_t team)
{
    TeamSummary summary;
    // The range is tested first, so neither the summary call nor the m_Teams index below sees a
    // team beyond the last.
    if (team >= kTeams || ZefFailed(GetTeamSummary(team, &summary)))
        return E_INVALIDARG;
    TeamEntry& entry = m_Teams[team];
    entry.Labels[0] = MatchStatsSummaryLogicEntityDataText("FETXT.Team");
    entry.Values[0] = summary.Name;
    entry.Labels[1] = MatchStatsSummaryLogicEntityDataText("Stat.Match.Damage");
    entry.Values[1] = Number("%u", summary.Damage);
    entry.Labels[2] = MatchStatsSummaryLogicEntityDataText("Stat.Match.Kills");
    entry.Values[2] = Number("%u", summary.Kills);
    entry.Labels[3] = MatchStatsSummaryLogicEntityDataText("Stat.Match.Accuracy");
    entry.Values[3] = Number("%u%%", summary.Accuracy);
    entry.Labels[4] = MatchStatsSummaryLogicEntityDataText("Stat.Match.Weapon");
    entry.Values[4].clear();
    const uint32_t weapon = summary.FavouriteWeapon;
    // Only ids 1 to 31 and 38 are given a name here; with any other id, such as 0, the value stays
    // blank. The name is then used as the key of a "Text." string.
    if (const char* name = (weapon >= 1 && weapon <= 31) || weapon == 38 ? ZnWeaponName(weapon) : nullptr)
        entry.Values[4] = MatchStatsSummaryLogicEntityDataText(("Text." + std::string(name)).c_str());
    entry.Labels[5] = MatchStatsSummaryLogicEntityDataText("Stat.Match.ElapsedTime");
    uint32_t seconds = 0;
    (void)ZNGetDataBool("ElapsedMatchTime", &seconds); // absent: no time yet
    char time[48];
    // The minutes are not split into hours: 135 seconds give "2m, 15s" and 3700 give "61m, 40s".
    std::snprintf(time, sizeof(time), "%um, %us", unsigned(seconds / 60), unsigned(seconds % 60));
    entry.Values[5] = time;
    return S_OK;
}

ZefResult MatchStatsSummaryLogicEntity::FillTeamList(uint32_t team)
{
    if (team >= kTeams)
        return E_INVALIDARG;
    char listName[40];
    // Teams count from 0 in code and from 1 in the list names, so team 0 fills "Team1".
    std::snprintf(listName, sizeof(listName), "ZNFE.MatchStatsList.Team%u", unsigned(team + 1));
    int32_t style = 15;
    XContainer* record = nullptr;
    // The allied group is added to the base style, so group 2 gives style 17. Without a usable
    // GameInitData record the style stays 15.
    if (ZefSucceeded(ZNGetDataContainer("GM.GameInitData", &record)) && record != nullptr &&
        record->GetClass() != nullptr && record->GetClass()->IsDerivedFrom(&GameInitData::sClass))
        style += int32_t(static_cast<const GameInitData*>(record)->GetTeamAlliedGroup(team));
    TeamEntry& entry = m_Teams[team];
    for (uint32_t row = 0; row < kTeamRows; ++row) {
        const uint32_t labelColumn = row == 5 ? 1 : 0;
        {
            // The inner scope ends the label's edit before the value's edit in the same list
            // begins.
            DataResourceEdit labelEdit;
            if (ZNFE_StringColumns* cell = ZNSummaryListCell(listName, row, labelColumn, &labelEdit))
                cell->m_Text = entry.Labels[row].c_str();
        }
        DataResourceEdit valueEdit;
        if (ZNFE_StringColumns* cell = ZNSummaryListCell(listName, row, labelColumn + 2, &valueEdit)) {
            cell->m_Text = entry.Values[row].c_str();
            // The time in row 5 belongs to the match, not the team, so it keeps the style its cell
            // already has.
            if (row < 5)
                SetTextStyle(cell, style);
        }
    }
    entry = TeamEntry();
    return S_OK;
}

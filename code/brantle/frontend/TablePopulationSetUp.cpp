// The team page of a game's set-up: the team slots and scheme ("ZNCreateAGame"), the barracks
// teams that may still join ("ZNAllTeamAvailable") and the team settings pop-up
// ("ZNTeamSettings").
#include "code/brantle/frontend/TablePopulationService.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/setup/SchemeData.h"
#include "code/brantle/data/setup/StoredTeamData.h"
#include "code/brantle/frontend/TablePopulationRows.h"
#include "engine/runtime/base/ZefReportError.h"

#include <algorithm>
#include <cstdio>

namespace {

// The insert rows compare the Gribs already in the game with this, and the settings pop-up takes
// its own limit from it, so both pages change together when it does.
constexpr uint32_t kSetUpGribLimit = 16;
// Rows on the set-up page. The last position, index 4, goes to the scheme row, and the positions
// between the teams and it become insert rows.
constexpr uint32_t kSetUpPositions = 5;
// The highest barracks count at which the select pop-up still offers to create a team: 19 entries
// show the row, 20 do not.
constexpr uint32_t kSetUpMostBarracksForCreate = 19;

// The set-up row style.
ZefPtr<ZNFE_ListBoxRows> SetUpNewRow()
{
    ZefPtr<ZNFE_ListBoxRows> row = TableNew<ZNFE_ListBoxRows>();
    row->m_Border_Disabled = kMT_TextDisabledBorder;
    row->m_Border_Normal = kMT_TextNormalBorder;
    row->m_Border_Highlight = kMT_TextHighlightBorder;
    row->m_RowHeight = 42.0f;
    row->m_BorderFitContents = true;
    row->m_Anim_Highlight = kANIM_Wide_Highlight;
    return row;
}

// The form must hold exactly one %u and come from the code itself, as it is handed to snprintf. A
// result longer than 95 characters is cut off, so a longer form needs a larger buffer.
std::string SetUpSlotAction(const char* form, uint32_t value)
{
    char text[96];
    std::snprintf(text, sizeof(text), form, value);
    return text;
}

// Builds the row of one occupied slot: an optional handicap icon, the name, then three icons. The
// caller must pass a slot below the team count, since the slot is used for each lookup without a
// check here.
ZefPtr<ZNFE_ListBoxRows> SetUpTeamRow(const GameInitData& init, uint32_t slot, bool allies, bool handicapAllowed)
{
    ZefPtr<ZNFE_ListBoxRows> row = SetUpNewRow();
    // Zero means no handicap and adds no icon column. Any other value puts an icon in front of the
    // name, and the name below gives up 16 of its 190 units, leaving 174, to make room.
    const int32_t handicap = init.GetTeamHandicap(slot);
    if (handicap != 0) {
        ZefPtr<ZNFE_IconColumns> icon = TableNewIcon(TableHandicapIcon(handicap), 8.0f, 8.0f);
        icon->m_InvisibleToBorder = false;
        TableAppend(row.Get(), icon.Get());
    }
    ZefPtr<ZNFE_StringColumns> name = TableNew<ZNFE_StringColumns>();
    name->m_Text = init.GetTeamName(slot);
    name->m_Justification = kEdgeJustifyCentreCentre;
    name->m_FontSize = 20.0f;
    name->m_Width = handicap != 0 ? 190.0f - 16.0f : 190.0f;
    name->m_WidthIsInPercent = false;
    name->m_ColourFRONT_Normal = TableTeamColour(init.GetTeamAlliedGroup(slot));
    name->m_ColourFRONT_Highlight = kGC_Solid_Black;
    name->m_ColourBACK_Highlight = kBC_White;
    TableAppend(row.Get(), name.Get());
    struct IconCell
    {
        std::string Name;
        float ScaleX;
        float ScaleY;
        float WidthAdjust;
    };
    // The order here is the order of the columns. The splodge is the same for each team; the other
    // two icons follow the slot's skill and its Grib count.
    const IconCell icons[] = {
        {"ZNFE.BlackSplodge1", 34.0f, 17.0f, -60.0f},
        {TableSkillIcon(TableSlotSkill(init, slot)), 17.0f, 17.0f, -19.0f},
        {TableGribCountIcon(init.GetTeamNumOfGribs(slot)), 17.0f, 17.0f, -40.0f},
    };
    for (const IconCell& cell : icons) {
        ZefPtr<ZNFE_IconColumns> icon = TableNewIcon(cell.Name, cell.ScaleX, cell.ScaleY);
        icon->m_WidthAdjust = cell.WidthAdjust;
        icon->m_InvisibleToBorder = true;
        TableAppend(row.Get(), icon.Get());
    }
    // Slots count from 0 in the game data but from 1 in the action, so slot 0 sends
    // "ZNMsg.PrepareTeam$Select1".
    const std::string select = SetUpSlotAction("ZNMsg.PrepareTeam$Select%u", slot + 1);
    // The handicap rule is tested first: where it is off, the same pop-up is used whether or not
    // allies are allowed. The allies rule only chooses between the two pop-ups that remain.
    const char* settings = !handicapAllowed ? "ZNMsg.CreatePopUp$ZNFEP.TeamSettingsNoHandicap"
                           : allies         ? "ZNMsg.CreatePopUp$ZNFEP.TeamSettings"
                                            : "ZNMsg.CreatePopUp$ZNFEP.TeamSettingsNoAlly";
    // The slot is selected before the settings table is filled, because that table is built from
    // the selected team's values, and the pop-up showing the table is created last.
    TableSetActions(row->m_Messages_Selected, {select, "FE.PopulateTable$ZNTeamSettings", settings});
    // A right click removes the team without opening the pop-up. The page has to be filled again
    // after the removal, and a local game and a network game show their teams in different lists.
    TableSetActions(row->m_Messages_RightClick,
                    {select, "ZNMsg.PrepareTeam$RemoveTeam",
                     IsLocalGame() ? "FE.PopulateTable$ZNCreateAGame" : "FE.PopulateTable$TeamsNetwork",
                     "FE.CheckGameStart$LocalGame"});
    return row;
}

// Builds the row of a free slot. The count passed in is the sum over the team rows already made;
// insert rows add nothing to it, so all of them on one page are in the same state.
ZefPtr<ZNFE_ListBoxRows> SetUpInsertRow(uint64_t gribs)
{
    ZefPtr<ZNFE_ListBoxRows> row = TableNew<ZNFE_ListBoxRows>();
    row->m_Border_Disabled = kMT_TextDisabledBorder;
    row->m_RowHeight = 42.0f;
    row->m_BorderFitContents = true;
    row->m_Anim_Highlight = kANIM_Wide_Highlight;
    // One gap object serves as three columns, two before the text and one after it, so a property
    // set on it applies to all three.
    ZefPtr<ZNFE_GapColumns> gap = TableNew<ZNFE_GapColumns>();
    ZefPtr<ZNFE_StringTableColumns> text = TableNew<ZNFE_StringTableColumns>();
    text->m_Text = XString("FETXT.InsertTeam");
    text->m_Justification = kEdgeJustifyCentreCentre;
    text->m_FontSize = 20.0f;
    text->m_Width = 190.0f;
    text->m_WidthIsInPercent = false;
    TableAppend(row.Get(), gap.Get());
    TableAppend(row.Get(), gap.Get());
    TableAppend(row.Get(), text.Get());
    TableAppend(row.Get(), gap.Get());
    // With 15 Gribs taken the row still opens the team list; with 16 it takes the other branch and
    // gets no selection action.
    if (gribs < kSetUpGribLimit) {
        row->m_Border_Normal = kMT_TextNormalBorder;
        row->m_Border_Highlight = kMT_TextHighlightBorder;
        text->m_ColourFRONT_Normal = kGC_TextBox_Yellow;
        text->m_ColourFRONT_Highlight = kGC_Solid_Black;
        text->m_ColourBACK_Highlight = kBC_White;
        TableSetActions(row->m_Messages_Selected,
                        {"FE.PopulateTable$ZNAllTeamAvailable", "ZNMsg.CreatePopUp$ZNFEP.InsertTeam"});
    } else {
        // The Gribs are all taken: grey, framed as disabled in every state, and deaf.
        row->m_Border_Normal = kMT_TextDisabledBorder;
        row->m_Border_Highlight = kMT_TextDisabledBorder;
        row->m_Anim_Clicked = kANIM_None;
        text->m_ColourFRONT_Normal = kGC_Disabled_Grey;
        text->m_ColourFRONT_Highlight = kGC_Disabled_Grey_Light;
    }
    return row;
}

// Builds the last row of the page. It is made even when the scheme record cannot be found: the
// failure is logged, and the row still lets the player open the scheme pop-up.
ZefPtr<ZNFE_ListBoxRows> SetUpSchemeRow()
{
    ZefPtr<ZNFE_ListBoxRows> row = SetUpNewRow();
    ZefPtr<ZNFE_StringTableColumns> cell = TableNew<ZNFE_StringTableColumns>();
    cell->m_Justification = kEdgeJustifyCentreCentre;
    cell->m_FontSize = 20.0f;
    cell->m_Width = 190.0f;
    cell->m_WidthIsInPercent = false;
    cell->m_ColourBACK_Highlight = kBC_White;
    cell->m_ColourFRONT_Highlight = kGC_Solid_Black;
    // The record is looked up by name and could be of another class, so its class is checked
    // before the static_cast below. Without that check a wrong record would be read as a scheme.
    XContainer* record = nullptr;
    const bool found = ZNGetDataContainer("GM.SchemeData", &record) == S_OK && record != nullptr &&
                       record->GetClass()->IsDerivedFrom(&SchemeData::sClass);
    if (!found)
        ZefReportErrorF("Failed to create data resource : GM.SchemeData\n");
    const auto* scheme = found ? static_cast<const SchemeData*>(record) : nullptr;
    // The null test has to come first, as a missing record reaches this line too. Colour tells the
    // cases apart: yellow for a permanent scheme, green on black for the rest.
    if (scheme != nullptr && scheme->m_Permanent) {
        cell->m_Text = scheme->m_Name;
        cell->m_ColourFRONT_Normal = kGC_TextBox_Yellow;
    } else {
        // An edited (or missing) scheme shows the editor's working name.
        cell->m_Text = XString("Q.Name");
        cell->m_ColourFRONT_Normal = kGC_TextBox_Green;
        cell->m_ColourBACK_Normal = kBC_Black;
    }
    ZefPtr<ZNFE_GapColumns> gap = TableNew<ZNFE_GapColumns>();
    TableAppendFramed(row.Get(), cell.Get(), gap.Get());
    TableSetActions(row->m_Messages_Selected, {"FE.PopulateTable$Schemes", "ZNMsg.CreatePopUp$ZNFEP.SelectScheme"});
    return row;
}

// Tells whether the team count can be used as a loop bound over the slots. The count is written
// even when the answer is false, and may then be 0 or beyond the slots, so callers must test the
// result before they loop.
bool SetUpSlotsInUse(const GameInitData& init, uint32_t* count)
{
    *count = init.m_NumberOfTeams;
    return *count >= 1 && *count <= GameInitData::kTeamSlots;
}

} // namespace

// Lays out the page from the top: teams first, then insert rows, then the scheme. With two teams,
// positions 0 and 1 are teams, 2 and 3 are insert rows and 4 is the scheme.
void TablePopulationService::PopulateCreateAGame()
{
    const bool allies = TableAllows("Allies");
    const bool handicap = TableAllows("Handicap");
    DataResourceEdit guard;
    ZNFE_ListBoxContents* list = TableOpenEmptiedList("ZNFE.CreateAGameList", &guard);
    if (list == nullptr)
        return;
    // The list has already been emptied here, so without game data the page ends up with no rows.
    // The edit is still ended before leaving.
    const GameInitData* init = TableGameInitData();
    if (init == nullptr) {
        (void)guard.EndEdit();
        return;
    }
    // The count comes from data, so it is held to the number of slots before it is used to index
    // them.
    const uint32_t teams = std::min<uint32_t>(init->m_NumberOfTeams, GameInitData::kTeamSlots);
    uint64_t gribs = 0; // wide: counts from data never wrap
    // Teams take the first positions, so the Grib sum is complete before the first insert row
    // reads it. Mixing the two kinds of row would give the insert rows a partial sum.
    for (uint32_t p = 0; p < kSetUpPositions; ++p) {
        ZefPtr<ZNFE_ListBoxRows> row;
        if (p < teams) {
            row = SetUpTeamRow(*init, p, allies, handicap);
            gribs += init->GetTeamNumOfGribs(p);
        } else if (p == kSetUpPositions - 1)
            row = SetUpSchemeRow();
        else
            row = SetUpInsertRow(gribs);
        TableAppendRow(list, row.Get());
    }
    (void)guard.EndEdit();
}

// Lists the barracks teams that are not in the game yet, and a row to create a new one while the
// barracks has room. The title is set outside the edit, so it changes even when the list cannot be
// opened.
void TablePopulationService::PopulateAllTeamAvailable()
{
    const bool computer = TableAllows("CPU");
    (void)ZNSetDataString("ZND.SelectTeamTitle", TableTextOf("FETXT.SelectTeam").c_str());
    DataResourceEdit guard;
    ZNFE_ListBoxContents* list = TableOpenEmptiedList("ZNFEP.SelectTeamList", &guard);
    if (list == nullptr)
        return;
    const GameInitData* init = TableGameInitData();
    const TeamDataColective* barracks = TableBarracks();
    if (init == nullptr || barracks == nullptr) {
        (void)guard.EndEdit();
        return;
    }
    // If the team count is 0 or out of range, no slot is read and no barracks team is taken to be
    // in the game.
    uint32_t slots = 0;
    const bool compare = SetUpSlotsInUse(*init, &slots);
    for (uint32_t i = 0; i < barracks->m_Teams.GetCount(); ++i) {
        const StoredTeamData* team = barracks->m_Teams[i];
        if (team == nullptr)
            continue;
        // Teams are matched by name alone, so two barracks teams sharing a name both drop out of
        // the list once one of them has joined.
        bool inGame = false;
        for (uint32_t s = 0; compare && s < slots; ++s)
            inGame |= team->m_TeamName == init->GetTeamName(s);
        // Skill 0 is a human team. Where the rules allow no computer teams, those with any other
        // skill are passed over.
        if (inGame || (!computer && team->m_Skill != 0))
            continue;
        ZefPtr<ZNFE_ListBoxRows> row = TableNewPopUpRow();
        ZefPtr<ZNFE_StringColumns> name = TableNewPopUpName(team->m_TeamName.c_str(), 80.0f);
        ZefPtr<ZNFE_GapColumns> gap = TableNew<ZNFE_GapColumns>();
        ZefPtr<ZNFE_IconColumns> icon = TableNewIcon(TableSkillIcon(team->m_Skill), 15.0f, 15.0f);
        TableAppend(row.Get(), name.Get());
        TableAppend(row.Get(), gap.Get());
        TableAppend(row.Get(), icon.Get());
        // Human teams (2) before the computer levels (3 to 7).
        row->m_Sort = XString((std::to_string(team->m_Skill + 2) + team->m_TeamName.c_str()).c_str());
        // The team is added first, because the start check and the refilled page both depend on
        // the new set of teams. The name goes into the action text as it stands.
        TableSetActions(row->m_Messages_Selected,
                        {std::string("FE.AddLTeamToGame$") + team->m_TeamName.c_str(), "FE.CheckGameStart$LocalGame",
                         "FE.PopulateTable$ZNCreateAGame", "ZNMsg.KillPopUp"});
        TableAppendRow(list, row.Get());
    }
    // This counts every barracks entry, including teams left out of the list above, so a short
    // list can still come without the create row.
    if (barracks->m_Teams.GetCount() <= kSetUpMostBarracksForCreate) {
        // The team made here joins the game in the slot the player picked, once it is saved.
        ZefPtr<ZNFE_ListBoxRows> create =
            TableNewCreateRow("FETXT.CreateTeam", {computer ? "ZNMsg.PrepareTeam$CreateNewForGame"
                                                            : "ZNMsg.PrepareTeam$CreateNewNoCPUForGame"});
        TableAppendRow(list, create.Get());
    }
    (void)guard.EndEdit();
}

// Builds the pop-up from the "ZNFE.TeamSelected" values, not from the slot itself. Each arrow
// writes one of these values and requests this table again, so the function also runs after every
// step the player takes.
void TablePopulationService::PopulateTeamSettings()
{
    GameInitData* init = TableGameInitData();
    if (init == nullptr)
        return;
    // When the name is missing or matches no team, the slot is set back to one past the last. No
    // index in the loop below equals it, so the Gribs of all teams in the game then count as those
    // of others.
    const char* selected = nullptr;
    uint32_t slot = GameInitData::kTeamSlots;
    if (ZNGetDataString("ZNFE.TeamSelectedName", &selected) != S_OK || selected == nullptr ||
        init->FindTeamByName(selected, &slot) != S_OK)
        slot = GameInitData::kTeamSlots;
    // The selected team is left out of this sum because its own count is the pending one, read
    // from "ZNFE.TeamSelectedGribs" below.
    uint64_t others = 0; // as above
    uint32_t slots = 0;
    if (SetUpSlotsInUse(*init, &slots))
        for (uint32_t s = 0; s < slots; ++s)
            if (s != slot)
                others += init->GetTeamNumOfGribs(s);
    const bool allies = TableAllows("Allies");
    const bool handicapAllowed = TableAllows("Handicap");
    int32_t value = 0;
    // The values come from action strings: held to their ranges, so no step runs past them.
    const int32_t gribs = std::clamp(ZNGetDataInt("ZNFE.TeamSelectedGribs", &value) == S_OK ? value : 1, 0, 6);
    // A value that cannot be read falls back to 0, meaning no group or no handicap, while the Grib
    // count above falls back to 1.
    const int32_t group = std::clamp(ZNGetDataInt("ZNFE.TeamSelectedAlliedGroup", &value) == S_OK ? value : 0, 0, 3);
    const int32_t handicap = std::clamp(ZNGetDataInt("ZNFE.TeamSelectedHandicap", &value) == S_OK ? value : 0, -1, 1);
    const bool local = IsLocalGame();
    // In a network game for four players with three teams in, the limit drops from 16 to 15, which
    // keeps one Grib free for a fourth team.
    uint32_t maxPlayers = 0;
    const bool fourPlayerNet = !local && ZNGetDataBool("ZNNET.Value.MaxPlayers", &maxPlayers) == S_OK &&
                               maxPlayers == 4 && init->m_NumberOfTeams == 3;
    const int32_t limit = fourPlayerNet ? int32_t(kSetUpGribLimit) - 1 : int32_t(kSetUpGribLimit);
    const char* listName = local ? "ZNFEP.TeamSettingsList" : "ZNNETP.TeamSettingsList";
    DataResourceEdit guard;
    ZNFE_ListBoxContents* list = TableOpenEmptiedList(listName, &guard);
    if (list == nullptr)
        return;

    // Makes one setting row with an arrow on each side of its icon. Left and right click step
    // back; right and select step on. The target values are written into the actions, so a row is
    // only right for the value it was built from, and each action is followed by a refill.
    const auto settingRow = [](const char* form, const std::string& icon, float scale, int32_t previous, int32_t next) {
        ZefPtr<ZNFE_ListBoxRows> row = TableNew<ZNFE_ListBoxRows>();
        row->m_Border_Normal = kMT_NoBorder;
        row->m_Border_Highlight = kMT_TextCharcoalBorder;
        row->m_RowHeight = 30.0f;
        row->m_BorderFitContents = true;
        row->m_Anim_Highlight = kANIM_Wide_Highlight;
        ZefPtr<ZNFE_GapColumns> gap = TableNew<ZNFE_GapColumns>();
        ZefPtr<ZNFE_HighlightIconColumns> arrows[2];
        for (int side = 0; side < 2; ++side) {
            arrows[side] = TableNew<ZNFE_HighlightIconColumns>();
            arrows[side]->m_IconName = XString(side == 0 ? "ZNFE.ListLRArrows:0" : "ZNFE.ListLRArrows:1");
            arrows[side]->m_ScaleX = 8.0f;
            arrows[side]->m_ScaleY = 12.0f;
            arrows[side]->m_TakeUpSpaceWhenNotHighlight = false;
            arrows[side]->m_AutoScale = false;
        }
        ZefPtr<ZNFE_IconColumns> shown = TableNewIcon(icon, scale, scale);
        TableAppend(row.Get(), gap.Get());
        TableAppend(row.Get(), arrows[0].Get());
        TableAppend(row.Get(), shown.Get());
        TableAppend(row.Get(), arrows[1].Get());
        TableAppend(row.Get(), gap.Get());
        // The buffer is used twice. The first text is copied into the strings of "back" before the
        // second snprintf overwrites it, so the two steps must stay in this order.
        char action[128];
        std::snprintf(action, sizeof(action), form, int(previous));
        const std::vector<std::string> back{action, "FE.PopulateTable$ZNTeamSettings"};
        std::snprintf(action, sizeof(action), form, int(next));
        const std::vector<std::string> on{action, "FE.PopulateTable$ZNTeamSettings"};
        TableSetActions(row->m_Messages_Left, back);
        TableSetActions(row->m_Messages_RightClick, back);
        TableSetActions(row->m_Messages_Right, on);
        TableSetActions(row->m_Messages_Selected, on);
        return row;
    };
    // The sum is capped at 1000 before it is narrowed to 32 bits, so neither the cast nor the
    // subtraction can overflow.
    const int32_t room = limit - int32_t(std::min<uint64_t>(others, 1000));
    // Stepping back from 1 wraps to the highest count that fits, at most 6. With 12 Gribs in other
    // teams and a limit of 16 the room is 4, so 1 steps back to 4; with 5 in other teams the room
    // is 11 and it steps to 6.
    const int32_t fewer = gribs >= 2 ? gribs - 1 : (room >= 0 && room <= 6 ? room : 6);
    // Stepping on wraps to 1 at the limit or at 6. With 12 Gribs elsewhere and a limit of 16, a
    // count of 3 gives 15 and steps to 4, while a count of 4 gives 16 and wraps to 1.
    const int32_t more = int32_t(std::min<uint64_t>(others, 1000)) + gribs < limit && gribs < 6 ? gribs + 1 : 1;
    ZefPtr<ZNFE_ListBoxRows> row = settingRow("ZNMsg.SetDataResource^ZNFE.TeamSelectedGribs^%d",
                                              TableGribCountIcon(uint32_t(std::max(gribs, 0))), 16.0f, fewer, more);
    TableAppendRow(list, row.Get());
    if (allies) {
        // Groups run from 0 to 3 and wrap both ways: 0 steps back to 3, and 3 steps on to 0.
        row = settingRow("ZNMsg.SetDataResource^ZNFE.TeamSelectedAlliedGroup^%d",
                         TableAlliedGroupIcon(uint32_t(std::max(group, 0))), 17.0f, group == 0 ? 3 : group - 1,
                         group > 2 ? 0 : group + 1);
        TableAppendRow(list, row.Get());
    }
    if (handicapAllowed) {
        // The handicap runs from -1 to 1 and wraps both ways: -1 steps back to 1, and 1 steps on
        // to -1.
        row = settingRow("ZNMsg.SetDataResource^ZNFE.TeamSelectedHandicap^%d", TableHandicapIcon(handicap), 17.0f,
                         handicap < 0 ? 1 : handicap - 1, handicap > 0 ? -1 : handicap + 1);
        TableAppendRow(list, row.Get());
    }
    // Names the page behind the pop-up, which has to be refilled once a button has changed the
    // team.
    const char* refresh = local ? "FE.PopulateTable$ZNCreateAGame" : "FE.PopulateTable$TeamsNetwork";
    const struct
    {
        const char* Text;
        const char* Action;
    } kButtons[] = {{"FETXT.RemoveTeam", "ZNMsg.PrepareTeam$RemoveTeam"}, {"FETXT.Accept", "ZNMsg.PrepareTeam$Update"}};
    for (const auto& button : kButtons) {
        ZefPtr<ZNFE_ListBoxRows> buttonRow = TableNew<ZNFE_ListBoxRows>();
        buttonRow->m_Border_Normal = kMT_NoBorder;
        buttonRow->m_Border_Highlight = kMT_TextCharcoalBorder;
        buttonRow->m_RowHeight = 30.0f;
        buttonRow->m_BorderFitContents = true;
        buttonRow->m_Anim_Highlight = kANIM_Wide_Highlight;
        ZefPtr<ZNFE_StringTableColumns> cell = TableNew<ZNFE_StringTableColumns>();
        cell->m_Text = XString(button.Text);
        cell->m_ColourFRONT_Normal = kGC_PopUp_Blue;
        cell->m_ColourFRONT_Highlight = kGC_Solid_White;
        cell->m_ColourBACK_Normal = kBC_White;
        cell->m_ColourBACK_Highlight = kBC_Dark;
        cell->m_KeepWhiteSpace = false;
        cell->m_TextAnim = kTA_SmallWobble;
        cell->m_FontSize = 20.0f;
        ZefPtr<ZNFE_GapColumns> gap = TableNew<ZNFE_GapColumns>();
        TableAppendFramed(buttonRow.Get(), cell.Get(), gap.Get());
        // Both buttons end the same way: the change itself, the refilled page, the start check on
        // the changed teams, and last the closing of the pop-up.
        TableSetActions(buttonRow->m_Messages_Selected,
                        {button.Action, refresh, "FE.CheckGameStart$LocalGame", "ZNMsg.KillPopUp"});
        TableAppendRow(list, buttonRow.Get());
    }
    (void)guard.EndEdit();
}

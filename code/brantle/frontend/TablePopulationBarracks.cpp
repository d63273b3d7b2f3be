// The barracks' teams for the pop-ups that pick one: for the story, a tutorial or a challenge
// ("ZNFEP.SelectTeamList", whose title is "ZND.SelectTeamTitle"), to edit or to delete
// ("ZNFEP.TeamList").
#include "code/brantle/frontend/TablePopulationService.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/setup/StoredTeamData.h"
#include "code/brantle/flow/teams/TeamControlService.h"
#include "code/brantle/frontend/TablePopulationRows.h"

namespace {

// A full barracks offers no create row.
constexpr uint32_t kBarracksFull = 20;

void BarracksSetTitle(const char* text)
{
    (void)ZNSetDataString("ZND.SelectTeamTitle", TableTextOf(text).c_str());
}

// Either sign is enough: a team at chapter 0 with one completed mission counts as begun.
// PopulateStoryTeam uses this to choose between the story menu and the opening movie.
bool BarracksBegunStory(const StoredTeamData& team)
{
    if (team.m_StoryChapter != 0)
        return true;
    for (uint32_t i = 0; i < team.m_StoryMissionsCompleted.GetCount(); ++i)
        if (team.m_StoryMissionsCompleted[i] != 0)
            return true;
    return false;
}

void BarracksCreateRow(ZNFE_ListBoxContents* list)
{
    ZefPtr<ZNFE_ListBoxRows> create = TableNewCreateRow("FETXT.CreateTeam", {"ZNMsg.PrepareTeam$CreateNewNoCPU"});
    TableAppendRow(list, create.Get());
}

// Opens the named list emptied, with the barracks whose teams fill it; null when either is missing
// (the list's edit then ended).
const TeamDataColective* BarracksOpenEmptied(const char* listName, DataResourceEdit* guard, ZNFE_ListBoxContents** list)
{
    *list = TableOpenEmptiedList(listName, guard);
    // No list means no edit is left to end, so null goes straight back.
    if (*list == nullptr)
        return nullptr;
    const TeamDataColective* barracks = TableBarracks();
    // The callers return on null without touching the guard, so the edit has to end here. The list
    // has been emptied by then and stays without rows. When a barracks is returned, ending the
    // edit is the caller's task.
    if (barracks == nullptr)
        (void)guard->EndEdit();
    return barracks;
}

// The tutorial's and the challenge's picker: the human teams, then a create row.
void BarracksFillPicker(const char* title, const char* closing)
{
    // Set before the list is opened, so the title changes even when the list or the barracks is
    // missing.
    BarracksSetTitle(title);
    DataResourceEdit guard;
    ZNFE_ListBoxContents* list = nullptr;
    const TeamDataColective* barracks = BarracksOpenEmptied("ZNFEP.SelectTeamList", &guard, &list);
    if (barracks == nullptr)
        return;
    for (uint32_t i = 0; i < barracks->m_Teams.GetCount(); ++i) {
        const StoredTeamData* team = barracks->m_Teams[i];
        // Empty slots are passed over, and so are teams with a skill other than 0, which are not
        // human.
        if (team == nullptr || team->m_Skill != 0)
            continue;
        ZefPtr<ZNFE_ListBoxRows> row = TableNewPopUpRow();
        ZefPtr<ZNFE_GapColumns> gap = TableNew<ZNFE_GapColumns>();
        ZefPtr<ZNFE_StringColumns> name = TableNewPopUpName(team->m_TeamName.c_str(), 100.0f);
        TableAppendFramed(row.Get(), name.Get(), gap.Get());
        row->m_Sort = XString((std::string("1") + team->m_TeamName.c_str()).c_str());
        // The team joins the game, the picker closes by its name, and the message given by the
        // caller comes last to open the next menu. In the second text, the part before the $ is a
        // message PopUpService listens for and the part after it is the pop-up's name.
        TableSetActions(row->m_Messages_Selected, {std::string("FE.AddLTeamToGame$") + team->m_TeamName.c_str(),
                                                   "ZNMsg.KillPopUpNamed$ZNFEP.SelectTeam", closing});
        TableAppendRow(list, row.Get());
    }
    // Counts the whole barracks, not the rows shown: with 20 teams of which 5 are human, the list
    // has five rows and no create row.
    if (barracks->m_Teams.GetCount() < kBarracksFull)
        BarracksCreateRow(list);
    (void)guard.EndEdit();
}

// The edit and delete lists: the teams with their skill icons, human teams first.
void BarracksFillTeamList(bool forDelete)
{
    DataResourceEdit guard;
    ZNFE_ListBoxContents* list = nullptr;
    const TeamDataColective* barracks = BarracksOpenEmptied("ZNFEP.TeamList", &guard, &list);
    if (barracks == nullptr)
        return;
    // Stays 0 and unused for the edit list. For deletion, a count of 1 drops the one human team
    // while the others keep their rows; with 2, both human teams are offered.
    uint32_t humans = 0;
    if (forDelete)
        (void)TeamControlService::CountBarracksTeams(nullptr, &humans);
    for (uint32_t i = 0; i < barracks->m_Teams.GetCount(); ++i) {
        const StoredTeamData* team = barracks->m_Teams[i];
        if (team == nullptr)
            continue;
        // The last human team is never offered for deletion.
        if (forDelete && humans <= 1 && team->m_Skill == 0)
            continue;
        const std::string name = team->m_TeamName.c_str();
        ZefPtr<ZNFE_ListBoxRows> row = TableNewPopUpRow();
        ZefPtr<ZNFE_StringColumns> cell = TableNewPopUpName(name.c_str(), 80.0f);
        ZefPtr<ZNFE_GapColumns> gap = TableNew<ZNFE_GapColumns>();
        ZefPtr<ZNFE_IconColumns> icon = TableNewIcon(TableSkillIcon(team->m_Skill), 15.0f, 15.0f);
        TableAppend(row.Get(), cell.Get());
        TableAppend(row.Get(), gap.Get());
        TableAppend(row.Get(), icon.Get());
        // The skill leads the key to put human teams first: a human team "Reds" gets "0Reds" and a
        // team "Blues" of skill 2 gets "2Blues", so Reds stands above Blues.
        row->m_Sort = XString((std::to_string(team->m_Skill) + name).c_str());
        // Choosing a row in the delete list deletes nothing yet: it stores the name and opens the
        // confirmation above this list, which stays open. The name goes to "User.HumanTeamName"
        // for computer teams as well. The edit list instead loads the team, closes itself and
        // opens the options on page 0.
        if (forDelete)
            TableSetActions(row->m_Messages_Selected, {"ZNMsg.SetDataResource^User.HumanTeamName^" + name,
                                                       "ZNMsg.CreatePopUp$ZNFEP.ConfirmDeleteTeam"});
        else
            TableSetActions(row->m_Messages_Selected,
                            {"FE.LoadTeam$" + name, "ZNMsg.KillPopUp", "ZNMsg.SetDataResource^ZNFE.CurrentTeamPage^0",
                             "FE.ChangeMenu$ZNFE.TeamOptions"});
        TableAppendRow(list, row.Get());
    }
    (void)guard.EndEdit();
}

} // namespace

void TablePopulationService::PopulateTutorialTeam()
{
    // The tutorial and the challenge differ only in the title and in the menu opened after the
    // choice.
    BarracksFillPicker("FETXT.SelectTutorialTeam", "FE.ChangeMenu$ZNFE.Tutorial");
}

void TablePopulationService::PopulateChallengeTeam()
{
    BarracksFillPicker("FETXT.SelectChallengeTeam", "FE.ChangeMenu$ZNFE.Challenges");
}

// Does not share BarracksFillPicker because the actions depend on how far each team has come. The
// choice stores the team's name here, where the other picker adds the team to the game.
void TablePopulationService::PopulateStoryTeam()
{
    BarracksSetTitle("FETXT.SelectStoryTeam");
    DataResourceEdit guard;
    ZNFE_ListBoxContents* list = nullptr;
    const TeamDataColective* barracks = BarracksOpenEmptied("ZNFEP.SelectTeamList", &guard, &list);
    if (barracks == nullptr)
        return;
    for (uint32_t i = 0; i < barracks->m_Teams.GetCount(); ++i) {
        const StoredTeamData* team = barracks->m_Teams[i];
        if (team == nullptr || team->m_Skill != 0)
            continue;
        const std::string name = team->m_TeamName.c_str();
        ZefPtr<ZNFE_ListBoxRows> row = TableNewPopUpRow();
        ZefPtr<ZNFE_GapColumns> gap = TableNew<ZNFE_GapColumns>();
        gap->m_ExpandToFitAvailableSpace = true;
        ZefPtr<ZNFE_StringColumns> cell = TableNewPopUpName(name.c_str(), 80.0f);
        TableAppendFramed(row.Get(), cell.Get(), gap.Get());
        row->m_Sort = XString(("0" + name).c_str());
        // Comes first in both action lists, so the name is stored before the story menu or the
        // movie is asked for.
        const std::string pick = "ZNMsg.SetDataResource^ZNFE.MissionTeamName^" + name;
        // A team that has begun goes straight to the story menu; a new one gets the movie first.
        // "ZNMsg.KillPopUp" closes whatever is on top, so it stands before "ZNMsg.CreatePopUp":
        // after it, it would take the movie's pop-up and leave the picker open.
        if (BarracksBegunStory(*team))
            TableSetActions(row->m_Messages_Selected, {pick, "ZNMsg.KillPopUp", "FE.ChangeMenu$ZNFE.Story"});
        else
            TableSetActions(row->m_Messages_Selected,
                            {pick, "ZNMsg.KillPopUp", "ZNMsg.SetDataResource^ZND.StoryMovie^MeetTheProfessor",
                             "ZNMsg.CreatePopUp$ZNFE.PlayMovieThenMenu"});
        TableAppendRow(list, row.Get());
    }
    // As in the other picker, computer teams count towards the limit although they have no row
    // here.
    if (barracks->m_Teams.GetCount() < kBarracksFull)
        BarracksCreateRow(list);
    (void)guard.EndEdit();
}

void TablePopulationService::PopulateEditTeam()
{
    BarracksFillTeamList(false);
}

void TablePopulationService::PopulateDeleteTeam()
{
    // True turns on the count of human teams and the confirmation step in the shared list code.
    BarracksFillTeamList(true);
}

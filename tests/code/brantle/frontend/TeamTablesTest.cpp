// The team tables: the set-up page lists team slots, insert rows (grey once 16 Gribs are taken)
// and the scheme; the join pop-up offers the barracks teams not yet in the game; the settings
// pop-up's arrows offer the next values with their wraps and the Grib limit; the barracks pickers
// keep computer teams out, never offer the last human team for deletion, and stop offering a
// new team once the barracks is full.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/setup/SchemeData.h"
#include "code/brantle/data/setup/StoredTeamData.h"
#include "code/brantle/frontend/TablePopulationService.h"
#include "code/brantle/frontend/ZNFE_ListCellPictures.h"
#include "code/brantle/frontend/ZNFE_ListControlEntity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The pointer from the class object is of a base type; the cast holds because the class asked is
// that of Record itself.
template <class Record> ZefPtr<Record> TeamTablesRecord()
{
    return ZefPtr<Record>(static_cast<Record*>(Record::sClass.CreateInstance()));
}

// Copying into strings lets two message lists be compared by content, including two lists from
// different rows.
std::vector<std::string> TeamTablesTexts(const MFieldArray<XString>& list)
{
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < list.GetCount(); ++i)
        texts.emplace_back(list[i].GetText());
    return texts;
}

class TeamTablesTest : public FlowTest
{
protected:
    // The base set-up comes first, then the four empty lists, and then the two records that the
    // helpers below look up by name. A test that calls the helpers therefore needs no registration
    // of its own.
    void SetUp() override
    {
        FlowTest::SetUp();
        for (const char* name :
             {"ZNFE.CreateAGameList", "ZNFEP.SelectTeamList", "ZNFEP.TeamSettingsList", "ZNFEP.TeamList"})
            AddValue<XContainer*>(name, TeamTablesRecord<ZNFE_ListBoxContents>().Get());
        // The title starts empty and is filled by the tables that use the team selection list.
        // Only the text for the join pop-up is registered, so the story picker's title shows the
        // missing form.
        AddValue("ZND.SelectTeamTitle", "");
        AddValue("FETXT.SelectTeam", "Pick a team");
        m_Init = TeamTablesRecord<GameInitData>();
        AddValue<XContainer*>("GM.GameInitData", m_Init.Get());
        m_Barracks = TeamTablesRecord<TeamDataColective>();
        AddValue<XContainer*>("DATA.TeamBarracks", m_Barracks.Get());
    }
    // Changes go through the record that the data store returns for the name, not through m_Init.
    // Tests should do the same, so that their edits land where a lookup by name finds them.
    GameInitData* Init()
    {
        XContainer* record = nullptr;
        EXPECT_EQ(ZNGetDataContainer("GM.GameInitData", &record), S_OK);
        return static_cast<GameInitData*>(record);
    }
    TeamDataColective* Barracks()
    {
        XContainer* record = nullptr;
        EXPECT_EQ(ZNGetDataContainer("DATA.TeamBarracks", &record), S_OK);
        return static_cast<TeamDataColective*>(record);
    }
    // In these tests a skill of 0 marks a human team and a higher one a computer team. A chapter
    // of 0 means that the team has not begun the story.
    void AddStored(const char* name, int32_t skill, uint32_t chapter = 0)
    {
        ZefPtr<StoredTeamData> team = TeamTablesRecord<StoredTeamData>();
        team->m_TeamName = XString(name);
        team->m_Skill = skill;
        team->m_StoryChapter = chapter;
        ASSERT_TRUE(ZefSucceeded(Barracks()->m_Teams.Append(team.Get())));
    }
    // Slots are filled in order; the name, Gribs, handicap and allied group of the next one.
    void SetUpTeam(const char* name, uint32_t gribs, int32_t handicap = 0, uint32_t group = 0)
    {
        GameInitData* init = Init();
        // The current count is the number of the next free slot. It is raised only at the end,
        // after the setters have used it. The name falls to the fourth field for slot 3 and
        // beyond, so at most four teams may be set up before the count is reset.
        const uint32_t slot = init->m_NumberOfTeams;
        *(slot == 0   ? &init->m_T1_Name
          : slot == 1 ? &init->m_T2_Name
          : slot == 2 ? &init->m_T3_Name
                      : &init->m_T4_Name) = XString(name);
        init->SetTeamNumOfGribs(slot, gribs);
        init->SetTeamHandicap(slot, handicap);
        init->SetTeamAlliedGroup(slot, group);
        init->m_NumberOfTeams = slot + 1;
    }
    const ZNFE_ListBoxContents* List(const char* name)
    {
        XContainer* record = nullptr;
        EXPECT_EQ(ZNGetDataContainer(name, &record), S_OK);
        return static_cast<const ZNFE_ListBoxContents*>(record);
    }
    // A null result covers an index past the end, an empty column and a column of another class.
    // Tests can thus ask whether a cell is of some kind, as with the handicap icon, without a bad
    // cast.
    template <class Column> const Column* Cell(const ZNFE_ListBoxRows* row, uint32_t column)
    {
        if (column >= row->m_Columns.GetCount() || row->m_Columns[column] == nullptr ||
            !row->m_Columns[column]->GetClass()->IsDerivedFrom(&Column::sClass))
            return nullptr;
        return static_cast<const Column*>(row->m_Columns[column]);
    }
    // The text of each row's first text cell.
    std::vector<std::string> RowNames(const char* list)
    {
        std::vector<std::string> names;
        const ZNFE_ListBoxContents* contents = List(list);
        for (uint32_t r = 0; r < contents->m_Rows.GetCount(); ++r)
            for (uint32_t c = 0; c < contents->m_Rows[r]->m_Columns.GetCount(); ++c)
                if (const auto* text = Cell<ZNFE_StringColumns>(contents->m_Rows[r], c)) {
                    names.emplace_back(text->m_Text.GetText());
                    break;
                }
        return names;
    }

    ZefPtr<GameInitData> m_Init;
    ZefPtr<TeamDataColective> m_Barracks;
    TablePopulationService m_Service;
};

TEST_F(TeamTablesTest, TheSetUpPageListsSlotsInsertsAndTheScheme)
{
    ZefPtr<SchemeData> scheme = TeamTablesRecord<SchemeData>();
    scheme->m_Name = XString("FE.Scheme.Standard");
    scheme->m_Permanent = true;
    AddValue<XContainer*>("GM.SchemeData", scheme.Get());
    // Reds get a handicap and group 2, while Blues keep the defaults, so the two rows show the
    // layout with and without the extra icon.
    SetUpTeam("Reds", 4, 1, 2);
    SetUpTeam("Blues", 4);
    ASSERT_TRUE(m_Service.Populate("ZNCreateAGame"));
    // Two teams leave two of the four slots free, which gives two insert rows; with the scheme
    // that makes five.
    EXPECT_EQ(RowNames("ZNFE.CreateAGameList"), (std::vector<std::string>{"Reds", "Blues", "FETXT.InsertTeam",
                                                                          "FETXT.InsertTeam", "FE.Scheme.Standard"}));
    const ZNFE_ListBoxContents* list = List("ZNFE.CreateAGameList");
    // A handicap puts its icon first and narrows the name.
    const ZNFE_ListBoxRows* reds = list->m_Rows[0];
    // The extra icon shifts the rest by one column: the name is at 1 for Reds but at 0 for Blues.
    // It also costs the name 16 units of width, 174 instead of 190.
    ASSERT_NE(Cell<ZNFE_IconColumns>(reds, 0), nullptr);
    EXPECT_STREQ(Cell<ZNFE_IconColumns>(reds, 0)->m_IconName.GetText(), "ZNFE.HandicapAllies:0");
    EXPECT_EQ(Cell<ZNFE_StringColumns>(reds, 1)->m_Width, 174.0f);
    EXPECT_EQ(Cell<ZNFE_StringColumns>(reds, 1)->m_ColourFRONT_Normal, kGC_Team_Green);
    EXPECT_STREQ(Cell<ZNFE_IconColumns>(reds, 3)->m_IconName.GetText(), "ZNFE.TeamInfo03:3"); // human
    // The picture number is one less than the Grib count: 4 Gribs show picture 3.
    EXPECT_STREQ(Cell<ZNFE_IconColumns>(reds, 4)->m_IconName.GetText(), "ZNFE.TeamInfo01:3"); // 4 Gribs
    EXPECT_EQ(Cell<ZNFE_StringColumns>(list->m_Rows[1], 0)->m_Width, 190.0f);
    // The slots in the messages count from 1, so row 0 sends Select1 and row 1 Select2.
    EXPECT_EQ(TeamTablesTexts(reds->m_Messages_Selected),
              (std::vector<std::string>{"ZNMsg.PrepareTeam$Select1", "FE.PopulateTable$ZNTeamSettings",
                                        "ZNMsg.CreatePopUp$ZNFEP.TeamSettings"}));
    // The order matters: the team is selected before it is removed, and the table is filled again
    // only after that.
    EXPECT_EQ(TeamTablesTexts(list->m_Rows[1]->m_Messages_RightClick),
              (std::vector<std::string>{"ZNMsg.PrepareTeam$Select2", "ZNMsg.PrepareTeam$RemoveTeam",
                                        "FE.PopulateTable$ZNCreateAGame", "FE.CheckGameStart$LocalGame"}));
    // The two insert rows do the same thing, since a new team goes into the next free slot
    // whichever row was chosen.
    EXPECT_EQ(TeamTablesTexts(list->m_Rows[2]->m_Messages_Selected),
              TeamTablesTexts(list->m_Rows[3]->m_Messages_Selected));
    EXPECT_EQ(list->m_Rows[2]->m_Messages_Selected.GetCount(), 2u);

    // Sixteen Gribs taken: the insert rows go grey and deaf; an edited scheme shows its working name.
    SetUpTeam("Greens", 8);
    XContainer* stored = nullptr;
    ASSERT_EQ(ZNGetDataContainer("GM.SchemeData", &stored), S_OK);
    static_cast<SchemeData*>(stored)->m_Permanent = false;
    ASSERT_TRUE(m_Service.Populate("ZNCreateAGame"));
    // The list is fetched again because the table has just been rebuilt.
    list = List("ZNFE.CreateAGameList");
    ASSERT_EQ(list->m_Rows.GetCount(), 5u);
    // Three teams take rows 0 to 2, so the one remaining insert row is at 3 and the scheme at 4.
    const ZNFE_ListBoxRows* insert = list->m_Rows[3];
    EXPECT_EQ(insert->m_Messages_Selected.GetCount(), 0u);
    EXPECT_EQ(insert->m_Border_Highlight, kMT_TextDisabledBorder);
    EXPECT_EQ(Cell<ZNFE_StringColumns>(insert, 2)->m_ColourFRONT_Normal, kGC_Disabled_Grey);
    EXPECT_STREQ(Cell<ZNFE_StringColumns>(list->m_Rows[4], 1)->m_Text.GetText(), "Q.Name");

    // Four teams: no insert row at all.
    SetUpTeam("Yellows", 1);
    ASSERT_TRUE(m_Service.Populate("ZNCreateAGame"));
    EXPECT_EQ(RowNames("ZNFE.CreateAGameList"),
              (std::vector<std::string>{"Reds", "Blues", "Greens", "Yellows", "Q.Name"}));
}

// Laid out in the page's list, a slot row shows its team's name and its three icons; the icons
// only stay out of the row's frame.
TEST_F(TeamTablesTest, TheSetUpPageSlotRowsShowTheNameAndTheIcons)
{
    // The vocabulary is registered before the table is filled and the list control is built.
    RegisterVocabulary();
    SetUpTeam("Reds", 4);
    // Here it is Blues that carry the handicap, which is why the second row is expected to have
    // one more icon piece.
    SetUpTeam("Blues", 4, 1);
    ASSERT_TRUE(m_Service.Populate("ZNCreateAGame"));
    ZefPtr<ZNFE_ListControlDesc> descriptor = TeamTablesRecord<ZNFE_ListControlDesc>();
    descriptor->m_ItemName = XString("Teams");
    descriptor->m_GameDataId = XString("ZNFE.CreateAGameList");
    descriptor->m_Scale = XVector3{150.0f, 115.0f, 1.0f};
    ZNFE_ListControlEntity list;
    // The description must be set before binding, because it names the list data and the size.
    // Initialising comes last, and only then are the rows read.
    list.SetDescription(descriptor.Get());
    list.BindData();
    list.Initialise(0);
    ASSERT_NE(list.GetElements(), nullptr);
    const auto& rows = list.GetElements()->GetRows();
    ASSERT_GE(rows.size(), 2u);
    for (size_t r = 0; r < 2; ++r) {
        SCOPED_TRACE(r);
        std::string name;
        size_t iconPieces = 0;
        for (const ZNFE_ListCell& cell : rows[r]->GetCells()) {
            // Only a text cell that really got a graphic counts, so a name that could not be laid
            // out leaves the string empty and fails the check.
            if (cell.Kind == ZNFE_ListCellKind::Text && cell.HasGraphic)
                name = cell.Text;
            std::vector<ZNFE_CellPiece> pieces;
            // Counting pieces checks what would be drawn rather than which cells exist: an icon
            // cell that yields no pieces adds nothing.
            ZNFE_CellPieces(cell, &pieces);
            if (cell.Kind == ZNFE_ListCellKind::Icon)
                iconPieces += pieces.size();
        }
        EXPECT_EQ(name, r == 0 ? "Reds" : "Blues");
        EXPECT_EQ(iconPieces, r == 0 ? 3u : 4u); // the splodge, skill and Grib count; a handicap's own
    }
}

TEST_F(TeamTablesTest, TheJoinPopUpOffersBarracksTeamsNotInTheGame)
{
    // Three teams are stored and Reds also join the game, so Reds must be missing from the offer.
    // The match is by name, the only thing the two records share here.
    AddStored("Reds", 0);
    AddStored("Bots", 3);
    AddStored("Blues", 0);
    SetUpTeam("Reds", 4);
    ASSERT_TRUE(m_Service.Populate("ZNAllTeamAvailable"));
    EXPECT_EQ(RowNames("ZNFEP.SelectTeamList"), (std::vector<std::string>{"Bots", "Blues", "FETXT.CreateTeam"}));
    const ZNFE_ListBoxContents* list = List("ZNFEP.SelectTeamList");
    // The leading digit is the skill plus two in both rows: 3 gives 5 and 0 gives 2. Sorted by it,
    // human teams come before computer teams and the create row, with its 9, comes last. The rows
    // themselves stay in barracks order.
    EXPECT_STREQ(list->m_Rows[0]->m_Sort.GetText(), "5Bots");
    EXPECT_STREQ(list->m_Rows[1]->m_Sort.GetText(), "2Blues");
    EXPECT_STREQ(list->m_Rows[2]->m_Sort.GetText(), "9Create");
    EXPECT_STREQ(list->m_Rows[0]->m_Messages_Selected[0].GetText(), "FE.AddLTeamToGame$Bots");
    // A team made here joins this game once saved, as a team picked from the list does at once.
    ASSERT_EQ(list->m_Rows[2]->m_Messages_Selected.GetCount(), 1u);
    EXPECT_STREQ(list->m_Rows[2]->m_Messages_Selected[0].GetText(), "ZNMsg.PrepareTeam$CreateNewForGame");
    const char* title = nullptr;
    ASSERT_EQ(ZNGetDataString("ZND.SelectTeamTitle", &title), S_OK);
    EXPECT_STREQ(title, "Pick a team");

    // A full barracks: no create row.
    for (int i = 0; i < 17; ++i)
        AddStored(("Extra" + std::to_string(i)).c_str(), 1);
    ASSERT_TRUE(m_Service.Populate("ZNAllTeamAvailable"));
    // The three teams and seventeen more make twenty, which is full. Without Reds and without a
    // create row, 19 rows remain.
    EXPECT_EQ(List("ZNFEP.SelectTeamList")->m_Rows.GetCount(), 19u);
}

TEST_F(TeamTablesTest, TheSettingsArrowsOfferTheNextValuesWithinTheGribLimit)
{
    struct SettingsCase
    {
        // The number of Gribs held by the other teams; what they leave of sixteen limits this
        // team, up to six.
        uint32_t Others;
        int32_t Gribs, Group, Handicap;
        std::string Fewer, More, GroupBack, GroupOn, HandicapBack, HandicapOn;
    };
    // With 15 Gribs elsewhere only 1 is left, so both arrows offer 1. With 12 elsewhere the limit
    // is 4, so going down from 1 wraps to 4. With none elsewhere, 6 goes on to 1 and 1 goes back
    // to 6. Groups wrap between 0 and 3, and handicaps between -1 and 1.
    const SettingsCase cases[] = {
        {15, 1, 3, 1, "1", "1", "2", "0", "0", "-1"},
        {0, 6, 0, -1, "5", "1", "3", "1", "1", "0"},
        {0, 1, 1, 0, "6", "2", "0", "2", "-1", "1"},
        {12, 1, 2, 0, "4", "2", "1", "3", "-1", "1"},
        // Values out of range (set through action strings) are held to theirs.
        {0, 2147483647, -2147483647 - 1, 2147483647, "5", "1", "3", "1", "0", "-1"},
    };
    AddValue("ZNFE.TeamSelectedName", "Mine");
    AddValue("ZNFE.TeamSelectedGribs", int32_t(1));
    AddValue("ZNFE.TeamSelectedAlliedGroup", int32_t(0));
    AddValue("ZNFE.TeamSelectedHandicap", int32_t(0));
    for (const SettingsCase& c : cases) {
        GameInitData* init = Init();
        // Resetting the count makes the helper fill the slots from the first one again for this
        // case.
        init->m_NumberOfTeams = 0;
        // The team in the slot gets a count within 1 to 6, while the selected value set below
        // keeps the raw number, so the table itself has to hold it in range.
        SetUpTeam("Mine", uint32_t(std::clamp(c.Gribs, 1, 6)));
        // The other Gribs are spread over teams of at most six: 15 becomes 6, 6 and 3. With "Mine"
        // that fills exactly the four slots.
        for (uint32_t left = c.Others; left > 0;) {
            const uint32_t here = std::min(left, 6u);
            SetUpTeam("Other", here);
            left -= here;
        }
        (void)ZNSetDataInt("ZNFE.TeamSelectedGribs", c.Gribs);
        (void)ZNSetDataInt("ZNFE.TeamSelectedAlliedGroup", c.Group);
        (void)ZNSetDataInt("ZNFE.TeamSelectedHandicap", c.Handicap);
        ASSERT_TRUE(m_Service.Populate("ZNTeamSettings"));
        const ZNFE_ListBoxContents* list = List("ZNFEP.TeamSettingsList");
        ASSERT_EQ(list->m_Rows.GetCount(), 5u);
        // The offered value is whatever follows the last '^' of the first action. Without a '^'
        // the whole text would come back, because npos + 1 is 0.
        const auto value = [](const MFieldArray<XString>& actions) {
            const std::string first = actions[0].GetText();
            return first.substr(first.rfind('^') + 1);
        };
        EXPECT_EQ(value(list->m_Rows[0]->m_Messages_Left), c.Fewer) << c.Others << " " << c.Gribs;
        // A right click does the same as the left arrow, and a plain selection the same as the
        // right arrow.
        EXPECT_EQ(value(list->m_Rows[0]->m_Messages_RightClick), c.Fewer);
        EXPECT_EQ(value(list->m_Rows[0]->m_Messages_Right), c.More) << c.Others << " " << c.Gribs;
        EXPECT_EQ(value(list->m_Rows[0]->m_Messages_Selected), c.More);
        EXPECT_EQ(value(list->m_Rows[1]->m_Messages_Left), c.GroupBack);
        EXPECT_EQ(value(list->m_Rows[1]->m_Messages_Right), c.GroupOn);
        EXPECT_EQ(value(list->m_Rows[2]->m_Messages_Left), c.HandicapBack);
        EXPECT_EQ(value(list->m_Rows[2]->m_Messages_Right), c.HandicapOn);
        // After the value is stored, the table is filled again, so the arrows then offer values
        // worked out from the new one.
        EXPECT_STREQ(list->m_Rows[0]->m_Messages_Left[1].GetText(), "FE.PopulateTable$ZNTeamSettings");
        EXPECT_STREQ(list->m_Rows[4]->m_Messages_Selected[0].GetText(), "ZNMsg.PrepareTeam$Update");
        EXPECT_STREQ(list->m_Rows[3]->m_Messages_Selected[3].GetText(), "ZNMsg.KillPopUp");
    }
}

TEST_F(TeamTablesTest, BarracksPickersKeepComputerTeamsOutAndTheLastHumanTeam)
{
    // Hero is the only human team, so the delete list leaves it out, while the edit list still
    // offers it.
    AddStored("Hero", 0);
    AddStored("Bot1", 1);
    AddStored("Bot2", 2);
    AddStored("Bot3", 5);
    ASSERT_TRUE(m_Service.Populate("ZNDeleteTeam"));
    EXPECT_EQ(RowNames("ZNFEP.TeamList"), (std::vector<std::string>{"Bot1", "Bot2", "Bot3"}));
    ASSERT_TRUE(m_Service.Populate("ZNEditTeam"));
    EXPECT_EQ(RowNames("ZNFEP.TeamList"), (std::vector<std::string>{"Hero", "Bot1", "Bot2", "Bot3"}));
    const ZNFE_ListBoxContents* list = List("ZNFEP.TeamList");
    // In this list the leading digit is the skill itself, 0 for Hero and 5 for Bot3, without the
    // shift used in the join pop-up.
    EXPECT_STREQ(list->m_Rows[0]->m_Sort.GetText(), "0Hero");
    EXPECT_STREQ(list->m_Rows[3]->m_Sort.GetText(), "5Bot3");
    EXPECT_STREQ(list->m_Rows[0]->m_Messages_Selected[0].GetText(), "FE.LoadTeam$Hero");

    // The pickers: only human teams, then a create row; a missing title text shows its name.
    AddStored("Sidekick", 0, 2);
    for (const char* table : {"ZNTutorial", "ZNChallenge", "ZNStoryTeam"}) {
        ASSERT_TRUE(m_Service.Populate(table));
        EXPECT_EQ(RowNames("ZNFEP.SelectTeamList"), (std::vector<std::string>{"Hero", "Sidekick", "FETXT.CreateTeam"}))
            << table;
    }
    const char* title = nullptr;
    ASSERT_EQ(ZNGetDataString("ZND.SelectTeamTitle", &title), S_OK);
    // All three tables write the same title, so this is the one from ZNStoryTeam, which the loop
    // fills last.
    EXPECT_STREQ(title, ">FETXT.SelectStoryTeam<");
    list = List("ZNFEP.SelectTeamList");
    // A team that has not begun the story sees the movie first.
    EXPECT_EQ(TeamTablesTexts(list->m_Rows[0]->m_Messages_Selected),
              (std::vector<std::string>{"ZNMsg.SetDataResource^ZNFE.MissionTeamName^Hero", "ZNMsg.KillPopUp",
                                        "ZNMsg.SetDataResource^ZND.StoryMovie^MeetTheProfessor",
                                        "ZNMsg.CreatePopUp$ZNFE.PlayMovieThenMenu"}));
    // Sidekick is past chapter 0, so its third message opens the story menu directly where Hero's
    // sets up the movie.
    EXPECT_STREQ(list->m_Rows[1]->m_Messages_Selected[2].GetText(), "FE.ChangeMenu$ZNFE.Story");

    // Twenty teams: no create row in any picker.
    for (int i = 0; i < 15; ++i)
        AddStored(("Extra" + std::to_string(i)).c_str(), 3);
    ASSERT_TRUE(m_Service.Populate("ZNTutorial"));
    EXPECT_EQ(RowNames("ZNFEP.SelectTeamList"), (std::vector<std::string>{"Hero", "Sidekick"}));
    // Requests of found lists and sources report nothing.
    ErrorReportCapture capture;
    m_Service.PopulateStoryTeam();
    EXPECT_EQ(capture.Count(), 0) << capture.Text();
}

} // namespace

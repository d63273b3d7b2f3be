// Table population: a request names its table whole and case-sensitive, known names that fill
// nothing stay quiet, a missing list is reported once and left alone, the menus table lists every
// menu description, the pause table builds its entries from its stored template row, and the
// briefing table publishes the current level's objectives.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_LevelDetails.h"
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/data/frontend/ZNFE_MenuDescription.h"
#include "code/brantle/frontend/TablePopulationService.h"
#include "code/brantle/net/records/NetworkGame.h"
#include "code/brantle/net/records/Player.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

template <class Record> ZefPtr<Record> TableTestRecord()
{
    return ZefPtr<Record>(static_cast<Record*>(Record::sClass.CreateInstance()));
}

class TablePopulationTest : public FlowTest
{
protected:
    const ZNFE_ListBoxContents* List(const char* name)
    {
        XContainer* record = nullptr;
        EXPECT_EQ(ZNGetDataContainer(name, &record), S_OK);
        return static_cast<const ZNFE_ListBoxContents*>(record);
    }
    std::string CellText(const ZNFE_ListBoxRows* row, uint32_t column)
    {
        return static_cast<const ZNFE_StringColumns*>(row->m_Columns[column])->m_Text.GetText();
    }
    TablePopulationService m_Service;
};

TEST_F(TablePopulationTest, NamesAreMatchedWholeAndMissingListsAreReportedOnce)
{
    ErrorReportCapture capture;
    EXPECT_TRUE(m_Service.Populate("Levels"));
    EXPECT_TRUE(m_Service.Populate("Flags"));
    EXPECT_EQ(capture.Count(), 0) << capture.Text();
    EXPECT_FALSE(m_Service.Populate("levels"));
    EXPECT_FALSE(m_Service.Populate(""));
    EXPECT_EQ(capture.Occurrences("Unrecognised table requested for population: levels"), 1) << capture.Text();
    EXPECT_TRUE(m_Service.Populate("Menus"));
    EXPECT_EQ(capture.Occurrences("Failed to load data resource : DEBUG.AllMenusList"), 1) << capture.Text();
}

TEST_F(TablePopulationTest, TheMenusTableListsEveryMenuOnceAndAgainTheSame)
{
    AddValue<XContainer*>("DEBUG.AllMenusList", TableTestRecord<ZNFE_ListBoxContents>().Get());
    ZefPtr<ZNFE_MenuDescription> named = TableTestRecord<ZNFE_MenuDescription>();
    named->m_ItemName = XString("Main");
    AddValue<XContainer*>("ZNFE.Main", named.Get());
    AddValue<XContainer*>("ZNFE.Nameless", TableTestRecord<ZNFE_MenuDescription>().Get());
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_TRUE(m_Service.Populate("Menus"));
        const ZNFE_ListBoxContents* list = List("DEBUG.AllMenusList");
        ASSERT_EQ(list->m_Rows.GetCount(), 2u) << pass;
        EXPECT_EQ(CellText(list->m_Rows[0], 0), "ZNFE.Main - (Main)");
        EXPECT_EQ(CellText(list->m_Rows[1], 0), "ZNFE.Nameless - (<No Menu Name>)");
        EXPECT_EQ(static_cast<const ZNFE_StringColumns*>(list->m_Rows[1]->m_Columns[0])->m_ColourFRONT_Normal,
                  kGC_Solid_Team_Red);
        EXPECT_STREQ(list->m_Rows[0]->m_Messages_Selected[0].GetText(), "FE.ChangeMenu$ZNFE.Main");
        EXPECT_STREQ(list->m_Rows[0]->m_Sort.GetText(), "NZNFE.Main - (Main)");
    }
}

TEST_F(TablePopulationTest, ThePauseTableFollowsTheGameType)
{
    ZefPtr<ZNFE_ListBoxContents> pause = TableTestRecord<ZNFE_ListBoxContents>();
    ZefPtr<ZNFE_ListBoxRows> row = TableTestRecord<ZNFE_ListBoxRows>();
    row->m_RowHeight = 33.0f;
    ZefPtr<ZNFE_GapColumns> gap = TableTestRecord<ZNFE_GapColumns>();
    ZefPtr<ZNFE_StringTableColumns> text = TableTestRecord<ZNFE_StringTableColumns>();
    text->m_FontSize = 21.0f;
    (void)row->m_Columns.Append(gap.Get());
    (void)row->m_Columns.Append(text.Get());
    (void)row->m_Columns.Append(gap.Get());
    (void)pause->m_Rows.Append(row.Get());
    AddValue<XContainer*>("ZNFEP.PauseList", pause.Get());
    AddValue("GameOver.GameType", "");
    struct PauseCase
    {
        const char* Type;
        std::vector<std::string> Texts;
    };
    const PauseCase cases[] = {
        {"Deathmatch", {"Lang.Continue", "Lang.Quit", "FETXT.Restart"}},
        {"Multiplayer", {"Lang.Continue", "Lang.Quit", "Lang.DrawRound"}},
        {"Story", {"Lang.Continue", "Lang.Quit", "FETXT.Restart", "FETXT.MissionBriefing"}},
        {"Tutorial", {"Lang.Continue", "Lang.Quit"}},
    };
    for (const PauseCase& c : cases) {
        ASSERT_EQ(ZNSetDataString("GameOver.GameType", c.Type), S_OK);
        ASSERT_TRUE(m_Service.Populate("Pause"));
        const ZNFE_ListBoxContents* list = List("ZNFEP.PauseList");
        std::vector<std::string> texts;
        for (uint32_t i = 0; i < list->m_Rows.GetCount(); ++i) {
            const ZNFE_ListBoxRows* made = list->m_Rows[i];
            ASSERT_EQ(made->m_Columns.GetCount(), 3u);
            EXPECT_FLOAT_EQ(made->m_RowHeight, 33.0f);
            EXPECT_FLOAT_EQ(static_cast<const ZNFE_StringColumns*>(made->m_Columns[1])->m_FontSize, 21.0f);
            EXPECT_STREQ(made->m_Messages_Selected[0].GetText(), "ZNMsg.KillPopUpNamed$ZNFEP.Pause");
            texts.push_back(CellText(made, 1));
        }
        EXPECT_EQ(texts, c.Texts) << c.Type;
    }
}

TEST_F(TablePopulationTest, TheBriefingTablePublishesTheLevelsObjectives)
{
    ZefPtr<ZNFE_LevelDetails> level = TableTestRecord<ZNFE_LevelDetails>();
    level->m_Objectives = XString("OBJ.Fort");
    AddValue<XContainer*>("ZNFE.L.Fort", level.Get());
    AddValue<XContainer*>("ZNFE.L.Plain", TableTestRecord<ZNFE_LevelDetails>().Get());
    AddValue("ZND.Level.Current", "");
    AddValue("OBJ.Fort.A", "Take the tower");
    AddValue("OBJ.Fort.B", "Keep a Grib alive");
    for (const char* name : {"ZND.Mission.Obj1", "ZND.Mission.Obj2", "ZND.Mission.Obj3", "ZND.Mission.Obj1_Icon",
                             "ZND.Mission.Obj2_Icon", "ZND.Mission.Obj3_Icon"})
        AddValue(name, "stale");
    struct BriefingCase
    {
        const char* Level;
        std::vector<std::string> Objectives;
    };
    // A level without objectives, a level record that is not one, and no level clear them all.
    const BriefingCase cases[] = {
        {"ZNFE.L.Fort", {"Take the tower", "Keep a Grib alive", ""}},
        {"ZNFE.L.Plain", {"", "", ""}},
        {"OBJ.Fort.A", {"", "", ""}},
        {"ZNFE.L.Missing", {"", "", ""}},
        {"", {"", "", ""}},
    };
    for (const BriefingCase& c : cases) {
        ASSERT_EQ(ZNSetDataString("ZND.Level.Current", c.Level), S_OK);
        ASSERT_TRUE(m_Service.Populate("Briefing"));
        for (int d = 1; d <= 3; ++d) {
            const std::string name = "ZND.Mission.Obj" + std::to_string(d);
            const char* text = nullptr;
            ASSERT_EQ(ZNGetDataString(name.c_str(), &text), S_OK);
            EXPECT_EQ(std::string(text), c.Objectives[size_t(d - 1)]) << c.Level << " " << d;
            ASSERT_EQ(ZNGetDataString((name + "_Icon").c_str(), &text), S_OK);
            EXPECT_EQ(std::string(text), c.Objectives[size_t(d - 1)].empty() ? "" : "ZNFE.HandicapAllies:7")
                << c.Level << " " << d;
        }
    }
}

} // namespace

TEST_F(TablePopulationTest, TheLanTablesShowPeersTextsWithoutActingOnThem)
{
    for (const char* list : {"ZNNET.GameList", "ZNNET.PlayerList"})
        AddValue<XContainer*>(list, TableTestRecord<ZNFE_ListBoxContents>().Get());
    ZefPtr<GSNetworkGameList> games = TableTestRecord<GSNetworkGameList>();
    const std::string longTitle(300, 'x');
    for (const std::string& title : {std::string("Castle"), std::string("a$b^c#1\x01\n"), longTitle}) {
        ZefPtr<NetworkGame> game = TableTestRecord<NetworkGame>();
        ASSERT_EQ(game->AddKey("hostname", title.c_str()), S_OK);
        ASSERT_EQ(game->AddKey("numplayers", "1"), S_OK);
        ASSERT_EQ(game->AddKey("maxplayers", "4"), S_OK);
        ZefObjectBase* item = game.Get();
        ASSERT_EQ(MField::InsertRefs(games->m_Games.GetSlot(), &item, games->GetCount(), 1), S_OK);
    }
    AddValue<XContainer*>("GS.GameList", games.Get());
    ZefPtr<PlayerList> players = TableTestRecord<PlayerList>();
    ZefPtr<Player> host = TableTestRecord<Player>();
    host->m_Nick = XString("anna");
    host->m_Host = true;
    ASSERT_EQ(players->InsertByNick(host.Get()), S_OK);
    AddValue<XContainer*>("GS.PlayerList", players.Get());

    ASSERT_TRUE(m_Service.Populate("Games"));
    const ZNFE_ListBoxContents* list = List("ZNNET.GameList");
    ASSERT_EQ(list->m_Rows.GetCount(), 3u);
    EXPECT_EQ(CellText(list->m_Rows[0], 0), "Castle  (1/4)");
    EXPECT_STREQ(list->m_Rows[0]->m_Messages_Selected[0].GetText(), "GS.JoinGame$Castle");
    // Control bytes show as blanks; the action carries the title whole after its one separator.
    EXPECT_EQ(CellText(list->m_Rows[1], 0), "a$b^c#1    (1/4)");
    EXPECT_STREQ(list->m_Rows[1]->m_Messages_Selected[0].GetText(), "GS.JoinGame$a$b^c#1\x01\n");
    EXPECT_EQ(CellText(list->m_Rows[2], 0), std::string(48, 'x') + "  (1/4)");

    ASSERT_TRUE(m_Service.Populate("Players"));
    const ZNFE_ListBoxContents* nicks = List("ZNNET.PlayerList");
    ASSERT_EQ(nicks->m_Rows.GetCount(), 1u);
    EXPECT_EQ(CellText(nicks->m_Rows[0], 0).rfind("anna  ", 0), 0u);
    EXPECT_EQ(nicks->m_Rows[0]->m_Messages_Selected.GetCount(), 0u);
}

// Table population: a request names its table whole and case-sensitive, known names that fill
// nothing stay quiet, a missing list is reported once and left alone, the menus table lists every
// menu description, the pause table builds its entries from its stored template row, the
// briefing table publishes the current level's objectives, and the games table lists the games
// the browser found that are open to join.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_LevelDetails.h"
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/data/frontend/ZNFE_MenuDescription.h"
#include "code/brantle/frontend/TablePopulationService.h"
#include "code/brantle/net/lobby/GameBrowser.h"
#include "code/brantle/net/records/NetworkGame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The class object hands back a base pointer, so the cast is only right because Record::sClass is
// asked to make that same Record. The tests register the result under a data name and read it back
// by that name.
template <class Record> ZefPtr<Record> TableTestRecord()
{
    return ZefPtr<Record>(static_cast<Record*>(Record::sClass.CreateInstance()));
}

class TablePopulationTest : public FlowTest
{
protected:
    // The record starts as null and the lookup is checked with EXPECT, since ASSERT cannot be used
    // in a function that returns a value. The cast is unchecked, so the name must be one
    // registered with a ZNFE_ListBoxContents. Tests fetch the list again after a Populate rather
    // than keep an older pointer.
    const ZNFE_ListBoxContents* List(const char* name)
    {
        XContainer* record = nullptr;
        EXPECT_EQ(ZNGetDataContainer(name, &record), S_OK);
        return static_cast<const ZNFE_ListBoxContents*>(record);
    }
    // The column index counts gaps too: a menu row has its text at 0, a framed pause or games row
    // at 1. The cast is unchecked, so the caller must know that the cell is a text cell.
    std::string CellText(const ZNFE_ListBoxRows* row, uint32_t column)
    {
        return static_cast<const ZNFE_StringColumns*>(row->m_Columns[column])->m_Text.GetText();
    }
    TablePopulationService m_Service;
};

TEST_F(TablePopulationTest, NamesAreMatchedWholeAndMissingListsAreReportedOnce)
{
    ErrorReportCapture capture;
    // Neither name has any data registered here, yet both return true and report nothing: the
    // return value tells whether the name is known, not whether something was filled.
    EXPECT_TRUE(m_Service.Populate("Levels"));
    EXPECT_TRUE(m_Service.Populate("Flags"));
    EXPECT_EQ(capture.Count(), 0) << capture.Text();
    // This differs from the known "Levels" only in its first letter, which is enough to make it
    // unknown.
    EXPECT_FALSE(m_Service.Populate("levels"));
    EXPECT_FALSE(m_Service.Populate(""));
    EXPECT_EQ(capture.Occurrences("Unrecognised table requested for population: levels"), 1) << capture.Text();
    // A known table whose list is missing still returns true; only the error report shows that
    // nothing was filled.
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
    // The second pass shows that rows are replaced: if Populate appended to the first pass's two
    // rows, the count would be 4.
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_TRUE(m_Service.Populate("Menus"));
        const ZNFE_ListBoxContents* list = List("DEBUG.AllMenusList");
        ASSERT_EQ(list->m_Rows.GetCount(), 2u) << pass;
        EXPECT_EQ(CellText(list->m_Rows[0], 0), "ZNFE.Main - (Main)");
        EXPECT_EQ(CellText(list->m_Rows[1], 0), "ZNFE.Nameless - (<No Menu Name>)");
        EXPECT_EQ(static_cast<const ZNFE_StringColumns*>(list->m_Rows[1]->m_Columns[0])->m_ColourFRONT_Normal,
                  kGC_Solid_Team_Red);
        EXPECT_STREQ(list->m_Rows[0]->m_Messages_Selected[0].GetText(), "FE.ChangeMenu$ZNFE.Main");
        // The sort key is the shown text with an "N" in front, while the action above carries only
        // the data name.
        EXPECT_STREQ(list->m_Rows[0]->m_Sort.GetText(), "NZNFE.Main - (Main)");
    }
}

TEST_F(TablePopulationTest, ThePauseTableFollowsTheGameType)
{
    ZefPtr<ZNFE_ListBoxContents> pause = TableTestRecord<ZNFE_ListBoxContents>();
    ZefPtr<ZNFE_ListBoxRows> row = TableTestRecord<ZNFE_ListBoxRows>();
    // 33 here and 21 for the font below are checked again on the built rows, so they show that the
    // entries take their look from this template.
    row->m_RowHeight = 33.0f;
    // One gap record serves as both the first and the last column, which puts the text at column
    // 1.
    ZefPtr<ZNFE_GapColumns> gap = TableTestRecord<ZNFE_GapColumns>();
    ZefPtr<ZNFE_StringTableColumns> text = TableTestRecord<ZNFE_StringTableColumns>();
    text->m_FontSize = 21.0f;
    (void)row->m_Columns.Append(gap.Get());
    (void)row->m_Columns.Append(text.Get());
    (void)row->m_Columns.Append(gap.Get());
    (void)pause->m_Rows.Append(row.Get());
    AddValue<XContainer*>("ZNFEP.PauseList", pause.Get());
    // The game type is registered empty first, so that the loop below only has to set an existing
    // value.
    AddValue("GameOver.GameType", "");
    struct PauseCase
    {
        const char* Type;
        std::vector<std::string> Texts;
    };
    // Continue and Quit come first in each case, and the game type decides what follows. The row
    // counts run 3, 3, 4, 2, so the list has to grow and also shrink between cases.
    const PauseCase cases[] = {
        {"Deathmatch", {"Lang.Continue", "Lang.Quit", "FETXT.Restart"}},
        {"Multiplayer", {"Lang.Continue", "Lang.Quit", "Lang.DrawRound"}},
        {"Story", {"Lang.Continue", "Lang.Quit", "FETXT.Restart", "FETXT.MissionBriefing"}},
        {"Tutorial", {"Lang.Continue", "Lang.Quit"}},
    };
    // The first pass already replaces the lone template row with three entries. The later passes
    // still expect its height and font size, so those must outlive the original list contents.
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
            // Whatever the entry does, its first message closes the pause pop-up.
            EXPECT_STREQ(made->m_Messages_Selected[0].GetText(), "ZNMsg.KillPopUpNamed$ZNFEP.Pause");
            texts.push_back(CellText(made, 1));
        }
        // Comparing whole vectors checks the order of the entries as well as their number.
        EXPECT_EQ(texts, c.Texts) << c.Type;
    }
}

TEST_F(TablePopulationTest, TheBriefingTablePublishesTheLevelsObjectives)
{
    ZefPtr<ZNFE_LevelDetails> level = TableTestRecord<ZNFE_LevelDetails>();
    // This is a name prefix, not a text: the objectives are read from OBJ.Fort.A and OBJ.Fort.B.
    // Nothing is registered for a third, so the third slot is expected empty.
    level->m_Objectives = XString("OBJ.Fort");
    AddValue<XContainer*>("ZNFE.L.Fort", level.Get());
    AddValue<XContainer*>("ZNFE.L.Plain", TableTestRecord<ZNFE_LevelDetails>().Get());
    AddValue("ZND.Level.Current", "");
    AddValue("OBJ.Fort.A", "Take the tower");
    AddValue("OBJ.Fort.B", "Keep a Grib alive");
    // The outputs start as "stale", so a slot that Populate skips is told apart from one it
    // clears.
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
    // The level with objectives runs first, so the cases after it must clear real objectives and
    // icons left by the previous pass.
    for (const BriefingCase& c : cases) {
        ASSERT_EQ(ZNSetDataString("ZND.Level.Current", c.Level), S_OK);
        ASSERT_TRUE(m_Service.Populate("Briefing"));
        // The published names count from 1 and the expected vector from 0, hence d - 1 below.
        for (int d = 1; d <= 3; ++d) {
            const std::string name = "ZND.Mission.Obj" + std::to_string(d);
            const char* text = nullptr;
            ASSERT_EQ(ZNGetDataString(name.c_str(), &text), S_OK);
            EXPECT_EQ(std::string(text), c.Objectives[size_t(d - 1)]) << c.Level << " " << d;
            ASSERT_EQ(ZNGetDataString((name + "_Icon").c_str(), &text), S_OK);
            // An icon goes with its objective: it is set exactly when the text is not empty, and
            // cleared with it.
            EXPECT_EQ(std::string(text), c.Objectives[size_t(d - 1)].empty() ? "" : "ZNFE.HandicapAllies:7")
                << c.Level << " " << d;
        }
    }
}

} // namespace

namespace {

// A browser that has found the games given.
class ListingBrowser : public GameBrowser
{
public:
    // The list object exists from the start, so a browser with no games still returns an empty
    // list rather than null.
    ListingBrowser() : m_Games(TableTestRecord<GSNetworkGameList>()) {}
    void OnMatchWon(int32_t) override {}
    void OnRoundWon(int32_t) override {}
    void OnRoundDrawn() override {}
    void OnGameQuit() override {}
    bool IsDisconnectedPlayer(const char*) override { return false; }
    const GSNetworkGameList* GetListedGames() const override { return m_Games.Get(); }
    // This returns void so that ASSERT can be used; a failure leaves only this helper, not the
    // calling test. The player counts are passed as text, which lets a test list numbers that are
    // negative or too large.
    void List(const std::string& title, const char* players, const char* most)
    {
        ZefPtr<NetworkGame> game = TableTestRecord<NetworkGame>();
        ASSERT_EQ(game->AddKey("hostname", title.c_str()), S_OK);
        ASSERT_EQ(game->AddKey("numplayers", players), S_OK);
        ASSERT_EQ(game->AddKey("maxplayers", most), S_OK);
        ZefObjectBase* item = game.Get();
        // InsertRefs takes an array of pointers, here the single item, and inserting at the
        // current count appends it. The games therefore keep the order of the List calls.
        ASSERT_EQ(MField::InsertRefs(m_Games->m_Games.GetSlot(), &item, m_Games->GetCount(), 1), S_OK);
    }

private:
    ZefPtr<GSNetworkGameList> m_Games;
};

class GamesTableTest : public TablePopulationTest
{
protected:
    // The base set-up runs first because the lines after it register values. The list, the
    // nickname, the texts and the old total must be in place before a test populates the table.
    void SetUp() override
    {
        TablePopulationTest::SetUp();
        RegisterVocabulary();
        m_Previews = Noter({"GS.PreviewNamedGame"});
        AddValue<XContainer*>("ZNNET.GameList", TableTestRecord<ZNFE_ListBoxContents>().Get());
        // A listed game with this title counts as the player's own and is left out.
        AddValue("GS.Login.Nick", "Me");
        AddValue("FETXT.CreateGame", "Host a new game");
        AddValue("GS.Label.GameList", "Games");
        // The value "old" tells an untouched total from one that was cleared to an empty string.
        AddValue("ZND.NET.GamesTotal", "old");
    }
    std::string Total()
    {
        const char* text = nullptr;
        EXPECT_EQ(ZNGetDataString("ZND.NET.GamesTotal", &text), S_OK);
        // Building a std::string from a null pointer is undefined, so null is turned into an empty
        // text.
        return text != nullptr ? text : "";
    }
    std::vector<std::string> Texts(const MFieldArray<XString>& list)
    {
        std::vector<std::string> texts;
        for (uint32_t i = 0; i < list.GetCount(); ++i)
            texts.emplace_back(list[i].GetText());
        return texts;
    }
    MessageNoter* m_Previews = nullptr;
};

} // namespace

// Without a browser not even the create row is added, and both the total and the preview stay as
// they were. That differs from a browser with no games, covered by the next test.
TEST_F(GamesTableTest, WithoutABrowserTheListIsLeftAlone)
{
    ASSERT_TRUE(m_Service.Populate("Games"));
    EXPECT_EQ(List("ZNNET.GameList")->m_Rows.GetCount(), 0u);
    EXPECT_EQ(Total(), "old");
    EXPECT_TRUE(m_Previews->m_Heard.empty());
}

TEST_F(GamesTableTest, NoGamesLeavesTheCreateRowAndEmptiesThePreview)
{
    // The browser is never passed to the service; constructing it is enough for Populate to use
    // it, so it must stay alive across the call.
    ListingBrowser browser;
    ASSERT_TRUE(m_Service.Populate("Games"));
    const ZNFE_ListBoxContents* list = List("ZNNET.GameList");
    ASSERT_EQ(list->m_Rows.GetCount(), 1u);
    const ZNFE_ListBoxRows* create = list->m_Rows[0];
    ASSERT_EQ(create->m_Columns.GetCount(), 3u); // gap, text, gap
    EXPECT_EQ(CellText(create, 1), "Host a new game");
    // The text may use the whole row, so the list never cuts it short.
    const auto* text = static_cast<const ZNFE_StringColumns*>(create->m_Columns[1]);
    EXPECT_TRUE(text->m_WidthIsInPercent);
    EXPECT_EQ(text->m_Width, 100.0f);
    EXPECT_EQ(create->m_RowHeight, 25.0f);
    EXPECT_STREQ(create->m_Enable.GetText(), "Net.NetworkAvailable");
    EXPECT_EQ(Texts(create->m_Messages_Selected),
              (std::vector<std::string>{"FE.ChangeMenu$ZNNET.HostGame", "ZNMsg.SetUpGame$Multiplayer"}));
    EXPECT_EQ(create->m_Messages_Highlighted.GetCount(), 5u);
    // With no games the total is cleared, not shown as "Games: 0".
    EXPECT_EQ(Total(), "");
    // One preview request with an empty name goes out, which empties the preview.
    EXPECT_EQ(m_Previews->m_Texts, (std::vector<std::string>{""}));
}

TEST_F(GamesTableTest, OwnAndFullGamesAreLeftOutAndPeersTitlesAreOnlyShown)
{
    // Five games go in. "Me" is the player's own and "Full" has 4 of 4 players, so three remain,
    // and with the create row the list has 4 rows.
    ListingBrowser browser;
    browser.List("Me", "1", "4");
    browser.List("Full", "4", "4");
    browser.List("Castle", "1", "4");
    // The title holds the action separators and two control bytes, and the maximum does not fit in
    // 32 bits; the game must still count as open.
    browser.List("a$b^c#1\x01\n", "2", "99999999999999");
    browser.List(std::string(300, 'x'), "-5", "2");
    ASSERT_TRUE(m_Service.Populate("Games"));
    const ZNFE_ListBoxContents* list = List("ZNNET.GameList");
    ASSERT_EQ(list->m_Rows.GetCount(), 4u);
    EXPECT_EQ(CellText(list->m_Rows[1], 1), "Castle");
    EXPECT_EQ(Texts(list->m_Rows[1]->m_Messages_Selected), (std::vector<std::string>{"GS.JoinPreviewedGame"}));
    EXPECT_EQ(Texts(list->m_Rows[1]->m_Messages_Highlighted), (std::vector<std::string>{"GS.PreviewNamedGame$Castle"}));
    EXPECT_EQ(list->m_Rows[1]->m_RowHeight, 19.0f);
    // Control bytes show as blanks; the action carries the title whole after its one separator.
    EXPECT_EQ(CellText(list->m_Rows[2], 1), "a$b^c#1  ");
    EXPECT_STREQ(list->m_Rows[2]->m_Messages_Highlighted[0].GetText(), "GS.PreviewNamedGame$a$b^c#1\x01\n");
    // The title of 300 characters is cut to 48 for display. Its count of -5 players does not keep
    // the game out.
    EXPECT_EQ(CellText(list->m_Rows[3], 1), std::string(48, 'x'));
    // The total counts the games shown, not the five found and not the create row.
    EXPECT_EQ(Total(), "Games: 3");
    EXPECT_TRUE(m_Previews->m_Heard.empty()) << "several games wait for a highlight";
}

TEST_F(GamesTableTest, TheOnlyGameIsPreviewedAtOnce)
{
    ListingBrowser browser;
    browser.List("Castle", "1", "4");
    ASSERT_TRUE(m_Service.Populate("Games"));
    // The create row comes first, then Castle. With just one game there is no choice to wait for,
    // so its preview is requested during Populate.
    EXPECT_EQ(List("ZNNET.GameList")->m_Rows.GetCount(), 2u);
    EXPECT_EQ(m_Previews->m_Texts, (std::vector<std::string>{"Castle"}));
    EXPECT_EQ(Total(), "Games: 1");
}

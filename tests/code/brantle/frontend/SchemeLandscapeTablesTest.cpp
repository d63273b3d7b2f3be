// The scheme and landscape pop-ups: schemes still locked by the story stay out of the choosers
// but not out of delete and edit; own schemes sort before stock ones and sixteen of them stop
// offering a new one; each landscape table lists the levels of its type with the headers, random
// themes, locked levels and no-preference row its network and match flags call for; missing
// lists and sources are reported and never crash.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_LevelDetails.h"
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/data/frontend/ZNFE_UnlockableItem.h"
#include "code/brantle/data/setup/SchemeData.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/frontend/TablePopulationService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// These tests fill the data bank with locks, schemes or levels, have TablePopulationService
// populate a table by name, and read the rows back out of the list record it filled. The base
// fixture puts the locks and the unlockable directory in place and holds the list readers. The two
// fixtures derived from it add their own lists and records, so the base SetUp has to run first.
// Rows are compared as sorted text, and actions in their stored order. Several tables write to one
// list, so a row has to be looked up again after another Populate.
template <class Record> ZefPtr<Record> PopUpTablesRecord()
{
    return ZefPtr<Record>(static_cast<Record*>(Record::sClass.CreateInstance()));
}

// Copies the texts in list order, so a comparison with the result also checks the order in which a
// row's actions stand.
std::vector<std::string> PopUpTablesTexts(const MFieldArray<XString>& list)
{
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < list.GetCount(); ++i)
        texts.emplace_back(list[i].GetText());
    return texts;
}

// Unlockables are the data values of their names.
class PopUpTablesUnlockables : public ZNUnlockableDirectory
{
public:
    // Looks the name up as an ordinary data value, so a record's lock "Lock.Closed" leads to the
    // item that SetUp stored under that name.
    ZefResult FindUnlockable(const char* name, ZefPtr<XDataResource>* resource) override
    {
        return ZNGetDataResource(name, resource);
    }
};

// Used directly it has the locks but no lists or banks, which is the state the missing-list test
// needs.
class PopUpTablesTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        // No state is set here, so the item keeps the one it is created with. The tests count on
        // that state being a locked one.
        AddValue<XContainer*>("Lock.Closed", PopUpTablesRecord<ZNFE_UnlockableItem>().Get());
        ZefPtr<ZNFE_UnlockableItem> open = PopUpTablesRecord<ZNFE_UnlockableItem>();
        open->m_State = kUS_Unlocked;
        AddValue<XContainer*>("Lock.Open", open.Get());
        // Hands out the address of a fixture member, so the directory must be taken back before
        // the fixture is destroyed.
        ZNSetUnlockableDirectory(&m_Unlockables);
    }
    void TearDown() override
    {
        // Cleared while m_Unlockables still exists; otherwise the global directory would be left
        // pointing into a dead fixture when the next test starts.
        ZNSetUnlockableDirectory(nullptr);
        FlowTest::TearDown();
    }
    // Stores an empty list for Populate to fill. Populate does not make the list itself: without
    // this record it reports an error.
    void AddList(const char* name) { AddValue<XContainer*>(name, PopUpTablesRecord<ZNFE_ListBoxContents>().Get()); }
    // The cast is unchecked, so the name must belong to a record stored with AddList. A failed
    // lookup is noted as a test failure but does not stop the test.
    const ZNFE_ListBoxContents* List(const char* name)
    {
        XContainer* record = nullptr;
        EXPECT_EQ(ZNGetDataContainer(name, &record), S_OK);
        return static_cast<const ZNFE_ListBoxContents*>(record);
    }
    // Gives the text of the first string column, passing over null cells and cells of other
    // classes. A row without text gives an empty string.
    static std::string FirstText(const ZNFE_ListBoxRows* row)
    {
        for (uint32_t c = 0; c < row->m_Columns.GetCount(); ++c)
            if (row->m_Columns[c] != nullptr &&
                row->m_Columns[c]->GetClass()->IsDerivedFrom(&ZNFE_StringColumns::sClass))
                return static_cast<const ZNFE_StringColumns*>(row->m_Columns[c])->m_Text.GetText();
        return {};
    }
    // The tested rows carry their text in the middle of three columns. Another column count gives
    // null, so the colour checks also rely on that layout.
    static const ZNFE_StringColumns* TextCell(const ZNFE_ListBoxRows* row)
    {
        return row->m_Columns.GetCount() == 3 ? static_cast<const ZNFE_StringColumns*>(row->m_Columns[1]) : nullptr;
    }
    // Each row as "sort|text", in the order the list control sorts them.
    std::vector<std::string> SortedRows(const char* name)
    {
        std::vector<std::string> rows;
        const ZNFE_ListBoxContents* list = List(name);
        for (uint32_t r = 0; r < list->m_Rows.GetCount(); ++r)
            rows.push_back(std::string(list->m_Rows[r]->m_Sort.GetText()) + "|" + FirstText(list->m_Rows[r]));
        // Plain byte order: digits come before '>' and '>' before letters. So
        // "3>FE.Scheme.NoText<" sorts ahead of "3Standard", and a row with no digit, such as
        // ">Lvl.NoName<", lands after "7Secret".
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // Finds a row by its shown text and returns the first match. With no match it records a
    // failure and returns null, and the test runs on, so tests that keep the pointer check it
    // first.
    const ZNFE_ListBoxRows* RowOf(const char* list, const std::string& text)
    {
        const ZNFE_ListBoxContents* contents = List(list);
        for (uint32_t r = 0; r < contents->m_Rows.GetCount(); ++r)
            if (FirstText(contents->m_Rows[r]) == text)
                return contents->m_Rows[r];
        ADD_FAILURE() << "no row " << text << " in " << list;
        return nullptr;
    }

    // The global directory points at this object between SetUp and TearDown.
    PopUpTablesUnlockables m_Unlockables;
    // Called directly through Populate; it is not added to the task list.
    TablePopulationService m_Service;
};

class SchemeTablesTest : public PopUpTablesTest
{
protected:
    // Makes the lists but no scheme banks. Bank() creates those on demand, which lets one test run
    // with none and then with one.
    void SetUp() override
    {
        PopUpTablesTest::SetUp();
        for (const char* name :
             {"ZNFEP.SelectSchemeList", "ZNFEP.DeleteSchemeList", "ZNFEP.EditSchemeList", "ZNNET.List.Scheme"})
            AddList(name);
        // Only this stock scheme gets a text. FE.Scheme.NoText has none, so its row shows the name
        // in brackets, as ">FE.Scheme.NoText<".
        AddValue("FE.Scheme.Standard", "Standard");
    }
    // Returns the stored bank and creates an empty one the first time a name is asked for. The
    // second lookup makes sure the caller changes the record held by the data bank.
    SchemeColective* Bank(const char* name)
    {
        XContainer* record = nullptr;
        if (ZNGetDataContainer(name, &record) != S_OK)
            AddValue<XContainer*>(name, PopUpTablesRecord<SchemeColective>().Get());
        EXPECT_EQ(ZNGetDataContainer(name, &record), S_OK);
        return static_cast<SchemeColective*>(record);
    }
    // An empty lock name means the scheme is not locked. The bank is created if this is its first
    // scheme.
    void AddScheme(const char* bank, const std::string& name, bool permanent, const char* lock = "")
    {
        ZefPtr<SchemeData> scheme = PopUpTablesRecord<SchemeData>();
        scheme->m_Name = XString(name.c_str());
        scheme->m_Permanent = permanent;
        scheme->m_Lock = XString(lock);
        // ASSERT_TRUE leaves only this helper; the test that called it carries on after a failed
        // append.
        ASSERT_TRUE(ZefSucceeded(Bank(bank)->m_Schemes.Append(scheme.Get())));
    }
    // One scheme for each case: an own scheme with an open lock, an own one with a closed lock,
    // and stock ones with a text, without a text and locked. The choosers should show Mine,
    // Standard and NoText; delete and edit should show Mine and Hidden Own.
    void AddStandardSchemes()
    {
        AddScheme("DATA.Schemes", "Mine", false, "Lock.Open");
        AddScheme("DATA.Schemes", "Hidden Own", false, "Lock.Closed");
        AddScheme("DATA.LockedSchemes", "FE.Scheme.Standard", true);
        AddScheme("DATA.LockedSchemes", "FE.Scheme.NoText", true);
        AddScheme("DATA.LockedSchemes", "FE.Scheme.Hidden", true, "Lock.Closed");
    }
};

// Runs the tables one after another against the same schemes. Schemes and CopySchemes share a
// list, so the second also proves that the rows of the first, such as "9Create", are cleared away.
TEST_F(SchemeTablesTest, EachTableListsItsSchemesWithTheirSortKeysAndActions)
{
    AddStandardSchemes();
    // A sort key is a digit followed by the shown text: 2 for an own scheme, 3 for a stock one and
    // 9 for the create row, which therefore comes last.
    const std::vector<std::string> chooser{"2Mine|Mine", "3>FE.Scheme.NoText<|>FE.Scheme.NoText<", "3Standard|Standard",
                                           "9Create|FETXT.CreateScheme"};
    // Delete and edit leave out the stock schemes but keep the locked own one. All keys start with
    // 3 here, so the order is by name alone.
    const std::vector<std::string> own{"3Hidden Own|Hidden Own", "3Mine|Mine"};
    struct SchemeCase
    {
        const char* Table;
        const char* List;
        std::vector<std::string> Rows;
        std::string Row;
        // The expected actions of the row named by Row, in the order they are sent.
        std::vector<std::string> Actions;
    };
    const SchemeCase cases[] = {
        {"Schemes",
         "ZNFEP.SelectSchemeList",
         chooser,
         "Standard",
         {"FE.LoadScheme$FE.Scheme.Standard", "FE.PopulateTable$ZNCreateAGame", "ZNMsg.KillPopUp"}},
        {"CopySchemes",
         "ZNFEP.SelectSchemeList",
         {"0Blank|FETXT.ACleanScheme", "2Mine|Mine", "3>FE.Scheme.NoText<|>FE.Scheme.NoText<", "3Standard|Standard"},
         "Mine",
         {"ZNMsg.KillPopUpNamed$ZNFEP.NewSchemeCopy", "ZNMsg.Scheme^CreateNew^Mine"}},
        {"DeleteSchemes",
         "ZNFEP.DeleteSchemeList",
         own,
         "Hidden Own",
         {"ZNMsg.Scheme^Delete^Hidden Own", "ZNMsg.CreatePopUp$ZNFEP.ConfirmDeleteSettings"}},
        {"EditSchemes",
         "ZNFEP.EditSchemeList",
         own,
         "Mine",
         {"FE.LoadScheme$Mine", "ZNMsg.KillPopUpNamed$ZNFEP.EditScheme", "FE.ChangeMenu$ZNFE.SchemeBuilderBase"}},
    };
    for (const SchemeCase& c : cases) {
        // Made anew for each table so its count starts at zero. The scheme without a text is among
        // the rows, so this also shows that a stock scheme lacking a text is not reported as an
        // error.
        ErrorReportCapture capture;
        ASSERT_TRUE(m_Service.Populate(c.Table));
        ASSERT_TRUE(m_Service.Populate(c.Table)); // twice: the same rows, not twice as many
        EXPECT_EQ(capture.Count(), 0) << capture.Text();
        EXPECT_EQ(SortedRows(c.List), c.Rows) << c.Table;
        const ZNFE_ListBoxRows* row = RowOf(c.List, c.Row);
        ASSERT_NE(row, nullptr);
        // The actions carry the scheme's own name and not the shown text: the row "Standard" loads
        // FE.Scheme.Standard.
        EXPECT_EQ(PopUpTablesTexts(row->m_Messages_Selected), c.Actions) << c.Table;
    }
    // Own schemes are green, stock ones brown; the create row asks for a new scheme.
    ASSERT_TRUE(m_Service.Populate("Schemes"));
    // CopySchemes was the last to fill this list and has no create row, which is why Schemes is
    // populated once more before these checks.
    EXPECT_EQ(TextCell(RowOf("ZNFEP.SelectSchemeList", "Mine"))->m_ColourFRONT_Normal, kGC_PopUp_Green);
    EXPECT_EQ(TextCell(RowOf("ZNFEP.SelectSchemeList", "Standard"))->m_ColourFRONT_Normal, kGC_PopUp_Brown);
    EXPECT_EQ(TextCell(RowOf("ZNFEP.SelectSchemeList", "FETXT.CreateScheme"))->m_ColourFRONT_Normal, kGC_PopUp_Blue);
    // The last field of the scheme message is empty because there is nothing to copy. The copy
    // table sends the same message with a name, as in "ZNMsg.Scheme^CreateNew^Mine".
    EXPECT_EQ(PopUpTablesTexts(RowOf("ZNFEP.SelectSchemeList", "FETXT.CreateScheme")->m_Messages_Selected),
              (std::vector<std::string>{"ZNMsg.KillPopUpNamed$ZNFEP.SelectScheme", "ZNMsg.Scheme^CreateNew^"}));
    EXPECT_EQ(TextCell(RowOf("ZNFEP.SelectSchemeList", "Mine"))->m_ColourFRONT_Highlight, kGC_Solid_White);
}

// Three table names lead to one list, ZNNET.List.Scheme; the two aliases have no list record of
// their own in SetUp.
TEST_F(SchemeTablesTest, TheNetworkTableIsTheSameUnderEachOfItsNames)
{
    AddStandardSchemes();
    ASSERT_TRUE(m_Service.Populate("ZNNET.List.Scheme"));
    const std::vector<std::string> rows = SortedRows("ZNNET.List.Scheme");
    EXPECT_EQ(rows, (std::vector<std::string>{"2Mine|Mine", "3>FE.Scheme.NoText<|>FE.Scheme.NoText<",
                                              "3Standard|Standard", "9Create|FETXT.CreateScheme"}));
    // Besides loading the scheme, the network row stores two values: the shown text under Display
    // and the scheme's own name under Value. "Standard" and "FE.Scheme.Standard" must not be
    // swapped. Closing the pop-up comes last.
    EXPECT_EQ(
        PopUpTablesTexts(RowOf("ZNNET.List.Scheme", "Standard")->m_Messages_Selected),
        (std::vector<std::string>{"FE.LoadScheme$FE.Scheme.Standard", "FE.PopulateTable$ZNCreateAGame",
                                  "ZNMsg.SetDataResource^ZNNET.Display.Scheme^Standard",
                                  "ZNMsg.SetDataResource^ZNNET.Value.Scheme^FE.Scheme.Standard", "ZNMsg.KillPopUp"}));
    // Two actions more than the create row has in the Schemes table.
    EXPECT_EQ(RowOf("ZNNET.List.Scheme", "FETXT.CreateScheme")->m_Messages_Selected.GetCount(), 4u);
    for (const char* alias : {"ZNNET.List.Host.Scheme", "ZNNET.List.Opti.Scheme"}) {
        ASSERT_TRUE(m_Service.Populate(alias));
        // Each alias must leave the shared list with the same rows that the first name gave it.
        EXPECT_EQ(SortedRows("ZNNET.List.Scheme"), rows) << alias;
    }
}

// The limit counts what the own bank holds, not what the chooser shows: with fifteen open and one
// locked scheme only fifteen rows appear, yet no new scheme is offered.
TEST_F(SchemeTablesTest, SixteenOwnSchemesLockedOrNotOfferNoNewOne)
{
    struct LimitCase
    {
        uint32_t Unlocked, Locked;
        bool Create;
    };
    // The cases sit on both sides of the limit. Twenty open schemes are past it and must still all
    // be listed; with none at all, the create row stands alone.
    const LimitCase cases[] = {{15, 0, true}, {16, 0, false}, {15, 1, false}, {0, 0, true}, {20, 0, false}};
    for (const LimitCase& c : cases) {
        (void)Bank("DATA.LockedSchemes");
        // The stock bank is left empty, so the rows counted below come from own schemes and the
        // create row.
        SchemeColective* bank = Bank("DATA.Schemes");
        // The data bank lives through the whole test, so schemes from the previous case have to go
        // before this one is filled.
        if (bank->m_Schemes.GetCount() > 0)
            ASSERT_TRUE(ZefSucceeded(bank->m_Schemes.Remove(0, bank->m_Schemes.GetCount())));
        for (uint32_t i = 0; i < c.Unlocked + c.Locked; ++i)
            AddScheme("DATA.Schemes", "Own" + std::to_string(i), false, i < c.Unlocked ? "" : "Lock.Closed");
        for (const char* table : {"Schemes", "ZNNET.List.Scheme"}) {
            ASSERT_TRUE(m_Service.Populate(table));
            // Compares the text and not the pointer. Schemes is the table whose list has another
            // name; the network table and its list share one.
            const char* list = std::string(table) == "Schemes" ? "ZNFEP.SelectSchemeList" : "ZNNET.List.Scheme";
            const std::vector<std::string> rows = SortedRows(list);
            // Locked schemes take no row. For {15, 0} this expects 16 rows, the last for creating;
            // for {15, 1} it expects 15.
            EXPECT_EQ(rows.size(), c.Unlocked + (c.Create ? 1u : 0u)) << table << " " << c.Unlocked;
            // Key 9 sorts after the 2 of own schemes, so the create row can only be the last. The
            // empty test keeps back() off a vector without rows.
            EXPECT_EQ(!rows.empty() && rows.back() == "9Create|FETXT.CreateScheme", c.Create)
                << table << " " << c.Unlocked;
        }
    }
}

// The order of the blocks matters: the first needs both banks absent, and the AddScheme between
// them creates the stock bank alone.
TEST_F(SchemeTablesTest, MissingBanksAndListsAreReported)
{
    // No banks: each is reported, and with no own schemes the create row is still offered.
    {
        ErrorReportCapture capture;
        ASSERT_TRUE(m_Service.Populate("Schemes"));
        // One report for each absent bank, and Populate still returns true because it knew the
        // table and found its list.
        EXPECT_EQ(capture.Count(), 2);
        EXPECT_NE(capture.Text().find("Failed to create data resource : DATA.Schemes\n"), std::string::npos);
        EXPECT_NE(capture.Text().find("Failed to create data resource : DATA.LockedSchemes\n"), std::string::npos);
        EXPECT_EQ(SortedRows("ZNFEP.SelectSchemeList"), (std::vector<std::string>{"9Create|FETXT.CreateScheme"}));
    }
    // One bank: the other is still listed.
    AddScheme("DATA.LockedSchemes", "FE.Scheme.Standard", true);
    {
        // This capture spans two Populate calls, so its count adds up: one report for the absent
        // own bank from CopySchemes, then a second from EditSchemes.
        ErrorReportCapture capture;
        ASSERT_TRUE(m_Service.Populate("CopySchemes"));
        EXPECT_EQ(capture.Count(), 1) << capture.Text();
        EXPECT_EQ(SortedRows("ZNFEP.SelectSchemeList"),
                  (std::vector<std::string>{"0Blank|FETXT.ACleanScheme", "3Standard|Standard"}));
        ASSERT_TRUE(m_Service.Populate("EditSchemes"));
        EXPECT_EQ(capture.Count(), 2) << capture.Text();
        // The stock bank holds Standard by now, but editing lists own schemes only, so the table
        // stays empty.
        EXPECT_TRUE(SortedRows("ZNFEP.EditSchemeList").empty());
    }
}

class LandscapeTablesTest : public PopUpTablesTest
{
protected:
    // One list serves all the landscape tables. The levels differ in type, theme, preview, lock
    // and text, so that each rule for leaving a level in or out has one that shows it.
    void SetUp() override
    {
        PopUpTablesTest::SetUp();
        AddList("ZNFEP.SelectLandscapeList");
        // The two levels with a theme differ in preview. Both are listed by ZNLandscapesMulti, but
        // ZNLandscapesNet takes only the one with an image.
        AddLevel("Lvl.RandomImage", kLT_Multiplayer, kTT_Ababian, kPT_ImagePreview, "LT.Jungle", "Jungle");
        AddLevel("Lvl.RandomMade", kLT_Multiplayer, kTT_Wildwest, kPT_GeneratePreview, "LT.West", "West");
        // A preselected theme marks a ready-made level, sorted with key 7 below the prebuilt
        // header.
        AddLevel("Lvl.Castle", kLT_Multiplayer, kTT_PreSelectedTheme, kPT_ImagePreview, "LT.Castle", "Castle");
        // Locked, so it is left out of ZNLandscapesMulti but still listed by the match table and
        // ZNLandscapesNet.
        AddLevel("Lvl.Secret", kLT_Multiplayer, kTT_PreSelectedTheme, kPT_ImagePreview, "LT.Secret", "Secret",
                 "Lock.Closed");
        AddLevel("Lvl.Opened", kLT_Multiplayer, kTT_PreSelectedTheme, kPT_ImagePreview, "LT.Opened", "Opened",
                 "Lock.Open");
        // Has neither a text name nor a text, so its row falls back to the level's own name in
        // brackets.
        AddLevel("Lvl.NoName", kLT_Multiplayer, kTT_PreSelectedTheme, kPT_ImagePreview, "", nullptr);
        AddLevel("Lvl.Boom", kLT_MultiplayerDestruction, kTT_PreSelectedTheme, kPT_ImagePreview, "LT.Boom", "Boom");
        AddLevel("Lvl.Camel", kLT_MultiplayerSurvivor, kTT_Camelot, kPT_ImagePreview, "LT.Camel", "Camel");
        // Names a text that is never stored, so the row shows that text name in brackets,
        // ">LT.Missing<", and not the level's name.
        AddLevel("Lvl.Untexted", kLT_MultiplayerFort, kTT_PreSelectedTheme, kPT_ImagePreview, "LT.Missing", nullptr);
        // Belongs to none of the tested types, so it must not appear in any table.
        AddLevel("Lvl.Story", kLT_Story, kTT_PreSelectedTheme, kPT_ImagePreview, "LT.Story", "Story");
    }
    // Stores the level under its name and, when text is not null, the text under textName. A null
    // text is how a test gets a level whose text cannot be found.
    void AddLevel(const char* name, ZNFE_LevelTypeEnum type, ZNFE_LevelThemeTypeEnum theme,
                  ZNFE_LevelPreviewEnum preview, const char* textName, const char* text, const char* lock = "")
    {
        ZefPtr<ZNFE_LevelDetails> level = PopUpTablesRecord<ZNFE_LevelDetails>();
        level->m_Level_Type = type;
        level->m_Theme_Type = theme;
        level->m_Preview_Type = preview;
        level->m_Frontend_Name = XString(textName);
        // Derived from the level's name, for example "Lvl.Castle.Image"; the highlight action is
        // checked against it.
        level->m_Frontend_Image = XString((std::string(name) + ".Image").c_str());
        level->m_Lock = XString(lock);
        AddValue<XContainer*>(name, level.Get());
        if (text != nullptr)
            AddValue(textName, text);
    }
};

// Compares the full row set of every table, so a header or level that should have stayed out fails
// the test just as a lost one does.
TEST_F(LandscapeTablesTest, EachTableListsItsTypeWithItsHeadersAndFlags)
{
    const std::string none = "0|FETXT.DontCare";
    // Without a text the row has no digit in its key, which is then the bracketed name itself. It
    // sorts after the keys that start with 7.
    const std::string unnamed = ">Lvl.NoName<|>Lvl.NoName<";
    struct LandscapeCase
    {
        const char* Table;
        std::vector<std::string> Rows;
    };
    // Plain tables have their random or theme header. The network ones drop it, and the match ones
    // add the no-preference row. Headers do not depend on levels: ZNLandscapesSurvivorNet has just
    // the prebuilt header, and the statue tables stay without a level because none of that type
    // was added.
    const LandscapeCase cases[] = {
        {"ZNLandscapesMulti",
         {"1|FETXT.Random2", "4Jungle|Jungle", "4West|West", "5|FETXT.Prebuilt", "7Castle|Castle", "7Opened|Opened",
          unnamed}},
        {"ZNLandscapesMultiNet", {"5|FETXT.Prebuilt", "7Castle|Castle", "7Opened|Opened", unnamed}},
        {"ZNLandscapesMultiMatch",
         {none, "5|FETXT.Prebuilt", "7Castle|Castle", "7Opened|Opened", "7Secret|Secret", unnamed}},
        {"ZNLandscapesNet",
         {none, "4Jungle|Jungle", "5|FETXT.Prebuilt", "7Castle|Castle", "7Opened|Opened", "7Secret|Secret", unnamed}},
        {"ZNLandscapesSurvivor", {"1|FETXT.Random2", "4Camel|Camel", "5|FETXT.Prebuilt"}},
        {"ZNLandscapesSurvivorNet", {"5|FETXT.Prebuilt"}},
        {"ZNLandscapesSurvivorMatch", {none, "5|FETXT.Prebuilt"}},
        {"ZNLandscapesDestruction", {"1|FETXT.Themes", "7Boom|Boom"}},
        {"ZNLandscapesDestructionMatch", {none, "1|FETXT.Themes", "7Boom|Boom"}},
        {"ZNLandscapesStatue", {"1|FETXT.Themes"}},
        {"ZNLandscapesStatueMatch", {none, "1|FETXT.Themes"}},
        {"ZNLandscapesFort", {"1|FETXT.Themes", ">LT.Missing<|>LT.Missing<"}},
        {"ZNLandscapesFortMatch", {none, "1|FETXT.Themes", ">LT.Missing<|>LT.Missing<"}},
    };
    for (const LandscapeCase& c : cases) {
        ErrorReportCapture capture;
        ASSERT_TRUE(m_Service.Populate(c.Table));
        // A second run must replace the rows. All the cases share one list, so rows left over from
        // the previous table would show up here too.
        ASSERT_TRUE(m_Service.Populate(c.Table));
        EXPECT_EQ(capture.Count(), 0) << capture.Text();
        EXPECT_EQ(SortedRows("ZNFEP.SelectLandscapeList"), c.Rows) << c.Table;
    }
}

// Follows what a row does when it is highlighted or selected. A level with an image is chosen at
// once, while a generated one first opens a pop-up to make it.
TEST_F(LandscapeTablesTest, RowsChooseTheirLevelOrMakeARandomOneFirst)
{
    const char* list = "ZNFEP.SelectLandscapeList";
    ASSERT_TRUE(m_Service.Populate("ZNLandscapesMulti"));
    const ZNFE_ListBoxRows* castle = RowOf(list, "Castle");
    ASSERT_NE(castle, nullptr);
    // The index holds the level's own name, although the row shows its text.
    EXPECT_STREQ(castle->m_Index.GetText(), "Lvl.Castle");
    // Selecting stores the level, the last played one and the shown name, clears the theme with an
    // empty last field and copies the seed. The pop-up closes last.
    EXPECT_EQ(PopUpTablesTexts(castle->m_Messages_Selected),
              (std::vector<std::string>{"ZNMsg.SetDataResource^ZND.Level.Current^Lvl.Castle",
                                        "ZNMsg.SetDataResource^ZND.Level.LastPlayed^Lvl.Castle",
                                        "ZNMsg.SetDataResource^ZND.Level.PrettyName^Castle",
                                        "ZNMsg.SetDataResource^ZND.Level.Theme^",
                                        "ZNMsg.CopyUint^ZND.CopySeed^ZND.Level.Seed", "ZNMsg.KillPopUp"}));
    EXPECT_EQ(PopUpTablesTexts(castle->m_Messages_Highlighted),
              (std::vector<std::string>{"ZNMsg.SetDataResource^ZND.Level.Copy^Lvl.Castle.Image"}));
    EXPECT_EQ(TextCell(castle)->m_ColourFRONT_Normal, kGC_PopUp_Brown);
    EXPECT_EQ(castle->m_Border_Highlight, kMT_TextCharcoalBorder);
    EXPECT_EQ(TextCell(RowOf(list, "Jungle"))->m_ColourFRONT_Normal, kGC_PopUp_LightBrown);
    EXPECT_EQ(RowOf(list, "Jungle")->m_Messages_Selected.GetCount(), 6u); // an image preview: chosen at once
    // The preview is still to be generated, so ZND.Level.Current is left alone and the pop-up is
    // not closed. The row passes on the level's name and opens ZNFEP.NewRandomLevel on top.
    EXPECT_EQ(PopUpTablesTexts(RowOf(list, "West")->m_Messages_Selected),
              (std::vector<std::string>{"ZNMsg.SetDataResource^ZND.Level.PrettyName^West",
                                        "ZNMsg.SetDataResource^ZND.MissionImage^Lvl.RandomMade",
                                        "ZNMsg.CreatePopUp$ZNFEP.NewRandomLevel"}));
    // A level without a text is red in both colours, so it stands out whether or not it is
    // highlighted.
    const ZNFE_ListBoxRows* unnamed = RowOf(list, ">Lvl.NoName<");
    EXPECT_EQ(TextCell(unnamed)->m_ColourFRONT_Normal, kGC_ERROR_RED);
    EXPECT_EQ(TextCell(unnamed)->m_ColourFRONT_Highlight, kGC_ERROR_RED);
    // Headers are decorative and have no highlight border, unlike the level rows.
    const ZNFE_ListBoxRows* header = RowOf(list, "FETXT.Random2");
    EXPECT_TRUE(header->m_Decorative);
    EXPECT_EQ(header->m_Border_Highlight, kMT_NoBorder);
    EXPECT_EQ(TextCell(header)->m_TextAnim, kTA_MediumWobble);

    // Each game type remembers its own last level.
    struct LastPlayedCase
    {
        const char* Table;
        const char* Row;
        const char* Action;
    };
    // The game type picks the value that is written, with the suffix Dest, Surv or Fort.
    // ZNLandscapesNet writes to the plain value, as ZNLandscapesMulti does. The statue tables have
    // no level to check.
    const LastPlayedCase cases[] = {
        {"ZNLandscapesDestruction", "Boom", "ZNMsg.SetDataResource^ZND.Level.LastPlayed.Dest^Lvl.Boom"},
        {"ZNLandscapesSurvivor", "Camel", "ZNMsg.SetDataResource^ZND.Level.LastPlayed.Surv^Lvl.Camel"},
        {"ZNLandscapesFort", ">LT.Missing<", "ZNMsg.SetDataResource^ZND.Level.LastPlayed.Fort^Lvl.Untexted"},
        {"ZNLandscapesNet", "Castle", "ZNMsg.SetDataResource^ZND.Level.LastPlayed^Lvl.Castle"},
    };
    for (const LastPlayedCase& c : cases) {
        ASSERT_TRUE(m_Service.Populate(c.Table));
        const ZNFE_ListBoxRows* row = RowOf(list, c.Row);
        ASSERT_NE(row, nullptr);
        // Guards the index below: the last played level is the second action.
        ASSERT_GE(row->m_Messages_Selected.GetCount(), 2u);
        EXPECT_STREQ(row->m_Messages_Selected[1].GetText(), c.Action) << c.Table;
    }

    // The no-preference row clears the choice.
    ASSERT_TRUE(m_Service.Populate("ZNLandscapesMultiMatch"));
    const ZNFE_ListBoxRows* none = RowOf(list, "FETXT.DontCare");
    ASSERT_NE(none, nullptr);
    // Empty last fields wipe the current level and its shown name. The last played level is not
    // written, so having no preference does not forget it.
    EXPECT_EQ(PopUpTablesTexts(none->m_Messages_Selected),
              (std::vector<std::string>{"ZNMsg.SetDataResource^ZND.Level.Current^",
                                        "ZNMsg.SetDataResource^ZND.Level.PrettyName^", "ZNMsg.KillPopUp"}));
    // Highlighting this row also clears the value that a level row fills with its image.
    EXPECT_EQ(PopUpTablesTexts(none->m_Messages_Highlighted),
              (std::vector<std::string>{"ZNMsg.SetDataResource^ZND.Level.Copy^"}));
}

// The lists are looked up before the banks: no banks exist here either, yet Schemes gives one
// report, not three.
TEST_F(PopUpTablesTest, AMissingListIsReportedOnceAndNothingElseHappens)
{
    for (const char* table :
         {"ZNLandscapesMulti", "ZNLandscapesNet", "Schemes", "DeleteSchemes", "ZNNET.List.Scheme"}) {
        ErrorReportCapture capture;
        // True means the table name was known, even though nothing could be filled.
        ASSERT_TRUE(m_Service.Populate(table));
        EXPECT_EQ(capture.Count(), 1) << table << ": " << capture.Text();
        EXPECT_NE(capture.Text().find("Failed to load data resource : "), std::string::npos) << table;
    }
    ErrorReportCapture capture;
    // Table names are matched with their case, so the lower-case spelling is unknown, returns
    // false and is reported by name.
    EXPECT_FALSE(m_Service.Populate("znlandscapesmulti"));
    EXPECT_NE(capture.Text().find("Unrecognised table requested for population: znlandscapesmulti"), std::string::npos);
}

} // namespace

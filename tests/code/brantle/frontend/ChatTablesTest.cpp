// The chat console's tables: the names list offers a whisper to every other connected player in
// their team's colour, the history shows a scope-4 line as one cell and others as sender and text,
// text from other machines stays clipped and free of control bytes, the lobby's team pop-up offers
// only human teams not yet in the game, and the password shows as yes or no.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/data/player/ChatMessagesContainer.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/setup/StoredTeamData.h"
#include "code/brantle/flow/teams/TeamControlService.h"
#include "code/brantle/frontend/TablePopulationService.h"
#include "code/brantle/net/lobby/GameBrowser.h"
#include "code/brantle/net/records/Player.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// CreateInstance hands back an untyped instance that is cast without a check, so Record must be
// the class whose own sClass is used. The result goes straight into a ZefPtr, which holds a
// reference for as long as the caller keeps it.
template <class Record> ZefPtr<Record> ChatTablesRecord()
{
    return ZefPtr<Record>(static_cast<Record*>(Record::sClass.CreateInstance()));
}

// Copies a row's message list into plain strings, so that a test can compare the whole list, order
// included, in one EXPECT_EQ and see both lists printed when they differ.
std::vector<std::string> ChatTablesTexts(const MFieldArray<XString>& list)
{
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < list.GetCount(); ++i)
        texts.emplace_back(list[i].GetText());
    return texts;
}

// A browser that knows one player who left.
class LeftPlayerBrowser : public GameBrowser
{
public:
    // The match and round events play no part in these tables, so their overrides are empty; the
    // answer about disconnected players is what the names list needs.
    void OnMatchWon(int32_t) override {}
    void OnRoundWon(int32_t) override {}
    void OnRoundDrawn() override {}
    void OnGameQuit() override {}
    // Wrapping the nick in std::string compares the characters rather than the pointers. It also
    // means the nick passed in must not be null.
    bool IsDisconnectedPlayer(const char* nick) override { return std::string(nick) == "Gone"; }
};

// Puts the records that TablePopulationService works on into the data store under the names it
// looks up. A test then changes those records, calls Populate with a table's name and reads the
// rows back from the matching list. Test and service meet through the store, so a name spelt
// differently on one side breaks the test.
class ChatTablesTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        // Populate fills lists that are already there, so the three target lists are stored before
        // a test runs. The source records, such as Chat.Messages and DATA.TeamBarracks, are left
        // for the tests to add, which lets one test run without them.
        for (const char* name : {"ZNNETP.ChatNames", "ZNNET.ChatHistory", "ZNNETP.SelectTeamList"})
            AddValue<XContainer*>(name, ChatTablesRecord<ZNFE_ListBoxContents>().Get());
        // This is the nick the names list treats as the player's own, which is why the row for
        // "Me" is expected to be decorative.
        AddValue("GS.Login.Nick", "Me");
        m_Players = ChatTablesRecord<PlayerList>();
        AddValue<XContainer*>("GS.PlayerList", m_Players.Get());
        m_Init = ChatTablesRecord<GameInitData>();
        AddValue<XContainer*>("GM.GameInitData", m_Init.Get());
    }
    // Fetches the stored record by name, so a test changes and reads the same object the service
    // finds, rather than relying on the pointer it passed to AddValue. The cast is unchecked:
    // Record must match what was stored under that name. A failed lookup is recorded as a test
    // failure, but the function still returns.
    template <class Record> Record* Value(const char* name)
    {
        XContainer* record = nullptr;
        EXPECT_EQ(ZNGetDataContainer(name, &record), S_OK);
        return static_cast<Record*>(record);
    }
    void AddPlayer(const std::string& nick)
    {
        ZefPtr<Player> player = ChatTablesRecord<Player>();
        player->m_Nick = XString(nick.c_str());
        // A failed ASSERT in a helper leaves the helper, not the test that called it, so the
        // test's later lines still run.
        ASSERT_TRUE(ZefSucceeded(Value<PlayerList>("GS.PlayerList")->m_Players.Append(player.Get())));
    }
    // Reads the column as a text column without checking its kind. The index must be in range, so
    // a test that is not sure of the column count asserts it first.
    const ZNFE_StringColumns* Cell(const ZNFE_ListBoxRows* row, uint32_t column)
    {
        return static_cast<const ZNFE_StringColumns*>(row->m_Columns[column]);
    }

    ZefPtr<PlayerList> m_Players;
    ZefPtr<GameInitData> m_Init;
    TablePopulationService m_Service;
};

TEST_F(ChatTablesTest, TheNamesListOffersAWhisperOnlyToOtherConnectedPlayers)
{
    GameInitData* init = Value<GameInitData>("GM.GameInitData");
    // The team count has to be 2 for the second slot, Ann's, to be in play.
    init->m_NumberOfTeams = 2;
    init->m_T2_Player = XString("Ann");
    // The team index counts from 0 while the field names count from 1, so index 1 is the T2 slot.
    // Group 1 is what gives Ann kGC_Team_Blue in the expected rows; the history test uses group 0
    // and gets red.
    init->SetTeamAlliedGroup(1, 1);
    // The browser is not passed to the service; it has to be alive while Populate runs for "Gone"
    // to be recognised as a player who left.
    LeftPlayerBrowser browser;
    for (const char* nick : {"Me", "Ann", "Bob", "Gone", ""})
        AddPlayer(nick);
    ASSERT_TRUE(m_Service.Populate("ChatPlayers"));
    ASSERT_TRUE(m_Service.Populate("ChatPlayers")); // rebuilt, not doubled

    struct Expected
    {
        const char* Nick;
        ZNFE_GradientColours Colour;
        bool Decorative;
    };
    // The rows follow the order in which the players were added. Ann gets her team's colour, Bob
    // has no team and gets the header orange, and Gone is greyed out.
    const Expected kRows[] = {
        {"Me", kGC_Header_Orange, true},   {"Ann", kGC_Team_Blue, false}, {"Bob", kGC_Header_Orange, false},
        {"Gone", kGC_Disabled_Grey, true}, {"", kGC_Solid_White, true},
    };
    const auto* list = Value<ZNFE_ListBoxContents>("ZNNETP.ChatNames");
    // An ASSERT, because the loop below indexes the list by the expected count and must not run
    // past a shorter one.
    ASSERT_EQ(list->m_Rows.GetCount(), std::size(kRows));
    for (uint32_t r = 0; r < std::size(kRows); ++r) {
        SCOPED_TRACE(kRows[r].Nick);
        const ZNFE_ListBoxRows* row = list->m_Rows[r];
        EXPECT_STREQ(Cell(row, 0)->m_Text.GetText(), kRows[r].Nick);
        EXPECT_EQ(Cell(row, 0)->m_ColourFRONT_Normal, kRows[r].Colour);
        EXPECT_EQ(row->m_Decorative, kRows[r].Decorative);
        // A decorative row carries no messages, so choosing it does nothing. A row that offers a
        // whisper carries two.
        EXPECT_EQ(row->m_Messages_Selected.GetCount(), kRows[r].Decorative ? 0u : 2u);
        EXPECT_EQ(row->m_RowHeight, 20.0f);
    }
    // Row 2 is Bob. The first message puts "/prv Bob " into the outgoing chat text, with a
    // trailing space so that typing carries on after the nick, and the second moves the selection
    // to the edit box. The order is part of what is checked.
    EXPECT_EQ(
        ChatTablesTexts(list->m_Rows[2]->m_Messages_Selected),
        (std::vector<std::string>{"ZNMsg.SetDataResource^ZNNET.Chat.Out^/prv Bob ", "ZNMsg.SelectItem$Chat Edit"}));
}

TEST_F(ChatTablesTest, HostileNicksAreClippedAndOverlongOnesGetNoWhisper)
{
    // Far longer than the 32 characters the list shows. The row is kept with its clipped text but
    // gets no whisper, since the clipped nick is no longer the player's real one.
    const std::string longNick(5000, 'x');
    AddPlayer(longNick);
    // Carriage return, line feed and the escape byte are three control bytes in a row, hence the
    // three blanks in the expected text. The printable "[2J^$x" after them is shown unchanged.
    AddPlayer("Evil\r\n\x1b[2J^$x");
    ASSERT_TRUE(m_Service.Populate("ChatPlayers"));
    const auto* list = Value<ZNFE_ListBoxContents>("ZNNETP.ChatNames");
    ASSERT_EQ(list->m_Rows.GetCount(), 2u);
    EXPECT_EQ(std::string(Cell(list->m_Rows[0], 0)->m_Text.GetText()), std::string(32, 'x'));
    EXPECT_TRUE(list->m_Rows[0]->m_Decorative);
    EXPECT_EQ(list->m_Rows[0]->m_Messages_Selected.GetCount(), 0u);
    // Control bytes show as blanks and make the nick one that cannot be whispered to.
    EXPECT_STREQ(Cell(list->m_Rows[1], 0)->m_Text.GetText(), "Evil   [2J^$x");
    EXPECT_TRUE(list->m_Rows[1]->m_Decorative);
}

TEST_F(ChatTablesTest, TheHistoryShowsEachLineByItsScope)
{
    GameInitData* init = Value<GameInitData>("GM.GameInitData");
    init->m_NumberOfTeams = 1;
    init->m_T1_Player = XString("Ann");
    // Index 0 is the T1 slot, Ann's, and group 0 is what turns her sender cell red below.
    init->SetTeamAlliedGroup(0, 0);
    ZefPtr<ChatMessagesContainer> chat = ChatTablesRecord<ChatMessagesContainer>();
    // The arguments are sender, text, colour number and scope. The colour applies to the text; the
    // sender's cell gets its colour from the sender's team.
    ASSERT_EQ(chat->AppendLine(XString("Ann"), XString("hello"), kGC_TextBox_Yellow, 0), S_OK);
    ASSERT_EQ(chat->AppendLine(XString("Server"), XString("Bob joined"), kGC_PopUp_Green, 4), S_OK);
    ASSERT_EQ(chat->AppendLine(XString(""), XString("notice"), kGC_Solid_White, 0), S_OK);
    // AppendLine takes both the overlong text and the unknown colour number and still returns
    // S_OK, so neither makes the line disappear from the history.
    ASSERT_EQ(chat->AppendLine(XString("Bob"), XString(std::string(4000, 'z').c_str()), 9999, 0), S_OK);
    AddValue<XContainer*>("Chat.Messages", chat.Get());
    ASSERT_TRUE(m_Service.Populate("ChatMessages"));

    struct Expected
    {
        std::vector<std::string> Texts;
        std::vector<ZNFE_GradientColours> Colours;
    };
    // Scope 0 gives two cells, with a colon after the sender: "Ann:" and "hello". Scope 4 joins
    // both into one cell with a space and no colon, "Server Bob joined", in the line's own colour.
    // Bob has no team here, so his sender cell falls back to the header orange.
    const std::vector<Expected> kRows = {
        {{"Ann:", "hello"}, {kGC_Team_Red, kGC_TextBox_Yellow}},
        {{"Server Bob joined"}, {kGC_PopUp_Green}},
        {{"", "notice"}, {kGC_Solid_White, kGC_Solid_White}},
        // A colour number that names no colour shows white; the line is clipped.
        {{"Bob:", std::string(256, 'z')}, {kGC_Header_Orange, kGC_Solid_White}},
    };
    const auto* list = Value<ZNFE_ListBoxContents>("ZNNET.ChatHistory");
    ASSERT_EQ(list->m_Rows.GetCount(), kRows.size());
    for (uint32_t r = 0; r < kRows.size(); ++r) {
        SCOPED_TRACE(r);
        const ZNFE_ListBoxRows* row = list->m_Rows[r];
        EXPECT_TRUE(row->m_Decorative);
        EXPECT_EQ(row->m_RowHeight, 15.0f);
        ASSERT_EQ(row->m_Columns.GetCount(), kRows[r].Texts.size());
        for (uint32_t c = 0; c < kRows[r].Texts.size(); ++c) {
            // The expected side is a std::string, so this compares the text and not two pointers.
            EXPECT_EQ(Cell(row, c)->m_Text.GetText(), kRows[r].Texts[c]);
            EXPECT_EQ(Cell(row, c)->m_ColourFRONT_Normal, kRows[r].Colours[c]);
            EXPECT_EQ(Cell(row, c)->m_FontSize, 13.0f);
        }
    }
}

TEST_F(ChatTablesTest, MissingListsAndSourcesAreReportedAndLeaveNoRows)
{
    // Must exist before Populate is called, so that the reports made during the call are caught.
    ErrorReportCapture capture;
    // A missing source does not make Populate return false: the table is known, the report is made
    // once and the list is left with no rows.
    ASSERT_TRUE(m_Service.Populate("ChatMessages"));
    EXPECT_EQ(capture.Occurrences("Failed to create data resource : Chat.Messages"), 1) << capture.Text();
    EXPECT_EQ(Value<ZNFE_ListBoxContents>("ZNNET.ChatHistory")->m_Rows.GetCount(), 0u);
    ASSERT_TRUE(m_Service.Populate("ZNNETP.SelectTeam"));
    EXPECT_EQ(capture.Occurrences("Failed to create data resource : DATA.TeamBarracks"), 1) << capture.Text();
    EXPECT_EQ(Value<ZNFE_ListBoxContents>("ZNNETP.SelectTeamList")->m_Rows.GetCount(), 0u);
}

TEST_F(ChatTablesTest, TheTeamPopUpOffersHumanTeamsNotInTheGame)
{
    ZefPtr<TeamDataColective> barracks = ChatTablesRecord<TeamDataColective>();
    AddValue<XContainer*>("DATA.TeamBarracks", barracks.Get());
    auto* stored = Value<TeamDataColective>("DATA.TeamBarracks");
    // Skill 0 marks a human team. Robots, with skill 3, is the one that must be missing from both
    // lists below.
    for (const auto& [name, skill] :
         std::vector<std::pair<const char*, int32_t>>{{"Reds", 0}, {"Robots", 3}, {"Blues", 0}, {"Greens", 0}}) {
        ZefPtr<StoredTeamData> team = ChatTablesRecord<StoredTeamData>();
        team->m_TeamName = XString(name);
        team->m_Skill = skill;
        ASSERT_TRUE(ZefSucceeded(stored->m_Teams.Append(team.Get())));
    }
    GameInitData* init = Value<GameInitData>("GM.GameInitData");
    init->m_NumberOfTeams = 1;
    init->m_T1_Name = XString("Blues");
    // Without the team service every human team is offered; with it, those not in the game.
    ASSERT_TRUE(m_Service.Populate("ZNNETP.SelectTeam"));
    const auto* list = Value<ZNFE_ListBoxContents>("ZNNETP.SelectTeamList");
    EXPECT_EQ(list->m_Rows.GetCount(), 3u);
    // Creating the service is enough for Populate to find it, and the pointer keeps it alive
    // during the call. Blues, already in the game as team 1, now drops out: three rows become two.
    ZefPtr<TeamControlService> teams = ChatTablesRecord<TeamControlService>();
    ASSERT_TRUE(m_Service.Populate("ZNNETP.SelectTeam"));
    list = Value<ZNFE_ListBoxContents>("ZNNETP.SelectTeamList");
    ASSERT_EQ(list->m_Rows.GetCount(), 2u);
    // The rows keep the order of the barracks, Reds before Greens, although each row also carries
    // its name as a sort key.
    const char* kOffered[] = {"Reds", "Greens"};
    for (uint32_t r = 0; r < 2; ++r) {
        const ZNFE_ListBoxRows* row = list->m_Rows[r];
        ASSERT_EQ(row->m_Columns.GetCount(), 3u);
        EXPECT_STREQ(Cell(row, 1)->m_Text.GetText(), kOffered[r]);
        EXPECT_EQ(Cell(row, 1)->m_Width, 80.0f);
        EXPECT_STREQ(row->m_Sort.GetText(), kOffered[r]);
        // Choosing a row adds the team by name, then closes the pop-up, then sends Xbox.msgLCS, in
        // that order.
        EXPECT_EQ(
            ChatTablesTexts(row->m_Messages_Selected),
            (std::vector<std::string>{std::string("GS.AddTeam$") + kOffered[r], "ZNMsg.KillPopUp", "Xbox.msgLCS"}));
    }
}

// Every barracks starts with the same team: another player's team of a name this player has too
// leaves this player's offered, since it joins under a name of its own.
TEST_F(ChatTablesTest, AnotherPlayersTeamOfTheSameNameLeavesTheOwnOffered)
{
    ZefPtr<TeamDataColective> barracks = ChatTablesRecord<TeamDataColective>();
    AddValue<XContainer*>("DATA.TeamBarracks", barracks.Get());
    auto* stored = Value<TeamDataColective>("DATA.TeamBarracks");
    for (const char* name : {"Team 1", "Blues"}) {
        ZefPtr<StoredTeamData> team = ChatTablesRecord<StoredTeamData>();
        // The skill is left as created, so the expected "Team 1" row also relies on a new record
        // counting as a human team.
        team->m_TeamName = XString(name);
        ASSERT_TRUE(ZefSucceeded(stored->m_Teams.Append(team.Get())));
    }
    AddPlayer("Me");
    AddPlayer("Other");
    // The player list must mark which player is on this machine; this is how the team service can
    // tell Me's teams from Other's.
    Value<PlayerList>("GS.PlayerList")->FindByNick("Me")->m_Local = true;
    GameInitData* init = Value<GameInitData>("GM.GameInitData");
    init->m_NumberOfTeams = 2;
    init->m_T1_Name = XString("Team 1");
    init->m_T1_Player = XString("Other");
    init->m_T2_Name = XString("Blues");
    init->m_T2_Player = XString("Me");
    ZefPtr<TeamControlService> teams = ChatTablesRecord<TeamControlService>();
    ASSERT_TRUE(m_Service.Populate("ZNNETP.SelectTeam"));
    const auto* list = Value<ZNFE_ListBoxContents>("ZNNETP.SelectTeamList");
    // Both names are in the game, but Blues is there under Me and is dropped, while "Team 1" is
    // there under Other and stays on offer.
    ASSERT_EQ(list->m_Rows.GetCount(), 1u);
    EXPECT_STREQ(Cell(list->m_Rows[0], 1)->m_Text.GetText(), "Team 1");
}

TEST_F(ChatTablesTest, ThePasswordShowsAsYesOrNo)
{
    // The words shown come from these two text entries, so the table gives whatever the text data
    // holds for yes and no.
    AddValue("FETXT.Yes", "Yes");
    AddValue("FETXT.No", "No");
    AddValue("ZNNET.Value.Password", "");
    AddValue("ZNNET.Display.Password", "");
    const char* shown = nullptr;
    ASSERT_TRUE(m_Service.Populate("ZNNET.GamePassword"));
    ASSERT_EQ(ZNGetDataString("ZNNET.Display.Password", &shown), S_OK);
    EXPECT_STREQ(shown, "No");
    ASSERT_EQ(ZNSetDataString("ZNNET.Value.Password", "secret"), S_OK);
    // The table is populated again after the password changes, and the display string is fetched
    // anew rather than read through the earlier pointer.
    ASSERT_TRUE(m_Service.Populate("ZNNET.GamePassword"));
    ASSERT_EQ(ZNGetDataString("ZNNET.Display.Password", &shown), S_OK);
    EXPECT_STREQ(shown, "Yes");
}

} // namespace

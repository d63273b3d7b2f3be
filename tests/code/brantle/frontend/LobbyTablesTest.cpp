// The lobby's list of a network game: eight stored rows, a nick row and a team row for each of four
// players, changed in place. Only the host may pick another player (to kick them); the team rows
// open a team's settings on the host, the team picker for the local player, and keep what they
// held for other players' teams on a client. Nicks and team names of other machines never enter a
// row's messages: those name the display values and slot numbers only.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/frontend/TablePopulationService.h"
#include "code/brantle/net/records/Player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The static_cast is unchecked, so this relies on the class object creating exactly a Record.
// ZefPtr holds the new instance until a list or data value has taken it.
template <class Record> ZefPtr<Record> LobbyRecord()
{
    return ZefPtr<Record>(static_cast<Record*>(Record::sClass.CreateInstance()));
}

// Copies the messages out so that one EXPECT_EQ covers count, order and blank entries together. A
// cleared message shows up as "" and is not skipped.
std::vector<std::string> LobbyTexts(const MFieldArray<XString>& list)
{
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < list.GetCount(); ++i)
        texts.emplace_back(list[i].GetText());
    return texts;
}

class LobbyTablesTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        AddLobbyList(StoredRows());
        // Display names count players from 1, while rows and team slots count from 0: Player1 goes
        // with rows 0 and 1, Player4 with rows 6 and 7.
        for (uint32_t i = 1; i <= 4; ++i)
            for (const char* field : {"Nick", "Team"})
                AddValue(("ZNNET.Display.Player" + std::to_string(i) + "." + field).c_str(), "");
        // Each test starts as a client. Those about the host set this to 1 before populating,
        // apart from the host flag given to Join.
        AddValue("Game.HostIsLocal", int32_t(0));
        AddValue("GameOver.SubGameType", "Multiplayer");
        AddValue("FETXT.SelectTeam", "Choose a team");
        // The temporary pointer is gone at the end of the statement, so from here on the data
        // value has to keep the record alive for Value to find.
        AddValue<XContainer*>("GS.PlayerList", LobbyRecord<PlayerList>().Get());
        AddValue<XContainer*>("GM.GameInitData", LobbyRecord<GameInitData>().Get());
    }
    // Read once, from SetUp rather than a constructor, so a derived fixture's override takes
    // effect.
    virtual uint32_t StoredRows() const { return 8; }
    // The stored rows, each team row with four earlier selection messages.
    void AddLobbyList(uint32_t rows)
    {
        ZefPtr<ZNFE_ListBoxContents> list = LobbyRecord<ZNFE_ListBoxContents>();
        for (uint32_t r = 0; r < rows; ++r) {
            ZefPtr<ZNFE_ListBoxRows> row = LobbyRecord<ZNFE_ListBoxRows>();
            // Odd rows are team rows. They get four old messages although populating rewrites at
            // most the first three, so "Former3" still being there shows that the array was edited
            // in place and not replaced.
            if (r % 2 == 1) {
                XString* at = row->m_Messages_Selected.Edit(4);
                for (int k = 0; k < 4; ++k)
                    at[k] = XString(("Former" + std::to_string(k)).c_str());
            }
            ASSERT_TRUE(ZefSucceeded(list->m_Rows.Append(row.Get())));
        }
        AddValue<XContainer*>("ZNNET.GameLobbyPlayersList", list.Get());
    }
    // The caller must name the type really stored under the name, as the cast is not checked. The
    // pointer is borrowed from the data value. EXPECT is used because ASSERT cannot leave a
    // function that returns a value.
    template <class Record> Record* Value(const char* name)
    {
        XContainer* record = nullptr;
        EXPECT_EQ(ZNGetDataContainer(name, &record), S_OK) << name;
        return static_cast<Record*>(record);
    }
    // The order of the calls gives the player's place: the first to join is Player1 with rows 0
    // and 1, the second Player2 with rows 2 and 3.
    void Join(const char* nick, bool host, bool local)
    {
        ZefPtr<Player> player = LobbyRecord<Player>();
        player->m_Nick = XString(nick);
        player->m_Host = host;
        player->m_Local = local;
        ASSERT_TRUE(ZefSucceeded(Value<PlayerList>("GS.PlayerList")->m_Players.Append(player.Get())));
    }
    // The slot counts from 0 and must stay below 4, the size of the tables here. The tests give a
    // team the same slot as its player's place in the join order, and the nick must match the one
    // joined.
    void BringTeam(uint32_t slot, const char* team, const char* nick, int32_t handicap = 0, uint32_t gribs = 4)
    {
        GameInitData* init = Value<GameInitData>("GM.GameInitData");
        // Taking the larger number keeps earlier teams counted: slot 0 gives 1, slot 1 then gives
        // 2, and filling slot 0 again would leave it at 2.
        init->m_NumberOfTeams = std::max(init->m_NumberOfTeams, slot + 1);
        // These tables turn the numbered fields into ones that a slot can index, so slot 0 writes
        // the m_T1_ fields.
        XString* names[] = {&init->m_T1_Name, &init->m_T2_Name, &init->m_T3_Name, &init->m_T4_Name};
        XString* players[] = {&init->m_T1_Player, &init->m_T2_Player, &init->m_T3_Player, &init->m_T4_Player};
        int32_t* handicaps[] = {&init->m_T1_Handicap, &init->m_T2_Handicap, &init->m_T3_Handicap, &init->m_T4_Handicap};
        uint32_t* counts[] = {&init->m_T1_NumOfGribs, &init->m_T2_NumOfGribs, &init->m_T3_NumOfGribs,
                              &init->m_T4_NumOfGribs};
        *names[slot] = XString(team);
        *players[slot] = XString(nick);
        *handicaps[slot] = handicap;
        *counts[slot] = gribs;
    }
    // For a player counted from 0, the nick row is 2 * i and the team row 2 * i + 1.
    const ZNFE_ListBoxRows* Row(uint32_t index)
    {
        return Value<ZNFE_ListBoxContents>("ZNNET.GameLobbyPlayersList")->m_Rows[index];
    }
    std::string Display(const char* name)
    {
        const char* text = nullptr;
        EXPECT_EQ(ZNGetDataString(name, &text), S_OK) << name;
        return text != nullptr ? text : "";
    }
    // Fills the nick rows, then the team rows, and checks that neither pass added or removed a
    // row. The fixed count of 8 makes this unusable with a shorter stored list.
    void Populate()
    {
        ASSERT_TRUE(m_Service.Populate("Players"));
        ASSERT_TRUE(m_Service.Populate("TeamsNetwork"));
        EXPECT_EQ(Value<ZNFE_ListBoxContents>("ZNNET.GameLobbyPlayersList")->m_Rows.GetCount(), 8u);
    }

    TablePopulationService m_Service;
};

// A nick names nothing when shown: one written as a data value's reference is shown as the text it
// is, never as the value (a typed password).
TEST_F(LobbyTablesTest, ANickIsShownAsText)
{
    // The value has to exist: if the nick were resolved as a reference, "secret" would appear and
    // the comparison would fail.
    AddValue("GS.Login.Password", "secret");
    Join("Anna", true, true);
    Join("/*GS.Login.Password*/", false, false);
    Populate();
    // The space put between the slash and the star breaks the opening of the reference; the rest
    // of the nick is unchanged.
    EXPECT_EQ(Display("ZNNET.Display.Player2.Nick"), "/ *GS.Login.Password*/");
}

TEST_F(LobbyTablesTest, OnTheHostOtherPlayersArePickedToKickAndTeamsOpenTheirSettings)
{
    ASSERT_EQ(ZNSetDataInt("Game.HostIsLocal", 1), S_OK);
    Join("Anna", true, true);
    // The nick contains ^ and $, the characters that separate the parts of a message. It must
    // reach the display value unchanged, which works because the messages carry only that value's
    // name.
    Join("b^$#ob", false, false);
    BringTeam(0, "Reds", "Anna");
    Populate();

    EXPECT_EQ(Display("ZNNET.Display.Player1.Nick"), "Anna");
    EXPECT_EQ(Display("ZNNET.Display.Player2.Nick"), "b^$#ob");
    EXPECT_EQ(Display("ZNNET.Display.Player3.Nick"), "");
    // Only Bob's row can be picked. The first is the host's own, and the last two are places
    // without a player.
    const bool decorative[] = {true, false, true, true};
    for (uint32_t i = 0; i < 4; ++i) {
        const ZNFE_ListBoxRows* row = Row(2 * i);
        EXPECT_EQ(row->m_Decorative, decorative[i]) << "player " << i + 1;
        // The kick messages are written to all four nick rows, even those that cannot be picked,
        // so m_Decorative alone tells them apart. For i = 1 the first message copies
        // ZNNET.Display.Player2.Nick, and it stands before the pop-up that follows the choice.
        EXPECT_EQ(LobbyTexts(row->m_Messages_Selected),
                  (std::vector<std::string>{"ZNMsg.CopyString^ZNNET.Display.Player" + std::to_string(i + 1) +
                                                ".Nick^GS.SelectedPlayer",
                                            "ZNMsg.CreatePopUp$ZNNETP.KickPlayer"}));
    }

    const ZNFE_ListBoxRows* team = Row(1);
    EXPECT_FALSE(team->m_Decorative);
    EXPECT_EQ(LobbyTexts(team->m_Messages_Selected),
              (std::vector<std::string>{"ZNMsg.PrepareTeam$Select1", "FE.PopulateTable$ZNTeamSettings",
                                        "ZNMsg.CreatePopUp$ZNNETP.TeamSettings", "Former3"}));
    EXPECT_EQ(team->m_RowHeight, 20.0f);
    EXPECT_EQ(team->m_Anim_Highlight, kANIM_None);
    ASSERT_EQ(team->m_Columns.GetCount(), 4u); // name, splodge, skill, Gribs
    const auto* name = static_cast<const ZNFE_StringColumns*>(team->m_Columns[0]);
    EXPECT_STREQ(name->m_Text.GetText(), "Reds");
    EXPECT_EQ(name->m_Width, 190.0f);
    EXPECT_FALSE(name->m_WidthIsInPercent);
    const auto* splodge = static_cast<const ZNFE_IconColumns*>(team->m_Columns[1]);
    EXPECT_STREQ(splodge->m_IconName.GetText(), "ZNFE.BlackSplodge1");
    EXPECT_EQ(splodge->m_WidthAdjust, -57.0f);
    EXPECT_TRUE(splodge->m_InvisibleToBorder);
    EXPECT_EQ(static_cast<const ZNFE_IconColumns*>(team->m_Columns[3])->m_WidthAdjust, -37.0f);
    EXPECT_EQ(Display("ZNNET.Display.Player1.Team"), "Reds");

    // Without a team another player's row offers nothing, on the host too, and so do empty places.
    for (uint32_t i = 2; i <= 4; ++i) {
        // Here i counts from 1, so player 2's team row is 3. Its first three messages are blanked,
        // not removed, and the fourth stays.
        const ZNFE_ListBoxRows* other = Row(2 * i - 1);
        EXPECT_TRUE(other->m_Decorative) << "player " << i;
        EXPECT_EQ(LobbyTexts(other->m_Messages_Selected), (std::vector<std::string>{"", "", "", "Former3"}));
        EXPECT_EQ(other->m_Columns.GetCount(), 0u);
        EXPECT_EQ(Display(("ZNNET.Display.Player" + std::to_string(i) + ".Team").c_str()), "");
    }
}

TEST_F(LobbyTablesTest, OnAClientTheLocalPlayerPicksATeamAndOthersTeamsKeepTheirMessages)
{
    Join("Anna", true, false);
    Join("Bob", false, true);
    Join("Cleo", false, false);
    BringTeam(0, "Reds", "Anna");
    Populate();

    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(Row(2 * i)->m_Decorative) << "a client kicks nobody";

    const ZNFE_ListBoxRows* hostTeam = Row(1);
    EXPECT_FALSE(hostTeam->m_Decorative);
    // All four old messages remain, unlike on the host, where the first three are replaced.
    EXPECT_EQ(LobbyTexts(hostTeam->m_Messages_Selected),
              (std::vector<std::string>{"Former0", "Former1", "Former2", "Former3"}));

    const ZNFE_ListBoxRows* own = Row(3);
    EXPECT_FALSE(own->m_Decorative);
    ASSERT_EQ(own->m_Columns.GetCount(), 1u);
    // The class is checked before the cast because a team's name sits in a plain string column,
    // while the prompt needs the flashing kind.
    ASSERT_TRUE(own->m_Columns[0]->GetClass()->IsDerivedFrom(&ZNFE_FlashStringColumns::sClass));
    const auto* blink = static_cast<const ZNFE_FlashStringColumns*>(own->m_Columns[0]);
    EXPECT_STREQ(blink->m_Text.GetText(), "Choose a team");
    EXPECT_EQ(blink->m_FlashOn, 500u);
    EXPECT_EQ(blink->m_FlashOff, 250u);
    EXPECT_EQ(blink->m_ColourFRONT_Normal, kGC_SubHeader_Blue);
    EXPECT_EQ(LobbyTexts(own->m_Messages_Selected),
              (std::vector<std::string>{"ZNMsg.CreatePopUp$ZNNETP.SelectTeam",
                                        "ZNMsg.CopyString^ZNNET.Display.Player2.Nick^ZNNET.SelectedPlayerNick", "",
                                        "Former3"}));
    EXPECT_EQ(Display("ZNNET.Display.Player2.Team"), "Choose a team");

    EXPECT_TRUE(Row(5)->m_Decorative);
    EXPECT_EQ(Display("ZNNET.Display.Player3.Team"), "");

    // Once the local player has a team, its row opens the picker again.
    BringTeam(1, "Blues", "Bob", 0, 0);
    // Populates the same rows a second time, so the flashing prompt must give way to the team's
    // columns and the nick copy in the second message must be blanked.
    Populate();
    own = Row(3);
    EXPECT_EQ(LobbyTexts(own->m_Messages_Selected),
              (std::vector<std::string>{"ZNMsg.CreatePopUp$ZNNETP.SelectTeam", "", "", "Former3"}));
    EXPECT_EQ(own->m_Columns.GetCount(), 3u) << "no Grib-count icon for no Gribs";
    EXPECT_EQ(Display("ZNNET.Display.Player2.Team"), "Blues");
}

TEST_F(LobbyTablesTest, TheGameTypeChoosesTheSettingsPopUpAndAHandicapShowsFirst)
{
    ASSERT_EQ(ZNSetDataInt("Game.HostIsLocal", 1), S_OK);
    Join("Anna", true, true);
    // The handicap of 2 adds an icon in front, moving the name to column 1; with the default four
    // Gribs that makes five columns.
    BringTeam(0, "Reds", "Anna", 2);
    const struct
    {
        const char* SubGameType;
        const char* PopUp;
    } cases[] = {
        {"Statue", "ZNMsg.CreatePopUp$ZNNETP.TeamSettingsNoHandicap"},
        {"Destruction", "ZNMsg.CreatePopUp$ZNNETP.TeamSettingsNoHandicap"},
        {"Survivor", "ZNMsg.CreatePopUp$ZNNETP.TeamSettingsNoAlly"},
        {"Fort", "ZNMsg.CreatePopUp$ZNNETP.TeamSettings"},
        {"", "ZNMsg.CreatePopUp$ZNNETP.TeamSettings"},
    };
    // All cases run on the same stored rows. If columns were appended, the second pass would
    // already show ten instead of five.
    for (const auto& c : cases) {
        ASSERT_EQ(ZNSetDataString("GameOver.SubGameType", c.SubGameType), S_OK);
        Populate();
        const ZNFE_ListBoxRows* team = Row(1);
        ASSERT_EQ(team->m_Messages_Selected.GetCount(), 4u);
        EXPECT_STREQ(team->m_Messages_Selected[2].GetText(), c.PopUp) << c.SubGameType;
        ASSERT_EQ(team->m_Columns.GetCount(), 5u) << "rebuilt, not added to";
        const auto* handicap = static_cast<const ZNFE_IconColumns*>(team->m_Columns[0]);
        EXPECT_EQ(handicap->m_ScaleX, 8.0f);
        EXPECT_FALSE(handicap->m_InvisibleToBorder);
        // The name is 16 narrower than the 190 it has without a handicap icon.
        EXPECT_EQ(static_cast<const ZNFE_StringColumns*>(team->m_Columns[1])->m_Width, 174.0f);
    }
}

class ShortLobbyTablesTest : public LobbyTablesTest
{
protected:
    // Three rows hold Anna's nick and team and Bob's nick; Bob's team row is the first one absent.
    uint32_t StoredRows() const override { return 3; }
};

TEST_F(ShortLobbyTablesTest, AShortListIsReportedAndNeverGrown)
{
    Join("Anna", true, true);
    Join("Bob", false, false);
    // Must exist before the service is called, so that the reports of both passes are caught.
    ErrorReportCapture capture;
    ASSERT_TRUE(m_Service.Populate("Players"));
    ASSERT_TRUE(m_Service.Populate("TeamsNetwork"));
    // Two reports mean one for each table populated, not one for each of the five absent rows.
    EXPECT_EQ(capture.Occurrences("ZNNET.GameLobbyPlayersList holds 3 of its 8 rows"), 2) << capture.Text();
    EXPECT_EQ(Value<ZNFE_ListBoxContents>("ZNNET.GameLobbyPlayersList")->m_Rows.GetCount(), 3u);
    EXPECT_EQ(Display("ZNNET.Display.Player2.Nick"), "Bob");
    // Anna is local and has no team, so the single column is the prompt to choose one.
    EXPECT_EQ(Row(1)->m_Columns.GetCount(), 1u) << "the rows there are still filled";
}

} // namespace

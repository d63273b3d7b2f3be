// The barracks: creating teams with their defaults within the limits, the naming rules and the
// proposal of a free name, random Grib names, adding, updating and deleting stored teams.
#include "tests/code/brantle/flow/teams/TeamControlTestSupport.h"

#include "code/brantle/data/access/ZNDataBanks.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "tests/support/ErrorReportCapture.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>

namespace {

class TeamBarracksTest : public TeamControlTest
{
};

// Teams pile up over the cases, so each new one is read from the end of the list. Skill 2 replaces
// the language's flag but not its speech: {3, 0} expects Flag.France and {3, 2} Flag.Terminator,
// both with vofrench. Language 13 shows the reverse, a flag of its own with the voclassi speech
// that language 0 also gets.
TEST_F(TeamBarracksTest, ANewTeamTakesItsFlagAndSpeechFromTheLanguageAndIsLoadedForEditing)
{
    struct BarracksLanguageCase
    {
        uint32_t Language;
        int32_t Skill;
        const char* Flag;
        const char* Speech;
    };
    const BarracksLanguageCase cases[] = {
        {0, 0, "Flag.UK", "voclassi"},    {3, 0, "Flag.France", "vofrench"},     {9, 0, "Flag.Spain", "vospanis"},
        {13, 0, "Flag.Afro", "voclassi"}, {3, 2, "Flag.Terminator", "vofrench"},
    };
    for (const BarracksLanguageCase& c : cases) {
        ASSERT_EQ(ZNSetDataInt("SAVE.Language", int32_t(c.Language)), S_OK);
        SetNumber("User.Skill", c.Skill);
        // Language 3 comes up twice, and a name already stored is refused, so the skill has to be
        // part of the name: "Team L3 S0" and "Team L3 S2".
        const std::string name = "Team L" + std::to_string(c.Language) + " S" + std::to_string(c.Skill);
        m_Service->CreateTeam(name.c_str(), false, true);
        StoredTeamData* team = m_Barracks->m_Teams[m_Barracks->m_Teams.GetCount() - 1];
        ASSERT_NE(team, nullptr);
        EXPECT_EQ(std::string(team->m_TeamName.c_str()), name);
        EXPECT_EQ(std::string(team->m_Flag.c_str()), c.Flag) << name;
        EXPECT_EQ(std::string(team->m_Speech.c_str()), c.Speech) << name;
        EXPECT_EQ(team->m_Skill, c.Skill);
        ASSERT_NE(team->m_SecretWeapon.Get(), nullptr);
        EXPECT_EQ(std::string(team->m_SecretWeapon.Get()->m_GraphicalResourceID[1].c_str()), "Factory.TankGunBarrel");
        EXPECT_EQ(team->m_SecretWeaponCluster.Get()->GetType(), kWT_Cluster);
        // Loaded for editing: the edit values show the new team.
        EXPECT_EQ(Text("User.HumanTeamName"), name);
        EXPECT_EQ(Text("MCa.Team"), name);
        // Six entries in the set mean six different names. An empty name would still count as one
        // entry, which is why it is looked for separately.
        std::set<std::string> gribs;
        for (uint32_t i = 0; i < 6; ++i)
            gribs.insert(team->m_Gribs[i].c_str());
        EXPECT_EQ(gribs.size(), 6u);
        EXPECT_EQ(gribs.count(""), 0u);
    }
}

TEST_F(TeamBarracksTest, TheTwentyTeamLimitHoldsForCreatingAndForAdding)
{
    // StoreTeam appends straight to the barracks and passes no limit test, so these 19 only set
    // the stage. The CreateTeam that follows makes the twentieth, the last one the service lets
    // in.
    for (int i = 0; i < 19; ++i)
        StoreTeam("Stored " + std::to_string(i));
    m_Service->CreateTeam("Nineteenth plus one", false, false);
    EXPECT_EQ(m_Barracks->m_Teams.GetCount(), 20u);
    EXPECT_FALSE(TeamControlService::IsRoomInBarracks());
    {
        InfoLogCapture log;
        m_Service->CreateTeam("One too many", false, false);
        EXPECT_NE(log.Text().find("ERROR: Too many teams already\n"), std::string::npos);
    }
    {
        // Creating and adding log the same refusal, so each has a capture in its own scope; with a
        // shared one the first message would satisfy the second search.
        InfoLogCapture log;
        SetText("User.HumanTeamName", "Added too many");
        m_Service->StoreEditedTeam(false);
        EXPECT_NE(log.Text().find("ERROR: Too many teams already\n"), std::string::npos);
    }
    EXPECT_EQ(m_Barracks->m_Teams.GetCount(), 20u);
    // The duplicate test comes first while there is room.
    ASSERT_EQ(m_Barracks->m_Teams.Remove(19), S_OK);
    // Index 19 was the team made by CreateTeam above. With it gone 19 are left, so the limit no
    // longer applies and only the name can be the ground for refusal.
    InfoLogCapture log;
    m_Service->CreateTeam("Stored 3", false, false);
    EXPECT_NE(log.Text().find("ERROR: team 'Stored 3'already exists\n"), std::string::npos);
    EXPECT_EQ(m_Barracks->m_Teams.GetCount(), 19u);
}

// The accepted cases mark the edges of the rules: "Red army" passes beside the stored "Red Army",
// so case counts, and "Blue 2" and "The 3rd." pass because digits and a full stop are only refused
// in a name without letters. "User.Skill" and "Lang.HumanTeam" are refused because the fixture has
// data values of those names.
TEST_F(TeamBarracksTest, TeamNamesAreRefusedByShapeReservedCharactersStoredTeamsAndDataValues)
{
    StoreTeam("Red Army");
    struct TeamNameCase
    {
        const char* Name;
        int32_t Refused;
    };
    const TeamNameCase cases[] = {
        {"", 1},
        {" Lead", 1},
        {"123", 1},
        {"1 2.5%+-", 1},
        {"Team^Load", 1},
        {"Pay$day", 1},
        {"No#1", 1},
        {"Half%", 1},
        {"Tab\tName", 1},
        {"Bell\x7f", 1},
        {"Red Army", 1},
        {"User.Skill", 1},
        {"Lang.HumanTeam", 1},
        {"Red army", 0},
        {"Blue 2", 0},
        {"The 3rd.", 0},
    };
    for (const TeamNameCase& c : cases) {
        SetText("User.TeamName", c.Name);
        // The answer is either 0 or 1, so starting from 7 makes a message that writes no verdict
        // fail in both kinds of case.
        SetNumber("Q.Verdict", 7);
        // The payload is not the name to test but the data value that receives the verdict; the
        // name itself is taken from User.TeamName.
        SendText("FE.CheckTeamName", "Q.Verdict");
        EXPECT_EQ(Number("Q.Verdict"), c.Refused) << "'" << c.Name << "'";
    }
}

// The payload "Find New" turns the name check into a proposal written to User.TeamName. With 1, 2
// and 4 taken the gap at 3 is used, not the number after the highest. The word "Team" is the
// fixture's text for Lang.HumanTeam.
TEST_F(TeamBarracksTest, FindNewProposesTheFirstFreeNumberedName)
{
    StoreTeam("Team 1");
    StoreTeam("Team 2");
    StoreTeam("Team 4");
    SendText("FE.CheckTeamName", "Find New");
    EXPECT_EQ(Text("User.TeamName"), "Team 3");
    // An empty argument does nothing.
    SetText("User.TeamName", "kept");
    SendText("FE.CheckTeamName", "");
    EXPECT_EQ(Text("User.TeamName"), "kept");
}

TEST_F(TeamBarracksTest, RandomGribNamesAreNeverEmptyNorLikeAnotherSlotEvenFromAShortList)
{
    // Only the first list has enough names for six slots. "Ace,Bob" and "Solo" run out, and ",,"
    // has nothing but empty entries, so the remaining names must come from somewhere other than
    // the list and still differ.
    for (const char* list : {"Ace,Bob,Cid,Dot,Eve,Fay,Gus", "Ace,Bob", ",,", "Solo"}) {
        SetText("FE.RandomGribNames", list);
        // From the second round on, each slot is redrawn while the later slots still hold names
        // from the round before, so the draw is also tried against a full set and not just against
        // empty slots.
        for (uint32_t round = 0; round < 3; ++round) {
            for (uint32_t slot = 1; slot <= 6; ++slot)
                m_Service->GenerateRandomGribName(slot);
            std::set<std::string> names;
            for (uint32_t slot = 1; slot <= 6; ++slot)
                names.insert(Text(("User.HumanGrib" + std::to_string(slot)).c_str()));
            EXPECT_EQ(names.size(), 6u) << list;
            EXPECT_EQ(names.count(""), 0u) << list;
        }
    }
}

// Every edit value is given something other than what the team holds, so a field left alone can be
// told from one that was written: the skill stays 3 against an edited 0, and the weapon stays
// "Boomer" against "Other", while names, hat and grave follow the edit values.
TEST_F(TeamBarracksTest, UpdatingNeverChangesTheControllerOrCustomWeaponAndAddingRefusesAnExistingName)
{
    StoredTeamData* team = StoreTeam("Reds", 3);
    team->m_CustomWeapon = "Boomer";
    SetText("User.HumanTeamName", "Reds");
    SetNumber("User.Skill", 0);
    SetText("User.CustomWeapon", "Other");
    SetText("User.HumanGrib2", "Renamed");
    SetText("User.Hat", "Hat.Top:1");
    SetNumber("User.Grave", 5);
    Broadcast("FE.UpdateTeam");
    EXPECT_EQ(team->m_Skill, 3);
    EXPECT_EQ(std::string(team->m_CustomWeapon.c_str()), "Boomer");
    EXPECT_EQ(std::string(team->m_Gribs[1].c_str()), "Renamed");
    EXPECT_EQ(std::string(team->m_Hat.c_str()), "Hat.Top:1");
    EXPECT_EQ(team->m_Grave, 5);
    InfoLogCapture log;
    Broadcast("FE.AddTeam");
    EXPECT_NE(log.Text().find("ERROR: Adding team that exists : Reds\n"), std::string::npos);
    EXPECT_EQ(m_Barracks->m_Teams.GetCount(), 1u);
    // Only the name changes here, so the same edit values now stand for a team that is not stored.
    // The update is refused and adds nothing, which is why the add that follows brings the count
    // to 2 and not 3.
    SetText("User.HumanTeamName", "Greens");
    Broadcast("FE.UpdateTeam");
    EXPECT_NE(log.Text().find("ERROR: Can't update team that exist : Greens\n"), std::string::npos);
    Broadcast("FE.AddTeam");
    ASSERT_EQ(m_Barracks->m_Teams.GetCount(), 2u);
    // "Renamed" was typed into the edit values for Reds; finding it in Greens shows that an added
    // team is filled from the edit values.
    EXPECT_EQ(std::string(m_Barracks->m_Teams[1]->m_Gribs[1].c_str()), "Renamed");
}

// Shared by both writers below and kept from one test to the next, so a test that reads it sets it
// to 0 first.
int gBarracksSaves = 0;
ZefResult CountingBarracksSave()
{
    ++gBarracksSaves;
    return S_OK;
}
// Counts before failing, so that a test can tell a save that was tried and failed from one never
// tried.
ZefResult FailingBarracksSave()
{
    ++gBarracksSaves;
    return E_FAIL;
}

TEST_F(TeamBarracksTest, DeletingHonoursTheNewFlagWritesTheSaveAndLoadsTheFirstFreeTeam)
{
    // The writer stays installed until the fixture's TearDown takes it out.
    ZNSetSaveGameWriter(&CountingBarracksSave);
    gBarracksSaves = 0;
    StoreTeam("Accepted");
    StoredTeamData* fresh = StoreTeam("Fresh");
    fresh->m_NewTeam = 1;
    // "New" leaves an accepted team alone, silently, without writing the save.
    SetText("User.HumanTeamName", "Accepted");
    {
        InfoLogCapture log;
        SendText("FE.DeleteTeam", "New");
        EXPECT_EQ(log.Text(), "");
    }
    EXPECT_EQ(m_Barracks->m_Teams.GetCount(), 2u);
    EXPECT_EQ(gBarracksSaves, 0);
    SetText("User.HumanTeamName", "Fresh");
    // With "New" as the text, the team meant is the one named in User.HumanTeamName, and it goes
    // only if its m_NewTeam is set.
    SendText("FE.DeleteTeam", "New");
    EXPECT_EQ(m_Barracks->m_Teams.GetCount(), 1u);
    EXPECT_EQ(gBarracksSaves, 1);
    EXPECT_EQ(Text("User.HumanTeamName"), "Accepted"); // the first free team is loaded
    // A name not stored still writes the save and says so.
    SetText("User.HumanTeamName", "Nobody");
    InfoLogCapture log;
    SendText("FE.DeleteTeam", "Nobody");
    EXPECT_EQ(gBarracksSaves, 2);
    EXPECT_NE(log.Text().find("ERROR: Team 'Nobody' does not exist \n"), std::string::npos);
}

// The deletion stands in memory even though writing it fails: Leavers is gone from the barracks
// while the file still holds what the first save wrote.
TEST_F(TeamBarracksTest, TheBarracksSurviveAFailedSaveAndThePreviousSaveGameStaysWhole)
{
    StoreTeam("Keepers");
    StoreTeam("Leavers");
    // The first save succeeds; the next one fails.
    ASSERT_EQ(ZNSaveDataBank("SaveGame.zef", 0, kADR_BinaryFormat), S_OK);
    const std::string before = ReadFile("user/SaveGame.zef");
    // Without this, two unreadable or empty files would compare equal at the end and prove
    // nothing.
    ASSERT_FALSE(before.empty());
    ZNSetSaveGameWriter(&FailingBarracksSave);
    gBarracksSaves = 0;
    InfoLogCapture log;
    SetText("User.HumanTeamName", "Leavers");
    SendText("FE.DeleteTeam", "Leavers");
    EXPECT_EQ(gBarracksSaves, 1);
    EXPECT_NE(log.Text().find("the save game could not be written"), std::string::npos);
    ASSERT_EQ(m_Barracks->m_Teams.GetCount(), 1u);
    EXPECT_EQ(std::string(m_Barracks->m_Teams[0]->m_TeamName.c_str()), "Keepers");
    EXPECT_EQ(ReadFile("user/SaveGame.zef"), before);
}

// A skill other than 0 counts as a computer team. There is still room for one at 17 and none at
// 18, while the barracks as a whole, with 19 of 20 taken, can still take a human team.
TEST_F(TeamBarracksTest, CountsAndRoomTestsFollowTheComputerLimit)
{
    for (int i = 0; i < 17; ++i)
        StoreTeam("Cpu " + std::to_string(i), 1);
    StoreTeam("Human");
    uint32_t computer = 0;
    uint32_t human = 0;
    EXPECT_EQ(TeamControlService::CountBarracksTeams(&computer, &human), 18u);
    EXPECT_EQ(computer, 17u);
    EXPECT_EQ(human, 1u);
    EXPECT_TRUE(TeamControlService::IsRoomForComputerTeam());
    StoreTeam("Cpu 17", 2);
    EXPECT_FALSE(TeamControlService::IsRoomForComputerTeam());
    EXPECT_TRUE(TeamControlService::IsRoomInBarracks());
}

// The team messages that name a team take only a text record: a number sent under one (a level
// script's mistake; read as a text it would be an address, read as none it would delete the
// team being edited) is refused before the handler runs, logged once per name, and no team,
// selection or save changes.
TEST_F(TeamBarracksTest, ATeamMessageOfAnotherKindIsRefusedBeforeItsHandlerRuns)
{
    ZNSetSaveGameWriter(&CountingBarracksSave);
    gBarracksSaves = 0;
    StoreTeam("Accepted");
    SetText("User.HumanTeamName", "Accepted");
    SetText("FE.SelectedTeam", "Accepted");
    // A refusal is reported once per name, so names already reported by an earlier test would be
    // missing from the counts below.
    ZefResetWrongMessageKindReports();
    ErrorReportCapture errors;
    const char* const names[] = {"FE.DeleteTeam",   "FE.LoadTeam",     "FE.CreateTeam",    "FE.SelectTeam",
                                 "FE.SetTeamLocal", "ZNMsg.AttachHat", "FE.CheckGameStart"};
    for (const char* name : names) {
        MessageNameHandle handle(name);
        // The broadcast returns true even when the message is refused, so the refusal shows only
        // in the error report.
        EXPECT_TRUE(ZNBroadcastMessage<IntMessage>(handle, 0x1000)) << name;
        EXPECT_TRUE(ZNBroadcastMessage<TaskMessage>(handle)) << name;
        // Two wrong kinds were sent under this name, one with a number and one with no payload,
        // yet one report is expected: the second refusal is silent.
        EXPECT_EQ(errors.Occurrences("Message '" + std::string(name) + "' refused"), 1) << errors.Text();
    }
    // Fourteen broadcasts leave seven reports, one for each name, and no other error among them.
    EXPECT_EQ(errors.Count(), int(std::size(names)));
    ASSERT_EQ(m_Barracks->m_Teams.GetCount(), 1u);
    EXPECT_EQ(std::string(m_Barracks->m_Teams[0]->m_TeamName.c_str()), "Accepted");
    EXPECT_EQ(Text("User.HumanTeamName"), "Accepted");
    EXPECT_EQ(Text("FE.SelectedTeam"), "Accepted");
    EXPECT_EQ(gBarracksSaves, 0);

    // A plain record under a name that takes none is no refusal.
    MessageNameHandle revert("FE.RevertTeam");
    EXPECT_TRUE(ZNBroadcastMessage<TaskMessage>(revert));
    EXPECT_EQ(errors.Count(), int(std::size(names)));
}

} // namespace

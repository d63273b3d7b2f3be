// The set-up commands the menus run before a game and the mission service's menu commands: quick
// starts with and without levels, the attract games in turn, the tutorial and challenge pages,
// accessories by draw, and command names as menu data may write them.
#include "tests/code/brantle/flow/FrontEndTestSupport.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_LevelDetails.h"
#include "code/brantle/data/frontend/ZNFE_UnlockableItem.h"
#include "code/brantle/data/setup/StoreWeaponFactory.h"
#include "code/brantle/data/setup/StoredTeamData.h"
#include "code/brantle/flow/FlowControlService.h"
#include "code/brantle/flow/FrontEndText.h"
#include "code/brantle/flow/GameSetUpValues.h"
#include "code/brantle/flow/MissionService.h"
#include "code/brantle/flow/TeamControlAdapter.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Each test gets a barracks holding one stored team, "Heroes", which is also named as the mission
// team. The tests add the level records they need first, then start the mission service, then send
// it commands and read the results from the game's set-up record, the data values and the
// broadcasts noted by m_Noter.
class SetUpCommandsTest : public FrontEndTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first: the lines below look records up through m_Data, which
        // this class does not create.
        FrontEndTest::SetUp();
        XContainer* record = nullptr;
        ASSERT_EQ(m_Data->GetContainer(XString("DATA.TeamBarracks"), &record), S_OK);
        // The cast is unchecked, so the record under this name must really be a TeamDataColective.
        m_Barracks = static_cast<TeamDataColective*>(record);
        ZefPtr<StoredTeamData> team(static_cast<StoredTeamData*>(StoredTeamData::sClass.CreateInstance()));
        team->m_TeamName = "Heroes";
        team->m_Flag = "Flag.Heroes";
        ASSERT_EQ(m_Barracks->m_Teams.Append(team.Get()), S_OK);
        // This plain pointer outlives the local ZefPtr, so it relies on the list keeping the very
        // object appended. The tutorial test counts on that: it changes m_TutorialsDone through
        // m_Team and expects the service to see the change.
        m_Team = team.Get();
        // This must match m_TeamName above, since the name is what ties the mission to the stored
        // team.
        AddValue("ZNFE.MissionTeamName", "Heroes");
    }
    // Numbering differs by type in these tests: tutorial and story levels count from 0, challenge
    // and multiplayer levels from 1.
    ZNFE_LevelDetails* AddLevel(const char* name, ZNFE_LevelTypeEnum type, uint32_t number)
    {
        ZNFE_LevelDetails* level = AddRecord<ZNFE_LevelDetails>(name);
        level->m_Level_Type = type;
        level->m_Level_Number = number;
        return level;
    }
    MissionService* Start() { return StartService<MissionService>(); }
    // Sends the command as a broadcast, the way a menu does, instead of calling RunSetUpCommand.
    // The service must therefore be running, so call Start() first.
    void Prepare(const char* command) { SetUpBroadcastText("FE.Prepare", command); }

    TeamDataColective* m_Barracks = nullptr;
    StoredTeamData* m_Team = nullptr;
};

TEST_F(SetUpCommandsTest, AQuickStartWithoutLevelsSetsUpTwoTeamsAndChoosesNoLevel)
{
    Start();
    // A turn time no scheme would leave behind: finding 45000 below proves that the command wrote
    // the scheme.
    m_Scheme->m_TurnTime = 1;
    Prepare("quickstart");
    EXPECT_EQ(m_Init->m_NumberOfTeams, 2u);
    EXPECT_EQ(m_Init->m_T1_NumOfGribs, 4u);
    EXPECT_EQ(m_Init->m_T2_Skill, 2);
    // The allied group is the team's slot counted from 0, so team 2 is in group 1 and team 4,
    // further down, in group 3. No two sides are allied.
    EXPECT_EQ(m_Init->m_T2_AlliedGroup, 1u);
    EXPECT_EQ(std::string(m_Init->m_T2_HatAttachment.c_str()), "ZNFE.A.Hat.Terminator");
    EXPECT_EQ(std::string(m_Init->m_T1_Flag.c_str()), "Flag.OldGrib");
    // Without the team control service the Grib names are the record's own, never another game's.
    EXPECT_EQ(std::string(m_Init->m_T2_W3_Name.c_str()), "T2 Grib 3");
    EXPECT_EQ(m_Scheme->m_TurnTime, 45000);
    EXPECT_EQ(m_Scheme->m_Wins, 1);
    // No level record was added, so there is nothing to choose from and no level is announced.
    EXPECT_EQ(m_Noter->Count("FE.SetLevel"), 0u);
    // One name request for each Grib: two teams of four make eight.
    EXPECT_EQ(m_Noter->Count("FE.GenRandomName"), 8u);
    EXPECT_EQ(m_Noter->Texts("FE.LoadScheme"), std::vector<std::string>{"FE.Scheme.Standard"});

    // "QUICKSTARTHVC" runs the person-against-computer start; its hats differ.
    Prepare("QUICKSTARTHVC");
    EXPECT_NE(std::string(m_Init->m_T1_HatAttachment.c_str()), std::string(m_Init->m_T2_HatAttachment.c_str()));
    Prepare("QuickStartHvHvHvH");
    EXPECT_EQ(m_Init->m_NumberOfTeams, 4u);
    // A set drops duplicates, so a size of four below means that no two teams wear the same hat.
    std::set<std::string> hats;
    for (const XString* hat : {&m_Init->m_T1_HatAttachment, &m_Init->m_T2_HatAttachment, &m_Init->m_T3_HatAttachment,
                               &m_Init->m_T4_HatAttachment})
        hats.insert(hat->c_str());
    EXPECT_EQ(hats.size(), 4u);
    EXPECT_EQ(m_Init->m_T4_AlliedGroup, 3u);
    EXPECT_EQ(std::string(m_Init->m_T4_Flag.c_str()), "Flag.Axe");
}

// The destruction game from the main menu chose its level and scheme already: the two local
// sides of persons take nothing else.
TEST_F(SetUpCommandsTest, TwoLocalSidesArePersonsTeamsAndLeaveTheLevelAndSchemeAlone)
{
    Start();
    // Stands for the choice the menu made earlier; the last check of the test wants this same text
    // back.
    ASSERT_EQ(ZNSetDataString("ZND.Level.Current", "Dest.Strongholds"), S_OK);
    Prepare("TwoLocalSides");
    EXPECT_EQ(m_Init->m_NumberOfTeams, 2u);
    // Skill 0 marks a team played by a person; the plain quick start gives its second team skill 2
    // instead.
    EXPECT_EQ(m_Init->m_T1_Skill, 0);
    EXPECT_EQ(m_Init->m_T2_Skill, 0);
    EXPECT_TRUE(m_Init->m_T1_IsLocal);
    EXPECT_TRUE(m_Init->m_T2_IsLocal);
    EXPECT_EQ(m_Init->m_T1_NumOfGribs, 4u);
    EXPECT_EQ(m_Init->m_T2_AlliedGroup, 1u);
    EXPECT_EQ(std::string(m_Init->m_T2_Flag.c_str()), "Flag.Crown");
    EXPECT_EQ(m_Noter->Count("FE.SetLevel"), 0u);
    EXPECT_EQ(m_Noter->Count("FE.LoadScheme"), 0u);
    EXPECT_EQ(Text("ZND.Level.Current"), "Dest.Strongholds");
}

// A quick start before any menu ("/NOFRONTEND"): the team control service does not run yet, but
// the flow's team control still draws new names for each team and loads the real Blaster.
TEST_F(SetUpCommandsTest, AQuickStartBeforeTheMenusTakesFreshNamesAndTheRealBlaster)
{
    // Ten names for the eight Gribs of two teams, so the list cannot run out while four different
    // ones are drawn for each team.
    AddValue("FE.RandomGribNames", "Ace,Bob,Cid,Dot,Eve,Fay,Gus,Hal,Ivy,Jon");
    // Names left over from an earlier game. If the quick start reused them instead of drawing,
    // "Stale" would turn up in the sets checked below.
    for (int n = 1; n <= 6; ++n)
        AddValue(("User.HumanGrib" + std::to_string(n)).c_str(), "Stale");
    AddValue("FETXT.Factory.Blaster", "Blaster");
    auto* locked = AddRecord<WeaponFactoryCollective>("DATA.LockedWeapons");
    ZefPtr<StoreWeaponFactory> blaster(static_cast<StoreWeaponFactory*>(StoreWeaponFactory::sClass.CreateInstance()));
    ZefPtr<WeaponFactoryContainer> part(
        static_cast<WeaponFactoryContainer*>(WeaponFactoryContainer::sClass.CreateInstance()));
    // The part carries a text key, not a display name. The command has to look the key up, which
    // is why the check at the end expects "Blaster".
    part->m_Name = "FETXT.Factory.Blaster";
    blaster->m_Weapon.Set(part.Get());
    ASSERT_EQ(locked->m_Weapons.Append(blaster.Get()), S_OK);
    ZNInstallTeamControlAdapter();
    Start();
    Prepare("QuickStart");
    // Removed before the checks: a failing ASSERT leaves the test at once and would otherwise
    // leave the adapter installed for the tests that follow.
    ZNRemoveTeamControlAdapter();

    for (uint32_t slot = 0; slot < 2; ++slot) {
        // Four different names for each team, none left from before and none a stand-in.
        std::set<std::string> names;
        // Names are gathered per team, so a repeat within one team shrinks the set below four. A
        // name shared between the two teams would not be noticed here.
        for (uint32_t grib = 0; grib < 4; ++grib) {
            const XString* name = m_Init->GetTeamGribName(slot, grib);
            ASSERT_NE(name, nullptr);
            names.insert(name->c_str());
        }
        EXPECT_EQ(names.size(), 4u);
        EXPECT_EQ(names.count("Stale"), 0u);
        EXPECT_EQ(names.count(""), 0u);
        EXPECT_EQ(names.count("T" + std::to_string(slot + 1) + " Grib 3"), 0u);
        const StoreWeaponFactory* weapon = m_Init->GetTeamCustomWeapon(slot);
        ASSERT_NE(weapon, nullptr);
        ASSERT_NE(weapon->m_Weapon.Get(), nullptr);
        EXPECT_EQ(std::string(weapon->m_Weapon.Get()->m_Name.c_str()), "Blaster");
    }
    // The two slots never share a weapon record.
    EXPECT_NE(m_Init->GetTeamCustomWeapon(0), m_Init->GetTeamCustomWeapon(1));
}

TEST_F(SetUpCommandsTest, AQuickStartChoosesAnUnlockedLevelOrTheOneGiven)
{
    // With a single multiplayer level on record the choice has one possible outcome, whatever is
    // drawn.
    AddLevel("Multi.Hills", kLT_Multiplayer, 1);
    MissionService* missions = Start();
    missions->RunSetUpCommand("QuickStart", nullptr);
    EXPECT_EQ(m_Noter->Texts("FE.SetLevel"), std::vector<std::string>{"Multi.Hills"});
    // A level passed with the command is announced as it stands; "Multi.Given" has no record here
    // and is still used.
    missions->RunSetUpCommand("QuickStartHvH", "Multi.Given");
    EXPECT_EQ(m_Noter->Texts("FE.SetLevel").back(), "Multi.Given");
    EXPECT_EQ(m_Init->m_T2_Skill, 0);
    EXPECT_EQ(std::string(m_Init->m_T2_Flag.c_str()), "Flag.Crown");
}

TEST_F(SetUpCommandsTest, FiveAttractGamesPlayTheFiveLevelsInTurn)
{
    MissionService* missions = Start();
    const std::vector<std::string> table = {"Multi.MineAllMine", "Multi.NiceToSiege", "Multi.DestructAndServe",
                                            "Multi.ValleyOfDinoGribs", "Multi.CarpetCapers"};
    // One game more than there are levels, so the turn has to wrap around to where it began.
    for (int i = 0; i < 6; ++i)
        missions->RunSetUpCommand("AttractGame", nullptr);
    const std::vector<std::string> levels = m_Noter->Texts("FE.SetLevel");
    ASSERT_EQ(levels.size(), 6u);
    // The counter lives as long as the program: find where this run started in the table.
    size_t start = 0;
    // The size check comes first so that an unknown level name ends the search at the table's end,
    // where the ASSERT below reports it, instead of reading past it.
    while (start < table.size() && table[start] != levels[0])
        ++start;
    ASSERT_LT(start, table.size());
    // If the run started at entry 3, the third game (i = 2) is entry (3 + 2) % 5 = 0,
    // "Multi.MineAllMine", and the sixth is entry 3 again.
    for (size_t i = 0; i < levels.size(); ++i)
        EXPECT_EQ(levels[i], table[(start + i) % 5]) << i;
    // Both skills are above 0, so the computer plays both sides.
    EXPECT_EQ(m_Init->m_T1_Skill, 5);
    EXPECT_EQ(m_Init->m_T2_Skill, 3);
    EXPECT_EQ(Text("GameOver.GameType"), "Quick");
    // The first set-up message has to be the clearing one, or what a previous game left would mix
    // with the new set-up.
    EXPECT_EQ(m_Noter->Texts("ZNMsg.SetUpGame").front(), "ClearGame");
}

TEST_F(SetUpCommandsTest, CommandNamesAreComparedWithoutCaseButBasicSchemeExactly)
{
    MissionService* missions = Start();
    // The lower-case name must not run the command, so the turn time is still something other than
    // 45000; the exact spelling then sets it.
    missions->RunSetUpCommand("basicscheme", nullptr);
    EXPECT_NE(m_Scheme->m_TurnTime, 45000);
    missions->RunSetUpCommand("BasicScheme", nullptr);
    EXPECT_EQ(m_Scheme->m_TurnTime, 45000);
    // Empty, null and overlong names have no check of their own: they pass by returning without a
    // crash.
    missions->RunSetUpCommand("", nullptr);
    missions->RunSetUpCommand(nullptr, nullptr);
    missions->RunSetUpCommand(std::string(5000, 'Q').c_str(), nullptr);

    // "SinglePlayer" keeps a one-team game of the first team; with no teams it changes nothing.
    missions->RunSetUpCommand("SinglePlayer", nullptr);
    EXPECT_EQ(m_Init->m_NumberOfTeams, 0u);
    m_Init->m_NumberOfTeams = 2;
    missions->RunSetUpCommand("singleplayer", nullptr);
    EXPECT_EQ(m_Init->m_NumberOfTeams, 1u);

    // The selected team's Grib count and group, or 1 and 0 when it is in no slot.
    ASSERT_EQ(ZNSetDataString("FE.SelectedTeam", "Nobody"), S_OK);
    // The name set above belongs to no slot, so the command falls back to one Grib and group 0
    // instead of keeping older values.
    missions->RunSetUpCommand("TeamAdjust", nullptr);
    EXPECT_EQ(Text("FE.GribsInTeam"), "1");
    EXPECT_EQ(Text("FE.AlliedNumber"), "0");

    // With a level given at start every command only names the test level.
    GetAppData()->LevelGiven = true;
    missions->RunSetUpCommand("Gribpot", nullptr);
    // The list holds exactly one entry, so none of the commands run earlier in this test announced
    // a level either.
    EXPECT_EQ(m_Noter->Texts("FE.SetLevel"), std::vector<std::string>{"Test"});
    GetAppData()->LevelGiven = false;
}

TEST_F(SetUpCommandsTest, TheSlotMachineReelsAreKeptAndGivenBack)
{
    Start();
    // A cancel with no "Init" before it has no kept reels to give back, and the reel reads 1.
    SetUpBroadcastText("FE.Gribpot", "Cancel");
    EXPECT_EQ(Int("FE.Gribpot.Reel2"), 1);
    ASSERT_EQ(ZNSetDataInt("FE.Gribpot.Reel2", 7), S_OK);
    // "Init" keeps the reels as they are now, with reel 2 at 7. The 9 written next is thrown away
    // by "Cancel", which brings the 7 back.
    SetUpBroadcastText("FE.Gribpot", "Init");
    ASSERT_EQ(ZNSetDataInt("FE.Gribpot.Reel2", 9), S_OK);
    SetUpBroadcastText("FE.Gribpot", "Cancel");
    EXPECT_EQ(Int("FE.Gribpot.Reel2"), 7);
    // The set-up command starts the machine afresh, so the 7 just given back becomes 1 again.
    Prepare("Gribpot");
    EXPECT_EQ(Int("FE.Gribpot.Reel2"), 1);
}

TEST_F(SetUpCommandsTest, AChallengeNeverWonShowsAnEmptyRecord)
{
    // Three scores for two challenges: the second challenge reads entry 2, which matches its level
    // number and not its page, 1. With fewer scores the lines below would index past the end.
    for (uint32_t i = 0; i < 3; ++i) {
        ZefPtr<HighScoreData> score(static_cast<HighScoreData*>(HighScoreData::sClass.CreateInstance()));
        // This name and time together stand for a challenge nobody has won, so the record text
        // stays empty instead of showing them.
        score->m_WinnerName = "Failed";
        score->m_WinnerTime = 99999;
        ASSERT_EQ(m_Barracks->m_HighScores.Append(score.Get()), S_OK);
    }
    AddLevel("Challenge.One", kLT_Challenge_Quickest, 1);
    AddLevel("Challenge.Two", kLT_Challenge_Quickest, 2);
    Start();
    m_Init->m_NumberOfTeams = 1;
    m_Init->m_T1_Name = "Heroes";
    // What follows the "^" does not hinder the command: it still runs as "SetUp" and shows the
    // first page.
    SetUpBroadcastText("ZNMsg.Challenge", "SetUp^unused");
    EXPECT_EQ(Text("ZND.MissionRecord"), "");
    EXPECT_EQ(Text("ZND.Level.Current"), "Challenge.One");
    // ZND.Next is 1 while another page follows and 0 on the last one.
    EXPECT_EQ(Int("ZND.Next"), 1);
    EXPECT_EQ(Text("User.HumanTeamName"), "Heroes");
    // 754 seconds are 12 * 60 + 34, shown as "12:34" after the winner's name.
    m_Barracks->m_HighScores[2]->m_WinnerTime = 754;
    m_Barracks->m_HighScores[2]->m_WinnerName = "Ace";
    SetUpBroadcastText("ZNMsg.Challenge", "Next");
    EXPECT_EQ(Text("ZND.MissionRecord"), "Ace - 12:34");
    EXPECT_EQ(Int("ZND.Next"), 0);
    // A page past the end is brought back to the last.
    SetUpBroadcastText("ZNMsg.Challenge", "Next");
    // The challenge pages use the same page value as the tutorials. It counts from 0, so 1 is the
    // last of the two pages.
    EXPECT_EQ(Int("ZND.CurrentTutorial"), 1);

    // From one hour on, the text gains an hours part and pads the minutes: 3605 seconds are 1
    // hour, 0 minutes and 5 seconds.
    EXPECT_EQ(ZNFormatRecordText("X", 3600 + 5), "X - 1:00:05");
}

TEST_F(SetUpCommandsTest, TutorialPagesStopAtTheFirstNotDone)
{
    AddLevel("Tutorial.A", kLT_Tutorial, 0);
    AddLevel("Tutorial.B", kLT_Tutorial, 1);
    Start();
    m_Init->m_NumberOfTeams = 1;
    m_Init->m_T1_Name = "Heroes";
    SetUpBroadcastText("ZNMsg.Tutorial", "SetUp");
    EXPECT_EQ(Int("ZND.CurrentTutorial"), 0);
    // A second tutorial exists, but the first is not done yet, so no next page is offered.
    EXPECT_EQ(Int("ZND.Next"), 0);
    m_Team->m_TutorialsDone = 40; // beyond the list: the last one shows
    SetUpBroadcastText("ZNMsg.Tutorial", "SetUp");
    // The count of 40 is brought down to the last valid index, 1 for two tutorials, so the list is
    // not read past its end.
    EXPECT_EQ(Int("ZND.CurrentTutorial"), 1);
    EXPECT_EQ(Text("ZND.Level.Current"), "Tutorial.B");
    EXPECT_EQ(Text("ZND.MissionTitle"), "Not Found: "); // no display text of an empty name
}

TEST_F(SetUpCommandsTest, AccessoriesComeFromTheDrawModuloTheirKind)
{
    // The draw is passed in, so these results are fixed. An empty name is a proper outcome: hat
    // draw 17 and gloves draw 21 give none, while 15 and 20 name an item.
    EXPECT_EQ(MissionService::AccessoryForDraw("Hat", 17), "");
    EXPECT_EQ(MissionService::AccessoryForDraw("Hat", 15), "ZNFE.A.Hat.Police");
    EXPECT_EQ(MissionService::AccessoryForDraw("Gloves", 20), "ZNFE.A.Gloves.Ringed");
    EXPECT_EQ(MissionService::AccessoryForDraw("Gloves", 21), "");
    EXPECT_EQ(MissionService::AccessoryForDraw("Tash", 4), "ZNFE.A.Mustache.Curly");
    EXPECT_EQ(MissionService::AccessoryForDraw("Glasses", 12), "ZNFE.A.Glasses.Monocle");
    EXPECT_EQ(MissionService::AccessoryForDraw("hat", 1), "");
    // An empty or null kind gives an empty name whatever is drawn, so even the random call can be
    // checked exactly.
    EXPECT_EQ(MissionService::RandomAccessory(""), "");
    EXPECT_EQ(MissionService::RandomAccessory(nullptr), "");
}

TEST_F(SetUpCommandsTest, TheStoryPreparesTheStoredTeamAndItsMission)
{
    AddLevel("Story.00", kLT_Story, 0);
    ZefPtr<StoredTeamData> other(static_cast<StoredTeamData*>(StoredTeamData::sClass.CreateInstance()));
    MissionService* missions = Start();
    // Nothing to show yet: the story keeps the level already set.
    missions->ShowMission();
    m_Init->m_NumberOfTeams = 2;
    Prepare("Story");
    // The story is played by one team, so the two teams set above are cut to one, and slot 1 takes
    // its flag from the stored "Heroes".
    EXPECT_EQ(m_Init->m_NumberOfTeams, 1u);
    EXPECT_EQ(std::string(m_Init->m_T1_Flag.c_str()), "Flag.Heroes");
    EXPECT_EQ(Text("GameOver.SubGameType"), "Story");
    EXPECT_EQ(m_Noter->Count("FE.SetLevel"), 0u);
    // The order matters: before this message the story command announces no level, and after it
    // the same command announces "Story.00".
    SetUpBroadcastText("ZNFE.ShowCurLevel", "");
    Prepare("Story");
    EXPECT_EQ(m_Noter->Texts("FE.SetLevel"), std::vector<std::string>{"Story.00"});

    // A team of no stored name, and easter eggs that name no item, change nothing.
    missions->PrepareMissionTeam("Nobody");
    missions->PrepareMissionTeam(nullptr);
    EXPECT_EQ(std::string(m_Init->m_T1_Name.c_str()), "Heroes");
    missions->EasterEggFound("No.Such.Item");
    missions->EasterEggFound(nullptr);
}

TEST_F(SetUpCommandsTest, AnEasterEggIsUnlockedPaidAndShownOnce)
{
    ZNFE_UnlockableItem* item = AddRecord<ZNFE_UnlockableItem>("Lock.Hat.Gold");
    item->m_State = kUS_Purchasable;
    item->m_Value = 250;
    // Another text key: it resolves to "Golden hat", which then fills the "%s" of the name
    // template.
    item->m_DescriptionName = "FETXT.Hat.Gold";
    AddValue("FETXT.Hat.Gold", "Golden hat");
    AddValue("FETXT.EasterEgg.Name.Template", "You found: %s!");
    AddValue("FETXT.EasterEgg.Coins.Template", "%s coins"); // a broken template: the plain number shows
    AddValue("ZNFE.EasterEgg.Name", "");
    AddValue("ZNFE.EasterEgg.Coins", "");
    // The starting balance: the item's value of 250 is added to it, giving 350.
    AddValue("ZNFE.Shop.Balance", int32_t(100));
    AddValue("GameOver.EasterEgg", int32_t(0));
    Start();
    SetUpBroadcastText("ZNMsg.EasterEggFound", "Lock.Hat.Gold");
    EXPECT_EQ(Text("ZNFE.EasterEgg.Name"), "You found: Golden hat!");
    EXPECT_EQ(Text("ZNFE.EasterEgg.Coins"), "250");
    EXPECT_EQ(Int("ZNFE.Shop.Balance"), 350);
    EXPECT_EQ(Int("GameOver.EasterEgg"), 1);
    // The same find again pays nothing, so the balance stays at 350 instead of rising to 600.
    SetUpBroadcastText("ZNMsg.EasterEggFound", "Lock.Hat.Gold");
    EXPECT_EQ(Int("ZNFE.Shop.Balance"), 350);
}

} // namespace

namespace {

// Built on FlowTest directly and not on FrontEndTest, so the barracks and the "Heroes" team of the
// tests above are not there.
class SetUpWithoutRecordsTest : public FlowTest
{
};

// Without the next game's records every set-up and command logs what is missing and goes on.
TEST_F(SetUpWithoutRecordsTest, EverySetUpAndCommandRunsWithoutTheRecords)
{
    RegisterVocabulary();
    // The service is created and added as a task by hand, since the Start() helper belongs to the
    // other fixture.
    ZefPtr<MissionService> missions(static_cast<MissionService*>(MissionService::sClass.CreateInstance()));
    ASSERT_NE(m_Tasks->AddTask(missions.Get()), kNoTask);
    // Most of these calls have no check: getting through the list without a crash is the result.
    // The empty name at its end covers a set-up that matches nothing.
    for (const char* setUp : {"ClearTeams", "ClearGame", "Gribpot", "Multiplayer", "NetworkHost", "NetworkClient",
                              "Network", "Fort", "Destruction", "Statue", "Survivor", "Tutorial", "Challenges", ""})
        FlowControlService::SetUpGame(setUp, true);
    for (const char* command :
         {"Story",          "MultiPlayer",      "SinglePlayer",    "ResetNetwork",      "Network",      "QuickStart",
          "NetQuickStart",  "AttractGame",      "QuickDebug",      "TeamAdjust",        "Gribpot",      "Locks",
          "ControllerSave", "ControllerCancel", "ForceCancel",     "ZNFE_TEST",         "Scheme",       "BasicScheme",
          "QuickStartHvC",  "QuickStartHvH",    "QuickStartHvHvH", "QuickStartHvHvHvH", "TwoLocalSides"})
        missions->RunSetUpCommand(command, nullptr);
    // With no level records there is no page to show, so both page commands have to cope with an
    // empty list.
    missions->TutorialCommand("SetUp");
    missions->ChallengeCommand("Next");
    missions->BuildMissionList();
    // Building the list without records must leave it empty, not filled with null entries.
    EXPECT_EQ(missions->GetMissionList().size(), 0u);
    // Takes the service off the task list while the test's own pointer to it is still in scope.
    m_Tasks->RemoveAllTasks();
}

} // namespace

// The mission service's bookkeeping of single-player progress: the story team's mission list and
// chapters, tutorials done, challenge records, the level lists and their locks.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_LevelDetails.h"
#include "code/brantle/data/frontend/ZNFE_UnlockableItem.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/setup/StoredTeamData.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/flow/MissionService.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Fixture for the mission service. SetUp lays out the data the service reads: one stored team,
// three empty records, the set-up record and a full story of five chapters with five missions. A
// test then adjusts that data, calls Start and checks the service's answers together with what it
// wrote back into m_Team, m_Barracks and m_Init.
class MissionServiceTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        m_Barracks = Add<TeamDataColective>("DATA.TeamBarracks");
        // The barracks' list takes the team over from this local pointer. m_Team stays a plain
        // pointer into that entry, so a test that removes the entry has to hold its own reference
        // first.
        ZefPtr<StoredTeamData> team(static_cast<StoredTeamData*>(StoredTeamData::sClass.CreateInstance()));
        team->m_TeamName = "Heroes";
        ASSERT_EQ(m_Barracks->m_Teams.Append(team.Get()), S_OK);
        m_Team = team.Get();
        // Records 0 to 2 exist, each with the placeholder holder and time of a challenge nobody
        // has won. Index 3 is therefore the first one past the end.
        for (uint32_t i = 0; i < 3; ++i) {
            ZefPtr<HighScoreData> score(static_cast<HighScoreData*>(HighScoreData::sClass.CreateInstance()));
            score->m_WinnerName = "Failed";
            score->m_WinnerTime = 99999;
            ASSERT_EQ(m_Barracks->m_HighScores.Append(score.Get()), S_OK);
        }
        m_Init = Add<GameInitData>("GM.GameInitData");
        // One team whose name matches the stored team and ZNFE.MissionTeamName. The three have to
        // agree for the service to find m_Team as the story team.
        m_Init->m_NumberOfTeams = 1;
        m_Init->m_T1_Name = "Heroes";
        AddValue("ZNFE.MissionTeamName", "Heroes");
        AddValue("ZND.CurrentTutorial", int32_t(0));
        AddValue("ElapsedRoundTime", uint32_t(0));
        AddValue("LevelDetailsName", "");
        // Level numbers are written as two digits, chapter then position, while the mission list
        // counts straight through. Chapter 2, position 3 is "Story.23" with number 23, but its
        // place in the full list is 5 * 2 + 3 = 13.
        for (uint32_t chapter = 0; chapter < 5; ++chapter)
            for (uint32_t position = 0; position < 5; ++position)
                AddLevel(("Story." + std::to_string(chapter) + std::to_string(position)).c_str(), kLT_Story,
                         10 * chapter + position);
    }
    void TearDown() override
    {
        // The task list is emptied before the last reference is dropped, so the service leaves
        // while the data it works on is still there. A test that has already let the service go
        // skips this.
        if (m_Service) {
            m_Tasks->RemoveAllTasks();
            m_Service = nullptr;
        }
        FlowTest::TearDown();
    }
    // Creates a record, stores it under the name and hands back the pointer the data set returns
    // for that name, so that tests change the very record the service will look up.
    template <class Record> Record* Add(const char* name)
    {
        ZefPtr<Record> record(static_cast<Record*>(Record::sClass.CreateInstance()));
        EXPECT_EQ(m_Data->AddResource(XString(name), static_cast<XContainer*>(record.Get()), 0, 0), S_OK) << name;
        XContainer* stored = nullptr;
        EXPECT_EQ(m_Data->GetContainer(XString(name), &stored), S_OK);
        return static_cast<Record*>(stored);
    }
    // An empty lock means the level has none; otherwise it names the ZNFE_UnlockableItem whose
    // state decides whether the level is listed.
    ZNFE_LevelDetails* AddLevel(const char* name, ZNFE_LevelTypeEnum type, uint32_t number, const char* lock = "")
    {
        ZNFE_LevelDetails* level = Add<ZNFE_LevelDetails>(name);
        level->m_Level_Type = type;
        level->m_Level_Number = number;
        level->m_Lock = lock;
        return level;
    }
    // Levels and locks are put in place before this call, because the tests read the level lists
    // straight after it without asking for them to be built.
    MissionService* Start()
    {
        m_Service = static_cast<MissionService*>(MissionService::sClass.CreateInstance());
        EXPECT_NE(m_Tasks->AddTask(m_Service.Get()), kNoTask);
        return m_Service.Get();
    }
    // Sizes the team's flag list to exactly the given entries, so a test can also set up a list
    // shorter than a chapter. The flags belong to the team's current chapter.
    void SetDone(std::vector<uint32_t> done)
    {
        uint32_t* flags = m_Team->m_StoryMissionsCompleted.Edit(uint32_t(done.size()));
        ASSERT_NE(flags, nullptr);
        for (size_t i = 0; i < done.size(); ++i)
            flags[i] = done[i];
    }
    // Copies the flags out at their present length, so a comparison catches a list that was
    // widened or cut as well as a wrong flag.
    std::vector<uint32_t> Done() const
    {
        std::vector<uint32_t> done;
        for (uint32_t i = 0; i < m_Team->m_StoryMissionsCompleted.GetCount(); ++i)
            done.push_back(m_Team->m_StoryMissionsCompleted[i]);
        return done;
    }

    TeamDataColective* m_Barracks = nullptr;
    StoredTeamData* m_Team = nullptr;
    GameInitData* m_Init = nullptr;
    ZefPtr<MissionService> m_Service;
};

// Chapters 0 and 1 give ten missions shown as done whatever the flags say. Chapter 2 adds its
// first four with their own flags, which makes 14. The selection falls on the first mission not
// done: 10 + 1 = 11.
TEST_F(MissionServiceTest, TheMissionListShowsEarlierChaptersDoneAndTheCurrentOnesFlags)
{
    m_Team->m_StoryChapter = 2;
    SetDone({1, 0, 1, 0, 0});
    MissionService* missions = Start();
    EXPECT_EQ(ZNGetMissionProgress(), missions);
    missions->BuildMissionList();
    ASSERT_EQ(missions->GetMissionList().size(), 14u);
    EXPECT_EQ(missions->GetMissionList()[10], "Story.20");
    const std::vector<uint8_t> expected = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0};
    EXPECT_EQ(missions->GetCompletedFlags(), expected);
    EXPECT_EQ(missions->GetSelectedMission(), 11u);

    // With the first four done the fifth joins the list and is chosen.
    SetDone({1, 1, 1, 1, 0});
    missions->BuildMissionList();
    EXPECT_EQ(missions->GetMissionList().size(), 15u);
    EXPECT_EQ(missions->GetSelectedMission(), 14u);
    // The result tells whether the selection stands at the end of the list: 1 on index 14 of 15,
    // then 0 after stepping back to 13.
    EXPECT_EQ(missions->NextMission(), 1u); // the last one
    EXPECT_EQ(missions->PreviousMission(), 0u);
    EXPECT_EQ(missions->GetSelectedMission(), 13u);
}

// A data set whose story ends with its first chapter: the team that has finished it is shown the
// chapter's last mission, whose replay changes nothing, not a mission past the list.
TEST_F(MissionServiceTest, AFinishedChapterWithoutANextOneShowsItsLastMission)
{
    for (uint32_t chapter = 1; chapter < 5; ++chapter)
        for (uint32_t position = 0; position < 5; ++position) {
            const std::string name = "Story." + std::to_string(chapter) + std::to_string(position);
            XContainer* level = nullptr;
            ASSERT_EQ(m_Data->GetContainer(XString(name.c_str()), &level), S_OK);
            static_cast<ZNFE_LevelDetails*>(level)->m_Level_Type = kLT_Multiplayer; // no longer a story mission
        }
    // Chapter 1 now holds no missions, which is the state a team is left in after winning chapter
    // 0 of such a data set.
    m_Team->m_StoryChapter = 1;
    SetDone({0, 0, 0, 0, 0});
    MissionService* missions = Start();
    missions->BuildStoryMissionTable();
    missions->BuildMissionList();
    ASSERT_EQ(missions->GetMissionList().size(), 5u);
    EXPECT_EQ(missions->GetSelectedMission(), 4u);
    const char* shown = nullptr;
    ASSERT_EQ(ZNGetDataString("LevelDetailsName", &shown), S_OK);
    EXPECT_STREQ(shown, "Story.04");
    // The selected mission belongs to chapter 0, behind the team's chapter 1, so neither the
    // chapter nor the flags move.
    EXPECT_EQ(missions->MissionCompleted(), 1u);
    EXPECT_EQ(m_Team->m_StoryChapter, 1u);
    EXPECT_EQ(Done(), (std::vector<uint32_t>{0, 0, 0, 0, 0}));
}

// The result of MissionCompleted is 0 when the win ends the story and 1 otherwise, also when
// nothing was recorded.
TEST_F(MissionServiceTest, WinningTheFifthMissionOpensTheNextChapterAndTheLastEndsTheStory)
{
    m_Team->m_StoryChapter = 1;
    SetDone({1, 1, 1, 1, 0});
    MissionService* missions = Start();
    // Index 9 is chapter 1, position 4 (9 / 5 = 1, remainder 4), the one flag still open. Winning
    // it completes the chapter, so the chapter number goes up and the five flags start again at
    // zero.
    missions->SetSelectedMission(9);
    EXPECT_EQ(missions->MissionCompleted(), 1u);
    EXPECT_EQ(m_Team->m_StoryChapter, 2u);
    EXPECT_EQ(Done(), (std::vector<uint32_t>{0, 0, 0, 0, 0}));

    // A mission of an earlier chapter changes nothing.
    missions->SetSelectedMission(3);
    EXPECT_EQ(missions->MissionCompleted(), 1u);
    EXPECT_EQ(Done(), (std::vector<uint32_t>{0, 0, 0, 0, 0}));

    m_Team->m_StoryChapter = 4;
    SetDone({1, 1, 1, 1, 0});
    // Index 24 is the last mission of the last chapter. There is no chapter 5 to open, so the
    // chapter stays at 4, and a second win gives the same answer.
    missions->SetSelectedMission(24);
    EXPECT_EQ(missions->MissionCompleted(), 0u);
    EXPECT_EQ(missions->MissionCompleted(), 0u); // won again later
    EXPECT_EQ(m_Team->m_StoryChapter, 4u);
    // A list short of five entries (an old save) is widened, not read past.
    SetDone({1});
    // Index 21 is chapter 4, position 1. The single stored flag is kept, the list grows to five
    // entries and the second flag is set.
    missions->SetSelectedMission(21);
    EXPECT_EQ(missions->MissionCompleted(), 1u);
    EXPECT_EQ(Done(), (std::vector<uint32_t>{1, 1, 0, 0, 0}));
}

// A tutorial counts when ZND.CurrentTutorial equals the number already done. With 0 done, tutorial
// 0 raises the count to 1; repeating it changes nothing, and tutorial 1 then raises it to 2.
TEST_F(MissionServiceTest, OnlyTheFirstTutorialNotYetDoneCounts)
{
    MissionService* missions = Start();
    missions->TutorialCompleted();
    EXPECT_EQ(m_Team->m_TutorialsDone, 1u);
    missions->TutorialCompleted(); // tutorial 0 again
    EXPECT_EQ(m_Team->m_TutorialsDone, 1u);
    ASSERT_EQ(ZNSetDataInt("ZND.CurrentTutorial", 1), S_OK);
    missions->TutorialCompleted();
    EXPECT_EQ(m_Team->m_TutorialsDone, 2u);
}

// The current challenge is an index into the challenge list, which is ordered by level number,
// while the record is found by the level's own number. Index 1 is Challenge.A, whose number 2
// picks record 2.
TEST_F(MissionServiceTest, AChallengeRecordNeedsAFasterTime)
{
    AddLevel("Challenge.A", kLT_Challenge_Quickest, 2);
    AddLevel("Challenge.B", kLT_Challenge_Endurance, 0);
    MissionService* missions = Start();
    ASSERT_EQ(missions->GetLevelCount(MissionService::kChallengeList), 2u);
    ASSERT_EQ(ZNSetDataInt("ZND.CurrentTutorial", 1), S_OK); // Challenge.A, record 2
    EXPECT_EQ(missions->GetCurrentChallengeRecord(), 99999u);
    struct Case
    {
        uint32_t elapsedMs;
        bool record;
        uint32_t time;
    };
    // Times are compared in whole seconds. 125900 ms is cut to 125 and beats 99999; 125000 ms is
    // also 125, and an equal time is no record; 61000 ms gives 61 and wins.
    const Case cases[] = {{125900, true, 125}, {125000, false, 125}, {61000, true, 61}};
    for (const Case& c : cases) {
        ASSERT_EQ(ZNSetDataInt("ElapsedRoundTime", int32_t(c.elapsedMs)), S_OK);
        EXPECT_EQ(missions->ChallengeCompleted(), c.record) << c.elapsedMs;
        uint32_t time = 0;
        std::string holder;
        EXPECT_EQ(missions->GetHighscore(2, &time, &holder), 0u);
        EXPECT_EQ(time, c.time);
        EXPECT_EQ(holder, "Heroes");
    }
    uint32_t time = 0;
    std::string holder;
    // Past the last record the call returns 1 and still fills both outputs, with the same values
    // an unwon record has. Writing past the end is refused with 1 too.
    EXPECT_EQ(missions->GetHighscore(3, &time, &holder), 1u);
    EXPECT_EQ(time, 99999u);
    EXPECT_EQ(holder, "Failed");
    EXPECT_EQ(missions->SetHighscore(7, 1, "x"), 1u);
}

// Of the six tutorials, number 20 is out of range and number 5 has a closed lock, which leaves
// four. They are listed by level number, not in the order they were added.
TEST_F(MissionServiceTest, LevelListsLeaveOutLockedAndOutOfRangeLevels)
{
    Add<ZNFE_UnlockableItem>("Lock.Closed")->m_State = kUS_Purchasable;
    Add<ZNFE_UnlockableItem>("Lock.Open")->m_State = kUS_Unlocked;
    AddLevel("Tutorial.1", kLT_Tutorial, 1);
    AddLevel("Tutorial.0", kLT_Tutorial, 0);
    AddLevel("Tutorial.20", kLT_Tutorial, 20);
    AddLevel("Tutorial.Locked", kLT_Tutorial, 5, "Lock.Closed");
    AddLevel("Tutorial.Open", kLT_Tutorial, 6, "Lock.Open");
    // A lock name without a record counts as open, so a level that names one stays in the list.
    AddLevel("Tutorial.NoSuchLock", kLT_Tutorial, 7, "Lock.Missing");
    // The two multiplayer levels differ in their theme type alone, and one of them is left out of
    // list 0.
    AddLevel("Multi.A", kLT_Multiplayer, 0)->m_Theme_Type = kTT_PreSelectedTheme;
    AddLevel("Multi.B", kLT_Multiplayer, 0)->m_Theme_Type = kTT_Camelot;
    MissionService* missions = Start();
    EXPECT_EQ(missions->GetLevelCount(MissionService::kTutorialList), 4u);
    const char* expected[] = {"Tutorial.0", "Tutorial.1", "Tutorial.Open", "Tutorial.NoSuchLock"};
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(missions->GetLevelName(MissionService::kTutorialList, i), expected[i]);
    // An index past the end, or a list that does not exist, answers "failed" for a name, 999 for a
    // number and 0 for a count.
    EXPECT_EQ(missions->GetLevelName(MissionService::kTutorialList, 4), "failed");
    EXPECT_EQ(missions->GetLevelNumber(MissionService::kTutorialList, 2), 6u);
    EXPECT_EQ(missions->GetLevelNumber(MissionService::kTutorialList, 9), 999u);
    EXPECT_EQ(missions->GetLevelCount(0), 1u);
    EXPECT_EQ(missions->GetLevelCount(5), 0u);
    EXPECT_EQ(missions->GetLevelName(5, 0), "failed");
    // The argument is the two-digit level number, chapter 4 and position 4, not a place in the
    // mission list.
    EXPECT_EQ(missions->GetStoryLevel(44), "Story.44");
    EXPECT_TRUE(missions->IsLocked("Lock.Closed"));
    EXPECT_FALSE(missions->IsLocked("Lock.Missing"));
    EXPECT_FALSE(missions->IsLocked(""));
    // Both lock records are counted, whatever their state.
    EXPECT_EQ(missions->CountUnlockables(), 2u);
}

// Entries and records that are missing are passed over: an empty stored-team entry before the
// story team, a story level whose record went after the table was built, an easter egg named
// after a level. The mission page's language texts that do not fit their values give way to the
// plain forms.
TEST_F(MissionServiceTest, MissingRecordsArePassedOverAndBrokenTemplatesGiveWay)
{
    // Removing the entry drops the barracks' reference. This one keeps the team alive until it is
    // appended again behind the empty entry.
    ZefPtr<StoredTeamData> team(m_Team);
    ASSERT_EQ(m_Barracks->m_Teams.Remove(0), S_OK);
    ASSERT_EQ(m_Barracks->m_Teams.Append(nullptr), S_OK);
    ASSERT_EQ(m_Barracks->m_Teams.Append(team.Get()), S_OK);
    m_Team->m_StoryChapter = 1;
    m_Team->m_Flag = "Flag.Heroes";
    AddValue("FETXT.PageN", "Page %s%n");
    AddValue("FETXT.TimeBonusFormat", "%s");
    for (const char* name : {"ZNFE.MissionPage", "ZNFE.MissionBonusTime"})
        AddValue(name, "");
    MissionService* missions = Start();
    ASSERT_EQ(m_Data->DeleteResource(XString("Story.02")), S_OK);
    ZNFE_LevelDetails* first = nullptr;
    {
        XContainer* record = nullptr;
        ASSERT_EQ(m_Data->GetContainer(XString("Story.00"), &record), S_OK);
        first = static_cast<ZNFE_LevelDetails*>(record);
    }
    // Set on the stored record after Start, so ShowMission has to read the level as it is now. 125
    // seconds shows as 2:05 (2 * 60 + 5).
    first->m_BonusTime = 125;
    missions->BuildMissionList();
    // The first chapter without its third mission, then the second chapter's first four.
    EXPECT_EQ(missions->GetMissionList().size(), 8u);
    EXPECT_EQ(missions->GetMissionList()[2], "Story.03");
    missions->SetSelectedMission(0);
    missions->ShowMission();
    const char* value = nullptr;
    ASSERT_EQ(ZNGetDataString("ZNFE.MissionPage", &value), S_OK);
    EXPECT_STREQ(value, "1");
    ASSERT_EQ(ZNGetDataString("ZNFE.MissionBonusTime", &value), S_OK);
    EXPECT_STREQ(value, "2:05");

    // A different name goes in first, so the check proves that the name was written and not just
    // left from SetUp. The flag comes from the stored team found behind the empty entry.
    m_Init->m_T1_Name = "Before";
    missions->PrepareMissionTeam("Heroes");
    EXPECT_EQ(m_Init->m_T1_Name, "Heroes");
    EXPECT_EQ(m_Init->m_T1_Flag, "Flag.Heroes");
    missions->EasterEggFound("Story.00");
    EXPECT_EQ(missions->MissionCompleted(), 1u);
}

// Deleting the two records leaves m_Barracks, m_Team and m_Init without their objects, so this
// test must not use the members or the helpers that read them. Calls fall back to plain answers:
// mission 0, no record, a time of 99999.
TEST_F(MissionServiceTest, WithoutBarracksOrSetUpNothingChangesAndNothingFails)
{
    ASSERT_EQ(m_Data->DeleteResource(XString("DATA.TeamBarracks")), S_OK);
    ASSERT_EQ(m_Data->DeleteResource(XString("GM.GameInitData")), S_OK);
    ErrorReportCapture errors;
    MissionService* missions = Start();
    missions->BuildMissionList(); // no story team: the first chapter, nothing done
    EXPECT_EQ(missions->GetSelectedMission(), 0u);
    EXPECT_EQ(missions->MissionCompleted(), 1u);
    missions->TutorialCompleted();
    EXPECT_FALSE(missions->ChallengeCompleted());
    EXPECT_EQ(missions->GetCurrentChallengeRecord(), 99999u);
    // Once the task is removed and the last reference dropped, both global lookups answer null
    // again. TearDown then finds m_Service empty and leaves the tasks alone.
    m_Tasks->RemoveAllTasks();
    m_Service = nullptr;
    EXPECT_EQ(ZNGetMissionProgress(), nullptr);
    EXPECT_EQ(ZNGetUnlockableDirectory(), nullptr);
}

} // namespace

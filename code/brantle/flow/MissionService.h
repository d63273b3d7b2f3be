#pragma once
// The single-player progress of the front end: the story missions of a chapter and which of them
// the story team has done, the tutorials and challenges with their records, the lists of levels
// that are not locked, and the shop's unlockable items with their lock test. All lasting
// progress lives in the stored teams of the save game ("DATA.TeamBarracks"); the service keeps
// only lists rebuilt from the data, and writes the save game after each change of progress.
//
// This build holds what the end of a game reports to it (a mission, tutorial or challenge won,
// the challenge records) and what that needs: the story table, the mission list and its
// selection, the level lists and the unlockables. The menus' commands, the set-up commands and
// the chance finds come with the front end. One service while the front end and the game run;
// main thread only.
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNSingleInstance.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/tasks/Service.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <string>
#include <vector>

class StoredTeamData;
class ZNFE_UnlockableItem;

class MissionService : public Service,
                       public ZNSingleInstance<MissionService>,
                       public ZNMissionProgress,
                       public ZNUnlockableDirectory
{
    ZEF_DECLARE_CLASS(MissionService, Service, "{7b29b173-f59c-4534-904f-cafb4c829d2a}")
public:
    // Story levels are numbered 10 x chapter + position: five chapters of five missions.
    static constexpr uint32_t kStoryLevels = 45;
    static constexpr uint32_t kChapters = 5;
    static constexpr uint32_t kMissionsPerChapter = 5;
    static constexpr uint32_t kTutorialSlots = 20;
    static constexpr uint32_t kChallengeSlots = 30;
    // The list keys of the level lists.
    static constexpr uint32_t kTutorialList = 6;
    static constexpr uint32_t kChallengeList = 10;
    // A challenge record never set.
    static constexpr uint32_t kNoRecordTime = 99999;
    // The set-up commands (the quick start among them) are not carried out by this build; the
    // flow sets up a level named on the command line itself meanwhile.
    static constexpr bool kRunsSetUpCommands = false;

    MissionService();
    ~MissionService() override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // A story mission won: the selected mission is marked done in the story team's chapter, which
    // is left once all five are done; 0 when the last mission of the last chapter is done, else 1.
    uint32_t MissionCompleted() override;
    virtual void BuildStoryMissionTable();
    virtual void BuildMissionList();
    virtual uint32_t PreviousMission();
    virtual uint32_t NextMission();
    virtual void ShowMission();

    // ZNMissionProgress.
    void TutorialCompleted() override;
    bool ChallengeCompleted() override;
    uint32_t GetCurrentChallengeRecord() override;
    // ZNUnlockableDirectory.
    ZefResult FindUnlockable(const char* name, ZefPtr<XDataResource>* resource) override;

    // A challenge record: 0 and its time and holder, or 1 with 99999 and "Failed".
    uint32_t GetHighscore(uint32_t index, uint32_t* time, std::string* name);
    uint32_t SetHighscore(uint32_t index, uint32_t time, const char* name);

    void BuildLevelLists();
    // Lists by key (0 to 3, 6, 10): the count (0 for another key), the name ("failed" for another
    // key or an index past the end), the level number (999 without a level record).
    uint32_t GetLevelCount(uint32_t key) const;
    std::string GetLevelName(uint32_t key, uint32_t index) const;
    uint32_t GetLevelNumber(uint32_t key, uint32_t index) const;

    // The first stored team of that name, byte for byte, or null.
    static StoredTeamData* FindBarracksTeam(const char* name);
    // Whether the unlockable of that name keeps something locked: false for an empty name or one
    // that names no unlockable.
    bool IsLocked(const char* name);
    uint32_t CountUnlockables();
    std::string GetUnlockableName(uint32_t index);

    uint32_t GetSelectedMission() const { return m_SelectedMission; }
    void SetSelectedMission(uint32_t index) { m_SelectedMission = index; }
    const std::vector<std::string>& GetMissionList() const { return m_MissionList; }
    const std::vector<uint8_t>& GetCompletedFlags() const { return m_Completed; }
    const std::string& GetStoryLevel(uint32_t number) const { return m_StoryTable[number % kStoryLevels]; }

private:
    const std::vector<std::string>* List(uint32_t key) const;
    void BuildUnlockables();
    void CleanUp();

    std::vector<std::string> m_LevelLists[4];
    std::vector<std::string> m_TutorialList;
    std::vector<std::string> m_ChallengeList;
    std::vector<std::string> m_UnlockableNames;
    std::vector<ZefPtr<XDataResource>> m_Unlockables;
    bool m_UnlockablesLoaded = false;
    uint32_t m_SelectedMission = 0;
    std::vector<std::string> m_MissionList;
    std::vector<uint8_t> m_Completed;
    std::string m_StoryTable[kStoryLevels];
};

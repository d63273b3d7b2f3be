#pragma once
// The single-player progress of the front end: the story missions of a chapter and which of them
// the story team has done, the tutorials and challenges with their records, the lists of levels
// that are not locked, and the shop's unlockable items with their lock test. All lasting
// progress lives in the stored teams of the save game ("DATA.TeamBarracks"); the service keeps
// only lists rebuilt from the data, and writes the save game after each change of progress.
//
// It also carries out the menus' commands (the mission, tutorial and challenge pages, the slot
// machine's reels, a chance find of an unlockable during a match) and the set-up commands that
// write the next game before it starts (the quick starts among them). One service while the
// front end and the game run; main thread only.
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNSingleInstance.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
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
    // The set-up commands (the quick start among them) are carried out here.
    static constexpr bool kRunsSetUpCommands = true;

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
    virtual uint32_t ReservedOperation() { return 0; }
    // The story's single team in "GM.GameInitData", from the stored team of that name.
    virtual void PrepareMissionTeam(const char* teamName);

    // Runs a set-up command ("QuickStart", "Story", "Gribpot", ...): argument is a level or null.
    // Needs the service only for "Story", "Locks", "ControllerSave" and "ControllerCancel".
    void RunSetUpCommand(const char* command, const char* argument);
    // The InGame flag of every stored team cleared (a missing barracks is logged).
    void ClearTeamsInGame() { ClearBarracksInGame(); }
    static void ClearBarracksInGame();
    // The tutorial and challenge pages: "Next", "Previous", "SetUp", "Update".
    void TutorialCommand(const char* command);
    void ChallengeCommand(const char* command);
    // An unlockable found during a match: unlocked, its coins paid, the find shown at the end.
    void EasterEggFound(const char* itemName);
    // A random accessory of a kind ("Hat", "Gloves", "Tash", "Glasses"); empty for none.
    static std::string RandomAccessory(const char* kind);
    // The accessory of a kind for a draw r of the generator.
    static std::string AccessoryForDraw(const char* kind, uint32_t r);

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
    // The display texts and picture of a listed level: "failed" without a level record.
    std::string GetLevelTitle(uint32_t key, uint32_t index) const;
    std::string GetLevelBriefing(uint32_t key, uint32_t index) const;
    std::string GetLevelImage(uint32_t key, uint32_t index) const;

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

    const uint32_t* GetRememberedReels() const { return m_Reels; }

private:
    struct Interest
    {
        const char* Name;
        MessageInterestHolder Holder;
    };
    void HandleNamed(const std::string& name, TaskMessage* message);
    void PageCommand(const char* command, uint32_t key);
    void RunCommand(const std::string& command, const char* argument);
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
    uint32_t m_Reels[3] = {1, 1, 1};
    int32_t m_RememberedRumble = 0;
    std::vector<Interest> m_Interests;
};

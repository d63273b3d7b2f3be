#include "code/brantle/flow/MissionService.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_LevelDetails.h"
#include "code/brantle/data/frontend/ZNFE_UnlockableItem.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/setup/StoredTeamData.h"
#include "code/brantle/rules/GameLogicService.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/log/ZefLog.h"

#include <cstdint>

ZEF_IMPLEMENT_CLASS(MissionService, Service)

namespace {

void LogMissing(const char* valueName)
{
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << "Failed to create data resource : " << valueName << "\n";
}

const GameInitData* FindGameInitData()
{
    XContainer* record = nullptr;
    if (ZefFailed(ZNGetDataContainer("GM.GameInitData", &record)) || record == nullptr ||
        record->GetClass() == nullptr || !record->GetClass()->IsDerivedFrom(&GameInitData::sClass)) {
        LogMissing("GM.GameInitData");
        return nullptr;
    }
    return static_cast<const GameInitData*>(record);
}

// The record of a data value when it is a Record (or derived from one), else null.
template <class Record> Record* RecordOf(XDataResource* value)
{
    XContainer* record = value != nullptr ? value->GetContainer() : nullptr;
    if (record == nullptr || record->GetClass() == nullptr || !record->GetClass()->IsDerivedFrom(&Record::sClass))
        return nullptr;
    return static_cast<Record*>(record);
}

const ZNFE_LevelDetails* LevelRecord(const std::string& levelName)
{
    ZefPtr<XDataResource> value;
    if (levelName.empty() || ZefFailed(ZNGetDataResource(levelName.c_str(), &value)))
        return nullptr;
    return RecordOf<ZNFE_LevelDetails>(value.Get());
}

// Calls visit (name, record) for every data value holding a Record, in the manager's order.
template <class Record, class Visit> void ForEachRecord(Visit visit)
{
    uint32_t iterator = 0;
    ZefPtr<XDataResource> value;
    while (ZNGetNextDataResource(&iterator, &value))
        if (Record* record = RecordOf<Record>(value.Get()))
            visit(value->GetName(), record, value);
}

std::string TextValue(const char* valueName)
{
    const char* text = nullptr;
    return ZefSucceeded(ZNGetDataString(valueName, &text)) && text != nullptr ? std::string(text) : std::string();
}

uint32_t UnsignedValue(const char* valueName)
{
    uint32_t value = 0;
    if (ZefSucceeded(ZNGetDataBool(valueName, &value)))
        return value;
    int32_t signedValue = 0;
    return ZefSucceeded(ZNGetDataInt(valueName, &signedValue)) ? uint32_t(signedValue) : 0;
}

void WriteSave()
{
    (void)ZNWriteSaveGame(); // without a save writer the progress lives until the program ends
}

} // namespace

MissionService::MissionService() = default;

MissionService::~MissionService()
{
    CleanUp();
}

void MissionService::CleanUp()
{
    if (ZNGetMissionProgress() == this)
        ZNSetMissionProgress(nullptr);
    if (ZNGetUnlockableDirectory() == this)
        ZNSetUnlockableDirectory(nullptr);
    for (std::string& entry : m_StoryTable)
        entry.clear();
    for (std::vector<std::string>& list : m_LevelLists)
        list.clear();
    m_TutorialList.clear();
    m_ChallengeList.clear();
    m_MissionList.clear();
    m_Completed.clear();
    m_Unlockables.clear();
    m_UnlockableNames.clear();
    m_UnlockablesLoaded = false;
}

ZefResult MissionService::HandleMessage(TaskMessage* message)
{
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(Service::HandleMessage(message)))
            return E_FAIL;
        // The lock test of the level lists asks the items' requirements through this service.
        ZNSetMissionProgress(this);
        ZNSetUnlockableDirectory(this);
        BuildLevelLists();
        BuildStoryMissionTable();
        return S_OK;
    }
    if (message->GetId() == kMsgCleanUp)
        CleanUp();
    return Service::HandleMessage(message);
}

void MissionService::BuildStoryMissionTable()
{
    for (std::string& entry : m_StoryTable)
        entry.clear();
    ForEachRecord<ZNFE_LevelDetails>(
        [&](const char* name, const ZNFE_LevelDetails* level, const ZefPtr<XDataResource>&) {
            if (level->m_Level_Type == kLT_Story && level->m_Level_Number < kStoryLevels)
                m_StoryTable[level->m_Level_Number] = name; // a later record of the number replaces it
        });
}

void MissionService::BuildMissionList()
{
    m_MissionList.clear();
    m_Completed.clear();
    const StoredTeamData* team = FindBarracksTeam(TextValue("ZNFE.MissionTeamName").c_str());
    // Without the story team there is no progress to show: the first chapter, nothing done.
    const uint32_t chapter = team != nullptr ? team->m_StoryChapter : 0;
    uint32_t done[kMissionsPerChapter] = {};
    for (uint32_t k = 0; team != nullptr && k < kMissionsPerChapter && k < team->m_StoryMissionsCompleted.GetCount();
         ++k)
        done[k] = team->m_StoryMissionsCompleted[k];
    const bool four = done[0] != 0 && done[1] != 0 && done[2] != 0 && done[3] != 0;
    for (const std::string& name : m_StoryTable) {
        const ZNFE_LevelDetails* level = LevelRecord(name);
        if (level == nullptr)
            continue;
        const uint32_t c = level->m_Level_Number / 10;
        const uint32_t k = level->m_Level_Number % 10;
        if (k >= kMissionsPerChapter || !(c < chapter || (c == chapter && (k != 4 || four))))
            continue;
        m_MissionList.push_back(name);
        m_Completed.push_back(c < chapter || done[k] != 0 ? 1 : 0);
    }
    if (four) {
        m_SelectedMission = kMissionsPerChapter * chapter + 4;
    } else {
        uint32_t first = 0;
        while (first < 3 && done[first] != 0)
            ++first;
        m_SelectedMission = kMissionsPerChapter * chapter + first;
    }
    ShowMission();
}

uint32_t MissionService::PreviousMission()
{
    if (m_SelectedMission == 0)
        return 1;
    --m_SelectedMission;
    ShowMission();
    return 0;
}

uint32_t MissionService::NextMission()
{
    if (m_SelectedMission >= uint32_t(m_MissionList.size()) - 1u)
        return 1;
    ++m_SelectedMission;
    ShowMission();
    return 0;
}

void MissionService::ShowMission()
{
    // An empty list or a selection past it shows nothing (the story table may lack missions).
    if (m_SelectedMission >= m_MissionList.size())
        return;
    const uint32_t count = uint32_t(m_MissionList.size());
    (void)ZNSetDataString("LevelDetailsName", m_MissionList[m_SelectedMission].c_str()); // absent: no level chosen
    // The menu's switches; banks without them show none.
    (void)ZNSetDataInt("ZNFE.NextLevelEnabled", m_SelectedMission < count - 1u ? 1 : 0);
    (void)ZNSetDataInt("ZNFE.PrevLevelEnabled", m_SelectedMission != 0 ? 1 : 0);
    (void)ZNSetDataInt("ZNFE.IsMissionCompleted", m_Completed[m_SelectedMission]);
}

uint32_t MissionService::MissionCompleted()
{
    uint32_t result = 1;
    const std::string teamName = TextValue("ZNFE.MissionTeamName");
    if (TeamDataColective* barracks = GameLogicService::FindBarracks()) {
        for (uint32_t i = 0; i < barracks->m_Teams.GetCount(); ++i) {
            StoredTeamData* team = barracks->m_Teams[i];
            if (team == nullptr || team->m_TeamName != teamName.c_str() ||
                m_SelectedMission / kMissionsPerChapter != team->m_StoryChapter)
                continue;
            // A fresh team's list holds five zeros; a shorter one from an old save is widened.
            const uint32_t had = team->m_StoryMissionsCompleted.GetCount();
            uint32_t* done = team->m_StoryMissionsCompleted.Edit(had < kMissionsPerChapter ? kMissionsPerChapter : had);
            if (done == nullptr)
                continue;
            for (uint32_t k = had; k < kMissionsPerChapter; ++k)
                done[k] = 0;
            const uint32_t position = m_SelectedMission % kMissionsPerChapter;
            done[position] = 1;
            bool all = true;
            for (uint32_t k = 0; k < kMissionsPerChapter; ++k)
                all = all && done[k] != 0;
            if (!all)
                continue;
            if (team->m_StoryChapter < kChapters - 1) {
                for (uint32_t k = 0; k < kMissionsPerChapter; ++k)
                    done[k] = 0;
                team->m_StoryChapter = team->m_StoryChapter + 1;
            } else if (position == 4) {
                result = 0;
            }
        }
    }
    WriteSave();
    return result;
}

void MissionService::TutorialCompleted()
{
    const GameInitData* init = FindGameInitData();
    if (init == nullptr)
        return;
    if (init->m_NumberOfTeams == 0)
        return;
    uint32_t current = UnsignedValue("ZND.CurrentTutorial");
    if (TeamDataColective* barracks = GameLogicService::FindBarracks()) {
        for (uint32_t i = 0; i < barracks->m_Teams.GetCount(); ++i) {
            StoredTeamData* team = barracks->m_Teams[i];
            if (team == nullptr || team->m_TeamName != init->m_T1_Name)
                continue;
            // Only the first tutorial not yet done moves the team on; replaying one changes nothing.
            if (current < team->m_TutorialsDone || team->m_TutorialsDone == UINT32_MAX)
                break;
            team->m_TutorialsDone = team->m_TutorialsDone + 1;
            current = team->m_TutorialsDone;
        }
    }
    WriteSave();
}

bool MissionService::ChallengeCompleted()
{
    const uint32_t seconds = UnsignedValue("ElapsedRoundTime") / 1000;
    const uint32_t number = GetLevelNumber(kChallengeList, UnsignedValue("ZND.CurrentTutorial"));
    uint32_t record = kNoRecordTime;
    std::string holder;
    (void)GetHighscore(number, &record, &holder); // none: 99999 seconds, any time beats it
    if (seconds >= record) {
        WriteSave();
        return false;
    }
    const GameInitData* init = FindGameInitData();
    if (init == nullptr || init->m_NumberOfTeams == 0)
        return false;
    if (SetHighscore(number, seconds, init->m_T1_Name.c_str()) != 0)
        return false;
    WriteSave();
    return true;
}

uint32_t MissionService::GetCurrentChallengeRecord()
{
    uint32_t record = kNoRecordTime;
    std::string holder;
    (void)GetHighscore(GetLevelNumber(kChallengeList, UnsignedValue("ZND.CurrentTutorial")), &record,
                       &holder); // none: 99999 seconds
    return record;
}

uint32_t MissionService::GetHighscore(uint32_t index, uint32_t* time, std::string* name)
{
    *time = kNoRecordTime;
    *name = "Failed";
    const TeamDataColective* barracks = GameLogicService::FindBarracks();
    if (barracks == nullptr)
        return 1;
    const HighScoreData* entry = index < barracks->m_HighScores.GetCount() ? barracks->m_HighScores[index] : nullptr;
    if (entry == nullptr) {
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << "Index too high for highscore \n";
        return 1;
    }
    *time = entry->m_WinnerTime;
    *name = entry->m_WinnerName.c_str();
    return 0;
}

uint32_t MissionService::SetHighscore(uint32_t index, uint32_t time, const char* name)
{
    TeamDataColective* barracks = GameLogicService::FindBarracks();
    if (barracks == nullptr)
        return 1;
    HighScoreData* entry = index < barracks->m_HighScores.GetCount() ? barracks->m_HighScores[index] : nullptr;
    if (entry == nullptr) {
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << "Index too high for highscore\n";
        return 1;
    }
    entry->m_WinnerName = name != nullptr ? name : "";
    entry->m_WinnerTime = time;
    return 0;
}

void MissionService::BuildLevelLists()
{
    for (std::vector<std::string>& list : m_LevelLists)
        list.clear();
    m_TutorialList.clear();
    m_ChallengeList.clear();
    BuildUnlockables();
    std::string tutorials[kTutorialSlots];
    std::string challenges[kChallengeSlots];
    ForEachRecord<ZNFE_LevelDetails>(
        [&](const char* name, const ZNFE_LevelDetails* level, const ZefPtr<XDataResource>&) {
            if (IsLocked(level->m_Lock.c_str()))
                return;
            const uint32_t number = level->m_Level_Number;
            switch (level->m_Level_Type) {
            case kLT_Multiplayer:
            case kLT_MultiplayerDestruction:
            case kLT_MultiplayerDefend:
            case kLT_MultiplayerSurvivor:
                if (level->m_Theme_Type == kTT_PreSelectedTheme)
                    m_LevelLists[uint32_t(level->m_Level_Type)].push_back(name);
                break;
            case kLT_Tutorial:
                if (number < kTutorialSlots && tutorials[number].empty())
                    tutorials[number] = name;
                break;
            case kLT_Challenge_Endurance:
            case kLT_Challenge_Quickest:
            case kLT_Deathmatch:
                if (number < kChallengeSlots && challenges[number].empty())
                    challenges[number] = name;
                break;
            default:
                break;
            }
        });
    for (const std::string& name : tutorials)
        if (!name.empty())
            m_TutorialList.push_back(name);
    for (const std::string& name : challenges)
        if (!name.empty())
            m_ChallengeList.push_back(name);
}

const std::vector<std::string>* MissionService::List(uint32_t key) const
{
    if (key < 4)
        return &m_LevelLists[key];
    if (key == kTutorialList)
        return &m_TutorialList;
    if (key == kChallengeList)
        return &m_ChallengeList;
    return nullptr;
}

uint32_t MissionService::GetLevelCount(uint32_t key) const
{
    const std::vector<std::string>* list = List(key);
    return list != nullptr ? uint32_t(list->size()) : 0;
}

std::string MissionService::GetLevelName(uint32_t key, uint32_t index) const
{
    const std::vector<std::string>* list = List(key);
    return list != nullptr && index < list->size() ? (*list)[index] : std::string("failed");
}

uint32_t MissionService::GetLevelNumber(uint32_t key, uint32_t index) const
{
    const ZNFE_LevelDetails* level = LevelRecord(GetLevelName(key, index));
    return level != nullptr ? level->m_Level_Number : 999;
}

StoredTeamData* MissionService::FindBarracksTeam(const char* name)
{
    return GameLogicService::FindBarracksTeam(name);
}

void MissionService::BuildUnlockables()
{
    if (m_UnlockablesLoaded)
        return;
    ForEachRecord<ZNFE_UnlockableItem>([&](const char* name, ZNFE_UnlockableItem*, const ZefPtr<XDataResource>& value) {
        m_UnlockableNames.push_back(name);
        m_Unlockables.push_back(value);
    });
    m_UnlockablesLoaded = true;
}

ZefResult MissionService::FindUnlockable(const char* name, ZefPtr<XDataResource>* resource)
{
    BuildUnlockables();
    *resource = nullptr;
    for (size_t i = 0; name != nullptr && i < m_UnlockableNames.size(); ++i) {
        if (m_UnlockableNames[i] == name) {
            *resource = m_Unlockables[i];
            return S_OK;
        }
    }
    return E_FAIL;
}

bool MissionService::IsLocked(const char* name)
{
    if (name == nullptr || *name == '\0')
        return false;
    ZefPtr<XDataResource> value;
    if (ZefFailed(FindUnlockable(name, &value)))
        return false;
    ZNFE_UnlockableItem* item = RecordOf<ZNFE_UnlockableItem>(value.Get());
    return item != nullptr && !item->IsAvailable();
}

uint32_t MissionService::CountUnlockables()
{
    BuildUnlockables();
    return uint32_t(m_UnlockableNames.size());
}

std::string MissionService::GetUnlockableName(uint32_t index)
{
    BuildUnlockables();
    return index < m_UnlockableNames.size() ? m_UnlockableNames[index] : std::string();
}

/*
 * Keeps the front end's level lists, the story progress, the challenge records and the unlockable
 * items, and answers page messages by writing the data values that describe a page. Initialising
 * publishes the service, builds the lists and registers the interests; after that HandleMessage
 * matches a message to its name and HandleNamed passes it on. The lists hold level names, and the
 * level record is looked up again at each use. The mission selection is shared state:
 * BuildMissionList sets it, the next and previous steps move it, and MissionCompleted books
 * progress on it.
 */
#include "code/brantle/flow/MissionService.h"

#include "code/brantle/flow/FrontEndText.h"
#include "code/brantle/flow/GameSetUpValues.h"
#include "code/brantle/flow/ZNTeamControlSeam.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_LevelDetails.h"
#include "code/brantle/data/frontend/ZNFE_UnlockableItem.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/setup/StoredTeamData.h"
#include "code/brantle/data/shared/TwoTextMessage.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/rules/GameLogicService.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/math/ZefRandom.h"

#include <cstdint>

ZEF_IMPLEMENT_CLASS(MissionService, Service)

namespace {

void LogMissing(const char* valueName)
{
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << "Failed to create data resource : " << valueName << "\n";
}

// The class is checked before the cast because a data value can hold a record of another kind. A
// missing or foreign record is logged and gives null, which the callers take as "no game set up".
// The result is for reading; changes go through GameInitEdit.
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

// An empty name gives null without a lookup, which lets BuildMissionList walk over the holes of
// the story table. The local reference ends on return, so callers use the record at once and keep
// the name instead of the pointer.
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
    // The walk starts from 0 and the manager moves the iterator on. Values of other classes are
    // passed over. The visitor also gets the reference itself, so that it can keep the value
    // alive, as BuildUnlockables does.
    uint32_t iterator = 0;
    ZefPtr<XDataResource> value;
    while (ZNGetNextDataResource(&iterator, &value))
        if (Record* record = RecordOf<Record>(value.Get()))
            visit(value->GetName(), record, value);
}

// A missing value gives an empty text. The result is a copy, so a later write to the data value
// does not change it.
std::string TextValue(const char* valueName)
{
    const char* text = nullptr;
    return ZefSucceeded(ZNGetDataString(valueName, &text)) && text != nullptr ? std::string(text) : std::string();
}

const char* const kMissionInterests[] = {
    "FE.NextMission",  "FE.PreviousMission", "FE.Prepare",         "FE.Gribpot",        "ZNMsg.Tutorial",
    "ZNMsg.Challenge", "ZNFE.ShowNextLevel", "ZNFE.ShowPrevLevel", "ZNFE.ShowCurLevel", "ZNMsg.EasterEggFound",
};
// The order matches m_Reels: "Init" and "Cancel" in HandleNamed save and restore by the same
// index.
const char* const kMissionReels[3] = {"FE.Gribpot.Reel1", "FE.Gribpot.Reel2", "FE.Gribpot.Reel3"};

std::string MissionTextOr(const XString& textName)
{
    return SetUpDisplayText(textName.c_str());
}

// The display text of a name, or "Not Found: " and the name.
std::string MissionDisplayText(const XString& textName)
{
    const char* text = nullptr;
    if (ZefSucceeded(ZNGetDataString(textName.c_str(), &text)) && text != nullptr)
        return text;
    return std::string("Not Found: ") + textName.c_str();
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

// Runs on the clean-up message and again from the destructor; the second run finds everything
// empty. Each registration is withdrawn only while it still points at this service, so a successor
// that has registered meanwhile keeps its place.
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
    // Has to go down together with the two unlockable vectors, or the next lookup would search the
    // emptied lists and not load them again.
    m_UnlockablesLoaded = false;
}

ZefResult MissionService::HandleMessage(TaskMessage* message)
{
    if (message->GetId() == kMsgInitialise) {
        // The base class goes first: if it fails, the service has not been published and no list
        // is built.
        if (ZefFailed(Service::HandleMessage(message)))
            return E_FAIL;
        // The lock test of the level lists asks the items' requirements through this service.
        ZNSetMissionProgress(this);
        ZNSetUnlockableDirectory(this);
        BuildLevelLists();
        m_Interests.clear();
        // Room for every name at once, so push_back does not move the holders whose addresses have
        // already been given to ZNRegisterInterest.
        m_Interests.reserve(sizeof kMissionInterests / sizeof kMissionInterests[0]);
        for (const char* name : kMissionInterests) {
            m_Interests.push_back(Interest{name, MessageInterestHolder()});
            (void)ZNRegisterInterest(this, name, &m_Interests.back().Holder); // without the name nothing is heard
        }
        BuildStoryMissionTable();
        return S_OK;
    }
    if (message->GetId() == kMsgCleanUp) {
        CleanUp();
        m_Interests.clear();
        return Service::HandleMessage(message);
    }
    for (Interest& interest : m_Interests) {
        if (!ZNIsInterestMessage(message, interest.Holder))
            continue;
        const std::string name = interest.Name;
        // The mission page's own buttons are taken here and go no further.
        if (name == "FE.NextMission" || name == "FE.PreviousMission")
            return S_OK;
        HandleNamed(name, message);
        // The loop ends at the first match, and the message still goes on to the base class,
        // unlike the two page buttons above.
        break;
    }
    return Service::HandleMessage(message);
}

// The slot is the level number itself, so walking the table gives the story order however the data
// values are enumerated. Numbers that the data lacks keep an empty name.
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

// Offers the missions of the finished chapters and the first four of the current one; the fifth
// joins once those four are done. The selection goes to the first open mission. With a full table,
// chapter 1 and its missions 0 and 1 done, levels 0 to 4 and 10 to 13 are listed and the selection
// is 5 * 1 + 2 = 7, which is level 12.
void MissionService::BuildMissionList()
{
    m_MissionList.clear();
    m_Completed.clear();
    const StoredTeamData* team = FindBarracksTeam(TextValue("ZNFE.MissionTeamName").c_str());
    // Without the story team there is no progress to show: the first chapter, nothing done.
    const uint32_t chapter = team != nullptr ? team->m_StoryChapter : 0;
    // Starts as all zeros, so a missing team or a stored list that is too short reads as "not
    // done".
    uint32_t done[kMissionsPerChapter] = {};
    for (uint32_t k = 0; team != nullptr && k < kMissionsPerChapter && k < team->m_StoryMissionsCompleted.GetCount();
         ++k)
        done[k] = team->m_StoryMissionsCompleted[k];
    const bool four = done[0] != 0 && done[1] != 0 && done[2] != 0 && done[3] != 0;
    for (const std::string& name : m_StoryTable) {
        const ZNFE_LevelDetails* level = LevelRecord(name);
        if (level == nullptr)
            continue;
        // The tens of a level number are the chapter and the units the mission: 23 is mission 3 of
        // chapter 2. Units beyond the missions of a chapter are not offered.
        const uint32_t c = level->m_Level_Number / 10;
        const uint32_t k = level->m_Level_Number % 10;
        if (k >= kMissionsPerChapter || !(c < chapter || (c == chapter && (k != 4 || four))))
            continue;
        m_MissionList.push_back(name);
        // The done flags describe the current chapter alone, since MissionCompleted clears them
        // when a chapter ends. Missions of earlier chapters therefore count as completed without a
        // look at the flags.
        m_Completed.push_back(c < chapter || done[k] != 0 ? 1 : 0);
    }
    if (four) {
        m_SelectedMission = kMissionsPerChapter * chapter + 4;
    } else {
        // Stops at 3 at the latest. If missions 0 to 2 are done, mission 3 must be the open one,
        // because the case with all four done was taken above.
        uint32_t first = 0;
        while (first < 3 && done[first] != 0)
            ++first;
        m_SelectedMission = kMissionsPerChapter * chapter + first;
    }
    // A chapter done whose next chapter the data does not hold: past the list, where the story page
    // would show nothing and its start would keep whatever level was set before. The last mission
    // offered is shown instead; replaying it changes no progress.
    if (!m_MissionList.empty() && m_SelectedMission >= m_MissionList.size())
        m_SelectedMission = uint32_t(m_MissionList.size()) - 1u;
    ShowMission();
}

// Returns 0 after showing the new page, or 1 at the first mission, where neither the selection nor
// the page changes.
uint32_t MissionService::PreviousMission()
{
    if (m_SelectedMission == 0)
        return 1;
    --m_SelectedMission;
    ShowMission();
    return 0;
}

// The counterpart of PreviousMission, with 1 at the last mission of the list. The selection it
// leaves behind is the one MissionCompleted later books, so moving the page also changes what
// counts as played.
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
    const std::string& name = m_MissionList[m_SelectedMission];
    SetUpSetText("LevelDetailsName", name.c_str());
    if (const ZNFE_LevelDetails* level = LevelRecord(name)) {
        SetUpSetText("ZNFE.MissionTitle", MissionTextOr(level->m_Frontend_Name).c_str());
        SetUpSetText("ZNFE.MissionBriefing", MissionTextOr(level->m_Frontend_Briefing).c_str());
        SetUpSetText("ZNFE.MissionImage", level->m_Frontend_Image.c_str());
        // The selection counts from 0 and the page from 1: selection 7 is shown as page 8.
        const ZNTemplateArg page[1] = {ZNTemplateArg{nullptr, int32_t(m_SelectedMission + 1)}};
        SetUpSetText("ZNFE.MissionPage", ZNFillNamedTemplate("FETXT.PageN", "%d", page, 1).c_str());
        ZefPtr<XDataResource> prize;
        // The prize of a level is tied to it by name alone, "Lock.T." and the level's name. If no
        // such item exists, the bonus counts as not won and the plain time format is used.
        const std::string prizeName = "Lock.T." + name;
        const ZNFE_UnlockableItem* item = ZefSucceeded(FindUnlockable(prizeName.c_str(), &prize))
                                              ? RecordOf<ZNFE_UnlockableItem>(prize.Get())
                                              : nullptr;
        const bool won = item != nullptr && item->m_State == kUS_Unlocked;
        // The bonus time is split into minutes and seconds: 95 gives 1 and 35, which "%d:%02d"
        // prints as 1:35.
        const ZNTemplateArg bonus[2] = {ZNTemplateArg{nullptr, int32_t(level->m_BonusTime / 60)},
                                        ZNTemplateArg{nullptr, int32_t(level->m_BonusTime % 60)}};
        SetUpSetText(
            "ZNFE.MissionBonusTime",
            ZNFillNamedTemplate(won ? "FETXT.TimeBonusWon" : "FETXT.TimeBonusFormat", "%d:%02d", bonus, 2).c_str());
    }
    // The list is not empty here, because the test at the top has returned for that case, so count
    // - 1 cannot wrap around.
    SetUpSetInt("ZNFE.NextLevelEnabled", m_SelectedMission < count - 1u ? 1 : 0);
    SetUpSetInt("ZNFE.PrevLevelEnabled", m_SelectedMission != 0 ? 1 : 0);
    SetUpSetInt("ZNFE.IsMissionCompleted", m_Completed[m_SelectedMission]);
    SetUpSetText("ZNFE.MissionCompletedImage", m_Completed[m_SelectedMission] != 0 ? "ZNFE.MissionCompletedStamp" : "");
    RunSetUpCommand("Gribpot", nullptr);
}

// Makes the next game a game of one local team with four gribs, copied from the stored team. The
// stored team and the game record must both be found before anything is written, so a failed call
// does not leave a half-changed setup.
void MissionService::PrepareMissionTeam(const char* teamName)
{
    const StoredTeamData* team = FindBarracksTeam(teamName != nullptr ? teamName : "");
    // Without the stored team the next game keeps its teams: nothing of the progress changes.
    if (team == nullptr)
        return;
    GameInitEdit init("GM.GameInitData");
    if (!init)
        return;
    init->m_NumberOfTeams = 1;
    SetUpTeamFields t1 = GetSetUpTeamFields(init.Get(), 1);
    *t1.Name = team->m_TeamName;
    *t1.Flag = team->m_Flag;
    *t1.Grave = team->m_Grave;
    *t1.Skill = team->m_Skill;
    *t1.Speech = team->m_Speech;
    *t1.SWeapon = team->m_SWeapon;
    *t1.Hat = team->m_Hat;
    *t1.Gloves = team->m_Gloves;
    *t1.Glasses = team->m_Glasses;
    *t1.Tash = team->m_Tash;
    *t1.IsLocal = true;
    *t1.NumOfGribs = 4;
    if (ZNTeamControl* teams = ZNGetTeamControl())
        teams->LoadWeaponInto(team->m_CustomWeapon.c_str(), init.Get(), 1);
    // The team counts as 1 in the calls above and as 0 here. A grib that the stored team has no
    // name for keeps the name already in the record.
    for (uint32_t grib = 0; grib < GameInitData::kGribsPerTeam; ++grib)
        if (XString* field = init->GetTeamGribName(0, grib))
            if (grib < team->m_Gribs.GetCount())
                *field = team->m_Gribs[int32_t(grib)];
}

// Books the selected mission on the story team. Selection 7 is position 2 of chapter 1, and it
// counts only while the team is in chapter 1, so replaying a mission of an earlier chapter changes
// nothing. The result is 0 when the last chapter is complete and the mission just booked is its
// fifth; otherwise it is 1, also when no team matches.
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
            // Clears just the entries gained by the widening; those below the old count hold real
            // progress and must stay.
            for (uint32_t k = had; k < kMissionsPerChapter; ++k)
                done[k] = 0;
            const uint32_t position = m_SelectedMission % kMissionsPerChapter;
            done[position] = 1;
            bool all = true;
            for (uint32_t k = 0; k < kMissionsPerChapter; ++k)
                all = all && done[k] != 0;
            if (!all)
                continue;
            // A finished chapter hands its flags to the next one, so they are cleared before the
            // chapter goes up. In the last chapter they stay set, which keeps its missions marked
            // as completed in the list.
            if (team->m_StoryChapter < kChapters - 1) {
                for (uint32_t k = 0; k < kMissionsPerChapter; ++k)
                    done[k] = 0;
                team->m_StoryChapter = team->m_StoryChapter + 1;
            } else if (position == 4) {
                result = 0;
            }
        }
    }
    // Reached on every path, so the save is written even when no team has changed.
    WriteSave();
    return result;
}

void MissionService::TutorialCompleted()
{
    const GameInitData* init = FindGameInitData();
    if (init == nullptr)
        return;
    // With no team in the game record, the first team's name belongs to nobody and must not be
    // matched against the barracks.
    if (init->m_NumberOfTeams == 0)
        return;
    uint32_t current = uint32_t(SetUpInt("ZND.CurrentTutorial"));
    if (TeamDataColective* barracks = GameLogicService::FindBarracks()) {
        for (uint32_t i = 0; i < barracks->m_Teams.GetCount(); ++i) {
            StoredTeamData* team = barracks->m_Teams[i];
            if (team == nullptr || team->m_TeamName != init->m_T1_Name)
                continue;
            // Only the first tutorial not yet done moves the team on; replaying one changes nothing.
            if (current < team->m_TutorialsDone || team->m_TutorialsDone == UINT32_MAX)
                break;
            // m_TutorialsDone is a count and so also the index of the first tutorial still open.
            // With 3 done, finishing page 3 raises it to 4, while page 2 leaves it alone. The test
            // for UINT32_MAX above keeps the count from wrapping to 0.
            team->m_TutorialsDone = team->m_TutorialsDone + 1;
            current = team->m_TutorialsDone;
        }
    }
    WriteSave();
}

// Tells whether the round set a new record for the current challenge. The time must be strictly
// lower: an equal one leaves the holder in place. Whole seconds are compared, so 83999
// milliseconds count as 83.
bool MissionService::ChallengeCompleted()
{
    const uint32_t seconds = uint32_t(SetUpInt("ElapsedRoundTime")) / 1000;
    // Records are kept by level number, not by page. The two differ as soon as a locked or missing
    // challenge leaves a gap in the numbers, so the page index is translated first.
    const uint32_t number = GetLevelNumber(kChallengeList, uint32_t(SetUpInt("ZND.CurrentTutorial")));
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
    (void)GetHighscore(GetLevelNumber(kChallengeList, uint32_t(SetUpInt("ZND.CurrentTutorial"))), &record,
                       &holder); // none: 99999 seconds
    return record;
}

// Both outputs are set before the first test, so a caller may ignore the result: on failure it
// holds kNoRecordTime and "Failed". Returns 0 when an entry was read and 1 when there is no
// barracks, the index is too high or the entry is null.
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

// Overwrites the entry without comparing times; ChallengeCompleted does that beforehand and writes
// the save afterwards. The table is not extended, so an index without an entry fails with 1.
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
    // Loaded before the walk starts. Otherwise the first IsLocked with a lock name would enumerate
    // the data values for the unlockables from inside the enumeration of the levels.
    BuildUnlockables();
    // Slots by level number put both lists in order, and the loops at the end close the gaps.
    // Tutorials numbered 0, 2 and 5 become pages 0, 1 and 2, which is why a page has to go through
    // GetLevelNumber to get its number back.
    std::string tutorials[kTutorialSlots];
    std::string challenges[kChallengeSlots];
    ForEachRecord<ZNFE_LevelDetails>(
        [&](const char* name, const ZNFE_LevelDetails* level, const ZefPtr<XDataResource>&) {
            // The lock is tested while the lists are built, so a level whose item is unlocked
            // later joins them at the next build.
            if (IsLocked(level->m_Lock.c_str()))
                return;
            const uint32_t number = level->m_Level_Number;
            switch (level->m_Level_Type) {
            case kLT_Multiplayer:
            case kLT_MultiplayerDestruction:
            case kLT_MultiplayerDefend:
            case kLT_MultiplayerSurvivor:
                // The level type is the index of the list, and List reaches these lists by the
                // keys 0 to 3, so the multiplayer types have to keep matching those keys.
                if (level->m_Theme_Type == kTT_PreSelectedTheme)
                    m_LevelLists[uint32_t(level->m_Level_Type)].push_back(name);
                break;
            case kLT_Tutorial:
                // The first record with a number wins here, while in the story table the last one
                // does. A number beyond the slots is left out.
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

// The one place that maps a key to its list. An unknown key gives null, which GetLevelCount turns
// into 0 and GetLevelName into "failed".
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

// Outside the lists the answer is the text "failed". The functions below look it up like any other
// name, and fall back to their own default when no level record is found under it.
std::string MissionService::GetLevelName(uint32_t key, uint32_t index) const
{
    const std::vector<std::string>* list = List(key);
    return list != nullptr && index < list->size() ? (*list)[index] : std::string("failed");
}

// Returns 999 when there is no such level. The record functions take that as an index, and refuse
// it when the table has no entry there.
uint32_t MissionService::GetLevelNumber(uint32_t key, uint32_t index) const
{
    const ZNFE_LevelDetails* level = LevelRecord(GetLevelName(key, index));
    return level != nullptr ? level->m_Level_Number : 999;
}

StoredTeamData* MissionService::FindBarracksTeam(const char* name)
{
    return GameLogicService::FindBarracksTeam(name);
}

// Walks the data once and then answers from memory until CleanUp clears the flag, so items added
// to the data meanwhile are not seen. The two vectors run in parallel: an item's name and its
// value share one index, and both must be changed together.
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

// Loads the directory on first use, so it can be called before the level lists exist. The output
// is cleared first and stays null on failure; a null name skips the search and fails as well.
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

// Only an item that is found and not yet available locks anything. An empty name means that there
// is no lock, and a name the directory does not know counts as open, so a level with such a lock
// is still offered.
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

void MissionService::ClearBarracksInGame()
{
    TeamDataColective* barracks = GameLogicService::FindBarracks();
    if (barracks == nullptr) {
        LogMissing("DATA.TeamBarracks");
        return;
    }
    for (uint32_t i = 0; i < uint32_t(barracks->m_Teams.GetCount()); ++i)
        if (StoredTeamData* team = barracks->m_Teams[i])
            team->m_InGame = false;
}

// There are two different fallbacks: a missing level gives "failed", while a level whose title
// text is missing gives "Not Found: " and the name of the text.
std::string MissionService::GetLevelTitle(uint32_t key, uint32_t index) const
{
    const ZNFE_LevelDetails* level = LevelRecord(GetLevelName(key, index));
    return level != nullptr ? MissionDisplayText(level->m_Frontend_Name) : std::string("failed");
}

std::string MissionService::GetLevelBriefing(uint32_t key, uint32_t index) const
{
    const ZNFE_LevelDetails* level = LevelRecord(GetLevelName(key, index));
    return level != nullptr ? MissionDisplayText(level->m_Frontend_Briefing) : std::string("failed");
}

std::string MissionService::GetLevelImage(uint32_t key, uint32_t index) const
{
    const ZNFE_LevelDetails* level = LevelRecord(GetLevelName(key, index));
    if (level == nullptr)
        return "failed";
    const std::string image = level->m_Frontend_Image.c_str();
    return image.empty() || image == "failed" ? std::string("FE.TempMission") : image;
}

void MissionService::HandleNamed(const std::string& name, TaskMessage* message)
{
    // Only these take a text; a number or plain record sent under one is refused, not read.
    std::string text;
    if (name == "FE.Prepare" || name == "FE.Gribpot" || name == "ZNMsg.EasterEggFound") {
        const char* given = ZefMessageTextEmptyIfNull(message);
        if (given == nullptr)
            return;
        text = given;
    }
    if (name == "FE.Prepare") {
        RunSetUpCommand(text.c_str(), nullptr);
    } else if (name == "FE.Gribpot") {
        // "Init" remembers the three reels and "Cancel" writes them back, so "Init" has to come
        // first for a "Cancel" to restore the right values. Other texts do nothing here.
        if (text == "Init") {
            for (int n = 0; n < 3; ++n)
                m_Reels[n] = uint32_t(SetUpInt(kMissionReels[n]));
        } else if (text == "Cancel") {
            for (int n = 0; n < 3; ++n)
                SetUpSetInt(kMissionReels[n], int32_t(m_Reels[n]));
        }
    } else if (name == "ZNFE.ShowNextLevel") {
        (void)NextMission(); // at the end of the list: nothing to show
    } else if (name == "ZNFE.ShowPrevLevel") {
        (void)PreviousMission(); // as above
    } else if (name == "ZNFE.ShowCurLevel") {
        // Rebuilds the list from the stored progress instead of just showing the page again, so
        // the selection jumps back to the first open mission.
        BuildMissionList();
    } else if (name == "ZNMsg.Tutorial" || name == "ZNMsg.Challenge") {
        // Two texts, the command and an unused one; a lone command is taken as it stands.
        std::string command;
        std::string unused;
        if (!ZNReadTwoTexts(message, &command, &unused)) {
            const char* given = ZefMessageTextEmptyIfNull(message);
            if (given == nullptr)
                return;
            command = given;
        }
        if (name == "ZNMsg.Tutorial")
            TutorialCommand(command.c_str());
        else
            ChallengeCommand(command.c_str());
    } else if (name == "ZNMsg.EasterEggFound") {
        EasterEggFound(text.c_str());
    }
}

void MissionService::TutorialCommand(const char* command)
{
    PageCommand(command, kTutorialList);
}

void MissionService::ChallengeCommand(const char* command)
{
    PageCommand(command, kChallengeList);
}

// Moves the tutorial or challenge page and rewrites the values that describe it. Both kinds share
// ZND.CurrentTutorial, so "SetUp" is needed when changing from one to the other: it goes to the
// furthest open tutorial or to challenge 0. "Update" writes the current page again, and an unknown
// command changes nothing. The game record must hold exactly one team, and that team must be in
// the barracks.
void MissionService::PageCommand(const char* command, uint32_t key)
{
    if (command == nullptr || *command == '\0')
        return;
    std::string teamName;
    {
        // The edit object lives in this block alone and is gone before the page values are
        // written; the name is copied out for use after it.
        GameInitEdit init("GM.GameInitData");
        if (!init || init->m_NumberOfTeams != 1)
            return;
        teamName = init->m_T1_Name.c_str();
    }
    const StoredTeamData* team = FindBarracksTeam(teamName.c_str());
    if (team == nullptr)
        return;
    const uint32_t count = GetLevelCount(key);
    const bool tutorials = key == kTutorialList;
    // The last page a player may see: the first tutorial not yet done, every challenge.
    const uint32_t last = count == 0 ? 0 : count - 1;
    // With 10 tutorials and 3 done, pages 0 to 3 are open and the limit is 3. With all 10 done the
    // count would lie past the list, so the last page, 9, is the limit.
    const uint32_t limit = tutorials && team->m_TutorialsDone < count ? team->m_TutorialsDone : last;
    const std::string c = command;
    int32_t current = SetUpInt("ZND.CurrentTutorial");
    if (c == "Next") {
        ++current;
    } else if (c == "Previous") {
        --current;
    } else if (c == "SetUp") {
        SetUpSetText("User.HumanTeamName", team->m_TeamName.c_str());
        current = tutorials ? int32_t(limit) : 0;
    } else if (c != "Update") {
        return;
    }
    // The menus offer only pages within the list; a value outside it is brought back inside.
    if (current < 0)
        current = 0;
    // Negative values are already gone, so the cast cannot turn one into a huge page number.
    // "Next" at limit 3 gives 4 and is brought back to 3 here.
    if (uint32_t(current) > limit)
        current = int32_t(limit);
    SetUpSetInt("ZND.CurrentTutorial", current);
    const uint32_t cur = uint32_t(current);
    SetUpSetInt("ZND.Previous", cur != 0 ? 1 : 0);
    SetUpSetInt("ZND.Next", cur < limit ? 1 : 0);
    SetUpSetText("ZND.MissionTitle", GetLevelTitle(key, cur).c_str());
    SetUpSetText("ZND.MissionBriefing", GetLevelBriefing(key, cur).c_str());
    SetUpSetText("ZND.MissionImage", GetLevelImage(key, cur).c_str());
    const std::string level = GetLevelName(key, cur);
    SetUpSetText("ZND.Level.Current", level.c_str());
    SetUpSetText("LevelDetailsName", level.c_str());
    if (!tutorials) {
        uint32_t time = kNoRecordTime;
        std::string holder;
        (void)GetHighscore(GetLevelNumber(kChallengeList, cur), &time, &holder); // none: "Failed", 99999
        // A challenge nobody has won yet has no record to show (not a holder and 27:46:39).
        SetUpSetText("ZND.MissionRecord",
                     time >= kNoRecordTime ? "" : ZNFormatRecordText(holder.c_str(), time).c_str());
    }
}

// Unlocks the item, fills in the texts that announce it and adds its value to the shop balance. An
// item that is already available returns before anything is written, so it pays no reward again.
void MissionService::EasterEggFound(const char* itemName)
{
    ZefPtr<XDataResource> value;
    if (itemName == nullptr || ZefFailed(FindUnlockable(itemName, &value)))
        return;
    DataResourceEdit edit;
    XContainer* record = value->BeginEdit(&edit);
    if (record == nullptr || record->GetClass() == nullptr ||
        !record->GetClass()->IsDerivedFrom(&ZNFE_UnlockableItem::sClass))
        return;
    ZNFE_UnlockableItem* item = static_cast<ZNFE_UnlockableItem*>(record);
    if (item->IsAvailable())
        return;
    const std::string description = SetUpDisplayText(item->m_DescriptionName.c_str());
    const ZNTemplateArg name[1] = {ZNTemplateArg{description.c_str(), 0}};
    SetUpSetText("ZNFE.EasterEgg.Name", ZNFillNamedTemplate("FETXT.EasterEgg.Name.Template", "%s", name, 1).c_str());
    const ZNTemplateArg coins[1] = {ZNTemplateArg{nullptr, int32_t(item->m_Value)}};
    SetUpSetText("ZNFE.EasterEgg.Coins", ZNFillNamedTemplate("FETXT.EasterEgg.Coins.Template", "%d", coins, 1).c_str());
    item->SetUnlocked();
    // Copied while the edit is still open, so the item is not touched after EndEdit.
    const uint32_t reward = item->m_Value;
    (void)edit.EndEdit(); // the item's hooks see it unlocked
    // Added in 64 bits and then capped, because the stored balance is a signed 32-bit number:
    // 2147483600 and a reward of 100 would make 2147483700, and 2147483647 is stored.
    const int64_t balance = int64_t(SetUpInt("ZNFE.Shop.Balance")) + int64_t(reward);
    SetUpSetInt("ZNFE.Shop.Balance", balance > INT32_MAX ? INT32_MAX : int32_t(balance));
    SetUpSetInt("GameOver.EasterEgg", 1);
}

// Turns a random number into an accessory name, where an empty result means "wear none". Each
// divisor is larger than the number of names in its row, and the surplus remainders are the chance
// of nothing. For "Hat", 12 % 9 = 3 gives the bunny, while 17 % 9 = 8 gives none. Gloves fill 6 of
// 15 remainders, so most draws leave them off.
std::string MissionService::AccessoryForDraw(const char* kind, uint32_t r)
{
    struct Row
    {
        const char* Kind;
        uint32_t Divisor;
        const char* Names[8];
    };
    static const Row kRows[] = {
        {"Hat",
         9,
         {"ZNFE.A.Hat.Alien", "ZNFE.A.Hat.Arabian", "ZNFE.A.Hat.BritishTommy", "ZNFE.A.Hat.Bunny",
          "ZNFE.A.Hat.Burberry", "ZNFE.A.Hat.German", "ZNFE.A.Hat.Police", "ZNFE.A.Hat.Cowboy"}},
        {"Gloves",
         15,
         {"ZNFE.A.Gloves.Bones", "ZNFE.A.Gloves.Cowboy", "ZNFE.A.Gloves.Knight", "ZNFE.A.Gloves.Pirate",
          "ZNFE.A.Gloves.Punk", "ZNFE.A.Gloves.Ringed"}},
        {"Tash",
         9,
         {"ZNFE.A.Mustache.Viking", "ZNFE.A.Mustache.Cowboy", "ZNFE.A.Mustache.Scott", "ZNFE.A.Mustache.Chinese",
          "ZNFE.A.Mustache.Curly"}},
        {"Glasses",
         12,
         {"ZNFE.A.Glasses.Monocle", "ZNFE.A.Glasses.Pirate", "ZNFE.A.Glasses.Professor", "ZNFE.A.Glasses.Rayban",
          "ZNFE.A.Glasses.Rayban2", "ZNFE.A.Glasses.Star"}},
    };
    if (kind == nullptr)
        return std::string();
    for (const Row& row : kRows) {
        if (std::string(kind) != row.Kind)
            continue;
        const uint32_t remainder = r % row.Divisor;
        // The bound is tested first because a remainder can reach 14 while a row has eight places.
        // Places without a name are null and give an empty result too.
        return remainder < 8 && row.Names[remainder] != nullptr ? std::string(row.Names[remainder]) : std::string();
    }
    return std::string();
}

// Draws the number and leaves the choice to AccessoryForDraw, which gives the same answer for the
// same number. An empty kind returns before the draw and so does not advance the generator.
std::string MissionService::RandomAccessory(const char* kind)
{
    if (kind == nullptr || *kind == '\0')
        return std::string();
    return AccessoryForDraw(kind, ZefGraphicsRandom());
}

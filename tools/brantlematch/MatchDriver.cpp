#include "tools/brantlematch/MatchDriver.h"

#include "code/brantle/ai/AIPlanLog.h"
#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/frontend/ZNFE_LevelDetails.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/setup/StoredTeamData.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "code/brantle/flow/BrantleApp.h"
#include "code/brantle/flow/FlowControlService.h"
#include "code/brantle/flow/MissionService.h"
#include "code/brantle/flow/ZNFlowHooks.h"
#include "code/brantle/flow/ZNTaskByClassName.h"
#include "code/brantle/grib/ZNGribManagerService.h"
#include "code/brantle/land/LandChecksum.h"
#include "code/brantle/net/ReplayMessageStoreService.h"
#include "code/brantle/net/messages/GameStateValidationMsg.h"
#include "engine/kernel/app/ZefCommandLine.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/kernel/input/ZefInputSource.h"
#include "engine/kernel/script/XScriptService.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/render/manager/XRenderManager.h"
#include "engine/resources/ZefResourceTextures.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/object/ZefStaticRegistration.h"
#include "tools/brantlematch/MatchQuietInputSource.h"
#include "tools/brantlematch/MatchStateDump.h"
#include "tools/brantlematch/MatchTurnObserver.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The game as a player starts it, but with the render manager that needs no display and no
// sound device: what a match computes must not depend on either.
class HeadlessBrantleApp : public BrantleApp
{
public:
    explicit HeadlessBrantleApp(PlatInputSource* devices)
    {
        ZefSetInputSource(devices != nullptr ? devices : &m_QuietDevices);
    }
    ~HeadlessBrantleApp() override
    {
        ZefSetInputSource(nullptr); // whichever devices the match read go with it
        ZefSetResourceTexturesDrawn(true);
    }
    ZefResult LoadConfig() override
    {
        const ZefResult r = BrantleApp::LoadConfig();
        SetNoSound(true);
        ZefSetResourceTexturesDrawn(false); // nothing is drawn: textures need no readying
        m_DisplayKind = 0;
        m_pRenderManager = static_cast<XRenderManager*>(XRenderManager::sClass.CreateInstance());
        return m_pRenderManager ? r : E_OUTOFMEMORY;
    }
    // As the program's own, without opening a display: the display-less manager has none to open.
    ZefResult InitDisplay() override
    {
        if (!m_pRenderManager)
            return E_FAIL;
        m_pGraphicalResourceManager = m_pRenderManager->GetGraphicalResourceManager();
        (void)PostDisplayInit(); // the program's own step reports what it cannot do
        if (m_pDataResourceManager)
            (void)m_pDataResourceManager->Initialise(); // fails only when it was done already
        const ZefResult layers = m_pRenderManager->SetLayerCount(1);
        return ZefSucceeded(layers) ? m_pRenderManager->SetLayerCamera(0, m_pCamera.Get()) : layers;
    }

private:
    // No window publishes devices here; these stand in for the player's keyboard and mouse.
    MatchQuietInputSource m_QuietDevices;
};

uint32_t Now()
{
    const TaskManager* manager = ZefGetTaskManager();
    return manager != nullptr ? manager->GetCurrentTime() : 0;
}

// A data value from text, read as the value's own kind; false (one log line) when the name is
// missing, of another kind, or the text is no such value.
bool SetDataValue(const std::string& name, const std::string& value)
{
    DataResourceKind kind = kDRK_Undefined;
    if (ZefFailed(ZNGetDataType(name.c_str(), &kind))) {
        ZefReportErrorF("Match: no data value %s to set\n", name.c_str());
        return false;
    }
    const char* end = value.data() + value.size();
    const int step = value == "step+1" ? 1 : (value == "step-1" ? -1 : 0);
    bool read = false;
    ZefResult r = E_FAIL;
    if (kind == kDRK_Int32 || kind == kDRK_Uint32) {
        int32_t number = 0;
        if (step != 0) {
            read = ZefSucceeded(ZNGetDataInt(name.c_str(), &number));
            number = int32_t(uint32_t(number) + uint32_t(step));
        } else if (value == "true" || value == "false") {
            number = value == "true" ? 1 : 0;
            read = true;
        } else {
            const auto [ptr, ec] = std::from_chars(value.data(), end, number);
            read = ec == std::errc() && ptr == end;
        }
        if (read)
            r = ZNSetDataInt(name.c_str(), number);
    } else if (kind == kDRK_Float32) {
        float number = 0.0f;
        if (step != 0) {
            read = ZefSucceeded(ZNGetDataFloat(name.c_str(), &number));
            number = std::nextafter(number, step > 0 ? HUGE_VALF : -HUGE_VALF);
        } else {
            const auto [ptr, ec] = std::from_chars(value.data(), end, number);
            read = ec == std::errc() && ptr == end && std::isfinite(number);
        }
        if (read)
            r = ZNSetDataFloat(name.c_str(), number);
    }
    if (!read || ZefFailed(r)) {
        ZefReportErrorF("Match: the data value %s (%s) cannot be set to \"%s\"\n", name.c_str(),
                        DataResourceKindName(kind), value.c_str());
        return false;
    }
    return true;
}

} // namespace

MatchDriver::MatchDriver() = default;

MatchDriver::~MatchDriver()
{
    Finish();
}

ZefResult MatchDriver::Start(MatchOptions options)
{
    m_Options = std::move(options);
    m_Result = MatchResult();
    m_Ids.clear();
    m_TurnSteps.clear();
    m_NextStep = 0;
    m_Turn = 0;
    m_TurnStart = 0;
    m_Decision.clear();
    m_DecidedAt = 0;
    m_QuitRequested = false;
    m_PlannerTrace.clear();
    m_SunkThisTurn = m_ExplosionsThisTurn = 0;
    m_ShotSank = false;
    m_TurnGrib = -1;
    AISetPlanLogCapture(m_Options.ComputerReport ? &m_PlannerTrace : nullptr);
    std::vector<std::string> arguments = {"/NOFRONTEND", "/NOSOUND",
                                          "/LOGICSEED:" + std::to_string(m_Options.LogicSeed)};
    if (m_Options.LevelRecord.empty()) {
        arguments.push_back("/LEVEL:" + m_Options.Level);
        arguments.push_back("/SCRIPT:" + m_Options.Script);
    }
    arguments.insert(arguments.end(), m_Options.Switches.begin(), m_Options.Switches.end());
    ZefPublishArguments(arguments);
    // What the program's runtime start-up does before the application: the classes and the
    // static registrations (the actions' method tables, the container id mappings) are filed.
    ZefResult filed = ZefRegisterPendingClasses();
    if (ZefSucceeded(filed))
        filed = ZefFileStaticRegistrations();
    if (ZefFailed(filed))
        return filed;
    m_App = std::make_unique<HeadlessBrantleApp>(m_Options.Devices);
    m_Started = true;
    ZefResult r = m_App->Init("BrantleMatch");
    if (ZefSucceeded(r))
        r = m_App->PreRun();
    // Before the first frame: the level the game loads is the record's.
    if (ZefSucceeded(r) && !m_Options.GameType.empty() && !PlayLevelRecord())
        r = E_FAIL;
    if (ZefFailed(r))
        return r;
    // Without the front end the level script reads the set-up when the level has loaded, a few
    // frames from now; a game started from the front end sets it up again ("GS.StopSharingData").
    OnGameSetUp();
    if (!m_Options.LevelRecord.empty() && m_Options.GameType.empty()) {
        // The level the menus would have chosen, set up again in place of the quick start's
        // before the game enters its first match.
        XContainer* level = nullptr;
        FlowControlService* flow = FlowControlService::GetInstance();
        if (ZefFailed(ZNGetDataContainer(m_Options.LevelRecord.c_str(), &level)) || level == nullptr ||
            !level->GetClass()->IsDerivedFrom(&ZNFE_LevelDetails::sClass)) {
            ZefReportErrorF("Match: the game has no level record '%.*s'\n", kZefReportEchoMax,
                            m_Options.LevelRecord.c_str());
            return E_FAIL;
        }
        if (flow == nullptr || ZefFailed(ZNSetDataString("ZND.Level.Current", m_Options.LevelRecord.c_str())) ||
            !flow->ZNSetUpLevelData()) {
            ZefReportError("Match: the level record could not be set up\n");
            return E_FAIL;
        }
    }
    TaskManager* manager = ZefGetTaskManager();
    ZefPtr<MatchTurnObserver> observer(static_cast<MatchTurnObserver*>(MatchTurnObserver::sClass.CreateInstance()));
    if (manager == nullptr || !observer || manager->AddTask(observer.Get()) == kNoTask || !observer->Listen(this)) {
        ZefReportError("Match: the turn observer could not join the game\n");
        return E_FAIL;
    }
    m_Observer = observer.Get();
    return S_OK;
}

bool MatchDriver::ResolveMessage(const MatchInputStep& step, uint16_t* id)
{
    // The game registers its messages as its services start: a name is looked up when first used.
    auto [known, added] = m_Ids.try_emplace(step.Message, -1);
    if (added) {
        int16_t found = -1;
        MessageRegistrationService* messages = MessageRegistrationService::Get();
        if (messages != nullptr && ZefSucceeded(messages->FindMessage(step.Message.c_str(), &found)))
            known->second = int32_t(uint16_t(found)); // registered ids have their top bit set
    }
    if (known->second < 0) {
        ZefReportErrorF("Match input line %u: the game has no message %s\n", step.Line, step.Message.c_str());
        return false;
    }
    *id = uint16_t(known->second);
    return true;
}

bool MatchDriver::Step()
{
    if (!m_App || !m_Result.Outcome.empty())
        return false;
    const uint32_t now = Now();
    if (m_Options.BeforeFrame)
        m_Options.BeforeFrame(m_Turn, m_Turn > 0 ? now - m_TurnStart : 0);
    if (m_Decision.empty())
        RecordDueInput();
    (void)m_App->TaskUpdate(kFrameMs); // a frame's own failures are logged where they happen
    ++m_Result.Frames;
    if (m_Options.ComputerReport) {
        // The Grib whose turn it is: the turn that decides the match ends with none active.
        int32_t active = -1;
        if (ZefSucceeded(ZNGetDataInt("ActiveGribIndex", &active)) && active >= 0)
            m_TurnGrib = active;
    }
    // The game's clock starts again in the front end: the match's time is the game's.
    if (m_Decision.empty() || Now() > m_Result.MatchMs)
        m_Result.MatchMs = Now();
    if (!m_Result.Outcome.empty())
        return false;
    if (!m_Decision.empty())
        return FollowEndOfGame();
    if (ZNIsAppQuitting())
        m_Result.Outcome = "quit";
    else if (m_Turn > m_Options.MaxTurns)
        m_Result.Outcome = "turn limit";
    else if (m_Result.MatchMs >= m_Options.MaxMatchMs)
        m_Result.Outcome = "time limit";
    else if (m_Result.MatchMs - m_TurnStart >= m_Options.MaxTurnMs)
        m_Result.Outcome = "stalled";
    return m_Result.Outcome.empty();
}

bool MatchDriver::FollowEndOfGame()
{
    // A level script that has stopped decides nothing more: the player quits the game, as from
    // the pause menu, and the game ends the match its own way.
    if (m_Decision == "script stopped" && !m_QuitRequested) {
        m_QuitRequested = true;
        static const MatchInputStep quit = [] {
            MatchInputStep step;
            step.Message = "GameLogic.QuitGame";
            return step;
        }();
        uint16_t id = 0;
        if (ResolveMessage(quit, &id))
            ReplayMessageStoreService::RecordMessage(id, m_Result.MatchMs - m_Result.MatchMs % kFrameMs + kFrameMs);
    }
    const FlowControlService* flow = FlowControlService::GetInstance();
    if (flow != nullptr && (flow->GetNextState() == kFlowMainMenu || flow->GetState() == kFlowMainMenu)) {
        m_Result.GameEnded = true;
        const char* words = nullptr;
        if (ZefSucceeded(ZNGetDataString("FE.WinString", &words)) && words != nullptr)
            m_Result.Winner = words;
        const char* next = nullptr;
        if (ZefSucceeded(ZNGetDataString("FE.NextMenu", &next)) && next != nullptr)
            m_Result.NextMenu = next;
        m_Result.Outcome = m_Decision;
    } else if (ZNIsAppQuitting()) {
        m_Result.Outcome = m_Decision;
    } else if ((m_Result.Frames - m_DecidedAt) * kFrameMs >= m_Options.MaxEndMs) {
        ZefReportErrorF("Match: the game did not end within %u ms of the decision (%s)\n", m_Options.MaxEndMs,
                        m_Decision.c_str());
        m_Result.Outcome = m_Decision;
    }
    return m_Result.Outcome.empty();
}

void MatchDriver::RecordDueInput()
{
    if (m_Turn == 0)
        return;
    const uint32_t now = Now();
    // As the input translation records a player's input: for the next logic tick.
    const uint32_t dispatch = now - now % kFrameMs + kFrameMs;
    while (m_NextStep < m_TurnSteps.size() && m_TurnStart + uint32_t(m_TurnSteps[m_NextStep]->Ms) <= now) {
        const MatchInputStep& s = *m_TurnSteps[m_NextStep++];
        uint16_t id = 0;
        if (!ResolveMessage(s, &id)) {
            m_Result.Outcome = "bad input";
            return;
        }
        switch (s.Type) {
        case MatchInputStep::kPlain:
            ReplayMessageStoreService::RecordMessage(id, dispatch);
            break;
        case MatchInputStep::kInt:
            ReplayMessageStoreService::RecordIntMessage(id, s.Ints[0], dispatch);
            break;
        case MatchInputStep::kTwoInt:
            ReplayMessageStoreService::RecordTwoIntMessage(id, s.Ints[0], s.Ints[1], dispatch);
            break;
        case MatchInputStep::kFloat:
            ReplayMessageStoreService::RecordFloatMessage(id, dispatch, s.Floats[0]);
            break;
        case MatchInputStep::kTwoFloat:
            ReplayMessageStoreService::RecordTwoFloatMessage(id, dispatch, s.Floats[0], s.Floats[1]);
            break;
        case MatchInputStep::kText:
            ReplayMessageStoreService::RecordStringMessage(id, s.Text.c_str(), dispatch);
            break;
        }
    }
}

void MatchDriver::ApplySets(int32_t turn)
{
    for (const MatchOptions::Set& set : m_Options.Sets)
        if (set.Turn == turn)
            (void)SetDataValue(set.Name, set.Value); // a refused value is logged; the match runs without it
}

namespace {

// A new human team of the name in the save game's barracks, as the team editor stores one (the
// team editor is part of the front end, which a match without a display does not run).
bool AddBarracksTeam(const char* name)
{
    ZefPtr<XDataResource> resource;
    DataResourceEdit edit;
    XContainer* record = ZefSucceeded(ZNGetDataResource("DATA.TeamBarracks", &resource)) && resource
                             ? resource->BeginEdit(&edit)
                             : nullptr;
    if (record == nullptr || !record->GetClass()->IsDerivedFrom(&TeamDataColective::sClass)) {
        (void)edit.EndEdit(); // nothing was opened when there is no record
        ZefReportError("Match: the save game has no barracks to keep the team in\n");
        return false;
    }
    ZefPtr<StoredTeamData> team(static_cast<StoredTeamData*>(StoredTeamData::sClass.CreateInstance()));
    bool stored = false;
    if (team) {
        team->m_TeamName = name;
        XString* gribs = team->m_Gribs.Edit(6);
        for (uint32_t i = 0; gribs != nullptr && i < 6; ++i)
            gribs[i] = XString(("Trainee " + std::to_string(i + 1)).c_str());
        stored = ZefSucceeded(static_cast<TeamDataColective*>(record)->m_Teams.Append(team.Get()));
    }
    (void)edit.EndEdit();
    if (!stored)
        ZefReportError("Match: the team could not be stored in the barracks\n");
    return stored;
}

} // namespace

bool MatchDriver::PlayLevelRecord()
{
    XContainer* record = nullptr;
    if (ZefFailed(ZNGetDataContainer(m_Options.LevelRecord.c_str(), &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&ZNFE_LevelDetails::sClass)) {
        ZefReportErrorF("Match: no level record %.100s\n", m_Options.LevelRecord.c_str());
        return false;
    }
    const auto* level = static_cast<const ZNFE_LevelDetails*>(record);
    if (level->GetLevel_FileName().IsEmpty() || level->GetLevel_ScriptName().IsEmpty()) {
        ZefReportErrorF("Match: the level record %.100s names no land or no script\n", m_Options.LevelRecord.c_str());
        return false;
    }
    // As "/LEVEL" and "/SCRIPT" would: the land of the record's file, its level bank and script.
    AppData* data = GetAppData();
    data->LevelName = level->GetLevel_FileName();
    data->ScriptName = level->GetLevel_ScriptName();
    data->LevelGiven = true;
    // The start-up has set up the quick start's level already: this one replaces it.
    FlowControlService* flow = FlowControlService::GetInstance();
    if (flow == nullptr || !flow->ZNSetUpLevelData()) {
        ZefReportErrorF("Match: the level %.100s could not be set up\n", m_Options.LevelRecord.c_str());
        return false;
    }
    return true;
}

void MatchDriver::SetUpSinglePlayerGame()
{
    MissionService* missions = MissionService::GetInstance();
    if (missions == nullptr) {
        ZefReportError("Match: the game has no mission service to set up its game\n");
        return;
    }
    const char* name = m_Options.TeamName.c_str();
    if (MissionService::FindBarracksTeam(name) == nullptr && !AddBarracksTeam(name))
        return;
    (void)ZNSetDataString("GameOver.GameType", m_Options.GameType.c_str());
    (void)ZNSetDataString("ZND.Level.Current", m_Options.LevelRecord.c_str());
    (void)ZNSetDataString("LevelDetailsName", m_Options.LevelRecord.c_str());
    (void)ZNSetDataString("ZNFE.MissionTeamName", name);
    if (m_Options.GameType == "Story") {
        // The story page offers the team's missions up to the one it has come to: only those can
        // be played, and the one played is the page's selected mission, which its win marks done.
        (void)ZNSetDataString("GameOver.SubGameType", "Story");
        missions->BuildStoryMissionTable();
        missions->BuildMissionList();
        const std::vector<std::string>& offered = missions->GetMissionList();
        const auto found = std::find(offered.begin(), offered.end(), m_Options.LevelRecord);
        if (found == offered.end()) {
            ZefReportErrorF("Match: the story does not offer %.100s to the team yet\n", m_Options.LevelRecord.c_str());
            m_Result.Outcome = "mission not offered";
            return;
        }
        missions->SetSelectedMission(uint32_t(found - offered.begin()));
        missions->PrepareMissionTeam(name);
        return;
    }
    // The menus step through the tutorial (or challenge) list to the level: its place in the list.
    const uint32_t list =
        m_Options.GameType == "Challenge" ? MissionService::kChallengeList : MissionService::kTutorialList;
    for (uint32_t i = 0; i < missions->GetLevelCount(list); ++i)
        if (missions->GetLevelName(list, i) == m_Options.LevelRecord)
            (void)ZNSetDataInt("ZND.CurrentTutorial", int32_t(i));
    missions->PrepareMissionTeam(name);
}

void MatchDriver::OnGameSetUp()
{
    if (!m_Options.GameType.empty()) {
        SetUpSinglePlayerGame();
        return;
    }
    // The flow is about to read the set-up of the match: each side gets the match's Gribs.
    XContainer* record = nullptr;
    if (ZefFailed(ZNGetDataContainer("GM.GameInitData", &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&GameInitData::sClass)) {
        ZefReportError("Match: the game has no set-up record to change\n");
        return;
    }
    auto* init = static_cast<GameInitData*>(record);
    const uint32_t teams = std::min<uint32_t>(init->GetNumberOfTeams(), GameInitData::kTeamSlots);
    for (uint32_t team = 0; team < teams; ++team)
        init->SetTeamNumOfGribs(team, m_Options.GribsPerTeam);
    // A computer team given a level plays at it, as a team of that skill chosen in the menus.
    int32_t* const skills[GameInitData::kTeamSlots] = {&init->m_T1_Skill, &init->m_T2_Skill, &init->m_T3_Skill,
                                                       &init->m_T4_Skill};
    for (uint32_t team = 0; team < GameInitData::kTeamSlots; ++team)
        if (const int32_t level = m_Options.Input.GetComputerLevel(int32_t(team)); level > 0)
            *skills[team] = level;
}

void MatchDriver::MarkComputerTeams()
{
    GameDataWriteHandle handle;
    for (const int32_t team : m_Options.Input.GetComputerTeams())
        if (TeamDataContainer* data = ZNGetTeamDataForWrite(team, &handle))
            data->SetIsAIControlled(true);
    handle.EndEdit();
}

void MatchDriver::OnTurnStarted()
{
    // Before the turn's first update, so the computer player sees its team from the start.
    MarkComputerTeams();
    ++m_Turn;
    ApplySets(m_Turn);
    m_TurnStart = Now();
    m_TurnSteps.clear();
    m_NextStep = 0;
    m_TurnSteps = m_Options.Input.StepsOfTurn(m_Turn);
}

void MatchDriver::OnTurnEnded()
{
    // The record of the machine whose player played this turn.
    ZefPtr<GameStateValidationMsg> record(
        static_cast<GameStateValidationMsg*>(GameStateValidationMsg::sClass.CreateInstance()));
    std::string line = "turn " + std::to_string(m_Turn) + " ";
    if (record) {
        record->Initialise(SOV_DISABLE_NET_INPUT_MESSAGE);
        XString text;
        record->ToText(&text);
        line += text.GetText();
    }
    // The land is not part of the record: a crater dug differently shows here first.
    char land[24];
    std::snprintf(land, sizeof land, " land=%08x", ComputeLandChecksum());
    line += land;
    m_Result.Lines.push_back(line);
    m_Result.Turns = m_Turn;
    if (m_Options.ComputerReport)
        ReportComputerTurn();
    if (m_Options.DumpTurn == m_Turn && !m_Options.DumpPath.empty())
        (void)WriteMatchState(m_Options.DumpPath, line); // logs its own failure
}

void MatchDriver::ReportComputerTurn()
{
    int32_t active = -1;
    if (ZefFailed(ZNGetDataInt("ActiveGribIndex", &active)) || active < 0)
        active = m_TurnGrib;
    const GribDataContainer* grib = active >= 0 ? ZNGetGribData(active) : nullptr;
    const int32_t team = grib != nullptr ? int32_t(grib->m_TeamIndex) : -1;
    const TeamDataContainer* teamData = team >= 0 ? ZNGetTeamData(team) : nullptr;
    uint32_t fired = 0, failed = 0;
    std::string plans;
    uint32_t planCount = 0;
    for (const std::string& line : m_PlannerTrace) {
        if (line == "     Has used a weapon") {
            ++fired;
        } else if (line == "Action failed") {
            ++failed;
        } else if (line.rfind("Action ", 0) == 0) { // the plan the planner chose ("Action: " is an action starting)
            std::string plan = line.substr(7);
            for (char& c : plan)
                if (c == '"' || c == '|' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
                    c = '?';
            plans += (planCount++ == 0 ? "" : "|") + plan;
        }
    }
    char head[160];
    std::snprintf(head, sizeof head,
                  "turn %d team %d level=%d computer=%d fired=%u water=%d sunk=%u failed=%u plans=%u plan=\"", m_Turn,
                  team, teamData != nullptr ? int32_t(teamData->m_Skill) : 0,
                  teamData != nullptr && teamData->m_IsAIControlled ? 1 : 0, fired, m_ShotSank ? 1 : 0, m_SunkThisTurn,
                  failed, planCount);
    m_Result.ComputerLines.push_back(head + plans + "\"");
    m_PlannerTrace.clear();
    m_SunkThisTurn = m_ExplosionsThisTurn = 0;
    m_ShotSank = false;
    m_TurnGrib = -1;
}

void MatchDriver::OnGameDecided(const char* outcome)
{
    if (!m_Decision.empty())
        return;
    m_Decision = outcome;
    m_DecidedAt = m_Result.Frames;
}

void MatchDriver::OnCommentary(const char* text)
{
    // A level script can say one thing again and again: each text is logged the first time, then
    // at its 10th, 100th, ... time with the count.
    uint64_t count = 0;
    if (m_CommentaryLines.Count(std::string(text).substr(0, kCommentaryCut), &count)) {
        if (count == 1)
            ZefReportErrorF("Match: the game says: %.300s\n", text);
        else
            ZefReportErrorF("Match: the game says: %.300s (said %llu times)\n", text, (unsigned long long)count);
    }
    ++m_Result.Commentaries;
    // A level script stopped by a fault plays no further turn: the match cannot go on.
    if (std::strcmp(text, XScriptService::kTerminatedText) == 0)
        OnGameDecided("script stopped");
}

void MatchDriver::OnWeaponPanelChoice(int32_t weapon)
{
    // The weapon panel applies its own recorded choice; a game without the panel has it applied
    // here, as the panel would: the active Grib takes the weapon and the weapons hear of it.
    if (ZNIsTaskClassRegistered("ZNWeaponPanelLogicEntity"))
        return;
    if (weapon < 0 || weapon >= int32_t(kInventorySize)) {
        ZefReportErrorF("Match: the weapon panel has no weapon %d\n", weapon);
        return;
    }
    {
        GameDataWriteHandle edit;
        GribDataContainer* grib = EditActiveGribData(&edit);
        if (grib == nullptr)
            return; // no Grib has the turn: the choice goes nowhere
        grib->SetWeaponIndex(WeaponNameEnum(uint32_t(weapon)));
    }
    static MessageNameHandle sPreSelected("Weapon.PreSelected", MessageNameHandle::kStatic);
    ZNBroadcastMessage<TaskMessage>(sPreSelected);
}

bool MatchDriver::ShutDownApp()
{
    if (!m_Started)
        return false;
    m_Started = false;
    if (m_Observer != nullptr) {
        m_Observer->Forget();
        m_Observer = nullptr;
    }
    if (m_App)
        (void)m_App->Shutdown(); // the shut-down reports its own failures; the run is over either way
    return true;
}

void MatchDriver::Finish()
{
    AISetPlanLogCapture(nullptr);
    if (!ShutDownApp())
        return;
    m_App.reset();
    ZefClearArguments();
    (void)ZefStorageCleanup(); // the storages of this run go; one that will not close has nothing left to lose
    if (ZefCore* core = ZefPeekCore())
        (void)core->ReleaseAllServices(); // nothing is left to run that could use them
    ZNSetAppQuitting(false);
}

void MatchDriver::FinishBeforeExit()
{
    AISetPlanLogCapture(nullptr);
    if (ShutDownApp())
        (void)m_App.release(); // left for the process's end, with everything it made
}

ZefResult MatchDriver::Play(MatchOptions options)
{
    ZefResult r = Start(std::move(options));
    if (ZefSucceeded(r))
        while (Step()) {
        }
    return r;
}

ZefResult MatchDriver::Run(MatchOptions options)
{
    const ZefResult r = Play(std::move(options));
    Finish();
    return r;
}

/*
 * Runs a computer-controlled Grib's turn from first thought to first action. Registered game
 * messages arrive in HandleMessage, which mostly sets flags or clears state; Update reads those
 * flags, starts and steps the think machine, then sends the service its own execute message, on
 * which ExecuteActions starts the front of the turn entity's queue. PerformDefaultAITurn clears
 * the think and action flags, so the next fitting Update begins a fresh think. The service also
 * copies the parameters of a CPU level to each Grib slot and passes land changes to the path
 * graph.
 */
#include "code/brantle/ai/AIService.h"

#include "code/brantle/ai/AIAction.h"
#include "code/brantle/ai/AIGribCommand.h"
#include "code/brantle/ai/AIPathGraphHost.h"
#include "code/brantle/ai/AIPathGraphView.h"
#include "code/brantle/ai/AIPlanLog.h"
#include "code/brantle/ai/AIPlanMove.h"
#include "code/brantle/ai/AIThinkMachine.h"
#include "code/brantle/ai/AIThinkingGrib.h"
#include "code/brantle/ai/AITurnEntity.h"
#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataHandle.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/AIParametersContainer.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/flow/FlowControlService.h"
#include "code/brantle/flow/ZNTaskByClassName.h"
#include "code/brantle/grib/GribComputerPlayers.h"
#include "code/brantle/land/LandMessages.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/tasks/MessageNameHandle.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskManager.h"

#include <cstdio>

ZEF_IMPLEMENT_CLASS(AIService, Service)

namespace {

// Set by the constructor and cleared by the destructor of the same instance; the free functions
// and the thinking query reach the service through it and allow for null.
AIService* gAIService = nullptr;

// The values index both sAIServiceMessages and m_Interests, so a new message needs its name at the
// same position in the table below.
enum AIServiceMessage
{
    kAITurnStarted,
    kAIEndTurn,
    kAIGameLoadComplete,
    kAIGotoFrontEnd,
    kAIPerformMoveAction,
    kAIPerformSetWeaponAction,
    kAIPerformFireAtTargetAction,
    kAIPerformPathMoveAction,
    kAIPerformDefaultAITurn,
    kAIClearActions,
    kAIExecuteActions,
    kAIGribManagerReinitialise,
    kAIPauseGame,
    kAIResumeGame,
    kAIGameEnded,
    kAIPopulatePathingNodes,
    kAILandNewShape,
    kAIServiceMessageCount
};

MessageNameHandle sAIServiceMessages[kAIServiceMessageCount] = {
    {"GameLogic.AITurn.Started", MessageNameHandle::kStatic},
    {"GameLogic.EndTurn", MessageNameHandle::kStatic},
    {"GameLogic.GameLoadComplete", MessageNameHandle::kStatic},
    {"GameLogic.GotoFrontEnd", MessageNameHandle::kStatic},
    {"AI.PerformMoveAction", MessageNameHandle::kStatic},
    {"AI.PerformSetWeaponAction", MessageNameHandle::kStatic},
    {"AI.PerformFireAtTargetAction", MessageNameHandle::kStatic},
    {"AI.PerformPathMoveAction", MessageNameHandle::kStatic},
    {"AI.PerformDefaultAITurn", MessageNameHandle::kStatic},
    {"AI.ClearActions", MessageNameHandle::kStatic},
    {"AI.ExecuteActions", MessageNameHandle::kStatic},
    {"GribManager.Reinitialise", MessageNameHandle::kStatic},
    {"GameLogic.PauseGame", MessageNameHandle::kStatic},
    {"GameLogic.ResumeGame", MessageNameHandle::kStatic},
    {"AI.GameEnded", MessageNameHandle::kStatic},
    {"AI.PopulatePathingNodes", MessageNameHandle::kStatic},
    {"Land.NewShape", MessageNameHandle::kStatic},
};

constexpr int32_t kAIServiceHeadCameraKind = 1;
// Update returns this on each of its paths, so thinking advances by at most one AIThinkFrame per
// update.
constexpr int32_t kAIServiceUpdateMs = 20;

// What the Gribs ask of the computer players while the service runs.
class AIServiceGribHooks final : public GribComputerPlayers
{
public:
    void ClearActionQueue() override { AIClearActionQueue(); }
    int32_t GetLogLevel() override { return AIGetLogLevel(); }
    // The leading :: picks the free function; without it the method would call itself without end.
    void WeaponUsed() override { ::WeaponUsed(); }
    void FallBackToDefaultTurn() override
    {
        if (AITurnEntity* turn = AITurnEntity::Get())
            turn->OnActionFailed();
    }
};

AIServiceGribHooks gAIServiceGribHooks;

// Sends an id-only message to the service's own task. The id 0xffff stands for a name that got no
// id and is dropped, as is a send while no service exists.
void SendToService(uint16_t id)
{
    if (gAIService == nullptr || id == 0xffff)
        return;
    TaskMessage message(id);
    (void)ZefSendTaskMessage(&message, gAIService->GetTaskId(), false);
}

// Returns to the default camera only from the one camera kind tested here, so another camera that
// is showing at the time stays.
void SelectDefaultCameraFromHead()
{
    ZNCameraDirector* cameras = ZNGetCameraDirector();
    if (cameras != nullptr && cameras->GetCurrentCameraKind() == kAIServiceHeadCameraKind)
        cameras->SetCamera("Default");
}

} // namespace

AIService::AIService()
{
    gAIService = this;
    m_Paused = false;
    m_TurnEnded = false;
    SetGribComputerPlayers(&gAIServiceGribHooks);
    // The active Grib shows its thinking effect while the service thinks over its turn.
    ZNSetComputerThinkingQuery([] { return gAIService != nullptr && gAIService->IsThinkingNow(); });
}

AIService::~AIService()
{
    // An instance that is no longer the registered one leaves the shared hooks and state alone.
    // ClearAI comes first because it still resets the graph through AIGetPathGraph; m_PathGraph is
    // released after that.
    if (gAIService == this) {
        ClearAI(false);
        m_PathGraph.reset();
        gAIService = nullptr;
        SetGribComputerPlayers(nullptr);
        ZNSetComputerThinkingQuery(nullptr);
    }
}

AIService* AIService::Get()
{
    return gAIService;
}

AITurnEntity* AIService::GetTurnEntity()
{
    return AITurnEntity::Get();
}

bool AIService::IsActiveGribAIControlled()
{
    return AIIsActiveGribAIControlled();
}

bool AIService::IsGameOver()
{
    // With no flow service the game counts as not over.
    const FlowControlService* flow = FlowControlService::GetInstance();
    return flow != nullptr && flow->IsGameOver();
}

// Goes through the message instead of calling PerformDefaultAITurn directly, so a static caller
// needs no instance.
void AIService::SendPerformDefaultAITurn()
{
    const int16_t id = sAIServiceMessages[kAIPerformDefaultAITurn].GetId(true);
    SendToService(id == -1 ? uint16_t(0xffff) : uint16_t(id));
}

int32_t AIService::Update(uint32_t)
{
    // Recomputed on each update: it stays false unless this update thinks or waits for nothing but
    // the graph.
    m_ThinkingNow = false;
    // Comes before the early returns below, so the graph keeps getting its updates while the game
    // is paused or a human plays.
    if (m_PathGraph)
        m_PathGraph->Update(IsGameOver());
    if (IsGameOver() || m_Paused)
        return kAIServiceUpdateMs;
    const int32_t active = AIActiveGrib();
    if (active == -1 || !AIIsActiveGribAIControlled() || !m_GameLoaded || m_TurnEnded)
        return kAIServiceUpdateMs;
    const int32_t locked = AIGetThinkState().lockWeapon != 66 ? 1 : 0;
    static ZNDataHandle sMovingObjects("ObjectCount.Active"); // every step of a computer turn: found once
    // The count may reach 1, or 2 when lockWeapon is not 66, before things count as moving. With a
    // count of 2, a lockWeapon of 66 gives 2 > 1 and the turn waits; another value gives 2 > 2,
    // which is false, and it goes on.
    const bool moving = sMovingObjects.IntOr(0) > 1 + locked;
    const GribDataContainer* grib = ZNGetGribData(active);
    const bool standing = grib != nullptr && grib->m_PhysicsState == kGPS_Ambulatory;
    const bool graphReady = AIGetPathGraph()->IsReady();
    // Thinking needs a still world, a finished graph and a standing Grib in the same update; if
    // one of them fails midway, the think pauses and later resumes where it was.
    if (!moving && graphReady && standing) {
        m_WaitMoving = m_WaitStanding = m_WaitGraph = false;
        // One step per update: the first starts the think, later ones run frames until the state
        // is kAIThinkDone, and the next sends the execute message once.
        if (!m_ThinkStarted) {
            SetThinkingGrib(active);
            StartNewThink();
            m_ThinkStarted = true;
        } else if (AIGetThinkState().thinkState == kAIThinkDone) {
            if (!m_ActionsStarted) {
                // Must be set before the message goes out, since ExecuteActions gives up while
                // this flag is false. It also keeps later updates from sending again.
                m_ActionsStarted = true;
                const int16_t id = sAIServiceMessages[kAIExecuteActions].GetId(true);
                SendToService(id == -1 ? uint16_t(0xffff) : uint16_t(id));
                GetWeaponWorld().EndGribActing(AIGetThinkingGrib().thinkingGrib);
            }
        } else {
            AIThinkFrame();
            m_ThinkingNow = true;
        }
        return kAIServiceUpdateMs;
    }
    // Several wait flags can be set in one update, and they add up over updates until the branch
    // above clears the three together.
    if (moving)
        m_WaitMoving = true;
    if (!standing)
        m_WaitStanding = true;
    if (!graphReady) {
        m_WaitGraph = true;
        // Waiting for the graph alone still counts as thinking, so the Grib's thinking effect
        // shows during that wait too.
        if (!moving && standing)
            m_ThinkingNow = true;
    }
    return kAIServiceUpdateMs;
}

ZefResult AIService::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        // The base class initialises first, and a failure there skips Initialise. This is the one
        // message that does not reach the base call at the end.
        if (ZefFailed(Service::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        for (MessageInterestHolder& interest : m_Interests)
            interest.Reset();
    } else if ((id & kMsgRegisteredBit) != 0) {
        auto is = [&](AIServiceMessage which) { return ZefIsMessage(id, sAIServiceMessages[which]); };
        if (is(kAIGribManagerReinitialise)) {
            AssignCPULevels();
        } else if (is(kAIGameLoadComplete)) {
            m_Paused = false;
            m_GameLoaded = true;
            m_TurnEnded = false;
            // Keeps the path graph and the plan log; only the action queue, the think machine and
            // the thinking Grib are cleared.
            ClearAI(true);
            AIGetThinkState().chooseGribGame = false;
        } else if (is(kAIPauseGame)) {
            m_Paused = true;
        } else if (is(kAIResumeGame)) {
            m_Paused = false;
        } else if (is(kAIGameEnded)) {
            if (AITurnEntity::Get() != nullptr)
                AITurnEntity::Get()->ClearQueue();
            // Update does no thinking from here until the next load-complete message sets this
            // again.
            m_GameLoaded = false;
            ClearAI(false);
            m_Paused = false;
            m_TurnEnded = false;
        } else if (is(kAIEndTurn)) {
            AIPlanLog("AIService got message c_MsgEndTurn");
            TurnEnded();
            // Holds Update off after the turn, until a default turn, an execute message for a
            // computer Grib or a new game clears it.
            m_TurnEnded = true;
        } else if (is(kAIPerformDefaultAITurn)) {
            PerformDefaultAITurn();
        } else if (is(kAIClearActions)) {
            if (AIIsActiveGribAIControlled() && AITurnEntity::Get() != nullptr)
                AITurnEntity::Get()->ClearQueue();
        } else if (is(kAIExecuteActions)) {
            ExecuteActions();
        } else if (is(kAIPopulatePathingNodes)) {
            if (m_PathGraph)
                m_PathGraph->Populate();
        } else if (is(kAILandNewShape)) {
            const auto* shape = ZefMessageAs<LandNewShapeMessage>(message);
            if (m_PathGraph && shape != nullptr)
                m_PathGraph->OnLandNewShape(shape->m_Radius, shape->m_Centre);
        }
    }
    return Service::HandleMessage(message);
}

void AIService::Initialise()
{
    if (MessageRegistrationService* registry = MessageRegistrationService::Get()) {
        for (int i = 0; i < kAIServiceMessageCount; ++i) {
            const int16_t messageId = sAIServiceMessages[i].GetId(true);
            // A name without an id is skipped and its m_Interests slot stays unused, so the other
            // slots keep matching their enum values.
            if (messageId == -1)
                continue;
            const uint16_t interest = uint16_t(messageId);
            (void)registry->RegisterInterest(this, &interest, &m_Interests[i]);
        }
    }
    AIInstallPlanFactories();
    m_PathGraph = std::make_unique<AIPathGraphHost>();
    if (ZefGetTaskManager() != nullptr) {
        m_TurnEntityTask = ZNCreateTaskByClassName("AITurnEntity", GetTaskId(), "AIService");
        // The pathing graph joins when its service is part of the program.
        if (ZNIsTaskClassRegistered("AISceneGraphService"))
            m_SceneGraphTask = ZNCreateTaskByClassName("AISceneGraphService", GetTaskId(), "AIService");
    }
    // Gives each Grib slot the CPU2 parameters as a starting point; AssignCPULevels later
    // overwrites them for teams with a skill. Without a CPU2 record of the right class the slots
    // are left as they are.
    XContainer* cpu2 = nullptr;
    if (ZefFailed(ZNGetDataContainer("AIParams.CPU2", &cpu2)) || cpu2 == nullptr ||
        !cpu2->GetClass()->IsDerivedFrom(&AIParametersContainer::sClass))
        return;
    GameDataWriteHandle handle;
    for (int32_t slot = 0; slot < kGribSlotCount; ++slot)
        if (AIParametersContainer* params = ZNGetGribAIParamsForWrite(slot, &handle))
            (void)XContainer::CopyFields(params, cpu2);
    handle.EndEdit();
}

void AIService::AssignCPULevels()
{
    // Level n sits at index n - 1. A missing record, or one of another class, leaves null, and
    // Gribs of that level then keep the parameters they have.
    XContainer* levels[5] = {};
    for (int level = 1; level <= 5; ++level) {
        char name[32];
        std::snprintf(name, sizeof(name), "AIParams.CPU%i", level);
        XContainer* record = nullptr;
        if (ZefSucceeded(ZNGetDataContainer(name, &record)) && record != nullptr &&
            record->GetClass()->IsDerivedFrom(&AIParametersContainer::sClass))
            levels[level - 1] = record;
    }
    const bool allAI = ZNGetComputerPlayerOptions().AllComputerPlayers;
    GameDataWriteHandle handle;
    for (int32_t slot = 0; slot < kGribSlotCount; ++slot) {
        const GribDataContainer* grib = ZNGetGribData(slot);
        const int32_t team = grib != nullptr ? int32_t(grib->m_TeamIndex) : -1;
        const TeamDataContainer* teamData = team >= 0 && team < kTeamSlotCount ? ZNGetTeamData(team) : nullptr;
        // Also covers an empty slot: a null grib gives team -1 and so no team data, which is why
        // grib is used below without a check.
        if (teamData == nullptr)
            continue;
        int32_t level = teamData->m_Skill;
        // Skill 0 means no computer level. When all players are computers, such a team is switched
        // to computer control and plays level 5; otherwise its Gribs are skipped.
        if (allAI && level == 0) {
            if (TeamDataContainer* write = ZNGetTeamDataForWrite(team, &handle))
                write->SetIsAIControlled(true);
            level = 5;
        } else if (level == 0) {
            continue;
        }
        if (level > 5)
            level = 5; // a skill from data beyond the top level plays the top level
        if (!grib->m_Name.IsEmpty() && AIPlanLogEnabled()) {
            char line[160];
            std::snprintf(line, sizeof(line), "Grib '%s' (index %u, team %u) set to CPU%u", grib->m_Name.GetText(),
                          unsigned(slot), unsigned(team), unsigned(level));
            AIPlanLog(line);
        }
        if (levels[level - 1] == nullptr)
            continue;
        // A skill of 3 copies levels[2], the CPU3 record; a skill of 7 was cut to 5 above and
        // copies levels[4].
        if (AIParametersContainer* params = ZNGetGribAIParamsForWrite(slot, &handle))
            (void)XContainer::CopyFields(params, levels[level - 1]);
    }
    handle.EndEdit();
}

void AIService::TurnEnded()
{
    AIPlanLog("##### Turn ended.  Clearing actions and any thought process");
    if (AITurnEntity::Get() != nullptr)
        AITurnEntity::Get()->ClearQueueAtTurnEnd();
    // Runs for any ended turn, so this test leaves the camera and the think system alone when no
    // think has got under way.
    if (AIGetThinkState().thinkState != kAIThinkInitialiseSystem) {
        SelectDefaultCameraFromHead();
        ClearSystemAtEnd();
    }
}

void AIService::PerformDefaultAITurn()
{
    const int32_t active = AIActiveGrib();
    if (active == -1)
        return;
    // The reset and the cleared m_TurnEnded apply to a human's turn as well; only the queue and
    // the two start flags are kept for computer Gribs.
    NewTurnReset(active);
    m_TurnEnded = false;
    if (AIIsActiveGribAIControlled()) {
        if (AITurnEntity::Get() != nullptr)
            AITurnEntity::Get()->ClearQueue();
        m_ActionsStarted = false;
        m_ThinkStarted = false;
    }
}

void AIService::ExecuteActions()
{
    if (!AIIsActiveGribAIControlled())
        return;
    m_TurnEnded = false;
    // An execute message that comes before Update has finished a think goes no further, so a
    // half-built queue is not started from here.
    if (!m_ActionsStarted)
        return;
    if (ZNCameraDirector* cameras = ZNGetCameraDirector())
        cameras->SetCamera("Default");
    // The turn entity may have started the front action on its own update already.
    AITurnEntity* turn = AITurnEntity::Get();
    // The emptiness test must precede front(), and the IsStarted test keeps an action from being
    // started twice.
    if (turn != nullptr && !turn->GetQueue().empty() && !turn->GetQueue().front()->IsStarted())
        turn->StartFrontAction();
}

void AIService::ClearAI(bool keepGraph)
{
    if (AITurnEntity::Get() != nullptr)
        AITurnEntity::Get()->ClearQueue();
    AIResetThinkMachine();
    ClearThinkingGrib();
    // Passing false also drops the graph's contents and closes the plan log, as at the end of a
    // game or of the service.
    if (!keepGraph) {
        AIGetPathGraph()->Reset();
        AIClosePlanLog();
    }
}

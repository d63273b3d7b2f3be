/*
 * Brings up the long-lived services as child tasks of one entity, driven by messages. The
 * initialise message runs the base class and then StartMainServices, which fills the message
 * catalogue, registers three network interests and passes one of two name tables to Step, entry by
 * entry. Later messages are matched against those interests and create or remove the network
 * service, whose task id is the state shared by the two functions.
 */
#include "code/brantle/flow/MainServiceStartupLogicEntity.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/shared/ZNMessageCatalogue.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/flow/AppDataService.h"
#include "code/brantle/flow/ZNTaskByClassName.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/log/ZefLog.h"

namespace {

constexpr const char* kWho = "MainServiceStartup";

MainServiceStartupLogicEntity* s_pEntity = nullptr;

void LogStep(const std::string& text)
{
    const std::string line = std::string(kWho) + ": " + text + "\n";
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << line.c_str();
}

} // namespace

const char* const MainServiceStartupLogicEntity::kNormalOrder[] = {
    "TransitionService",
    "InputTranslationService",
    kLoadSaveGameStep,
    "AudioService",
    "MissionService",
    "ZNFE_DataSetupService",
    "FlowControlService",
    "RumbleService",
    "ActiveObjectRegistrationService",
    "ZNFE_LandscapeWrapperEntity",
    "ReplayMessageStoreService",
    "XMessageRelayService",
    "StatsCollectorService",
    "GameBrowserService",
    nullptr,
};

// The level editor: flow control before the missions and the front-end data, no statistics.
const char* const MainServiceStartupLogicEntity::kEditorOrder[] = {
    "TransitionService",
    "InputTranslationService",
    kLoadSaveGameStep,
    "AudioService",
    "FlowControlService",
    "RumbleService",
    "ActiveObjectRegistrationService",
    "ZNFE_LandscapeWrapperEntity",
    "ReplayMessageStoreService",
    "XMessageRelayService",
    "MissionService",
    "ZNFE_DataSetupService",
    "GameBrowserService",
    nullptr,
};

MainServiceStartupLogicEntity::MainServiceStartupLogicEntity()
{
    s_pEntity = this;
}

MainServiceStartupLogicEntity::~MainServiceStartupLogicEntity()
{
    // Cleared only while it still points here, so an older entity that goes away does not wipe out
    // a newer one that has taken its place.
    if (s_pEntity == this)
        s_pEntity = nullptr;
}

MainServiceStartupLogicEntity* MainServiceStartupLogicEntity::Get()
{
    return s_pEntity;
}

int32_t MainServiceStartupLogicEntity::Update(uint32_t)
{
    return kTaskNoMoreUpdates;
}

void MainServiceStartupLogicEntity::Step(const char* className)
{
    // The load step stands in the tables like a service but names no class. It is caught here, by
    // content, before the lookup by class name, and so runs exactly at its place in the order.
    if (std::string(className) == kLoadSaveGameStep) {
        LogStep(className);
        m_Steps.push_back(className);
        AppDataService::LoadSaveGameAndSettings();
        return;
    }
    if (ZNCreateTaskByClassName(className, GetTaskId(), kWho) == kNoTask) {
        m_Steps.push_back(std::string(className) + " (skipped)");
        return;
    }
    LogStep(std::string(className) + " started");
    m_Steps.push_back(className);
}

void MainServiceStartupLogicEntity::StartMainServices()
{
    TaskManager* tasks = ZefGetTaskManager();
    if (tasks == nullptr)
        return;
    // Used before it becomes a task: the catalogue goes in first, then the interests below are
    // registered by name, and the service is added further down. This reference keeps the object
    // alive in between.
    ZefPtr<MessageRegistrationService> messages(
        static_cast<MessageRegistrationService*>(MessageRegistrationService::sClass.CreateInstance()));
    if (messages) {
        m_RegisteredMessages = ZNRegisterMessageCatalogue(messages.Get());
        LogStep(std::to_string(m_RegisteredMessages) + " message names registered");
    }
    // Without the message table (a run without it) the holder stays empty and the service hears none of these.
    (void)ZNRegisterInterest(this, "Net.CreateServer", &m_CreateServerInterest);
    (void)ZNRegisterInterest(this, "Net.ConnectToServer", &m_ConnectToServerInterest);
    (void)ZNRegisterInterest(this, "Net.ShutdownComplete", &m_ShutdownCompleteInterest);

    Step("NetworkDebugService");
    Step("ZNOnlinePlugInService");
    AppData* data = GetAppData();
    // Set before AddTask, so whatever runs while the task is being added already finds the service
    // here. When the creation failed this stores null.
    data->MessageService = messages;
    if (messages && tasks->AddTask(messages.Get(), GetTaskId()) != kNoTask) {
        LogStep("MessageRegistrationService started");
        m_Steps.push_back("MessageRegistrationService");
    }

    const char* const* order = data->IsEditorStartup() ? kEditorOrder : kNormalOrder;
    for (const char* const* name = order; *name != nullptr; ++name)
        Step(*name);
    // Kept out of both tables, so a change to either order cannot move it from the end.
    Step(kLastService);
}

void MainServiceStartupLogicEntity::CreateNetService()
{
    TaskManager* tasks = ZefGetTaskManager();
    // The id is looked up rather than compared with kNoTask: a service that has ended by itself
    // leaves an old id behind, and that must not block a new one.
    if (tasks != nullptr && tasks->GetTask(m_NetService) != nullptr) {
        LogStep("a network game service is running already; the request is refused");
        return;
    }
    m_NetService = ZNCreateTaskByClassName("NetService", GetTaskId(), kWho);
}

void MainServiceStartupLogicEntity::RemoveNetService()
{
    TaskManager* tasks = ZefGetTaskManager();
    if (tasks != nullptr && tasks->GetTask(m_NetService) != nullptr)
        tasks->RemoveTask(m_NetService);
    m_NetService = kNoTask;
}

ZefResult MainServiceStartupLogicEntity::HandleMessage(TaskMessage* message)
{
    if (message == nullptr)
        return E_POINTER;
    // The base class goes first; if it fails, no service is started and the failure is passed on.
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(LogicEntity::HandleMessage(message)))
            return E_FAIL;
        StartMainServices();
        return S_OK;
    }
    if (ZNIsInterestMessage(message, m_CreateServerInterest) || ZNIsInterestMessage(message, m_ConnectToServerInterest))
        CreateNetService();
    else if (ZNIsInterestMessage(message, m_ShutdownCompleteInterest))
        RemoveNetService();
    // The network messages are not used up above; the base class gets them too.
    return LogicEntity::HandleMessage(message);
}

ZEF_IMPLEMENT_CLASS(MainServiceStartupLogicEntity, LogicEntity)

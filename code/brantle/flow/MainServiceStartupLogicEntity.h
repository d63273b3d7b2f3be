#pragma once
// The task that brings the game's permanent services into being. The application data service
// creates it as the last step of its scene start-up. On its initialise message it creates the
// message registration service and registers the program's whole message vocabulary, then the
// network debug and online services and, in a fixed order that the start-up name chooses, the
// main services (transitions, input, audio, missions, front-end data, flow control, rumble,
// moving-object counting, landscape preview, replay store, message relay, statistics, game
// browser, creature scenes), all as its own children, each initialised before the next is made.
// The save game and saved settings are loaded between the input service and the audio service.
//
// Services are made by their class names: one whose subsystem is not part of the program yet is
// passed over with a log line, and the order of the others stays. Every step writes one line
// "MainServiceStartup: <name> ..." on the information log, in order.
//
// Afterwards it creates the network game service on "Net.CreateServer" or "Net.ConnectToServer"
// (refusing a second one while one runs) and removes it on "Net.ShutdownComplete".
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"

#include <string>
#include <vector>

class MainServiceStartupLogicEntity : public LogicEntity
{
    ZEF_DECLARE_CLASS(MainServiceStartupLogicEntity, LogicEntity, "{bdb80a98-4e8d-4798-bc5c-fdd3d70e5d2d}")
public:
    // The step between the services that loads the save game and the saved settings.
    static constexpr const char* kLoadSaveGameStep = "AppDataService::LoadSaveGameAndSettings";
    // The orders (null-terminated); the creature scene service comes last in both.
    static const char* const kNormalOrder[];
    static const char* const kEditorOrder[];
    static constexpr const char* kLastService = "ZNSceneManagerService";

    MainServiceStartupLogicEntity();
    ~MainServiceStartupLogicEntity() override;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    void StartMainServices();

    // The steps of the start-up in the order taken, each "<name>" when done or "<name>
    // (skipped)" when its class is not part of the program.
    const std::vector<std::string>& GetStartSteps() const { return m_Steps; }
    uint32_t GetRegisteredMessageCount() const { return m_RegisteredMessages; }
    TaskId GetNetServiceTask() const { return m_NetService; }

    static MainServiceStartupLogicEntity* Get();

private:
    void Step(const char* className);
    void CreateNetService();
    void RemoveNetService();

    MessageInterestHolder m_CreateServerInterest;
    MessageInterestHolder m_ConnectToServerInterest;
    MessageInterestHolder m_ShutdownCompleteInterest;
    std::vector<std::string> m_Steps;
    uint32_t m_RegisteredMessages = 0;
    TaskId m_NetService = kNoTask;
};

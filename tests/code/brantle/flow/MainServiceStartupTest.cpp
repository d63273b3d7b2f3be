// The start-up of the permanent services: the vocabulary first, then the services in the normal
// or the level editor's order, each a child of the start-up entity made by its class name (one
// whose subsystem is not in the program is passed over and the order stays); the network game
// service comes and goes with its messages. And the movie stand-in answers at once.
#include "tests/code/brantle/flow/FlowTestSupport.h"
#include "tests/support/InfoLogCapture.h"

#include "code/brantle/data/shared/ActiveObjectRegistration.h"
#include "code/brantle/data/shared/ZNMessageCatalogue.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/flow/MainServiceStartupLogicEntity.h"
#include "code/brantle/flow/ZNGameServices.h"
#include "code/brantle/flow/ZNTaskByClassName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A network game service for the test: the flow's tests do not link the real one (net/game).
class NetService : public Service
{
    ZEF_DECLARE_CLASS(NetService, Service, "{d9af4b2e-7513-4dbc-8be0-8eb1798a08e4}")
public:
    int32_t Update(uint32_t) override { return kTaskNoMoreUpdates; }
};
ZEF_IMPLEMENT_CLASS(NetService, Service)

namespace {

class MainServiceStartupTest : public FlowTest
{
protected:
    void Start(const char* startupName)
    {
        GetAppData()->StartupName = startupName;
        m_Entity = static_cast<MainServiceStartupLogicEntity*>(MainServiceStartupLogicEntity::sClass.CreateInstance());
        ASSERT_NE(m_Tasks->AddTask(m_Entity.Get()), kNoTask);
    }
    void TearDown() override
    {
        m_Entity.Reset();
        FlowTest::TearDown();
    }
    // The steps without their outcome.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (std::string step : m_Entity->GetStartSteps()) {
            const size_t skipped = step.find(" (skipped)");
            if (skipped != std::string::npos)
                step.resize(skipped);
            names.push_back(step);
        }
        return names;
    }
    // The class names of the entity's children, in the order they were added.
    std::vector<std::string> Children() const
    {
        std::vector<std::string> names;
        for (TaskId id = m_Tasks->GetFirstChildTask(m_Entity->GetTaskId()); id != kNoTask && id != 0;
             id = m_Tasks->GetNextSiblingTask(id))
            names.insert(names.begin(), m_Tasks->GetTask(id)->GetTaskClassName());
        return names;
    }
    ZefPtr<MainServiceStartupLogicEntity> m_Entity;
};

const std::vector<std::string> kNormal = {
    "NetworkDebugService",
    "ZNOnlinePlugInService",
    "MessageRegistrationService",
    "TransitionService",
    "InputTranslationService",
    "AppDataService::LoadSaveGameAndSettings",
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
    "ZNSceneManagerService",
};

const std::vector<std::string> kEditor = {
    "NetworkDebugService",
    "ZNOnlinePlugInService",
    "MessageRegistrationService",
    "TransitionService",
    "InputTranslationService",
    "AppDataService::LoadSaveGameAndSettings",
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
    "ZNSceneManagerService",
};

TEST_F(MainServiceStartupTest, TheStartUpNameChoosesTheOrder)
{
    struct Case
    {
        const char* StartupName;
        const std::vector<std::string>* Order;
    };
    // Only the exact name selects the level editor's start-up.
    const Case cases[] = {{"", &kNormal}, {"EDIT", &kEditor}, {"edit", &kNormal}, {"EDITOR", &kNormal}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("start-up name '") + c.StartupName + "'");
        Start(c.StartupName);
        EXPECT_EQ(Names(), *c.Order);
        // A step is passed over exactly when its class is not in the program; the others are
        // children of the entity, in the order of the steps.
        std::vector<std::string> started;
        for (const std::string& step : m_Entity->GetStartSteps()) {
            const bool skipped = step.find(" (skipped)") != std::string::npos;
            if (step == MainServiceStartupLogicEntity::kLoadSaveGameStep)
                continue;
            EXPECT_EQ(skipped, !ZNIsTaskClassRegistered(step.substr(0, step.find(' ')).c_str())) << step;
            if (!skipped)
                started.push_back(step);
        }
        EXPECT_EQ(Children(), started);
        EXPECT_EQ(m_Entity->GetRegisteredMessageCount(), kZNMessageCount);
        EXPECT_EQ(GetAppData()->MessageService.Get(), MessageRegistrationService::Get());
        EXPECT_TRUE(ZefSucceeded(m_Entity->RemoveTask()));
        m_Tasks->ReleaseRemovedTasks();
        m_Entity.Reset();
        GetAppData()->MessageService.Reset();
        EXPECT_EQ(MessageRegistrationService::Get(), nullptr);
    }
}

TEST_F(MainServiceStartupTest, TheNetworkGameServiceComesAndGoesWithItsMessages)
{
    Start("");
    const TaskId startup = m_Entity->GetTaskId();
    EXPECT_EQ(m_Entity->GetNetServiceTask(), kNoTask);
    // Nothing to remove yet.
    Broadcast("Net.ShutdownComplete");
    Broadcast("Net.CreateServer");
    const TaskId first = m_Entity->GetNetServiceTask();
    ASSERT_NE(m_Tasks->GetTask(first), nullptr);
    EXPECT_STREQ(m_Tasks->GetTask(first)->GetTaskClassName(), "NetService");
    EXPECT_EQ(m_Tasks->GetFirstChildTask(startup), first);
    // A second request while one runs is refused: the same service stays.
    Broadcast("Net.ConnectToServer");
    EXPECT_EQ(m_Entity->GetNetServiceTask(), first);
    Broadcast("Net.ShutdownComplete");
    EXPECT_EQ(m_Tasks->GetTask(first), nullptr);
    Broadcast("Net.ConnectToServer");
    EXPECT_NE(m_Tasks->GetTask(m_Entity->GetNetServiceTask()), nullptr);
}

TEST_F(MainServiceStartupTest, ClassesAreMadeByNameOrPassedOverWithALogLine)
{
    RegisterVocabulary();
    auto parent = MakeTask<SvcAlpha>("parent");
    const TaskId id = m_Tasks->AddTask(parent.Get());
    EXPECT_NE(ZNCreateTaskByClassName("TransitionService", id, "test"), kNoTask);
    EXPECT_EQ(ZNCreateTaskByClassName("NoSuchService", id, "test"), kNoTask);
    EXPECT_EQ(ZNCreateTaskByClassName("XContainer", id, "test"), kNoTask); // no task class
    EXPECT_EQ(ZNCreateTaskByClassName(nullptr, id, "test"), kNoTask);
    EXPECT_FALSE(ZNIsTaskClassRegistered("XContainer"));
    EXPECT_TRUE(ZNIsTaskClassRegistered("AppDataService"));
}

TEST_F(MainServiceStartupTest, AGameBeginsWithoutTheMovingObjectsTheLastOneLeft)
{
    RegisterVocabulary();
    Start("");
    ActiveObjectHandle leaked;
    ASSERT_EQ(ZNRegisterActiveObject("Payload launched", "PayloadLogicEntity", 301, &leaked), S_OK);
    ASSERT_EQ(ZNGetActiveObjectCount(), 1u);
    {
        InfoLogCapture log;
        ZNBeginGameServices();
        EXPECT_NE(log.Text().find("Payload launched Line:301"), std::string::npos) << log.Text();
    }
    EXPECT_EQ(ZNGetActiveObjectCount(), 0u);
    leaked.Reset(); // ends quietly: the registry forgot it
    EXPECT_EQ(ZNGetActiveObjectCount(), 0u);
}

} // namespace

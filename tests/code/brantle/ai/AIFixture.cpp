/*
 * Builds the small match an AI think runs in and records what comes out of it. SetUp fills the
 * match data, points the global plan factories at sPlans and registers a listener for a fixed set
 * of messages. StartService then adds the AI service and announces the loaded game. Plans are
 * copied out of sPlans when a factory is called, so SetPlans must run before the think that should
 * use them. Results are read back from the captured log and the listener's list, and TearDown puts
 * the shared AI state back.
 */
#include "tests/code/brantle/ai/AIFixture.h"

#include "code/brantle/ai/AIPlanLog.h"
#include "code/brantle/ai/AIThinkMachine.h"
#include "code/brantle/ai/AIThinkingGrib.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/AIParametersContainer.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/grib/GribCommandMessage.h"
#include "engine/kernel/tasks/MessageNameHandle.h"

#include <algorithm>
#include <cstring>

ZEF_IMPLEMENT_CLASS(AIHeardListener, Service)

std::vector<TestPlan> AIFixture::sPlans;

namespace {

// SetUp asserts that each name is already registered, so an unknown one stops the fixture. A
// message has to be listed here before CountHeard can be relied on to see it.
const char* const kAIHeardNames[] = {"AI.IssueGribCommand",        "Input.FirePressed", "Input.FireReleased",
                                     "Input.SomeInputFrom",        "Camera.Cancel",     "HUD.Target.Selected",
                                     "GribManager.SelectNextGrib", "AI.ExecuteActions"};

// Each call hands out a fresh copy, so a plan counting down its refine passes leaves the entry in
// sPlans untouched. The index is not checked and must be below TestPlanCount.
CAIPlan* MakeTestPlanAt(int32_t index)
{
    return new TestPlan(AIFixture::sPlans[size_t(index)]);
}

int32_t TestPlanCount()
{
    return int32_t(AIFixture::sPlans.size());
}

float TestPlanValue(int32_t)
{
    return 1.0f;
}

} // namespace

// The result is false on every call; a wish for another pass is told through refineDisposition.
// With m_RefinePasses at 2, the first two calls set keep and the third leaves the disposition
// alone, yet all three charge the cost.
bool TestPlan::Refine()
{
    AIChargeCost(m_RefineCost);
    if (m_RefinePasses > 0) {
        --m_RefinePasses;
        AIGetThinkState().refineDisposition = kAIRefineKeep;
    }
    return false;
}

bool TestPlan::IsPossible()
{
    AIChargeCost(m_PossibleCost);
    return m_Possible;
}

// With m_Score 1 and m_ScorePerGrib 0.5, Grib 0 scores 1.0 and Grib 1 scores 1.5.
void TestPlan::Evaluate()
{
    score = m_Score + m_ScorePerGrib * float(AIGetThinkingGrib().thinkingGrib);
}

ZefResult AIHeardListener::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    const char* name = nullptr;
    // Ids without the registered bit have no name to look up, so they are not written down but
    // still reach the base class.
    if ((id & kMsgRegisteredBit) != 0 && MessageRegistrationService::Get() != nullptr &&
        ZefSucceeded(MessageRegistrationService::Get()->GetMessageName(id, &name)) && name != nullptr) {
        std::string heard = name;
        if (const auto* command = dynamic_cast<const GribCommandMessage*>(message))
            heard += " " + std::to_string(command->m_Kind);
        m_Heard.push_back(heard);
    }
    return Service::HandleMessage(message);
}

void AIFixture::SetUp()
{
    RulesFixture::SetUp();
    for (int level = 1; level <= 5; ++level) {
        const std::string name = "AIParams.CPU" + std::to_string(level);
        AIParametersContainer* params = AddStoredRecord<AIParametersContainer>(name.c_str());
        params->m_WeightingPlanScoreRandomise = 0.0f; // scores as the plans give them
        params->m_DelayAtStart = float(level);
    }
    // The slots hold parameters of their own beside the stored records, so their randomising is
    // zeroed too.
    for (int slot = 0; slot < kGribSlotCount; ++slot)
        ZNGetGribAIParams(slot)->m_WeightingPlanScoreRandomise = 0.0f;
    const int teams[] = {0, 0, 1};
    for (int slot = 0; slot < 3; ++slot) {
        GribDataContainer* grib = ZNGetGribData(slot);
        grib->m_TeamIndex = uint8_t(teams[slot]);
        grib->m_Active = true;
        grib->m_Name = ("Grib" + std::to_string(slot)).c_str();
        grib->m_Position = {float(slot) * 100.0f, 10.0f, 0.0f};
        grib->m_PhysicsState = kGPS_Ambulatory;
        grib->m_Energy = 100;
    }
    ZNGetTeamData(0)->m_IsAIControlled = true;
    ZNGetTeamData(0)->m_Skill = 3;
    ZNGetTeamData(1)->m_AlliedGroup = 1;
    ZNSetCameraDirector(&m_Cameras);
    AISetPlanLogCapture(&m_Log);
    AIPlanFactories& make = AIGetPlanFactories();
    // Starting from empty factories leaves attack as the only kind of plan this fixture supplies.
    make = AIPlanFactories();
    make.makeAttack = MakeTestPlanAt;
    make.targetCount = TestPlanCount;
    make.targetValue = TestPlanValue;
    sPlans.clear();

    m_AIListener = static_cast<AIHeardListener*>(AIHeardListener::sClass.CreateInstance());
    m_Kernel.m_Manager->AddTask(m_AIListener.Get());
    for (const char* name : kAIHeardNames) {
        int16_t id = -1;
        ASSERT_EQ(m_Registry->FindMessage(name, &id), S_OK) << name;
        // The holder must exist first, because RegisterInterest is given its address.
        m_AIListener->m_Interests.emplace_back();
        const uint16_t interest = uint16_t(id);
        ASSERT_EQ(m_Registry->RegisterInterest(m_AIListener.Get(), &interest, &m_AIListener->m_Interests.back()), S_OK);
    }
}

void AIFixture::TearDown()
{
    // The interests go while the listener is still alive, and the tasks leave the manager before
    // the references to them are dropped.
    m_AIListener->m_Interests.clear();
    m_Kernel.m_Manager->RemoveAllTasks();
    m_ServiceRef = nullptr;
    m_Service = nullptr;
    m_AIListener = nullptr;
    AIResetThinkMachine();
    ClearThinkingGrib();
    AIGetThinkState().lastThinkingGrib = -1;
    AIGetThinkState().allowance = AIThinkState::kDefaultAllowance;
    AIGetPlanFactories() = AIPlanFactories();
    AISetPlanLogCapture(nullptr);
    RulesFixture::TearDown();
}

void AIFixture::StartService()
{
    m_ServiceRef = static_cast<AIService*>(AIService::sClass.CreateInstance());
    m_Service = m_ServiceRef.Get();
    ASSERT_NE(m_Kernel.m_Manager->AddTask(m_Service), kNoTask);
    ASSERT_NE(m_Service->GetTurnEntity(), nullptr);
    Broadcast("GameLogic.GameLoadComplete");
}

// A failed assertion only leaves this function: nothing is sent and the calling test carries on.
void AIFixture::Broadcast(const char* name)
{
    int16_t id = -1;
    ASSERT_EQ(m_Registry->FindMessage(name, &id), S_OK) << name;
    TaskMessage message{uint16_t(id)};
    (void)MessageRegistrationService::SendMessage(&message);
}

void AIFixture::BroadcastInt(const char* name, int32_t value)
{
    int16_t id = -1;
    ASSERT_EQ(m_Registry->FindMessage(name, &id), S_OK) << name;
    IntMessage message(uint16_t(id), value);
    (void)MessageRegistrationService::SendMessage(&message);
}

void AIFixture::Run(uint32_t ms)
{
    RunUntil(m_Time + ms, 20);
}

void AIFixture::SetPlans(const std::vector<TestPlan>& plans)
{
    sPlans = plans;
}

int AIFixture::CountLog(const std::string& text) const
{
    return int(std::count(m_Log.begin(), m_Log.end(), text));
}

// The whole text must match, so "AI.IssueGribCommand" does not count an entry "AI.IssueGribCommand
// 4".
int AIFixture::CountHeard(const std::string& text) const
{
    return int(std::count(m_AIListener->m_Heard.begin(), m_AIListener->m_Heard.end(), text));
}

std::vector<std::string> AIFixture::HeardCommands() const
{
    std::vector<std::string> commands;
    // The search is anchored at position 0, so this drops entries beginning with that name and
    // keeps the rest in order of arrival.
    for (const std::string& heard : m_AIListener->m_Heard)
        if (heard.rfind("AI.ExecuteActions", 0) != 0)
            commands.push_back(heard);
    return commands;
}

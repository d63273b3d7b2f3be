#pragma once
// The surroundings of a computer player's turn: the rules' match fixture with two teams (team 0
// computer-controlled, Gribs 0 and 1; team 1 played by a person, Grib 2), Grib 0 active and
// standing, the service running with its turn entity, plan factories that make the test's own
// plans, the plan log captured, and a listener that writes down what the computer player sends:
//
//   "AI.IssueGribCommand 4"      a command and its kind
//   "Input.FirePressed"          any other message, bare
#include "tests/code/brantle/rules/RulesFixture.h"

#include "code/brantle/ai/AIPlan.h"
#include "code/brantle/ai/AIService.h"
#include "code/brantle/ai/AITurnEntity.h"

#include <functional>
#include <string>
#include <vector>

class AIHeardListener : public Service
{
    ZEF_DECLARE_CLASS(AIHeardListener, Service, "{9d7f1c2e-4b6a-4e0f-8a31-5c2d7e9b1a44}")
public:
    ZefResult HandleMessage(TaskMessage* message) override;
    std::vector<std::string> m_Heard;
    std::vector<MessageInterestHolder> m_Interests;
};

// A plan of the test: its score, whether it is possible, the actions it queues, and how much
// work each refine charges and how many passes it stays refinable.
class TestPlan : public CAIPlan
{
public:
    bool Refine() override;
    void Evaluate() override;
    bool IsPossible() override;
    void QueueActions() override
    {
        if (m_Queue)
            m_Queue();
    }
    const char* GetClassName() const override { return "TestPlan"; }
    void Describe(std::string* text) const override { *text = "TestPlan " + m_Name; }

    std::string m_Name;
    float m_Score = 1.0f;
    // Added per slot number of the thinking Grib (Grib-select thinks score each Grib).
    float m_ScorePerGrib = 0.0f;
    bool m_Possible = true;
    float m_RefineCost = 0.0f;
    // What testing the plan costs (the solves of a real plan).
    float m_PossibleCost = 0.0f;
    int m_RefinePasses = 0;
    std::function<void()> m_Queue;
};

class AIFixture : public RulesFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the service (its turn entity with it) and says the game is loaded.
    void StartService();
    // Broadcasts a bare message by name, or an int message.
    void Broadcast(const char* name);
    void BroadcastInt(const char* name, int32_t value);
    // Passes the task manager in 20 ms steps for the time.
    void Run(uint32_t ms);
    // The plans the seed makes: one TestPlan per entry, copied.
    void SetPlans(const std::vector<TestPlan>& plans);
    int CountLog(const std::string& text) const;
    int CountHeard(const std::string& text) const;
    std::vector<std::string> HeardCommands() const;

    AIService* m_Service = nullptr;
    ZefPtr<AIService> m_ServiceRef;
    ZefPtr<AIHeardListener> m_AIListener;
    std::vector<std::string> m_Log;
    FakeCameraDirector m_Cameras;

public:
    static std::vector<TestPlan> sPlans;
};

#pragma once
// AITurnEntity: plays a computer player's queued actions one at a time. The front action is
// started once and updated every 20 ms until it is done, by its own test or by the Grib's
// "AI.GribCommandCompleted" report; then the Grib is told to drop its command (command 0) and the
// next action starts. The queue only points to its actions: the think machine's action list owns
// them. A failing action drops the queue and asks the service for a new think. One per game,
// a child task of AIService; main thread only.
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"

#include <cstdint>
#include <vector>

class AIAction;

class AITurnEntity : public LogicEntity
{
    ZEF_DECLARE_CLASS(AITurnEntity, LogicEntity, "{054b2f1c-06f1-4062-b68d-178a3e496467}")
public:
    AITurnEntity();
    ~AITurnEntity() override;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // The running game's turn entity, or null.
    static AITurnEntity* Get();

    void AppendAIAction(AIAction* action);
    // Removes every action without destroying any.
    void ClearQueue();
    // Drops actions from the front until one that outlives the turn is at the front.
    void ClearQueueAtTurnEnd();
    void StartFrontAction();
    void OnActionFailed();
    // Completes the front action for the Grib's report of a finished command of that kind.
    void OnGribCommandCompleted(int32_t value);
    // Forgets an action that is being destroyed (the queue never points to a freed one).
    void ForgetAction(const AIAction* action);

    const std::vector<AIAction*>& GetQueue() const { return m_Queue; }

private:
    std::vector<AIAction*> m_Queue;
    MessageInterestHolder m_Interests[2];
};

// Empties the current turn entity's queue, when there is one (the Grib calls it when it stops).
void AIClearActionQueue();

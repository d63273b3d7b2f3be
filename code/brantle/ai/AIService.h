#pragma once
// AIService: the computer players' service. While the active Grib's team is computer-controlled
// it waits until nothing moves, the Grib stands and the pathing graph is ready, starts a think for
// that Grib, runs the think a slice per update under its work budget, and when the think is done
// has the turn entity play the chosen plan's actions. "AI.PerformDefaultAITurn" (the level
// script's, at the start of a computer turn, or a Rethink's) readies a new think;
// "GameLogic.EndTurn" stops it. It also assigns the CPU levels' parameters to the Gribs. One per
// game, created by the flow with the per-game services; main thread only.
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/Service.h"
#include "engine/kernel/tasks/TaskId.h"

#include <cstdint>

class AITurnEntity;

class AIService : public Service
{
    ZEF_DECLARE_CLASS(AIService, Service, "{c22456e9-330b-4ef2-995b-33251c133a26}")
public:
    AIService();
    ~AIService() override;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    static AIService* Get();
    static bool IsActiveGribAIControlled();
    // The match is over (the flow says so); false without a flow.
    static bool IsGameOver();
    // Sends "AI.PerformDefaultAITurn" to the running service at once.
    static void SendPerformDefaultAITurn();

    // Copies each Grib's CPU level's parameters into its working copy; with every player a
    // computer player, makes the human teams computer-controlled at level 5.
    static void AssignCPULevels();
    // Empties the planner, its actions and its memory; without keepGraph also resets the pathing
    // graph and closes the plan log.
    void ClearAI(bool keepGraph);

    bool IsThinkingNow() const { return m_ThinkingNow; }
    bool IsPaused() const { return m_Paused; }
    bool IsTurnEnded() const { return m_TurnEnded; }
    bool HasThinkStarted() const { return m_ThinkStarted; }
    bool HaveActionsStarted() const { return m_ActionsStarted; }
    // The service's turn entity (null once it has been removed).
    static AITurnEntity* GetTurnEntity();

private:
    void Initialise();
    void TurnEnded();
    void PerformDefaultAITurn();
    void ExecuteActions();

    static constexpr int kInterestCount = 15;
    MessageInterestHolder m_Interests[kInterestCount];
    TaskId m_SceneGraphTask = kNoTask;
    TaskId m_TurnEntityTask = kNoTask;
    bool m_ActionsStarted = false;
    bool m_ThinkStarted = false;
    bool m_GameLoaded = false;
    bool m_ThinkingNow = false;
    bool m_Paused = false;
    bool m_TurnEnded = false;
    // Once-only flags of the reasons for waiting: moving objects, the Grib not standing, the
    // graph not ready.
    bool m_WaitMoving = false;
    bool m_WaitStanding = false;
    bool m_WaitGraph = false;
};

#pragma once
// The queued action that walks a path: it plays an AIPathAction's moves through Grib commands
// and answers the path following's questions from the planner, the Grib and the path graph.
// Queued by the movement plans and by attack plans that move before or after a shot.
#include "code/brantle/ai/AIAction.h"
#include "code/brantle/ai/AIPathAction.h"
#include "code/brantle/grib/GribCommandMessage.h"

#include <string>

class AIPathFollowAction final : public AIAction, private AIPathFollowHost
{
public:
    explicit AIPathFollowAction(const AIPathAction& path) : AIAction(kAIActionSetMove), m_Path(path) {}

    int32_t Start() override;
    void Update(uint32_t timeMs) override;
    void OnCommandCompleted() override;
    bool OutlivesTurn() const override;
    std::string Describe() const override;
    const AIPathAction& GetPath() const { return m_Path; }
    AIPathAction& EditPath() { return m_Path; }

private:
    void IssueGribCommand(int32_t code, const XVector3& target, const BallisticState* control) override;
    void SelectUtility(int32_t utility) override;
    XVector3 GetGribPosition() override;
    bool IsGraphReady() override;
    int32_t GetTurnTimeLeftMs() override;
    bool AddPathFailedBlockage(const XVector3& position) override;
    bool FindPath(const XVector3& from, const XVector3& to, AIPathAction* path) override;
    void SetCannotMove() override;
    void Log(const char* text) override;
    // Carries the path's end or failure over to the queue.
    void Settle();

    AIPathAction m_Path;
    bool m_FailureReported = false;
    bool m_InCompletion = false;
    bool m_HasPending = false;
    GribCommandMessage m_Pending{0};
};

// The planner's path searches over the path graph. FindPath: a path from one point to another
// whose walk leaves at least timeLimit seconds of the turn (-1: no limit; the path keeps it as the
// reserve its walk may not eat into), the search capped at
// maxIterations nodes (-1: 200). FindPartialPath: the path towards the goal that ends nearest it
// (within partialDistance of it, 0: anywhere), accepted when it ends 50 or more from the start.
// Both charge the think for the search; false (path emptied) without a usable path.
bool AIFindPath(AIPathAction* path, const XVector3& from, const XVector3& to, float timeLimit, int32_t maxIterations);
bool AIFindPartialPath(AIPathAction* path, const XVector3& from, const XVector3& to, int32_t maxIterations,
                       float partialDistance);

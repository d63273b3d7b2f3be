#pragma once
// The moves a computer player's Grib follows (walks, jumps, jetpack and parachute flights, a
// super sheep run, pauses) and the playing of them: one or more Grib commands per move, each
// finished by the Grib's completion report; a Grib that stops making progress fails the move,
// which blocks the spot and searches a new path round it (at most twice per action). A walk gets
// the turn's time less the reserve its path was accepted with; a Grib still walking when that
// runs out stops there, so a wandering walk never eats the time kept for the shot.
// The action queue and the Grib are reached through AIPathFollowHost; the queue's action base
// belongs to the action framework. Main thread only.
#include "code/brantle/grib/BallisticState.h"
#include "engine/runtime/math/XVector3.h"

#include <cstdint>
#include <memory>
#include <vector>

enum AIPathMoveKind : int32_t
{
    kMoveWalkRethink = 0,
    kMoveWalkSkip = 1,
    kMoveWalkKeepTrying = 2,
    kMoveJumpForward = 3,
    kMoveJumpBackflip = 4,
    kMoveJumpUp = 5,
    kMoveJumpUpNoAftertouch = 6,
    kMoveJetpack = 7,
    kMoveParachuteStart = 8,
    kMoveParachute = 9,
    kMoveNinjaRope = 10,
    kMoveSuperSheep = 11,
    kMoveDelay = 12,
};

const char* PathMoveKindText(int32_t kind);
bool IsGroundMove(int32_t kind);

struct PathMove
{
    int32_t Kind = 0;
    XVector3 Position = {0, 0, 0};
    bool HasControl = false;
    BallisticState Control;
};

class AIPathAction;

// What following a path needs of the Grib, the planner and the pathing graph.
class AIPathFollowHost
{
public:
    // "AI.IssueGribCommand" with the code, the target and, when given, the control record.
    virtual void IssueGribCommand(int32_t code, const XVector3& target, const BallisticState* control) = 0;
    virtual void SelectUtility(int32_t utility) = 0;
    virtual XVector3 GetGribPosition() = 0;
    virtual bool IsGraphReady() = 0;
    // The turn's time left, in ms.
    virtual int32_t GetTurnTimeLeftMs() = 0;
    virtual bool AddPathFailedBlockage(const XVector3& position) = 0;
    // The planner's FindPath (no time limit, node cap 200) into path; false when there is none.
    virtual bool FindPath(const XVector3& from, const XVector3& to, AIPathAction* path) = 0;
    virtual void SetCannotMove() = 0;
    // A plan-log line (written at AI log level 2).
    virtual void Log(const char* text) = 0;

protected:
    ~AIPathFollowHost() = default;
};

// The follow state of the one Grib that moves at a time.
struct AIPathFollowState
{
    int32_t ProgressTime1 = 0, ProgressTime2 = 0;
    XVector3 Position1 = {0, 0, 0}, Position2 = {0, 0, 0};
    int32_t PauseLength = 0, PauseStart = 0;
    bool WaitingForGraph = false;
};

AIPathFollowState& GetAIPathFollowState();

class AIPathAction
{
public:
    static constexpr int32_t kSubStepPause = 6;

    void AddMove(const XVector3& position, int32_t kind);
    void AddControlledMove(const XVector3& position, int32_t kind, const BallisticState& control);
    void InsertMoveAtFront(const XVector3& position, int32_t kind);
    void RemoveLastMove();
    // A Grib that jumps carelessly: every jump after the first move lands off by up to the error
    // (a share of the jump's own reach, drawn from the logic random numbers). True when any moved.
    bool ScatterJumps(float error);
    void ClearMoves() { m_Moves.clear(); }
    int32_t GetMoveCount() const { return int32_t(m_Moves.size()); }
    XVector3 GetLastPoint() const;
    XVector3 GetPoint(int32_t i) const;
    // The turn time (seconds) the walk must leave, as its path search asked; -1 or less: none.
    void SetTimeReserve(float seconds) { m_TimeReserve = seconds; }
    float GetTimeReserve() const { return m_TimeReserve; }
    // Task time (ms) by which the walking must be over; set when the first command goes out.
    bool HasDeadline() const { return m_HasDeadline; }
    int32_t GetDeadline() const { return m_Deadline; }
    const std::vector<PathMove>& GetMoves() const { return m_Moves; }

    // Playing the moves; now is task time in ms.
    void IssueNextCommand(AIPathFollowHost* host, int32_t now);
    void OnCommandCompleted(AIPathFollowHost* host, int32_t now);
    void Update(AIPathFollowHost* host, int32_t now);
    void OnMoveFailed(AIPathFollowHost* host, int32_t now);

    bool IsDone() const { return m_Done; }
    bool IsStarted() const { return m_Started; }
    bool HasFailed() const { return m_Failed; }
    int32_t GetSubStep() const { return m_SubStep; }
    int32_t GetRepathCount() const { return m_RepathCount; }

private:
    void StartPause(AIPathFollowHost* host, int32_t ms, int32_t now);
    void ResetProgress(AIPathFollowHost* host, int32_t now);
    bool OutOfTime(AIPathFollowHost* host, int32_t now);

    std::vector<PathMove> m_Moves;
    bool m_Done = false;
    bool m_Started = false;
    bool m_CommandIssued = false;
    int32_t m_SubStep = 0;
    bool m_FailureReported = false;
    int32_t m_RepathCount = 0;
    bool m_Failed = false;
    float m_TimeReserve = -1.0f;
    bool m_HasDeadline = false;
    int32_t m_Deadline = 0;
};

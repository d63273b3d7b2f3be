/*
 * Searches the path graph for whole or partial paths and plays a found path as a queued action.
 * Start, Update and completion reports drive the AIPathAction, which calls back through the host
 * methods here to send Grib commands or ask for a new path. Settle then carries the path's state
 * over to the queue. Search options and results travel through the shared path search globals.
 */
#include "code/brantle/ai/AIPathFollowAction.h"

#include "code/brantle/ai/AIGribCommand.h"
#include "code/brantle/ai/AIPathGraphView.h"
#include "code/brantle/ai/AIPlanLog.h"
#include "code/brantle/ai/AISceneGraphService.h"
#include "code/brantle/ai/AIThinkMachine.h"
#include "code/brantle/ai/AIThinkingGrib.h"
#include "code/brantle/ai/PathSearchGlobals.h"

namespace {

constexpr float kPathSearchCharge = 100.0f;
constexpr float kPartialPathShortest = 50.0f;

// Runs one search over the graph in use; charges the think for it.
bool PathFollowSearch(AIPathAction* path, const XVector3& from, const XVector3& to, int32_t maxIterations)
{
    // The flat charge falls due even without a graph; each iteration then costs 2 more, so a
    // search of 150 iterations costs 400 in all.
    AIChargeCost(kPathSearchCharge);
    AISceneGraphService* graph = GetPathSearchGlobals().Service;
    if (graph == nullptr) {
        GetPathSearchGlobals().PartialPath = 0;
        GetPathSearchGlobals().PartialPathMaxDistance = 0.0f;
        return false;
    }
    const bool found = graph->SearchPath(from, to, path, maxIterations < 0 ? 200 : maxIterations);
    AIChargeCost(2.0f * float(graph->GetSearchIterations()));
    return found && path->GetMoveCount() > 0;
}

} // namespace

bool AIFindPath(AIPathAction* path, const XVector3& from, const XVector3& to, float timeLimit, int32_t maxIterations)
{
    path->ClearMoves();
    if (!PathFollowSearch(path, from, to, maxIterations)) {
        path->ClearMoves();
        return false;
    }
    // The graph is not null here, as the search fails without one. With 30 s left, an estimate of
    // 12 s and a limit of 20 s, only 18 s would remain and the path is refused.
    const AISceneGraphService* graph = GetPathSearchGlobals().Service;
    if (timeLimit != -1.0f && TurnTimeLeft() - graph->GetPathTimeEstimate() < timeLimit) {
        AIPlanLog("Not enough time left to follow path.");
        path->ClearMoves();
        return false;
    }
    path->SetTimeReserve(timeLimit);
    return true;
}

bool AIFindPartialPath(AIPathAction* path, const XVector3& from, const XVector3& to, int32_t maxIterations,
                       float partialDistance)
{
    path->ClearMoves();
    // SearchPath has no argument for a partial search, so the wish must stand in the globals
    // before the call; LastResult is read back after it.
    PathSearchGlobals& globals = GetPathSearchGlobals();
    globals.PartialPath = 1;
    globals.PartialPathMaxDistance = partialDistance;
    if (!PathFollowSearch(path, from, to, maxIterations) || globals.LastResult == kPathPartialPathDidntGetCloseEnough) {
        path->ClearMoves();
        return false;
    }
    // Compared as squares: an end 30 and 40 units away lies at exactly 50 and is accepted.
    if (path->GetMoveCount() < 2 ||
        (path->GetLastPoint() - from).LengthSquared() < kPartialPathShortest * kPartialPathShortest) {
        AIPlanLog("Partial path found but considered too short to bother with");
        path->ClearMoves();
        return false;
    }
    return true;
}

int32_t AIPathFollowAction::Start()
{
    m_Path.IssueNextCommand(this, int32_t(AINow()));
    Settle();
    return 0;
}

void AIPathFollowAction::Update(uint32_t timeMs)
{
    // The held command goes first, so that one issued by the path's own update follows it. The
    // flag is cleared before sending, or a command held during the send would be dropped.
    if (m_HasPending) {
        m_HasPending = false;
        AISendGribCommand(m_Pending);
    }
    m_Path.Update(this, int32_t(timeMs));
    Settle();
}

void AIPathFollowAction::OnCommandCompleted()
{
    m_InCompletion = true;
    m_Path.OnCommandCompleted(this, int32_t(AINow()));
    m_InCompletion = false;
    Settle();
}

bool AIPathFollowAction::OutlivesTurn() const
{
    // Only the first move counts, and an empty path must be ruled out before front() is read.
    const std::vector<PathMove>& moves = m_Path.GetMoves();
    return !moves.empty() && moves.front().Kind == kMoveSuperSheep;
}

std::string AIPathFollowAction::Describe() const
{
    std::string text = AIActionKindName(GetKind());
    for (const PathMove& move : m_Path.GetMoves())
        if (!IsGroundMove(move.Kind))
            text += std::string(" ") + PathMoveKindText(move.Kind);
    return text;
}

void AIPathFollowAction::Settle()
{
    // Failure is looked at before the end, and a failed path is not set done here. Settle runs
    // after each step, so the flag keeps OnFailed to a single call.
    if (m_Path.HasFailed()) {
        if (!m_FailureReported) {
            m_FailureReported = true;
            OnFailed();
        }
        return;
    }
    if (m_Path.IsDone() || m_Path.GetMoveCount() == 0)
        SetDone(true);
}

void AIPathFollowAction::IssueGribCommand(int32_t code, const XVector3& target, const BallisticState* control)
{
    GribCommandMessage command = AIMakeGribCommand(code);
    command.m_Target = target;
    if (control != nullptr)
        command.m_Plan = *control;
    // The Grib reports a finished command from inside its own command handling, which clears its
    // command after the report: the next command goes out with the next update instead.
    if (m_InCompletion) {
        // There is one slot: a second command in the same completion replaces the first.
        m_Pending = command;
        m_HasPending = true;
        return;
    }
    m_HasPending = false;
    AISendGribCommand(command);
}

void AIPathFollowAction::SelectUtility(int32_t utility)
{
    // Sent at once even inside a completion, so the utility goes out ahead of a held move command.
    GribCommandMessage command = AIMakeGribCommand(1);
    command.m_Weapon = WeaponNameEnum(utility);
    AISendGribCommand(command);
}

XVector3 AIPathFollowAction::GetGribPosition()
{
    return AIGribPosition(AIGetThinkingGrib().thinkingGrib);
}

bool AIPathFollowAction::IsGraphReady()
{
    return AIGetPathGraph()->IsReady();
}

int32_t AIPathFollowAction::GetTurnTimeLeftMs()
{
    return int32_t(TurnTimeLeft() * 1000.0f);
}

bool AIPathFollowAction::AddPathFailedBlockage(const XVector3& position)
{
    AISceneGraphService* graph = GetPathSearchGlobals().Service;
    return graph != nullptr && graph->AddPathFailedBlockage(position);
}

bool AIPathFollowAction::FindPath(const XVector3& from, const XVector3& to, AIPathAction* path)
{
    // Success also sets the given path's time reserve to -1, as no limit is passed.
    return AIFindPath(path, from, to, -1.0f, 200);
}

void AIPathFollowAction::SetCannotMove()
{
    // Attack plans read this flag and then stop looking for move and retreat pairs.
    AIGetThinkState().cannotMove = true;
}

void AIPathFollowAction::Log(const char* text)
{
    AIPlanLog(text != nullptr ? text : "");
}

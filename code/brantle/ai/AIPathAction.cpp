/*
 * Leads a Grib along a list of moves by issuing numbered commands one at a time and watching that
 * it gets somewhere. IssueNextCommand sends the command for the front move; OnCommandCompleted
 * goes on to the next substep or drops the move, then issues again. Update ends pauses, stops
 * walks past their deadline and passes stalls to OnMoveFailed, which skips the move or looks for a
 * new path. The pause and stall clocks are one state shared by all path actions, so only one can
 * be followed at a time.
 */
#include "code/brantle/ai/AIPathAction.h"

#include "code/brantle/ai/AIRandom.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"

#include <algorithm>
#include <climits>

namespace {
// Indexed by move kind, so the order has to match the kind constants, with kMoveDelay last.
const char* const kPathMoveTexts[] = {
    "WALK__ON_MOVE_FAILED__RETHINK_FORBIDDING_MOVE",
    "WALK__ON_MOVE_FAILED__SKIP_TO_NEXT_MOVE",
    "WALK__ON_MOVE_FAILED__KEEP_TRYING",
    "JUMP_FORWARD",
    "JUMP_BACKFLIP",
    "JUMP_UP",
    "JUMP_UP_NO_AFTERTOUCH",
    "JETPACK",
    "PARACHUTE_START",
    "PARACHUTE",
    "NINJA_ROPE",
    "SUPER_SHEEP",
    "DELAY",
};
constexpr int32_t kPathStallTime1 = 1000;
constexpr int32_t kPathStallTime2 = 2000;
constexpr int32_t kPathMaxRepaths = 2;
AIPathFollowState gPathFollowState;
} // namespace

const char* PathMoveKindText(int32_t kind)
{
    return kind >= 0 && kind <= kMoveDelay ? kPathMoveTexts[kind] : "UNKNOWN MOVE TYPE";
}

bool IsGroundMove(int32_t kind)
{
    // Only these kinds are watched for stalls. The range test depends on the order of the
    // constants; starting a parachute, the super-sheep and delays fall outside it.
    return (kind >= kMoveWalkRethink && kind <= kMoveJetpack) || kind == kMoveParachute || kind == kMoveNinjaRope;
}

AIPathFollowState& GetAIPathFollowState()
{
    return gPathFollowState;
}

void AIPathAction::AddMove(const XVector3& position, int32_t kind)
{
    PathMove move;
    move.Kind = kind;
    move.Position = position;
    m_Moves.push_back(move);
}

bool AIPathAction::ScatterJumps(float error)
{
    if (error == 0.0f || m_Moves.size() < 2)
        return false;
    bool moved = false;
    for (size_t i = 1; i < m_Moves.size(); ++i) {
        const int32_t kind = m_Moves[i].Kind;
        if (kind != kMoveJumpForward && kind != kMoveJumpBackflip && kind != kMoveJumpUp)
            continue;
        // The previous point may already have been scattered. The reach runs from there to the
        // planned landing, so each jump still heads for its own target and the errors do not
        // simply pile up.
        const XVector3 reach = m_Moves[i].Position - m_Moves[i - 1].Position;
        m_Moves[i].Position = m_Moves[i - 1].Position + RandomiseVector(reach, error);
        moved = true;
    }
    return moved;
}

void AIPathAction::AddControlledMove(const XVector3& position, int32_t kind, const BallisticState& control)
{
    AddMove(position, kind);
    m_Moves.back().HasControl = true;
    m_Moves.back().Control = control;
}

void AIPathAction::InsertMoveAtFront(const XVector3& position, int32_t kind)
{
    PathMove move;
    move.Kind = kind;
    move.Position = position;
    m_Moves.insert(m_Moves.begin(), move);
}

void AIPathAction::RemoveLastMove()
{
    if (!m_Moves.empty())
        m_Moves.pop_back();
}

XVector3 AIPathAction::GetLastPoint() const
{
    return m_Moves.empty() ? XVector3{0, 0, 0} : m_Moves.back().Position;
}

XVector3 AIPathAction::GetPoint(int32_t i) const
{
    // A bad index gives the origin, which a caller cannot tell from a real point there.
    return i >= 0 && i < GetMoveCount() ? m_Moves[size_t(i)].Position : XVector3{0, 0, 0};
}

void AIPathAction::ResetProgress(AIPathFollowHost* host, int32_t now)
{
    AIPathFollowState& s = gPathFollowState;
    s.ProgressTime1 = s.ProgressTime2 = now;
    s.Position1 = s.Position2 = host->GetGribPosition();
}

void AIPathAction::StartPause(AIPathFollowHost* host, int32_t ms, int32_t now)
{
    gPathFollowState.PauseLength = ms;
    gPathFollowState.PauseStart = now;
    // The pause is a substep of the front move, which stays in the list until its later commands
    // are done.
    m_SubStep = kSubStepPause;
    host->Log("     move delaying");
}

void AIPathAction::IssueNextCommand(AIPathFollowHost* host, int32_t now)
{
    // One command is out at a time; OnCommandCompleted clears the flag before the next may go.
    if (m_Moves.empty() || m_CommandIssued)
        return;
    m_CommandIssued = true;
    ResetProgress(host, now);
    if (!m_HasDeadline) {
        // The search promised the walk would leave the reserve of the turn; that is all it gets.
        const int64_t reserveMs = m_TimeReserve > 0.0f ? int64_t(m_TimeReserve * 1000.0f) : 0;
        // Fixed at the first command and kept through repaths, so a new path gains no time. With
        // 30000 ms left and a reserve of 5 s, walking gets 25000 ms; a reserve larger than the
        // time left gives 0. The sum is made in 64 bits and capped to fit the field.
        const int64_t allowance = std::max<int64_t>(0, int64_t(host->GetTurnTimeLeftMs()) - reserveMs);
        m_Deadline = int32_t(std::min<int64_t>(int64_t(now) + allowance, INT32_MAX));
        m_HasDeadline = true;
    }
    PathMove& move = m_Moves.front();
    int32_t code = 0;
    const BallisticState* control = nullptr;
    switch (move.Kind) {
    case kMoveWalkRethink:
    case kMoveWalkSkip:
    case kMoveWalkKeepTrying:
        code = 2;
        break;
    case kMoveJumpForward:
    case kMoveJumpBackflip:
    case kMoveJumpUp:
    case kMoveJumpUpNoAftertouch:
        // m_SubStep names the step to take after this command, and 0 means that the command now
        // sent is the move's last. A jump sends 5, then 8, 9 or 10, then 11, then 2; without
        // aftertouch it returns to 0 early and ends after 10.
        if (m_SubStep == 0) {
            code = 5;
            m_SubStep = 1;
        } else if (m_SubStep == 1) {
            code = move.Kind == kMoveJumpForward ? 8 : (move.Kind == kMoveJumpBackflip ? 9 : 10);
            m_SubStep = move.Kind == kMoveJumpUpNoAftertouch ? 0 : 2;
            host->Log("     jumping");
        } else if (m_SubStep == 2) {
            code = 11;
            m_SubStep = 3;
        } else {
            code = 2;
            m_SubStep = 0;
        }
        break;
    case kMoveJetpack:
        // Selecting the utility sends only the empty command 0 and starts a 250 ms pause. Once
        // that is over the substep is still kSubStepPause, which leads to 5, then 12 with the
        // flight control, then 2.
        if (m_SubStep == 0) {
            host->SelectUtility(kUtilityJetpack);
            StartPause(host, 250, now);
        } else if (m_SubStep == kSubStepPause) {
            code = 5;
            m_SubStep = 4;
        } else if (m_SubStep == 4) {
            control = move.HasControl ? &move.Control : nullptr;
            code = 12;
            m_SubStep = 5;
            host->Log("     jetpacking");
        } else {
            code = 2;
            m_SubStep = 0;
        }
        break;
    case kMoveParachuteStart:
        if (m_SubStep == 0) {
            host->SelectUtility(kUtilityParachute);
            StartPause(host, 250, now);
        } else if (m_SubStep == kSubStepPause) {
            // Substep 0 goes with this command, so its completion drops the move and the next one
            // follows.
            code = 5;
            m_SubStep = 0;
        }
        break;
    case kMoveParachute:
        code = 13;
        host->Log("     parachuting");
        break;
    case kMoveSuperSheep:
        control = move.HasControl ? &move.Control : nullptr;
        code = 16;
        host->Log("     using super-sheep");
        break;
    case kMoveDelay:
        // A delay carries its length in milliseconds in the x of its position. After the pause,
        // substep 0 goes out with the empty command, and the answer to that removes the move.
        if (m_SubStep == 0)
            StartPause(host, int32_t(move.Position.x), now);
        else if (m_SubStep == kSubStepPause)
            m_SubStep = 0;
        break;
    default:
        break;
    }
    host->IssueGribCommand(code, move.Position, control);
}

void AIPathAction::OnCommandCompleted(AIPathFollowHost* host, int32_t now)
{
    // The Grib answers the empty command of a pause at once; the pause itself ends it.
    const AIPathFollowState& s = gPathFollowState;
    // In a 250 ms pause an answer after 10 ms stops here; Update calls again once more than 250 ms
    // have passed.
    if (m_SubStep == kSubStepPause && now - s.PauseStart <= s.PauseLength) {
        m_CommandIssued = false;
        return;
    }
    // At substep 0 the move is finished and leaves the list; at any other substep it stays in
    // front for its next command.
    if (m_SubStep == 0) {
        if (!m_Moves.empty())
            m_Moves.erase(m_Moves.begin());
        m_CommandIssued = false;
        if (m_Moves.empty()) {
            m_Done = true;
            host->IssueGribCommand(0, {0, 0, 0}, nullptr);
        }
    } else {
        m_CommandIssued = false;
    }
    if (!m_Moves.empty()) {
        m_Started = true;
        IssueNextCommand(host, now);
    }
}

void AIPathAction::Update(AIPathFollowHost* host, int32_t now)
{
    // The queue drops a failed action and thinks again.
    if (m_Failed)
        return;
    AIPathFollowState& s = gPathFollowState;
    // Neither the deadline nor the stall checks run during a pause, when the Grib is expected to
    // stand still.
    if (m_SubStep == kSubStepPause) {
        if (now - s.PauseStart > s.PauseLength) {
            host->Log("     move delay completed");
            OnCommandCompleted(host, now);
        }
        return;
    }
    if (OutOfTime(host, now))
        return;
    // Keeping the clocks fresh here prevents a long flight or sheep run from counting as a stall
    // when the next ground move begins.
    if (m_Moves.empty() || !IsGroundMove(m_Moves.front().Kind)) {
        ResetProgress(host, now);
        return;
    }
    const XVector3 here = host->GetGribPosition();
    // The first watch catches a Grib that stands still: less than 0.1 units from its mark for over
    // 1000 ms.
    if ((here - s.Position1).LengthSquared() >= 0.01f) {
        s.ProgressTime1 = now;
        s.Position1 = here;
    } else if (now - s.ProgressTime1 > kPathStallTime1) {
        s.ProgressTime1 = now;
        s.Position1 = here;
        OnMoveFailed(host, now);
        return;
    }
    // The second watch wants 20 units from its mark within 2000 ms. It catches a Grib shuffling
    // back and forth over 5 units, which keeps resetting the first.
    if ((here - s.Position2).LengthSquared() >= 400.0f) {
        s.ProgressTime2 = now;
        s.Position2 = here;
    } else if (now - s.ProgressTime2 > kPathStallTime2) {
        s.ProgressTime2 = now;
        s.Position2 = here;
        OnMoveFailed(host, now);
    }
}

// Only walking is cut short: a flight or a sheep run in the air cannot be stopped where it is.
bool AIPathAction::OutOfTime(AIPathFollowHost* host, int32_t now)
{
    // A jump that runs past the deadline goes on; a walk that follows it is stopped here on a
    // later update.
    if (!m_HasDeadline || now <= m_Deadline || m_Moves.empty())
        return false;
    const int32_t kind = m_Moves.front().Kind;
    if (kind != kMoveWalkRethink && kind != kMoveWalkSkip && kind != kMoveWalkKeepTrying)
        return false;
    host->Log("     Out of time to walk, stopping here");
    host->SetCannotMove();
    m_Failed = true;
    return true;
}

void AIPathAction::OnMoveFailed(AIPathFollowHost* host, int32_t now)
{
    AIPathFollowState& s = gPathFollowState;
    if (!m_FailureReported) {
        m_FailureReported = true;
        host->Log("     Path action failing");
    }
    // Setting the clocks ahead gives the Grib time to recover: the first watch cannot fire again
    // until more than 2000 ms from now, the second until more than 3000 ms.
    s.ProgressTime1 = s.ProgressTime2 = now + 1000;
    s.Position1 = s.Position2 = host->GetGribPosition();
    m_SubStep = 0;
    if (m_Moves.empty())
        return;
    const int32_t kind = m_Moves.front().Kind;
    // The stalled move is treated as finished. The substep was set to 0 above, which makes
    // OnCommandCompleted drop it rather than continue it.
    if (kind == kMoveWalkSkip) {
        OnCommandCompleted(host, now);
        return;
    }
    if (kind == kMoveDelay)
        return;
    // No repath is used up while the graph is not ready. The clocks go back to now, so another
    // full stall has to pass before the next attempt.
    if (!host->IsGraphReady()) {
        s.WaitingForGraph = true;
        s.ProgressTime1 = s.ProgressTime2 = now;
        return;
    }
    s.WaitingForGraph = false;
    const XVector3 current = m_Moves.front().Position;
    // The blockage is laid before the search so that the new path can avoid the spot. If it is
    // refused, the first later ground move at a different position is tried, and no further one.
    if (!host->AddPathFailedBlockage(current)) {
        bool laid = false;
        for (size_t i = 1; i < m_Moves.size() && !laid; ++i) {
            const PathMove& later = m_Moves[i];
            if (!IsGroundMove(later.Kind) || (later.Position - current).LengthSquared() == 0.0f)
                continue;
            laid = host->AddPathFailedBlockage(later.Position);
            break;
        }
        if (!laid) {
            host->Log("     Unable to add a path failed blockage");
            m_Failed = true;
            return;
        }
    }
    host->Log("     Attempting to repath...");
    // Two repaths are allowed over the life of the action; a third attempt forbids movement and
    // fails it.
    if (++m_RepathCount > kPathMaxRepaths) {
        host->Log("     Has already done too many repaths, forbidding further movement");
        host->SetCannotMove();
        host->Log("     Not able to repath");
        m_Failed = true;
        return;
    }
    AIPathAction fresh;
    // The goal is the last point of the old list, so the list may be cleared only after the search
    // has succeeded.
    if (!host->FindPath(host->GetGribPosition(), GetLastPoint(), &fresh)) {
        host->Log("     Not able to repath");
        m_Failed = true;
        return;
    }
    m_Moves.clear();
    host->Log("     Attempting to follow new path");
    for (const PathMove& move : fresh.GetMoves())
        AddMove(move.Position, move.Kind);
}

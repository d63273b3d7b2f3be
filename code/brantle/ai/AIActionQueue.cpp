/*
 * Turns the decisions of a plan into actions, in the order the calls are made. Each operation
 * tidies its input where needed, creates the action and passes it to QueueAction, which stores,
 * appends and traces it. The think state and the thinking Grib carry facts from one call to the
 * next: a path records where the Grib will stand and that it has moved, and a shot reads that
 * position and clears the moved flag. A path must therefore be queued before the shot fired from
 * its end.
 */
#include "code/brantle/ai/AIActionQueue.h"

#include "code/brantle/ai/AIActions.h"
#include "code/brantle/ai/AIPathFollowAction.h"
#include "code/brantle/ai/AIPathGraphView.h"
#include "code/brantle/ai/AIPlanLog.h"
#include "code/brantle/ai/AIThinkMachine.h"
#include "code/brantle/ai/AIThinkingGrib.h"
#include "code/brantle/ai/AITurnEntity.h"
#include "code/brantle/data/match/AIParametersContainer.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

// The action list takes the pointer first, so the action has an owner even when there is no turn
// entity to play it.
void QueueAction(AIAction* action, const std::string& trace)
{
    AIGetThinkState().actionList.emplace_back(action);
    if (AITurnEntity* turn = AITurnEntity::Get())
        turn->AppendAIAction(action);
    if (AIPlanLogEnabled())
        AIPlanLog("Queue Action: " + trace);
}

// The form must hold exactly three floating-point conversions. Text beyond 159 characters is cut
// off.
std::string QueueFormat(const char* form, const XVector3& v)
{
    char text[160];
    std::snprintf(text, sizeof(text), form, double(v.x), double(v.y), double(v.z));
    return text;
}

} // namespace

// While the think state is locked to a weapon, a choice is dropped without queuing anything;
// skipping the go still gets through.
void QueueSetWeapon(int32_t weapon)
{
    if (AIGetThinkState().lockWeapon != kWeaponUndefined && weapon != kUtilitySkipGo) {
        AIPlanLog("Weapon locked so NOT doing ActionSetWeapon");
        return;
    }
    const char* name = ZnWeaponName(uint32_t(weapon));
    QueueAction(new AIActionSetWeapon(weapon), std::string("SetWeapon ") + (name != nullptr ? name : "?"));
}

void QueueSetLaunchVelocity(const XVector3& velocity)
{
    XVector3 v = velocity;
    // A zero velocity becomes a tiny upward one, so it keeps a direction. Anything longer than 1
    // is replaced, not scaled: (1, 1, 0) has squared length 2 and becomes straight up. The negated
    // comparison also catches NaN, for which every ordinary comparison is false.
    if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f)
        v = {0.0f, 0.0001f, 0.0f};
    else if (!(v.LengthSquared() <= 1.0f))
        v = {0.0f, 1.0f, 0.0f}; // also a velocity that is no number
    QueueAction(new AIActionSetLaunchVelocity(v), QueueFormat("SetLaunchVelocity (%f,%f,%f)", v));
}

// Two actions in a fixed order: the first stores the target, the second holds the queue until the
// strike's aim is settled.
void QueueSetWeaponTarget(const XVector3& point)
{
    QueueAction(new AIActionSetStrikeTarget(point), QueueFormat("SetWeaponTarget (%.1f,%.1f,%.1f)", point));
    QueueAction(new AIActionStrikeOnTargetDelay(), "StrikeOnTargetDelay ");
}

void QueueSetStrikeDirection(const XVector3& direction)
{
    QueueAction(new AIActionSetStrikeDirection(direction), QueueFormat("SetStrikeDirection (%f,%f,%f)", direction));
}

void QueueSetGribOrientation(const XVector3& point)
{
    QueueAction(new AIActionSetGribOrientation(point), QueueFormat("SetGribOrientation: target = (%f,%f,%f)", point));
}

void QueueSetAimAngle(float radians)
{
    // An angle that is no number aims straight ahead rather than never arriving.
    if (!std::isfinite(radians))
        radians = 0.0f;
    const float whole = radians * 180.0f / 3.1415927f;
    // Used for the trace alone; the action gets the radians. The clamp comes before the cast
    // because converting a float outside the int32_t range is undefined. 0.5 radians is traced as
    // 28 degrees, the fraction being cut.
    const int32_t degrees = whole > 1.0e6f ? 1000000 : (whole < -1.0e6f ? -1000000 : int32_t(whole));
    QueueAction(new AIActionSetAimAngle(radians), "SetAimAngle " + std::to_string(degrees) + " degrees");
}

void QueueFireWeapon(int32_t holdMs, int32_t positionCheck)
{
    // The planned position is copied at queuing time, so the shot is tied to the end of the path
    // queued last before it.
    QueueAction(new AIActionSetFireWeapon(holdMs, AIGetThinkingGrib().plannedPosition, positionCheck),
                "FireWeapon with power " + std::to_string(holdMs));
    // The next path with a delay counts as a first move again.
    AIGetThinkState().hasMoved = false;
    AIGetPathGraph()->OnBlockagesChanged(true);
}

void QueueSetWeaponFuse(float fuse)
{
    QueueAction(new AIActionSetWeaponFuse(fuse), "SetWeaponFuse " + std::to_string(fuse));
}

void QueuePath(AIAction* path, const XVector3& lastPoint)
{
    // Leaves before anything is touched, so the moved flag and planned position stay as they were.
    if (path == nullptr)
        return;
    QueueAction(path, QueueFormat("Path to (%.1f,%.1f,%.1f)", lastPoint));
    // A Grib of the skill levels that misjudge their jumps lands off the planned spots.
    const float jumpError = AIThinkingParams().m_MovementJumpError;
    auto* follow = dynamic_cast<AIPathFollowAction*>(path);
    // ScatterJumps stands before the log check in the condition, because it changes the path and
    // must run with the log off too.
    if (follow != nullptr && follow->EditPath().ScatterJumps(jumpError) && AIPlanLogEnabled()) {
        char line[96];
        std::snprintf(line, sizeof line, "     Path involves jumping and grib's jump error = %f", double(jumpError));
        AIPlanLog(line);
    }
    AIGetThinkState().hasMoved = true;
    // Read after the scatter, so later actions plan from where the edited path really ends.
    // Another kind of action, or a path without moves, falls back to the given point.
    AIGetThinkingGrib().plannedPosition =
        follow != nullptr && follow->GetPath().GetMoveCount() != 0 ? follow->GetPath().GetLastPoint() : lastPoint;
    AIGetPathGraph()->OnBlockagesChanged(true);
}

void QueuePathWithMoveDelay(AIAction* path, const XVector3& lastPoint, bool withDelay)
{
    if (withDelay) {
        const AIParametersContainer& params = AIThinkingParams();
        // hasMoved must be read here, before QueuePath sets it.
        const float d = AIGetThinkState().hasMoved ? params.m_DelayBeforeNonFirstMove : params.m_DelayBeforeFirstMove;
        // Time already spent thinking, at 60 frames a second, counts towards the delay. A delay of
        // 2 seconds after 30 frames leaves 1500 ms; when thinking took longer than the delay, 0 is
        // queued.
        const float ms = (d - float(AIGetThinkState().thinkFrames) / 60.0f) * 1000.0f;
        // A delay from data that is no number or beyond a turn waits a whole turn at most.
        QueueDelay(!(ms > 0.0f) ? 0 : (ms > 600000.0f ? 600000 : int32_t(ms)));
    }
    QueuePath(path, lastPoint);
}

void QueueDelay(int32_t ms)
{
    if (ms < 0)
        ms = 0;
    QueueAction(new AIActionDelay(ms), "Delay " + std::to_string(ms));
}

void QueueSetCamera(const char* name)
{
    QueueAction(new AIActionSetCamera(name), std::string("SetCamera ") + (name != nullptr ? name : ""));
}

void QueueStrafeTowards(int32_t grib, float speed)
{
    QueueAction(new AIActionStrafeTowards(grib, speed),
                "StrafeTowards " + AIGribName(grib) + " at speed " + std::to_string(speed));
}

void QueueDetonateWhenGoingAwayFrom(const XVector3& point)
{
    QueueAction(new AIActionDetonateWhenGoingAwayFrom(point),
                QueueFormat("DetonateWhenGoingAwayFrom (%.1f,%.1f,%.1f)", point));
}

void QueueGribSelect(int32_t grib)
{
    // The action also gets the Grib the think started from, next to the wanted one.
    QueueAction(new AIActionGribSelect(grib, AIGetThinkingGrib().startingGrib), "GribSelect " + AIGribName(grib));
}

void QueueSendSomeInput()
{
    QueueAction(new AIActionSendSomeInput(), "SendSomeInput");
}

void QueueSendFireWeaponDirect()
{
    QueueAction(new AIActionSendFireWeaponDirect(), "SendFireWeaponDirect");
}

void QueueMoveForwardTillInMeleeRange(const XVector3& point)
{
    QueueAction(new AIActionMoveForwardTillInMeleeRange(point),
                QueueFormat("AIActionMoveForwardTillInMeleeRange (%f,%f,%f)", point));
}

void QueueWaitForSuperAirstrikeReady()
{
    QueueAction(new AIActionWaitForSuperAirstrikeReady(), "AIActionWaitForSuperAirstrikeReady");
}

// The short delay goes in first, so the new think is requested about 100 ms after the actions
// before it are finished.
void QueueRethink()
{
    QueueDelay(100);
    QueueAction(new AIActionRethink(), "Rethink ");
}

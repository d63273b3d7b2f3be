/*
 * Holds the parts of the action base class that need other systems: kind names for traces, the
 * failure path to the turn entity, and the clock that timed actions measure against.
 */
#include "code/brantle/ai/AIAction.h"

#include "code/brantle/ai/AIPlanLog.h"
#include "code/brantle/ai/AITurnEntity.h"
#include "engine/kernel/tasks/TaskManager.h"

namespace {

// Indexed by AIActionKind, so the order must follow the enum. A name left out would shift the
// later ones and leave a null at the end.
const char* const kAIActionKindNames[kAIActionKindCount] = {
    "Invalid",
    "SetWeapon",
    "SetAimAngle",
    "SetFireWeapon",
    "SetWeaponFuse",
    "SetMove ",
    "Delay",
    "Rethink",
    "SetLaunchVelocity",
    "BulletDelay",
    "SetStrikeDirection",
    "SetGribOrientation",
    "SetStrikeTarget",
    "StrikeOnTargetDelay",
    "WeaponFiredDelay",
    "SetCamera",
    "StrafeTowards",
    "DetonateWhenGoingAwayFrom",
    "GribSelect",
    "SendSomeInput",
    "Animation",
    "SendFireWeaponDirect",
    "MoveForwardTillInMeleeRange",
    "WaitForSuperAirstrikeReady",
};

} // namespace

const char* AIActionKindName(int32_t kind)
{
    return kind >= 0 && kind < kAIActionKindCount ? kAIActionKindNames[kind] : kAIActionKindNames[0];
}

void AIAction::OnFailed()
{
    AIPlanLog("Action failed");
    // Without a turn entity the failure is only traced.
    if (AITurnEntity* turn = AITurnEntity::Get())
        turn->OnActionFailed();
}

uint32_t AINow()
{
    TaskManager* manager = ZefGetTaskManager();
    return manager != nullptr ? manager->GetCurrentTime() : 0;
}

/*
 * Spawns the first generation of plans through the installed factories, and provides the plan that
 * skips the turn. The seed only creates plans; scoring and choosing happen elsewhere.
 */
#include "code/brantle/ai/AIPlan.h"

#include "code/brantle/ai/AIActionQueue.h"
#include "code/brantle/ai/AIPlanLog.h"
#include "code/brantle/ai/AIThinkMachine.h"
#include "code/brantle/ai/AIThinkingGrib.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"

AIPlanFactories& AIGetPlanFactories()
{
    static AIPlanFactories sFactories;
    return sFactories;
}

bool CAIPlanSeed::Refine()
{
    const AIPlanFactories& make = AIGetPlanFactories();
    if (make.makeMove != nullptr)
        RefineSpawnNewPlan(make.makeMove());
    if (make.makeDefense != nullptr)
        RefineSpawnNewPlan(make.makeDefense());
    // Both list functions must be set as well as the maker; a target whose value is zero or less
    // gets no attack plan.
    if (make.makeAttack != nullptr && make.targetCount != nullptr && make.targetValue != nullptr) {
        const int32_t count = make.targetCount();
        for (int32_t target = 0; target < count; ++target)
            if (make.targetValue(target) > 0.0f)
                RefineSpawnNewPlan(make.makeAttack(target));
    }
    if (make.makeAttackWithMoveAndRetreat != nullptr)
        RefineSpawnNewPlan(make.makeAttackWithMoveAndRetreat());
    return true;
}

bool CAIPlanSkipTurn::IsPossible()
{
    const AIThinkState& think = AIGetThinkState();
    // With no weapon locked, a used weapon rules skipping out unless weapons leave the turn
    // running. With one locked, it must be the skip utility itself with shots left.
    if (think.lockWeapon == kWeaponUndefined)
        return (!think.weaponUsed || WeaponsDontEndTurn()) && AIWeaponAvailable(kUtilitySkipGo);
    return think.lockWeapon == kUtilitySkipGo && think.shotsLeft > 0;
}

void CAIPlanSkipTurn::QueueActions()
{
    if (IsPossible()) {
        QueueSendSomeInput();
        QueueSetWeapon(kUtilitySkipGo);
        QueueDelay(1000);
        QueueSendFireWeaponDirect();
        return;
    }
    // QueueActions must still leave something to play, so the fallback waits 100 seconds.
    AIPlanLog("    Want to skip turn but can't use the skip turn utility, so just delaying for a long time.");
    AIPlanLog(
        "    Perhaps the previous plan failed after the weapon had been fired.  Turn should end soon on its own.");
    QueueSendSomeInput();
    QueueDelay(100000);
}

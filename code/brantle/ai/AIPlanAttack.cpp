/*
 * Builds, scores and queues attack plans. A general plan or a move-and-retreat plan spawns family
 * plans per target, and a family sets the aim point and spawns one weapon plan per usable weapon.
 * Evaluate methods add terms to the score and may then scale it, so the order of those steps
 * matters. A shot that cannot be solved may give rise to a best miss copy aimed at the collision
 * point. QueueShot turns the chosen plan into actions, steered by its flags. The think state,
 * thinking Grib record and target list are shared by all of these.
 */
#include "code/brantle/ai/AIPlanAttack.h"

#include "code/brantle/ai/AIActionQueue.h"
#include "code/brantle/ai/AIMoveNodeGrid.h"
#include "code/brantle/ai/AIPathFollowAction.h"
#include "code/brantle/ai/AIPathGraphView.h"
#include "code/brantle/ai/AIPlanAttackWeapon.h"
#include "code/brantle/ai/AIPlanLog.h"
#include "code/brantle/ai/AIPlanMemory.h"
#include "code/brantle/ai/AIRandom.h"
#include "code/brantle/ai/AIShotContext.h"
#include "code/brantle/ai/AITargetList.h"
#include "code/brantle/ai/AIThinkMachine.h"
#include "code/brantle/ai/AIThinkingGrib.h"
#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/AIParametersContainer.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "code/brantle/devtools/SelfTestService.h"
#include "code/brantle/rules/GribpotService.h"
#include "code/brantle/weapons/ArmourLogicEntity.h"
#include "engine/runtime/math/ZefDetMath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The format must take exactly three floating point values; text beyond 159 characters is cut off.
std::string AttackFormat(const char* format, const XVector3& v)
{
    char text[160];
    std::snprintf(text, sizeof(text), format, double(v.x), double(v.y), double(v.z));
    return text;
}

// Null stands for no particular target: -1 and indexes past the end both give it, so callers test
// the result. The pointer reaches into the shared list and must not be kept across a change of
// that list.
const AITargetEntry* AttackEntry(int32_t index)
{
    const std::vector<AITargetEntry>& targets = AIGetTargets().targets;
    return index >= 0 && size_t(index) < targets.size() ? &targets[size_t(index)] : nullptr;
}

float AttackDistance(const XVector3& a, const XVector3& b)
{
    return std::sqrt((a - b).LengthSquared());
}

// The family's preference weight.
float AttackFamilyPreference(int32_t family)
{
    const AIParametersContainer& p = AIThinkingParams();
    switch (family) {
    case kAttackFamilyProjectile:
        return p.m_PrefWeaponProjectile;
    case kAttackFamilyDirect:
        return p.m_PrefWeaponDirect;
    case kAttackFamilyStrike:
        return p.m_PrefWeaponStrike;
    case kAttackFamilyCloseRange:
        return p.m_PrefWeaponMelee;
    case kAttackFamilyAnimal:
        return p.m_PrefWeaponAnimal;
    default:
        return 1.0f;
    }
}

// Spawns the members of a family whose weapon may be used now, in table order.
bool AttackSpawnMembers(const CAIPlanAttack& family, int32_t familyKind, int32_t onlyWeapon)
{
    int32_t count = 0;
    const AIAttackWeaponRow* rows = AIGetAttackWeapons(&count);
    bool spawned = false;
    for (int32_t i = 0; i < count; ++i) {
        const AIAttackWeaponRow& row = rows[i];
        // An onlyWeapon of -1 lets the whole family through.
        if (row.family != familyKind || (onlyWeapon != -1 && row.weapon != onlyWeapon))
            continue;
        if (!CanUseWeapon(row.weapon) || (row.aerial && !GribpotService::IsBlimpAvailable()))
            continue;
        // The family is handed over with its targetPoint as it stands now, so a caller must set
        // the aim point before this call and may change it between calls.
        RefineSpawnNewPlan(new CAIPlanAttackWeapon(family, row));
        spawned = true;
    }
    return spawned;
}

} // namespace

// Written out by hand, so a new field must be added here or copies will lose it. The base copy
// brings refinable along, while the score goes back to unscored because the copy is a different
// plan that has to earn its own.
CAIPlanAttack::CAIPlanAttack(const CAIPlanAttack& other) : CAIPlan(other)
{
    targetIndex = other.targetIndex;
    weapon = other.weapon;
    targetPoint = other.targetPoint;
    launchVelocity = other.launchVelocity;
    strikeDirection = other.strikeDirection;
    flightTimeStep = other.flightTimeStep;
    isBestMiss = other.isBestMiss;
    moveTries = other.moveTries;
    flags = other.flags;
    movePath = other.movePath;
    retreatPath = other.retreatPath;
    plannedPosition = other.plannedPosition;
    moveScore = other.moveScore;
    score = kUnscored;
}

// Only close range and special attacks start here. The projectile, direct, strike and animal
// families come from CAIPlanAttackWithMoveAndRetreat::Refine, which pairs them with a firing spot.
bool CAIPlanAttack::Refine()
{
    RefineSpawnNewPlan(new CAIPlanAttackFamily(*this, kAttackFamilyCloseRange));
    RefineSpawnNewPlan(new CAIPlanAttackFamily(*this, kAttackFamilySpecial));
    return true;
}

void CAIPlanAttack::Evaluate()
{
    // This adds to the score already there, so the score must have left kUnscored beforehand: a
    // float at -1e20 would swallow the term.
    score += TargetTerm();
}

void CAIPlanAttack::Describe(std::string* text) const
{
    *text = GetClassName();
    if (movePath)
        *text += AttackFormat(" -> move to (%.1f,%.1f,%.1f)", plannedPosition);
    const AITargetEntry* entry = AttackEntry(targetIndex);
    if (entry == nullptr)
        *text += "-> Any target";
    else
        *text += " -> " + entry->name;
    if (isBestMiss)
        *text += AttackFormat(" [best miss targetting (%.1f,%.1f,%.1f)]", targetPoint);
}

bool CAIPlanAttack::GetAttackFacts(AIAttackFacts* facts) const
{
    facts->weapon = weapon;
    facts->targetIndex = targetIndex;
    facts->targetPoint = targetPoint;
    facts->isBestMiss = isBestMiss;
    return true;
}

// A plan without a path earns nothing for moving. With 10 for a move and 5 for the first one, a
// path is worth 15 until the Grib has moved and 10 afterwards.
float CAIPlanAttack::MoveTerm() const
{
    if (!movePath)
        return 0.0f;
    const AIParametersContainer& p = AIThinkingParams();
    return p.m_AddScoreMove + (AIGetThinkState().hasMoved ? 0.0f : p.m_AddScoreMoveIfNotMoved);
}

// Without a target the term is 1. Otherwise it is the attack weight times the target's value, so a
// weight of 2 and a value of 0.5 also give 1.
float CAIPlanAttack::TargetTerm() const
{
    const AITargetEntry* entry = AttackEntry(targetIndex);
    return entry == nullptr ? 1.0f : AIThinkingParams().m_WeightingAttack * entry->value;
}

// Sums what a blast at targetPoint does to the listed targets, with damage falling off linearly to
// zero at the radius. With radius 100, a target 25 away has a falloff of 0.75; a secondary weight
// of 0.5 makes that 0.375 of the damage. The radius test also keeps a zero radius out of the
// division.
float CAIPlanAttack::ExplosionScore(float radius, float knockWeight, float damage) const
{
    AIThinkingGribRecord& thinking = AIGetThinkingGrib();
    // Although the method is const, it writes the shared record: the planned position holds this
    // plan's spot during the sum and the start position after it.
    if (movePath)
        thinking.plannedPosition = plannedPosition;
    const std::vector<AITargetEntry>& targets = AIGetTargets().targets;
    const float secondary = AIThinkingParams().m_WeightingExplosiveSecondaryDamage;
    float sum = 0.0f;
    for (size_t i = 0; i < targets.size(); ++i) {
        const float d = AttackDistance(targetPoint, targets[i].position);
        const float falloff = radius > 0.0f && d < radius ? 1.0f - d / radius : 0.0f;
        const float w = falloff * secondary;
        if (w > 0.0f)
            sum += TargetScore(int32_t(i), knockWeight, w * damage);
    }
    if (movePath)
        thinking.plannedPosition = thinking.startPosition;
    return sum;
}

// Turns damage to one target into score: armour first, then either the kill value or the knock
// bonus, and last the attack weight and the target's value. The sign of the target's value
// therefore decides whether hurting it helps the plan.
float CAIPlanAttack::TargetScore(int32_t index, float knockWeight, float damage) const
{
    const AITargetEntry* entry = AttackEntry(index);
    if (entry == nullptr)
        return 0.0f;
    const AIParametersContainer& p = AIThinkingParams();
    float result = p.m_WeightingAttack;
    const float energy = float(entry->energy);
    const GribDataContainer* grib =
        entry->grib >= 0 && AIIsGribSlot(entry->grib) ? ZNGetGribData(entry->grib) : nullptr;
    // Armour is left out of the sum for the bat, the prod and the fire punch. For other weapons
    // the damage becomes a whole number before protection is applied, so 37.9 enters as 37.
    if (grib != nullptr && grib->m_Armoured && weapon != kWeaponBaseballBat && weapon != kWeaponProd &&
        weapon != kWeaponFirePunch) {
        // Damage from data may be anything: held to the integer range before truncating.
        int32_t whole = int32_t(std::clamp(damage, -1.0e9f, 1.0e9f));
        ArmourLogicEntity::ApplyProtection(0, &whole);
        damage = float(whole);
    }
    // A kill counts as the larger of energy and kill weight. At a kill weight of 50, a target with
    // 30 energy gives 50 and one with 100 gives 100; damage beyond the energy adds nothing.
    if (damage >= energy) {
        damage = std::max(energy, p.m_WeightingKillTarget);
    } else if (knockWeight != 0.0f && !isBestMiss) {
        // Exposure stands in for harm done by knocking the target about. With energy 100, damage
        // 40, exposure 0.5 and a knock weight of 1, the damage rises to 40 + 60 * 0.5 = 70 and the
        // result factor to 1.5. Best misses get neither gain.
        const float k = entry->exposure;
        result *= knockWeight * k + 1.0f;
        damage = std::min(energy, damage + (energy - damage) * k * knockWeight);
    }
    return damage * result * entry->value;
}

float CAIPlanAttack::PunchThroughLand(float landDamage) const
{
    // No land damage means no bonus at all. Otherwise the ratio has a floor of 0.5: damage 40 over
    // a distance of 100 gives 0.5 rather than 0.4, while 150 gives 1.5. A missing target or zero
    // distance also gives 0.5, which avoids dividing by zero.
    if (landDamage == 0.0f)
        return 0.0f;
    const AITargetEntry* entry = AttackEntry(targetIndex);
    const float d = entry != nullptr ? AttackDistance(targetPoint, entry->position) : 0.0f;
    const float ratio = d > 0.0f ? std::max(0.5f, landDamage / d) : 0.5f;
    if (AIPlanLogEnabled() && ratio >= 1.0f)
        AIPlanLog("Shot will punch through land in " + std::to_string(1.0f / ratio) + " shots");
    return AIThinkingParams().m_WeightingPunchThroughLand * ratio;
}

// Works by multiplying, so it must follow the additions to the score; terms added later would
// escape the preferences.
void CAIPlanAttack::ApplyPreferences()
{
    score *= GetWeaponPreference(weapon);
    const CAIPlanMemory* memory = AIGetThinkState().memory.get();
    const float c = memory != nullptr ? memory->WeaponUseCount(*this) : 0.0f;
    // Repeated use wears a weapon's score down: two uses at a variety weight of 0.2 leave 0.6 of
    // it, and five or more leave nothing. The floor of zero keeps the factor from turning the
    // score's sign.
    if (c > 0.0f)
        score *= std::max(0.0f, 1.0f - c * AIThinkingParams().m_WeightingPreferVariety);
    // The soak test steers towards the weapons it has used least.
    if (GetAppData()->SelfTest)
        if (SelfTestService* selfTest = SelfTestService::GetInstance())
            score *= selfTest->GetWeaponWeight(uint32_t(weapon));
}

// Passes a solved shot through as true. In the other cases the answer is false, even when a copy
// is spawned, because it is the copy that carries on and not this plan.
bool CAIPlanAttack::ConsiderBestMiss(bool solved)
{
    if (solved)
        return true;
    // This ends the chain: a best miss that fails in its turn spawns no further copy.
    if (isBestMiss) {
        AIPlanLog("Not spawning best miss plan, as this is already a best miss plan (maybe the shot is out of range?)");
        return false;
    }
    if (!PermitsBestMiss()) {
        AIPlanLog("Not spawning best miss plan, as this plan type doesn't permit them");
        return false;
    }
    // The collision point comes from the shared shot context, so this must run before another shot
    // overwrites it. The limit of 2500 is 50 squared: a collision 30 and 30 units away gives 1800
    // and is refused as too close to the firing position.
    const XVector3 collision = GetAIShotContext().CollisionPoint;
    if ((collision - AIGetThinkingGrib().plannedPosition).LengthSquared() < 2500.0f) {
        AIPlanLog(AttackFormat(
            "Not spawning best miss plan, as the collision point (%.1f,%.1f,%.1f) is within forbid best miss range",
            collision));
        return false;
    }
    if (ZNDataIntOr("Land.Indestructable", 0) != 0) {
        AIPlanLog("Not spawning best miss plan as landscape is indestructible");
        return false;
    }
    AIPlanLog("Spawning best miss plan");
    CAIPlan* copy = Clone();
    if (copy == nullptr)
        return false;
    // The cast relies on an attack plan's Clone returning an attack plan. The copy is altered
    // before it is handed on, and this plan keeps its own aim. Weapons that take a target keep the
    // original point; others aim where the shot would have hit.
    auto* attack = static_cast<CAIPlanAttack*>(copy);
    if ((flags & kAttackWeaponTarget) == 0)
        attack->targetPoint = collision;
    attack->isBestMiss = true;
    BestMissSpawnNewPlan(copy);
    return false;
}

// Queues the shot in the order in which it is to be played: move or wait, choose and set up the
// weapon, aim, fire, then retreat or rethink. The flags decide which steps a weapon needs, so
// moving a line here changes the play of several weapons at once.
void CAIPlanAttack::QueueShot(float shotError, int32_t power)
{
    const AIParametersContainer& p = AIThinkingParams();
    AIThinkState& think = AIGetThinkState();
    const AITargetEntry* entry = AttackEntry(targetIndex);
    AIPlanLog(entry != nullptr ? AttackFormat("Target at (%.1f,%.1f,%.1f)", entry->position)
                               : std::string("Unspecified target."));
    QueueSendSomeInput();
    if ((flags & kAttackMovePath) != 0) {
        if (movePath)
            QueuePathWithMoveDelay(new AIPathFollowAction(*movePath), movePath->GetLastPoint(), true);
        else
            AIPlanLog("     No path before weapon to queue up");
        QueueDelay(500);
    } else if (!think.hasMoved) {
        // Time spent thinking counts towards the opening delay: a delay of 3 s after 60 think
        // frames leaves 2000 ms. A Grib that has already moved this turn gets no such wait.
        QueueDelay(int32_t((p.m_DelayAtStart - float(think.thinkFrames) / 60.0f) * 1000.0f));
    }
    AIPlanLog("     Adding shot error " + std::to_string(shotError));
    const float error = think.memory ? think.memory->ImproveAccuracy(*this, shotError) : shotError;
    // The error goes into the plan's own velocity before anything is derived from it, so
    // orientation, aim angle and launch velocity below all agree on the same inaccurate shot.
    // Queueing the same plan twice would add the error twice.
    launchVelocity = RandomiseVector(launchVelocity, error);
    const float elevation = ElevationOf(launchVelocity);
    QueueSetWeapon(weapon);
    if ((flags & kAttackStrikeDirection) != 0)
        QueueSetStrikeDirection(strikeDirection);
    if ((flags & kAttackWeaponTarget) != 0)
        QueueSetWeaponTarget(targetPoint);
    if ((flags & kAttackFireFirst) != 0) {
        QueueFireWeapon(1, 0);
        QueueSetCamera("Default");
    }
    // Only the direction matters, so the point to face is put very far along the velocity from the
    // firing spot.
    if ((flags & kAttackOrientToLaunch) != 0)
        QueueSetGribOrientation(plannedPosition + launchVelocity * 100000.0f);
    if ((flags & kAttackOrientToTarget) != 0)
        QueueSetGribOrientation(targetPoint);
    if ((flags & kAttackMeleeApproach) != 0)
        QueueMoveForwardTillInMeleeRange(targetPoint);
    if ((flags & kAttackHeadCamera) != 0)
        QueueSetCamera("Head");
    if ((flags & kAttackAimAngle) != 0)
        QueueSetAimAngle(elevation);
    if ((flags & kAttackFuse) != 0)
        QueueSetWeaponFuse(flightTimeStep);
    QueueDelay(int32_t(p.m_DelayBeforeFire * 1000.0f));
    if ((flags & kAttackLaunchVelocity) != 0)
        QueueSetLaunchVelocity(launchVelocity);
    QueueFireWeapon(power, (flags & (kAttackFireFirst | kAttackMeleeApproach)) != 0 ? 0 : 1);
    if ((flags & kAttackStrafe) != 0 && entry != nullptr)
        QueueStrafeTowards(entry->grib, p.m_StrafeProgressiveErrorScale);
    // The detonation step must follow the fire command, as it watches the shot in relation to the
    // target point.
    if ((flags & kAttackDetonateGoingAway) != 0)
        QueueDetonateWhenGoingAwayFrom(targetPoint);
    QueueDelay(1000);
    if ((flags & kAttackHeadCamera) != 0)
        QueueSetCamera("Default");
    // A retreat is queued only when firing ends the turn. If weapons leave the turn running, the
    // rethink queued below decides what comes next, and a retreat would spend the time it needs.
    if ((flags & kAttackRetreatPath) != 0) {
        if (!retreatPath)
            AIPlanLog("     No path after weapon to queue up");
        else if (WeaponsDontEndTurn())
            AIPlanLog("     Not retreating as weapons don't end turn");
        else
            QueuePathWithMoveDelay(new AIPathFollowAction(*retreatPath), retreatPath->GetLastPoint(), false);
    }
    if (WeaponsDontEndTurn())
        QueueRethink();
    // Use is recorded when the shot is queued, whether or not it is fired later.
    if (GetAppData()->SelfTest)
        if (SelfTestService* selfTest = SelfTestService::GetInstance())
            selfTest->RecordWeaponUse(uint32_t(weapon));
}

bool CAIPlanAttackWithMoveAndRetreat::Refine()
{
    // Three rounds may spawn plans, with moveTries at 0, 1 and 2; the fourth call stops.
    if (moveTries > 2)
        return false;
    AIThinkState& think = AIGetThinkState();
    const AIThinkingGribRecord& thinking = AIGetThinkingGrib();
    float pairScore = 0.0f;
    AIMoveRetreatPair pair;
    // When a pair can be looked for, the plan is kept so that it can be refined again with another
    // pair. If the Grib cannot walk or the search gives up, it spawns attacks from the present
    // spot one last time and asks to be destroyed.
    if (thinking.canWalk && !think.cannotMove && AIFindMoveRetreatPair(plannedPosition, &pair)) {
        think.refineDisposition = kAIRefineKeep;
        // This exit comes before moveTries goes up, so a failed pair does not use up a round.
        if (!pair.found)
            return true; // the failed cells are cleared; the next refine tries the next best pair
        movePath = pair.movePath;
        retreatPath = pair.retreatPath;
        plannedPosition = pair.movePoint;
        pairScore = pair.score;
    } else {
        think.refineDisposition = kAIRefineDestroy;
    }
    // Raised before the spawning so that the plans made from this one carry the new count.
    moveTries += 1;
    RefineSpawnNewPlan(new CAIPlanAttackWithMoveAndRetreatNonTargetted(*this));
    const std::vector<AITargetEntry>& targets = AIGetTargets().targets;
    for (size_t i = 0; i < targets.size(); ++i) {
        if (!(targets[i].value > 0.0f))
            continue;
        // The plan's own target fields serve as working space: each family plan below is built
        // from this one and takes the target set here. The fields are cleared after the loop.
        targetIndex = int32_t(i);
        targetPoint = targets[i].position;
        // Compared as squares, so ranged attacks need more than 100 units: a target 60 and 80 away
        // lies at exactly 100 and is passed over.
        if ((plannedPosition - targetPoint).LengthSquared() <= 10000.0f)
            continue;
        RefineSpawnNewPlan(new CAIPlanAttackFamily(*this, kAttackFamilyProjectile));
        RefineSpawnNewPlan(new CAIPlanAttackFamily(*this, kAttackFamilyDirect));
        RefineSpawnNewPlan(new CAIPlanAttackFamily(*this, kAttackFamilyStrike));
        RefineSpawnNewPlan(new CAIPlanAttackFamily(*this, kAttackFamilyAnimal));
    }
    targetIndex = -1;
    // Comes to the pair's score plus the log of 1.1, about 0.095: a score of 2 gives about 2.095,
    // and without a pair the result is 0.095.
    moveScore = ZefDetLog(1.1f * ZefDetExp(pairScore));
    // A plan that is kept must not carry this round's paths into its own scoring, since MoveTerm
    // rewards a path.
    movePath.reset();
    retreatPath.reset();
    return true;
}

void CAIPlanAttackWithMoveAndRetreat::Evaluate()
{
    // The division is between integers: it gives 1 at zero tries and 0 at one to three. The 50000
    // thus goes to a plan that has not yet had a round, which lifts it far above small scores, and
    // is gone after the first.
    score += MoveTerm() + TargetTerm() + 50000.0f * float((3 - int32_t(moveTries)) / 3);
}

// Never possible as an action in itself, having no weapon to fire. The counter and refinable are
// reset before cloning so that the copy starts a new search with its full three rounds.
bool CAIPlanAttackWithMoveAndRetreat::IsPossible()
{
    AIPlanLog("CAIPlanAttackWithMoveAndRetreat spawning a 'best miss' plan to try to find a new move->retreat pair");
    moveTries = 0;
    refinable = true;
    BestMissSpawnNewPlan(Clone());
    return false;
}

// A leaf that spawns nothing. It stands for the move alone, without a target, and so is scored by
// MoveTerm only.
bool CAIPlanAttackWithMoveAndRetreatNonTargetted::Refine()
{
    AIGetThinkState().refineDisposition = kAIRefineDestroy;
    return false;
}

void CAIPlanAttackWithMoveAndRetreatNonTargetted::Evaluate()
{
    score += MoveTerm();
}

// Answers as the parent plan does, by spawning a fresh copy and refusing itself.
bool CAIPlanAttackWithMoveAndRetreatNonTargetted::IsPossible()
{
    AIPlanLog("CAIPlanAttackWithMoveAndRetreat spawning a 'best miss' plan to try to find a new move->retreat pair");
    moveTries = 0;
    refinable = true;
    BestMissSpawnNewPlan(Clone());
    return false;
}

const char* CAIPlanAttackFamily::GetClassName() const
{
    // Indexed by family number, so the order must match the values of the family constants; a
    // number outside 0 to 5 falls back to the base name.
    static const char* const kNames[] = {"CAIPlanAttackProjectile", "CAIPlanAttackDirect", "CAIPlanAttackStrike",
                                         "CAIPlanAttackCloseRange", "CAIPlanAttackAnimal", "CAIPlanAttackSpecial"};
    return m_Family >= 0 && m_Family < 6 ? kNames[m_Family] : "CAIPlanAttack";
}

// Sets the aim point to suit the family, then spawns its weapons; the result tells whether at
// least one could be used. The family plan itself is marked for destruction, as the weapon plans
// take over from it.
bool CAIPlanAttackFamily::Refine()
{
    AIGetThinkState().refineDisposition = kAIRefineDestroy;
    const AITargetEntry* entry = AttackEntry(targetIndex);
    const float exposure = entry != nullptr ? entry->exposure : 0.0f;
    bool spawned = false;
    switch (m_Family) {
    case kAttackFamilyProjectile: {
        // Three aim points are used in turn, so the order counts. The gas canister takes the point
        // as given, the next group a point beside an exposed target, and the cluster grenade a
        // point above the saved original. With a cluster distance of 40, a target at height 10 is
        // aimed at height 50.
        const XVector3 own = targetPoint;
        spawned |= AttackSpawnMembers(*this, m_Family, kWeaponGasCanister);
        if (!isBestMiss && exposure > 0.0f)
            targetPoint = PointBesideTarget(targetIndex, 0.0f);
        for (int32_t w : {kWeaponBazooka, kWeaponGrenade, kWeaponRidoViriVavoziv, kWeaponBananaBomb, kWeaponPoisonArrow,
                          kWeaponHomingMissile})
            spawned |= AttackSpawnMembers(*this, m_Family, w);
        if (!isBestMiss)
            targetPoint = own + XVector3{0.0f, AIThinkingParams().m_ClusterDistanceAboveTarget, 0.0f};
        spawned |= AttackSpawnMembers(*this, m_Family, kWeaponClusterGrenade);
        break;
    }
    case kAttackFamilyDirect:
        // Raises the aim by half the eye level offset, so an offset of 20 adds 10. A best miss
        // keeps the collision point it was given.
        if (!isBestMiss)
            targetPoint.y += 0.5f * GribEyeLevelOffset();
        spawned = AttackSpawnMembers(*this, m_Family, -1);
        break;
    case kAttackFamilyStrike:
        if (!isBestMiss && exposure > 0.0f)
            targetPoint = PointBesideTarget(targetIndex, 0.0f);
        spawned = AttackSpawnMembers(*this, m_Family, -1);
        break;
    case kAttackFamilyCloseRange: {
        if (exposure > 0.0f)
            targetPoint = PointBesideTarget(targetIndex, 0.0f);
        const AIThinkingGribRecord& thinking = AIGetThinkingGrib();
        // Landmines and the explosives below are offered only if the Grib can get away: enough
        // retreat time in the game data, able to walk, and no path failure that set cannotMove.
        const bool canRetreat =
            ZNDataIntOr("DefaultRetreatTime", 0) >= 2000 && thinking.canWalk && !AIGetThinkState().cannotMove;
        if (!isBestMiss) {
            spawned |= AttackSpawnMembers(*this, m_Family, kWeaponBaseballBat);
            spawned |= AttackSpawnMembers(*this, m_Family, kWeaponFirePunch);
            // The prod needs more exposure than the other melee weapons; exactly 0.5 is not
            // enough.
            if (exposure > 0.5f)
                spawned |= AttackSpawnMembers(*this, m_Family, kWeaponProd);
            if (canRetreat)
                spawned |= AttackSpawnMembers(*this, m_Family, kWeaponLandmine);
        }
        if (canRetreat)
            for (int32_t w : {kWeaponDynamite, kWeaponGrenade, kWeaponClusterGrenade, kWeaponBananaBomb})
                spawned |= AttackSpawnMembers(*this, m_Family, w);
        break;
    }
    default:
        spawned = AttackSpawnMembers(*this, m_Family, -1);
        break;
    }
    return spawned;
}

// The additions come first and the factors last, so a preference scales the whole score, including
// what was there before the call. A preference of 0 wipes it out.
void CAIPlanAttackFamily::Evaluate()
{
    const AIParametersContainer& p = AIThinkingParams();
    switch (m_Family) {
    case kAttackFamilyProjectile:
    case kAttackFamilyStrike:
    case kAttackFamilyAnimal:
        // A damage of 1 makes this a measure of how many targets the blast reaches and how near
        // they are, not of a given weapon's strength.
        score += MoveTerm() + ExplosionScore(100.0f, p.m_WeightingExplosiveNearbyThreat, 1.0f);
        score *= AttackFamilyPreference(m_Family) * moveScore;
        break;
    case kAttackFamilyDirect:
        score += MoveTerm() + TargetTerm();
        score *= p.m_PrefWeaponDirect * moveScore;
        break;
    case kAttackFamilyCloseRange:
        // Unlike MoveTerm this asks for no path, so close range plans get the move bonus while
        // standing still too. A best miss keeps a twentieth of the score: 200 becomes 10.
        score += (AIGetThinkState().hasMoved ? 0.0f : p.m_AddScoreMoveIfNotMoved) + p.m_AddScoreMove;
        score += TargetTerm();
        score *= p.m_PrefWeaponMelee;
        if (isBestMiss)
            score *= 0.05f;
        break;
    default: {
        const AITargetState& targets = AIGetTargets();
        // Passing the full energy as damage puts both Gribs in the kill branch of TargetScore,
        // unless armour lowers it. The thinking Grib's own entry is counted first, then the
        // target's; an index without an entry adds nothing.
        if (const AITargetEntry* own = AttackEntry(targets.thinkingGribTarget))
            score += TargetScore(targets.thinkingGribTarget, 0.0f, float(own->energy));
        if (const AITargetEntry* entry = AttackEntry(targetIndex))
            score += TargetScore(targetIndex, 0.0f, float(entry->energy));
        break;
    }
    }
}

// An index that names no entry still yields a plan, one without a particular target.
CAIPlan* AIMakeAttackPlan(int32_t target)
{
    auto* plan = new CAIPlanAttack();
    plan->targetIndex = target;
    if (const AITargetEntry* entry = AttackEntry(target))
        plan->targetPoint = entry->position;
    plan->plannedPosition = AIGetThinkingGrib().plannedPosition;
    return plan;
}

// Starts without a target or a path, from where the Grib is planned to stand; Refine fills in both
// for the plans it spawns.
CAIPlan* AIMakeAttackWithMoveAndRetreat()
{
    auto* plan = new CAIPlanAttackWithMoveAndRetreat();
    plan->plannedPosition = AIGetThinkingGrib().plannedPosition;
    return plan;
}

// The result is a factor for ApplyPreferences, so a weapon not listed gets 1 and keeps its score,
// while a preference of 0 takes the whole score away.
float GetWeaponPreference(int32_t weapon)
{
    const AIParametersContainer& p = AIThinkingParams();
    switch (weapon) {
    case kWeaponBazooka:
        return p.m_PrefBazooka;
    case kWeaponGrenade:
        return p.m_PrefGrenade;
    case kWeaponClusterGrenade:
        return p.m_PrefClusterGrenade;
    case kWeaponAirstrike:
        return p.m_PrefAirstrike;
    case kWeaponDynamite:
        return p.m_PrefDynamite;
    case kWeaponRidoViriVavoziv:
        return p.m_PrefRidoViriVavoziv;
    case kWeaponBananaBomb:
        return p.m_PrefBananaBomb;
    case kWeaponLandmine:
        return p.m_PrefLandmine;
    case kWeaponShotgun:
        return p.m_PrefShotgun;
    case kWeaponBaseballBat:
        return p.m_PrefBaseballBat;
    case kWeaponProd:
        return p.m_PrefProd;
    case kWeaponFirePunch:
        return p.m_PrefFirePunch;
    case kWeaponHomingMissile:
        return p.m_PrefHomingMissile;
    case kWeaponFlood:
        return p.m_PrefFlood;
    case kWeaponSheep:
        return p.m_PrefSheep;
    case kWeaponSuperSheep:
        return p.m_PrefSuperSheep;
    case kWeaponGasCanister:
        return p.m_PrefGasCanister;
    case kWeaponOldWoman:
        return p.m_PrefOldWoman;
    case kWeaponDaredidoRodaze:
        return p.m_PrefDaredidoRodaze;
    case kWeaponStarburst:
        return p.m_PrefStarburst;
    case kWeaponFactoryWeapon:
        return p.m_PrefWeaponFactoryWeapon;
    case kWeaponAlienAbduction:
        return p.m_PrefAlienAbduction;
    case kWeaponFatkins:
        return p.m_PrefFatkins;
    case kWeaponScouser:
        return p.m_PrefScouser;
    case kWeaponNoMoreNails:
        return p.m_PrefNoMoreNails;
    case kWeaponPoisonArrow:
        return p.m_PrefPoisonArrow;
    case kWeaponSentryGun:
        return p.m_PrefSentryGun;
    case kWeaponSniperRifle:
        return p.m_PrefSniperRifle;
    case kWeaponSuperAirstrike:
        return p.m_PrefSuperAirstrike;
    case kUtilityGirder:
        return p.m_PrefGirder;
    case kUtilityNinjaRope:
        return p.m_PrefNinjaRope;
    case kUtilityParachute:
        return p.m_PrefParachute;
    case kUtilityJetpack:
        return p.m_PrefJetpack;
    case kUtilitySkipGo:
        return p.m_PrefSkipGo;
    case kUtilitySurrender:
        return p.m_PrefSurrender;
    case kUtilityChangeGrib:
        return p.m_PrefChangeGrib;
    case kUtilityRedbull:
        return p.m_PrefRedbull;
    case kUtilityBubbleTrouble:
        return p.m_PrefBubbleTrouble;
    default:
        return 1.0f;
    }
}

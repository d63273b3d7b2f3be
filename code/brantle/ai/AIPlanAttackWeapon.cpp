/*
 * Plays each row of the weapon table as an attack plan: the row's solve, score and queue values
 * pick the branch taken in IsPossible, Evaluate and QueueActions. IsPossible fills in the launch
 * velocity, flight-time step and paths that QueueActions later turns into steps, so the solve has
 * to come before the queueing. Projectile and line-of-sight solves hand their result over through
 * the shared shot context, while the close-range solves work on the plan's own fields and the path
 * graph. Evaluate adds its terms to the score first and multiplies by the preferences afterwards.
 */
#include "code/brantle/ai/AIPlanAttackWeapon.h"

#include "code/brantle/ai/AIActionQueue.h"
#include "code/brantle/ai/AIAttackWeaponRecord.h"
#include "code/brantle/ai/AIMoveNodeGrid.h"
#include "code/brantle/ai/AIPathFollowAction.h"
#include "code/brantle/ai/AIPathGraphView.h"
#include "code/brantle/ai/AIPlanLog.h"
#include "code/brantle/ai/AISceneGraphService.h"
#include "code/brantle/ai/AIShotContext.h"
#include "code/brantle/ai/AITargetList.h"
#include "code/brantle/ai/AIThinkMachine.h"
#include "code/brantle/ai/AIThinkingGrib.h"
#include "code/brantle/ai/PathSearchGlobals.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/match/AIParametersContainer.h"
#include "code/brantle/data/weapons/GunWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/MeleeWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "code/brantle/weapons/WeaponProperties.h"
#include "engine/runtime/math/ZefDetMath.h"

#include <algorithm>
#include <cmath>

namespace {

// The members in the order their families spawn them. The homing missile and the strikes fly
// only while the Gribpot leaves the aerial weapons on.
const AIAttackWeaponRow kAttackWeaponRows[] = {
    {"CAIPlanAttackGasCanister", kWeaponGasCanister, 0x14F, kAttackFamilyProjectile, kAttackSolveBounceToRest,
     kAttackScoreProjectile, kAttackQueueProjectile, true, false, 0.0f},
    {"CAIPlanAttackBazooka", kWeaponBazooka, 0x147, kAttackFamilyProjectile, kAttackSolveSpeedRange,
     kAttackScoreProjectile, kAttackQueueProjectile, true, false, 0.0f},
    {"CAIPlanAttackGrenade", kWeaponGrenade, 0x14F, kAttackFamilyProjectile, kAttackSolveFlightTime,
     kAttackScoreProjectile, kAttackQueueProjectile, true, false, 0.0f},
    {"CAIPlanAttackRidoViriVavoziv", kWeaponRidoViriVavoziv, 0x147, kAttackFamilyProjectile, kAttackSolveBounceToRest,
     kAttackScoreProjectile, kAttackQueueProjectile, true, false, 0.0f},
    {"CAIPlanAttackBananaBomb", kWeaponBananaBomb, 0x14F, kAttackFamilyProjectile, kAttackSolveRaiseFlightTime,
     kAttackScoreProjectile, kAttackQueueProjectile, true, false, 0.0f},
    {"CAIPlanAttackPoisonArrow", kWeaponPoisonArrow, 0x147, kAttackFamilyProjectile, kAttackSolveSpeedRange,
     kAttackScoreProjectile, kAttackQueueProjectile, true, false, 0.0f},
    {"CAIPlanAttackHomingMissile", kWeaponHomingMissile, 0x1D7, kAttackFamilyProjectile, kAttackSolveSpeedRange,
     kAttackScoreProjectile, kAttackQueueProjectile, true, true, 0.0f},
    {"CAIPlanAttackClusterGrenade", kWeaponClusterGrenade, 0x14F, kAttackFamilyProjectile, kAttackSolveFlightTime,
     kAttackScoreProjectile, kAttackQueueProjectile, true, false, 0.0f},
    {"CAIPlanAttackShotgun", kWeaponShotgun, 0x1147, kAttackFamilyDirect, kAttackSolveLineOfSight, kAttackScoreGun,
     kAttackQueueDirect, false, false, 0.0f},
    {"CAIPlanAttackSniperRifle", kWeaponSniperRifle, 0x1147, kAttackFamilyDirect, kAttackSolveLineOfSight,
     kAttackScoreGun, kAttackQueueDirect, false, false, 0.0f},
    {"CAIPlanAttackAirstrike", kWeaponAirstrike, 0x170, kAttackFamilyStrike, kAttackSolveStrikeSearch,
     kAttackScoreStrike, kAttackQueueStrike, true, true, 0.0f},
    {"CAIPlanAttackDaredidoRodaze", kWeaponDaredidoRodaze, 0x170, kAttackFamilyStrike, kAttackSolveStrikeSearch,
     kAttackScoreDonkey, kAttackQueueStrike, true, true, 0.0f},
    {"CAIPlanAttackSuperAirstrike", kWeaponSuperAirstrike, 0x170, kAttackFamilyStrike, kAttackSolveStrikeSearch,
     kAttackScoreStrike, kAttackQueueSuperStrike, true, true, 0.0f},
    {"CAIPlanAttackFatkins", kWeaponFatkins, 0x170, kAttackFamilyStrike, kAttackSolveStrikeSearch, kAttackScoreStrike,
     kAttackQueueStrike, true, true, 0.0f},
    {"CAIPlanAttackBaseballBat", kWeaponBaseballBat, 0x2444, kAttackFamilyCloseRange, kAttackSolveApproach,
     kAttackScoreMelee, kAttackQueuePlain, true, false, 40.0f},
    {"CAIPlanAttackFirePunch", kWeaponFirePunch, 0x2444, kAttackFamilyCloseRange, kAttackSolveApproach,
     kAttackScoreMelee, kAttackQueuePlain, true, false, 10.0f},
    {"CAIPlanAttackProd", kWeaponProd, 0x2444, kAttackFamilyCloseRange, kAttackSolveApproach, kAttackScoreMelee,
     kAttackQueuePlain, true, false, 40.0f},
    {"CAIPlanAttackLandmine", kWeaponLandmine, 0x541, kAttackFamilyCloseRange, kAttackSolvePlaceAndRetreat,
     kAttackScorePlaced, kAttackQueuePlain, true, false, 40.0f},
    {"CAIPlanAttackDynamite", kWeaponDynamite, 0x541, kAttackFamilyCloseRange, kAttackSolvePlaceAndRetreat,
     kAttackScorePlaced, kAttackQueuePlain, true, false, 40.0f},
    {"CAIPlanAttackCheapDynamiteGrenade", kWeaponGrenade, 0x549, kAttackFamilyCloseRange, kAttackSolvePlaceAndRetreat,
     kAttackScorePlaced, kAttackQueueFuse5, true, false, 40.0f},
    {"CAIPlanAttackCheapDynamiteClusterGrenade", kWeaponClusterGrenade, 0x549, kAttackFamilyCloseRange,
     kAttackSolvePlaceAndRetreat, kAttackScorePlaced, kAttackQueueFuse5, true, false, 40.0f},
    {"CAIPlanAttackCheapDynamiteBananaBomb", kWeaponBananaBomb, 0x549, kAttackFamilyCloseRange,
     kAttackSolvePlaceAndRetreat, kAttackScorePlaced, kAttackQueueFuse5, true, false, 40.0f},
    {"CAIPlanAttackSheep", kWeaponSheep, 0xC41, kAttackFamilyAnimal, kAttackSolveJumpingWalk, kAttackScoreAnimal,
     kAttackQueuePlain, true, false, 0.0f},
    {"CAIPlanAttackSuperSheep", kWeaponSuperSheep, 0x441, kAttackFamilyAnimal, kAttackSolveSuperSheepLaunch,
     kAttackScoreAnimal, kAttackQueueSuperSheep, true, false, 0.0f},
    {"CAIPlanAttackOldWoman", kWeaponOldWoman, 0x541, kAttackFamilyAnimal, kAttackSolveWalk, kAttackScoreAnimal,
     kAttackQueuePlain, true, false, 5.0f},
    {"CAIPlanAttackScouser", kWeaponScouser, 0x541, kAttackFamilyAnimal, kAttackSolveWalk, kAttackScoreAnimal,
     kAttackQueuePlain, true, false, 5.0f},
    {"CAIPlanAttackStarburst", kWeaponStarburst, 0x1047, kAttackFamilyAnimal, kAttackSolveLineOfSight,
     kAttackScoreSelfAndAnimal, kAttackQueuePlain, true, false, 0.0f},
    {"CAIPlanAttackFlood", kWeaponFlood, 0x40, kAttackFamilySpecial, kAttackSolveAlways, kAttackScoreFlood,
     kAttackQueuePlain, true, false, 0.0f},
};

// Charged once for every IsPossible call, before the solve is chosen, so a failed solve costs as
// much as a successful one.
constexpr float kAttackSolveCost = 100.0f;

} // namespace

// Hands out the static table itself. The caller must not free it, and the pointers to its rows
// stay valid for the whole run.
const AIAttackWeaponRow* AIGetAttackWeapons(int32_t* count)
{
    *count = int32_t(sizeof(kAttackWeaponRows) / sizeof(kAttackWeaponRows[0]));
    return kAttackWeaponRows;
}

// The first matching row wins. Grenade, cluster grenade and banana bomb each have two rows, and
// their projectile rows stand earlier, so a lookup by weapon returns those and not the cheap
// dynamite ones. Moving rows about would change this answer.
const AIAttackWeaponRow* AIFindAttackWeapon(int32_t weapon)
{
    for (const AIAttackWeaponRow& row : kAttackWeaponRows)
        if (row.weapon == weapon)
            return &row;
    return nullptr;
}

// Starts as a copy of the family plan, then overwrites the weapon and flags from the row. The row
// is kept by pointer, not copied, so it must outlive the plan and its clones; rows of the static
// table do.
CAIPlanAttackWeapon::CAIPlanAttackWeapon(const CAIPlanAttack& family, const AIAttackWeaponRow& row)
    : CAIPlanAttack(family), m_Row(&row)
{
    weapon = row.weapon;
    flags = row.flags;
}

// The gas canister has a fixed radius here and its payload record is not consulted. Other weapons
// read theirs from the payload record, and a weapon without such a record gets 0.
float CAIPlanAttackWeapon::GetDamageRadius() const
{
    if (weapon == kWeaponGasCanister)
        return 70.0f;
    ZefPtr<XDataResource> holder;
    const auto* payload = AIAttackWeaponRecord<PayloadWeaponPropertiesContainer>(weapon, &holder);
    return payload != nullptr ? payload->m_GribDamageRadius : 0.0f;
}

// Adds to whatever score the plan already holds instead of starting from zero, so calling it twice
// on one plan counts the terms twice. Each score kind has its own branch with an early return;
// projectiles, animals and the starburst run through to the end.
void CAIPlanAttackWeapon::Evaluate()
{
    const AIParametersContainer& p = AIThinkingParams();
    ZefPtr<XDataResource> holder;
    if (m_Row->score == kAttackScoreGun) {
        const auto* gun = AIAttackWeaponRecord<GunWeaponPropertiesContainer>(weapon, &holder);
        // The bullet count is capped at a million before it becomes a float, which keeps a wild
        // data value from swamping the score. Without a gun record the count, damage and radii are
        // all 0.
        const float bullets = gun != nullptr ? float(std::min<uint32_t>(gun->m_NumberOfBullets, 1000000u)) : 0.0f;
        const bool multiple = gun != nullptr && gun->m_bCanMoveBetweenShots;
        float magnitude = gun != nullptr ? gun->m_GribDamageMagnitude : 0.0f;
        // A gun that fires all its bullets in one go is scored for their summed damage: 2 bullets
        // of 25 count as 50. A gun that allows moving between shots is scored for one bullet, 25,
        // and is weighted for multiple use further down.
        if (!multiple)
            magnitude *= bullets;
        score += MoveTerm();
        score += ExplosionScore(gun != nullptr ? gun->m_GribDamageRadius : 0.0f, 0.0f, AIAttackDamage(magnitude));
        // The land term takes the radius times all bullets for both kinds of gun, unlike the
        // damage above.
        score += PunchThroughLand(gun != nullptr ? gun->m_LandDamageRadius * bullets : 0.0f);
        if (multiple) {
            score *= p.m_WeightingMultipleUse;
            if (isBestMiss)
                score *= p.m_WeightingBestMissShotMultipleUse;
        }
        ApplyPreferences();
        // The weapon preference and move score multiply the whole sum, so they must come after
        // every added term; a term added later would escape them.
        score *= p.m_PrefWeaponDirect * moveScore;
        return;
    }
    if (m_Row->score == kAttackScoreFlood) {
        // Every Grib target standing below the risen water drowns.
        const float level = AIGetPathGraph()->GetWaterLevel() + ZNDataFiniteFloatOr("Flood.Delta", 0.0f);
        score += MoveTerm();
        const std::vector<AITargetEntry>& targets = AIGetTargets().targets;
        // Entries without a Grib are passed over, and the height test is strict, so a target
        // exactly at the risen level does not count. The loop index is also the target index that
        // TargetScore expects.
        for (size_t i = 0; i < targets.size(); ++i)
            if (targets[i].grib != -1 && targets[i].position.y < level)
                score += TargetScore(int32_t(i), 0.0f, 1000.0f);
        ApplyPreferences();
        return;
    }
    if (m_Row->score == kAttackScoreMelee) {
        const auto* melee = AIAttackWeaponRecord<MeleeWeaponPropertiesContainer>(weapon, &holder);
        // The bonus for moving is larger while the Grib has not yet moved this turn. A close-range
        // attack gets it directly instead of through MoveTerm, and is not multiplied by moveScore.
        score += (AIGetThinkState().hasMoved ? 0.0f : p.m_AddScoreMoveIfNotMoved) + p.m_AddScoreMove;
        score += TargetScore(targetIndex, p.m_WeightingExplosiveNearbyThreat,
                             AIAttackDamage(melee != nullptr ? melee->m_GribDamageMagnitude : 0.0f));
        ApplyPreferences();
        score *= p.m_PrefWeaponMelee;
        // A best miss in melee keeps a twentieth of its score, so 200 falls to 10 and nearly any
        // real hit outranks it.
        if (isBestMiss)
            score *= 0.05f;
        return;
    }
    if (m_Row->score == kAttackScoreStrike || m_Row->score == kAttackScoreDonkey) {
        score += StrikeScore();
        ApplyPreferences();
        score *= p.m_PrefWeaponStrike * moveScore;
        if (m_Row->score == kAttackScoreDonkey) {
            // The concrete donkey is kept for a kill: its preferences count twice.
            score *= p.m_WeightingKillTarget;
            ApplyPreferences();
        }
        return;
    }
    const auto* payload = AIAttackWeaponRecord<PayloadWeaponPropertiesContainer>(weapon, &holder);
    const float damage = AIAttackDamage(payload != nullptr ? payload->m_GribDamageMagnitude : 0.0f);
    if (m_Row->score == kAttackScoreSelfAndAnimal) {
        // The starburst carries its Grib along: the Grib's own entry counts against it.
        const AITargetState& targets = AIGetTargets();
        // The index is checked at both ends because the thinking Grib may have no entry in the
        // list. The damage passed is the Grib's own full energy, so the launch is scored as
        // costing all of it.
        if (targets.thinkingGribTarget >= 0 && size_t(targets.thinkingGribTarget) < targets.targets.size())
            score += TargetScore(targets.thinkingGribTarget, 1.0f,
                                 float(targets.targets[size_t(targets.thinkingGribTarget)].energy));
    }
    // Placed charges share the melee preference, move bonus and best-miss cut, but are scored as
    // an explosion around the target, so neighbours within the damage radius count too.
    if (m_Row->score == kAttackScorePlaced) {
        score += (AIGetThinkState().hasMoved ? 0.0f : p.m_AddScoreMoveIfNotMoved) + p.m_AddScoreMove;
        score += ExplosionScore(GetDamageRadius(), p.m_WeightingExplosiveNearbyThreat, damage);
        ApplyPreferences();
        score *= p.m_PrefWeaponMelee;
        if (isBestMiss)
            score *= 0.05f;
        return;
    }
    score += MoveTerm();
    score += ExplosionScore(GetDamageRadius(), p.m_WeightingExplosiveNearbyThreat, damage);
    score += PunchThroughLand(payload != nullptr ? payload->m_LandDamageRadius : 0.0f);
    ApplyPreferences();
    score *= (m_Row->score == kAttackScoreAnimal ? p.m_PrefWeaponAnimal : p.m_PrefWeaponProjectile) * moveScore;
}

// Runs the row's solve and stores its result in the plan. The walking, jumping and super sheep
// solves return their own answer at once; for the rest ConsiderBestMiss has the last word, so a
// failed solve need not mean a false return.
bool CAIPlanAttackWeapon::IsPossible()
{
    AIThinkingGribRecord& thinking = AIGetThinkingGrib();
    // Only a plan that already has a move path publishes its planned position. The thinking record
    // is shared, and CAIPlanMemory::ImproveAccuracy measures earlier shots against this same
    // field.
    if (movePath)
        thinking.plannedPosition = plannedPosition;
    AIChargeCost(kAttackSolveCost);
    bool solved = false;
    // The solves whose velocity and flight-time step the plan takes from the shot context.
    bool fromContext = false;
    switch (m_Row->solve) {
    case kAttackSolveSpeedRange:
        // PrepareShot must succeed before the solver runs; the short circuit skips the solver when
        // it does not. The same order holds for the other projectile solves.
        solved = PrepareShot(weapon, plannedPosition, true) && SolveBySpeedRange(targetPoint, 0.0f, 1.0f);
        fromContext = true;
        break;
    case kAttackSolveRaiseFlightTime:
        // The raise is written into the plan's own targetPoint and not into a copy, so whatever
        // reads the point after the solve sees the raised one.
        targetPoint.y += AIThinkingParams().m_ClusterDistanceAboveTarget;
        solved = PrepareShot(weapon, plannedPosition, true) && SolveByFlightTime(targetPoint);
        fromContext = true;
        break;
    case kAttackSolveFlightTime:
        solved = PrepareShot(weapon, plannedPosition, true) && SolveByFlightTime(targetPoint);
        fromContext = true;
        break;
    case kAttackSolveBounceToRest:
        solved = PrepareShot(weapon, plannedPosition, true) && BounceToRest(targetPoint);
        fromContext = true;
        break;
    case kAttackSolveApproach:
        solved = Approach(m_Row->range);
        break;
    case kAttackSolvePlaceAndRetreat:
        solved = PlaceAndRetreat(m_Row->range);
        break;
    case kAttackSolveStrikeSearch:
        solved = StrikeSearch();
        break;
    case kAttackSolveAlways:
        solved = true;
        break;
    case kAttackSolveWalk:
        // A walking animal answers for itself: no best miss.
        return WalkingAnimal();
    case kAttackSolveJumpingWalk:
        return JumpingWalk();
    case kAttackSolveSuperSheepLaunch:
        // A target too near to fly to is no miss either: the launch answers for itself.
        return SuperSheepLaunch();
    // The line-of-sight solve, used by the guns and the starburst, lands here. A clear line can
    // still leave a zero velocity, which gives no direction to aim in, so the vector from the
    // planned position to the target entry is put in its place.
    default: {
        solved = HasLineOfSight(weapon, plannedPosition, targetPoint);
        fromContext = true;
        AIShotContext& shot = GetAIShotContext();
        if (solved && shot.ResultVelocity.LengthSquared() == 0.0f) {
            // Starts at targetPoint so that there is a usable position whose value does not depend
            // on the lookup, the result of which is ignored.
            XVector3 position = targetPoint;
            int32_t grib = -1, energy = 0;
            (void)AITargetEntryFacts(targetIndex, &grib, &position, &energy);
            shot.ResultVelocity = position - plannedPosition;
            AIPlanLog("Grib stuck in landscape (probably) giving aim vector zero.  Correcting.");
        }
        break;
    }
    }
    // Copied only after a successful solve, since the context is shared and the next plan's solve
    // overwrites it. The close-range, strike and flood solves do not set fromContext, so stale
    // context values cannot replace what they stored.
    if (solved && fromContext) {
        launchVelocity = GetAIShotContext().ResultVelocity;
        flightTimeStep = GetAIShotContext().FlightTimeStep;
    }
    return ConsiderBestMiss(solved);
}

// Queues the steps of a plan that IsPossible has already solved. Projectile shots carry the
// projectile aiming error and a power-up time derived from the launch velocity; plain, fused and
// super sheep shots carry no error.
void CAIPlanAttackWeapon::QueueActions()
{
    const AIParametersContainer& p = AIThinkingParams();
    if (m_Row->queue == kAttackQueueProjectile) {
        QueueShot(p.m_ShotErrorProjectile, PowerUpTime(launchVelocity));
        return;
    }
    if (m_Row->queue == kAttackQueueStrike || m_Row->queue == kAttackQueueSuperStrike) {
        QueueStrike();
        if (m_Row->queue == kAttackQueueSuperStrike)
            QueueWaitForSuperAirstrikeReady();
        return;
    }
    if (m_Row->queue == kAttackQueueSuperSheep) {
        QueueShot(0.0f, 1);
        QueueSuperSheepRun();
        return;
    }
    if (m_Row->queue == kAttackQueuePlain || m_Row->queue == kAttackQueueFuse5) {
        // The place-and-retreat solve does not set the flight-time step, so the fused rows get
        // theirs here. It has to be assigned before QueueShot so that the plan already holds 5
        // when the shot is queued.
        if (m_Row->queue == kAttackQueueFuse5)
            flightTimeStep = 5.0f;
        QueueShot(0.0f, 1);
        return;
    }
    ZefPtr<XDataResource> holder;
    const auto* gun = AIAttackWeaponRecord<GunWeaponPropertiesContainer>(weapon, &holder);
    const bool multiple = gun != nullptr && gun->m_bCanMoveBetweenShots;
    const AIThinkState& think = AIGetThinkState();
    // A shot is the last one only if this weapon is already locked and one shot remains. The
    // opening shot of a fresh gun, with no lock yet, is therefore not the last, and neither is a
    // locked gun with 2 shots left.
    const bool lastShot = think.lockWeapon == weapon && think.shotsLeft == 1;
    if (multiple) {
        AIPlanLog("     This is a multiple use weapon");
        if (!lastShot) {
            // Dropped before the shot is queued: a retreat belongs to the end of the turn, and
            // more shots are to follow.
            retreatPath.reset();
            AIPlanLog("     Removing retreat path as this move should not end turn");
        }
    }
    QueueShot(p.m_ShotErrorDirectNonStrafe, 1);
    // After a shot that is not the last, the weapon is locked so that the next round of thinking
    // keeps to it. The rethink is left out when weapons do not end the turn, but the lock is set
    // either way.
    if (multiple && !lastShot) {
        if (!WeaponsDontEndTurn())
            QueueRethink();
        LockWeapon(weapon);
    }
}

namespace {

// Returns a zero vector for zero, infinite or NaN lengths instead of dividing by them. Callers
// test for that zero when they need a real direction.
XVector3 AttackNormalised(const XVector3& v)
{
    const float length = std::sqrt(v.LengthSquared());
    return length > 0.0f && std::isfinite(length) ? v * (1.0f / length) : XVector3{0, 0, 0};
}

// The direction to the target with its y raised by 1 after normalising: the melee swing.
XVector3 AttackSwing(const XVector3& from, const XVector3& to)
{
    // The result is not normalised again. A target level with the Grib along x gives (1, 1, 0), a
    // swing 45 degrees upwards, and two equal positions give (0, 1, 0), straight up.
    XVector3 v = AttackNormalised(to - from);
    v.y += 1.0f;
    return v;
}

bool AttackGribCanMove()
{
    return AIGetThinkingGrib().canWalk && !AIGetThinkState().cannotMove;
}

// The target Grib's blockage is lifted for the searches towards it and laid again after.
struct AttackTargetBlockageLift
{
    // Tied to scope so that each early return in Approach lays the blockage again. The graph is
    // borrowed, and a null graph makes both ends do nothing.
    AttackTargetBlockageLift(AISceneGraphService* graph, int32_t grib) : graph(graph), grib(grib)
    {
        if (graph != nullptr)
            graph->LiftActiveGribBlockage(grib);
    }
    ~AttackTargetBlockageLift()
    {
        if (graph != nullptr)
            graph->ApplyActiveGribBlockage(grib);
    }
    AISceneGraphService* graph;
    int32_t grib;
};

} // namespace

// Finds a place to stand at the weapon's reach from the target Grib and sets launchVelocity to the
// swing from there. On success targetPoint becomes the Grib's own position and, if walking is
// needed, movePath holds the way.
bool CAIPlanAttackWeapon::Approach(float range)
{
    int32_t grib = -1, energy = 0;
    XVector3 target = targetPoint;
    if (!AITargetEntryFacts(targetIndex, &grib, &target, &energy))
        return false;
    // The offset of targetPoint from the Grib picks the side to come from. With no offset, the
    // side the attacker already stands on is used.
    XVector3 side = targetPoint - target;
    if (side.LengthSquared() == 0.0f)
        side = plannedPosition - targetPoint;
    side = AttackNormalised(side);
    // Five units beyond the reach, but at least 30: a range of 40 gives 45, while the fire punch's
    // 10 gives 30 and not 15.
    const float approach = std::max(30.0f, range + 5.0f);
    const float distance = std::sqrt((plannedPosition - target).LengthSquared());
    // Already in reach, within 5 units either way and both ends excluded: for a range of 40 that
    // is between 35 and 45. No path is searched and movePath is left as it was.
    if (distance > range - 5.0f && distance < range + 5.0f) {
        launchVelocity = AttackSwing(plannedPosition, target);
        targetPoint = target;
        return true;
    }
    AISceneGraphService* graph = AIGetSceneGraph();
    if (!AttackGribCanMove() || graph == nullptr)
        return false;
    AttackTargetBlockageLift lift(graph, grib);
    const float limit = AIThinkingParams().m_ForbidMoveIfWouldLeaveTimeLessThan;
    auto path = std::make_shared<AIPathAction>();
    const XVector3 wanted = target + side * approach;
    const XVector3 node = graph->NearestNodePosition(wanted);
    // A node more than 20 units above or below the target is no use for a close attack. With the
    // target at height 100, a node at 121 skips the full search and goes to the partial one.
    const bool goodHeight = std::fabs(node.y - target.y) <= 20.0f;
    XVector3 stand = wanted;
    bool found = goodHeight && AIFindPath(path.get(), plannedPosition, node, limit, 200);
    if (!found) {
        found = AIFindPartialPath(path.get(), plannedPosition, target, 200, approach) &&
                std::fabs(path->GetLastPoint().y - target.y) <= 20.0f;
        if (!found)
            return false;
        // The wanted spot had no node at a fitting height, so the stand is moved to the reach
        // along the line from the target to where the partial path ends.
        if (!goodHeight)
            stand = target + AttackNormalised(path->GetLastPoint() - target) * range;
    }
    AIPathAction test;
    const XVector3 last = path->GetLastPoint();
    // The path may end short of the stand, so a small search checks that the two connect. Finding
    // that both are the same place also counts. LastResult is global and belongs to the latest
    // search, so no other search may come between. The test path is discarded; the Grib stops at
    // the end of the first path, and the swing is taken from there.
    if (AIFindPath(&test, last, stand, 0.0f, 30) || GetPathSearchGlobals().LastResult == kPathStartAndGoalAreSame) {
        launchVelocity = AttackSwing(last, target);
        targetPoint = target;
        movePath = path;
        return true;
    }
    return false;
}

// Uses Approach to reach the target, turns its swing into a gentle throw, then looks for a way
// out. It needs a move path with at least one move and a retreat; without either the attack is
// refused.
bool CAIPlanAttackWeapon::PlaceAndRetreat(float range)
{
    if (!Approach(range))
        return false;
    ZefPtr<XDataResource> holder;
    const auto* payload = AIAttackWeaponRecord<PayloadWeaponPropertiesContainer>(weapon, &holder);
    const float base = payload != nullptr ? payload->m_BasePower : 0.0f;
    // A weapon without base power is thrown at a twentieth of its maximum: a maximum of 1000 gives
    // 50. Without a payload record the speed is 0.
    const float speed = base != 0.0f ? base : (payload != nullptr ? 0.05f * payload->m_MaxPower : 0.0f);
    launchVelocity = AttackNormalised(launchVelocity) * speed;
    AISceneGraphService* graph = AIGetSceneGraph();
    if (!AttackGribCanMove() || graph == nullptr || !movePath || movePath->GetMoveCount() < 1)
        return false;
    int32_t grib = -1, energy = 0;
    XVector3 target;
    if (!AITargetEntryFacts(targetIndex, &grib, &target, &energy))
        return false;
    // Points from the target back towards where the Grib arrived, so the retreat leads away from
    // the target. If both places coincide the x axis stands in, since a zero direction would put
    // every candidate on the target.
    XVector3 dir = AttackNormalised(movePath->GetLastPoint() - target);
    if (dir.LengthSquared() == 0.0f)
        dir = {1, 0, 0};
    // The retreat search starts 20 units beyond the reach, 60 from the target for a range of 40.
    const XVector3 drop = target + dir * (range + 20.0f);
    // Tries straight back first, then 18 and 36 degrees to either side, and takes the first
    // direction with a path.
    for (float angle : {0.0f, 0.31415927f, 0.62831855f}) {
        for (float sign : {-1.0f, 1.0f}) {
            float sine = 0.0f, cosine = 1.0f;
            ZefDetSinCos(sign * angle, sine, cosine);
            // Turns the direction about the vertical axis and stretches it to 160 units. For (1,
            // 0, 0) turned by 18 degrees this gives about (152, 0, 49).
            const XVector3 away = {(dir.x * cosine - dir.z * sine) * 160.0f, dir.y * 160.0f,
                                   (dir.x * sine + dir.z * cosine) * 160.0f};
            const XVector3 candidate = graph->NearestNodePosition(target + away);
            auto retreat = std::make_shared<AIPathAction>();
            if (AIFindPath(retreat.get(), drop, candidate, 0.0f, 50)) {
                // The search began at the drop point and not where the Grib stands, so a walk to
                // that point has to go in front.
                retreat->InsertMoveAtFront(drop, kMoveWalkKeepTrying);
                retreatPath = retreat;
                return true;
            }
        }
    }
    return false;
}

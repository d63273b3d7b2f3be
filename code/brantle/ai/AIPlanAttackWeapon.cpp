#include "code/brantle/ai/AIPlanAttackWeapon.h"

#include "code/brantle/ai/AIActionQueue.h"
#include "code/brantle/ai/AIPlanLog.h"
#include "code/brantle/ai/AIShotContext.h"
#include "code/brantle/ai/AITargetList.h"
#include "code/brantle/ai/AIThinkMachine.h"
#include "code/brantle/ai/AIThinkingGrib.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/match/AIParametersContainer.h"
#include "code/brantle/data/weapons/GunWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "code/brantle/weapons/WeaponProperties.h"

#include <algorithm>

namespace {

// Projectile members spawn in this order within their family; the homing missile waits for an
// aerial-weapons switch the rules do not have yet, and the bouncing weapons for a rest solve.
const AIAttackWeaponRow kAttackWeaponRows[] = {
    {"CAIPlanAttackBazooka", kWeaponBazooka, 0x147, kAttackFamilyProjectile, kAttackSolveSpeedRange,
     kAttackScoreProjectile, kAttackQueueProjectile, true},
    {"CAIPlanAttackGrenade", kWeaponGrenade, 0x14F, kAttackFamilyProjectile, kAttackSolveFlightTime,
     kAttackScoreProjectile, kAttackQueueProjectile, true},
    {"CAIPlanAttackBananaBomb", kWeaponBananaBomb, 0x14F, kAttackFamilyProjectile, kAttackSolveRaiseFlightTime,
     kAttackScoreProjectile, kAttackQueueProjectile, true},
    {"CAIPlanAttackPoisonArrow", kWeaponPoisonArrow, 0x147, kAttackFamilyProjectile, kAttackSolveSpeedRange,
     kAttackScoreProjectile, kAttackQueueProjectile, true},
    {"CAIPlanAttackClusterGrenade", kWeaponClusterGrenade, 0x14F, kAttackFamilyProjectile, kAttackSolveFlightTime,
     kAttackScoreProjectile, kAttackQueueProjectile, true},
    {"CAIPlanAttackShotgun", kWeaponShotgun, 0x1147, kAttackFamilyDirect, kAttackSolveLineOfSight, kAttackScoreGun,
     kAttackQueueDirect, false},
    {"CAIPlanAttackSniperRifle", kWeaponSniperRifle, 0x1147, kAttackFamilyDirect, kAttackSolveLineOfSight,
     kAttackScoreGun, kAttackQueueDirect, false},
};

constexpr float kAttackSolveCost = 100.0f;

template <class T> const T* AttackWeaponRecord(int32_t weapon, ZefPtr<XDataResource>* holder)
{
    const char* name = weapon >= 0 ? ZnWeaponName(uint32_t(weapon)) : nullptr;
    if (name == nullptr || !BindWeaponProperties(name, holder))
        return nullptr;
    return GetWeaponProperties<T>(*holder);
}

// A damage from data, 1 when it is 0, doubled when the match doubles damage.
float AttackDamage(float magnitude)
{
    const float damage = magnitude == 0.0f ? 1.0f : magnitude;
    return ZNDataIntOr("DoubleDamage", 0) == 1 ? damage * 2.0f : damage;
}

} // namespace

const AIAttackWeaponRow* AIGetAttackWeapons(int32_t* count)
{
    *count = int32_t(sizeof(kAttackWeaponRows) / sizeof(kAttackWeaponRows[0]));
    return kAttackWeaponRows;
}

const AIAttackWeaponRow* AIFindAttackWeapon(int32_t weapon)
{
    for (const AIAttackWeaponRow& row : kAttackWeaponRows)
        if (row.weapon == weapon)
            return &row;
    return nullptr;
}

CAIPlanAttackWeapon::CAIPlanAttackWeapon(const CAIPlanAttack& family, const AIAttackWeaponRow& row)
    : CAIPlanAttack(family), m_Row(&row)
{
    weapon = row.weapon;
    flags = row.flags;
}

float CAIPlanAttackWeapon::GetDamageRadius() const
{
    if (weapon == kWeaponGasCanister)
        return 70.0f;
    ZefPtr<XDataResource> holder;
    const auto* payload = AttackWeaponRecord<PayloadWeaponPropertiesContainer>(weapon, &holder);
    return payload != nullptr ? payload->m_GribDamageRadius : 0.0f;
}

void CAIPlanAttackWeapon::Evaluate()
{
    const AIParametersContainer& p = AIThinkingParams();
    ZefPtr<XDataResource> holder;
    if (m_Row->score == kAttackScoreGun) {
        const auto* gun = AttackWeaponRecord<GunWeaponPropertiesContainer>(weapon, &holder);
        const float bullets = gun != nullptr ? float(std::min<uint32_t>(gun->m_NumberOfBullets, 1000000u)) : 0.0f;
        const bool multiple = gun != nullptr && gun->m_bCanMoveBetweenShots;
        float magnitude = gun != nullptr ? gun->m_GribDamageMagnitude : 0.0f;
        if (!multiple)
            magnitude *= bullets;
        score += MoveTerm();
        score += ExplosionScore(gun != nullptr ? gun->m_GribDamageRadius : 0.0f, 0.0f, AttackDamage(magnitude));
        score += PunchThroughLand(gun != nullptr ? gun->m_LandDamageRadius * bullets : 0.0f);
        if (multiple) {
            score *= p.m_WeightingMultipleUse;
            if (isBestMiss)
                score *= p.m_WeightingBestMissShotMultipleUse;
        }
        ApplyPreferences();
        score *= p.m_PrefWeaponDirect * moveScore;
        return;
    }
    const auto* payload = AttackWeaponRecord<PayloadWeaponPropertiesContainer>(weapon, &holder);
    score += MoveTerm();
    score += ExplosionScore(GetDamageRadius(), p.m_WeightingExplosiveNearbyThreat,
                            AttackDamage(payload != nullptr ? payload->m_GribDamageMagnitude : 0.0f));
    score += PunchThroughLand(payload != nullptr ? payload->m_LandDamageRadius : 0.0f);
    ApplyPreferences();
    score *= p.m_PrefWeaponProjectile * moveScore;
}

bool CAIPlanAttackWeapon::IsPossible()
{
    AIThinkingGribRecord& thinking = AIGetThinkingGrib();
    if (movePath)
        thinking.plannedPosition = plannedPosition;
    AIChargeCost(kAttackSolveCost);
    bool solved = false;
    switch (m_Row->solve) {
    case kAttackSolveSpeedRange:
        solved = PrepareShot(weapon, plannedPosition, true) && SolveBySpeedRange(targetPoint, 0.0f, 1.0f);
        break;
    case kAttackSolveRaiseFlightTime:
        targetPoint.y += AIThinkingParams().m_ClusterDistanceAboveTarget;
        solved = PrepareShot(weapon, plannedPosition, true) && SolveByFlightTime(targetPoint);
        break;
    case kAttackSolveFlightTime:
        solved = PrepareShot(weapon, plannedPosition, true) && SolveByFlightTime(targetPoint);
        break;
    default: {
        solved = HasLineOfSight(weapon, plannedPosition, targetPoint);
        AIShotContext& shot = GetAIShotContext();
        if (solved && shot.ResultVelocity.LengthSquared() == 0.0f) {
            XVector3 position = targetPoint;
            int32_t grib = -1, energy = 0;
            (void)AITargetEntryFacts(targetIndex, &grib, &position, &energy);
            shot.ResultVelocity = position - plannedPosition;
            AIPlanLog("Grib stuck in landscape (probably) giving aim vector zero.  Correcting.");
        }
        break;
    }
    }
    if (solved) {
        launchVelocity = GetAIShotContext().ResultVelocity;
        flightTimeStep = GetAIShotContext().FlightTimeStep;
    }
    return ConsiderBestMiss(solved);
}

void CAIPlanAttackWeapon::QueueActions()
{
    const AIParametersContainer& p = AIThinkingParams();
    if (m_Row->queue == kAttackQueueProjectile) {
        QueueShot(p.m_ShotErrorProjectile, PowerUpTime(launchVelocity));
        return;
    }
    ZefPtr<XDataResource> holder;
    const auto* gun = AttackWeaponRecord<GunWeaponPropertiesContainer>(weapon, &holder);
    const bool multiple = gun != nullptr && gun->m_bCanMoveBetweenShots;
    const AIThinkState& think = AIGetThinkState();
    const bool lastShot = think.lockWeapon == weapon && think.shotsLeft == 1;
    if (multiple) {
        AIPlanLog("     This is a multiple use weapon");
        if (!lastShot) {
            retreatPath.reset();
            AIPlanLog("     Removing retreat path as this move should not end turn");
        }
    }
    QueueShot(p.m_ShotErrorDirectNonStrafe, 1);
    if (multiple && !lastShot) {
        if (!WeaponsDontEndTurn())
            QueueRethink();
        LockWeapon(weapon);
    }
}

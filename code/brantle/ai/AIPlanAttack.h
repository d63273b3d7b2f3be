#pragma once
// The attack plans: candidate shots the think machine grows as a tree. The first generation holds
// no weapon; its Refine spawns weapon families (projectile, direct, strike, close range, animal,
// special), and each family's Refine spawns one plan per usable weapon (AIPlanAttackWeapon.h). A
// weapon plan scores the damage and knocks it would deal to the target list, proves itself by
// solving the shot, may leave a best-miss copy aimed where the shot would land, and when chosen
// queues the aim, the fire and the pauses. Main thread only; plans live within one think.
#include "code/brantle/ai/AIPathAction.h"
#include "code/brantle/ai/AIPlan.h"

#include <cstdint>
#include <memory>

// One bit per queued step of QueueShot.
enum AIAttackFlag : int32_t
{
    kAttackLaunchVelocity = 0x0001,
    kAttackOrientToLaunch = 0x0002,
    kAttackAimAngle = 0x0004,
    kAttackFuse = 0x0008,
    kAttackWeaponTarget = 0x0010,
    kAttackStrikeDirection = 0x0020,
    kAttackMovePath = 0x0040,
    kAttackFireFirst = 0x0080,
    kAttackRetreatPath = 0x0100,
    kAttackStrafe = 0x0200,
    kAttackOrientToTarget = 0x0400,
    kAttackDetonateGoingAway = 0x0800,
    kAttackHeadCamera = 0x1000,
    kAttackMeleeApproach = 0x2000,
};

class CAIPlanAttack : public CAIPlan
{
public:
    CAIPlanAttack() = default;
    // A copy takes every member (sharing the paths) and is unscored.
    CAIPlanAttack(const CAIPlanAttack& other);
    CAIPlanAttack& operator=(const CAIPlanAttack&) = delete;

    bool IsAttackPlan() const override { return true; }
    bool Refine() override;
    void Evaluate() override;
    using CAIPlan::Describe;
    void Describe(std::string* text) const override;
    const char* GetClassName() const override { return "CAIPlanAttack"; }
    bool GetAttackFacts(AIAttackFacts* facts) const override;
    virtual bool PermitsBestMiss() const { return true; }
    virtual float GetDamageRadius() const { return 0.0f; }

    // The shared scoring terms.
    float MoveTerm() const;
    float TargetTerm() const;
    float ExplosionScore(float radius, float knockWeight, float damage) const;
    float TargetScore(int32_t entry, float knockWeight, float damage) const;
    float PunchThroughLand(float landDamage) const;
    void ApplyPreferences();
    // The end of every weapon IsPossible: spawns a best-miss copy when the shot could not be made.
    bool ConsiderBestMiss(bool solved);
    // Queues the shot: move, aim, fire, retreat, as the flags say.
    void QueueShot(float shotError, int32_t power);

    int32_t targetIndex = -1;
    int32_t weapon = 66;
    XVector3 targetPoint = {0, 0, 0};
    XVector3 launchVelocity = {0, 0, 0};
    XVector3 strikeDirection = {0, 0, 0};
    float flightTimeStep = 1.0f;
    bool isBestMiss = false;
    uint8_t moveTries = 0;
    int32_t flags = 0;
    std::shared_ptr<AIPathAction> movePath;
    std::shared_ptr<AIPathAction> retreatPath;
    XVector3 plannedPosition = {0, 0, 0};
    float moveScore = 1.0f;
};

// The Grib shoots from somewhere else: it searches the move-node grid for a firing and a retreat
// cell, then spawns the families from the firing cell.
class CAIPlanAttackWithMoveAndRetreat : public CAIPlanAttack
{
public:
    CAIPlanAttackWithMoveAndRetreat() = default;
    explicit CAIPlanAttackWithMoveAndRetreat(const CAIPlanAttack& other) : CAIPlanAttack(other) {}
    bool Refine() override;
    void Evaluate() override;
    bool IsPossible() override;
    CAIPlan* Clone() const override { return new CAIPlanAttackWithMoveAndRetreat(*this); }
    const char* GetClassName() const override { return "CAIPlanAttackWithMoveAndRetreat"; }
};

class CAIPlanAttackWithMoveAndRetreatNonTargetted : public CAIPlanAttack
{
public:
    explicit CAIPlanAttackWithMoveAndRetreatNonTargetted(const CAIPlanAttack& other) : CAIPlanAttack(other) {}
    bool Refine() override;
    void Evaluate() override;
    bool IsPossible() override;
    CAIPlan* Clone() const override { return new CAIPlanAttackWithMoveAndRetreat(*this); }
    const char* GetClassName() const override { return "CAIPlanAttackWithMoveAndRetreatNonTargetted"; }
};

// The families: their Refine spawns the weapon plans that CanUseWeapon allows.
enum AIAttackFamily : int32_t
{
    kAttackFamilyProjectile = 0,
    kAttackFamilyDirect = 1,
    kAttackFamilyStrike = 2,
    kAttackFamilyCloseRange = 3,
    kAttackFamilyAnimal = 4,
    kAttackFamilySpecial = 5,
};

class CAIPlanAttackFamily : public CAIPlanAttack
{
public:
    CAIPlanAttackFamily(const CAIPlanAttack& other, int32_t family) : CAIPlanAttack(other), m_Family(family) {}
    bool Refine() override;
    void Evaluate() override;
    const char* GetClassName() const override;
    int32_t GetFamily() const { return m_Family; }

private:
    int32_t m_Family;
};

// The first generation's makers (the seed's factories).
CAIPlan* AIMakeAttackPlan(int32_t target);
CAIPlan* AIMakeAttackWithMoveAndRetreat();
// The field of the weapon in the parameters (1 for any weapon without one).
float GetWeaponPreference(int32_t weapon);

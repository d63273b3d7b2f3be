#pragma once
// The weapon attack plans: one member per usable weapon, fixing the weapon, the queued steps,
// how the shot is solved, scored and queued. Most members only pick shared variants, so they are
// rows of one table (AIGetAttackWeapons) played by one class.
#include "code/brantle/ai/AIPlanAttack.h"

enum AIAttackSolve : int32_t
{
    kAttackSolveSpeedRange = 0,
    kAttackSolveFlightTime = 1,
    kAttackSolveRaiseFlightTime = 2,
    kAttackSolveLineOfSight = 3,
    kAttackSolveApproach = 4,
    kAttackSolvePlaceAndRetreat = 5,
    kAttackSolveWalk = 6,
    kAttackSolveAlways = 7,
};

enum AIAttackScore : int32_t
{
    kAttackScoreProjectile = 0,
    kAttackScoreGun = 1,
    kAttackScoreMelee = 2,
    kAttackScorePlaced = 3,
    kAttackScoreAnimal = 4,
    kAttackScoreFlood = 5,
};

enum AIAttackQueue : int32_t
{
    kAttackQueueProjectile = 0,
    kAttackQueueDirect = 1,
    kAttackQueuePlain = 2,
    kAttackQueueFuse5 = 3,
};

struct AIAttackWeaponRow
{
    const char* className;
    int32_t weapon;
    int32_t flags;
    int32_t family;
    int32_t solve;
    int32_t score;
    int32_t queue;
    bool permitsBestMiss;
    // The reach of a close-range weapon (approach and place-and-retreat), the climb of a
    // walking animal.
    float range;
};

// The rows, in the order the families spawn them; count through the out parameter.
const AIAttackWeaponRow* AIGetAttackWeapons(int32_t* count);
// The row of a weapon (null for a weapon without one).
const AIAttackWeaponRow* AIFindAttackWeapon(int32_t weapon);

class CAIPlanAttackWeapon : public CAIPlanAttack
{
public:
    CAIPlanAttackWeapon(const CAIPlanAttack& family, const AIAttackWeaponRow& row);
    bool Refine() override { return false; }
    void Evaluate() override;
    bool IsPossible() override;
    void QueueActions() override;
    CAIPlan* Clone() const override { return new CAIPlanAttackWeapon(*this); }
    const char* GetClassName() const override { return m_Row->className; }
    bool PermitsBestMiss() const override { return m_Row->permitsBestMiss; }
    float GetDamageRadius() const override;
    const AIAttackWeaponRow& GetRow() const { return *m_Row; }

private:
    bool Approach(float range);
    bool PlaceAndRetreat(float range);
    bool Walk(float climb);
    const AIAttackWeaponRow* m_Row;
};

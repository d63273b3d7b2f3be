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
    kAttackSolveBounceToRest = 8,
    kAttackSolveStrikeSearch = 9,
    // The sheep walks by jumping: its climb and speed come from its jump data.
    kAttackSolveJumpingWalk = 10,
    kAttackSolveSuperSheepLaunch = 11,
};

enum AIAttackScore : int32_t
{
    kAttackScoreProjectile = 0,
    kAttackScoreGun = 1,
    kAttackScoreMelee = 2,
    kAttackScorePlaced = 3,
    kAttackScoreAnimal = 4,
    kAttackScoreFlood = 5,
    kAttackScoreStrike = 6,
    kAttackScoreDonkey = 7,
    kAttackScoreSelfAndAnimal = 8,
};

enum AIAttackQueue : int32_t
{
    kAttackQueueProjectile = 0,
    kAttackQueueDirect = 1,
    kAttackQueuePlain = 2,
    kAttackQueueFuse5 = 3,
    kAttackQueueStrike = 4,
    kAttackQueueSuperStrike = 5,
    kAttackQueueSuperSheep = 6,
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
    // Planned only while the Gribpot leaves the aerial weapons on.
    bool aerial;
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
    // The super sheep's solved flight (handed to the Grib as its controlled move).
    const BallisticState& GetFlight() const { return m_Flight; }

    // The special solvers (their own files: the strike search, the animals).
    bool Approach(float range);
    bool PlaceAndRetreat(float range);
    bool Walk(float climb, float speed);
    bool WalkingAnimal();
    bool JumpingWalk();
    bool SuperSheepLaunch();
    bool StrikeSearch();
    bool StrikeDropCheck();
    float StrikeScore();

private:
    void QueueStrike();
    void QueueSuperSheepRun();
    const AIAttackWeaponRow* m_Row;
    BallisticState m_Flight;
};

#pragma once
// CAIPlanMemory: what the computer players remember of past thinks for the whole game. Attack
// plans that were carried out and visibly did nothing lower the score of the same attack later;
// shots that were tried sharpen later shots from and at the same places; a Grib that skipped its
// turn is discouraged from being chosen again in games where the team picks its Grib. Each list
// decays once per think. Created with the think state, destroyed by the service's ClearAI.
#include "engine/runtime/math/XVector3.h"

#include <cstdint>
#include <memory>
#include <vector>

class CAIPlan;

struct AIMemoryRecord
{
    float effect = 1.0f;
    int32_t weapon = 66;
    int32_t grib = -1;
    int32_t targetGrib = -1;
    XVector3 targetPosition = {0, 0, 0};
    int32_t targetEnergy = 0;
    XVector3 gribPosition = {0, 0, 0};
};

class CAIPlanMemory
{
public:
    void CheckPlanResult();
    void RegressFailedMemory();
    void RegressImproveAccuracyMemory();
    void RegressSkippedTurnMemory();
    void StorePlanAttackMemory(const CAIPlan& plan);
    void CheckPlanMemory(CAIPlan* plan);
    float SkippedTurnScale() const;
    void StoreSkippedTurn();
    float ImproveAccuracy(const CAIPlan& plan, float error) const;
    float WeaponUseCount(const CAIPlan& plan) const;

    std::vector<AIMemoryRecord> m_Failed;
    std::vector<AIMemoryRecord> m_ImproveAccuracy;
    std::vector<AIMemoryRecord> m_SkippedTurn;
    std::unique_ptr<AIMemoryRecord> m_Pending;
};

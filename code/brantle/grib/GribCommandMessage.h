#pragma once
// GribCommandMessage: "AI.IssueGribCommand", a computer player's order to the active Grib (walk
// to a point, turn, aim, jump, steer a flight, fly the jetpack, fire). The Grib reports back with
// "AI.GribCommandCompleted" (a completion code) or "AI.MoveFailed".
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "code/brantle/grib/BallisticState.h"
#include "engine/kernel/tasks/TaskMessage.h"

#include <cstdint>

class GribCommandMessage : public TaskMessage
{
public:
    explicit GribCommandMessage(uint16_t id, int32_t kind = 0) : TaskMessage(id), m_Kind(kind) {}

    int32_t m_Kind;
    WeaponNameEnum m_Weapon = kWeaponUndefined;
    XVector3 m_Target = {0, 0, 0};
    int32_t m_Unused[2] = {0, 0};
    float m_AimAngle = 0.0f;
    int32_t m_TargetGrib = -1;
    float m_Factor = 0.0f;
    BallisticState m_Plan;
    uint8_t m_CheckPosition = 0;
};

// Completion codes of "AI.GribCommandCompleted".
enum GribCommandCompletion : int32_t
{
    kCommandDone = 5,
    kCommandTurned = 11,
    kCommandTargetGone = 16,
    kCommandFinished = 17,
};

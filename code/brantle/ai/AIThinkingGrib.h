#pragma once
// The Grib a computer player is thinking for, and the questions about Gribs, teams and the turn
// that every part of the planner asks. Grib slots and team indices come from data, so every query
// checks its index and answers a neutral value (no position, no energy, not an enemy) for one
// that names no record. Main thread only.
#include "engine/runtime/math/XVector3.h"

#include <cstdint>
#include <string>

class AIParametersContainer;

struct AIThinkingGribRecord
{
    int32_t thinkingGrib = -1;
    int32_t thinkingTeam = -1;
    int32_t thinkingAlliance = -1;
    // The Grib that started a Grib-select think.
    int32_t startingGrib = -1;
    bool canWalk = false;
    AIParametersContainer* aiParams = nullptr;
    // Where the Grib will stand when it acts (moved by movement plans), and where it stood when
    // the think started.
    XVector3 plannedPosition = {0, 0, 0};
    XVector3 startPosition = {0, 0, 0};
};

AIThinkingGribRecord& AIGetThinkingGrib();
// Fills the record from the Grib's data and traces it; starts Grib-select mode when the data
// value "ChooseGrib.Enabled" asks for it and no Grib-select think runs. A slot without a record
// leaves the record cleared (thinkingGrib -1).
void SetThinkingGrib(int32_t slot);
// Forgets the thinking Grib (the planner is cleared).
void ClearThinkingGrib();

// The thinking Grib's parameters: its working copy, or the class defaults when it has none.
const AIParametersContainer& AIThinkingParams();

bool AIIsGribSlot(int32_t slot);
XVector3 AIGribPosition(int32_t slot);
int32_t AIGribEnergy(int32_t slot);
std::string AIGribName(int32_t slot);
int32_t AIGribTeam(int32_t slot);
// The Grib's allied-group colour differs from the thinking Grib's.
bool IsEnemy(int32_t slot);
// Its team has not surrendered and the Grib is active.
bool IsCandidate(int32_t slot);
bool IsOnThinkingTeam(int32_t slot);
bool IsTeamAIControlled(int32_t team);
bool AICanGribWalk(int32_t slot);
// The active Grib's slot from "ActiveGribIndex" (-1 none or out of range).
int32_t AIActiveGrib();
// An active Grib whose team is computer-controlled.
bool AIIsActiveGribAIControlled();

float GribEyeLevelOffset();
bool WeaponsDontEndTurn();
// Seconds left in the turn: "TurnTimeRemaining", else "TurnTime", else 60.
float TurnTimeLeft();
// "(%f,%f,%f)"
std::string AIFormatVector(const XVector3& v, int decimals = 6);

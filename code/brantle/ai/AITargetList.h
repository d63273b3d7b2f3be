#pragma once
// The planner's picture of the world at the start of a think: the target list (every Grib worth
// attacking or protecting, valued positive for enemies and negative for friends), each target's
// exposure to secondary damage and the side a blast would push it from, the live payloads'
// positions and the team counts. Rebuilt every think; emptied by the think machine's ClearSystem.
#include "engine/runtime/math/XVector3.h"

#include <cstdint>
#include <string>
#include <vector>

struct AITargetEntry
{
    std::string name;
    int32_t grib = -1;
    float value = 0.0f;
    XVector3 position = {0, 0, 0};
    int32_t energy = 0;
    float exposure = 0.0f;
    XVector3 hitSide = {1, 0, 0};
};

struct AITargetState
{
    std::vector<AITargetEntry> targets;
    std::vector<XVector3> payloadPositions;
    std::vector<XVector3> attractors;
    int32_t thinkingGribTarget = -1;
    float averageTargetValue = 1.0f;
    int32_t enemies = 1;
    int32_t friends = 1;
    float exchangeRatio = 1.0f;
};

AITargetState& AIGetTargets();
void PopulateTargetList();
// Empties the lists (the average value stays, as a think without targets leaves it).
void ClearTargetList();
// The list's length, an entry's value (0 out of range), and an entry's Grib, position and energy
// (false out of range).
int32_t AITargetCount();
float AITargetValue(int32_t target);
bool AITargetEntryFacts(int32_t target, int32_t* grib, XVector3* position, int32_t* energy);
// The target's position plus the distance along its hit side (0: the thinking Grib's
// ProjectileSweetSpotDistance); the thinking Grib's planned position for an index out of range.
XVector3 PointBesideTarget(int32_t target, float distance);
// The detail objects of the landscape with that name (none while the landscape keeps no detail
// objects for logic; the warning is traced by the caller's wording).
std::vector<XVector3> FindDetailObjects(const std::string& name);

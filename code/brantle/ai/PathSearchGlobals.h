#pragma once
// The path state shared by the graph, the search and path following: why the last search failed,
// the graph in use, and the partial-path request of the planner. Main thread only.
#include <cstdint>

class AISceneGraphService;

enum PathResultCode : int32_t
{
    kPathStartNodeInvalid = 0,
    kPathStartNodeWater = 1,
    kPathStartNodeTooSteep = 2,
    kPathStartNodeTooUneven = 3,
    kPathStartNodeMoveableBlockage = 4,
    kPathGoalNodeInvalid = 5,
    kPathGoalNodeWater = 6,
    kPathGoalNodeTooSteep = 7,
    kPathGoalNodeTooUneven = 8,
    kPathGoalNodeMoveableBlockage = 9,
    kPathFailedToConnectUp = 10,
    kPathStartAndGoalAreSame = 11,
    kPathPartialPathDidntGetCloseEnough = 12,
};

// The planner log's text of a result code; null for any other value.
const char* PathResultCodeText(int32_t code);

struct PathSearchGlobals
{
    int32_t LastResult = kPathFailedToConnectUp;
    AISceneGraphService* Service = nullptr;
    float ProbeOffset = 0.0f;
    uint8_t LevelBuilding = 0;
    uint8_t PartialPath = 0;
    float PartialPathMaxDistance = 0.0f;
    // The Grib slot the computer player is thinking for (-1 none); the computer-player service
    // keeps it.
    int32_t ThinkingGrib = -1;
};

PathSearchGlobals& GetPathSearchGlobals();

// Height step between column probes, and the land's walkable bands.
constexpr float kPathColumnStep = 20.0f;

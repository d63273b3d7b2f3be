#pragma once
// A hand-made land for the path graph's tests: a height function over x-z plus flat slabs
// (bridges) and steep patches, answered as the land's downward sweeps would.
#include "code/brantle/ai/AISceneGraphService.h"

#include <functional>
#include <vector>

struct PathTestSlab
{
    float MinX, MaxX, MinZ, MaxZ, Top;
};

class PathTestLand final : public PathingColumnProbe
{
public:
    // Ground height at (x, z); NaN means no ground (a hole to the bottom).
    std::function<float(float, float)> Ground = [](float, float) { return 0.0f; };
    std::vector<PathTestSlab> Slabs;
    // Areas where the surface normal is steep (y 0.3).
    std::vector<PathTestSlab> Steep;
    uint32_t Sweeps = 0;

    PathingSweepHit SweepDown(const XVector3& start, const XVector3& velocity, uint32_t steps) override;
};

// A graph over one square block [0, size] x [0, size] (y from 0 to height), measured at once
// with the given water level and no jumps.
void BuildTestGraph(AISceneGraphService* graph, PathTestLand* land, float size, float height, float water,
                    const PathingJumpInputs& jumps = {});

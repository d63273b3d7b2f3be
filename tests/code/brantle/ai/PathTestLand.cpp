/*
 * Answers the graph's downward sweeps by arithmetic instead of collision geometry, and builds a
 * graph that measures its land through them.
 */
#include "tests/code/brantle/ai/PathTestLand.h"

#include <cmath>

PathingSweepHit PathTestLand::SweepDown(const XVector3& start, const XVector3& velocity, uint32_t steps)
{
    ++Sweeps;
    PathingSweepHit hit;
    // The sweep covers heights from start.y down to here, and the highest surface within wins.
    // Starting at 50, a slab at 80 is passed over and ground at 0 is found.
    const float bottom = start.y + velocity.y * float(steps);
    float best = -1e30f;
    const float ground = Ground(start.x, start.z);
    if (!std::isnan(ground) && ground <= start.y && ground >= bottom)
        best = ground;
    for (const PathTestSlab& s : Slabs)
        if (start.x >= s.MinX && start.x <= s.MaxX && start.z >= s.MinZ && start.z <= s.MaxZ && s.Top <= start.y &&
            s.Top >= bottom && s.Top > best)
            best = s.Top;
    if (best == -1e30f)
        return hit;
    hit.Hit = true;
    hit.Height = best;
    hit.NormalY = 1.0f;
    // Steep patches ignore Top: they tilt whichever surface was hit.
    for (const PathTestSlab& s : Steep)
        if (start.x >= s.MinX && start.x <= s.MaxX && start.z >= s.MinZ && start.z <= s.MaxZ)
            hit.NormalY = 0.3f;
    return hit;
}

void BuildTestGraph(AISceneGraphService* graph, PathTestLand* land, float size, float height, float water,
                    const PathingJumpInputs& jumps)
{
    static const float kSlopes[2] = {0.6f, 0.97f};
    // The probe and block must be in place before the nodes are populated, as that step measures
    // the land.
    graph->SetColumnProbe(land);
    graph->AddLandBlock({0, 0, 0}, {size, height, size});
    graph->PopulatePathingNodes(water, jumps, kSlopes, nullptr);
}

// The computer players' path graph over a 1,000 x 1,000 land with hills, a river and a bridge
// (about 8,000 cells of 9 sweeps each, against an analytic land so only the graph's own work
// is measured): a whole build, against the plain baseline of the same sweeps made with no grid;
// and a path search across it (at most 200 pops), against a plain breadth-first walk over the
// same cells' states to the same goal.
#include "code/brantle/ai/AIPathAction.h"
#include "code/brantle/ai/AISceneGraphService.h"
#include "code/brantle/ai/PathSearchGlobals.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <deque>
#include <vector>

namespace {

class BenchLand final : public PathingColumnProbe
{
public:
    static float Ground(float x, float z)
    {
        if (x > 480 && x < 520 && !(z > 600 && z < 640))
            return -50.0f;
        // A gentle rolling surface (a polynomial, so the measure stays with the graph).
        const float u = (x - 500.0f) / 500.0f, v = (z - 500.0f) / 500.0f;
        return 30.0f * (1.0f - u * u) * (1.0f - v * v);
    }
    PathingSweepHit SweepDown(const XVector3& start, const XVector3&, uint32_t) override
    {
        PathingSweepHit hit;
        const float g = Ground(start.x, start.z);
        if (g > start.y)
            return hit;
        hit.Hit = true;
        hit.Height = g;
        return hit;
    }
};

void BuildBenchGraph(AISceneGraphService* graph, BenchLand* land)
{
    static const float kSlopes[2] = {0.6f, 0.97f};
    GetPathSearchGlobals().LevelBuilding = 0;
    graph->SetColumnProbe(land);
    graph->AddLandBlock({0, -60, 0}, {1000, 40, 1000});
    // Gravity sets how far a Grib may step down (0.045 / |g| = 90); no jumps.
    PathingJumpInputs jumps;
    jumps.Gravity = -0.0005f;
    graph->PopulatePathingNodes(-10.0f, jumps, kSlopes, nullptr);
}

void BM_PathGraphBuild(benchmark::State& state)
{
    BenchLand land;
    for (auto _ : state) {
        AISceneGraphService graph;
        BuildBenchGraph(&graph, &land);
        benchmark::DoNotOptimize(graph.GetCellState(10, 10, 0));
    }
}
BENCHMARK(BM_PathGraphBuild)->Unit(benchmark::kMillisecond);

void BM_PathGraphBuildBaselineSweeps(benchmark::State& state)
{
    BenchLand land;
    AISceneGraphService graph;
    BuildBenchGraph(&graph, &land);
    const int cells = int(graph.GetBlocks().front()->State[0].size());
    const float spacing = graph.GetSpacing();
    const int width = graph.GetBlocks().front()->EndX;
    for (auto _ : state) {
        float sum = 0.0f;
        for (int c = 0; c < cells; ++c)
            for (int s = 0; s < 9 * 2; ++s)
                sum += land.SweepDown({float(c % width) * spacing + float(s % 3), 60.0f, float(c / width) * spacing},
                                      {0, -0.1f, 0}, 1000)
                           .Height;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PathGraphBuildBaselineSweeps)->Unit(benchmark::kMillisecond);

void BM_PathSearch(benchmark::State& state)
{
    BenchLand land;
    AISceneGraphService graph;
    BuildBenchGraph(&graph, &land);
    // Across the river, round by the bridge.
    const XVector3 from = graph.NodeToWorld(29, 36, 0), to = graph.NodeToWorld(37, 36, 0);
    int32_t moves = 0;
    for (auto _ : state) {
        AIPathAction path;
        benchmark::DoNotOptimize(graph.SearchPath(from, to, &path, 200));
        moves = path.GetMoveCount();
    }
    state.counters["pops"] = graph.GetSearchIterations();
    state.counters["moves"] = moves;
}
BENCHMARK(BM_PathSearch)->Unit(benchmark::kMicrosecond);

void BM_PathSearchBaselineBreadthFirst(benchmark::State& state)
{
    BenchLand land;
    AISceneGraphService graph;
    BuildBenchGraph(&graph, &land);
    const PathingLandBlock& block = *graph.GetBlocks().front();
    const int width = block.EndX, depth = block.EndZ;
    for (auto _ : state) {
        std::vector<int> from(size_t(width * depth), -1);
        std::deque<int> open = {36 * width + 29};
        from[size_t(open.front())] = open.front();
        const int goal = 36 * width + 37;
        while (!open.empty() && from[size_t(goal)] < 0) {
            const int c = open.front();
            open.pop_front();
            const int x = c % width, z = c / width;
            static const int kSteps[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
            for (const auto& s : kSteps) {
                const int nx = x + s[0], nz = z + s[1];
                if (nx < 0 || nz < 0 || nx >= width || nz >= depth)
                    continue;
                const int n = nz * width + nx;
                if (from[size_t(n)] < 0 && graph.GetCellState(nx, nz, 0) == kCellValid) {
                    from[size_t(n)] = c;
                    open.push_back(n);
                }
            }
        }
        benchmark::DoNotOptimize(from[size_t(goal)]);
    }
}
BENCHMARK(BM_PathSearchBaselineBreadthFirst)->Unit(benchmark::kMicrosecond);

} // namespace

// Planning a payload's flight on a generated level of 300 frames: one plan of a 1, 5 and 10 s arc
// (the fuse bounds the land sweep), against the stepped flight a payload without prediction
// makes over the same arc (a 20 ms land sweep every tick until it hits or the fuse runs out),
// measured in the same run. Both report the time per millisecond of planned flight ("per_step").
// A field of 24 mines thrown up by one explosion re-plans every mine.
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/land/LandscapeLogicEntity.h"
#include "code/brantle/land/LandscapeState.h"
#include "code/brantle/weapons/PayloadEventPlanner.h"
#include "code/brantle/weapons/PayloadMotion.h"
#include "tests/code/brantle/land/GeneratedLand.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr uint32_t kArcs = 256;

class PlanLand
{
public:
    PlanLand()
    {
        StartGeneratedLandQuietly();
        GeneratedLandShape shape;
        shape.FramesX = 20, shape.FramesZ = 15, shape.SizeX = 8, shape.SizeY = 3, shape.SizeZ = 8;
        shape.Scale = 10.0f;
        shape.Seed = 5;
        m_Root = MakeGeneratedLevel(shape);
        m_Land = ZefPtr<LandscapeLogicEntity>(
            static_cast<LandscapeLogicEntity*>(LandscapeLogicEntity::sClass.CreateInstance()));
        (void)m_Land->BuildLand(m_Root.Get(), false, nullptr, 0);
        const LandscapeState& land = GetLandscapeState();
        const XVector3 low = land.BuildMinimum, high = land.BuildMaximum;
        GeneratedRandom random(11);
        for (uint32_t i = 0; i < kArcs; ++i) {
            // A lob from above the land: under a unit per millisecond, gently falling.
            PayloadArc arc;
            arc.Position = {random.Uniform(low.x, high.x), high.y + random.Uniform(20.0f, 120.0f),
                            random.Uniform(low.z, high.z)};
            arc.Velocity = {random.Uniform(-0.3f, 0.3f), random.Uniform(0.0f, 0.3f), random.Uniform(-0.3f, 0.3f)};
            arc.Acceleration = {0.0f, -0.00002f, 0.0f};
            m_Arcs.push_back(arc);
        }
        m_WaterLevel = low.y - 1000.0f;
    }
    ~PlanLand() { m_Land->ClearLand(); }

    PayloadPlanInput Input(uint32_t i, uint32_t fuse) const
    {
        PayloadPlanInput input;
        input.Arc = m_Arcs[i % kArcs];
        input.TimeOfExpiration = static_cast<int32_t>(fuse);
        input.WaterLevel = m_WaterLevel;
        input.WaterExpiryDepth = m_WaterLevel - 50.0f;
        input.Radius = 0.5f;
        return input;
    }

private:
    ZefPtr<LandFrameStore> m_Root;
    ZefPtr<LandscapeLogicEntity> m_Land;
    std::vector<PayloadArc> m_Arcs;
    float m_WaterLevel = 0.0f;
};

void ReportSteps(benchmark::State& state, uint64_t steps, uint64_t hits, uint64_t arcs)
{
    state.counters["per_step"] =
        benchmark::Counter(double(steps), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["hit_share"] = double(hits) / double(arcs > 0 ? arcs : 1);
}

} // namespace

static void BM_PayloadPlan(benchmark::State& state)
{
    const PlanLand land;
    const uint32_t fuse = uint32_t(state.range(0));
    LandscapePayloadProbe probe;
    uint64_t steps = 0, hits = 0, arcs = 0;
    uint32_t i = 0;
    for (auto _ : state) {
        const PayloadPlannedEvent event = FindFirstPayloadEvent(land.Input(i++, fuse), probe);
        benchmark::DoNotOptimize(event.Time);
        steps += uint64_t(event.Time > 0 ? event.Time : 0);
        hits += event.Kind == PayloadEventKind::CollideWithLand ? 1 : 0;
        ++arcs;
    }
    ReportSteps(state, steps, hits, arcs);
}
BENCHMARK(BM_PayloadPlan)->Arg(1000)->Arg(5000)->Arg(10000);

// The stepped flight over the same arcs: a 20 ms sweep every tick.
static void BM_PayloadSteppedBaseline(benchmark::State& state)
{
    const PlanLand land;
    const uint32_t fuse = uint32_t(state.range(0));
    uint64_t steps = 0, hits = 0, arcs = 0;
    uint32_t i = 0;
    for (auto _ : state) {
        const PayloadPlanInput input = land.Input(i++, fuse);
        uint32_t t = 0;
        bool hit = false;
        while (t < fuse && !hit) {
            TrajectorySweep(input.Arc.PositionAfter(float(t)), input.Arc.VelocityAfter(float(t)),
                            input.Arc.Acceleration, 20, true, 0, 0);
            hit = GetLandCollisionQuery().IsHit(20);
            t += hit ? GetLandCollisionQuery().HitStep : 20;
        }
        steps += t;
        hits += hit ? 1 : 0;
        ++arcs;
    }
    ReportSteps(state, steps, hits, arcs);
}
BENCHMARK(BM_PayloadSteppedBaseline)->Arg(1000)->Arg(5000)->Arg(10000);

// 24 mines around an explosion: each takes its push and plans its new arc (the fuse of 10 s
// bounds it).
static void BM_MineFieldReplan(benchmark::State& state)
{
    const PlanLand land;
    LandscapePayloadProbe probe;
    for (auto _ : state) {
        for (uint32_t mine = 0; mine < 24; ++mine) {
            PayloadPlanInput input = land.Input(mine, 10000);
            input.Arc.Velocity = {0.0f, 0.0f, 0.0f};
            const XVector3 epicentre = land.Input(0, 0).Arc.Position;
            (void)ApplyPayloadImpulse(&input.Arc.Velocity,
                                      PayloadExplosionImpulse(epicentre, 2000.0f, 0.5f, input.Arc.Position), 1.0f);
            benchmark::DoNotOptimize(FindFirstPayloadEvent(input, probe).Time);
        }
    }
    state.counters["per_mine"] = benchmark::Counter(double(state.iterations()) * 24.0,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MineFieldReplan);

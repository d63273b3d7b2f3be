// A ninja rope swing on a generated level of 300 frames: one rope tick (length, swing, bend and
// unbend tests, with the hull test of the body) of bodies swinging from hooks over the land,
// against two baselines measured in the same run: the same swing where no land is ever found (the
// pendulum alone) and the one 20 ms land sweep a body in free flight makes per tick. Each reports
// the time per tick, and the swing its land sweeps per tick ("sweeps_per_tick", the rope's own
// line tests and the hull's link tests) and its frame sweeps per tick.
#include "code/brantle/land/CollisionObjectHandle.h"
#include "code/brantle/land/CollisionPointSet.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/land/LandscapeLogicEntity.h"
#include "code/brantle/land/LandscapeState.h"
#include "code/brantle/weapons/NinjaRopeLand.h"
#include "code/brantle/weapons/NinjaRopeSwing.h"
#include "tests/code/brantle/land/GeneratedLand.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr uint32_t kRopes = 64;
// A swing runs this many ticks before the next rope takes over.
constexpr uint32_t kTicksPerRope = 100;

struct Rope
{
    XVector3 Hook;
    float Length;
    float Angle;
    float Heading;
};

class RopeLand
{
public:
    RopeLand()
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
        GeneratedRandom random(17);
        for (uint32_t i = 0; i < kRopes; ++i) {
            // Hooks just above the land's top: the swings pass among its columns.
            m_Ropes.push_back(Rope{
                {random.Uniform(low.x, high.x), high.y + random.Uniform(0.0f, 30.0f), random.Uniform(low.z, high.z)},
                random.Uniform(40.0f, 160.0f),
                random.Uniform(-1.2f, 1.2f),
                random.Uniform(0.0f, 6.2831855f)});
        }
    }
    ~RopeLand() { m_Land->ClearLand(); }
    const Rope& Get(uint32_t i) const { return m_Ropes[i % kRopes]; }

private:
    ZefPtr<LandFrameStore> m_Root;
    ZefPtr<LandscapeLogicEntity> m_Land;
    std::vector<Rope> m_Ropes;
};

// Counts the questions and passes them on.
class CountingSurroundings : public NinjaRopeSurroundings
{
public:
    explicit CountingSurroundings(NinjaRopeSurroundings& inner) : m_Inner(inner) {}
    bool LandBetween(const XVector3& a, const XVector3& b, XVector3* hit) override
    {
        ++m_Sweeps;
        return m_Inner.LandBetween(a, b, hit);
    }
    bool Blocked(const XVector3& p, bool hullTest) override
    {
        // The hull test sweeps each of the hull's links.
        m_Sweeps += hullTest ? 3 : 0;
        return m_Inner.Blocked(p, hullTest);
    }
    uint64_t m_Sweeps = 0;

private:
    NinjaRopeSurroundings& m_Inner;
};

class OpenAir : public NinjaRopeSurroundings
{
public:
    bool LandBetween(const XVector3&, const XVector3&, XVector3*) override { return false; }
    bool Blocked(const XVector3&, bool) override { return false; }
};

struct Body
{
    XVector3 Position, Velocity, Orientation;
};

Body Hang(NinjaRopeSwing& swing, const Rope& rope)
{
    swing.Start(rope.Hook, rope.Length, rope.Angle, 0.0f);
    Body body;
    body.Orientation = {0.0f, rope.Heading, 0.0f};
    body.Velocity = {0.0f, 0.0f, 0.0f};
    XVector3 o = body.Orientation;
    // Where the swing angle puts it: one swing step from the hook's foot without motion.
    NinjaRopeTuning still;
    still.Gravity = 0.0f;
    body.Position = swing.SwingStep(rope.Hook - XVector3{0.0f, rope.Length, 0.0f}, o, 0.0f, still);
    swing.SetSwingAngle(rope.Angle);
    swing.SetAngularVelocity(0.0f);
    return body;
}

template <class World> void RunSwings(benchmark::State& state, World& world, uint64_t* sweeps)
{
    const RopeLand land;
    NinjaRopeTuning tuning;
    tuning.MaxLength = 400.0f;
    NinjaRopeSwing swing;
    uint64_t ticks = 0;
    const uint64_t frameSweepsBefore = gLandSweepStatistics.FrameSweeps;
    uint32_t rope = 0, left = 0;
    Body body{};
    for (auto _ : state) {
        if (left == 0) {
            state.PauseTiming();
            body = Hang(swing, land.Get(rope++));
            left = kTicksPerRope;
            state.ResumeTiming();
        }
        swing.ConstrainBody(body.Position, body.Velocity, body.Orientation, 0.0f, tuning, world);
        benchmark::DoNotOptimize(body.Position);
        --left;
        ++ticks;
    }
    state.counters["per_tick"] =
        benchmark::Counter(double(ticks), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (sweeps != nullptr)
        state.counters["sweeps_per_tick"] = double(*sweeps) / double(ticks > 0 ? ticks : 1);
    state.counters["frame_sweeps_per_tick"] =
        double(gLandSweepStatistics.FrameSweeps - frameSweepsBefore) / double(ticks > 0 ? ticks : 1);
}

} // namespace

static void BM_RopeSwingTick(benchmark::State& state)
{
    CollisionObjectHandle sphere;
    CollisionPointSet hull;
    hull.InitGribHull();
    NinjaRopeLand real(sphere, hull);
    CountingSurroundings counted(real);
    RunSwings(state, counted, &counted.m_Sweeps);
}
BENCHMARK(BM_RopeSwingTick);

// The pendulum alone: no land is ever found.
static void BM_RopeSwingOpenAirBaseline(benchmark::State& state)
{
    OpenAir air;
    RunSwings(state, air, nullptr);
}
BENCHMARK(BM_RopeSwingOpenAirBaseline);

// A body in free flight: one 20-step land sweep per tick from the same places.
static void BM_FreeFlightSweepBaseline(benchmark::State& state)
{
    const RopeLand land;
    uint64_t ticks = 0;
    uint32_t i = 0;
    for (auto _ : state) {
        const Rope& rope = land.Get(i++);
        TrajectorySweep(rope.Hook - XVector3{0.0f, rope.Length, 0.0f}, {0.1f, -0.05f, 0.1f}, {0.0f, -0.0005f, 0.0f}, 20,
                        true, 0, 0);
        benchmark::DoNotOptimize(GetLandCollisionQuery().HitStep);
        ++ticks;
    }
    state.counters["per_tick"] =
        benchmark::Counter(double(ticks), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FreeFlightSweepBaseline);

// The collision queries, the match's hottest path, each against a brute-force reference in the
// same run.
//
// Land sweeps, on a generated level of 300 frames of 8 x 3 x 8 voxels (with 150 small child
// frames: 64,800 VoxelIds, near the 65,535 a level may use) and on one of seven frames of
// 32 x 32 x 8 (57,344 VoxelIds; an eighth would pass the limit): a Grib hull's 40-step path (eight
// points), a 1,000-step shot and a 1,000-unit segment, over 512 random paths each. The reference
// walks the same path at the same density (half the smallest voxel edge) from start to end and
// tests every sample against every frame whose box holds it: the sweeps' broad phase, box
// crossings and stretches are what it lacks. Both report the time per point sample ("per_sample")
// and per path.
//
// The ballistic point query of the collision table with 50, 200 and 1,000 spheres, against a
// reference that tests 64 points of the path against every sphere; both report the time per
// sphere.
#include "code/brantle/land/CollisionObjectHandle.h"
#include "code/brantle/land/CollisionPointSet.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/land/LandFramePseudoEntity.h"
#include "code/brantle/land/LandscapeLogicEntity.h"
#include "code/brantle/land/LandscapeState.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/object/ZefClass.h"
#include "tests/code/brantle/land/GeneratedLand.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>
#include <vector>

namespace {

constexpr uint32_t kPaths = 512;

bool Ready()
{
    static const bool ready = [] {
        if (ZefFailed(ZefRegisterPendingClasses()))
            std::abort();
        ZefSetErrorReportHook([](const char*, void*) {}, nullptr);
        return true;
    }();
    return ready;
}

struct BenchPath
{
    XVector3 Start, Velocity, Acceleration;
    uint32_t Steps;
};

enum class Level
{
    ThreeHundredFrames,
    SevenLargeFrames,
};

// A level built for one benchmark row, with its random paths.
class BenchLand
{
public:
    explicit BenchLand(Level level);
    ~BenchLand() { m_Land->ClearLand(); }

    const std::vector<BenchPath>& Hull() const { return m_Hull; }
    const std::vector<BenchPath>& Shots() const { return m_Shots; }
    const std::vector<BenchPath>& Segments() const { return m_Segments; }

    // The reference: every sample of the path at the densest sweep's step, against every frame
    // whose box holds it. Returns the samples taken; *hit whether any was inside.
    // The samples the reference takes of a whole path.
    uint64_t PathSamples(const XVector3& velocity, const XVector3& acceleration, float steps) const
    {
        const float scale = std::max(velocity.Length(), (velocity + acceleration * steps).Length());
        return scale > 0.0f ? uint64_t(steps * scale / m_Step) + 1 : 1;
    }

    uint64_t Reference(const XVector3& start, const XVector3& velocity, const XVector3& acceleration, float steps,
                       bool* hit) const
    {
        const float scale =
            std::max(velocity.Length(), (velocity + acceleration * steps).Length()); // units per step at most
        const float dt = scale > 0.0f ? m_Step / scale : steps;
        uint64_t samples = 0;
        for (float t = 0.0f; t <= steps; t += dt) {
            ++samples;
            const XVector3 p = start + velocity * t + acceleration * (t * t * 0.5f);
            for (const Box& box : m_Boxes) {
                if (p.x < box.Min.x || p.y < box.Min.y || p.z < box.Min.z || p.x > box.Max.x || p.y > box.Max.y ||
                    p.z > box.Max.z)
                    continue;
                const LandFrame& f = *box.Frame->GetFrame();
                XVector3 grid;
                grid.TransformPoint(p, f.m_InvTransform);
                grid += f.m_CentreOffset;
                if (box.Frame->PointInLand(grid)) {
                    *hit = true;
                    return samples;
                }
            }
        }
        return samples;
    }

private:
    struct Box
    {
        XVector3 Min, Max;
        const LandFramePseudoEntity* Frame;
    };

    ZefPtr<LandFrameStore> m_Root;
    ZefPtr<LandscapeLogicEntity> m_Land;
    std::vector<Box> m_Boxes;
    float m_Step = 0.0f;
    std::vector<BenchPath> m_Hull, m_Shots, m_Segments;
};

BenchLand::BenchLand(Level level)
{
    Ready();
    GeneratedLandShape shape;
    if (level == Level::ThreeHundredFrames) {
        shape.FramesX = 20, shape.FramesZ = 15, shape.SizeX = 8, shape.SizeY = 3, shape.SizeZ = 8;
    } else {
        shape.FramesX = 7, shape.FramesZ = 1, shape.SizeX = 32, shape.SizeY = 8, shape.SizeZ = 32;
    }
    shape.Scale = 10.0f;
    shape.Seed = 5;
    m_Root = MakeGeneratedLevel(shape);
    m_Land =
        ZefPtr<LandscapeLogicEntity>(static_cast<LandscapeLogicEntity*>(LandscapeLogicEntity::sClass.CreateInstance()));
    (void)m_Land->BuildLand(m_Root.Get(), false, nullptr, 0);
    const LandscapeState& land = GetLandscapeState();
    m_Step = 1e9f;
    for (uint32_t i = 0; i < GetLandFrameCount(); ++i) {
        const LandFramePseudoEntity* frame = GetLandFrame(i);
        Box box;
        frame->GetWorldBounds(&box.Min, &box.Max);
        box.Frame = frame;
        m_Boxes.push_back(box);
        m_Step = std::min(m_Step, frame->GetFrame()->m_MinLandScale * 0.5f);
    }
    const XVector3 low = land.BuildMinimum, high = land.BuildMaximum;
    GeneratedRandom random(9);
    const auto above = [&](float height) {
        return XVector3{random.Uniform(low.x, high.x), high.y + random.Uniform(0.0f, height),
                        random.Uniform(low.z, high.z)};
    };
    while (m_Hull.size() < kPaths) {
        // A Grib's step, jump or fall a few units over the ground: a fraction of a unit per
        // millisecond, over 40 of them.
        const XVector3 top = above(0.0f);
        if (!SweepSegment(top, {0, low.y - top.y - 1.0f, 0}, 0, 0))
            continue;
        m_Hull.push_back({GetLandCollisionQuery().HitPoint + XVector3{0, random.Uniform(0.5f, 6.0f), 0},
                          {random.Uniform(-0.2f, 0.2f), random.Uniform(-0.3f, 0.2f), random.Uniform(-0.2f, 0.2f)},
                          {0, -0.0005f, 0},
                          40});
    }
    for (uint32_t i = 0; i < kPaths; ++i) {
        // A shot: up to a unit per millisecond under gravity, for a second.
        m_Shots.push_back({above(100.0f),
                           {random.Uniform(-0.7f, 0.7f), random.Uniform(-0.2f, 0.6f), random.Uniform(-0.7f, 0.7f)},
                           {0, -0.0008f, 0},
                           1000});
        XVector3 direction = {random.Uniform(-1, 1), random.Uniform(-0.6f, -0.05f), random.Uniform(-1, 1)};
        direction.Normalise();
        m_Segments.push_back({above(60.0f), direction * 1000.0f, {0, 0, 0}, kSegmentSteps});
    }
}

// The time per point test taken, per sample of the whole path at the reference's density
// (which the reference takes unless it stops at a hit), the tests per path and the share of
// paths that hit.
void Report(benchmark::State& state, uint64_t samples, uint64_t pathSamples, uint64_t hits, uint64_t paths)
{
    state.counters["per_test"] =
        benchmark::Counter(double(samples), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["per_sample"] =
        benchmark::Counter(double(pathSamples), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["tests_per_path"] = double(samples) / double(std::max<uint64_t>(paths, 1));
    state.counters["hit_share"] = double(hits) / double(std::max<uint64_t>(paths, 1));
}

Level LevelOf(const benchmark::State& state)
{
    return state.range(0) == 0 ? Level::ThreeHundredFrames : Level::SevenLargeFrames;
}

} // namespace

namespace {

// A digest of every hull sweep's results over the row's paths (hits, times, contact points,
// saved slots and the record left behind), so that a change of the sweeps' inner order can be
// checked to give the same bits (the same figure in every repetition and build).
double HullResultDigest(const BenchLand& land)
{
    // From a clean record and a new hull, so that what earlier sweeps left does not count.
    GetLandCollisionQuery() = LandCollisionQuery{};
    CollisionPointSet hull;
    hull.InitGribHull();
    uint64_t digest = 1469598103934665603ull;
    const auto mix = [&](const void* bytes, size_t size) {
        for (size_t i = 0; i < size; ++i)
            digest = (digest ^ static_cast<const uint8_t*>(bytes)[i]) * 1099511628211ull;
    };
    const LandCollisionQuery& q = GetLandCollisionQuery();
    for (const BenchPath& p : land.Hull()) {
        const bool hit = hull.Sweep(p.Start, p.Velocity, p.Acceleration, p.Steps, 0xFF);
        mix(&hit, sizeof hit);
        for (uint8_t i = 0; i < hull.GetPointCount(); ++i) {
            const XVector3 contact = hull.GetContactPoint(i);
            mix(&contact, sizeof contact);
        }
        mix(&q.HitTime, sizeof q.HitTime);
        mix(&q.HitPoint, sizeof q.HitPoint);
        mix(&q.FreeGridPosition, sizeof q.FreeGridPosition);
        mix(&q.SolidGridPosition, sizeof q.SolidGridPosition);
        mix(&q.HitVoxel, sizeof q.HitVoxel);
        mix(q.SlotFreeGridPosition, sizeof q.SlotFreeGridPosition);
        mix(q.SlotSolidGridPosition, sizeof q.SlotSolidGridPosition);
        mix(q.SlotHitVelocity, sizeof q.SlotHitVelocity);
        mix(q.SlotHitFrame, sizeof q.SlotHitFrame);
        mix(q.SlotHitVoxel, sizeof q.SlotHitVoxel);
    }
    // Kept below 2^53, so the counter shows it exactly.
    return double(digest >> 11);
}

} // namespace

static void BM_HullPath40Steps(benchmark::State& state)
{
    const BenchLand land(LevelOf(state));
    CollisionPointSet hull;
    hull.InitGribHull();
    const double digest = HullResultDigest(land);
    const uint64_t before = gLandSweepStatistics.Samples;
    const uint64_t beforeFrames = gLandSweepStatistics.FrameSweeps;
    uint64_t paths = 0, hits = 0, pathSamples = 0;
    for (auto _ : state) {
        const BenchPath& p = land.Hull()[paths++ % kPaths];
        hits += hull.Sweep(p.Start, p.Velocity, p.Acceleration, p.Steps, 0xFF) ? 1 : 0;
        pathSamples += hull.GetPointCount() * land.PathSamples(p.Velocity, p.Acceleration, float(p.Steps));
    }
    Report(state, gLandSweepStatistics.Samples - before, pathSamples, hits, paths);
    state.counters["frames_per_path"] = double(gLandSweepStatistics.FrameSweeps - beforeFrames) / double(paths);
    state.counters["result_digest"] = digest;
}
BENCHMARK(BM_HullPath40Steps)->Arg(0)->Arg(1);

static void BM_HullPath40StepsReference(benchmark::State& state)
{
    const BenchLand land(LevelOf(state));
    CollisionPointSet hull;
    hull.InitGribHull();
    uint64_t samples = 0, paths = 0, hits = 0, pathSamples = 0;
    for (auto _ : state) {
        const BenchPath& p = land.Hull()[paths++ % kPaths];
        pathSamples += hull.GetPointCount() * land.PathSamples(p.Velocity, p.Acceleration, float(p.Steps));
        bool any = false;
        for (uint8_t i = 0; i < hull.GetPointCount(); ++i) {
            bool hit = false;
            samples += land.Reference(p.Start + hull.GetPoint(i), p.Velocity, p.Acceleration, float(p.Steps), &hit);
            any = any || hit;
        }
        hits += any ? 1 : 0;
    }
    Report(state, samples, pathSamples, hits, paths);
}
BENCHMARK(BM_HullPath40StepsReference)->Arg(0)->Arg(1);

static void BM_Shot1000Steps(benchmark::State& state)
{
    const BenchLand land(LevelOf(state));
    const uint64_t before = gLandSweepStatistics.Samples;
    uint64_t paths = 0, hits = 0, pathSamples = 0;
    for (auto _ : state) {
        const BenchPath& p = land.Shots()[paths++ % kPaths];
        TrajectorySweep(p.Start, p.Velocity, p.Acceleration, p.Steps, true, 0, 0);
        hits += GetLandCollisionQuery().IsHit(p.Steps) ? 1 : 0;
        pathSamples += land.PathSamples(p.Velocity, p.Acceleration, float(p.Steps));
    }
    Report(state, gLandSweepStatistics.Samples - before, pathSamples, hits, paths);
}
BENCHMARK(BM_Shot1000Steps)->Arg(0)->Arg(1);

static void BM_Shot1000StepsReference(benchmark::State& state)
{
    const BenchLand land(LevelOf(state));
    uint64_t samples = 0, paths = 0, hits = 0, pathSamples = 0;
    for (auto _ : state) {
        const BenchPath& p = land.Shots()[paths++ % kPaths];
        bool hit = false;
        samples += land.Reference(p.Start, p.Velocity, p.Acceleration, float(p.Steps), &hit);
        hits += hit ? 1 : 0;
        pathSamples += land.PathSamples(p.Velocity, p.Acceleration, float(p.Steps));
    }
    Report(state, samples, pathSamples, hits, paths);
}
BENCHMARK(BM_Shot1000StepsReference)->Arg(0)->Arg(1);

static void BM_Segment1000Units(benchmark::State& state)
{
    const BenchLand land(LevelOf(state));
    const uint64_t before = gLandSweepStatistics.Samples;
    uint64_t paths = 0, hits = 0, pathSamples = 0;
    for (auto _ : state) {
        const BenchPath& p = land.Segments()[paths++ % kPaths];
        hits += SweepSegment(p.Start, p.Velocity, 0, 0) ? 1 : 0;
        pathSamples += land.PathSamples(p.Velocity * (1.0f / kSegmentSteps), {0, 0, 0}, float(kSegmentSteps));
    }
    Report(state, gLandSweepStatistics.Samples - before, pathSamples, hits, paths);
}
BENCHMARK(BM_Segment1000Units)->Arg(0)->Arg(1);

static void BM_Segment1000UnitsReference(benchmark::State& state)
{
    const BenchLand land(LevelOf(state));
    uint64_t samples = 0, paths = 0, hits = 0, pathSamples = 0;
    for (auto _ : state) {
        const BenchPath& p = land.Segments()[paths++ % kPaths];
        bool hit = false;
        samples += land.Reference(p.Start, p.Velocity * (1.0f / kSegmentSteps), {0, 0, 0}, float(kSegmentSteps), &hit);
        hits += hit ? 1 : 0;
        pathSamples += land.PathSamples(p.Velocity * (1.0f / kSegmentSteps), {0, 0, 0}, float(kSegmentSteps));
    }
    Report(state, samples, pathSamples, hits, paths);
}
BENCHMARK(BM_Segment1000UnitsReference)->Arg(0)->Arg(1);

namespace {

// Spheres scattered over a 2,000-unit level and shots through them.
struct SphereField
{
    explicit SphereField(uint32_t count)
    {
        Ready();
        CollisionManagerService::Reset();
        GeneratedRandom random(21);
        for (uint32_t i = 0; i < count; ++i) {
            CollisionObjectHandle handle;
            handle.CreateAt({random.Uniform(-1000, 1000), random.Uniform(0, 200), random.Uniform(-1000, 1000)},
                            random.Uniform(5, 20), kCollisionGrib, 0);
        }
        for (uint32_t i = 0; i < kPaths; ++i)
            Shots.push_back({{random.Uniform(-1000, 1000), random.Uniform(50, 250), random.Uniform(-1000, 1000)},
                             {random.Uniform(-1, 1), random.Uniform(-0.2f, 0.8f), random.Uniform(-1, 1)},
                             {0, -0.001f, 0},
                             1500});
    }
    ~SphereField() { CollisionManagerService::Reset(); }
    std::vector<BenchPath> Shots;
};

} // namespace

static void BM_PointQueryBallistic(benchmark::State& state)
{
    const uint32_t spheres = uint32_t(state.range(0));
    const SphereField field(spheres);
    uint64_t paths = 0, hits = 0;
    for (auto _ : state) {
        const BenchPath& p = field.Shots[paths++ % kPaths];
        CollisionManagerService::BeginPointTrajectoryQuery(p.Start, kCollisionGrib, p.Velocity, p.Acceleration, p.Steps,
                                                           kAnyCollisionOwner);
        for (uint16_t i = CollisionObjectHandle::NextQueryResult(); i != kNoCollisionObject;
             i = CollisionObjectHandle::NextQueryResult())
            ++hits;
        CollisionObjectHandle::EndQuery();
    }
    state.counters["per_sphere"] =
        benchmark::Counter(double(paths) * spheres, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["hits_per_query"] = double(hits) / double(std::max<uint64_t>(paths, 1));
}
BENCHMARK(BM_PointQueryBallistic)->Arg(50)->Arg(200)->Arg(1000);

static void BM_PointQueryBallisticReference(benchmark::State& state)
{
    const uint32_t spheres = uint32_t(state.range(0));
    const SphereField field(spheres);
    uint64_t paths = 0, hits = 0;
    for (auto _ : state) {
        const BenchPath& p = field.Shots[paths++ % kPaths];
        for (uint32_t s = 0; s < spheres; ++s) {
            const CollisionObject& o = CollisionManagerService::GetObject(uint16_t(s));
            const float r2 = o.Radius * o.Radius;
            for (uint32_t k = 0; k < 64; ++k) {
                const float t = float(p.Steps) * float(k) / 63.0f;
                const XVector3 q = p.Start + p.Velocity * t + p.Acceleration * (t * t * 0.5f) - o.Position;
                if (q.LengthSquared() <= r2) {
                    ++hits;
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["per_sphere"] =
        benchmark::Counter(double(paths) * spheres, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["hits_per_query"] = double(hits) / double(std::max<uint64_t>(paths, 1));
}
BENCHMARK(BM_PointQueryBallisticReference)->Arg(50)->Arg(200)->Arg(1000);

// The collision part of a payload's logic tick with 10 and 170 payloads in flight: the payload's
// sphere moves one 20 ms step and sweeps the table as the payload's tick does (its query mask,
// its own owner skipped, each result's contact read), one payload an iteration, in turn. Besides
// the payloads the table holds a match's other spheres: 16 Gribs, 8 crates, 8 oil drums and 64
// spheres no payload meets. The indexed query against the plain scan of the whole table; both
// report the time per payload.
namespace {

constexpr uint32_t kPayloadMask = 0x3c37;
constexpr uint32_t kPayloadStep = 20;

class PayloadsInFlight
{
public:
    explicit PayloadsInFlight(uint32_t payloads)
    {
        Ready();
        CollisionManagerService::Reset();
        GeneratedRandom random(31);
        const auto ground = [&random] {
            return XVector3{random.Uniform(-1000, 1000), random.Uniform(0, 100), random.Uniform(-1000, 1000)};
        };
        for (const auto& [count, category, radius] :
             {std::tuple{16u, uint32_t(kCollisionGrib), 10.0f}, std::tuple{8u, uint32_t(kCollisionCrate), 8.0f},
              std::tuple{8u, uint32_t(kCollisionOilDrum), 8.0f}, std::tuple{64u, 0x20000u, 20.0f}}) {
            for (uint32_t i = 0; i < count; ++i) {
                CollisionObjectHandle handle;
                handle.CreateAt(ground(), radius, category, 0);
                handle.SetOwner(TaskId(100 + handle.GetIndex()));
            }
        }
        // The payloads fly all over the level.
        for (uint32_t i = 0; i < payloads; ++i) {
            const XVector3 centre = {random.Uniform(-900, 900), random.Uniform(100, 400), random.Uniform(-900, 900)};
            Payload p;
            p.Sphere.CreateAt(centre, 2.0f, kCollisionPayload, kPayloadMask);
            p.Sphere.SetOwner(TaskId(10000 + i));
            p.Velocity = {random.Uniform(-0.5f, 0.5f), random.Uniform(-0.5f, 0.2f), random.Uniform(-0.5f, 0.5f)};
            Payloads.push_back(p);
        }
    }
    ~PayloadsInFlight()
    {
        CollisionManagerService::Reset();
        CollisionManagerService::SetIndexedQueries(true);
    }

    // One payload's step and sweep; the number of spheres it met.
    uint32_t Step(uint32_t which)
    {
        Payload& p = Payloads[which];
        XVector3 position = p.Sphere.GetObject().Position + p.Velocity * float(kPayloadStep);
        // Back into the level's box: the payloads keep flying over it.
        if (position.y < 0.0f || position.y > 500.0f || std::fabs(position.x) > 1000.0f ||
            std::fabs(position.z) > 1000.0f)
            p.Velocity = p.Velocity * -1.0f;
        p.Sphere.SetPosition(position);
        uint32_t met = 0;
        p.Sphere.BeginSweepQuery(p.Velocity, kPayloadStep);
        CollisionObjectQuery& q = CollisionManagerService::EditQuery();
        q.IgnoredOwner = p.Sphere.GetObject().Owner;
        for (uint16_t index = CollisionObjectHandle::NextQueryResult(); index != kNoCollisionObject;
             index = CollisionObjectHandle::NextQueryResult()) {
            benchmark::DoNotOptimize(CollisionManagerService::GetQueryContactNormal());
            ++met;
        }
        CollisionObjectHandle::EndQuery();
        return met;
    }

    struct Payload
    {
        CollisionObjectHandle Sphere;
        XVector3 Velocity;
    };
    std::vector<Payload> Payloads;
};

void PayloadSweeps(benchmark::State& state, bool indexed)
{
    const uint32_t payloads = uint32_t(state.range(0));
    PayloadsInFlight flight(payloads);
    CollisionManagerService::SetIndexedQueries(indexed);
    uint64_t steps = 0, met = 0;
    for (auto _ : state)
        met += flight.Step(uint32_t(steps++ % payloads));
    state.counters["met_per_payload"] = double(met) / double(std::max<uint64_t>(steps, 1));
    state.counters["table"] = double(CollisionManagerService::GetObjectCount());
}

} // namespace

static void BM_PayloadTickSweep(benchmark::State& state)
{
    PayloadSweeps(state, true);
}
BENCHMARK(BM_PayloadTickSweep)->Arg(10)->Arg(170);

static void BM_PayloadTickSweepScanBaseline(benchmark::State& state)
{
    PayloadSweeps(state, false);
}
BENCHMARK(BM_PayloadTickSweepScanBaseline)->Arg(10)->Arg(170);

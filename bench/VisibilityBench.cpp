// Ray queries: rays per second through the ray tracer's box tree over 100,000 triangles, against
// brute force (every triangle tested for every ray, with the same triangle test) on the same rays
// and triangles. The tree is refined by a first pass of the rays before timing, as the
// visibility-set generator's many queries share one tree. Read the two "rays/s" counters as a
// ratio.
#include "engine/resources/convert/XRayTraceAction.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/object/ZefStaticRegistration.h"
#include "engine/scene/actions/XActionClass.h"
#include "engine/scene/data/geometry/XIndexedTriangleSet.h"
#include "engine/scene/data/vertex/XCoord3fSet.h"
#include "engine/scene/data/vertex/XIndexSet.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XShape.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// One lazily built scene, made from a fixed random seed, feeds both benchmarks, so they see
// identical triangles and rays. The corners are kept twice: as a flat list that the brute-force
// loop walks, and copied into shapes under one group that the tracer is applied to. Each benchmark
// counts its hits so the work can't be optimised away, and reports rays over the measured time.
constexpr int kTriangles = 100000;
constexpr int kRays = 512;
// A shape uses 3 * 20000 = 60000 corners, which fits below the 65536 values of a 16-bit index. It
// must also divide kTriangles exactly (here into 5 shapes), because the scene loop copies a full
// shape's corners each time.
constexpr int kTrianglesPerShape = 20000; // 16-bit indices

void StartOnce()
{
    static const bool started = [] {
        // A benchmark times the calls; their status is not what it measures.
        (void)ZefRegisterPendingClasses();
        (void)ZefFileStaticRegistrations();
        // Registered while the static Scene is still being constructed, so at exit the scene's
        // destructor runs first and its objects are released before the action system stops.
        std::atexit([] { ZefStopActionSystem(); });
        return ZefSucceeded(ZefStartActionSystem());
    }();
    (void)started;
}

struct Lcg
{
    uint32_t State = 12345;
    float Next()
    {
        // Unsigned arithmetic wraps modulo 2^32, which the generator relies on.
        State = State * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly, so the result lies in [0, 1) and never rounds up to
        // 1.
        return float(State >> 8) / float(1u << 24);
    }
};

// Small triangles scattered through a cube of side 100, and rays from inside it.
struct Scene
{
    Scene()
    {
        StartOnce();
        Lcg random;
        for (int i = 0; i < kTriangles; ++i) {
            const XVector3 c{random.Next() * 100, random.Next() * 100, random.Next() * 100};
            // Braced lists evaluate left to right, so the order of the random draws, and with it
            // the scene, is fixed.
            Corners.insert(Corners.end(), {c,
                                           {c.x + random.Next() * 2, c.y + random.Next() * 2, c.z},
                                           {c.x, c.y + random.Next() * 2, c.z + random.Next() * 2}});
        }
        for (int i = 0; i < kRays; ++i) {
            Origins.push_back({random.Next() * 100, random.Next() * 100, random.Next() * 100});
            XVector3 d{random.Next() - 0.5f, random.Next() - 0.5f, random.Next() - 0.5f};
            // With unit directions, the hit parameter is a distance, so the 0.001 minimum means
            // the same for every ray.
            d *= 1 / std::sqrt(XVector3::Dot(d, d));
            Directions.push_back(d);
        }
        Root = ZefPtr<XGroup>(static_cast<XGroup*>(XGroup::CreateObject()));
        for (int first = 0; first < kTriangles; first += kTrianglesPerShape) {
            const uint32_t corners = 3 * kTrianglesPerShape;
            ZefPtr<XCoord3fSet> coords(static_cast<XCoord3fSet*>(XCoord3fSet::CreateObject()));
            XVector3* at = coords->m_Coord.Edit(corners);
            for (uint32_t i = 0; i < corners; ++i)
                at[i] = Corners[size_t(first) * 3 + i];
            ZefPtr<XIndexSet> index(static_cast<XIndexSet*>(XIndexSet::CreateObject()));
            uint16_t* indices = index->m_Index.Edit(corners);
            for (uint32_t i = 0; i < corners; ++i)
                indices[i] = uint16_t(i);
            ZefPtr<XIndexedTriangleSet> set(static_cast<XIndexedTriangleSet*>(XIndexedTriangleSet::CreateObject()));
            set->SetCoordSet(coords.Get());
            set->SetIndexSet(index.Get());
            set->m_PrimitiveCount = kTrianglesPerShape;
            ZefPtr<XShape> shape(static_cast<XShape*>(XShape::CreateObject()));
            shape->SetGeometry(set.Get());
            (void)Root->AddChild(shape.Get());
        }
    }

    std::vector<XVector3> Corners, Origins, Directions;
    ZefPtr<XGroup> Root;
};

Scene& TheScene()
{
    // Built on the first call, which both benchmarks make before their timed loops.
    static Scene scene;
    return scene;
}

void BM_RayTraceTree(benchmark::State& state)
{
    Scene& scene = TheScene();
    ZefPtr<XRayTraceAction> tracer(static_cast<XRayTraceAction*>(ZefCreateInstance(XRayTraceAction::kClassGuid)));
    (void)tracer->Apply(scene.Root.Get());
    for (int r = 0; r < kRays; ++r)
        tracer->Intersect(scene.Origins[r], scene.Directions[r], 0.001f, 1e20f, nullptr, nullptr);
    int hits = 0;
    for (auto _ : state) {
        for (int r = 0; r < kRays; ++r) {
            XVector3 point;
            hits += tracer->Intersect(scene.Origins[r], scene.Directions[r], 0.001f, 1e20f, nullptr, &point);
        }
    }
    benchmark::DoNotOptimize(hits);
    // kIsRate divides by the measured time: 10 iterations are 5120 rays, which over 0.5 s give
    // 10240 rays/s.
    state.counters["rays/s"] =
        benchmark::Counter(double(kRays) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["tree nodes"] = tracer->GetNodeCount();
}
BENCHMARK(BM_RayTraceTree)->Unit(benchmark::kMillisecond);

// The same triangle test (both faces, the same tolerances) over every triangle.
void BM_RayTraceBruteForce_Baseline(benchmark::State& state)
{
    Scene& scene = TheScene();
    const std::vector<XVector3>& c = scene.Corners;
    int hits = 0;
    for (auto _ : state) {
        for (int r = 0; r < kRays; ++r) {
            const XVector3 origin = scene.Origins[r], direction = scene.Directions[r];
            float best = 1e30f;
            for (size_t t = 0; t < c.size(); t += 3) {
                const XVector3 e1 = c[t + 1] - c[t], e2 = c[t + 2] - c[t];
                const XVector3 p = XVector3::Cross(direction, e2);
                const float det = XVector3::Dot(p, e1);
                if (std::fabs(det) < 1e-4f)
                    continue;
                // Flipping the sign for a negative determinant lets one set of comparisons serve
                // both faces.
                const float s = det < 0 ? -1.0f : 1.0f;
                const XVector3 w = origin - c[t];
                // u and v stay scaled by |det|, which puts off the division until a triangle
                // passes. With det = -2 and a dot product of -0.5, u is 0.5, inside the accepted
                // range of -0.01 to 1.99.
                const float u = s * XVector3::Dot(w, p);
                if (u < -0.01f || u - std::fabs(det) > -0.01f)
                    continue;
                const XVector3 q = XVector3::Cross(w, e1);
                const float v = s * XVector3::Dot(direction, q);
                if (v < -0.01f || v + u - std::fabs(det) > -0.01f)
                    continue;
                // Divides by the signed det, so s isn't needed here.
                const float tt = XVector3::Dot(e2, q) / det;
                // Keeps the nearest hit, so no triangle can end the loop early; best still at 1e30
                // afterwards means a miss.
                if (tt >= 0.001f && tt < best)
                    best = tt;
            }
            hits += best < 1e30f;
        }
    }
    benchmark::DoNotOptimize(hits);
    state.counters["rays/s"] =
        benchmark::Counter(double(kRays) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RayTraceBruteForce_Baseline)->Unit(benchmark::kMillisecond);

} // namespace

/*
 * Measures the engine's sine, cosine, atan2, pow, exp and skinning routines beside C library or
 * plain transform baselines in the same run. Each benchmark builds its input before the timed
 * loop, from fixed seeds, so paired benchmarks work on equal data. Every pass of the loop covers
 * the whole input, and SetRate then turns the pass count into items per second. The skinning
 * benchmarks and their baseline each construct their own Mesh and write into its out array.
 */
#include "engine/runtime/math/XMatrix4.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/math/ZefDetMath.h"
#include "engine/runtime/math/ZefSinCos.h"
#include "engine/runtime/math/ZefSkinning.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr size_t kAngles = 4096;
constexpr size_t kVertices = 8192;
constexpr int kInfluences = 4;
constexpr size_t kBones = 32;

// The seed is fixed, so every call returns the same sequence and each benchmark sees the same
// angles. The range runs slightly past a full turn (about 6.283) both ways, so negative angles and
// angles beyond one turn both occur.
std::vector<float> Angles()
{
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> d(-6.5f, 6.5f);
    std::vector<float> a(kAngles);
    for (float& x : a)
        x = d(rng);
    return a;
}

void SetRate(benchmark::State& state, size_t perIteration, const char* name)
{
    // kIsRate divides the total by the measured time: 10 passes over 4096 angles in one second
    // report 40960 per second. Call this after the timed loop, when iterations() holds the final
    // count.
    state.counters[name] =
        benchmark::Counter(double(state.iterations()) * double(perIteration), benchmark::Counter::kIsRate);
}

// A mesh with four influences per vertex (one in four weights zero) over a palette of bones.
struct Mesh
{
    std::vector<XMatrix4> bones;
    // Points into bones, so bones must not be resized once the constructor has run, and a copied
    // Mesh would still point at the source's matrices.
    std::vector<const XMatrix4*> palette;
    std::vector<XVector3> positions, normals, out;
    std::vector<float> weights;
    std::vector<uint8_t> indices;

    Mesh() : bones(kBones), positions(kVertices), normals(kVertices), out(kVertices)
    {
        std::mt19937 rng(2);
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        for (XMatrix4& b : bones) {
            b.SetRotation(0.0f, 0.6f, 0.8f, d(rng) * 3.0f);
            // Set after SetRotation, so that nothing the call writes can replace these three
            // elements.
            b.m[12] = d(rng);
            b.m[13] = d(rng);
            b.m[14] = d(rng);
            palette.push_back(&b);
        }
        for (size_t v = 0; v < kVertices; ++v) {
            // Braced initialisers are evaluated left to right, which fixes which draw goes to x, y
            // and z.
            positions[v] = {d(rng) * 10.0f, d(rng) * 10.0f, d(rng) * 10.0f};
            normals[v] = {d(rng), d(rng), d(rng)};
            normals[v].Normalise();
            for (int k = 0; k < kInfluences; ++k) {
                // Vertices 0, 4, 8 and so on get a zero as their last weight, which makes one
                // weight in sixteen zero. Influence k of vertex v sits at v * 4 + k, here and in
                // indices.
                weights.push_back(k == 3 && v % 4 == 0 ? 0.0f : 0.25f);
                // Steps of 3 give each vertex four different bones: vertex 31 uses 31, 2, 5 and 8.
                // The remainder keeps each index below kBones, which must not exceed 256 for the
                // cast to hold it.
                indices.push_back(uint8_t((v + size_t(k) * 3) % kBones));
            }
        }
    }
};

} // namespace

static void BM_ZefSinCos(benchmark::State& state)
{
    const std::vector<float> angles = Angles();
    for (auto _ : state)
        for (float a : angles) {
            float s, c;
            // The angle goes between the two results here, whereas ZefDetSinCos takes it first.
            ZefSinCos(s, a, c);
            benchmark::DoNotOptimize(s);
            benchmark::DoNotOptimize(c);
        }
    SetRate(state, kAngles, "angles");
}
BENCHMARK(BM_ZefSinCos);

// Baseline: the C library's sinf and cosf.
static void BM_SinfCosfBaseline(benchmark::State& state)
{
    const std::vector<float> angles = Angles();
    for (auto _ : state)
        for (float a : angles) {
            float s = std::sin(a);
            float c = std::cos(a);
            benchmark::DoNotOptimize(s);
            benchmark::DoNotOptimize(c);
        }
    SetRate(state, kAngles, "angles");
}
BENCHMARK(BM_SinfCosfBaseline);

// Match logic's deterministic sine and cosine against the C library's (the baseline above).
static void BM_ZefDetSinCos(benchmark::State& state)
{
    const std::vector<float> angles = Angles();
    for (auto _ : state)
        for (float a : angles) {
            float s, c;
            ZefDetSinCos(a, s, c);
            benchmark::DoNotOptimize(s);
            benchmark::DoNotOptimize(c);
        }
    SetRate(state, kAngles, "angles");
}
BENCHMARK(BM_ZefDetSinCos);

// The deterministic atan2, pow and exp against the C library's.
static void BM_ZefDetAtan2PowExp(benchmark::State& state)
{
    const std::vector<float> angles = Angles();
    for (auto _ : state)
        for (float a : angles) {
            benchmark::DoNotOptimize(ZefDetAtan2(a, 1.5f));
            // A negative base with a fractional exponent has no real result, so the sign is
            // dropped, as in the baseline.
            benchmark::DoNotOptimize(ZefDetPow(std::fabs(a), 1.7f));
            benchmark::DoNotOptimize(ZefDetExp(a));
        }
    // One angle stands for three calls here, so this rate compares only with the atan2, pow and
    // exp baseline.
    SetRate(state, kAngles, "angles");
}
BENCHMARK(BM_ZefDetAtan2PowExp);

static void BM_Atan2PowExpBaseline(benchmark::State& state)
{
    const std::vector<float> angles = Angles();
    for (auto _ : state)
        for (float a : angles) {
            benchmark::DoNotOptimize(std::atan2(a, 1.5f));
            benchmark::DoNotOptimize(std::pow(std::fabs(a), 1.7f));
            benchmark::DoNotOptimize(std::exp(a));
        }
    SetRate(state, kAngles, "angles");
}
BENCHMARK(BM_Atan2PowExpBaseline);

// Baseline for skinning: one rigid transform per vertex.
static void BM_RigidTransformBaseline(benchmark::State& state)
{
    Mesh mesh;
    for (auto _ : state) {
        // Uses the same bone as the vertex's first influence in indices.
        for (size_t v = 0; v < kVertices; ++v)
            mesh.out[v].TransformPoint4(mesh.positions[v], mesh.bones[v % kBones]);
        // Makes the compiler assume memory is read here, so the results stored in out count as
        // used on each pass.
        benchmark::ClobberMemory();
    }
    SetRate(state, kVertices, "vertices");
}
BENCHMARK(BM_RigidTransformBaseline);

static void BM_SkinPositionsDirect(benchmark::State& state)
{
    Mesh mesh;
    for (auto _ : state) {
        // A benchmark times the calls; their status is not what it measures.
        (void)ZefSkinPositions(kVertices, mesh.positions.data(), kInfluences, mesh.weights.data(), mesh.palette.data(),
                               mesh.out.data());
        benchmark::ClobberMemory();
    }
    SetRate(state, kVertices, "vertices");
}
BENCHMARK(BM_SkinPositionsDirect);

static void BM_SkinPositionsPalette(benchmark::State& state)
{
    Mesh mesh;
    for (auto _ : state) {
        (void)ZefSkinPositionsPalette(kVertices, mesh.indices.data(), mesh.palette.data(), kBones,
                                      mesh.positions.data(), kInfluences, mesh.weights.data(), mesh.out.data(), 12, 12);
        benchmark::ClobberMemory();
    }
    SetRate(state, kVertices, "vertices");
}
BENCHMARK(BM_SkinPositionsPalette);

// Reads normals instead of positions, and the output array comes second in the call rather than
// after the weights.
static void BM_SkinNormalsPalette(benchmark::State& state)
{
    Mesh mesh;
    for (auto _ : state) {
        (void)ZefSkinNormalsPalette(kVertices, mesh.out.data(), mesh.indices.data(), mesh.palette.data(), kBones,
                                    mesh.normals.data(), kInfluences, mesh.weights.data(), 12, 12);
        benchmark::ClobberMemory();
    }
    SetRate(state, kVertices, "vertices");
}
BENCHMARK(BM_SkinNormalsPalette);

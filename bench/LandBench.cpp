// The landscape's load and its shadow lists.
//
// Load: reading a 300-frame level landscape from its object file in memory, and building the
// land from its stored frames, against the bare walk over the same voxel words that any load has
// to make (setting each solid voxel's presence bit).
//
// Shadow lists: building them for 500, 2,000 and 5,000 chunks scattered over a level, against
// the N^2 bound: a bare loop over every ordered pair of chunk spheres with one dot product each.
// The fixed level area makes the lists grow with the square of the chunks; the same at constant
// density (500 and 5,000 chunks) shows the pass's own growth.
//
// Explosion: a blast of radius 60 in a dense 32 x 32 x 32 frame of 10-unit voxels (carving,
// counts, presence, debris, corner-cache update and rebuild queueing), against the bare walk over
// the voxel box that holds the sphere: one presence test, one scaled-distance test and one bit
// cleared per voxel.
//
// Heightmap relight on an unchanged tick (most ticks of a match), against the bare walk over the
// empty mark words that one tick's budget of 100 units steps over.
#include "code/brantle/land/ExplosionMessage.h"
#include "code/brantle/land/HeightmapLogicEntity.h"
#include "code/brantle/land/LandFramePseudoEntity.h"
#include "code/brantle/land/LandFrameStore.h"
#include "code/brantle/land/LandLevelFile.h"
#include "code/brantle/land/LandShadowTables.h"
#include "code/brantle/land/LandscapeLogicEntity.h"
#include "code/brantle/land/LandscapeState.h"
#include "code/brantle/land/PC_LandChunk.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/files/XBinaryObjectOut.h"
#include "engine/runtime/io/XMemoryStream.h"
#include "engine/runtime/object/ZefClass.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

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

ZefPtr<LandFrameStore> Store(uint32_t x, uint32_t y, uint32_t z, uint32_t seed)
{
    ZefPtr<LandFrameStore> s(static_cast<LandFrameStore*>(LandFrameStore::sClass.CreateInstance()));
    s->m_XSize = uint8_t(x);
    s->m_YSize = uint8_t(y);
    s->m_ZSize = uint8_t(z);
    s->m_Scale = {10, 10, 10};
    s->m_Visible = true;
    uint32_t* v = s->m_Voxels.Edit(x * y * z);
    for (uint32_t i = 0; i < x * y * z; ++i)
        v[i] = ((i * 7 + seed) % 5 != 0) ? (1u | ((i + seed) % 8) << 2) : 0u;
    float* h = s->m_HeightMap.Edit((x + 1) * (z + 1));
    for (uint32_t i = 0; i < (x + 1) * (z + 1); ++i)
        h[i] = float(i % 3) * 0.1f;
    for (MFieldArray<ZnVector2f>* o : {&s->m_EdgeOffset1, &s->m_EdgeOffset2}) {
        ZnVector2f* e = o->Edit(y + 1);
        for (uint32_t i = 0; i <= y; ++i)
            e[i] = {0, 0};
    }
    return s;
}

// 300 frames of 8 x 3 x 8 voxels (57,600 VoxelIds), four to a row of a 75-row level.
ZefPtr<LandFrameStore> Level300()
{
    ZefPtr<LandFrameStore> root = Store(1, 1, 1, 0);
    for (uint32_t i = 0; i < 300; ++i) {
        ZefPtr<LandFrameStore> frame = Store(8, 3, 8, i);
        frame->m_Position = {float(i % 4) * 9.0f, 0.0f, float(i / 4) * 9.0f};
        (void)root->AddChild(frame.Get());
    }
    return root;
}

// Frames of 29 x 1 x 1 voxels: five chunks each, scattered over 3000 x 300 x 3000.
ZefPtr<LandFrameStore> ScatteredChunks(uint32_t chunks)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> spread(-150.0f, 150.0f), height(0.0f, 30.0f);
    ZefPtr<LandFrameStore> root = Store(1, 1, 1, 0);
    for (uint32_t i = 0; i < chunks / 5; ++i) {
        ZefPtr<LandFrameStore> frame = Store(29, 1, 1, 1);
        frame->m_Scale = {1, 1, 1};
        frame->m_Position = {spread(random), height(random), spread(random)};
        (void)root->AddChild(frame.Get());
    }
    return root;
}

// Frames as above at the density of 500 chunks over 3000 x 3000 (the area grows with the chunks),
// so that each chunk has about as many neighbours whatever the count.
ZefPtr<LandFrameStore> ConstantDensityChunks(uint32_t chunks)
{
    std::mt19937 random(5);
    const float half = 150.0f * std::sqrt(float(chunks) / 500.0f);
    std::uniform_real_distribution<float> spread(-half, half), height(0.0f, 30.0f);
    ZefPtr<LandFrameStore> root = Store(1, 1, 1, 0);
    for (uint32_t i = 0; i < chunks / 5; ++i) {
        ZefPtr<LandFrameStore> frame = Store(29, 1, 1, 1);
        frame->m_Scale = {1, 1, 1};
        frame->m_Position = {spread(random), height(random), spread(random)};
        (void)root->AddChild(frame.Get());
    }
    return root;
}

ZefPtr<LandscapeLogicEntity> NewLand()
{
    return ZefPtr<LandscapeLogicEntity>(
        static_cast<LandscapeLogicEntity*>(LandscapeLogicEntity::sClass.CreateInstance()));
}

} // namespace

static void BM_LandLevelRead300Frames(benchmark::State& state)
{
    Ready();
    ZefPtr<LandFrameStore> level = Level300();
    ZefPtr<XMemoryStream> file(XMemoryStream::Create());
    ZefPtr<XBinaryObjectOut> writer(XBinaryObjectOut::Create());
    (void)writer->SetStream(file.Get()); // a benchmark's set-up and timed calls: their status is not what it measures
    (void)writer->WriteReference(level.Get(), nullptr);
    for (auto _ : state) {
        (void)file->Seek(0, kZefSeekSet, nullptr);
        ZefPtr<LandFrameStore> root;
        if (ZefFailed(ReadLandscapeStream(file.Get(), "bench", &root)))
            state.SkipWithError("the level did not read");
        benchmark::DoNotOptimize(root.Get());
    }
}
BENCHMARK(BM_LandLevelRead300Frames)->Unit(benchmark::kMillisecond);

static void BM_LandBuild300Frames(benchmark::State& state)
{
    Ready();
    ZefPtr<LandFrameStore> level = Level300();
    ZefPtr<LandscapeLogicEntity> land = NewLand();
    for (auto _ : state) {
        (void)land->BuildLand(level.Get(), true, nullptr, 0);
        benchmark::DoNotOptimize(GetLandFrameCount());
        land->ClearLand();
    }
}
BENCHMARK(BM_LandBuild300Frames)->Unit(benchmark::kMillisecond);

// Baseline: the walk over the same 57,600 voxel words that sets each solid voxel's bit.
static void BM_VoxelWordWalkBaseline(benchmark::State& state)
{
    Ready();
    ZefPtr<LandFrameStore> level = Level300();
    std::vector<uint32_t> presence(2048);
    for (auto _ : state) {
        uint32_t id = 1;
        for (uint32_t f = 0; f < level->GetChildCount(); ++f) {
            const auto* frame = static_cast<LandFrameStore*>(level->GetChild(f));
            const uint32_t* v = frame->m_Voxels.GetData();
            for (uint32_t i = 0; i < frame->m_Voxels.GetCount(); ++i, ++id)
                if (v[i] & 3u)
                    presence[id >> 5] |= 1u << (id & 31);
        }
        benchmark::DoNotOptimize(presence.data());
    }
}
BENCHMARK(BM_VoxelWordWalkBaseline)->Unit(benchmark::kMillisecond);

// The shadow lists of the level's land, built again and again.
static void RunShadowLists(benchmark::State& state, LandFrameStore* level)
{
    ZefPtr<LandscapeLogicEntity> land = NewLand();
    (void)land->BuildLand(level, true, nullptr, 0);
    for (auto _ : state)
        BuildLandShadowLists();
    state.counters["chunks"] = double(GetLandscapeState().Shadows.ChunkFrame.size());
    state.counters["entries"] = double(GetLandscapeState().Shadows.List.size());
    land->ClearLand();
}

static void BM_LandShadowLists(benchmark::State& state)
{
    Ready();
    ZefPtr<LandFrameStore> level = ScatteredChunks(uint32_t(state.range(0)));
    RunShadowLists(state, level.Get());
}
BENCHMARK(BM_LandShadowLists)->Arg(500)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);

// The same at constant density: its growth from 500 to 5,000 chunks shows whether the pass
// stays near linear in the chunks.
static void BM_LandShadowListsConstantDensity(benchmark::State& state)
{
    Ready();
    ZefPtr<LandFrameStore> level = ConstantDensityChunks(uint32_t(state.range(0)));
    RunShadowLists(state, level.Get());
}
BENCHMARK(BM_LandShadowListsConstantDensity)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

// Baseline: every ordered pair of the same chunk spheres, one dot product each (the N^2 bound).
static void BM_ChunkPairLoopBaseline(benchmark::State& state)
{
    Ready();
    ZefPtr<LandFrameStore> level = ScatteredChunks(uint32_t(state.range(0)));
    ZefPtr<LandscapeLogicEntity> land = NewLand();
    (void)land->BuildLand(level.Get(), true, nullptr, 0);
    std::vector<XVector3> centres;
    for (uint32_t f = 0; f < GetLandFrameCount(); ++f)
        for (uint32_t c = 0; c < GetLandFrame(f)->GetFrame()->GetChildCount(); ++c)
            centres.push_back(GetLandFrame(f)->GetChunk(c)->m_Bounds.Centre);
    const XVector3 light = {0.0f, 1.0f, 0.0f};
    for (auto _ : state) {
        uint32_t close = 0;
        for (size_t x = 0; x < centres.size(); ++x)
            for (size_t y = 0; y < centres.size(); ++y)
                close += XVector3::Dot(light, centres[x] - centres[y]) > 0.0f ? 1u : 0u;
        benchmark::DoNotOptimize(close);
    }
    land->ClearLand();
}
BENCHMARK(BM_ChunkPairLoopBaseline)->Arg(500)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);

namespace {

constexpr float kBlastRadius = 60.0f;

// A dense, flat 32^3 frame of 10-unit voxels centred on the origin.
ZefPtr<LandFrameStore> DenseCube()
{
    ZefPtr<LandFrameStore> root = Store(1, 1, 1, 0);
    ZefPtr<LandFrameStore> cube = Store(32, 32, 32, 0);
    uint32_t* v = cube->m_Voxels.Edit(32 * 32 * 32);
    for (uint32_t i = 0; i < 32 * 32 * 32; ++i)
        v[i] = 1u | (i % 8) << 2;
    // Flat: the voxel centres lie on the plain grid.
    float* h = cube->m_HeightMap.Edit(33 * 33);
    for (uint32_t i = 0; i < 33 * 33; ++i)
        h[i] = 0.0f;
    (void)root->AddChild(cube.Get());
    return root;
}

} // namespace

static void BM_LandExplosionCarve(benchmark::State& state)
{
    Ready();
    ZefPtr<LandFrameStore> level = DenseCube();
    ZefPtr<LandscapeLogicEntity> land = NewLand();
    uint32_t removed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        land->ClearLand();
        (void)land->BuildLand(level.Get(), true, nullptr, 0);
        LandFramePseudoEntity* frame = GetLandFrame(0);
        const uint32_t before = frame->GetFrame()->m_SolidVoxelCount;
        XVector3 centre;
        centre.TransformPoint(frame->GetVoxelCentre(16, 16, 16), frame->GetTransform());
        state.ResumeTiming();
        ExplosionMessage blast(centre, centre, {0, 1, 0}, 50.0f, 1.0f, kBlastRadius, kBlastRadius, kBlastRadius, 1000,
                               0, 0);
        benchmark::DoNotOptimize(frame->Carve(blast));
        removed = before - frame->GetFrame()->m_SolidVoxelCount;
    }
    state.counters["removed"] = double(removed);
    land->ClearLand();
}
BENCHMARK(BM_LandExplosionCarve)->Unit(benchmark::kMicrosecond);

// Baseline: the voxel box of the blast (13 x 13 x 13 of the frame's columns), each voxel tested
// against the sphere and cleared.
static void BM_ExplosionBoxWalkBaseline(benchmark::State& state)
{
    Ready();
    std::vector<uint32_t> full(32 * 32, 0xFFFFFFFFu), columns(full.size());
    const float k = 10.0f / kBlastRadius;
    uint32_t removed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(columns.data(), full.data(), full.size() * 4);
        state.ResumeTiming();
        removed = 0;
        for (uint32_t z = 10; z <= 22; ++z)
            for (uint32_t x = 10; x <= 22; ++x) {
                uint32_t& column = columns[x + 32 * z];
                for (uint32_t y = 10; y <= 22; ++y) {
                    if (((column >> y) & 1u) == 0)
                        continue;
                    const float ex = k * (float(x) - 16.0f), ey = k * (float(y) - 16.0f), ez = k * (float(z) - 16.0f);
                    if (ex * ex + ey * ey + ez * ez < 1.0f) {
                        column &= ~(1u << y);
                        ++removed;
                    }
                }
            }
        benchmark::DoNotOptimize(columns.data());
    }
    state.counters["removed"] = double(removed);
}
BENCHMARK(BM_ExplosionBoxWalkBaseline)->Unit(benchmark::kMicrosecond);

static void BM_HeightmapRelightUnchanged(benchmark::State& state)
{
    Ready();
    ZefPtr<HeightmapLogicEntity> map(static_cast<HeightmapLogicEntity*>(HeightmapLogicEntity::sClass.CreateInstance()));
    IntMessage initialise(kMsgInitialise, 1);
    if (ZefFailed(map->HandleMessage(&initialise)) || map->GetMarkedCount() != 0)
        std::abort();
    for (auto _ : state) {
        map->Relight();
        benchmark::DoNotOptimize(map->GetRelightCursor());
    }
}
BENCHMARK(BM_HeightmapRelightUnchanged)->Unit(benchmark::kNanosecond);

// Baseline: 100 empty mark words read one after the other, the cursor wrapping at the end.
static void BM_RelightMarkWalkBaseline(benchmark::State& state)
{
    std::vector<uint32_t> words(size_t(kHeightmapMarkWords), 0u);
    uint32_t cursor = 0;
    for (auto _ : state) {
        for (uint32_t unit = 0; unit < 100; ++unit) {
            benchmark::DoNotOptimize(words[cursor]);
            cursor = (cursor + 1) % uint32_t(words.size());
        }
        benchmark::DoNotOptimize(cursor);
    }
}
BENCHMARK(BM_RelightMarkWalkBaseline)->Unit(benchmark::kNanosecond);

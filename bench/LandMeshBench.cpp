// One land chunk's mesh rebuild, as a carve asks for once per frame: the rounded surface of a
// 7 x 7 x 7 chunk with its strips traced and its vertices lit (sun and side gradients), against
// the plain walk any mesher of the same voxels makes: per solid voxel, its six neighbour tests and
// the four corners of every exposed face written out.
//
// Chunks: a hillside (a sloped heap with a floor, the usual case), and a checkerboard, the worst
// case for exposed faces (every voxel alone).
#include "code/brantle/graphics/LandChunkSurface.h"
#include "code/brantle/graphics/LandLighting.h"
#include "code/brantle/land/LandChunk.h"
#include "code/brantle/land/LandFrame.h"
#include "code/brantle/land/VoxelColumnGrid.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

bool MeshBenchReady()
{
    static const bool ready = [] {
        if (ZefFailed(ZefRegisterPendingClasses()))
            std::abort();
        ZefSetErrorReportHook([](const char*, void*) {}, nullptr);
        return true;
    }();
    return ready;
}

// A 7 x 7 x 7 frame: 0 a hillside, 1 a checkerboard.
ZefPtr<LandFrame> MeshBenchFrame(int shape)
{
    ZefPtr<LandFrame> f(static_cast<LandFrame*>(LandFrame::sClass.CreateInstance()));
    f->m_XSize = f->m_YSize = f->m_ZSize = 7;
    f->m_EdgeFalloff = f->m_EdgeCrinkle = 1;
    f->m_PeturbCliffs = 0.1f;
    f->m_Transform.SetScale(8, 8, 8);
    f->m_FloorTexXVec = {1, 0, 0};
    f->m_FloorTexYVec = {0, 0, 1};
    f->m_WallTexXVec = {1, 0, 0};
    f->m_WallTexYVec = {0, 1, 0};
    uint32_t* columns = VoxelColumnGrid::Make(f->m_BitArray, 7, 7);
    for (uint32_t z = 0; z < 7; ++z)
        for (uint32_t x = 0; x < 7; ++x)
            for (uint32_t y = 0; y < 7; ++y) {
                const bool solid = shape == 0 ? y <= 1 + (x + z) / 3 - (x * z) % 2 : (x + y + z) % 2 == 0;
                if (solid)
                    columns[x + 7 * z] |= 1u << y;
            }
    return f;
}

void BM_ChunkRebuild(benchmark::State& state)
{
    (void)MeshBenchReady();
    const ZefPtr<LandFrame> f = MeshBenchFrame(int(state.range(0)));
    ZefPtr<LandChunk> chunk(static_cast<LandChunk*>(LandChunk::sClass.CreateInstance()));
    const LandSurfaceTables tables;
    const LandPalette main = LandDefaultPalette(), side = LandNeutralSidePalette();
    const XVector3 sun = {0.3f, 0.9f, 0.3f};
    auto surface = std::make_unique<LandChunkSurface>();
    std::vector<ZefColor4ub> colours(kLandChunkVertexLimit);
    for (auto _ : state) {
        (void)BuildLandChunkSurface(*f, *chunk, f->m_Transform, tables, surface.get());
        for (uint32_t v = 0; v < surface->GetVertexCount(); ++v)
            colours[v] = LandVertexColour(LandLightWord(surface->Normals[v], f->m_Transform, sun, surface->Alphas[v]),
                                          main, side);
        benchmark::DoNotOptimize(colours.data());
        benchmark::ClobberMemory();
    }
    state.counters["vertices"] = double(surface->GetVertexCount());
    state.counters["indices"] = double(surface->GetIndexCount());
}
BENCHMARK(BM_ChunkRebuild)->Arg(0)->Arg(1);

// Baseline: the exposed faces of the same voxels, four corners each.
void BM_ChunkFaceWalkBaseline(benchmark::State& state)
{
    (void)MeshBenchReady();
    const ZefPtr<LandFrame> f = MeshBenchFrame(int(state.range(0)));
    const VoxelColumnGrid grid(f->m_BitArray);
    std::vector<XVector3> corners;
    corners.reserve(8 * kLandChunkVertexLimit);
    static constexpr int kNeighbours[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (auto _ : state) {
        corners.clear();
        for (int y = 0; y < 7; ++y)
            for (int z = 0; z < 7; ++z)
                for (int x = 0; x < 7; ++x) {
                    if (!grid.Test(uint32_t(x), uint32_t(y), uint32_t(z)))
                        continue;
                    for (const auto& n : kNeighbours) {
                        const int nx = x + n[0], ny = y + n[1], nz = z + n[2];
                        if (nx >= 0 && ny >= 0 && nz >= 0 && grid.Test(uint32_t(nx), uint32_t(ny), uint32_t(nz)))
                            continue;
                        for (int c = 0; c < 4; ++c)
                            corners.push_back({float(x) + 0.5f * float(n[0] + (c & 1)), float(y) + 0.5f * float(n[1]),
                                               float(z) + 0.5f * float(n[2] + (c >> 1))});
                    }
                }
        benchmark::DoNotOptimize(corners.data());
        benchmark::ClobberMemory();
    }
    state.counters["vertices"] = double(corners.size());
}
BENCHMARK(BM_ChunkFaceWalkBaseline)->Arg(0)->Arg(1);

} // namespace

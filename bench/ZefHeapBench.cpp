// The engine heap against the C heap, in the same run: small blocks (the pools) and a mix
// of small and large blocks in the proportions the engine allocates.
#include "engine/runtime/memory/ZefHeap.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kBatch = 256;

// Sizes for the mix: mostly pool sizes, some large blocks, a few big ones.
std::vector<size_t> MixSizes()
{
    std::vector<size_t> sizes;
    uint32_t x = 12345;
    for (int i = 0; i < kBatch; ++i) {
        x = x * 1664525u + 1013904223u;
        uint32_t r = (x >> 8) % 100;
        sizes.push_back(r < 80 ? 1 + (x >> 16) % 256 : r < 97 ? 257 + (x >> 12) % 4000 : 16384 + (x >> 12) % 65536);
    }
    return sizes;
}

template <void* (*Alloc)(size_t), void (*Free)(void*)> void AllocFreeSmall(benchmark::State& state)
{
    const size_t size = size_t(state.range(0));
    void* blocks[kBatch];
    for (auto _ : state) {
        for (void*& b : blocks)
            b = Alloc(size);
        benchmark::ClobberMemory();
        for (void* b : blocks)
            Free(b);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

template <void* (*Alloc)(size_t), void (*Free)(void*)> void AllocFreeMix(benchmark::State& state)
{
    const std::vector<size_t> sizes = MixSizes();
    void* blocks[kBatch];
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            blocks[i] = Alloc(sizes[size_t(i)]);
        benchmark::ClobberMemory();
        // Free every other block first, so frees meet both free and used neighbours.
        for (int i = 0; i < kBatch; i += 2)
            Free(blocks[i]);
        for (int i = 1; i < kBatch; i += 2)
            Free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void* SystemMalloc(size_t size)
{
    return std::malloc(size);
}
void SystemFree(void* p)
{
    std::free(p);
}

} // namespace

BENCHMARK(AllocFreeSmall<ZefAlloc, ZefFree>)->Name("ZefAlloc+ZefFree/small")->Arg(16)->Arg(64)->Arg(200);
BENCHMARK(AllocFreeSmall<SystemMalloc, SystemFree>)->Name("malloc+free/small (baseline)")->Arg(16)->Arg(64)->Arg(200);
BENCHMARK(AllocFreeMix<ZefAlloc, ZefFree>)->Name("ZefAlloc+ZefFree/mix");
BENCHMARK(AllocFreeMix<SystemMalloc, SystemFree>)->Name("malloc+free/mix (baseline)");

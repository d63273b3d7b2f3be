// The engine heap against the C heap, in the same run: small blocks (the pools) in batches and
// as one alloc then one free, and a mix of small and large blocks in the proportions the engine
// allocates; then the same with a second thread alive and with two threads allocating.
//
// The entry points go through the calling thread's cache (ZefHeapThreadCache): small blocks and
// large ones up to 4 KB freed by a thread are the next it allocates, without the heap's lock.
// The heap's lock itself costs no atomic instruction while the process has one thread; the game
// always has more (the loader, the sound thread, SDL's own), so the "second thread alive" and
// "two threads" rows are the figures the game sees. They are registered last: once a thread has
// been started the process never counts as single-threaded again.
#include "engine/runtime/memory/ZefHeap.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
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

// One alloc then one free of the same size: the block comes from and goes back to the thread's
// cache (without the cache, from a page it empties every time).
template <void* (*Alloc)(size_t), void (*Free)(void*)> void AllocFreePair(benchmark::State& state)
{
    const size_t size = size_t(state.range(0));
    for (auto _ : state) {
        void* b = Alloc(size);
        benchmark::DoNotOptimize(b);
        Free(b);
    }
    state.SetItemsProcessed(state.iterations());
}

// A thread that sleeps for the rest of the run: with it alive the heap takes its lock the way
// it does in the game.
void StartIdleThread()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Never destroyed: the thread still waits on them when the program exits.
        auto* lock = new std::mutex;
        auto* never = new std::condition_variable;
        std::thread([lock, never] {
            std::unique_lock<std::mutex> guard(*lock);
            never->wait(guard, [] { return false; });
        }).detach();
    });
}

template <void (*Run)(benchmark::State&)> void WithThreadAlive(benchmark::State& state)
{
    StartIdleThread();
    Run(state);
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
BENCHMARK(AllocFreePair<ZefAlloc, ZefFree>)->Name("ZefAlloc+ZefFree/pair")->Arg(16)->Arg(64)->Arg(200);
BENCHMARK(AllocFreePair<SystemMalloc, SystemFree>)->Name("malloc+free/pair (baseline)")->Arg(16)->Arg(64)->Arg(200);

// From here on the process has a second thread.
BENCHMARK(WithThreadAlive<AllocFreeSmall<ZefAlloc, ZefFree>>)
    ->Name("ZefAlloc+ZefFree/small, thread alive")
    ->Arg(16)
    ->Arg(64);
BENCHMARK(WithThreadAlive<AllocFreeSmall<SystemMalloc, SystemFree>>)
    ->Name("malloc+free/small, thread alive (baseline)")
    ->Arg(16)
    ->Arg(64);
BENCHMARK(WithThreadAlive<AllocFreePair<ZefAlloc, ZefFree>>)
    ->Name("ZefAlloc+ZefFree/pair, thread alive")
    ->Arg(16)
    ->Arg(64);
BENCHMARK(WithThreadAlive<AllocFreePair<SystemMalloc, SystemFree>>)
    ->Name("malloc+free/pair, thread alive (baseline)")
    ->Arg(16)
    ->Arg(64);
// The main thread and the loader both allocating: time per batch on each thread.
BENCHMARK(AllocFreeSmall<ZefAlloc, ZefFree>)->Name("ZefAlloc+ZefFree/small, two threads")->Arg(64)->Threads(2);
BENCHMARK(AllocFreeSmall<SystemMalloc, SystemFree>)
    ->Name("malloc+free/small, two threads (baseline)")
    ->Arg(64)
    ->Threads(2);
BENCHMARK(AllocFreeMix<ZefAlloc, ZefFree>)->Name("ZefAlloc+ZefFree/mix, two threads")->Threads(2);
BENCHMARK(AllocFreeMix<SystemMalloc, SystemFree>)->Name("malloc+free/mix, two threads (baseline)")->Threads(2);

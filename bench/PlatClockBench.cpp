/*
 * Times one read of PlatMonotonicMicroseconds against one of std::chrono::steady_clock;
 * DoNotOptimize keeps each otherwise unused result, so the compiler cannot drop the measured read.
 */
#include "engine/platform/time/PlatClock.h"

#include <benchmark/benchmark.h>
#include <chrono>

static void BM_PlatMonotonicMicroseconds(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(PlatMonotonicMicroseconds());
}
BENCHMARK(BM_PlatMonotonicMicroseconds);

// Baseline: the standard library's steady clock.
static void BM_SteadyClockBaseline(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(std::chrono::steady_clock::now());
}
BENCHMARK(BM_SteadyClockBaseline);

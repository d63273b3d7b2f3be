// A whole match without a display (two sides of two Gribs on Greenhill, the standard script, the
// recorded input of the match test, with its bazookas, grenades and skipped goes): how much faster
// than real time it runs on one core, start-up and the end of game included and its play phase
// alone (from the first turn's start to the decision), and what one 20 ms logic tick of the play
// costs (mean and 99th percentile). The baselines are the same match played in real time: their
// iteration time is the match's own game time, so the ratio reads "times real time". Beside the
// wall-time figures, x_realtime_cpu gives the same ratio by the process's CPU time, which a
// neighbour taking the core away does not inflate. BM_WholeMatch times the match inside this
// already started process; BM_WholeMatchProgram times the match program from its start to its
// exit, which is what a player or a server pays.
#include "engine/runtime/base/ZefReportError.h"
#include "tools/brantlematch/MatchDriver.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// CPU seconds of the whole process so far.
double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

MatchOptions StandardMatch()
{
    static const std::string input = [] {
        std::ifstream in(MATCH_INPUT_PATH, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }();
    MatchOptions options;
    std::string error;
    if (!options.Input.Parse(input, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::abort();
    }
    return options;
}

struct MatchTiming
{
    double Whole = 0.0;    // wall seconds, start-up included
    double Play = 0.0;     // wall seconds from the first turn's start to the decision
    double WholeCpu = 0.0; // the same in CPU seconds
    double PlayCpu = 0.0;
    uint32_t GameMs = 0;       // the match's own time
    uint32_t PlayMs = 0;       // its time from the first turn's start to the decision
    std::vector<double> Ticks; // wall seconds of each logic tick of the play phase
    int32_t Turns = 0;
};

MatchTiming PlayMatch()
{
    static const bool ready = [] {
        // The game finds its data in the folder it runs in; its reports would only slow it.
        if (chdir(ZEF_BUILD_DIR) != 0)
            std::abort();
        ZefSetErrorReportHook([](const char*, void*) {}, nullptr);
        return true;
    }();
    (void)ready;
    MatchTiming timing;
    MatchDriver driver;
    const Clock::time_point start = Clock::now();
    const double startCpu = CpuSeconds();
    double playStartCpu = 0.0, playEndCpu = 0.0;
    if (ZefFailed(driver.Start(StandardMatch())))
        std::abort();
    // The play phase runs from the first turn's start to the decision; the end of game (its
    // scene, the way back to the front end) belongs to the whole match only.
    Clock::time_point playStart{}, playEnd{};
    uint32_t playStartMs = 0, playEndMs = 0;
    timing.Ticks.reserve(20000);
    for (bool more = true; more;) {
        const Clock::time_point before = Clock::now();
        more = driver.Step();
        const Clock::time_point after = Clock::now();
        if (driver.GetTurn() == 0 || playEnd != Clock::time_point{})
            continue;
        if (playStart == Clock::time_point{}) {
            playStart = after; // the first turn began in this tick
            playStartCpu = CpuSeconds();
            playStartMs = driver.GetResult().MatchMs;
            continue;
        }
        timing.Ticks.push_back(Seconds(after - before));
        if (driver.IsDecided() || !more) {
            playEnd = after;
            playEndCpu = CpuSeconds();
            playEndMs = driver.GetResult().MatchMs;
        }
    }
    const Clock::time_point end = Clock::now();
    timing.WholeCpu = CpuSeconds() - startCpu;
    timing.PlayCpu = playEndCpu - playStartCpu;
    driver.Finish();
    timing.Whole = Seconds(end - start);
    timing.Play = Seconds(playEnd - playStart);
    timing.GameMs = driver.GetResult().MatchMs;
    timing.PlayMs = playEndMs - playStartMs;
    timing.Turns = driver.GetResult().Turns;
    return timing;
}

// One match's figures, measured once for the baselines.
const MatchTiming& ReferenceMatch()
{
    static const MatchTiming reference = PlayMatch();
    return reference;
}

void ReportTicks(benchmark::State& state, std::vector<double> ticks)
{
    if (ticks.empty())
        return;
    std::sort(ticks.begin(), ticks.end());
    double sum = 0.0;
    for (double t : ticks)
        sum += t;
    state.counters["tick_mean_us"] = 1e6 * sum / double(ticks.size());
    state.counters["tick_p99_us"] = 1e6 * ticks[std::min(ticks.size() - 1, ticks.size() * 99 / 100)];
}

void BM_WholeMatch(benchmark::State& state)
{
    MatchTiming timing;
    for (auto _ : state) {
        timing = PlayMatch();
        state.SetIterationTime(timing.Whole);
    }
    state.counters["turns"] = timing.Turns;
    state.counters["game_s"] = timing.GameMs / 1000.0;
    state.counters["x_realtime"] = timing.GameMs / 1000.0 / timing.Whole;
    state.counters["x_realtime_cpu"] = timing.GameMs / 1000.0 / timing.WholeCpu;
    ReportTicks(state, timing.Ticks);
}
BENCHMARK(BM_WholeMatch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_MatchPlayPhase(benchmark::State& state)
{
    MatchTiming timing;
    for (auto _ : state) {
        timing = PlayMatch();
        state.SetIterationTime(timing.Play);
    }
    state.counters["x_realtime"] = timing.PlayMs / 1000.0 / timing.Play;
    state.counters["x_realtime_cpu"] = timing.PlayMs / 1000.0 / timing.PlayCpu;
    if (!timing.Ticks.empty())
        state.counters["tick_mean_cpu_us"] = 1e6 * timing.PlayCpu / double(timing.Ticks.size());
    ReportTicks(state, timing.Ticks);
}
BENCHMARK(BM_MatchPlayPhase)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// The same match as the match program plays it, from the process's start to its exit (loading
// its libraries, reading the data and writing its lines included), timed by the wall clock and by
// the child's CPU time. Its game time is the in-process match's: the match is the same.
struct ProgramTiming
{
    double Wall = 0.0;
    double Cpu = 0.0;
};

ProgramTiming RunMatchProgram()
{
    char program[] = MATCH_PROGRAM_PATH;
    char root[] = ZEF_BUILD_DIR;
    char input[] = MATCH_INPUT_PATH;
    char rootSwitch[] = "--root", inputSwitch[] = "--input", outSwitch[] = "--out", out[] = "/dev/null";
    char* argv[] = {program, rootSwitch, root, inputSwitch, input, outSwitch, out, nullptr};
    const Clock::time_point start = Clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, program, nullptr, nullptr, argv, environ) != 0)
        std::abort();
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::abort();
    ProgramTiming timing;
    timing.Wall = Seconds(Clock::now() - start);
    timing.Cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    return timing;
}

void WholeMatchProgram(benchmark::State& state, bool byCpu)
{
    const double gameSeconds = ReferenceMatch().GameMs / 1000.0;
    ProgramTiming timing;
    for (auto _ : state) {
        timing = RunMatchProgram();
        state.SetIterationTime(byCpu ? timing.Cpu : timing.Wall);
    }
    state.counters["x_realtime"] = gameSeconds / timing.Wall;
    state.counters["x_realtime_cpu"] = gameSeconds / timing.Cpu;
}
void BM_WholeMatchProgram(benchmark::State& state)
{
    WholeMatchProgram(state, false);
}
BENCHMARK(BM_WholeMatchProgram)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
void BM_WholeMatchProgramCpu(benchmark::State& state)
{
    WholeMatchProgram(state, true);
}
BENCHMARK(BM_WholeMatchProgramCpu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// The baselines: the same match in real time, one iteration lasting its game time.
void BM_WholeMatchInRealTimeBaseline(benchmark::State& state)
{
    const MatchTiming& reference = ReferenceMatch();
    for (auto _ : state)
        state.SetIterationTime(reference.GameMs / 1000.0);
    state.counters["tick_mean_us"] = 20000;
    state.counters["tick_p99_us"] = 20000;
}
BENCHMARK(BM_WholeMatchInRealTimeBaseline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_PlayPhaseInRealTimeBaseline(benchmark::State& state)
{
    const MatchTiming& reference = ReferenceMatch();
    for (auto _ : state)
        state.SetIterationTime(reference.PlayMs / 1000.0);
}
BENCHMARK(BM_PlayPhaseInRealTimeBaseline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// The logic tick: each iteration's time is the mean (or the 99th percentile) of one match's ticks.
void TickFigure(benchmark::State& state, bool percentile)
{
    for (auto _ : state) {
        MatchTiming timing = PlayMatch();
        std::sort(timing.Ticks.begin(), timing.Ticks.end());
        double sum = 0.0;
        for (double t : timing.Ticks)
            sum += t;
        const size_t n = timing.Ticks.size();
        state.SetIterationTime(n == 0       ? 0.0
                               : percentile ? timing.Ticks[std::min(n - 1, n * 99 / 100)]
                                            : sum / double(n));
    }
}
void BM_MatchTickMean(benchmark::State& state)
{
    TickFigure(state, false);
}
BENCHMARK(BM_MatchTickMean)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2);
void BM_MatchTickP99(benchmark::State& state)
{
    TickFigure(state, true);
}
BENCHMARK(BM_MatchTickP99)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2);

// A logic tick of real time: 20 ms.
void BM_RealTimeTickBaseline(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(0.020);
}
BENCHMARK(BM_RealTimeTickBaseline)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2);

} // namespace

// A logic tick of the match with a cluster of 20 bomblets in flight: on the first turn of a match
// without input, a burst of 20 bomblets of the cluster grenade's record high over the active
// Grib; each iteration's time is the mean tick while all 20 fly (against the 20 ms tick above).
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/weapons/ClusterGeneratorLogicEntity.h"
#include "code/brantle/weapons/ParabolicPayloadLogicEntity.h"

namespace {

constexpr uint32_t kBurstBomblets = 20;

// The mean wall time of the ticks with the whole burst in flight (their number in ticks); 0 when
// it never flew.
double BombletBurstTickMean(int* ticks)
{
    if (chdir(ZEF_BUILD_DIR) != 0)
        std::abort();
    ZefSetErrorReportHook([](const char*, void*) {}, nullptr);
    MatchDriver driver;
    if (ZefFailed(driver.Start(MatchOptions{})))
        std::abort();
    for (int frame = 0; frame < 2000 && driver.GetTurn() == 0; ++frame)
        (void)driver.Step();
    ZefPtr<XDataResource> resource;
    if (ZefFailed(ZNGetDataResource("kWeaponClusterGrenade", &resource)))
        std::abort();
    {
        DataResourceEdit edit;
        auto* record = static_cast<PayloadWeaponPropertiesContainer*>(resource->BeginEdit(&edit));
        record->SetNumBomblets(kBurstBomblets);
        (void)edit.EndEdit(); // the record's readers learn nothing of the burst
    }
    const GribDataContainer* grib = ZNGetGribData(ZNGetActiveGribEntitySlot());
    const XVector3 above =
        (grib != nullptr ? grib->GetPosition() : XVector3{0.0f, 0.0f, 0.0f}) + XVector3{0.0f, 400.0f, 0.0f};
    ZefPtr<ClusterGeneratorLogicEntity> generator(
        static_cast<ClusterGeneratorLogicEntity*>(ClusterGeneratorLogicEntity::sClass.CreateInstance()));
    generator->Setup(resource, above, XVector3{0.0f, 0.0f, 0.0f}, XVector3{0.0f, 0.0f, 0.0f});
    const int before = ParabolicPayloadLogicEntity::sClass.GetLiveCount();
    if (ZNAddWorldObject(generator.Get()) == kNoTask)
        std::abort();
    generator.Reset();
    double sum = 0.0;
    *ticks = 0;
    for (int frame = 0; frame < 500; ++frame) {
        const bool burst = ParabolicPayloadLogicEntity::sClass.GetLiveCount() - before >= int(kBurstBomblets);
        const Clock::time_point start = Clock::now();
        const bool more = driver.Step();
        const double seconds = Seconds(Clock::now() - start);
        if (burst) {
            sum += seconds;
            ++*ticks;
        } else if (*ticks > 0 || !more) {
            break; // the first bomblet has gone off
        }
    }
    driver.Finish();
    return *ticks > 0 ? sum / *ticks : 0.0;
}

void BM_MatchTickTwentyBomblets(benchmark::State& state)
{
    int ticks = 0;
    for (auto _ : state)
        state.SetIterationTime(BombletBurstTickMean(&ticks));
    state.counters["ticks_in_flight"] = ticks;
}
BENCHMARK(BM_MatchTickTwentyBomblets)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2);

} // namespace

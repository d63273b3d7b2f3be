// The game's data access per call: a value read and written by name (2,000 names in turn, and a
// few names used over and over as game code does with its literal names), and a Grib record read
// through the record cache, against a standard hash map keyed by text in the same run.
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefCore.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kNames = 2000;

std::vector<std::string> MakeNames()
{
    std::vector<std::string> names;
    for (int i = 0; i < kNames; ++i)
        names.push_back("Game.Value." + std::to_string(i));
    return names;
}

// The singleton manager holding kNames int32 values and sixteen Grib records, caches filled.
XDataResourceManager* PrepareManager(const std::vector<std::string>& names)
{
    // A benchmark times the calls; their status is not what it measures.
    (void)ZefRegisterPendingClasses();
    XDataResourceManager* m = ZefGetDataResourceManager();
    (void)m->Reset();
    for (int i = 0; i < kNames; ++i)
        (void)m->AddResource(XString(names[size_t(i)].c_str()), int32_t(i), 6, 0);
    for (int i = 0; i < kGribSlotCount; ++i) {
        ZefPtr<XContainer> grib(static_cast<XContainer*>(GribDataContainer::sClass.CreateInstance()));
        std::string name = "Grib.Data" + std::string(i < 10 ? "0" : "") + std::to_string(i);
        (void)m->AddResource(XString(name.c_str()), grib.Get(), 14, 0);
    }
    ZNCacheGameDataHandles();
    return m;
}

void Finish(XDataResourceManager* m)
{
    ZNReleaseGameDataHandles();
    (void)m->Reset();
    (void)ZefGetCore()->ReleaseAllServices();
}

void BM_ZNGetDataInt(benchmark::State& state)
{
    std::vector<std::string> names = MakeNames();
    XDataResourceManager* m = PrepareManager(names);
    size_t i = 0;
    int64_t sum = 0;
    for (auto _ : state) {
        int32_t v = 0;
        (void)ZNGetDataInt(names[i].c_str(), &v);
        sum += v;
        i = (i + 1) % names.size();
    }
    benchmark::DoNotOptimize(sum);
    Finish(m);
}
BENCHMARK(BM_ZNGetDataInt);

// Four names, each the same text every call (game code names its values with literals): the
// manager's cache answers.
void BM_ZNGetDataIntCacheHit(benchmark::State& state)
{
    std::vector<std::string> names = MakeNames();
    XDataResourceManager* m = PrepareManager(names);
    size_t i = 0;
    int64_t sum = 0;
    for (auto _ : state) {
        int32_t v = 0;
        // a benchmark's set-up and timed calls: their status is not what it measures
        (void)ZNGetDataInt(names[i].c_str(), &v);
        sum += v;
        i = (i + 1) & 3;
    }
    benchmark::DoNotOptimize(sum);
    Finish(m);
}
BENCHMARK(BM_ZNGetDataIntCacheHit);

void BM_ZNSetDataInt(benchmark::State& state)
{
    std::vector<std::string> names = MakeNames();
    XDataResourceManager* m = PrepareManager(names);
    size_t i = 0;
    int32_t value = 0;
    for (auto _ : state) {
        (void)ZNSetDataInt(names[i].c_str(), ++value); // a changed value each time: stored, hooks run
        i = (i + 1) % names.size();
    }
    Finish(m);
}
BENCHMARK(BM_ZNSetDataInt);

void BM_CachedGribRead(benchmark::State& state)
{
    std::vector<std::string> names = MakeNames();
    XDataResourceManager* m = PrepareManager(names);
    int32_t slot = 0;
    int64_t sum = 0;
    for (auto _ : state) {
        sum += ZNGetGribData(slot)->GetEnergy();
        slot = (slot + 1) & 15;
    }
    benchmark::DoNotOptimize(sum);
    Finish(m);
}
BENCHMARK(BM_CachedGribRead);

std::unordered_map<std::string, int32_t> FilledMap(const std::vector<std::string>& names)
{
    std::unordered_map<std::string, int32_t> map;
    for (int i = 0; i < kNames; ++i)
        map[names[size_t(i)]] = i;
    return map;
}

// The baseline of the reads: names taken in turn (or the first `used` names over and over).
void BaselineGets(benchmark::State& state, size_t used)
{
    std::vector<std::string> names = MakeNames();
    std::unordered_map<std::string, int32_t> map = FilledMap(names);
    size_t i = 0;
    int64_t sum = 0;
    for (auto _ : state) {
        auto it = map.find(names[i]);
        sum += it != map.end() ? it->second : 0;
        i = (i + 1) % used;
    }
    benchmark::DoNotOptimize(sum);
}

void BM_BaselineUnorderedMap(benchmark::State& state)
{
    BaselineGets(state, kNames);
}
BENCHMARK(BM_BaselineUnorderedMap);

void BM_BaselineUnorderedMapFewNames(benchmark::State& state)
{
    BaselineGets(state, 4);
}
BENCHMARK(BM_BaselineUnorderedMapFewNames);

// The baseline of the writes: a changed value stored under each name in turn (no hooks).
void BM_BaselineUnorderedMapSet(benchmark::State& state)
{
    std::vector<std::string> names = MakeNames();
    std::unordered_map<std::string, int32_t> map = FilledMap(names);
    size_t i = 0;
    int32_t value = 0;
    for (auto _ : state) {
        auto it = map.find(names[i]);
        if (it != map.end())
            it->second = ++value;
        benchmark::ClobberMemory();
        i = (i + 1) % names.size();
    }
}
BENCHMARK(BM_BaselineUnorderedMapSet);

} // namespace

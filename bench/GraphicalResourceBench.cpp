// The graphical resource manager: looking names up (1,000 names in turn, and one name over and
// over) against a plain hash map of the same texts; creating and releasing a pooled instance by
// name; loading a 1,000-entry bundle against only reading its bytes.
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/XStorage.h"
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/object/ZefStaticRegistration.h"
#include "engine/scene/actions/XActionClass.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

void StartOnce()
{
    static bool started = [] {
        // A benchmark times the calls; their status is not what it measures.
        (void)ZefRegisterPendingClasses();
        (void)ZefFileStaticRegistrations();
        (void)ZefStartActionSystem();
        return true;
    }();
    (void)started;
}

// 1,000 null resources in section 12, registered with a fresh manager.
struct Resources
{
    Resources()
    {
        StartOnce();
        for (int i = 0; i < 1000; ++i)
            Names.push_back("Marker." + std::to_string(i));
        for (const std::string& n : Names)
            Rows.push_back({n.c_str(), 12, 3});
        Grm = ZefGetGraphicalResourceManager();
        (void)Grm->RegisterNullResources(Rows.data(), uint32_t(Rows.size()));
    }
    ~Resources()
    {
        (void)Grm->Shutdown();
        (void)ZefGetCore()->ReleaseService(kGraphicalResourceManagerGuid);
    }
    std::vector<std::string> Names;
    std::vector<ZefNullResourceRow> Rows;
    XGraphicalResourceManager* Grm = nullptr;
};

// Lookups of the 1,000 names in turn (what a level load or a spawning wave does), each against a
// hash map of the same texts; and of one name over and over, where the manager's cache keyed by
// the text's address answers.
std::unordered_map<std::string, int> PlainMap(const Resources& r)
{
    std::unordered_map<std::string, int> map;
    for (size_t i = 0; i < r.Names.size(); ++i)
        map.emplace(r.Names[i], int(i));
    return map;
}

void BM_PlainHashMapLookupNamesInTurn(benchmark::State& state)
{
    Resources r;
    std::unordered_map<std::string, int> map = PlainMap(r);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(r.Names[i]));
        i = i + 1 < r.Names.size() ? i + 1 : 0;
    }
}
BENCHMARK(BM_PlainHashMapLookupNamesInTurn);

void BM_FindResourceNamesInTurn(benchmark::State& state)
{
    Resources r;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(r.Grm->FindResource(r.Names[i].c_str()));
        i = i + 1 < r.Names.size() ? i + 1 : 0;
    }
}
BENCHMARK(BM_FindResourceNamesInTurn);

void BM_PlainHashMapLookupOneName(benchmark::State& state)
{
    Resources r;
    std::unordered_map<std::string, int> map = PlainMap(r);
    const std::string& name = r.Names[512];
    for (auto _ : state)
        benchmark::DoNotOptimize(map.find(name));
}
BENCHMARK(BM_PlainHashMapLookupOneName);

void BM_FindResourceOneName(benchmark::State& state)
{
    Resources r;
    const char* name = r.Names[512].c_str(); // the same text each time: the cache answers
    for (auto _ : state)
        benchmark::DoNotOptimize(r.Grm->FindResource(name));
}
BENCHMARK(BM_FindResourceOneName);

void BM_CreateAndReleaseInstance(benchmark::State& state)
{
    Resources r;
    (void)r.Grm->LoadSection(12);
    for (auto _ : state) {
        XGraphicalInstanceCore* instance = nullptr;
        (void)r.Grm->CreateInstance("Marker.512", &instance, kDefaultSceneBin, false);
        instance->Release();
    }
}
BENCHMARK(BM_CreateAndReleaseInstance);

struct Bundle
{
    Bundle()
    {
        char pattern[] = "/tmp/zef_bench_bundle_XXXXXX";
        Folder = mkdtemp(pattern);
        Resources r;
        (void)r.Grm->SetBundlePath((Folder.string() + "/").c_str(), nullptr, false);
        (void)r.Grm->SaveBundle(12, nullptr);
        Path = r.Grm->BundlePathOf(12);
    }
    ~Bundle() { std::filesystem::remove_all(Folder); }
    std::filesystem::path Folder;
    std::string Path;
};

void BM_ReadBundleBytes(benchmark::State& state)
{
    Bundle bundle;
    for (auto _ : state) {
        XStream* file = nullptr;
        (void)ZefOpenGivenPath(bundle.Path.c_str(), kZefOpenRead, &file);
        std::vector<uint8_t> bytes;
        (void)ZefBundleReader::ReadAll(file, &bytes, nullptr);
        file->Release();
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_ReadBundleBytes)->Unit(benchmark::kMillisecond);

void BM_LoadBundleSection(benchmark::State& state)
{
    Bundle bundle;
    Resources r;
    (void)r.Grm->SetBundlePath((bundle.Folder.string() + "/").c_str(), "Bundl%03d.zef", false);
    for (auto _ : state) {
        (void)r.Grm->LoadSection(12);
        state.PauseTiming();
        (void)r.Grm->UnloadSection(12);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadBundleSection)->Unit(benchmark::kMillisecond);

} // namespace

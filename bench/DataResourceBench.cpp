// Data resource lookups by name, the hot path of the game's shared values, against a standard
// hash map keyed by text in the same run.
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kNames = 2000;

std::vector<XString> MakeNames()
{
    std::vector<XString> names;
    for (int i = 0; i < kNames; ++i)
        names.emplace_back(("Tweak.Value." + std::to_string(i)).c_str());
    return names;
}

void BM_ManagerGetFloat(benchmark::State& state)
{
    ZefPtr<XDataResourceManager> m(
        static_cast<XDataResourceManager*>(ZefCreateObject<XDataResourceManager>(XDataResourceManager::sClass)));
    std::vector<XString> names = MakeNames();
    for (int i = 0; i < kNames; ++i)
        m->AddResource(names[size_t(i)], float(i), 6, 0);
    size_t i = 0;
    float sum = 0;
    for (auto _ : state) {
        float v = 0;
        m->GetFloat(names[i], &v); // the same string objects each round: the cache answers
        sum += v;
        i = (i + 1) % names.size();
    }
    benchmark::DoNotOptimize(sum);
    m->Reset();
}
BENCHMARK(BM_ManagerGetFloat);

void BM_ManagerGetFloatFreshText(benchmark::State& state)
{
    ZefPtr<XDataResourceManager> m(
        static_cast<XDataResourceManager*>(ZefCreateObject<XDataResourceManager>(XDataResourceManager::sClass)));
    std::vector<XString> names = MakeNames();
    for (int i = 0; i < kNames; ++i)
        m->AddResource(names[size_t(i)], float(i), 6, 0);
    std::vector<std::string> texts;
    for (const XString& n : names)
        texts.emplace_back(n.GetText());
    size_t i = 0;
    float sum = 0;
    for (auto _ : state) {
        float v = 0;
        m->GetFloat(XString(texts[i].c_str()), &v); // a new text each time: hashed lookups
        sum += v;
        i = (i + 1) % texts.size();
    }
    benchmark::DoNotOptimize(sum);
    m->Reset();
}
BENCHMARK(BM_ManagerGetFloatFreshText);

void BM_BaselineUnorderedMap(benchmark::State& state)
{
    std::unordered_map<std::string, float> map;
    std::vector<std::string> texts;
    for (int i = 0; i < kNames; ++i) {
        texts.push_back("Tweak.Value." + std::to_string(i));
        map[texts.back()] = float(i);
    }
    size_t i = 0;
    float sum = 0;
    for (auto _ : state) {
        auto it = map.find(texts[i]);
        sum += it != map.end() ? it->second : 0.0f;
        i = (i + 1) % texts.size();
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_BaselineUnorderedMap);

} // namespace

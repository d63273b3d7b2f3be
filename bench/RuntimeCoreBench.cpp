// Runtime core costs against their standard-library baselines in the same run.
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/object/ZefRefArray.h"
#include "engine/runtime/text/XString.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

class BenchThing : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(BenchThing, ZefNoParent, "{BE7C0000-0000-4000-8000-000000000001}")
};
ZEF_IMPLEMENT_CLASS(BenchThing, ZefNoParent)

static const char kText[] = "Data/Levels/Island03/Terrain.bank";

static void BM_XStringCopy(benchmark::State& state)
{
    XString source(kText);
    for (auto _ : state) {
        XString copy(source);
        benchmark::DoNotOptimize(copy.GetText());
    }
}
BENCHMARK(BM_XStringCopy);

static void BM_StdStringCopy(benchmark::State& state)
{
    std::string source(kText);
    for (auto _ : state) {
        std::string copy(source);
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_StdStringCopy);

static void BM_XStringAppendChars(benchmark::State& state)
{
    for (auto _ : state) {
        XString s;
        // A benchmark times the calls; their status is not what it measures.
        for (int i = 0; i < 64; ++i)
            (void)s.AppendChar('a');
        benchmark::DoNotOptimize(s.GetText());
    }
}
BENCHMARK(BM_XStringAppendChars);

static void BM_StdStringAppendChars(benchmark::State& state)
{
    for (auto _ : state) {
        std::string s;
        for (int i = 0; i < 64; ++i)
            s.push_back('a');
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_StdStringAppendChars);

static void BM_ZefPtrCopy(benchmark::State& state)
{
    ZefPtr<ZefObjectBase> held = BenchThing::sClass.CreateInstance();
    for (auto _ : state) {
        ZefPtr<ZefObjectBase> copy(held);
        benchmark::DoNotOptimize(copy.Get());
    }
}
BENCHMARK(BM_ZefPtrCopy);

static void BM_SharedPtrCopy(benchmark::State& state)
{
    auto held = std::make_shared<int>(1);
    for (auto _ : state) {
        std::shared_ptr<int> copy(held);
        benchmark::DoNotOptimize(copy.get());
    }
}
BENCHMARK(BM_SharedPtrCopy);

static void BM_CreateAndRelease(benchmark::State& state)
{
    for (auto _ : state) {
        ZefPtr<ZefObjectBase> object = BenchThing::sClass.CreateInstance();
        benchmark::DoNotOptimize(object.Get());
    }
}
BENCHMARK(BM_CreateAndRelease);

static void BM_MakeSharedBaseline(benchmark::State& state)
{
    for (auto _ : state) {
        auto object = std::make_shared<std::array<char, sizeof(BenchThing)>>();
        benchmark::DoNotOptimize(object.get());
    }
}
BENCHMARK(BM_MakeSharedBaseline);

static void BM_RefArrayAppend(benchmark::State& state)
{
    ZefPtr<ZefObjectBase> held = BenchThing::sClass.CreateInstance();
    for (auto _ : state) {
        ZefRefArray array;
        for (int i = 0; i < 256; ++i)
            array.Append(held.Get());
        benchmark::DoNotOptimize(array.Items());
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_RefArrayAppend);

static void BM_VectorOfSharedAppend(benchmark::State& state)
{
    auto held = std::make_shared<int>(1);
    for (auto _ : state) {
        std::vector<std::shared_ptr<int>> array;
        for (int i = 0; i < 256; ++i)
            array.push_back(held);
        benchmark::DoNotOptimize(array.data());
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_VectorOfSharedAppend);

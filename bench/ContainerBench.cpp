// Containers against plain C++ baselines: cloning a record with a large array (shared storage
// against a vector copy), field lookup by name (against an unordered_map), and the type
// converter's Float32 -> Int32 (against a plain loop).
#include "engine/runtime/described/MField.h"
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/described/XTypeConverter.h"
#include "engine/runtime/described/XValueType.h"
#include "engine/runtime/object/ZefPtr.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace {

class BenchRecord : public XContainer
{
    ZEF_DECLARE_CLASS(BenchRecord, XContainer, "{B3C4D5E6-0000-4000-8000-00000000BE01}")
public:
    uint32_t m_Count = 0;
    float m_Scale = 1.0f;
    XString m_Name;
    MFieldArray<float> m_Samples;
};
ZEF_IMPLEMENT_CLASS(BenchRecord, XContainer, .Schema = true)

ZefResult BenchRecord::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD(BenchRecord, m_Count, "Count", XVT_Uint32));
    cls->Add(ZEF_FIELD(BenchRecord, m_Scale, "Scale", XVT_Float32), 1.0f);
    cls->Add(ZEF_FIELD(BenchRecord, m_Name, "Name", XVT_String));
    cls->AddMField(ZEF_MFIELD(BenchRecord, m_Samples, "Samples", XVT_Float32));
    return cls->FinishSchema();
}

constexpr uint32_t kSamples = 4096;

void BM_CloneRecordSharingItsArray(benchmark::State& state)
{
    ZefPtr<BenchRecord> source(static_cast<BenchRecord*>(BenchRecord::sClass.CreateInstance()));
    float* samples = source->m_Samples.Edit(kSamples);
    for (uint32_t i = 0; i < kSamples; ++i)
        samples[i] = float(i);
    for (auto _ : state) {
        ZefPtr<XContainer> copy(XContainer::Clone(source.Get()));
        benchmark::DoNotOptimize(copy.Get());
    }
}
BENCHMARK(BM_CloneRecordSharingItsArray);

void BM_Baseline_VectorCopy(benchmark::State& state)
{
    std::vector<float> source(kSamples);
    for (uint32_t i = 0; i < kSamples; ++i)
        source[i] = float(i);
    for (auto _ : state) {
        std::vector<float> copy = source;
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_Baseline_VectorCopy);

void BM_FindFieldByName(benchmark::State& state)
{
    ZefPtr<BenchRecord> record(static_cast<BenchRecord*>(BenchRecord::sClass.CreateInstance()));
    XContainerClass& cls = BenchRecord::sClass;
    for (auto _ : state)
        benchmark::DoNotOptimize(cls.FindField("Samples"));
}
BENCHMARK(BM_FindFieldByName);

void BM_Baseline_UnorderedMapFind(benchmark::State& state)
{
    std::unordered_map<std::string, int> names = {{"Count", 0}, {"Scale", 1}, {"Name", 2}, {"Samples", 3}};
    for (auto _ : state)
        benchmark::DoNotOptimize(names.find("Samples"));
}
BENCHMARK(BM_Baseline_UnorderedMapFind);

void BM_ConvertFloat32ToInt32(benchmark::State& state)
{
    std::vector<float> source(kSamples, -2.7f);
    std::vector<int32_t> target(kSamples);
    XTypeConverter* converter = XTypeConverter::Get();
    for (auto _ : state) {
        // A benchmark times the calls; their status is not what it measures.
        (void)converter->Convert(source.data(), &XVT_Float32, target.data(), &XVT_Int32, kSamples);
        benchmark::DoNotOptimize(target.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSamples);
}
BENCHMARK(BM_ConvertFloat32ToInt32);

// Baseline: a plain cast per value. It skips the range check the converter makes (a value that
// no int32 holds is undefined for the cast; the converter keeps the low bits of its 64-bit
// truncation).
void BM_Baseline_CastLoop(benchmark::State& state)
{
    std::vector<float> source(kSamples, -2.7f);
    std::vector<int32_t> target(kSamples);
    for (auto _ : state) {
        for (uint32_t i = 0; i < kSamples; ++i)
            target[i] = int32_t(source[i]);
        benchmark::DoNotOptimize(target.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSamples);
}
BENCHMARK(BM_Baseline_CastLoop);

} // namespace

// Runtime core costs against their standard-library baselines in the same run.
#include "engine/runtime/base/ZefHelpCrc.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/object/ZefRefArray.h"
#include "engine/runtime/text/XString.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Gives the pointer, array and creation benchmarks an object to hold; its size also sets the
// payload of the make_shared baseline.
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
        // The copy is destroyed at the end of each pass, so the time covers both building and
        // releasing it.
        XString copy(source);
        benchmark::DoNotOptimize(copy.GetText());
    }
}
BENCHMARK(BM_XStringCopy);

static void BM_StdStringCopy(benchmark::State& state)
{
    // The text has 33 characters, more than the in-object buffer of the common std::string
    // implementations holds, so each copy here allocates and frees heap memory.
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
        // No reserve call, so the reallocations on the way to 64 characters count towards the
        // time.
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
    // held owns the integer throughout, so dropping a copy lowers the count from 2 to 1 and the
    // loop never frees it.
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
        // make_shared places the zeroed bytes and their reference count in one allocation, which
        // is freed at the end of the pass.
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
        // The vector is built anew in each pass, so the time includes its regrowths and, at the
        // end, the release of 256 references to one integer.
        std::vector<std::shared_ptr<int>> array;
        for (int i = 0; i < 256; ++i)
            array.push_back(held);
        benchmark::DoNotOptimize(array.data());
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_VectorOfSharedAppend);

// The CRC the data checks use, over a megabyte (a bank's size), against the same CRC worked a
// byte at a time through one table.
static std::vector<uint8_t> CrcBenchBytes()
{
    std::vector<uint8_t> bytes(1u << 20);
    // The low byte of i * 131 repeats every 256 bytes; adding i >> 9 shifts the pattern by one
    // every 512, so byte 0 is 0 and byte 512 is 1.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 131u + (i >> 9));
    return bytes;
}

static void BM_CrcUpdate(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = CrcBenchBytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(ZefHelp::Crc::Update(0, bytes.data(), bytes.size()));
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}
BENCHMARK(BM_CrcUpdate);

static void BM_ByteTableCrcBaseline(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = CrcBenchBytes();
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        // Takes one byte value through eight steps of the reflected CRC-32: 128 shifts down to 1
        // in seven, and the eighth leaves 0 xor the polynomial, so table[128] is 0xEDB88320.
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : (c >> 1);
        table[i] = c;
    }
    for (auto _ : state) {
        // The register starts as all ones and is inverted at the end; in between, its low byte xor
        // the next input byte picks the table entry.
        uint32_t crc = 0xFFFFFFFFu;
        for (const uint8_t byte : bytes)
            crc = (crc >> 8) ^ table[(crc ^ byte) & 0xFFu];
        benchmark::DoNotOptimize(crc ^ 0xFFFFFFFFu);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}
BENCHMARK(BM_ByteTableCrcBaseline);

// Loading a binary object file of about 10 MB (ZefLoadObject: storage stream, read buffer,
// reader, object creation and every record) against a raw read of the same bytes through the
// same storage stream and read buffer, so the result reads as the cost of decoding.
#include "tests/engine/runtime/files/BinaryFileTestClasses.h"

#include "engine/runtime/io/XBufferedStream.h"
#include "engine/runtime/io/XStorageStream.h"
#include "engine/runtime/files/ZefObjectFile.h"
#include "engine/runtime/object/ZefPtr.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr char kPath[] = "bench_objectfile.zef";

// A graph of records with every kind of field and back links, saved once; answers its size.
long FileSize()
{
    static const long size = [] {
        ZefRegisterPendingClasses();
        std::mt19937 random(1);
        std::vector<ZefPtr<BfAllTypes>> objects;
        const int kObjects = 2500;
        for (int i = 0; i < kObjects; ++i)
            objects.emplace_back(static_cast<BfAllTypes*>(BfAllTypes::sClass.CreateInstance()));
        for (int i = 0; i < kObjects; ++i) {
            BfAllTypes* o = objects[size_t(i)].Get();
            o->m_Name.Format("record %d", i);
            o->m_Text = "shared text";
            o->m_Int64 = int64_t(random());
            o->m_Float64 = double(random()) / 3.0;
            for (float& f : o->m_Matrix4f)
                f = float(random() % 1000) / 8.0f;
            float* floats = o->m_Floats.Edit(900);
            for (int k = 0; k < 900; ++k)
                floats[k] = float(random()) / 11.0f;
            uint8_t* bytes = o->m_Bytes.Edit(200);
            for (int k = 0; k < 200; ++k)
                bytes[k] = uint8_t(random());
            XString* tags = o->m_Tags.Edit(2);
            tags[0].Format("tag %u", unsigned(random() % 50));
            tags[1] = "common";
            if (i > 0)
                objects[0]->m_Children.Append(o);
            // Links to earlier records other than the root: shared objects, no cycles.
            if (i > 1) {
                BfAllTypes* back = objects[1 + random() % size_t(i - 1)].Get();
                back->AddRef();
                o->m_Next = back;
            }
        }
        if (ZefFailed(ZefSaveObject(kPath, objects[0].Get())))
            return 0L;
        std::atexit([] { std::remove(kPath); });
        FILE* f = std::fopen(kPath, "rb");
        std::fseek(f, 0, SEEK_END);
        long n = std::ftell(f);
        std::fclose(f);
        return n;
    }();
    return size;
}

void BM_LoadObjectFile(benchmark::State& state)
{
    long size = FileSize();
    for (auto _ : state) {
        ZefObjectBase* root = nullptr;
        if (ZefFailed(ZefLoadObject(kPath, &root))) {
            state.SkipWithError("load failed");
            break;
        }
        benchmark::DoNotOptimize(root);
        root->Release();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
}
BENCHMARK(BM_LoadObjectFile)->Unit(benchmark::kMillisecond);

// Baseline: the same bytes through the same stream stack, without decoding.
void BM_RawReadSameBytes(benchmark::State& state)
{
    long size = FileSize();
    std::vector<uint8_t> buffer(size_t(size) + 1);
    for (auto _ : state) {
        ZefPtr<XStorageStream> file(XStorageStream::Create());
        if (ZefFailed(file->Open(kPath, 0x1))) {
            state.SkipWithError("open failed");
            break;
        }
        ZefPtr<XBufferedStream> buffered(XBufferedStream::Create(file.Get()));
        uint32_t got = 0;
        buffered->Read(buffer.data(), uint32_t(buffer.size()), &got);
        benchmark::DoNotOptimize(buffer.data());
        buffered.Reset();
        file->Close();
        if (long(got) != size)
            state.SkipWithError("short read");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
}
BENCHMARK(BM_RawReadSameBytes)->Unit(benchmark::kMillisecond);

} // namespace

// Loading a binary object file of about 10 MB, three ways against baselines in the same run:
// from memory (the reader alone: object creation and every record) against a memcpy of the
// same bytes and against the XML archive load of the same graph, and from disk (ZefLoadObject:
// storage stream, read buffer and reader) against a raw read of the same bytes through the same
// streams. Tearing the loaded graph down is outside the timed region everywhere. The load writes
// its long arrays past the caches (a 10 MB file is larger than a core's own); the C library's
// memcpy of the same 10 MB writes through them.
#include "tests/engine/runtime/files/BinaryFileTestClasses.h"

#include "engine/runtime/files/XBinaryObjectIn.h"
#include "engine/runtime/files/XBinaryObjectOut.h"
#include "engine/runtime/files/XXmlObjectIn.h"
#include "engine/runtime/files/XXmlObjectOut.h"
#include "engine/runtime/files/ZefObjectFile.h"
#include "engine/runtime/io/XBufferedStream.h"
#include "engine/runtime/io/XMemoryStream.h"
#include "engine/runtime/io/XStorageStream.h"
#include "engine/runtime/memory/ZefHeap.h"
#include "engine/runtime/object/ZefPtr.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr char kPath[] = "bench_objectfile.zef";

// A graph of records with every kind of field and back links; answers its root.
ZefPtr<BfAllTypes> MakeGraph()
{
    {
        // A benchmark times the calls; their status is not what it measures.
        (void)ZefRegisterPendingClasses();
        std::mt19937 random(1);
        std::vector<ZefPtr<BfAllTypes>> objects;
        const int kObjects = 2500;
        for (int i = 0; i < kObjects; ++i)
            objects.emplace_back(static_cast<BfAllTypes*>(BfAllTypes::sClass.CreateInstance()));
        for (int i = 0; i < kObjects; ++i) {
            BfAllTypes* o = objects[size_t(i)].Get();
            (void)o->m_Name.Format("record %d", i);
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
            (void)tags[0].Format("tag %u", unsigned(random() % 50));
            tags[1] = "common";
            if (i > 0)
                (void)objects[0]->m_Children.Append(o);
            // Links to earlier records other than the root: shared objects, no cycles.
            if (i > 1) {
                BfAllTypes* back = objects[1 + random() % size_t(i - 1)].Get();
                back->AddRef();
                o->m_Next = back;
            }
        }
        return objects[0];
    }
}

// The graph saved to a file once; answers the file's size.
long FileSize()
{
    static const long size = [] {
        ZefPtr<BfAllTypes> root = MakeGraph();
        if (ZefFailed(ZefSaveObject(kPath, root.Get())))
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

// The graph as a binary object file and as an XML archive, in memory.
struct Encoded
{
    std::vector<uint8_t> binary;
    std::string xml;
};

std::string StreamText(XMemoryStream* stream)
{
    void* buffer = nullptr;
    uint32_t capacity = 0;
    (void)stream->GetBuffer(&buffer, &capacity);
    return std::string(static_cast<const char*>(buffer), stream->GetSize());
}

const Encoded& Graph()
{
    static const Encoded encoded = [] {
        Encoded e;
        ZefPtr<BfAllTypes> root = MakeGraph();
        ZefPtr<XMemoryStream> binary(XMemoryStream::Create());
        ZefPtr<XBinaryObjectOut> writer(XBinaryObjectOut::Create());
        (void)writer->SetStream(binary.Get());
        if (ZefSucceeded(writer->WriteReference(root.Get(), nullptr))) {
            std::string bytes = StreamText(binary.Get());
            e.binary.assign(bytes.begin(), bytes.end());
        }
        ZefPtr<XMemoryStream> xml(XMemoryStream::Create());
        ZefPtr<XXmlObjectOut> xmlWriter(XXmlObjectOut::Create());
        (void)xmlWriter->SetStream(xml.Get());
        if (ZefSucceeded(xmlWriter->WriteReference(root.Get(), "Root")))
            e.xml = StreamText(xml.Get());
        return e;
    }();
    return encoded;
}

ZefPtr<XMemoryStream> StreamOver(const void* bytes, size_t size)
{
    ZefPtr<XMemoryStream> stream(XMemoryStream::Create());
    (void)stream->Write(bytes, uint32_t(size), nullptr);
    return stream;
}

// The heap bytes a loaded graph takes (engine heap builds; 0 on the system heap).
double LoadedGraphHeapBytes(XMemoryStream* stream)
{
    (void)stream->Seek(0, kZefSeekSet, nullptr);
    const int64_t freeBefore = ZefHeapStats().freeBytes;
    ZefPtr<XBinaryObjectIn> reader(XBinaryObjectIn::Create());
    (void)reader->SetStream(stream);
    ZefObjectBase* root = nullptr;
    if (ZefFailed(reader->ReadReference(&root, nullptr)) || root == nullptr)
        return 0;
    reader.Reset();
    const int64_t freeAfter = ZefHeapStats().freeBytes;
    root->Release();
    return double(freeBefore - freeAfter);
}

void BM_LoadFromMemory(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = Graph().binary;
    ZefPtr<XMemoryStream> stream = StreamOver(bytes.data(), bytes.size());
    state.counters["graph heap MB"] = LoadedGraphHeapBytes(stream.Get()) / 1e6;
    for (auto _ : state) {
        (void)stream->Seek(0, kZefSeekSet, nullptr);
        ZefPtr<XBinaryObjectIn> reader(XBinaryObjectIn::Create());
        (void)reader->SetStream(stream.Get());
        ZefObjectBase* root = nullptr;
        if (ZefFailed(reader->ReadReference(&root, nullptr)) || root == nullptr) {
            state.SkipWithError("load failed");
            break;
        }
        state.PauseTiming();
        root->Release();
        reader.Reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_LoadFromMemory)->Unit(benchmark::kMillisecond);

// Baseline: copying the same bytes.
void BM_MemcpySameBytes(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = Graph().binary;
    std::vector<uint8_t> copy(bytes.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMillisecond);

// The same graph from its XML archive; bytes processed count the binary file's bytes, so the
// two loads compare by rate.
void BM_XmlLoadSameGraph(benchmark::State& state)
{
    const Encoded& graph = Graph();
    ZefPtr<XMemoryStream> stream = StreamOver(graph.xml.data(), graph.xml.size());
    for (auto _ : state) {
        (void)stream->Seek(0, kZefSeekSet, nullptr);
        ZefPtr<XXmlObjectIn> reader(XXmlObjectIn::Create());
        (void)reader->SetStream(stream.Get());
        ZefObjectBase* root = nullptr;
        if (reader->ReadReference(&root, "Root") != S_OK || root == nullptr) {
            state.SkipWithError("the archive did not load");
            break;
        }
        state.PauseTiming();
        root->Release();
        reader.Reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(graph.binary.size()));
    state.counters["XML MB"] = double(graph.xml.size()) / 1e6;
}
BENCHMARK(BM_XmlLoadSameGraph)->Unit(benchmark::kMillisecond);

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
        state.PauseTiming();
        root->Release();
        state.ResumeTiming();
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
        (void)buffered->Read(buffer.data(), uint32_t(buffer.size()), &got);
        benchmark::DoNotOptimize(buffer.data());
        buffered.Reset();
        (void)file->Close();
        if (long(got) != size)
            state.SkipWithError("short read");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
}
BENCHMARK(BM_RawReadSameBytes)->Unit(benchmark::kMillisecond);

} // namespace

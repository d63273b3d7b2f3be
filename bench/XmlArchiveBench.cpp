// Loading an XML archive of about 10 MB against plain expat parses of the same bytes (element
// and text callbacks that do nothing). The archive parses the text once and reads the objects'
// fields from what the parse recorded; two parses are what a reader that makes the objects first
// and reads their fields in a second parse pays at least, one parse the floor of any reader.
#include "tests/engine/runtime/files/XmlArchiveTestContainers.h"

#include "engine/runtime/files/XXmlObjectIn.h"
#include "engine/runtime/files/XXmlObjectOut.h"
#include "engine/runtime/io/XMemoryStream.h"
#include "engine/runtime/object/ZefPtr.h"

#include <benchmark/benchmark.h>
#include <expat.h>

#include <random>
#include <string>
#include <vector>

namespace {

// A graph of records with every kind of field, shared links and byte blocks, written once.
const std::string& Archive()
{
    static const std::string text = [] {
        // A benchmark times the calls; their status is not what it measures.
        (void)ZefRegisterPendingClasses();
        std::mt19937 random(1);
        std::vector<ZefPtr<XmlAllTypes>> objects;
        const int kObjects = 3800;
        for (int i = 0; i < kObjects; ++i)
            objects.emplace_back(static_cast<XmlAllTypes*>(XmlAllTypes::sClass.CreateInstance()));
        for (int i = 0; i < kObjects; ++i) {
            XmlAllTypes* o = objects[size_t(i)].Get();
            o->m_I32 = int32_t(random());
            o->m_U64 = uint64_t(random()) << 32 | random();
            o->m_F32 = float(random()) / 7.0f;
            o->m_F64 = double(random()) / 3.0;
            o->m_Text = "record <name> & text";
            for (float& f : o->m_Matrix)
                f = float(random() % 1000) / 8.0f;
            float* values = o->m_Values.Edit(40);
            for (int k = 0; k < 40; ++k)
                values[k] = float(random()) / 11.0f;
            uint8_t* bytes = o->m_Bytes.Edit(400);
            for (int k = 0; k < 400; ++k)
                bytes[k] = uint8_t(random());
            if (i + 1 < kObjects)
                (void)o->m_Children.Append(objects[size_t(i) + 1].Get());
            o->m_Other = objects[random() % kObjects].Get();
            o->m_Other->AddRef();
        }
        ZefPtr<XMemoryStream> stream(XMemoryStream::Create());
        ZefPtr<XXmlObjectOut> writer(XXmlObjectOut::Create());
        (void)writer->SetStream(stream.Get());
        (void)writer->WriteReference(objects[0].Get(), "Root");
        std::vector<XContainer*> all;
        for (auto& o : objects)
            all.push_back(o.Get());
        XmlUnlinkAll(all.data(), uint32_t(all.size()));
        void* buffer = nullptr;
        uint32_t capacity = 0;
        (void)stream->GetBuffer(&buffer, &capacity);
        return std::string(static_cast<const char*>(buffer), stream->GetSize());
    }();
    return text;
}

void XMLCALL NoStart(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL NoEnd(void*, const XML_Char*) {}
void XMLCALL NoText(void*, const XML_Char*, int) {}

// Baseline: expat over the same bytes in the same 16 KB pieces, once or twice.
void BM_RawExpatParse(benchmark::State& state)
{
    const std::string& text = Archive();
    for (auto _ : state) {
        for (int pass = 0; pass < int(state.range(0)); ++pass) {
            XML_Parser parser = XML_ParserCreate(nullptr);
            XML_SetElementHandler(parser, &NoStart, &NoEnd);
            XML_SetCharacterDataHandler(parser, &NoText);
            for (size_t at = 0; at < text.size(); at += 16384) {
                size_t n = std::min<size_t>(16384, text.size() - at);
                void* buffer = XML_GetBuffer(parser, int(n));
                std::memcpy(buffer, text.data() + at, n);
                XML_ParseBuffer(parser, int(n), XML_FALSE);
            }
            bool ok = XML_ParseBuffer(parser, 0, XML_TRUE) == XML_STATUS_OK;
            XML_ParserFree(parser);
            if (!ok)
                state.SkipWithError("expat refused the archive");
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_RawExpatParse)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_XmlArchiveLoad(benchmark::State& state)
{
    const std::string& text = Archive();
    ZefPtr<XMemoryStream> stream(XMemoryStream::Create());
    (void)stream->Write(text.data(), uint32_t(text.size()), nullptr);
    for (auto _ : state) {
        (void)stream->Seek(0, kZefSeekSet, nullptr);
        ZefPtr<XXmlObjectIn> reader(XXmlObjectIn::Create());
        (void)reader->SetStream(stream.Get());
        ZefObjectBase* root = nullptr;
        if (reader->ReadReference(&root, "Root") != S_OK)
            state.SkipWithError("the archive did not load");
        state.PauseTiming();
        std::vector<XContainer*> all;
        for (uint32_t i = 0; i < reader->GetObjectCount(); ++i)
            all.push_back(reader->GetObject(i));
        XmlUnlinkAll(all.data(), uint32_t(all.size()));
        if (root != nullptr)
            root->Release();
        reader.Reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["MB"] = double(text.size()) / 1e6;
}
BENCHMARK(BM_XmlArchiveLoad)->Unit(benchmark::kMillisecond);

} // namespace

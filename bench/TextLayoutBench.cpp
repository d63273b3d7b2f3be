// Laying out a line of 1,000 glyphs with a text instance (UTF-8 decoding, glyph lookup through
// the AsciiMap and the character table, sprite placement) and measuring it with the text
// resource, against decoding the same text alone and against placing 1,000 sprites in plain
// arrays with the same arithmetic.
#include "tests/engine/resources/TextTestSupport.h"

#include "engine/resources/instances/XTextInstance.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/object/ZefStaticRegistration.h"
#include "engine/runtime/text/ZefUtf16.h"
#include "engine/scene/actions/XActionClass.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// 1,000 characters: mostly 8-bit letters, every tenth one past the first page.
std::string Line()
{
    // The two-byte sequence is U+0416, a single UTF-16 unit. The line is therefore 1100 bytes long
    // but decodes to exactly 1000 units, the count that the item rates and the plain arrays rely
    // on.
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += i % 10 == 9 ? "\xD0\x96" : (i % 3 == 0 ? "A" : (i % 3 == 1 ? "B" : "C"));
    return text;
}

// Builds a one-font world on disk and takes it down again. It replaces the process-wide default
// storage and uses the shared resource manager, so only one fixture may be alive at a time.
struct TextFixture
{
    TextFixture()
    {
        // The benchmark library may call a benchmark function several times while it settles the
        // iteration count, and each call builds a fixture. The static keeps this registration to
        // once per process.
        static bool started = [] {
            // A benchmark times the calls; their status is not what it measures.
            (void)ZefRegisterPendingClasses();
            (void)ZefFileStaticRegistrations();
            (void)ZefStartActionSystem();
            return true;
        }();
        (void)started;
        // mkdtemp writes the unique name over the X characters, so the pattern must be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/zef_textbench_XXXXXX";
        Folder = mkdtemp(pattern);
        (void)texttest::SaveFont(Folder + "/Bench Font.zef", texttest::TestFont().Get());
        (void)ZefStorageCleanup();
        Storage = XFileStorage::Create((Folder + "/").c_str());
        ZefPublishDefaultStorage(Storage.Get());
        Grm = ZefGetGraphicalResourceManager();
        (void)Grm->SetMaxInstances(kResourceKindText, 1);
        // The resource is known by the dotted name, which the calls below use, while the file name
        // with the space must match the font saved above.
        const ZefTextResourceRow row = {"Bench.Font", 0, 0, "Bench Font.zef", 0, 0.1f, -0.1f};
        (void)Grm->RegisterTextResources(&row, 1);
        (void)Grm->CreateInstance("Bench.Font", Instance.Put(), 0, false);
        // The downcasts are unchecked and hold because the name was registered as a text resource.
        Font = static_cast<XTextDescriptor*>(static_cast<XBaseResourceDescriptor*>(Grm->FindResource("Bench.Font")));
    }
    ~TextFixture()
    {
        // The instance goes first, while the manager that made it is still running. The manager is
        // then shut down before its service is released.
        Instance.Reset();
        (void)Grm->Shutdown();
        (void)ZefGetCore()->ReleaseService(kGraphicalResourceManagerGuid);
        (void)ZefStorageCleanup();
        // Withdrawn before the fixture drops its own reference, so the default no longer names
        // this storage. The folder is deleted last, once nothing here uses it.
        ZefPublishDefaultStorage(nullptr);
        Storage.Reset();
        std::filesystem::remove_all(Folder);
    }
    std::string Folder;
    ZefPtr<XFileStorage> Storage;
    // Borrowed: the manager is released through the core as a service, not through this pointer.
    XGraphicalResourceManager* Grm = nullptr;
    ZefPtr<XGraphicalInstanceCore> Instance;
    XTextDescriptor* Font = nullptr;
};

void BM_DecodeOnlyBaseline(benchmark::State& state)
{
    const std::string text = Line();
    for (auto _ : state) {
        // A new string is built on each pass, so its allocation is part of the baseline.
        std::u16string units = ZefUtf8ToUtf16(text);
        benchmark::DoNotOptimize(units.data());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_DecodeOnlyBaseline);

// Works out centre positions and half widths from ready widths, so it pays for decoding and
// arithmetic but not for glyph lookup.
void BM_PlainArrayLayoutBaseline(benchmark::State& state)
{
    const std::string text = Line();
    std::vector<float> widths(1000), xs(1000), halves(1000);
    for (size_t i = 0; i < widths.size(); ++i)
        widths[i] = 0.05f + 0.05f * float(i % 3);
    for (auto _ : state) {
        std::u16string units = ZefUtf8ToUtf16(text);
        const float h = 0.4f;
        // The first glyph's centre lies half its width from the start. Each later centre moves on
        // by the previous half plus its own: widths 0.05, 0.10 and 0.15 over 0.4 give halves
        // 0.125, 0.25 and 0.375, and centres 0.125, 0.5 and 1.125.
        float x = widths[0] / h, last = 0.0f;
        // Indexing the 1000-entry arrays by unit holds only while the line decodes to no more than
        // 1000 units.
        for (size_t i = 0; i < units.size(); ++i) {
            const float half = widths[i] / h;
            if (i > 0)
                x += last + half;
            last = half;
            xs[i] = x;
            halves[i] = half;
        }
        benchmark::DoNotOptimize(xs.data());
        benchmark::DoNotOptimize(halves.data());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_PlainArrayLayoutBaseline);

void BM_TextInstanceSetText(benchmark::State& state)
{
    TextFixture fixture;
    const std::string text = Line();
    // The cast relies on the fixture having created the instance from a text resource.
    auto* line = static_cast<XTextInstance*>(fixture.Instance.Get());
    for (auto _ : state)
        benchmark::DoNotOptimize(line->SetText(text.c_str()));
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_TextInstanceSetText);

void BM_TextInstanceRealign(benchmark::State& state)
{
    TextFixture fixture;
    const std::string text = Line();
    auto* line = static_cast<XTextInstance*>(fixture.Instance.Get());
    (void)line->SetText(text.c_str());
    // The XOR flips the value between kAlignStart and 0, so each call asks for a different
    // alignment from the one before. The text is set once, outside the timing.
    uint32_t alignment = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(line->SetAlignment(alignment ^= XTextInstance::kAlignStart));
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_TextInstanceRealign);

// Measures through the font resource itself, so the fixture's instance takes no part in the timed
// call.
void BM_TextResourceWidth(benchmark::State& state)
{
    TextFixture fixture;
    const std::string text = Line();
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.Font->GetTextWidth(text.c_str()));
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_TextResourceWidth);

} // namespace

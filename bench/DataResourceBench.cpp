// Data resource lookups and updates by name, the hot paths of the game's shared values, against
// a standard hash map keyed by text in the same run. The manager's cache is keyed by the address
// of the name's text and has 256 entries: a few names used over and over hit it, a round over
// thousands of names does not. Loading an XML bank is measured as the XML read itself against
// the same bank read from its stamped object file.
#include "engine/kernel/dataresources/DataResourceKind.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/runtime/io/ZefChecksumTrailer.h"
#include "engine/runtime/io/ZefSourceStamp.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kNames = 2000;

std::vector<std::string> MakeTexts()
{
    std::vector<std::string> texts;
    for (int i = 0; i < kNames; ++i)
        texts.push_back("Tweak.Value." + std::to_string(i));
    return texts;
}

std::vector<XString> MakeNames()
{
    std::vector<XString> names;
    for (const std::string& text : MakeTexts())
        names.emplace_back(text.c_str());
    return names;
}

// A manager holding every name, the i-th with the value i.
ZefPtr<XDataResourceManager> FilledManager(const std::vector<XString>& names)
{
    ZefPtr<XDataResourceManager> m(
        static_cast<XDataResourceManager*>(ZefCreateObject<XDataResourceManager>(XDataResourceManager::sClass)));
    // A benchmark times the calls; their status is not what it measures.
    for (size_t i = 0; i < names.size(); ++i)
        (void)m->AddResource(names[i], float(i), 6, 0);
    return m;
}

// The baseline's map of the same texts and values.
std::unordered_map<std::string, float> FilledMap(const std::vector<std::string>& texts)
{
    std::unordered_map<std::string, float> map;
    for (size_t i = 0; i < texts.size(); ++i)
        map[texts[i]] = float(i);
    return map;
}

void BM_ManagerGetFloat(benchmark::State& state)
{
    std::vector<XString> names = MakeNames();
    ZefPtr<XDataResourceManager> m = FilledManager(names);
    size_t i = 0;
    float sum = 0;
    for (auto _ : state) {
        float v = 0;
        // 2000 names take turns in the 256-entry cache: a name has nearly always been pushed
        // out before its turn comes again, so this measures the hashed look-up.
        (void)m->GetFloat(names[i], &v);
        sum += v;
        i = (i + 1) % names.size();
    }
    benchmark::DoNotOptimize(sum);
    (void)m->Reset();
}
BENCHMARK(BM_ManagerGetFloat);

// A handful of names, the same string objects each time: the cache answers.
void BM_ManagerGetFloatCacheHit(benchmark::State& state)
{
    std::vector<XString> names = MakeNames();
    ZefPtr<XDataResourceManager> m = FilledManager(names);
    size_t i = 0;
    float sum = 0;
    for (auto _ : state) {
        float v = 0;
        (void)m->GetFloat(names[i], &v);
        sum += v;
        i = (i + 1) % 4;
    }
    benchmark::DoNotOptimize(sum);
    (void)m->Reset();
}
BENCHMARK(BM_ManagerGetFloatCacheHit);

// Setting a value that exists (the path game code takes when it changes a shared value).
void BM_ManagerSetFloat(benchmark::State& state)
{
    std::vector<XString> names = MakeNames();
    ZefPtr<XDataResourceManager> m = FilledManager(names);
    size_t i = 0;
    float value = 0;
    for (auto _ : state) {
        value += 1.0f;
        // Overwriting: without the flag a second add of a name is refused and reported.
        benchmark::DoNotOptimize(m->AddResource(names[i], value, 6, kADR_Overwrite));
        i = (i + 1) % names.size();
    }
    (void)m->Reset();
}
BENCHMARK(BM_ManagerSetFloat);

// Baseline for the set path: assigning through a standard hash map.
void BM_BaselineUnorderedMapSet(benchmark::State& state)
{
    std::vector<std::string> texts = MakeTexts();
    std::unordered_map<std::string, float> map = FilledMap(texts);
    size_t i = 0;
    float value = 0;
    for (auto _ : state) {
        value += 1.0f;
        map[texts[i]] = value;
        benchmark::ClobberMemory();
        i = (i + 1) % texts.size();
    }
}
BENCHMARK(BM_BaselineUnorderedMapSet);

void BM_ManagerGetFloatFreshText(benchmark::State& state)
{
    std::vector<XString> names = MakeNames();
    ZefPtr<XDataResourceManager> m = FilledManager(names);
    const std::vector<std::string> texts = MakeTexts();
    size_t i = 0;
    float sum = 0;
    for (auto _ : state) {
        float v = 0;
        (void)m->GetFloat(XString(texts[i].c_str()), &v); // a new text each time: hashed lookups
        sum += v;
        i = (i + 1) % texts.size();
    }
    benchmark::DoNotOptimize(sum);
    (void)m->Reset();
}
BENCHMARK(BM_ManagerGetFloatFreshText);

// The baseline of the reads: texts taken in turn (or the first `used` texts over and over).
void BaselineGets(benchmark::State& state, size_t used)
{
    std::vector<std::string> texts = MakeTexts();
    std::unordered_map<std::string, float> map = FilledMap(texts);
    size_t i = 0;
    float sum = 0;
    for (auto _ : state) {
        auto it = map.find(texts[i]);
        sum += it != map.end() ? it->second : 0.0f;
        i = (i + 1) % used;
    }
    benchmark::DoNotOptimize(sum);
}

void BM_BaselineUnorderedMap(benchmark::State& state)
{
    BaselineGets(state, kNames);
}
BENCHMARK(BM_BaselineUnorderedMap);

// Baseline of the cache hit: the same four names as there.
void BM_BaselineUnorderedMapFewNames(benchmark::State& state)
{
    BaselineGets(state, 4);
}
BENCHMARK(BM_BaselineUnorderedMapFewNames);

// A folder under the working folder holding one bank of every name as XML ("Bank.xml"), and,
// when stamped, its object file made from that XML ("Bank.zef").
class BankFiles
{
public:
    explicit BankFiles(bool stamped)
    {
        char name[] = "bench_banks_XXXXXX";
        m_Folder = mkdtemp(name) != nullptr ? name : ".";
        ZefPtr<XDataResourceManager> m = FilledManager(MakeNames());
        // The bench times loads; a bank that could not be written shows as a failed load.
        (void)m->SaveBank(Path("Bank.xml").c_str(), 6, kADR_XmlFormat);
        if (!stamped)
            return;
        (void)m->SaveBank(Path("Bank.zef").c_str(), 6, kADR_BinaryFormat);
        const std::string xml = Read(Path("Bank.xml"));
        std::string zef = Read(Path("Bank.zef"));
        std::vector<uint8_t> bytes(zef.begin(), zef.end());
        size_t body = 0;
        (void)ZefCheckChecksumTrailer(bytes.data(), bytes.size(), &body);
        bytes.resize(body);
        ZefAppendSourceStamp(&bytes, ZefMakeSourceStamp(reinterpret_cast<const uint8_t*>(xml.data()), xml.size()));
        ZefAppendChecksumTrailer(&bytes);
        std::ofstream(Path("Bank.zef"), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    ~BankFiles() { (void)std::system(("rm -rf '" + m_Folder + "'").c_str()); }
    std::string Path(const char* file) const { return m_Folder + "/" + file; }

private:
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string m_Folder;
};

void LoadXmlBank(benchmark::State& state, bool stamped)
{
    BankFiles files(stamped);
    const std::string path = files.Path("Bank.xml");
    for (auto _ : state) {
        ZefPtr<XDataResourceManager> m(
            static_cast<XDataResourceManager*>(ZefCreateObject<XDataResourceManager>(XDataResourceManager::sClass)));
        if (ZefFailed(m->LoadBank(path.c_str(), 6, kADR_XmlFormat | kADR_Overwrite))) {
            state.SkipWithError("the bank did not load");
            break;
        }
        benchmark::DoNotOptimize(m->GetResourceCount());
    }
}

// Baseline: the XML read itself (no object file beside it).
void BM_LoadXmlBankFromXml(benchmark::State& state)
{
    LoadXmlBank(state, false);
}
BENCHMARK(BM_LoadXmlBankFromXml)->Unit(benchmark::kMillisecond);

void BM_LoadXmlBankFromStampedObjectFile(benchmark::State& state)
{
    LoadXmlBank(state, true);
}
BENCHMARK(BM_LoadXmlBankFromStampedObjectFile)->Unit(benchmark::kMillisecond);

} // namespace

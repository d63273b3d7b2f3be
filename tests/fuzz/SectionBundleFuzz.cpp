// libFuzzer target: section bundles of the first resource manager. Section 5 holds three
// registered resources (two nulls and a custom one). The input is a whole bundle file when it
// starts with the object file's tag, else a list of changes (a cut, then byte writes) to the
// bundle the manager itself writes of section 5, so that short runs reach deep into a real
// bundle. A load that succeeds leaves the section loaded; one that fails leaves it unloaded, or
// loaded in part when some of its resources bound (the others are remembered as failed). A loaded
// section's resources are instanced and the section unloaded again. The background reader comes
// to the same end on the same file. The manager is emptied and its tables registered anew after every input.
#include "tests/fuzz/FuzzScratchFolder.h"

#include "engine/resources/descriptors/XCustomDescriptor.h"
#include "engine/resources/descriptors/XNullDescriptor.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/resources/manager/ZefBundleReader.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/object/ZefStaticRegistration.h"
#include "engine/scene/actions/XActionClass.h"
#include "engine/scene/graph/XGroup.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr SectionId kSection = 5;

ZefResult BuildGroup(XCustomDescriptor* descriptor)
{
    ZefPtr<XGroup> group(static_cast<XGroup*>(XGroup::CreateObject()));
    return group ? descriptor->SetRootNode(group.Get()) : E_OUTOFMEMORY;
}

const ZefNullResourceRow kNulls[] = {{"A", kSection, 8}, {"B", kSection, 9}, {"Elsewhere", 6, 8}};
const ZefCustomResourceRow kCustoms[] = {{"C", kSection, 10, &BuildGroup, nullptr, nullptr, 1}};

XGraphicalResourceManager* g_Grm = nullptr;
std::vector<uint8_t> g_Good; // the bundle the manager writes of section 5

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void RegisterTables()
{
    Check(ZefSucceeded(g_Grm->RegisterNullResources(kNulls, 3)));
    Check(ZefSucceeded(g_Grm->RegisterCustomResources(kCustoms, 1)));
}

// The bytes of this input's bundle.
std::vector<uint8_t> BundleOf(const uint8_t* data, size_t size)
{
    if (size >= 4 && std::memcmp(data, "MOIK", 4) == 0)
        return std::vector<uint8_t>(data, data + size);
    std::vector<uint8_t> bytes = g_Good;
    if (size >= 2) {
        // Cut at the position the first two bytes give (past the end: no cut).
        const size_t cut = (size_t(data[0]) << 8 | data[1]) % (bytes.size() + 64);
        if (cut < bytes.size())
            bytes.resize(cut);
    }
    for (size_t at = 2; at + 2 < size && !bytes.empty(); at += 3)
        bytes[(size_t(data[at]) << 8 | data[at + 1]) % bytes.size()] = data[at + 2];
    return bytes;
}

bool SectionLoaded()
{
    bool loaded = false;
    // The fuzz run checks that hostile input is survived; this set-up or clean-up status is not what it checks.
    (void)g_Grm->IsSectionLoaded(kSection, &loaded);
    return loaded;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (ZefFailed(ZefRegisterPendingClasses()) || ZefFailed(ZefFileStaticRegistrations()) ||
        ZefFailed(ZefStartActionSystem()))
        std::abort();
    // Bad bundles are the normal case here: keep the reports out of the output.
    ZefSetErrorReportHook([](const char*, void*) {}, nullptr);
    g_Grm = ZefGetGraphicalResourceManager();
    Check(g_Grm != nullptr);
    const std::string folder = FuzzScratchFolder();
    RegisterTables();
    Check(ZefSucceeded(g_Grm->SetBundlePath(folder.c_str(), nullptr, false)));
    Check(ZefSucceeded(g_Grm->SaveBundle(kSection, nullptr)));
    Check(ZefSucceeded(g_Grm->UnloadSection(kSection)));
    (void)g_Grm->ReleaseAllResources();
    std::ifstream in(folder + "Bundl005.zef", std::ios::binary);
    g_Good.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    Check(!g_Good.empty());
    Check(ZefSucceeded(g_Grm->SetBundlePath(folder.c_str(), "Bundl%03d.zef", false)));
    RegisterTables();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const std::vector<uint8_t> bytes = BundleOf(data, size);
    const std::string path = FuzzWriteScratchFile("Bundl005.zef", bytes.data(), bytes.size());

    const ZefResult loaded = g_Grm->LoadSection(kSection);
    if (ZefSucceeded(loaded))
        Check(SectionLoaded());
    if (SectionLoaded()) {
        for (const char* name : {"A", "B", "C"}) {
            ZefPtr<XGraphicalInstanceCore> instance;
            (void)g_Grm->CreateInstance(name, instance.Put(), 8, false);
        }
        Check(ZefSucceeded(g_Grm->UnloadSection(kSection)));
        Check(!SectionLoaded());
    }

    // The background reader reads the same bytes to the same end as a read on the spot.
    ZefPtr<ZefObjectBase> now;
    const bool readNow = ZefSucceeded(ZefBundleReader::LoadNow(path.c_str(), now.Put()));
    ZefBundleReader reader;
    Check(ZefSucceeded(reader.Start(path.c_str())));
    ZefResult finished = S_FALSE;
    for (int i = 0; i < 200000 && (finished = reader.Finish()) == S_FALSE; ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(10));
    Check(finished != S_FALSE);
    ZefPtr<ZefObjectBase> later;
    const bool readLater = ZefSucceeded(finished) && ZefSucceeded(reader.TakeObject(later.Put()));
    Check(readNow == readLater);

    (void)g_Grm->ReleaseAllResources();
    RegisterTables();
    return 0;
}

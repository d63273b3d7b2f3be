// libFuzzer target: mesh resources whose object file is arbitrary bytes. The bytes go through
// the mesh descriptor's whole load path (the object reader, the graph set's entries and the
// preparation actions), then an instance is made and everything let go. Whatever the input, a
// load either fails cleanly or gives a mesh that can be instanced; the sanitizers catch the rest.
// An input that is no whole object file changes a small real one (FuzzMeshFile.h).
#include "tests/fuzz/FuzzMeshFile.h"

#include "engine/resources/descriptors/XMeshDescriptor.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/object/ZefStaticRegistration.h"
#include "engine/scene/actions/XActionClass.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr SectionId kSection = 7;
constexpr SceneBinIndex kBin = 1;

ZefObjectImage g_Image = {nullptr, 0};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (ZefFailed(ZefRegisterPendingClasses()) || ZefFailed(ZefFileStaticRegistrations()) ||
        ZefFailed(ZefStartActionSystem()))
        std::abort();
    // Bad files are the normal case here: keep the reports out of the output.
    ZefSetErrorReportHook([](const char*, void*) {}, nullptr);
    XGraphicalResourceManager* grm = ZefGetGraphicalResourceManager();
    if (grm == nullptr || ZefFailed(grm->SetMaxInstances(kResourceKindMesh, 4)) || ZefFailed(grm->Initialise(nullptr)))
        std::abort();
    // Flags 0x1FF: every preparation step that a flag switches on runs.
    const ZefMeshResourceRow rows[] = {
        {"Static", kSection, kBin, "static", &g_Image, 0x0000, nullptr},
        {"Every", kSection, kBin, "every", &g_Image, 0x01FF, nullptr},
    };
    if (ZefFailed(grm->RegisterMeshResources(rows, 2)))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 20)
        return 0;
    static std::vector<uint8_t> file;
    file = FuzzMeshFileOf(data, size);
    g_Image = {file.data(), uint32_t(file.size())};
    XGraphicalResourceManager* grm = ZefGetGraphicalResourceManager();
    // A fuzz run feeds the readers; their status is not what it checks.
    (void)grm->LoadSection(kSection);
    for (const char* name : {"Static", "Every"}) {
        ZefPtr<XGraphicalInstanceCore> instance;
        if (ZefFailed(grm->CreateInstance(name, instance.Put(), kBin, false)) || !instance)
            continue;
        (void)instance->SetPosition(1.0f, 2.0f, 3.0f, false);
        (void)instance->SetVisible(true);
        // The file's clips, if it brought any: the first few played, one looping.
        auto* mesh = static_cast<XMeshInstance*>(instance.Get());
        for (uint32_t clip = 0; clip < mesh->GetClipCount() && clip < 3; ++clip) {
            int32_t handle = -1;
            (void)mesh->PlayAnimByIndex(clip, &handle, 0.5f, 0.0f, 0.1f, clip == 1, false);
        }
        (void)instance->Update(0.25f);
        (void)instance->Update(1000.0f);
    }
    if (ZefFailed(grm->UnloadSection(kSection)))
        std::abort();
    g_Image = {nullptr, 0};
    return 0;
}

// libFuzzer target: bundle files of the second resource manager on arbitrary bytes. Whatever
// the input, a load either fails cleanly or binds records that can be walked, instanced and
// unloaded; the sanitizers catch anything else. The file lives in the program's scratch folder,
// which goes when the program ends.
#include "tests/fuzz/FuzzScratchFolder.h"

#include "engine/resources/manager2/XBaseResourceDescriptor2.h"
#include "engine/resources/manager2/XGraphicalInstance2.h"
#include "engine/resources/manager2/XGraphicalResourceManager2.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/object/ZefStaticRegistration.h"
#include "engine/scene/actions/XActionClass.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

ZefResult LoadNothing(XBaseResourceDescriptor2*)
{
    return S_OK;
}

ZefResult InstanceNothing(XBaseResourceDescriptor2*, XGraphicalInstance2**)
{
    return S_OK;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (ZefFailed(ZefRegisterPendingClasses()) || ZefFailed(ZefFileStaticRegistrations()) ||
        ZefFailed(ZefStartActionSystem()))
        std::abort();
    // Bad files are the normal case here: keep the reports out of the output.
    ZefSetErrorReportHook([](const char*, void*) {}, nullptr);
    XGraphicalResourceManager2* grm = ZefGetGraphicalResourceManager2();
    if (grm == nullptr || ZefFailed(grm->Initialise()))
        std::abort();
    // A fuzz run feeds the readers; their status is not what it checks.
    (void)grm->SetSceneName(0, "Main");
    (void)grm->SetSceneName(3, "HUD");
    (void)grm->RegisterLoadFunction("Load", &LoadNothing);
    (void)grm->RegisterInstanceFunction("Make", &InstanceNothing);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 20)
        return 0;
    const std::string path = FuzzWriteScratchFile("bundle2.zef", data, size);
    XGraphicalResourceManager2* grm = ZefGetGraphicalResourceManager2();
    if (ZefFailed(grm->LoadBundle(path.c_str(), 0)))
        return 0;
    int32_t cursor = grm->FindFirstResource();
    while (XBaseResourceDescriptor2* record = grm->FindNextResource(&cursor)) {
        ZefPtr<XGraphicalInstance2> instance;
        (void)grm->CreateInstance(record->m_Name.c_str(), instance.Put(), 255);
        if (instance)
            (void)instance->SetPosition(1.0f, 2.0f, 3.0f);
    }
    if (ZefFailed(grm->UnloadBundle(0)))
        std::abort(); // every instance went: the bundle must go
    return 0;
}

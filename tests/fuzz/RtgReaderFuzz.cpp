// libFuzzer target: the RTG model reader on arbitrary text. Whatever the input, a load either
// returns a graph set or fails cleanly with none; the sanitizers catch anything else.
#include "engine/resources/convert/XRtgLoader.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/io/XMemoryStream.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/data/refs/XGraphSet.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (ZefFailed(ZefRegisterPendingClasses()))
        std::abort();
    // Bad files are the normal case here: keep the reports out of the output.
    ZefSetErrorReportHook([](const char*, void*) {}, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 20)
        return 0;
    ZefPtr<XMemoryStream> memory(XMemoryStream::Create());
    if (size != 0)
        memory->Write(data, uint32_t(size), nullptr);
    memory->Seek(0, kZefSeekSet, nullptr);
    ZefPtr<XRtgLoader> loader(static_cast<XRtgLoader*>(XRtgLoader::CreateObject()));
    XGraphSet* graphSet = nullptr;
    const ZefResult result = loader->Load(memory.Get(), &graphSet);
    if (ZefFailed(result) != (graphSet == nullptr))
        std::abort();
    if (graphSet != nullptr)
        graphSet->Release();
    return 0;
}

// libFuzzer target: the RTG model reader on arbitrary text. Whatever the input, a load either
// returns a graph set or fails cleanly with none; the sanitizers catch anything else.
#include "engine/resources/convert/XRtgLoader.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/data/refs/XGraphSet.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzStartQuietly();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 20)
        return 0;
    ZefPtr<XMemoryStream> memory = FuzzInputStream(data, size);
    ZefPtr<XRtgLoader> loader(static_cast<XRtgLoader*>(XRtgLoader::CreateObject()));
    XGraphSet* graphSet = nullptr;
    const ZefResult result = loader->Load(memory.Get(), &graphSet);
    if (ZefFailed(result) != (graphSet == nullptr))
        std::abort();
    if (graphSet != nullptr)
        graphSet->Release();
    return 0;
}

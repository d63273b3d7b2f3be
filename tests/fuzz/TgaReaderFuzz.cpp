// libFuzzer target: the TGA loader on arbitrary bytes. Whatever the input, a load either fills
// the image or fails cleanly and leaves it as it was; the sanitizers catch anything else.
#include "engine/resources/image/XTgaLoader.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/io/XMemoryStream.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/data/textures/XImage.h"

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
    if (size > 1u << 22)
        return 0;
    ZefPtr<XMemoryStream> memory(XMemoryStream::Create());
    if (size != 0)
        memory->Write(data, uint32_t(size), nullptr);
    memory->Seek(0, kZefSeekSet, nullptr);
    ZefPtr<XImage> image(static_cast<XImage*>(XImage::CreateObject()));
    ZefPtr<XTgaLoader> loader(static_cast<XTgaLoader*>(XTgaLoader::CreateObject()));
    const ZefResult result = loader->Load(memory.Get(), image.Get());
    if (ZefFailed(result) && (image->m_Width != 0 || image->m_Data.GetCount() != 0))
        std::abort();
    if (ZefSucceeded(result) && image->GetLevelTexels(0, nullptr, nullptr) == nullptr)
        std::abort();
    return 0;
}

// libFuzzer target: the TGA loader on arbitrary bytes. Whatever the input, a load either fills
// the image or fails cleanly and leaves it as it was, and the size-only read takes what the load
// takes; the sanitizers catch anything else.
#include "engine/resources/image/XTgaLoader.h"
#include "engine/resources/image/ZefTgaReader.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/data/textures/XImage.h"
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
    if (size > 1u << 22)
        return 0;
    ZefPtr<XMemoryStream> memory = FuzzInputStream(data, size);
    ZefPtr<XImage> image(static_cast<XImage*>(XImage::CreateObject()));
    ZefPtr<XTgaLoader> loader(static_cast<XTgaLoader*>(XTgaLoader::CreateObject()));
    const ZefResult result = loader->Load(memory.Get(), image.Get());
    if (ZefFailed(result) && (image->m_Width != 0 || image->m_Data.GetCount() != 0))
        std::abort();
    if (ZefSucceeded(result) && image->GetLevelTexels(0, nullptr, nullptr) == nullptr)
        std::abort();
    // Reading the size alone takes every file a load takes, and finds the same size.
    const std::unique_ptr<ZefTgaImage> shape = ZefReadTgaShape(FuzzInputStream(data, size).Get(), "fuzz");
    if (ZefSucceeded(result) && (shape == nullptr || shape->Width != image->m_Width ||
                                 shape->Height != image->m_Height || !shape->Texels.empty()))
        std::abort();
    return 0;
}

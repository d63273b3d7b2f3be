// libFuzzer target: a sprite's picture as a program that draws nothing finds its size, and as the
// renderer's request takes a pre-converted twin. The first byte chooses the file: odd, the bytes
// are the twin "pic.tga.zef" (an object file); even, they are the TGA "pic.tga" with no twin.
// Whatever the bytes, the size is read or refused cleanly; a twin that is taken either passes the
// image's layout check, and then every level's texels it hands out lie inside its data, or is
// refused by it.
#include "engine/resources/image/ZefImageSize.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/data/textures/XImage.h"
#include "engine/scene/data/textures/ZefPreconvertedImage.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/fuzz/FuzzScratchFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzStartQuietly();
    // Kept for the whole run: the pictures' data folder.
    XFileStorage* storage = XFileStorage::Create(FuzzScratchFolder().c_str());
    if (storage == nullptr)
        std::abort();
    storage->AddRef();
    ZefPublishDefaultStorage(storage);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1u << 20)
        return 0;
    const bool twin = (data[0] & 1) != 0;
    std::remove((FuzzScratchFolder() + "pic.tga.zef").c_str());
    (void)FuzzWriteScratchFile(twin ? "pic.tga.zef" : "pic.tga", data + 1, size - 1);
    if (twin)
        (void)FuzzWriteScratchFile("pic.tga", "", 0);

    uint32_t width = 7, height = 7;
    if (ZefFailed(ZefReadImageSize("pic.tga", &width, &height)) && (width != 0 || height != 0))
        std::abort();
    const ZefPtr<XImage> image = ZefLoadPreconvertedImage("pic.tga");
    if (image && ZefSucceeded(image->CheckLayout())) {
        volatile uint32_t sum = 0;
        for (uint32_t level = 0; level < image->m_MipLevels; ++level) {
            uint32_t stride = 0;
            ZefImageLevelSize layout;
            const uint8_t* texels = image->GetLevelTexels(level, &stride, &layout);
            if (texels == nullptr)
                continue; // an image without texels, or a level of no size
            for (uint64_t row = 0; row < layout.Rows; ++row)
                for (uint32_t b = 0; b < stride; b += 61)
                    sum = sum + texels[row * stride + b];
        }
        (void)sum;
    }
    return 0;
}

#include "engine/resources/image/ZefImageSize.h"

#include "engine/resources/image/ZefTgaReader.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/io/XMemoryStream.h"
#include "engine/runtime/io/ZefReadWhole.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/data/textures/XImage.h"
#include "engine/scene/data/textures/ZefPreconvertedImage.h"

#include <cstring>
#include <strings.h>

ZefResult ZefReadImageSize(const char* name, uint32_t* width, uint32_t* height)
{
    if (name == nullptr || width == nullptr || height == nullptr)
        return E_INVALIDARG;
    *width = *height = 0;
    // A pre-converted twin beside the picture wins, as it does for a load.
    if (const ZefPtr<XImage> twin = ZefLoadPreconvertedImage(name)) {
        *width = twin->m_Width;
        *height = twin->m_Height;
        return S_OK;
    }
    XStorage* storage = ZefGetDefaultStorage();
    if (storage == nullptr)
        return E_FAIL;
    // Read whole, as a load reads it: a picture is small, and one read costs less than seeking
    // about an open file for its header and its end.
    XMemoryStream* read = nullptr;
    if (const ZefResult r = ZefReadWholeFile(storage, name, &read); ZefFailed(r))
        return r;
    ZefPtr<XMemoryStream> file;
    file.Attach(read);
    const char* dot = std::strrchr(name, '.');
    if (dot == nullptr || strcasecmp(dot + 1, "tga") != 0) {
        ZefReportErrorF("Unable to instantiate appropriate loader for \"%s\"\r\n", name);
        return E_FAIL;
    }
    const std::unique_ptr<ZefTgaImage> tga = ZefReadTgaShape(file.Get(), name);
    if (tga == nullptr) {
        ZefReportErrorF("XTgaLoader: %s\r\n", ZefGetTgaLastError());
        return E_FAIL;
    }
    *width = tga->Width;
    *height = tga->Height;
    return S_OK;
}

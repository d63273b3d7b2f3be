/*
 * Turns the window's current pixels into an image and stores it as a BMP stream, on disk or in a
 * storage the caller passes in. The pixels are read before any storage is touched, so a failed
 * read leaves no file behind. The target name is probed by opening it for reading, and only a name
 * that does not open is created. The caller owns the counter, which carries the numbering from one
 * call to the next.
 */
#include "engine/render/manager/ZefScreenshot.h"

#include "engine/render/device/XOglWindow.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/XStorage.h"
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/base/ZefSceneClass.h"
#include "engine/scene/data/textures/XImage.h"
#include "engine/scene/data/textures/XImageFormat.h"
#include "engine/scene/data/textures/ZefWriteImageBmp.h"

#include <cstdio>
#include <cstdlib>

namespace {

bool Exists(XStorage* storage, const char* name)
{
    XStream* stream = nullptr;
    // A failed open is an expected answer here, so reports are held back for this one call; the 1
    // and the -1 must stay paired.
    ZefSuppressOpenFailureReports(1);
    const ZefResult result = storage->OpenStream(name, kZefOpenRead, &stream);
    ZefSuppressOpenFailureReports(-1);
    if (stream != nullptr)
        stream->Release();
    return ZefSucceeded(result);
}

} // namespace

std::string ZefScreenshotFolder()
{
    if (const char* dir = std::getenv("ZEF_SCREENSHOT_DIR"); dir != nullptr && dir[0] != '\0') {
        std::string folder(dir);
        return folder.back() == '/' ? folder : folder + "/";
    }
    // Only absolute paths count for the two home variables; a relative value falls through to the
    // next choice.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/')
        return std::string(data) + "/brantle/";
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return std::string(home) + "/.local/share/brantle/";
    return "./";
}

ZefResult ZefWriteScreenshot(XOglWindow* window, const char* name, XStorage* storage, uint32_t* counter)
{
    if (window == nullptr || counter == nullptr)
        return E_INVALIDARG;
    int width = 0;
    int height = 0;
    if (ZefFailed(window->GetClientSize(&width, &height)))
        return E_FAIL;
    ZefPtr<XImage> image(ZefNewSceneObject<XImage>());
    if (!image || ZefFailed(window->ReadPixels(0, 0, width, height, image.Get())))
        return E_FAIL;
    // Holds the default storage until the function returns, since storage is only a plain pointer
    // to it.
    ZefPtr<XStorage> folder;
    if (storage == nullptr) {
        folder = XFileStorage::Create(ZefScreenshotFolder().c_str());
        storage = folder.Get();
    }
    if (storage == nullptr)
        return E_FAIL;
    char numbered[32];
    if (name == nullptr) {
        // With *counter at 7 and Screen007.bmp and Screen008.bmp present, the loop stops at 9 and
        // writes Screen009.bmp. The counter stays at 9, and the next call steps past that file
        // itself.
        for (;;) {
            std::snprintf(numbered, sizeof(numbered), "Screen%03u.bmp", *counter);
            if (!Exists(storage, numbered))
                break;
            ++*counter;
        }
        name = numbered;
    } else if (Exists(storage, name)) {
        return E_FAIL; // an existing file is never replaced
    }
    XStream* stream = nullptr;
    const ZefResult opened = storage->CreateStream(name, kZefOpenWrite, &stream);
    if (ZefFailed(opened))
        return opened;
    const ZefResult result = ZefWriteImageBmp(image.Get(), false, stream, 0);
    stream->Release();
    return result;
}

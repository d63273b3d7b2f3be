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

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFFu);
    Put16(out, v >> 16);
}

bool Exists(XStorage* storage, const char* name)
{
    XStream* stream = nullptr;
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
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/')
        return std::string(data) + "/brantle/";
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return std::string(home) + "/.local/share/brantle/";
    return "./";
}

ZefResult ZefWriteImageBmp24(XImage* image, XStream* stream)
{
    if (image == nullptr || stream == nullptr || image->m_Format != kImageFormat_R8G8B8)
        return E_INVALIDARG;
    const uint32_t width = image->m_Width;
    const uint32_t height = image->m_Height;
    const uint32_t rowBytes = (width * 3u + 3u) & ~3u;
    if (image->m_Data.GetCount() < width * height * 3u)
        return E_INVALIDARG;
    std::vector<uint8_t> out;
    out.reserve(54u + size_t(rowBytes) * height);
    out.push_back('B');
    out.push_back('M');
    Put32(out, 54u + rowBytes * height);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, width);
    Put32(out, height);
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);
    Put32(out, rowBytes * height);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    // BMP rows run bottom first, like the read-back; pixels are blue, green, red.
    const uint8_t* data = image->m_Data.GetData();
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = data + size_t(y) * width * 3u;
        for (uint32_t x = 0; x < width; ++x) {
            out.push_back(row[3 * x + 2]);
            out.push_back(row[3 * x + 1]);
            out.push_back(row[3 * x + 0]);
        }
        for (uint32_t pad = width * 3u; pad < rowBytes; ++pad)
            out.push_back(0);
    }
    uint32_t written = 0;
    const ZefResult result = stream->Write(out.data(), uint32_t(out.size()), &written);
    return ZefFailed(result) ? result : (written == out.size() ? S_OK : E_FAIL);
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
    ZefPtr<XStorage> folder;
    if (storage == nullptr) {
        folder = XFileStorage::Create(ZefScreenshotFolder().c_str());
        storage = folder.Get();
    }
    if (storage == nullptr)
        return E_FAIL;
    char numbered[32];
    if (name == nullptr) {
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
    const ZefResult result = ZefWriteImageBmp24(image.Get(), stream);
    stream->Release();
    return result;
}

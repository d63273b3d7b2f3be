/*
 * Answers a request path with a fixed index page, an HTML page showing an image's mip levels, or
 * one level as a BMP. ZefImageViewPage parses the path into a ViewRequest, finds the image through
 * the registered lookup and picks the output by extension. The HTML links back to the BMP form of
 * the same paths, so ImageTag and ParsePath must agree.
 */
#include "engine/resources/image/ZefImageViewPage.h"

#include "engine/runtime/io/XStream.h"
#include "engine/scene/data/textures/XImage.h"
#include "engine/scene/data/textures/ZefWriteImageBmp.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// While this is null, only the index page is served.
ZefImageViewLookup gLookup = nullptr;
void* gLookupUser = nullptr;

// The longest id a path may carry.
constexpr size_t kMaxIdLength = 64;

struct ViewRequest
{
    std::string Id;
    std::string Extension;
    uint32_t Level = 0;
    bool Alpha = false;
};

bool IsIdCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Empty segments are kept, so a doubled slash gives an empty part that ParsePath refuses.
std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t at; (at = text.find('/', from)) != std::string::npos; from = at + 1)
        parts.push_back(text.substr(from, at - from));
    parts.push_back(text.substr(from));
    return parts;
}

// "/[L/][a/]ID.EXT"; false for any other form.
bool ParsePath(const char* path, ViewRequest* request)
{
    if (path == nullptr || path[0] != '/')
        return false;
    const std::vector<std::string> parts = Split(path + 1);
    if (parts.empty() || parts.size() > 3)
        return false;
    // "/3/a/pic.bmp" gives level 3 with alpha, and "/a/pic.bmp" level 0 with alpha. A lone
    // "/3.bmp" has no level part; its id is "3".
    size_t next = 0;
    if (parts.size() >= 2 && parts[0].size() == 1 && parts[0][0] >= '0' && parts[0][0] <= '9') {
        request->Level = uint32_t(parts[0][0] - '0');
        ++next;
    }
    if (next + 1 < parts.size() && parts[next] == "a") {
        request->Alpha = true;
        ++next;
    }
    if (next + 1 != parts.size())
        return false;
    const std::string& file = parts.back();
    const size_t dot = file.rfind('.');
    // The dot's position equals the id's length, so ids have 1 to 64 characters. An earlier dot
    // stays in the id and fails the character check.
    if (dot == std::string::npos || dot == 0 || dot > kMaxIdLength)
        return false;
    request->Id = file.substr(0, dot);
    request->Extension = file.substr(dot);
    for (char c : request->Id)
        if (!IsIdCharacter(c))
            return false;
    return true;
}

ZefResult Write(XStream* output, const std::string& text)
{
    uint32_t written = 0;
    const ZefResult result = output->Write(text.data(), uint32_t(text.size()), &written);
    // A short write counts as a failure even when the stream reports success.
    return ZefFailed(result) ? result : written == text.size() ? S_OK : E_FAIL;
}

// The picture of one level; ids hold only letters, digits and '_', so they need no escaping.
std::string ImageTag(uint32_t level, bool alpha, const std::string& id)
{
    // ParsePath does not accept the /XImage_View prefix, so the path must arrive without it.
    return "<img src=/XImage_View/" + std::to_string(level) + "/" + (alpha ? "a/" : "") + id + ".bmp" +
           (alpha ? " border=2" : "") + ">";
}

std::string ViewHtml(const XImage* image, const std::string& id)
{
    std::string html = "<H1>Image View</H1>";
    for (uint32_t level = 0; level < image->m_MipLevels; ++level) {
        ZefImageLevelSize size;
        if (!ZefGetImageLevelSize(image->m_Format, image->m_Width, image->m_Height, level, &size))
            break;
        html += std::to_string(size.Width) + "x" + std::to_string(size.Height) + ":<BR>" + ImageTag(level, false, id);
        // Only this format gets the second, bordered picture, which requests the alpha view.
        if (image->m_Format == kImageFormat_A8R8G8B8)
            html += ImageTag(level, true, id);
        html += "<BR>";
    }
    return html;
}

} // namespace

void ZefSetImageViewLookup(ZefImageViewLookup lookup, void* user)
{
    gLookup = lookup;
    gLookupUser = user;
}

ZefResult ZefImageViewPage(const char* path, XStream* output)
{
    if (output == nullptr)
        return E_POINTER;
    if (path != nullptr && std::strcmp(path, "/index.html") == 0)
        return Write(output, "<H1>RodUvozo service</H1>\r\n");
    ViewRequest request;
    if (!ParsePath(path, &request) || gLookup == nullptr)
        return E_FAIL;
    // No reference is released here, so the image must stay alive until the output is written.
    XImage* image = gLookup(request.Id.c_str(), gLookupUser);
    if (image == nullptr)
        return E_FAIL;
    if (request.Extension == ".bmp")
        return ZefWriteImageBmp(image, request.Alpha, output, request.Level);
    if (request.Extension == ".html")
        return Write(output, ViewHtml(image, request.Id));
    return S_OK;
}

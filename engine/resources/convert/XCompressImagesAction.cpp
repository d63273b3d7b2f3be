/*
 * Rewrites true-colour images as block-compressed ones during a graph walk. The top level's alpha
 * and the mode bits pick the format, each level is unpacked to compressor texels and compressed
 * into a working copy, and the copy's fields then go back into the original node. The compressor
 * and the mode belong to the action and are shared by the images it meets.
 */
#include "engine/resources/convert/XCompressImagesAction.h"

#include "engine/scene/data/textures/XImage.h"

#include <algorithm>
#include <cstring>

ZEF_IMPLEMENT_CLASS(XCompressImagesAction, XAction)

namespace {
const XActionMethodRow kCompressImagesActionRows[] = {
    {&XImage::kClassGuid, &XCompressImagesAction::CompressImage, kActionModeExact, 0},
    {nullptr, nullptr, 0, 0},
};

// One level of a true-colour image as compressor texels (alpha, red, green, blue). The padding
// byte of X8R8G8B8 is no alpha: those texels are opaque.
bool LevelTexels(const XImage* image, uint32_t level, ZefDxtTexelImage* out)
{
    uint32_t stride = 0;
    ZefImageLevelSize size{};
    const uint8_t* texels = image->GetLevelTexels(level, &stride, &size);
    if (texels == nullptr || !out->Resize(size.Width, size.Height))
        return false;
    const uint32_t bytes = image->m_Format == kImageFormat_R8G8B8 ? 3 : 4;
    const bool hasAlpha = image->m_Format == kImageFormat_A8R8G8B8;
    for (uint32_t y = 0; y < size.Height; ++y) {
        // Rows start stride bytes apart, which may be more than width * bytes, so the row start is
        // computed afresh instead of running on from the last texel.
        const uint8_t* row = texels + size_t(y) * stride;
        for (uint32_t x = 0; x < size.Width; ++x, row += bytes)
            out->GetTexels()[size_t(y) * size.Width + x] = ZefDxtTexel(row[0], row[1], row[2], hasAlpha ? row[3] : 255);
    }
    return true;
}
} // namespace

ZEF_ACTION_METHODS(XCompressImagesAction, kCompressImagesActionRows)

XCompressImagesAction::~XCompressImagesAction() = default;

ZefResult XCompressImagesAction::SetUserObject(ZefObjectBase* object)
{
    m_UserObject = object;
    return S_OK;
}

ZefResult XCompressImagesAction::SetMode(uint32_t mode)
{
    // Replaces the whole mask, so bits that should work together must be passed in one call.
    m_Mode = mode;
    return S_OK;
}

ZefResult XCompressImagesAction::CompressImage(XAction* action, XContainer* container)
{
    auto* self = static_cast<XCompressImagesAction*>(action);
    auto* image = static_cast<XImage*>(container);
    // Neither a small image nor an unsupported format is an error; S_FALSE reports that it stays
    // as it is.
    if (image->m_Width < 4 || image->m_Height < 4)
        return S_FALSE;
    switch (image->m_Format) {
    case kImageFormat_DXT1:
    case kImageFormat_DXT3:
        return S_OK;
    case kImageFormat_R8G8B8:
    case kImageFormat_A8R8G8B8:
    case kImageFormat_X8R8G8B8:
        break;
    default:
        return S_FALSE;
    }
    ZefDxtTexelImage top;
    if (!LevelTexels(image, 0, &top))
        return S_FALSE;
    // Only level 0 is classified, because one format has to serve the whole mip chain. The test
    // below relies on the alpha classes being ordered, with those that DXT1 can hold coming first.
    const uint32_t alphaClass = ZefDxtClassifyAlpha(top);
    uint32_t format = alphaClass <= kDxtAlphaClearOrOne ? kImageFormat_DXT1 : kImageFormat_DXT3;
    // With both mode bits set, an image fit for DXT1 still becomes DXT3, while one that needs DXT3
    // is skipped.
    if (format == kImageFormat_DXT1 && (self->m_Mode & kModeAlwaysDxt3))
        format = kImageFormat_DXT3;
    else if (format == kImageFormat_DXT3 && (self->m_Mode & kModeSkipDxt3))
        return S_FALSE;

    // The conversion works on a copy because the loop still reads the source's levels in their old
    // format.
    ZefPtr<XImage> converted(static_cast<XImage*>(XImage::CreateObject()));
    if (converted == nullptr || ZefFailed(XContainer::CopyFields(converted.Get(), image)))
        return E_OUTOFMEMORY;
    converted->m_Format = format;
    if (ZefFailed(converted->AllocateMipLevels()))
        return S_FALSE;
    // Every level goes into its place in the new layout.
    for (uint32_t level = 0; level < converted->m_MipLevels; ++level) {
        ZefDxtTexelImage texels;
        if (!LevelTexels(image, level, &texels))
            break;
        const bool done = format == kImageFormat_DXT1 ? self->m_Compressor.CompressDXT1(texels)
                                                      : self->m_Compressor.CompressDXT3(texels);
        uint32_t size = 0;
        uint8_t* out = converted->GetData(level, 0, &size);
        if (!done || out == nullptr)
            break;
        // The smaller size bounds the copy, so it neither overruns the level's place nor reads
        // past the compressor's output.
        std::memcpy(out, self->m_Compressor.GetData(), std::min<size_t>(size, self->m_Compressor.GetSize()));
    }
    self->m_Compressor.FreeOutput();
    self->m_LastImage = converted;
    if (ZefFailed(XContainer::CopyFields(image, converted.Get())))
        return E_OUTOFMEMORY;
    ZefMarkModified(image);
    return S_OK;
}

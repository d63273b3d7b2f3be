/*
 * Converts 24-bit and 32-bit images to 8-bit palette indices in place. The method table sends
 * images to PalettizeImage and multi-texture shaders to VisitMultiTexShader, which dispatches the
 * shader's layers in turn. The action's quantiser is shared state: Quantise builds the palette for
 * an image, and the NearestIndex calls for its texels must follow before the next image is
 * quantised.
 */
#include "engine/resources/convert/XPalettizeImagesAction.h"

#include "engine/scene/data/shaders/XMultiTexShader.h"
#include "engine/scene/data/textures/XImage.h"
#include "engine/scene/data/textures/XPalette.h"

#include <algorithm>

ZEF_IMPLEMENT_CLASS(XPalettizeImagesAction, XAction)

namespace {
const XActionMethodRow kPalettizeImagesActionRows[] = {
    {&XImage::kClassGuid, &XPalettizeImagesAction::PalettizeImage, kActionModeExact, 0},
    {&XMultiTexShader::kClassGuid, &XPalettizeImagesAction::VisitMultiTexShader, kActionModeExact, 0},
    {nullptr, nullptr, 0, 0},
};
// The most an 8-bit index can address.
constexpr uint32_t kPaletteEntries = 256;
} // namespace

ZEF_ACTION_METHODS(XPalettizeImagesAction, kPalettizeImagesActionRows)

XPalettizeImagesAction::~XPalettizeImagesAction() = default;

ZefResult XPalettizeImagesAction::SetUserObject(ZefObjectBase* object)
{
    m_UserObject = object;
    return S_OK;
}

// Only kModeFirstLayerOnly is told apart; with any other value both shader layers are visited.
ZefResult XPalettizeImagesAction::SetMode(int32_t mode)
{
    m_Mode = mode;
    return S_OK;
}

// Works on a copy and overwrites the image last, so a failed quantisation or allocation before
// that leaves it as it was. Other formats, P8 included, return S_OK untouched, so an image reached
// twice is converted once.
ZefResult XPalettizeImagesAction::PalettizeImage(XAction* action, XContainer* container)
{
    auto* self = static_cast<XPalettizeImagesAction*>(action);
    auto* image = static_cast<XImage*>(container);
    uint32_t bits = 0;
    switch (image->m_Format) {
    case kImageFormat_R8G8B8:
        bits = 24;
        break;
    case kImageFormat_A8R8G8B8:
    case kImageFormat_X8R8G8B8:
        bits = 32;
        break;
    default:
        return S_OK;
    }
    // Every texel of every level, in storage order.
    const uint32_t pixels = uint32_t(uint64_t(image->m_Data.GetCount()) * 8 / bits);
    if (pixels == 0)
        return S_OK;
    const uint8_t* source = image->m_Data.GetData();

    ZefPtr<XPalette> palette(static_cast<XPalette*>(XPalette::CreateObject()));
    uint8_t* entries = palette != nullptr ? palette->m_Data.Edit(kPaletteEntries * 4) : nullptr;
    if (entries == nullptr)
        return E_OUTOFMEMORY;
    palette->m_Format = kPaletteFormat_R8G8B8A8;
    // Entries that the quantiser leaves unwritten stay zero.
    std::fill_n(entries, kPaletteEntries * 4, 0);
    if (!self->m_Quantizer.Quantise(source, bits, pixels, kPaletteEntries, entries, false))
        return S_FALSE;

    ZefPtr<XImage> converted(static_cast<XImage*>(XImage::CreateObject()));
    // The fields are copied before palette and format are set, as the copy would otherwise replace
    // them with the source's.
    if (converted == nullptr || ZefFailed(XContainer::CopyFields(converted.Get(), image)))
        return E_OUTOFMEMORY;
    palette->m_IndexSize = 8;
    converted->SetPalette(palette.Get());
    converted->m_Format = kImageFormat_P8;
    if (ZefFailed(converted->AllocateMipLevels()))
        return S_FALSE;
    // One index byte a texel: the new layout holds exactly as many bytes as there were texels.
    const uint32_t count = std::min(pixels, converted->m_Data.GetCount());
    uint8_t* out = converted->m_Data.Edit(converted->m_Data.GetCount());
    if (out == nullptr)
        return E_OUTOFMEMORY;
    const uint32_t step = bits / 8;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = source + size_t(i) * step;
        // A 24-bit texel has no fourth byte, so it is matched as fully opaque.
        out[i] = self->m_Quantizer.NearestIndex(p[0], p[1], p[2], bits == 32 ? p[3] : 255);
    }
    self->m_LastImage = converted;
    // The source pointer refers to this image's own data, so the overwrite has to wait until the
    // index loop is done.
    if (ZefFailed(XContainer::CopyFields(image, converted.Get())))
        return E_OUTOFMEMORY;
    // Classifying a whole image cannot fail.
    (void)image->ClassifyAlpha();
    ZefMarkModified(image);
    return S_OK;
}

// A failure in the first layer stops before the second. Success codes such as S_FALSE from a layer
// are reported as S_OK.
ZefResult XPalettizeImagesAction::VisitMultiTexShader(XAction* action, XContainer* container)
{
    auto* self = static_cast<XPalettizeImagesAction*>(action);
    auto* shader = static_cast<XMultiTexShader*>(container);
    ZefResult result = action->Dispatch(shader->m_Layer1);
    if (ZefFailed(result))
        return result;
    if (self->m_Mode == kModeFirstLayerOnly)
        return S_OK;
    result = action->Dispatch(shader->m_Layer2);
    return ZefFailed(result) ? result : S_OK;
}

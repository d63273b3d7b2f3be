#include "engine/resources/image/XTgaLoader.h"

#include "engine/resources/image/ZefTgaReader.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/memory/ZefHeap.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/base/ZefSceneClass.h"
#include "engine/scene/data/textures/XImage.h"
#include "engine/scene/data/textures/XPalette.h"

#include <algorithm>

ZEF_IMPLEMENT_CLASS(XTgaLoader, ZefNoParent)

ZEF_BEGIN_INTERFACE_MAP(XTgaLoader)
ZEF_INTERFACE_ENTRY(XTgaLoader, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XTgaLoader, XImageLoader)
ZEF_END_INTERFACE_MAP()

namespace {

// What the heap adds to a block besides its payload, with room to spare.
constexpr uint64_t kHeapBlockOverhead = 256;

// The engine format of a record, and its alpha class.
void ChooseFormat(const ZefTgaImage& tga, uint32_t* format, uint32_t* alphaClass)
{
    *alphaClass = kImageAlphaOpaque;
    switch (tga.PixelKind) {
    case kTgaColourIndex:
        *format = std::any_of(tga.Texels.begin(), tga.Texels.end(), [](uint8_t i) { return i >= 16; })
                      ? kImageFormat_P8
                      : kImageFormat_P4;
        break;
    case kTgaLuminance:
        *format = kImageFormat_A8;
        break;
    case kTgaBgr:
        *format = kImageFormat_R8G8B8;
        break;
    default:
        *alphaClass = ZefClassifyPixelAlpha(tga.Texels.data(), tga.Width, tga.Height);
        *format = *alphaClass == kImageAlphaOpaque ? kImageFormat_R8G8B8 : kImageFormat_A8R8G8B8;
        break;
    }
}

void CopyRow(const ZefTgaImage& tga, uint32_t format, const uint8_t* in, uint8_t* out)
{
    const uint32_t width = tga.Width;
    switch (format) {
    case kImageFormat_A8R8G8B8:
        for (uint32_t x = 0; x < width; ++x, in += 4, out += 4) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = in[3];
        }
        break;
    case kImageFormat_R8G8B8:
        for (uint32_t x = 0; x < width; ++x, in += tga.BytesPerTexel, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
        break;
    case kImageFormat_P4:
        // Two indices a byte, the first high; an odd last index fills the high half of a byte.
        for (uint32_t x = 0; x < width; x += 2)
            out[x / 2] = uint8_t((in[x] << 4) | (x + 1 < width ? in[x + 1] & 0x0F : 0));
        break;
    default: // A8, P8
        std::copy(in, in + width, out);
        break;
    }
}

// A palette of 16 or 256 entries, blue, green, red, alpha, from the record's red, green, blue
// (alpha) entries; entries the record lacks are zero.
ZefPtr<XPalette> MakePalette(const ZefTgaImage& tga, uint32_t indexBits)
{
    ZefPtr<XPalette> palette(static_cast<XPalette*>(XPalette::CreateObject()));
    if (palette == nullptr)
        return nullptr;
    const uint32_t entries = 1u << indexBits;
    const uint32_t entryBytes = tga.PaletteBits / 8;
    palette->m_IndexSize = uint8_t(indexBits);
    palette->m_Format = kPaletteFormat_R8G8B8A8;
    uint8_t* out = palette->m_Data.Edit(entries * 4);
    if (out == nullptr)
        return nullptr;
    std::fill(out, out + entries * 4, 0);
    for (uint32_t i = 0; i < entries && i < tga.PaletteCount; ++i) {
        const uint8_t* in = tga.Palette.data() + size_t(i) * entryBytes;
        out[i * 4] = in[2];
        out[i * 4 + 1] = in[1];
        out[i * 4 + 2] = in[0];
        out[i * 4 + 3] = entryBytes == 4 ? in[3] : 255;
    }
    return palette;
}

} // namespace

ZefResult XTgaLoader::Load(XStream* stream, XImage* image)
{
    if (image == nullptr)
        return E_POINTER;
    const std::unique_ptr<ZefTgaImage> tga = ZefReadTga(stream, "TGA image", false);
    if (tga == nullptr) {
        ZefReportErrorF("XTgaLoader: %s\r\n", ZefGetTgaLastError());
        return E_FAIL;
    }
    uint32_t format = 0, alphaClass = 0;
    ChooseFormat(*tga, &format, &alphaClass);
    ZefPtr<XPalette> palette;
    if (format == kImageFormat_P8 || format == kImageFormat_P4) {
        palette = MakePalette(*tga, format == kImageFormat_P8 ? 8 : 4);
        if (palette == nullptr)
            return E_OUTOFMEMORY;
    }

    // The texels go to the engine heap, which ends the program when it cannot give a block: a
    // picture larger than its largest free block is refused here instead (a run-length file of a
    // few megabytes can describe hundreds).
    ZefImageLevelSize level = {};
    const uint64_t bytes =
        ZefGetImageLevelSize(format, tga->Width, tga->Height, 0, &level) ? level.Stride * level.Rows : 0;
    if (bytes + kHeapBlockOverhead > ZefHeapLargestAvailableBlock()) {
        ZefReportErrorF("XTgaLoader: no room for a %ux%u image\r\n", tga->Width, tga->Height);
        return E_OUTOFMEMORY;
    }

    // Lay the image out anew; a failure puts the old size and format back.
    const uint32_t oldFormat = image->m_Format;
    const uint16_t oldWidth = image->m_Width, oldHeight = image->m_Height, oldLevels = image->m_MipLevels;
    image->m_Format = format;
    image->m_Width = uint16_t(tga->Width);
    image->m_Height = uint16_t(tga->Height);
    image->m_MipLevels = 1;
    uint8_t* texels = image->GetData(0, XImage::kImageDataResize, nullptr);
    if (texels == nullptr) {
        image->m_Format = oldFormat;
        image->m_Width = oldWidth;
        image->m_Height = oldHeight;
        image->m_MipLevels = oldLevels;
        // Back to the levels the image had, which it can hold again.
        (void)image->AllocateMipLevels();
        ZefReportErrorF("XTgaLoader: no room for a %ux%u image\r\n", tga->Width, tga->Height);
        return E_OUTOFMEMORY;
    }
    image->m_Flags = 0;
    image->SetAlphaClass(alphaClass);
    const uint32_t stride = image->m_Strides[0];
    const uint64_t rowBytes = uint64_t(tga->Width) * tga->BytesPerTexel;
    for (uint32_t y = 0; y < tga->Height; ++y)
        CopyRow(*tga, format, tga->Texels.data() + y * rowBytes, texels + uint64_t(y) * stride);
    image->SetPalette(palette.Get());
    ZefMarkModified(image);
    return S_OK;
}

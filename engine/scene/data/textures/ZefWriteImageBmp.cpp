/*
 * Writes one level of an image to a stream as an uncompressed BMP, 24-bit colour or 8-bit grey.
 * BmpBits decides which form a format takes, and that choice fixes the row size, the palette and
 * the header fields. The parts go out strictly in sequence: headers, grey palette if there is one,
 * then rows converted one at a time through ConvertRow. Arguments, format and size are checked
 * before the first write, but a write that fails later leaves the earlier parts in the stream.
 */
#include "engine/scene/data/textures/ZefWriteImageBmp.h"

#include "engine/runtime/base/ZefLittleEndian.h"
#include "engine/runtime/io/XStream.h"
#include "engine/scene/data/textures/XImage.h"

#include <vector>

namespace {
constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kInfoHeaderBytes = 40;
constexpr uint32_t kGreyPaletteBytes = 256 * 4;
constexpr uint32_t kPixelsPerMetre = 2834; // 72 dots per inch

// Bits per pixel in the file; 0 for a format without a BMP form.
uint32_t BmpBits(uint32_t format, bool alphaOnly)
{
    // These cases must match those of ConvertRow, whose default branch reads any other format as
    // 16-bit texels.
    switch (format) {
    case kImageFormat_R8G8B8:
    case kImageFormat_X1R5G5B5:
    case kImageFormat_A1R5G5B5:
    case kImageFormat_R5G6B5:
        return 24;
    case kImageFormat_A8R8G8B8:
        return alphaOnly ? 8 : 24;
    case kImageFormat_A8:
        return 8;
    default:
        return 0;
    }
}

// One stored row as BMP pixels: blue, green, red per texel, or one grey byte.
void ConvertRow(uint32_t format, bool alphaOnly, const uint8_t* texels, uint32_t width, uint8_t* out)
{
    for (uint32_t x = 0; x < width; ++x) {
        switch (format) {
        case kImageFormat_R8G8B8:
        case kImageFormat_A8R8G8B8: {
            const uint32_t bytes = format == kImageFormat_R8G8B8 ? 3 : 4;
            const uint8_t* t = texels + x * bytes;
            // The alpha-only form writes one byte per texel, in line with the 8 bits BmpBits gives
            // for it.
            if (alphaOnly && format == kImageFormat_A8R8G8B8) {
                *out++ = t[3];
            } else {
                *out++ = t[2];
                *out++ = t[1];
                *out++ = t[0];
            }
            break;
        }
        case kImageFormat_A8:
            *out++ = texels[x];
            break;
        case kImageFormat_R5G6B5: { // red in bits 0-4, green 5-10, blue 11-15
            // Fields are widened by shifting alone, so full red or blue (31) becomes 248 and full
            // green (63) becomes 252, not 255.
            const uint16_t v = ZefLoadLe16(texels + x * 2);
            *out++ = uint8_t((v >> 11) << 3);
            *out++ = uint8_t(((v >> 5) & 0x3F) << 2);
            *out++ = uint8_t((v & 0x1F) << 3);
            break;
        }
        default: { // X1R5G5B5 and A1R5G5B5: red in bits 0-4, green 5-9, blue 10-14
            const uint16_t v = ZefLoadLe16(texels + x * 2);
            *out++ = uint8_t(((v >> 10) & 0x1F) << 3);
            *out++ = uint8_t(((v >> 5) & 0x1F) << 3);
            *out++ = uint8_t((v & 0x1F) << 3);
            break;
        }
        }
    }
}

ZefResult WriteAll(XStream* stream, const uint8_t* bytes, uint32_t length)
{
    // A stream may succeed and still take fewer bytes than asked; that counts as a failure here.
    uint32_t written = 0;
    const ZefResult result = stream->Write(bytes, length, &written);
    if (ZefFailed(result))
        return result;
    return written == length ? S_OK : E_FAIL;
}
} // namespace

ZefResult ZefWriteImageBmp(const XImage* image, bool alphaOnly, XStream* stream, uint32_t level)
{
    if (image == nullptr || stream == nullptr)
        return E_POINTER;
    const uint32_t bits = BmpBits(image->m_Format, alphaOnly);
    if (bits == 0)
        return E_FAIL;
    uint32_t stride = 0;
    ZefImageLevelSize layout;
    const uint8_t* texels = image->GetLevelTexels(level, &stride, &layout);
    if (texels == nullptr)
        return E_INVALIDARG;

    const uint32_t width = layout.Width, height = layout.Height;
    // BMP rows are padded to a multiple of 4 bytes. Five texels at 24 bits take 15 bytes and
    // become 16; at 8 bits they take 5 and become 8.
    const uint32_t rowBytes = (width * bits / 8 + 3) & ~3u;
    const uint64_t imageBytes = uint64_t(rowBytes) * height;
    const uint32_t paletteBytes = bits == 8 ? kGreyPaletteBytes : 0;
    // 54 bytes for colour, 1078 with the grey palette.
    const uint32_t pixelOffset = kFileHeaderBytes + kInfoHeaderBytes + paletteBytes;
    // The header stores the file size in 32 bits, so a larger file is refused before anything is
    // written.
    if (pixelOffset + imageBytes > UINT32_MAX)
        return E_INVALIDARG;

    uint8_t header[kFileHeaderBytes + kInfoHeaderBytes] = {};
    header[0] = 'B';
    header[1] = 'M';
    ZefStoreLe32(header + 2, uint32_t(pixelOffset + imageBytes));
    ZefStoreLe32(header + 10, pixelOffset);
    uint8_t* info = header + kFileHeaderBytes;
    ZefStoreLe32(info, kInfoHeaderBytes);
    ZefStoreLe32(info + 4, width);
    ZefStoreLe32(info + 8, height); // positive: the first stored row is the bottom one
    ZefStoreLe16(info + 12, 1);
    ZefStoreLe16(info + 14, uint16_t(bits));
    ZefStoreLe32(info + 16, 0); // no compression
    ZefStoreLe32(info + 20, uint32_t(imageBytes));
    ZefStoreLe32(info + 24, kPixelsPerMetre);
    ZefStoreLe32(info + 28, kPixelsPerMetre);
    ZefStoreLe32(info + 32, bits == 8 ? 256 : 0);
    ZefStoreLe32(info + 36, bits == 8 ? 256 : 0);
    ZefResult result = WriteAll(stream, header, sizeof(header));
    if (ZefFailed(result))
        return result;

    if (bits == 8) {
        uint8_t palette[kGreyPaletteBytes];
        for (uint32_t i = 0; i < 256; ++i) {
            // Entry i is the grey of level i, so each pixel byte shows as its own value.
            palette[i * 4] = palette[i * 4 + 1] = palette[i * 4 + 2] = uint8_t(i);
            palette[i * 4 + 3] = 0;
        }
        result = WriteAll(stream, palette, sizeof(palette));
        if (ZefFailed(result))
            return result;
    }

    // Starts zeroed and is reused for all rows. ConvertRow fills only the texel bytes, so the
    // padding at the end stays zero.
    std::vector<uint8_t> row(rowBytes, 0);
    for (uint32_t y = 0; y < height; ++y) {
        // Rows go out in stored order, so the image's first row becomes the bottom row of the
        // picture.
        ConvertRow(image->m_Format, alphaOnly, texels + uint64_t(y) * stride, width, row.data());
        result = WriteAll(stream, row.data(), rowBytes);
        if (ZefFailed(result))
            return result;
    }
    return S_OK;
}

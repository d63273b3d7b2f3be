/*
 * Converts images between formats, one mip level at a time, with a converter looked up in a table
 * by source and destination format. ZefConvertImageFormat checks its input and finds the
 * converter; ConvertInto then lays out the destination and runs the converter on each level. The
 * plain pixel conversions pass each texel through an 8-bit Rgba value. The Ngc converters share
 * ForEachTiledTexel, which works out the positions while the converter packs the texel. A
 * conversion in place works on a clone, whose fields are copied back at the end.
 */
#include "engine/scene/data/textures/ZefImageConvert.h"

#include "engine/runtime/base/ZefLittleEndian.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/data/textures/XImage.h"
#include "engine/scene/data/textures/ZefSwizzleP2P8.h"

#include <cstring>

namespace {

// The common form between ReadTexel and the writers, 8 bits per channel, so a new source format
// needs only a reader.
struct Rgba
{
    uint8_t r, g, b, a;
};

// Whatever is not one of the two named formats is decoded as A1R5G5B5, so callers must keep other
// formats out. Five-bit channels are widened by a shift alone: 31 becomes 248, not 255.
Rgba ReadTexel(uint32_t format, const uint8_t* t)
{
    switch (format) {
    case kImageFormat_R8G8B8:
        return {t[0], t[1], t[2], 255};
    case kImageFormat_A8R8G8B8:
        return {t[0], t[1], t[2], t[3]};
    default: { // A1R5G5B5: red in bits 0-4, green 5-9, blue 10-14, alpha bit 15
        const uint16_t v = ZefLoadLe16(t);
        return {uint8_t((v & 0x1F) << 3), uint8_t(((v >> 5) & 0x1F) << 3), uint8_t(((v >> 10) & 0x1F) << 3),
                uint8_t((v & 0x8000) ? 255 : 0)};
    }
    }
}

// Low bits are cut off, not rounded: 255 and 248 both store 31, so a channel widened by ReadTexel
// returns to the same five bits. Alpha shrinks to one bit, set from 128 up, and R8G8B8 drops it.
void WriteTexel(uint32_t format, uint8_t* t, Rgba c)
{
    switch (format) {
    case kImageFormat_R8G8B8:
        t[0] = c.r;
        t[1] = c.g;
        t[2] = c.b;
        break;
    case kImageFormat_A8R8G8B8:
        t[0] = c.r;
        t[1] = c.g;
        t[2] = c.b;
        t[3] = c.a;
        break;
    default:
        ZefStoreLe16(t, uint16_t((c.r >> 3) | ((c.g >> 3) << 5) | ((c.b >> 3) << 10) | (c.a >= 128 ? 0x8000 : 0)));
        break;
    }
}

// Integer division: anything under 8 bits per texel gives 0, so this suits only formats with
// whole-byte texels.
uint32_t TexelBytes(uint32_t format)
{
    return ZefImageBitsPerTexel(format) / 8;
}

// The formats that both ReadTexel and WriteTexel handle; extend all three together, or the new
// format falls into their A1R5G5B5 branch.
bool IsPixelFormat(uint32_t format)
{
    return format == kImageFormat_R8G8B8 || format == kImageFormat_A8R8G8B8 || format == kImageFormat_A1R5G5B5;
}

// High byte first, whatever the host's byte order: 0x8001 is stored as 80 01.
void StoreBe16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

// Walks a level tile by tile (tile rows top to bottom, tiles left to right, texels row by row
// inside a tile) and hands each texel that lies inside the image to visit(x, y, index in tile,
// tile bytes). Texels of a partial tile outside the image are not visited.
template <class Visit>
void ForEachTiledTexel(uint32_t width, uint32_t height, uint32_t tileWidth, uint32_t tileBytes, uint32_t stride,
                       uint8_t* destination, Visit visit)
{
    // Rounded up so that a partial tile counts: width 10 with 4-texel tiles gives 13 / 4 = 3
    // tiles.
    const uint32_t tilesAcross = (width + tileWidth - 1) / tileWidth;
    for (uint32_t ty = 0; ty * 4 < height; ++ty) {
        for (uint32_t tx = 0; tx < tilesAcross; ++tx) {
            // The stride is per texel row and a tile is four rows high, so tile rows lie four
            // strides apart. Those four strides must hold all tiles across: 3 tiles of 32 bytes
            // need a stride of at least 24.
            uint8_t* tile = destination + uint64_t(ty) * 4 * stride + uint64_t(tx) * tileBytes;
            for (uint32_t j = 0; j < 4; ++j) {
                for (uint32_t i = 0; i < tileWidth; ++i) {
                    const uint32_t x = tx * tileWidth + i, y = ty * 4 + j;
                    if (x < width && y < height)
                        visit(x, y, j * tileWidth + i, tile);
                }
            }
        }
    }
}

using Converter = void (*)(const uint8_t* source, uint32_t sourceFormat, uint32_t sourceStride, uint32_t width,
                           uint32_t height, uint8_t* destination, uint32_t destinationFormat,
                           uint32_t destinationStride);

// Fits ZefConvertPixels to the Converter signature. Its result can be dropped because the table
// rows that use this function name only formats that IsPixelFormat accepts.
void ConvertPixels(const uint8_t* source, uint32_t sourceFormat, uint32_t sourceStride, uint32_t width, uint32_t height,
                   uint8_t* destination, uint32_t destinationFormat, uint32_t destinationStride)
{
    ZefConvertPixels(source, sourceFormat, sourceStride, width, height, destination, destinationFormat,
                     destinationStride);
}

// 64-byte tiles: (alpha, red) pairs, then (green, blue) pairs.
void ToNgcRgba8(const uint8_t* source, uint32_t sourceFormat, uint32_t sourceStride, uint32_t width, uint32_t height,
                uint8_t* destination, uint32_t, uint32_t destinationStride)
{
    const uint32_t bytes = TexelBytes(sourceFormat);
    ForEachTiledTexel(width, height, 4, 64, destinationStride, destination,
                      [&](uint32_t x, uint32_t y, uint32_t i, uint8_t* tile) {
                          const Rgba c = ReadTexel(sourceFormat, source + uint64_t(y) * sourceStride + x * bytes);
                          // The two halves of a tile are 32 bytes apart. The texel in column 1 of
                          // row 2 has i = 9, so alpha and red go to bytes 18 and 19, green and
                          // blue to 50 and 51.
                          tile[i * 2] = c.a;
                          tile[i * 2 + 1] = c.r;
                          tile[32 + i * 2] = c.g;
                          tile[32 + i * 2 + 1] = c.b;
                      });
}

// Chooses one of two 16-bit layouts per texel, told apart by bit 15: opaque with five bits per
// colour, or three bits of alpha with four bits per colour.
uint16_t PackRgb5A3(Rgba c)
{
    // From 224 up, alpha >> 5 would be 7, the top step, so the texel counts as opaque and keeps
    // finer colour. White with alpha 255 packs to 0xFFFF; with alpha 128 the alpha field is 4 and
    // the word is 0x4FFF.
    if (c.a >= 224)
        return uint16_t(0x8000 | ((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3));
    return uint16_t(((c.a >> 5) << 12) | ((c.r >> 4) << 8) | ((c.g >> 4) << 4) | (c.b >> 4));
}

void ToNgcRgb5A3(const uint8_t* source, uint32_t sourceFormat, uint32_t sourceStride, uint32_t width, uint32_t height,
                 uint8_t* destination, uint32_t, uint32_t destinationStride)
{
    const uint32_t bytes = TexelBytes(sourceFormat);
    ForEachTiledTexel(width, height, 4, 32, destinationStride, destination,
                      [&](uint32_t x, uint32_t y, uint32_t i, uint8_t* tile) {
                          const Rgba c = ReadTexel(sourceFormat, source + uint64_t(y) * sourceStride + x * bytes);
                          StoreBe16(tile + i * 2, PackRgb5A3(c));
                      });
}

// Red in bits 11-15, green 5-10, blue 0-4; an R5G6B5 source (red in bits 0-4, green 5-10,
// blue 11-15) keeps its fields as they are.
void ToNgcR5G6B5(const uint8_t* source, uint32_t sourceFormat, uint32_t sourceStride, uint32_t width, uint32_t height,
                 uint8_t* destination, uint32_t, uint32_t destinationStride)
{
    const uint32_t bytes = TexelBytes(sourceFormat);
    ForEachTiledTexel(width, height, 4, 32, destinationStride, destination,
                      [&](uint32_t x, uint32_t y, uint32_t i, uint8_t* tile) {
                          const uint8_t* t = source + uint64_t(y) * sourceStride + x * bytes;
                          uint16_t word;
                          // ReadTexel would take this word for A1R5G5B5, so it is rearranged
                          // directly, which also keeps all six green bits. Pure red, 0x001F,
                          // becomes 0xF800.
                          if (sourceFormat == kImageFormat_R5G6B5) {
                              const uint16_t v = ZefLoadLe16(t);
                              word = uint16_t(((v & 0x1F) << 11) | (v & 0x07E0) | (v >> 11));
                          } else {
                              const Rgba c = ReadTexel(sourceFormat, t);
                              word = uint16_t(((c.r & 0xF8) << 8) | ((c.g >> 2) << 5) | (c.b >> 3));
                          }
                          StoreBe16(tile + i * 2, word);
                      });
}

// 8x4 tiles of indices, byte for byte.
void ToNgcCi8(const uint8_t* source, uint32_t, uint32_t sourceStride, uint32_t width, uint32_t height,
              uint8_t* destination, uint32_t, uint32_t destinationStride)
{
    // Indices are copied without looking at a palette, so the image's palette must still suit them
    // afterwards.
    ForEachTiledTexel(
        width, height, 8, 32, destinationStride, destination,
        [&](uint32_t x, uint32_t y, uint32_t i, uint8_t* tile) { tile[i] = source[uint64_t(y) * sourceStride + x]; });
}

// A difference texture: per texel ((v - right) >> 2) + 128 and ((v - below) >> 2) + 128, the
// last column and the last row taking the first one as their neighbour.
void ToNgcIndirect(const uint8_t* source, uint32_t, uint32_t sourceStride, uint32_t width, uint32_t height,
                   uint8_t* destination, uint32_t, uint32_t destinationStride)
{
    ForEachTiledTexel(width, height, 4, 32, destinationStride, destination,
                      [&](uint32_t x, uint32_t y, uint32_t i, uint8_t* tile) {
                          const uint8_t* row = source + uint64_t(y) * sourceStride;
                          const int v = row[x];
                          // Wrapping makes the differences continue across the edges of a
                          // repeating texture. In an image one texel wide the neighbour is the
                          // texel itself, which gives the neutral 128.
                          const int right = row[x + 1 < width ? x + 1 : 0];
                          const int below = source[uint64_t(y + 1 < height ? y + 1 : 0) * sourceStride + x];
                          // Differences run from -255 to 255, so the stored byte stays within 64
                          // to 191 and cannot overflow. With v = 100 and right = 60 it is (40 >>
                          // 2) + 128 = 138.
                          tile[i * 2] = uint8_t(((v - right) >> 2) + 128);
                          tile[i * 2 + 1] = uint8_t(((v - below) >> 2) + 128);
                      });
}

// The destination stride goes unused: ZefSwizzleP2P8 receives only the level's width and height to
// place its output.
void ToP2P8(const uint8_t* source, uint32_t, uint32_t sourceStride, uint32_t width, uint32_t height,
            uint8_t* destination, uint32_t, uint32_t)
{
    ZefSwizzleP2P8(source, sourceStride, width, height, destination);
}

// A row is one supported direction; the reverse conversion needs a row of its own.
struct ConversionRow
{
    uint32_t From;
    uint32_t To;
    Converter Convert; // null: the pair is listed but has no converter
};

// Searched in order; the first row of a pair decides.
const ConversionRow kConversions[] = {
    {kImageFormat_A8R8G8B8, kImageFormat_R8G8B8, ConvertPixels},
    {kImageFormat_R8G8B8, kImageFormat_A8R8G8B8, ConvertPixels},
    {kImageFormat_A8R8G8B8, kImageFormat_A1R5G5B5, ConvertPixels},
    {kImageFormat_A1R5G5B5, kImageFormat_A8R8G8B8, ConvertPixels},
    {kImageFormat_R8G8B8, kImageFormat_A1R5G5B5, ConvertPixels},
    {kImageFormat_A1R5G5B5, kImageFormat_R8G8B8, ConvertPixels},
    {kImageFormat_R8G8B8, kImageFormat_NgcRGBA8, ToNgcRgba8},
    {kImageFormat_A8R8G8B8, kImageFormat_NgcRGBA8, ToNgcRgba8},
    {kImageFormat_A8R8G8B8, kImageFormat_NgcRGB5A3, ToNgcRgb5A3},
    {kImageFormat_A1R5G5B5, kImageFormat_NgcRGB5A3, ToNgcRgb5A3},
    {kImageFormat_R5G6B5, kImageFormat_NgcR5G6B5, ToNgcR5G6B5},
    {kImageFormat_A8R8G8B8, kImageFormat_NgcR5G6B5, ToNgcR5G6B5},
    {kImageFormat_R8G8B8, kImageFormat_NgcR5G6B5, ToNgcR5G6B5},
    // The compressed and 4-bit console formats have no level layout, so nothing is written
    // into them.
    {kImageFormat_DXT1, kImageFormat_NgcCMPR, nullptr},
    {kImageFormat_P8, kImageFormat_NgcCI12A4, nullptr},
    {kImageFormat_P8, kImageFormat_NgcCI8, ToNgcCi8},
    {kImageFormat_P8, kImageFormat_NgcIndirect, ToNgcIndirect},
    {kImageFormat_P4, kImageFormat_NgcCI12A4, nullptr},
    {kImageFormat_P4, kImageFormat_NgcCI8, nullptr},
    {kImageFormat_P4, kImageFormat_NgcCI4, nullptr},
    {kImageFormat_P8, kImageFormat_P2P8, ToP2P8},
};

// Null covers both an unlisted pair and a listed one without a converter, so callers treat the two
// alike.
Converter FindConverter(uint32_t from, uint32_t to)
{
    for (const ConversionRow& row : kConversions)
        if (row.From == from && row.To == to)
            return row.Convert;
    return nullptr;
}

// Lays destination out as source's levels in format and converts each level into it.
ZefResult ConvertInto(XImage* destination, const XImage* source, uint32_t format, Converter convert)
{
    // AllocateMipLevels takes no arguments, so these fields must be set before it. destination
    // must not be source: the loop below still reads the source's format and levels, which these
    // assignments would overwrite.
    destination->m_Width = source->m_Width;
    destination->m_Height = source->m_Height;
    destination->m_MipLevels = source->m_MipLevels;
    destination->m_Format = format;
    ZefResult result = destination->AllocateMipLevels();
    if (ZefFailed(result))
        return result;
    // Texels of partial tiles that no source texel reaches read as zero.
    if (destination->m_Data.GetCount() != 0)
        std::memset(destination->m_Data.Edit(destination->m_Data.GetCount()), 0, destination->m_Data.GetCount());
    for (uint32_t level = 0; level < source->m_MipLevels; ++level) {
        uint32_t sourceStride = 0, destinationStride = 0;
        ZefImageLevelSize size;
        // Yields the level's size in texels along with its pointer; the converters take width and
        // height from here.
        const uint8_t* from = source->GetLevelTexels(level, &sourceStride, &size);
        uint8_t* to = destination->GetData(level, 0, nullptr);
        if (from == nullptr || to == nullptr)
            return E_FAIL;
        // The two images differ in bytes per row, so the stride comes from the destination's own
        // layout.
        destinationStride = destination->m_Strides[level];
        convert(from, source->m_Format, sourceStride, size.Width, size.Height, to, format, destinationStride);
    }
    ZefMarkModified(destination);
    return S_OK;
}

// Run before anything is written, so a level without texels is found while the destination is
// still untouched. An image with no levels passes, hence the caller's separate test for that.
bool LevelsInside(const XImage* image)
{
    for (uint32_t level = 0; level < image->m_MipLevels; ++level)
        if (image->GetLevelTexels(level, nullptr, nullptr) == nullptr)
            return false;
    return true;
}

} // namespace

// Works row by row with separate strides, so either side may have padding, which is skipped and
// not written. An unsupported format returns false before the destination is touched; a zero width
// or height writes nothing and returns true.
bool ZefConvertPixels(const uint8_t* source, uint32_t sourceFormat, uint32_t sourceStride, uint32_t width,
                      uint32_t height, uint8_t* destination, uint32_t destinationFormat, uint32_t destinationStride)
{
    if (!IsPixelFormat(sourceFormat) || !IsPixelFormat(destinationFormat))
        return false;
    const uint32_t sourceBytes = TexelBytes(sourceFormat), destinationBytes = TexelBytes(destinationFormat);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* from = source + uint64_t(y) * sourceStride;
        uint8_t* to = destination + uint64_t(y) * destinationStride;
        for (uint32_t x = 0; x < width; ++x)
            WriteTexel(destinationFormat, to + x * destinationBytes, ReadTexel(sourceFormat, from + x * sourceBytes));
    }
    return true;
}

// Equal formats count as convertible even without a table row, as ZefConvertImageFormat handles
// them by itself. P8 to NgcCI8 is true, P8 to NgcCI12A4 false, since its row has no converter.
bool ZefCanConvertImageFormat(uint32_t from, uint32_t to)
{
    return from == to || FindConverter(from, to) != nullptr;
}

// A null destination means in place, the same as passing source twice.
ZefResult ZefConvertImageFormat(XImage* destination, XImage* source, uint32_t format)
{
    if (source == nullptr)
        return E_POINTER;
    if (destination == nullptr)
        destination = source;
    // Must come before the table search, because no row pairs a format with itself and the search
    // would end in E_FAIL.
    if (source->m_Format == format)
        return destination == source ? S_OK : XContainer::CopyFields(destination, source);
    const Converter convert = FindConverter(source->m_Format, format);
    if (convert == nullptr)
        return E_FAIL;
    if (source->m_MipLevels == 0 || !LevelsInside(source))
        return E_INVALIDARG;
    // With a separate destination the source is only read, so no clone is needed.
    if (destination != source)
        return ConvertInto(destination, source, format, convert);

    // In place: convert into a copy (sharing the texels until it lays out its own), then take
    // the copy's fields back, so a failure leaves the source as it was.
    ZefPtr<XImage> copy(static_cast<XImage*>(XContainer::Clone(source)));
    if (copy == nullptr)
        return E_OUTOFMEMORY;
    // The source keeps its format, strides and texels while the clone is being filled, so every
    // level is read in the old layout.
    const ZefResult result = ConvertInto(copy.Get(), source, format, convert);
    if (ZefFailed(result))
        return result;
    ZefResult copied = XContainer::CopyFields(source, copy.Get());
    // ConvertInto marked only the clone, so the source needs its own mark to show that its texels
    // changed.
    ZefMarkModified(source);
    return copied;
}

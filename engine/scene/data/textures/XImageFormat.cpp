/*
 * Works out the bytes per row and the rows of a mip level for a pixel format, and holds the format
 * names for the described enums. ZefGetImageLevelSize takes the bits per texel, halves the size
 * once per level, and follows one of three layouts: 4x4 blocks, console formats with padded sides,
 * or plain rows. A format with 0 bits has no layout, and the output is then left untouched.
 */
#include "engine/scene/data/textures/XImageFormat.h"

namespace {
const char* const kImageFormatNames[] = {
    "kImageFormat_R8G8B8",    "kImageFormat_A8R8G8B8",  "kImageFormat_X8R8G8B8",    "kImageFormat_X1R5G5B5",
    "kImageFormat_A1R5G5B5",  "kImageFormat_R5G6B5",    "kImageFormat_A8",          "kImageFormat_P8",
    "kImageFormat_P4",        "kImageFormat_DXT1",      "kImageFormat_DXT3",        "kImageFormat_NgcRGBA8",
    "kImageFormat_NgcRGB5A3", "kImageFormat_NgcR5G6B5", "kImageFormat_NgcIA8",      "kImageFormat_NgcIA4",
    "kImageFormat_NgcI8",     "kImageFormat_NgcI4",     "kImageFormat_NgcCI12A4",   "kImageFormat_NgcCI8",
    "kImageFormat_NgcCI4",    "kImageFormat_NgcCMPR",   "kImageFormat_NgcIndirect", "kImageFormat_P2P8",
    "kImageFormat_P2P4",      "kImageFormat_Linear",    "kImageFormat_Count",       nullptr};
const char* const kPaletteFormatNames[] = {"kPaletteFormat_R8G8B8X8",
                                           "kPaletteFormat_R8G8B8A8",
                                           "kPaletteFormat_R5G5B5",
                                           "kPaletteFormat_R5G6B5",
                                           "kPaletteFormat_NgcRGB5A3",
                                           "kPaletteFormat_Count",
                                           nullptr};

bool IsConsoleFormat(uint32_t format)
{
    // Every value between these two counts as a console format, so a format added to the enum
    // between them gets the padded layout.
    return format >= kImageFormat_NgcRGBA8 && format <= kImageFormat_NgcIndirect;
}

uint32_t RoundUp(uint32_t value, uint32_t multiple)
{
    // The sum is made in 64 bits so it cannot wrap; 10 rounded up to a multiple of 8 is 17 / 8 * 8
    // = 16.
    return uint32_t((uint64_t(value) + multiple - 1) / multiple * multiple);
}
} // namespace

const XEnumInfo kImageFormatEnum = {"ImageFormat", 0, kImageFormatNames};
const XEnumInfo kPaletteFormatEnum = {"PaletteFormat", 0, kPaletteFormatNames};

uint32_t ZefImageBitsPerTexel(uint32_t format)
{
    switch (format) {
    case kImageFormat_R8G8B8:
        return 24;
    case kImageFormat_A8R8G8B8:
    case kImageFormat_X8R8G8B8:
    case kImageFormat_NgcRGBA8:
        return 32;
    case kImageFormat_X1R5G5B5:
    case kImageFormat_A1R5G5B5:
    case kImageFormat_R5G6B5:
    case kImageFormat_NgcRGB5A3:
    case kImageFormat_NgcR5G6B5:
    case kImageFormat_NgcIA8:
    case kImageFormat_NgcCI12A4:
    case kImageFormat_NgcIndirect:
        return 16;
    case kImageFormat_A8:
    case kImageFormat_P8:
    case kImageFormat_DXT3:
    case kImageFormat_NgcIA4:
    case kImageFormat_NgcI8:
    case kImageFormat_NgcCI8:
    case kImageFormat_P2P8:
        return 8;
    case kImageFormat_P4:
    case kImageFormat_DXT1:
    case kImageFormat_P2P4:
        return 4;
    default:
        return 0;
    }
}

bool ZefImageIsBlockFormat(uint32_t format)
{
    return format == kImageFormat_DXT1 || format == kImageFormat_DXT3;
}

bool ZefGetImageLevelSize(uint32_t format, uint32_t width, uint32_t height, uint32_t level, ZefImageLevelSize* out)
{
    const uint32_t bits = ZefImageBitsPerTexel(format);
    if (bits == 0 || out == nullptr)
        return false;
    // Shifting a 32-bit value by 32 or more is undefined, hence the test. A side that reaches 0
    // counts as 1, so a 4x1 image has 2x1 at level 1.
    uint32_t w = level < 32 ? width >> level : 0;
    uint32_t h = level < 32 ? height >> level : 0;
    if (w == 0)
        w = 1;
    if (h == 0)
        h = 1;
    out->Width = w;
    out->Height = h;
    if (ZefImageIsBlockFormat(format)) {
        // A row of 4x4 blocks: 16 texels of the format's bits each, down to one block.
        const uint64_t blockBytes = 16ull * bits / 8;
        // A 5x3 DXT1 level has 2 blocks of 8 bytes across, a stride of 16, and one row of blocks.
        out->Stride = (uint64_t(w) + 3) / 4 * blockBytes;
        out->Rows = (uint64_t(h) + 3) / 4;
        return true;
    }
    if (IsConsoleFormat(format)) {
        const bool wide =
            format == kImageFormat_NgcIA4 || format == kImageFormat_NgcI8 || format == kImageFormat_NgcCI8;
        // A 10x3 NgcI8 level is padded to 16x4, giving a stride of 16 and 4 rows. Width and Height
        // in the output keep the unpadded size.
        w = RoundUp(w, wide ? 8 : 4);
        h = RoundUp(h, 4);
    }
    // Rows of a 4-bit format with an odd width end on a whole byte.
    out->Stride = (uint64_t(bits) * w + 7) / 8;
    out->Rows = h;
    return true;
}

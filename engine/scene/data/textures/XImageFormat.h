#pragma once
// Image and palette formats (value = position) with their enumerator names, and the texel
// sizes the mip layout uses.
#include "engine/runtime/described/XField.h"

#include <cstdint>

enum ImageFormat : uint32_t
{
    kImageFormat_R8G8B8,
    kImageFormat_A8R8G8B8,
    kImageFormat_X8R8G8B8,
    kImageFormat_X1R5G5B5,
    kImageFormat_A1R5G5B5,
    kImageFormat_R5G6B5,
    kImageFormat_A8,
    kImageFormat_P8,
    kImageFormat_P4,
    kImageFormat_DXT1,
    kImageFormat_DXT3,
    kImageFormat_NgcRGBA8,
    kImageFormat_NgcRGB5A3,
    kImageFormat_NgcR5G6B5,
    kImageFormat_NgcIA8,
    kImageFormat_NgcIA4,
    kImageFormat_NgcI8,
    kImageFormat_NgcI4,
    kImageFormat_NgcCI12A4,
    kImageFormat_NgcCI8,
    kImageFormat_NgcCI4,
    kImageFormat_NgcCMPR,
    kImageFormat_NgcIndirect,
    kImageFormat_P2P8,
    kImageFormat_P2P4,
    kImageFormat_Linear,
    kImageFormat_Count,
};

enum PaletteFormat : uint32_t
{
    kPaletteFormat_R8G8B8X8,
    kPaletteFormat_R8G8B8A8,
    kPaletteFormat_R5G5B5,
    kPaletteFormat_R5G6B5,
    kPaletteFormat_NgcRGB5A3,
    kPaletteFormat_Count,
};

extern const XEnumInfo kImageFormatEnum;
extern const XEnumInfo kPaletteFormatEnum;

// Bits per texel of a format; 0 for the formats without a mip layout.
uint32_t ZefImageBitsPerTexel(uint32_t format);
// True for the block-compressed formats, whose levels are sized in whole 4x4 blocks.
bool ZefImageIsBlockFormat(uint32_t format);

// Size of one mip level of a format: bytes from one row (of texels or of blocks) to the next,
// and rows. False for a format without a mip layout.
struct ZefImageLevelSize
{
    uint32_t Width;
    uint32_t Height;
    uint64_t Stride;
    uint64_t Rows;
};
bool ZefGetImageLevelSize(uint32_t format, uint32_t width, uint32_t height, uint32_t level, ZefImageLevelSize* out);

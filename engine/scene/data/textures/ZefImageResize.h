#pragma once
// Image resampling and the image steps of texture customisation: the size rules (powers of two,
// squares, limits), resizing the top level per format (a 2:1 box reduction, a Hermite zoom for
// other ratios, point sampling for paletted images), colour keys, and the preparation of
// images for target platform 3 (alpha halved, palette reordered). The scene actions call these,
// so they live beside XImage.
#include "engine/runtime/base/ZefTypes.h"
#include "engine/scene/data/textures/XImageFormat.h"

#include <cstdint>

class XImage;

// The index of the highest set bit of v; -1 for 0.
int ZefFloorLog2(uint32_t v);

// One side rounded to a power of two by mode: 0 gives 0 (the minimum limit then applies),
// 1 rounds down, 2 to the nearer power (half-way goes down), 3 up (1 stays 1); any other mode
// gives 0xFFFFFFFF (the maximum limit then applies).
uint32_t ZefRoundToPowerOfTwo(uint32_t side, uint32_t mode);

// Size flags of the size rules.
constexpr uint32_t kImageSizeSquare = 0x1;
constexpr uint32_t kImageSizePowerOfTwo = 0x2;

struct ZefImageSizeRules
{
    uint32_t MinWidth = 1;
    uint32_t MaxWidth = 256;
    uint32_t MinHeight = 1;
    uint32_t MaxHeight = 256;
    uint32_t SizeFlags = kImageSizePowerOfTwo;
    uint32_t PowerOfTwoMode = 2;
};

// The size an image of width x height is brought to: rounded to powers of two, made square,
// then limited (maximum width, maximum height, minimum width, minimum height, in that order).
void ZefFitImageSize(const ZefImageSizeRules& rules, uint32_t* width, uint32_t* height);

// True when ZefResizeImage takes an image of format from one size to the other: the byte
// formats R8G8B8, A8R8G8B8, X8R8G8B8 and A8 at any ratio, the 16-bit formats only halved in
// both directions, P8 halved in both or in one direction.
bool ZefCanResizeImage(uint32_t format, uint32_t oldWidth, uint32_t oldHeight, uint32_t newWidth, uint32_t newHeight);

// Resizes the image's top level to width x height; the result has one level, and its alpha
// class is that of the old texels. E_INVALIDARG (the image unchanged) for a format or ratio
// it does not take or a top level outside the texels; E_FAIL when the alpha of a paletted
// image cannot be classified.
ZefResult ZefResizeImage(XImage* image, uint32_t width, uint32_t height);

// Resamples one level into another of the given size, per format (see ZefCanResizeImage). With
// alpha class 2 (only clear or opaque texels) the alpha of A8R8G8B8 and the values of A8 come
// out as 0 or 255. E_INVALIDARG for a format or ratio it does not take (destination untouched).
ZefResult ZefResampleImageLevel(uint32_t format, const uint8_t* source, uint32_t sourceStride, uint32_t sourceWidth,
                                uint32_t sourceHeight, uint8_t* destination, uint32_t destinationWidth,
                                uint32_t destinationHeight, uint32_t destinationStride, uint32_t alphaClass);

// P8 by point sampling: halved in both directions, or in width or height alone. Any other ratio
// logs "ZefScaleImageP8 not implemented for this texture size" and leaves the destination.
ZefResult ZefScaleImageP8(const uint8_t* source, uint32_t sourceStride, uint32_t sourceWidth, uint32_t sourceHeight,
                          uint8_t* destination, uint32_t destinationWidth, uint32_t destinationHeight,
                          uint32_t destinationStride);

// Keys a colour out of a one-level R8G8B8 or X8R8G8B8 image (XImage::ApplyColorKey); the key's
// red, green and blue are 0.0 or 1.0, each truncated and negated into a byte (0 or 255).
ZefResult ZefApplyColourKey(const float key[3], XImage* image);

// Flags bit 3: the image has been prepared for platform 3.
constexpr uint16_t kImagePreparedForPlatform3 = 0x8;

// Prepares an image for platform 3, once (Flags bit 3): A8R8G8B8 alphas of the top level become
// alpha * 128 / 255; a P8 or P4 image's palette entries move to the index with bits 3 and 4
// exchanged (an entry whose new index lies past the palette stays where it is), their first
// and third bytes exchanged and their alpha scaled the same way. A palette shared by images
// is prepared only once (the palette's Flags bit 3). S_FALSE when nothing was to be done.
ZefResult ZefPrepareImageForPlatform3(XImage* image);

// What the customisation of textures does to each image, in this order: the colour key, the
// size rules, the format map, the platform-3 preparation.
struct ZefImageCustomization
{
    bool ColourKey = false;
    float Key[3] = {0, 0, 0};
    bool Resize = true;
    ZefImageSizeRules Size;
    bool MapFormats = false;
    uint32_t FormatMap[kImageFormat_Count] = {}; // target format of each format 0-25; identity by default
    uint32_t TargetPlatform = 2;

    ZefImageCustomization()
    {
        for (uint32_t i = 0; i < kImageFormat_Count; ++i)
            FormatMap[i] = i;
    }
};

// Customises one image. Steps an image's format does not allow (a resize or conversion
// without a converter) leave it as it was and the remaining steps still run. Always 0, as the
// traversal expects of the handler.
ZefResult ZefCustomizeImage(const ZefImageCustomization& settings, XImage* image);

/*
 * Brings images to the size, format and byte order that a target asks for. ZefCustomizeImage runs
 * the steps in a fixed order on one image: colour key, fitted size, format conversion, platform-3
 * preparation, each working on what the step before it left. A resize goes through ZefResizeImage,
 * which swaps in new texel storage and can put the old one back, and ZefResampleImageLevel, which
 * picks the method from the format and the ratio. ZefCanResizeImage is the gate for both, so a
 * format or ratio added to the resampling must be admitted there too.
 */
#include "engine/scene/data/textures/ZefImageResize.h"

#include "engine/runtime/base/ZefLittleEndian.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/math/ZefZoomImage.h"
#include "engine/scene/data/textures/XImage.h"
#include "engine/scene/data/textures/ZefImageConvert.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Bytes per texel of the formats resampled channel by channel; 0 for the others.
uint32_t ByteChannels(uint32_t format)
{
    // The count is also the distance from one value of a channel to the next, and count - 1 is the
    // alpha byte where the format has alpha.
    switch (format) {
    case kImageFormat_R8G8B8:
        return 3;
    case kImageFormat_A8R8G8B8:
    case kImageFormat_X8R8G8B8:
        return 4;
    case kImageFormat_A8:
        return 1;
    default:
        return 0;
    }
}

bool IsSixteenBit(uint32_t format)
{
    return format == kImageFormat_X1R5G5B5 || format == kImageFormat_A1R5G5B5 || format == kImageFormat_R5G6B5;
}

// The doubling is done in 64 bits so that it cannot wrap. An odd old side never passes: 5 to 2
// fails because 2 * 2 is 4.
bool ExactHalving(uint32_t oldWidth, uint32_t oldHeight, uint32_t newWidth, uint32_t newHeight)
{
    return uint64_t(oldWidth) == 2ull * newWidth && uint64_t(oldHeight) == 2ull * newHeight;
}

// At least one side must halve: 64x32 to 64x16 passes, while 64x32 to 64x32 does not.
bool PointSampledRatio(uint32_t oldWidth, uint32_t oldHeight, uint32_t newWidth, uint32_t newHeight)
{
    return ExactHalving(oldWidth, oldHeight, newWidth, newHeight) ||
           (uint64_t(oldWidth) == 2ull * newWidth && oldHeight == newHeight) ||
           (uint64_t(oldHeight) == 2ull * newHeight && oldWidth == newWidth);
}

// 2:1 box reduction of byte channels: each channel the integer mean of its 2x2 block.
void HalveBytes(uint32_t channels, const uint8_t* source, uint32_t sourceStride, uint8_t* destination, uint32_t width,
                uint32_t height, uint32_t destinationStride)
{
    // Width and height are those of the destination. The source is read to twice both, which
    // callers ensure by testing ExactHalving first.
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* top = source + uint64_t(y) * 2 * sourceStride;
        const uint8_t* bottom = top + sourceStride;
        uint8_t* out = destination + uint64_t(y) * destinationStride;
        for (uint32_t x = 0; x < width; ++x)
            for (uint32_t c = 0; c < channels; ++c) {
                // The left and right texel of the block, for one channel. With 3 channels, x = 3
                // and c = 1, a is 19 and b is 22.
                const uint64_t a = uint64_t(x) * 2 * channels + c, b = a + channels;
                // The sum is formed as int (at most 1020), so it does not overflow a byte; the
                // division drops the fraction, so 1, 1, 1, 0 gives 0.
                out[x * channels + c] = uint8_t((top[a] + top[b] + bottom[a] + bottom[b]) / 4);
            }
    }
}

// 2:1 reduction of 16-bit texels: A1R5G5B5 and X1R5G5B5 expand to bytes, average and pack
// again; R5G6B5 averages its three fields as they are.
void HalveSixteenBit(uint32_t format, const uint8_t* source, uint32_t sourceStride, uint8_t* destination,
                     uint32_t width, uint32_t height, uint32_t destinationStride)
{
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* top = source + uint64_t(y) * 2 * sourceStride;
        const uint8_t* bottom = top + sourceStride;
        uint8_t* out = destination + uint64_t(y) * destinationStride;
        for (uint32_t x = 0; x < width; ++x) {
            // The block's four texels: two neighbours from the upper row, two from the lower. A
            // source texel pair takes 4 bytes, hence x * 4.
            const uint16_t v[4] = {ZefLoadLe16(top + x * 4), ZefLoadLe16(top + x * 4 + 2), ZefLoadLe16(bottom + x * 4),
                                   ZefLoadLe16(bottom + x * 4 + 2)};
            uint32_t packed = 0;
            if (format == kImageFormat_R5G6B5) {
                uint32_t r = 0, g = 0, b = 0;
                for (uint16_t t : v) {
                    r += t & 0x1F;
                    g += (t >> 5) & 0x3F;
                    b += t >> 11;
                }
                // Each mean stays within its field (four greens of 63 sum to 252 and give 63), so
                // no field spills into the next.
                packed = (r / 4) | ((g / 4) << 5) | ((b / 4) << 11);
            } else {
                uint32_t r = 0, g = 0, b = 0, a = 0;
                for (uint16_t t : v) {
                    r += (t & 0x1F) << 3;
                    g += ((t >> 5) & 0x1F) << 3;
                    b += ((t >> 10) & 0x1F) << 3;
                    // Alpha needs three set texels of four to survive: two give 510 / 4 = 127,
                    // which packs to 0, and three give 191, which packs to 1. The top bit of
                    // X1R5G5B5 is treated the same way.
                    a += (t & 0x8000) ? 255 : 0;
                }
                packed = ((r / 4) >> 3) | (((g / 4) >> 3) << 5) | (((b / 4) >> 3) << 10) | (((a / 4) >> 7) << 15);
            }
            ZefStoreLe16(out + x * 2, uint16_t(packed));
        }
    }
}

// Any ratio: each channel its own plane through the Hermite zoom.
ZefResult ZoomBytes(uint32_t channels, const uint8_t* source, uint32_t sourceStride, uint32_t sourceWidth,
                    uint32_t sourceHeight, uint8_t* destination, uint32_t destinationWidth, uint32_t destinationHeight,
                    uint32_t destinationStride)
{
    // The planes overlap in memory: channel c starts c bytes in and steps by the channel count. A
    // failure part-way leaves the earlier channels already written, so the destination is not
    // usable then.
    for (uint32_t c = 0; c < channels; ++c) {
        const ZefImagePlane from = {sourceWidth, sourceHeight, const_cast<uint8_t*>(source) + c, sourceStride,
                                    channels};
        ZefImagePlane to = {destinationWidth, destinationHeight, destination + c, destinationStride, channels};
        const ZefResult result = ZefZoomImage(kZoomFilterHermite, &to, &from);
        if (ZefFailed(result))
            return result;
    }
    return S_OK;
}

// Only clear or opaque: every value of one channel becomes 0 or 255.
void Threshold(uint32_t channel, uint32_t channels, uint8_t* texels, uint32_t width, uint32_t height, uint32_t stride)
{
    // Averaging or zooming mixes clear and opaque texels into values in between. Two of each
    // average to 127 and become 0; 128 would become 255.
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = texels + uint64_t(y) * stride;
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t& v = row[x * channels + channel];
            v = v >= 128 ? 255 : 0;
        }
    }
}

uint8_t ScaleAlpha(uint8_t alpha)
{
    // The full range 0 to 255 maps to 0 to 128, rounding down: 255 gives 128, 128 gives 64 and 1
    // gives 0.
    return uint8_t(alpha * 128u / 255u);
}

uint32_t ExchangeBits3And4(uint32_t i)
{
    // Indices 8 to 15 trade places with 16 to 23 in each group of 32; the rest stay. The exchange
    // is its own inverse, so doing it twice restores the old order.
    const uint32_t bit3 = (i >> 3) & 1, bit4 = (i >> 4) & 1;
    return (i & ~0x18u) | (bit3 << 4) | (bit4 << 3);
}

// The palette step of the platform-3 preparation; false when the palette has no 4-byte entries.
bool PreparePalette(XPalette* palette)
{
    if (palette->m_Format != kPaletteFormat_R8G8B8A8 && palette->m_Format != kPaletteFormat_R8G8B8X8)
        return false;
    // The data is counted in bytes. A remainder shorter than one entry is left as it is.
    const uint32_t entries = palette->m_Data.GetCount() / 4;
    if (entries == 0)
        return false;
    // Entries are written to other indices than they are read from, so the source has to be a
    // copy; in place, entry 8 would overwrite entry 16 before that was read.
    const std::vector<uint8_t> old(palette->m_Data.GetData(), palette->m_Data.GetData() + entries * 4);
    uint8_t* out = palette->m_Data.Edit(palette->m_Data.GetCount());
    if (out == nullptr)
        return false;
    for (uint32_t i = 0; i < entries; ++i) {
        // An exchange that would leave a short palette (16 entries of a P4 image) is not made.
        const uint32_t moved = ExchangeBits3And4(i);
        // With 16 entries, entry 8 would go to 16 and so stays at 8. No two entries land on one
        // index, since whatever would move onto a staying entry's place lies past the end itself.
        const uint32_t target = moved < entries ? moved : i;
        const uint8_t* e = old.data() + i * 4;
        uint8_t* t = out + target * 4;
        t[0] = e[2];
        t[1] = e[1];
        t[2] = e[0];
        t[3] = ScaleAlpha(e[3]);
    }
    return true;
}

} // namespace

int ZefFloorLog2(uint32_t v)
{
    int bit = -1;
    // Counts the shifts until nothing is left: 6 takes three, so the result is 2.
    while (v != 0) {
        v >>= 1;
        ++bit;
    }
    return bit;
}

uint32_t ZefRoundToPowerOfTwo(uint32_t side, uint32_t mode)
{
    switch (mode) {
    case 0:
        return 0;
    case 1:
        // Zero is answered apart because its logarithm is -1, which is no valid shift count. A
        // side of 100 becomes 64.
        return side == 0 ? 0 : 1u << ZefFloorLog2(side);
    case 2: {
        if (side == 0)
            return 0;
        // Half-way between 64 and 128 is 96: 96 - 64 is not more than 32, so it gives 64, while 97
        // gives 128. Near the top, lower * 2 reaches 2^32, hence the 64-bit arithmetic and the cap
        // at the highest 32-bit power.
        const uint64_t lower = uint64_t(1) << ZefFloorLog2(side);
        const uint64_t rounded = side - lower > lower / 2 ? lower * 2 : lower;
        return uint32_t(std::min<uint64_t>(rounded, 0x80000000u));
    }
    case 3:
        if (side <= 1)
            return side;
        // Taking the logarithm of side - 1 keeps exact powers where they are: 64 gives 64, 65
        // gives 128. Sides above 2^31 have no higher 32-bit power and would need a shift by 32, so
        // they are capped.
        return ZefFloorLog2(side - 1) >= 31 ? 0x80000000u : 1u << (ZefFloorLog2(side - 1) + 1);
    default:
        return 0xFFFFFFFFu;
    }
}

void ZefFitImageSize(const ZefImageSizeRules& rules, uint32_t* width, uint32_t* height)
{
    uint32_t w = *width, h = *height;
    // Under the default rules 300x100 becomes 256x128: 300 is nearer to 256, and 100 lies past 96.
    if (rules.SizeFlags & kImageSizePowerOfTwo) {
        w = ZefRoundToPowerOfTwo(w, rules.PowerOfTwoMode);
        h = ZefRoundToPowerOfTwo(h, rules.PowerOfTwoMode);
    }
    // Squaring takes the larger side after rounding, so the square is still a power of two. The
    // limits that follow act on each side alone and can make the result unsquare again.
    if (rules.SizeFlags & kImageSizeSquare)
        w = h = std::max(w, h);
    w = std::min(w, rules.MaxWidth);
    h = std::min(h, rules.MaxHeight);
    // The minimum is applied last and so wins over a smaller maximum. It also lifts the 0 of
    // rounding mode 0.
    w = std::max(w, rules.MinWidth);
    h = std::max(h, rules.MinHeight);
    *width = w;
    *height = h;
}

bool ZefCanResizeImage(uint32_t format, uint32_t oldWidth, uint32_t oldHeight, uint32_t newWidth, uint32_t newHeight)
{
    // New sides must fit the image's 16-bit width and height fields.
    if (newWidth == 0 || newHeight == 0 || newWidth > 0xFFFF || newHeight > 0xFFFF || oldWidth == 0 || oldHeight == 0)
        return false;
    // The box reduction has no side limit. Any other ratio goes through the zoom, where all four
    // sides must be within kZoomMaxSide.
    if (ByteChannels(format) != 0)
        return ExactHalving(oldWidth, oldHeight, newWidth, newHeight) ||
               std::max({oldWidth, oldHeight, newWidth, newHeight}) <= kZoomMaxSide;
    if (IsSixteenBit(format))
        return ExactHalving(oldWidth, oldHeight, newWidth, newHeight);
    if (format == kImageFormat_P8)
        return PointSampledRatio(oldWidth, oldHeight, newWidth, newHeight);
    return false;
}

ZefResult ZefScaleImageP8(const uint8_t* source, uint32_t sourceStride, uint32_t sourceWidth, uint32_t sourceHeight,
                          uint8_t* destination, uint32_t destinationWidth, uint32_t destinationHeight,
                          uint32_t destinationStride)
{
    if (!PointSampledRatio(sourceWidth, sourceHeight, destinationWidth, destinationHeight)) {
        ZefReportError("ZefScaleImageP8 not implemented for this texture size\r\n");
        return E_INVALIDARG;
    }
    // A side that keeps its length is read texel by texel, a halved one at every second. For 64x32
    // to 64x16, destination row 3 reads source row 6. Indices are picked and not averaged, as the
    // mean of two palette indices is no mean of their colours.
    const uint32_t stepX = sourceWidth == destinationWidth ? 1 : 2;
    const uint32_t stepY = sourceHeight == destinationHeight ? 1 : 2;
    for (uint32_t y = 0; y < destinationHeight; ++y) {
        const uint8_t* row = source + uint64_t(y) * stepY * sourceStride;
        uint8_t* out = destination + uint64_t(y) * destinationStride;
        for (uint32_t x = 0; x < destinationWidth; ++x)
            out[x] = row[uint64_t(x) * stepX];
    }
    return S_OK;
}

ZefResult ZefResampleImageLevel(uint32_t format, const uint8_t* source, uint32_t sourceStride, uint32_t sourceWidth,
                                uint32_t sourceHeight, uint8_t* destination, uint32_t destinationWidth,
                                uint32_t destinationHeight, uint32_t destinationStride, uint32_t alphaClass)
{
    // P8 branches off before the general check, so that a refused ratio is reported by
    // ZefScaleImageP8. The alpha class plays no part for it.
    if (format == kImageFormat_P8)
        return ZefScaleImageP8(source, sourceStride, sourceWidth, sourceHeight, destination, destinationWidth,
                               destinationHeight, destinationStride);
    if (!ZefCanResizeImage(format, sourceWidth, sourceHeight, destinationWidth, destinationHeight))
        return E_INVALIDARG;
    const bool halving = ExactHalving(sourceWidth, sourceHeight, destinationWidth, destinationHeight);
    // The check above admits these formats only for an exact halving, so no ratio needs testing
    // here.
    if (IsSixteenBit(format)) {
        HalveSixteenBit(format, source, sourceStride, destination, destinationWidth, destinationHeight,
                        destinationStride);
        return S_OK;
    }
    const uint32_t channels = ByteChannels(format);
    if (halving) {
        HalveBytes(channels, source, sourceStride, destination, destinationWidth, destinationHeight, destinationStride);
    } else {
        const ZefResult result = ZoomBytes(channels, source, sourceStride, sourceWidth, sourceHeight, destination,
                                           destinationWidth, destinationHeight, destinationStride);
        if (ZefFailed(result))
            return result;
    }
    // The alpha byte is index 3 in A8R8G8B8 and index 0 in A8. X8R8G8B8 is left out because its
    // fourth byte is not alpha.
    if (alphaClass == kImageAlphaBinary && (format == kImageFormat_A8R8G8B8 || format == kImageFormat_A8))
        Threshold(channels - 1, channels, destination, destinationWidth, destinationHeight, destinationStride);
    return S_OK;
}

ZefResult ZefResizeImage(XImage* image, uint32_t width, uint32_t height)
{
    if (image == nullptr)
        return E_POINTER;
    uint32_t oldStride = 0;
    ZefImageLevelSize old;
    const uint8_t* oldTexels = image->GetLevelTexels(0, &oldStride, &old);
    if (oldTexels == nullptr || !ZefCanResizeImage(image->m_Format, old.Width, old.Height, width, height))
        return E_INVALIDARG;
    // The alpha class of the old texels goes with the image.
    if (ZefFailed(image->ClassifyAlpha()))
        return E_FAIL;

    // Keep the old texels and layout while the image lays out its new level, so a failure can
    // put them back.
    MFieldBlock* oldBlock = image->m_Data.GetBlock();
    // This extra reference keeps oldTexels readable while the image lays out its new storage, and
    // keeps the block available for the way back.
    oldBlock->AddRef();
    const std::vector<uint32_t> oldStrides(image->m_Strides.GetData(),
                                           image->m_Strides.GetData() + image->m_Strides.GetCount());
    const std::vector<uint32_t> oldOffsets(image->m_Offsets.GetData(),
                                           image->m_Offsets.GetData() + image->m_Offsets.GetCount());
    const uint16_t oldWidth = image->m_Width, oldHeight = image->m_Height, oldLevels = image->m_MipLevels;
    // The new size and the single level must be set before GetData, which lays out the level from
    // them.
    image->m_Width = uint16_t(width);
    image->m_Height = uint16_t(height);
    image->m_MipLevels = 1;
    uint8_t* texels = image->GetData(0, XImage::kImageDataResize, nullptr);
    // This answer stands when GetData yields no texels, and takes the same restoring path as a
    // failed resample.
    ZefResult result = E_OUTOFMEMORY;
    if (texels != nullptr)
        result = ZefResampleImageLevel(image->m_Format, oldTexels, oldStride, old.Width, old.Height, texels, width,
                                       height, image->m_Strides[0], image->GetAlphaClass());
    if (ZefFailed(result)) {
        image->m_Width = oldWidth;
        image->m_Height = oldHeight;
        image->m_MipLevels = oldLevels;
        if (uint32_t* strides = image->m_Strides.Edit(uint32_t(oldStrides.size())))
            std::copy(oldStrides.begin(), oldStrides.end(), strides);
        if (uint32_t* offsets = image->m_Offsets.Edit(uint32_t(oldOffsets.size())))
            std::copy(oldOffsets.begin(), oldOffsets.end(), offsets);
        // After the swap the image holds its old block again and oldBlock names the one that was
        // in the slot, so the Release below drops the unwanted block. On success that same Release
        // drops the extra reference to the old texels.
        std::swap(*image->m_Data.GetSlot(), oldBlock);
    } else {
        ZefMarkModified(image);
    }
    oldBlock->Release();
    return result;
}

ZefResult ZefApplyColourKey(const float key[3], XImage* image)
{
    if (key == nullptr || image == nullptr)
        return E_POINTER;
    // 1.0 becomes -1 and wraps to 255; 0.0 stays 0. The step through a signed integer is needed
    // because converting a negative float straight to an unsigned byte is undefined.
    auto toByte = [](float component) { return uint8_t(-int32_t(component)); };
    return image->ApplyColorKey({toByte(key[0]), toByte(key[1]), toByte(key[2]), 0});
}

ZefResult ZefPrepareImageForPlatform3(XImage* image)
{
    if (image == nullptr)
        return E_POINTER;
    // The scaling must not run twice: an alpha of 255 would go to 128 and then to 64.
    if (image->m_Flags & kImagePreparedForPlatform3)
        return S_FALSE;
    if (image->m_Format == kImageFormat_A8R8G8B8) {
        uint32_t size = 0;
        uint8_t* texels = image->GetData(0, 0, &size);
        if (texels == nullptr)
            return E_FAIL;
        const uint32_t stride = image->m_Strides[0];
        for (uint32_t y = 0; y < image->m_Height; ++y)
            for (uint32_t x = 0; x < image->m_Width; ++x) {
                uint8_t& alpha = texels[uint64_t(y) * stride + uint64_t(x) * 4 + 3];
                alpha = ScaleAlpha(alpha);
            }
    } else if (image->m_Format == kImageFormat_P8 || image->m_Format == kImageFormat_P4) {
        XPalette* palette = image->m_Palette;
        if (palette == nullptr)
            return S_FALSE;
        // Another image may have prepared this palette already, and a second pass would undo the
        // index exchange and scale alpha again. The image itself is still marked below.
        if ((palette->m_Flags & kImagePreparedForPlatform3) == 0) {
            if (!PreparePalette(palette))
                return S_FALSE;
            palette->m_Flags |= kImagePreparedForPlatform3;
            ZefMarkModified(palette);
        }
    } else {
        return S_FALSE;
    }
    image->m_Flags |= kImagePreparedForPlatform3;
    ZefMarkModified(image);
    return S_OK;
}

ZefResult ZefCustomizeImage(const ZefImageCustomization& settings, XImage* image)
{
    if (image == nullptr)
        return S_OK;
    // Every asked step runs (each leaves the image whole when it fails); the first failure is the answer.
    ZefResult result = S_OK;
    if (settings.ColourKey)
        ZefKeepFirstFailure(result, ZefApplyColourKey(settings.Key, image));
    if (settings.Resize) {
        uint32_t width = image->m_Width, height = image->m_Height;
        ZefFitImageSize(settings.Size, &width, &height);
        // An image already of the fitted size is skipped, which also keeps its lower levels, since
        // a resize leaves only one.
        if (width != image->m_Width || height != image->m_Height)
            ZefKeepFirstFailure(result, ZefResizeImage(image, width, height));
    }
    // The bound keeps the format a valid index into FormatMap. The null destination converts in
    // place.
    if (settings.MapFormats && image->m_Format < kImageFormat_Count)
        ZefKeepFirstFailure(result, ZefConvertImageFormat(nullptr, image, settings.FormatMap[image->m_Format]));
    // Runs last because it chooses its work by format, and so must see the converted one.
    if (settings.TargetPlatform == 3)
        ZefKeepFirstFailure(result, ZefPrepareImageForPlatform3(image));
    // An S_FALSE from the preparation is not passed on; the caller gets S_OK or a failure.
    return ZefFailed(result) ? result : S_OK;
}

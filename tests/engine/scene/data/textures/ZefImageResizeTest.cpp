// Image resampling and the image steps of texture customisation: size rules, resizing per
// format (checked against ImageMagick), colour keys and the platform-3 preparation.
#include "tests/engine/scene/SceneTestEnvironment.h"
#include "tests/support/ErrorReportCapture.h"
#include "tests/support/ImageTestSupport.h"

#include "engine/scene/data/textures/XPalette.h"
#include "engine/scene/data/textures/ZefImageResize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

using imagetest::Bytes;
using imagetest::ImageBytes;
using imagetest::MakeImage;

struct RoundCase
{
    const char* Name;
    uint32_t Mode, Side, Expected;
};

class RoundToPowerOfTwoTest : public ::testing::TestWithParam<RoundCase>
{
};

TEST_P(RoundToPowerOfTwoTest, RoundsOneSide)
{
    EXPECT_EQ(ZefRoundToPowerOfTwo(GetParam().Side, GetParam().Mode), GetParam().Expected);
}

// Mode 1 rounds down, 2 to the nearest power and 3 up. For mode 2 the middle between 32 and 64 is
// 48, which still goes down. Modes 0 and 7 give 0 and all bits set, extremes that ZefFitImageSize
// later brings back within its limits.
INSTANTIATE_TEST_SUITE_P(Cases, RoundToPowerOfTwoTest,
                         ::testing::Values(RoundCase{"NearestHalfWayGoesDown", 2, 48, 32},
                                           RoundCase{"NearestPastHalfWayGoesUp", 2, 49, 64},
                                           RoundCase{"UpKeepsOne", 3, 1, 1}, RoundCase{"UpFrom65", 3, 65, 128},
                                           RoundCase{"UpKeepsAPower", 3, 64, 64}, RoundCase{"Down", 1, 100, 64},
                                           RoundCase{"ModeZeroGivesZero", 0, 100, 0},
                                           RoundCase{"UnknownModeGivesAll", 7, 100, 0xFFFFFFFFu}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ImageSize, FloorLog2IsTheHighestBit)
{
    // Zero has no bit set, so it gets -1, a value that no other input gives.
    EXPECT_EQ(ZefFloorLog2(0), -1);
    EXPECT_EQ(ZefFloorLog2(1), 0);
    EXPECT_EQ(ZefFloorLog2(255), 7);
    EXPECT_EQ(ZefFloorLog2(0x80000000u), 31);
}

struct FitCase
{
    const char* Name;
    uint32_t SizeFlags, Mode, Width, Height, ExpectedWidth, ExpectedHeight;
};

class FitImageSizeTest : public ::testing::TestWithParam<FitCase>
{
};

TEST_P(FitImageSizeTest, AppliesTheRules)
{
    const FitCase& c = GetParam();
    // The limits are left at their defaults, and the cases below depend on them: no side smaller
    // than 1 or larger than 256.
    ZefImageSizeRules rules;
    rules.SizeFlags = c.SizeFlags;
    rules.PowerOfTwoMode = c.Mode;
    uint32_t width = c.Width, height = c.Height;
    ZefFitImageSize(rules, &width, &height);
    EXPECT_EQ(width, c.ExpectedWidth);
    EXPECT_EQ(height, c.ExpectedHeight);
}

// Flag value 2 rounds each side, and 3 also makes the image square on the larger side, so 256x64
// becomes 256x256. Nearest takes 300 to 256 because the middle is 384, and 100 to 128 because the
// middle is 96. The limits apply after rounding: a side of 0 is raised to 1, and all bits set is
// cut to 256. With no flag, only the limits act.
INSTANTIATE_TEST_SUITE_P(Cases, FitImageSizeTest,
                         ::testing::Values(FitCase{"SquarePowersOfTwo", 3, 2, 256, 64, 256, 256},
                                           FitCase{"AlreadyFitting", 2, 2, 256, 256, 256, 256},
                                           FitCase{"Nearest", 2, 2, 300, 100, 256, 128},
                                           FitCase{"ModeZeroTakesTheMinimum", 2, 0, 300, 100, 1, 1},
                                           FitCase{"UnknownModeTakesTheMaximum", 2, 5, 30, 10, 256, 256},
                                           FitCase{"OnlyLimits", 0, 2, 1000, 7, 256, 7}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ResizeImage, BinaryAlphaStaysBinary)
{
    Bytes texels;
    // Every third texel has alpha 0 and the others 255, so the texels blended into one output
    // texel often disagree. A plain average would leave values in between.
    for (uint32_t i = 0; i < 64; ++i)
        texels.insert(texels.end(), {uint8_t(i * 4), uint8_t(i), uint8_t(255 - i), uint8_t((i % 3) ? 255 : 0)});
    ZefPtr<XImage> image = MakeImage(kImageFormat_A8R8G8B8, 8, 8, texels, 4);
    ASSERT_EQ(ZefResizeImage(image.Get(), 3, 3), S_OK);
    EXPECT_EQ(image->m_Width, 3);
    EXPECT_EQ(image->m_Height, 3);
    // The image had four levels, and resizing leaves only the new top level.
    EXPECT_EQ(image->m_MipLevels, 1);
    EXPECT_EQ(image->GetAlphaClass(), kImageAlphaBinary);
    const Bytes out = ImageBytes(image.Get());
    ASSERT_EQ(out.size(), 36u);
    // The class alone is not enough, since it is stored apart from the texels. The alpha bytes
    // themselves must be 0 or 255 too.
    for (uint32_t i = 0; i < 9; ++i)
        EXPECT_TRUE(out[i * 4 + 3] == 0 || out[i * 4 + 3] == 255) << "texel " << i;
}

TEST(ResizeImage, PalettedImageTakesEverySecondColumn)
{
    // All 32 indices differ, so the output shows exactly which texels were taken. Indices are
    // picked and not averaged, because the mean of two indices can name an unrelated palette
    // colour.
    Bytes indices(32);
    for (uint8_t i = 0; i < 32; ++i)
        indices[i] = i;
    ZefPtr<XImage> image = MakeImage(kImageFormat_P8, 8, 4, indices);
    ASSERT_EQ(ZefResizeImage(image.Get(), 4, 4), S_OK);
    EXPECT_EQ(ImageBytes(image.Get()), (Bytes{0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30}));
    ASSERT_EQ(ZefResizeImage(image.Get(), 2, 2), S_OK);
    // Halving both sides keeps columns 0 and 2 of rows 0 and 2. In the 4x4 image these hold 0, 4,
    // 16 and 20.
    EXPECT_EQ(ImageBytes(image.Get()), (Bytes{0, 4, 16, 20}));
}

struct HalvingCase
{
    const char* Name;
    uint32_t Format;
    Bytes Texels; // 2x2
    Bytes Expected;
};

class HalvingTest : public ::testing::TestWithParam<HalvingCase>
{
};

TEST_P(HalvingTest, AveragesEachBlock)
{
    const HalvingCase& c = GetParam();
    ZefPtr<XImage> image = MakeImage(c.Format, 2, 2, c.Texels);
    ASSERT_EQ(ZefResizeImage(image.Get(), 1, 1), S_OK);
    EXPECT_EQ(ImageBytes(image.Get()), c.Expected);
}

// RgbTruncates: red and green sum to 3, and 3 / 4 drops to 0, while blue sums to 4 and gives 1.
// A8: 101 / 4 drops to 25. In R5G6B5 the means 8, 15 and 1 are packed from the low end as 8 + (15
// << 5) + (1 << 11) = 0x09E8, stored low byte first.
INSTANTIATE_TEST_SUITE_P(
    Cases, HalvingTest,
    ::testing::Values(
        HalvingCase{"RgbTruncates", kImageFormat_R8G8B8, {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2}, {0, 0, 1}},
        HalvingCase{"A8", kImageFormat_A8, {10, 20, 30, 41}, {25}},
        // Red 31, 0, 0, 0 expands to 248, 0, 0, 0: mean 62, packed 7; two of four
        // alphas set: mean 127, below the alpha bit.
        HalvingCase{"A1R5G5B5", kImageFormat_A1R5G5B5, {0x1F, 0x80, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00}, {0x07, 0x00}},
        // Fields averaged as they are: red (31 + 1) / 4, green 63 / 4, blue 4 / 4.
        HalvingCase{"R5G6B5", kImageFormat_R5G6B5, {0x1F, 0x00, 0xE0, 0x07, 0x01, 0x00, 0x00, 0x20}, {0xE8, 0x09}}),
    [](const auto& info) { return std::string(info.param.Name); });

struct RefusedResize
{
    const char* Name;
    uint32_t Format;
    uint16_t Width, Height, NewWidth, NewHeight;
};

class RefusedResizeTest : public ::testing::TestWithParam<RefusedResize>
{
};

TEST_P(RefusedResizeTest, LeavesTheImageAsItWas)
{
    const RefusedResize& c = GetParam();
    Bytes texels(4096);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = uint8_t(i * 7);
    // The image is made first because its format decides how many bytes it holds. The pattern is
    // then cut to that size and copied in, so even a partial write would change a byte.
    ZefPtr<XImage> image = MakeImage(c.Format, c.Width, c.Height);
    texels.resize(image->m_Data.GetCount());
    std::copy(texels.begin(), texels.end(), image->m_Data.Edit(image->m_Data.GetCount()));
    // A flag value set by hand, to see that a refused resize does not touch the flags either.
    image->m_Flags = 0x10;
    // The capture has to exist before the call, or a report made during the call would be missed.
    ErrorReportCapture errors;
    EXPECT_EQ(ZefResizeImage(image.Get(), c.NewWidth, c.NewHeight), E_INVALIDARG);
    EXPECT_EQ(image->m_Width, c.Width);
    EXPECT_EQ(image->m_Height, c.Height);
    EXPECT_EQ(image->m_Flags, 0x10);
    EXPECT_EQ(ImageBytes(image.Get()), texels);
    // The refusal is silent. ZefResizeImage has to turn the case down before it reaches a scaler
    // that reports, such as ZefScaleImageP8 in the test further down.
    EXPECT_EQ(errors.Count(), 0);
}

// The 16-bit formats and P8 are refused at ratios they have no scaler for, though the tests above
// halve them. Compressed and tiled images are refused even at an exact half, and a zero side is
// refused in a format that can otherwise be resized.
INSTANTIATE_TEST_SUITE_P(Cases, RefusedResizeTest,
                         ::testing::Values(RefusedResize{"SixteenBitOtherRatio", kImageFormat_A1R5G5B5, 4, 4, 3, 3},
                                           RefusedResize{"R5G6B5Enlarged", kImageFormat_R5G6B5, 4, 4, 8, 8},
                                           RefusedResize{"PalettedOtherRatio", kImageFormat_P8, 8, 8, 3, 3},
                                           RefusedResize{"Compressed", kImageFormat_DXT1, 8, 8, 4, 4},
                                           RefusedResize{"ConsoleTiles", kImageFormat_NgcRGBA8, 8, 8, 4, 4},
                                           RefusedResize{"ZeroSize", kImageFormat_R8G8B8, 8, 8, 0, 4}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ResampleLevel, PalettedOtherRatioIsReported)
{
    const Bytes source(9, 1);
    Bytes destination(4, 0);
    ErrorReportCapture errors;
    // Called directly, the scaler reports the ratio 3 to 2 that it cannot do. The source is all
    // ones and the destination all zeros, so a single written index would show.
    EXPECT_EQ(ZefScaleImageP8(source.data(), 3, 3, 3, destination.data(), 2, 2, 2), E_INVALIDARG);
    EXPECT_EQ(errors.Text(), "ZefScaleImageP8 not implemented for this texture size\r\n");
    EXPECT_EQ(destination, Bytes(4, 0));
}

// ---------------------------------------------------------------- against ImageMagick

// A picture of slow waves, as 8-bit RGB, top row first. Output texel i is centred on source
// texel i / scale, where ImageMagick centres it on (i + 0.5) / scale - 0.5: slow waves keep
// that half-texel difference small.
Bytes TestPicture(uint32_t width, uint32_t height)
{
    // The waves stay between 28 and 228, so the conversion to a byte never wraps. Red changes only
    // with x, green only with y and blue with both, so a mix-up of axes or channels gives large
    // differences.
    Bytes rgb;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            rgb.insert(rgb.end(), {uint8_t(128 + 100 * std::sin(x / 9.0)), uint8_t(128 + 100 * std::cos(y / 11.0)),
                                   uint8_t(128 + 90 * std::sin((x + y) / 13.0))});
    return rgb;
}

// ImageMagick's resize of a PPM of the picture; the result's RGB bytes, top row first.
Bytes MagickResize(const Bytes& rgb, uint32_t width, uint32_t height, const std::string& arguments)
{
    imagetest::TempFolder folder;
    std::ostringstream header;
    // P6 is the binary PPM form: size and highest value as text, one line break, then the raw RGB
    // bytes. The header and texels are therefore simply joined.
    header << "P6\n" << width << " " << height << "\n255\n";
    const std::string text = header.str();
    Bytes ppm(text.begin(), text.end());
    ppm.insert(ppm.end(), rgb.begin(), rgb.end());
    const std::string in = (folder.Path() / "in.ppm").string(), out = (folder.Path() / "out.rgb").string();
    imagetest::WriteFile(in, ppm);
    // The rgb: prefix writes bare bytes without a header, three per texel at depth 8, so the
    // caller can check the size of the result from width and height alone.
    EXPECT_TRUE(imagetest::RunCommand(std::string(imagetest::kConvert) + " '" + in + "' " + arguments +
                                      " -depth 8 'rgb:" + out + "'"));
    return imagetest::ReadFile(out);
}

// Our image rows run bottom-up: the picture's rows reversed.
Bytes FlipRows(const Bytes& rgb, uint32_t width, uint32_t height)
{
    Bytes flipped(rgb.size());
    // Row y goes to row height - 1 - y, with three bytes per texel and no padding between rows.
    // Applying it twice gives the input back, so one function serves both directions.
    for (uint32_t y = 0; y < height; ++y)
        std::copy(rgb.begin() + y * width * 3, rgb.begin() + (y + 1) * width * 3,
                  flipped.begin() + (height - 1 - y) * width * 3);
    return flipped;
}

// Arguments must ask ImageMagick for the same size as NewWidth and NewHeight. The tolerances are
// differences per channel byte, one for the mean and one for the worst byte.
struct MagickCase
{
    const char* Name;
    uint16_t Width, Height, NewWidth, NewHeight;
    const char* Arguments;
    double MeanTolerance;
    int MaxTolerance;
};

class ResizeAgainstMagickTest : public ::testing::TestWithParam<MagickCase>
{
};

TEST_P(ResizeAgainstMagickTest, StaysCloseToImageMagick)
{
    const MagickCase& c = GetParam();
    ZEF_REQUIRE(imagetest::HasImageMagick(), "ImageMagick is not installed");
    const Bytes picture = TestPicture(c.Width, c.Height);
    const Bytes expected = MagickResize(picture, c.Width, c.Height, c.Arguments);
    // A missing or failed output has the wrong length and stops the test here, before the bytes
    // are compared.
    ASSERT_EQ(expected.size(), size_t(c.NewWidth) * c.NewHeight * 3);
    ZefPtr<XImage> image = MakeImage(kImageFormat_R8G8B8, c.Width, c.Height, FlipRows(picture, c.Width, c.Height));
    ASSERT_EQ(ZefResizeImage(image.Get(), c.NewWidth, c.NewHeight), S_OK);
    // The result is turned back to top row first, so byte i means the same texel and channel in
    // both pictures.
    const Bytes ours = FlipRows(ImageBytes(image.Get()), c.NewWidth, c.NewHeight);
    ASSERT_EQ(ours.size(), expected.size());
    double total = 0;
    int worst = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
        const int d = std::abs(int(ours[i]) - int(expected[i]));
        total += d;
        worst = std::max(worst, d);
    }
    // The two limits catch different errors: the mean a slight shift over the whole picture, the
    // maximum a few bad texels, for example along an edge.
    EXPECT_LE(total / double(ours.size()), c.MeanTolerance);
    EXPECT_LE(worst, c.MaxTolerance);
}

// Halving averages the same 2x2 blocks in both programs, and a dropped fraction costs at most one
// step. The other sizes get wider limits because the texel centres differ. The exclamation mark
// makes ImageMagick take the exact size instead of keeping the aspect ratio.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResizeAgainstMagickTest,
    ::testing::Values(MagickCase{"BoxHalving", 64, 48, 32, 24, "-filter Box -resize 50%", 0.6, 1},
                      MagickCase{"HermiteShrink", 128, 96, 90, 70, "-filter Hermite -resize 90x70!", 2.5, 8},
                      MagickCase{"HermiteEnlarge", 60, 40, 128, 64, "-filter Hermite -resize 128x64!", 2.5, 8}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------- colour key and platform 3

TEST(ColourKey, OneComponentsKeyOutFullChannels)
{
    ZefPtr<XImage> image = MakeImage(kImageFormat_X8R8G8B8, 2, 1, {255, 0, 255, 17, 1, 2, 3, 99});
    // The key is given as fractions, and 1.0 has to match a byte of 255.
    const float magenta[3] = {1.0f, 0.0f, 1.0f};
    ASSERT_EQ(ZefApplyColourKey(magenta, image.Get()), S_OK);
    EXPECT_EQ(image->m_Format, kImageFormat_A8R8G8B8);
    EXPECT_EQ(image->GetAlphaClass(), kImageAlphaBinary);
    // The unused fourth byte neither stops the match nor survives it.
    EXPECT_EQ(ImageBytes(image.Get()), (Bytes{0, 0, 0, 0, 1, 2, 3, 255}));
}

// Entry i holds i, i + 1, i + 2, so its first byte names its place and an exchange of the first
// and third bytes is visible. Near the end of 256 entries the values wrap: entry 255 holds 255, 0,
// 1.
ZefPtr<XPalette> CountingPalette(uint32_t entries)
{
    ZefPtr<XPalette> palette(static_cast<XPalette*>(XPalette::CreateObject()));
    uint8_t* data = palette->m_Data.Edit(entries * 4);
    for (uint32_t i = 0; i < entries; ++i) {
        data[i * 4] = uint8_t(i);         // blue
        data[i * 4 + 1] = uint8_t(i + 1); // green
        data[i * 4 + 2] = uint8_t(i + 2); // red
        data[i * 4 + 3] = 255;
    }
    return palette;
}

Bytes Entry(const XPalette* palette, uint32_t i)
{
    return Bytes(palette->m_Data.GetData() + i * 4, palette->m_Data.GetData() + i * 4 + 4);
}

// Entries 8 to 15 and 16 to 23 change places, while entry 24 stays. Entry 8 starts as 8, 9, 10,
// 255 and arrives at 16 as 10, 9, 8, 128. Doing this twice would move the entries back and halve
// alpha again, so a second call must do nothing.
TEST(PrepareForPlatform3, ReordersAPaletteOnce)
{
    ZefPtr<XPalette> palette = CountingPalette(256);
    ZefPtr<XImage> image = MakeImage(kImageFormat_P8, 2, 2);
    image->SetPalette(palette.Get());
    ASSERT_EQ(ZefPrepareImageForPlatform3(image.Get()), S_OK);
    EXPECT_EQ(Entry(palette.Get(), 16), (Bytes{10, 9, 8, 128})) << "entry 8, first and third bytes exchanged";
    EXPECT_EQ(Entry(palette.Get(), 8), (Bytes{18, 17, 16, 128}));
    EXPECT_EQ(Entry(palette.Get(), 24), (Bytes{26, 25, 24, 128}));
    EXPECT_EQ(image->m_Flags & kImagePreparedForPlatform3, kImagePreparedForPlatform3);
    const Bytes once(palette->m_Data.GetData(), palette->m_Data.GetData() + 1024);
    EXPECT_EQ(ZefPrepareImageForPlatform3(image.Get()), S_FALSE);
    // A second image sharing the palette marks itself but leaves the palette alone.
    ZefPtr<XImage> sharing = MakeImage(kImageFormat_P8, 2, 2);
    sharing->SetPalette(palette.Get());
    // The result is S_OK because this image was not yet marked. That the palette is already done
    // has to be known for the palette itself, not just for the first image.
    EXPECT_EQ(ZefPrepareImageForPlatform3(sharing.Get()), S_OK);
    EXPECT_EQ(Bytes(palette->m_Data.GetData(), palette->m_Data.GetData() + 1024), once);
}

TEST(PrepareForPlatform3, SixteenEntryPaletteStaysInPlace)
{
    ZefPtr<XPalette> palette = CountingPalette(16);
    ZefPtr<XImage> image = MakeImage(kImageFormat_P4, 2, 2);
    image->SetPalette(palette.Get());
    ASSERT_EQ(ZefPrepareImageForPlatform3(image.Get()), S_OK);
    // Checked before entry 15 is read, which takes bytes 60 to 63.
    ASSERT_EQ(palette->m_Data.GetCount(), 64u);
    EXPECT_EQ(Entry(palette.Get(), 8), (Bytes{10, 9, 8, 128}));
    EXPECT_EQ(Entry(palette.Get(), 15), (Bytes{17, 16, 15, 128}));
}

TEST(PrepareForPlatform3, HalvesAlphaOnce)
{
    // Halving rounds up, so 255 becomes 128 and 100 becomes 50. The colour bytes keep their order
    // here, unlike those of a palette. A second pass would give 64 and 25, which the S_FALSE call
    // must not do.
    ZefPtr<XImage> image = MakeImage(kImageFormat_A8R8G8B8, 2, 1, {1, 2, 3, 255, 4, 5, 6, 100});
    ASSERT_EQ(ZefPrepareImageForPlatform3(image.Get()), S_OK);
    EXPECT_EQ(ImageBytes(image.Get()), (Bytes{1, 2, 3, 128, 4, 5, 6, 50}));
    EXPECT_EQ(ZefPrepareImageForPlatform3(image.Get()), S_FALSE);
    EXPECT_EQ(ImageBytes(image.Get()), (Bytes{1, 2, 3, 128, 4, 5, 6, 50}));
}

TEST(CustomizeImage, KeysResizesConvertsAndPreparesInOrder)
{
    Bytes texels;
    // The width is even, so odd columns are all magenta and even ones are not. Neighbouring texels
    // therefore differ in alpha once keyed, and the resize has to bring blends back to 0 or 255.
    for (uint32_t i = 0; i < 100 * 60; ++i)
        texels.insert(texels.end(), {uint8_t(i % 2 ? 255 : 10), 0, uint8_t(i % 2 ? 255 : 20)});
    ZefPtr<XImage> image = MakeImage(kImageFormat_R8G8B8, 100, 60, texels);
    ZefImageCustomization settings;
    settings.ColourKey = true;
    settings.Key[0] = settings.Key[2] = 1.0f;
    settings.MapFormats = true;
    // The map entry is for A8R8G8B8 although the image starts as R8G8B8. It applies only if the
    // colour key has already changed the format. The resize must also come before this conversion,
    // since ZefResizeImage refuses tiled images.
    settings.FormatMap[kImageFormat_A8R8G8B8] = kImageFormat_NgcRGBA8;
    settings.TargetPlatform = 3;
    EXPECT_EQ(ZefCustomizeImage(settings, image.Get()), S_OK);
    // Keyed (A8R8G8B8, binary alpha), then 128x64, then tiled; the console format is not
    // prepared, so the flag stays clear.
    EXPECT_EQ(image->m_Width, 128);
    EXPECT_EQ(image->m_Height, 64);
    EXPECT_EQ(image->GetAlphaClass(), kImageAlphaBinary);
    EXPECT_EQ(image->m_Format, kImageFormat_NgcRGBA8);
    EXPECT_EQ(image->m_Flags & kImagePreparedForPlatform3, 0);
}

} // namespace

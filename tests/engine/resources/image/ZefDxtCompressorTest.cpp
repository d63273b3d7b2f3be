// DXT1 and DXT3 blocks: the encoder's choices on small blocks, and whole images decoded by a
// reference decoder and by Pillow (through a DDS header) within the 5:6:5 error of the source.
#include "tests/engine/resources/image/DxtTestDecoder.h"
#include "tests/support/ImageTestSupport.h"

#include "engine/resources/image/ZefDxtCompressor.h"
#include "engine/runtime/base/ZefLittleEndian.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

using imagetest::Bytes;

// Fills the image row by row from texel(x, y). The callback is a plain function pointer, so
// lambdas passed here cannot capture. Channels are cut to 8 bits, so a callback should return
// values from 0 to 255; 256 would become 0.
ZefDxtTexelImage MakeImage(uint32_t width, uint32_t height, Rgba (*texel)(uint32_t x, uint32_t y))
{
    ZefDxtTexelImage image;
    EXPECT_TRUE(image.Resize(width, height));
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const Rgba c = texel(x, y);
            image.GetTexels()[y * width + x] = ZefDxtTexel(uint8_t(c.R), uint8_t(c.G), uint8_t(c.B), uint8_t(c.A));
        }
    return image;
}

ZefDxtTexelImage Uniform(Rgba c)
{
    ZefDxtTexelImage image;
    // 4x4 is exactly one block, so tests can read its fields at fixed offsets from the start of
    // the output.
    image.Resize(4, 4);
    std::fill_n(image.GetTexels(), 16, ZefDxtTexel(uint8_t(c.R), uint8_t(c.G), uint8_t(c.B), uint8_t(c.A)));
    return image;
}

std::vector<Rgba> Decode(const ZefDxtCompressor& dxt)
{
    return DecodeDxt(dxt.GetData(), dxt.GetFormat() == kDxtFormatDxt3, dxt.GetWidth(), dxt.GetHeight());
}

// A DDS file around the blocks, the form Pillow reads.
Bytes DdsFile(const ZefDxtCompressor& dxt)
{
    // The 4 letters of the signature and a header of 124 bytes; the blocks follow directly after.
    Bytes file(128, 0);
    std::copy_n("DDS ", 4, file.begin());
    ZefStoreLe32(&file[4], 124);
    // These flags state which header fields are filled in: caps, height, width, pixel format and
    // the byte size of the data.
    ZefStoreLe32(&file[8], 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000);
    ZefStoreLe32(&file[12], dxt.GetHeight());
    ZefStoreLe32(&file[16], dxt.GetWidth());
    ZefStoreLe32(&file[20], uint32_t(dxt.GetSize()));
    ZefStoreLe32(&file[76], 32);
    // Says that the pixel format is named by the four-character code stored at offset 84.
    ZefStoreLe32(&file[80], 0x4);
    std::copy_n(dxt.GetFormat() == kDxtFormatDxt1 ? "DXT1" : "DXT3", 4, file.begin() + 84);
    ZefStoreLe32(&file[108], 0x1000);
    file.insert(file.end(), dxt.GetData(), dxt.GetData() + dxt.GetSize());
    return file;
}

std::vector<Rgba> DecodeWithPillow(const ZefDxtCompressor& dxt)
{
    imagetest::TempFolder folder;
    const std::string path = (folder.Path() / "blocks.dds").string();
    imagetest::WriteFile(path, DdsFile(dxt));
    std::string output;
    const std::string script = "from PIL import Image\n"
                               "im = Image.open('" +
                               path +
                               "').convert('RGBA')\n"
                               "print(' '.join('%d %d %d %d' % p for p in im.getdata()))\n";
    // The script stands in double quotes on the command line, so the Python code itself uses
    // single quotes only.
    EXPECT_TRUE(imagetest::RunCommand(std::string(imagetest::kPython) + " -c \"" + script + "\"", &output));
    std::istringstream in(output);
    std::vector<Rgba> texels;
    Rgba c;
    // Reading stops at the first incomplete group of four. If the command fails, the list comes
    // out short or empty, which is why callers compare sizes before they index it.
    while (in >> c.R >> c.G >> c.B >> c.A)
        texels.push_back(c);
    return texels;
}

// Largest per-channel difference (colour of clear texels ignored) and the root mean square one.
struct ErrorStats
{
    int Max = 0;
    double Rms = 0;
};

// Walks the source's own width and height and expects decoded to be packed at that width, so
// texels that pad a block do not count.
ErrorStats Compare(const ZefDxtTexelImage& source, const std::vector<Rgba>& decoded, bool compareAlpha)
{
    ErrorStats stats;
    double sum = 0;
    for (uint32_t y = 0; y < source.GetHeight(); ++y)
        for (uint32_t x = 0; x < source.GetWidth(); ++x) {
            // The packed texel has alpha in the lowest byte, then red, green and blue upwards.
            const uint32_t t = source.GetTexel(x, y);
            const Rgba& d = decoded[size_t(y) * source.GetWidth() + x];
            const int diff[4] = {int((t >> 8) & 255) - d.R, int((t >> 16) & 255) - d.G, int(t >> 24) - d.B,
                                 int(t & 255) - d.A};
            for (int c = 0; c < (compareAlpha ? 4 : 3); ++c) {
                stats.Max = std::max(stats.Max, std::abs(diff[c]));
                sum += diff[c] * diff[c];
            }
        }
    // Divides by texels times compared channels, so the result is an error per channel and the
    // same limit suits calls with and without alpha.
    stats.Rms = std::sqrt(sum / (double(source.GetWidth()) * source.GetHeight() * (compareAlpha ? 4 : 3)));
    return stats;
}

TEST(DxtCompressor, UniformOpaqueBlockIsItsColourAndZero)
{
    ZefDxtCompressor dxt;
    ASSERT_TRUE(dxt.CompressDXT1(Uniform({200, 100, 50, 255})));
    ASSERT_EQ(dxt.GetSize(), 8u);
    // Red 200 gives 25 in five bits, green 100 gives 25 in six and blue 50 gives 6 in five,
    // together 0xCB26. All index bits are zero, so each texel takes this first colour.
    EXPECT_EQ(ZefLoadLe16(dxt.GetData()), (200 >> 3) << 11 | (100 >> 2) << 5 | 50 >> 3);
    EXPECT_EQ(ZefLoadLe16(dxt.GetData() + 2), 0);
    EXPECT_EQ(ZefLoadLe32(dxt.GetData() + 4), 0u);
}

// An alpha of 127 already counts as clear in DXT1. Two equal end colours select the three-colour
// form of the block, in which index 3 means transparent.
TEST(DxtCompressor, FullyClearDxt1BlockIsAllIndexThree)
{
    ZefDxtCompressor dxt;
    ASSERT_TRUE(dxt.CompressDXT1(Uniform({200, 100, 50, 127})));
    EXPECT_EQ(ZefLoadLe16(dxt.GetData()), 0);
    EXPECT_EQ(ZefLoadLe16(dxt.GetData() + 2), 0);
    EXPECT_EQ(ZefLoadLe32(dxt.GetData() + 4), 0xFFFFFFFFu);
}

TEST(DxtCompressor, OneColourWithClearTexelsUsesIndicesOneAndThree)
{
    const ZefDxtTexelImage image = MakeImage(4, 4, [](uint32_t x, uint32_t) {
        return Rgba{255, 0, 0, x == 0 ? 0 : 255};
    });
    ZefDxtCompressor dxt;
    ASSERT_TRUE(dxt.CompressDXT1(image));
    // The first colour must not be larger than the second, or index 3 would be a blended colour
    // instead of transparent. So 0 goes first and red, 0xF800, second, where index 1 finds it.
    EXPECT_EQ(ZefLoadLe16(dxt.GetData()), 0);
    EXPECT_EQ(ZefLoadLe16(dxt.GetData() + 2), 0xF800);
    // The leftmost texel has the lowest two bits: 3 + 1 * 4 + 1 * 16 + 1 * 64 = 0x57 for each row.
    EXPECT_EQ(ZefLoadLe32(dxt.GetData() + 4), 0x57575757u); // per row: 3, 1, 1, 1
}

TEST(DxtCompressor, TwoColourBlockKeepsTheFirstSeenColourFirst)
{
    // Blue is seen first although its 5:6:5 value is the smaller one.
    const ZefDxtTexelImage image = MakeImage(4, 4, [](uint32_t x, uint32_t) {
        return x < 2 ? Rgba{0, 0, 255, 255} : Rgba{255, 0, 0, 255};
    });
    ZefDxtCompressor dxt;
    ASSERT_TRUE(dxt.CompressDXT1(image));
    EXPECT_EQ(ZefLoadLe16(dxt.GetData()), 0x001F);
    EXPECT_EQ(ZefLoadLe16(dxt.GetData() + 2), 0xF800);
    // 0x50 is index 0 for the two left texels and 1 for the two right ones. Indices 0 and 1 name
    // the end colours in both forms of a block, so the smaller value may come first here.
    EXPECT_EQ(ZefLoadLe32(dxt.GetData() + 4), 0x50505050u);
}

// A DXT3 block is 16 bytes with the alpha rows in the first 8, two bytes a row and four bits a
// texel. Alpha is cut and not rounded: 0x1F gives 1, although 2 would be nearer.
TEST(DxtCompressor, Dxt3AlphaRowsHoldTheTopFourBits)
{
    ZefDxtCompressor dxt;
    ASSERT_TRUE(dxt.CompressDXT3(Uniform({10, 20, 30, 255})));
    ASSERT_EQ(dxt.GetSize(), 16u);
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(ZefLoadLe16(dxt.GetData() + 2 * row), 0xFFFF);
    ASSERT_TRUE(dxt.CompressDXT3(Uniform({10, 20, 30, 0x1F})));
    EXPECT_EQ(ZefLoadLe16(dxt.GetData()), 0x1111);
}

// Second stays 0 except in the two-level class, where it holds the other alpha.
struct AlphaCase
{
    const char* Name;
    std::vector<int> Alphas;
    uint32_t Class, Value, Second;
};

class DxtAlphaClass : public testing::TestWithParam<AlphaCase>
{
};

TEST_P(DxtAlphaClass, ClassifiesTheAlphaValues)
{
    const AlphaCase& c = GetParam();
    ZefDxtTexelImage image;
    // The values form one row, and the Empty case makes this a 0x1 image.
    image.Resize(uint32_t(c.Alphas.size()), 1);
    for (size_t i = 0; i < c.Alphas.size(); ++i)
        image.GetTexels()[i] = ZefDxtTexel(1, 2, 3, uint8_t(c.Alphas[i]));
    uint32_t value = 0, second = 0;
    EXPECT_EQ(ZefDxtClassifyAlpha(image, &value, &second), c.Class);
    EXPECT_EQ(value, c.Value);
    EXPECT_EQ(second, c.Second);
}

// The cases mark the borders between classes. One alpha of 0 beside a single other level gives a
// clear-or class, two levels without 0 give TwoLevels, and three different values give Graded. An
// image without texels counts as opaque.
INSTANTIATE_TEST_SUITE_P(Cases, DxtAlphaClass,
                         testing::Values(AlphaCase{"Empty", {}, kDxtAlphaOpaque, 255, 0},
                                         AlphaCase{"AllOpaque", {255, 255}, kDxtAlphaOpaque, 255, 0},
                                         AlphaCase{"UniformHalf", {128, 128}, kDxtAlphaUniform, 128, 0},
                                         AlphaCase{"ClearOrOpaque", {0, 255, 0}, kDxtAlphaClearOrOpaque, 255, 0},
                                         AlphaCase{"ClearOrOne", {90, 0}, kDxtAlphaClearOrOne, 90, 0},
                                         AlphaCase{"TwoLevels", {255, 128}, kDxtAlphaTwoLevels, 255, 128},
                                         AlphaCase{"Graded", {0, 128, 255}, kDxtAlphaGraded, 255, 0}),
                         [](const testing::TestParamInfo<AlphaCase>& info) { return std::string(info.param.Name); });

// A smooth picture with some detail: every block has several colours.
Rgba Landscape(uint32_t x, uint32_t y)
{
    // Meant for x and y from 0 to 31, where red and alpha run from 0 to 255 and blue stays within
    // 28 to 228. Green wraps at 256, which puts hard edges into the smooth picture.
    return {int(x * 255 / 31), int((y * 7 + x * 3) % 256), int(128 + 100 * std::sin(double(x + y) / 5)),
            int(y * 255 / 31)};
}

TEST(DxtCompressor, Dxt1DecodesCloseToTheSourceAndPillowAgrees)
{
    const ZefDxtTexelImage image = MakeImage(32, 32, [](uint32_t x, uint32_t y) {
        // Alpha is fixed at 255 because DXT1 would turn texels of low alpha into clear ones and
        // lose their colour.
        return Rgba{Landscape(x, y).R, Landscape(x, y).G, Landscape(x, y).B, 255};
    });
    ZefDxtCompressor dxt;
    ASSERT_TRUE(dxt.CompressDXT1(image));
    // 64 blocks of 8 bytes, half a byte a texel.
    ASSERT_EQ(dxt.GetSize(), 32u * 32 / 2);
    const std::vector<Rgba> decoded = Decode(dxt);
    const ErrorStats stats = Compare(image, decoded, false);
    // The two limits work together: a single channel may be off by up to 64 at a hard edge, while
    // the mean error has to stay small.
    EXPECT_LE(stats.Max, 64) << "root mean square " << stats.Rms;
    EXPECT_LE(stats.Rms, 8.0);

    // Checked this late so that the comparison with the reference decoder has been made even where
    // Pillow is absent.
    ZEF_REQUIRE(imagetest::HasPillow(), "Pillow is not installed");
    const std::vector<Rgba> pillow = DecodeWithPillow(dxt);
    ASSERT_EQ(pillow.size(), decoded.size());
    for (size_t i = 0; i < pillow.size(); ++i) {
        // One step of difference leaves room for decoders that round blended colours differently.
        EXPECT_NEAR(pillow[i].R, decoded[i].R, 1) << i;
        EXPECT_NEAR(pillow[i].G, decoded[i].G, 1) << i;
        EXPECT_NEAR(pillow[i].B, decoded[i].B, 1) << i;
    }
}

TEST(DxtCompressor, Dxt3DecodesCloseToTheSourceAndPillowAgrees)
{
    const ZefDxtTexelImage image = MakeImage(32, 32, Landscape);
    ZefDxtCompressor dxt;
    ASSERT_TRUE(dxt.CompressDXT3(image));
    // 64 blocks of 16 bytes, one byte a texel.
    ASSERT_EQ(dxt.GetSize(), 32u * 32);
    const std::vector<Rgba> decoded = Decode(dxt);
    const ErrorStats stats = Compare(image, decoded, true);
    EXPECT_LE(stats.Max, 64) << "root mean square " << stats.Rms;
    EXPECT_LE(stats.Rms, 8.0);

    ZEF_REQUIRE(imagetest::HasPillow(), "Pillow is not installed");
    const std::vector<Rgba> pillow = DecodeWithPillow(dxt);
    ASSERT_EQ(pillow.size(), decoded.size());
    for (size_t i = 0; i < pillow.size(); ++i) {
        EXPECT_NEAR(pillow[i].R, decoded[i].R, 1) << i;
        EXPECT_NEAR(pillow[i].G, decoded[i].G, 1) << i;
        EXPECT_NEAR(pillow[i].B, decoded[i].B, 1) << i;
        // Alpha is compared exactly: the block stores it directly in four bits and no blending is
        // involved.
        EXPECT_EQ(pillow[i].A, decoded[i].A) << i;
    }
}

TEST(DxtCompressor, TwoColourBlocksDecodeWithinTheGridError)
{
    // Checkerboards of two colours per block come back exact up to the 5:6:5 rounding.
    const ZefDxtTexelImage image = MakeImage(8, 8, [](uint32_t x, uint32_t y) {
        // x / 4 and y / 4 are constant inside a block, so each of the four blocks has exactly two
        // colours, though the colours differ from block to block.
        return (x + y) % 2 ? Rgba{int(x / 4 * 30), 200, 17, 255} : Rgba{250, int(y / 4 * 20), 99, 255};
    });
    ZefDxtCompressor dxt;
    ASSERT_TRUE(dxt.CompressDXT1(image));
    // A five-bit channel loses its low three bits, at most 7; green keeps six bits and loses less.
    EXPECT_LE(Compare(image, Decode(dxt), false).Max, 7);
}

TEST(DxtCompressor, SidesNotMultiplesOfFourArePadded)
{
    const ZefDxtTexelImage image = MakeImage(5, 3, [](uint32_t x, uint32_t) {
        return Rgba{int(x * 50), int(x * 20), 40, 255};
    });
    ZefDxtCompressor dxt;
    ASSERT_TRUE(dxt.CompressDXT1(image));
    // 5x3 texels round up to two blocks across and one down, at 8 bytes each for DXT1 and 16 for
    // DXT3.
    EXPECT_EQ(dxt.GetSize(), 2u * 8);
    EXPECT_LE(Compare(image, Decode(dxt), false).Max, 12);
    // The same compressor is used again without freeing first; the new output replaces the old
    // one.
    ASSERT_TRUE(dxt.CompressDXT3(image));
    EXPECT_EQ(dxt.GetSize(), 2u * 16);
    dxt.FreeOutput();
    EXPECT_EQ(dxt.GetSize(), 0u);
    EXPECT_EQ(dxt.GetFormat(), uint32_t(kDxtFormatNone));
}

TEST(DxtTexelImage, CropAndResizeKeepTheirRectangles)
{
    ZefDxtTexelImage image = MakeImage(4, 4, [](uint32_t x, uint32_t y) { return Rgba{int(x), int(y), 0, 255}; });
    // The arguments are left, top, right and bottom, with the last column and row included. Here
    // left lies beyond right, and in the next call column 4 lies outside a 4-wide image.
    EXPECT_FALSE(image.Crop(2, 0, 1, 3));
    EXPECT_FALSE(image.Crop(0, 0, 4, 3));
    // Columns 1 to 2 and rows 2 to 3 remain, so the old texel (1, 2) becomes (0, 0). It also shows
    // that the refused calls left the image at 4x4.
    ASSERT_TRUE(image.Crop(1, 2, 2, 3));
    EXPECT_EQ(image.GetWidth(), 2u);
    EXPECT_EQ(image.GetTexel(0, 0), ZefDxtTexel(1, 2, 0, 255));
    ASSERT_TRUE(image.ResizeKeep(3, 1));
    EXPECT_EQ(image.GetTexel(1, 0), ZefDxtTexel(2, 2, 0, 255));
    // Going from 2x2 to 3x1 drops the second row, keeps the rest in place and fills the new column
    // with zero.
    EXPECT_EQ(image.GetTexel(2, 0), 0u);
}

} // namespace

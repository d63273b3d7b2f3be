// Image formats: level layout, alpha classes, and conversion between formats, console tile
// layouts and the PS2 index order.
#include "tests/engine/scene/SceneTestEnvironment.h"
#include "tests/support/ImageTestSupport.h"

#include "engine/scene/data/textures/XPalette.h"
#include "engine/scene/data/textures/ZefImageConvert.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using imagetest::Bytes;
using imagetest::ImageBytes;
using imagetest::MakeImage;

// Strides holds one entry per mip level, in bytes per row as the format stores it, and Total is
// the byte count of all levels together.
struct LayoutCase
{
    const char* Name;
    uint32_t Format;
    uint16_t Width, Height, Levels;
    std::vector<uint32_t> Strides;
    uint32_t Total;
};

class MipLayoutTest : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P(MipLayoutTest, GivesStridesAndSizes)
{
    const LayoutCase& c = GetParam();
    ZefPtr<XImage> image = MakeImage(c.Format, c.Width, c.Height, {}, c.Levels);
    // The vector is built from the first Levels entries of m_Strides, so a case must list exactly
    // as many strides as it has levels.
    EXPECT_EQ(std::vector<uint32_t>(image->m_Strides.GetData(), image->m_Strides.GetData() + c.Levels), c.Strides);
    EXPECT_EQ(image->m_Data.GetCount(), c.Total);
}

// Tiled formats round both sides up to whole tiles. NgcCI8 at 6x2 becomes 8x4 with one byte per
// texel, so stride 8 and 32 bytes. NgcRGBA8 at 5x5 becomes 8x8 with four bytes per texel, so
// stride 32 and 256 bytes. P2P8 needs no padding here: 8x4 plus 4x2 gives 32 + 8 = 40.
INSTANTIATE_TEST_SUITE_P(
    Cases, MipLayoutTest,
    ::testing::Values(LayoutCase{"OnePixelKeepsItsLevels", kImageFormat_R8G8B8, 1, 1, 3, {3, 3, 3}, 9},
                      LayoutCase{"NgcCI8SixByTwo", kImageFormat_NgcCI8, 6, 2, 1, {8}, 32},
                      LayoutCase{"NgcRGBA8FiveByFive", kImageFormat_NgcRGBA8, 5, 5, 1, {32}, 256},
                      LayoutCase{"P2P8Halves", kImageFormat_P2P8, 8, 4, 2, {8, 4}, 40},
                      // Compressed levels take whole 4 x 4 blocks, down to one block.
                      LayoutCase{"Dxt1LevelsInWholeBlocks", kImageFormat_DXT1, 6, 2, 3, {16, 8, 8}, 32},
                      LayoutCase{"Dxt3LevelsInWholeBlocks", kImageFormat_DXT3, 8, 8, 2, {32, 16}, 80}),
    [](const auto& info) { return std::string(info.param.Name); });

// Alpha is the fourth byte of each texel. All 255 is opaque, a mix of only 0 and 255 is binary,
// and one value in between, such as the 7 here, makes the image graded.
TEST(PixelAlpha, ClassifiesFourByteTexels)
{
    const Bytes opaque = {1, 2, 3, 255, 4, 5, 6, 255};
    const Bytes binary = {1, 2, 3, 0, 4, 5, 6, 255};
    const Bytes graded = {1, 2, 3, 0, 4, 5, 6, 7};
    EXPECT_EQ(ZefClassifyPixelAlpha(opaque.data(), 2, 1), kImageAlphaOpaque);
    EXPECT_EQ(ZefClassifyPixelAlpha(binary.data(), 1, 2), kImageAlphaBinary);
    EXPECT_EQ(ZefClassifyPixelAlpha(graded.data(), 2, 1), kImageAlphaGraded);
}

TEST(PixelAlpha, FourBitTexelsTakeTheHighNibbleFirst)
{
    ZefPtr<XPalette> palette(static_cast<XPalette*>(XPalette::CreateObject()));
    const uint8_t entries[] = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 100}; // entry 2 graded
    std::copy(entries, entries + 12, palette->m_Data.Edit(12));
    // Three texels 0, 1, 1; the low nibble of the last byte (2) is padding.
    ZefPtr<XImage> image = MakeImage(kImageFormat_P4, 3, 1, {0x01, 0x12});
    image->SetPalette(palette.Get());
    // The texels are only indices, so the class comes from the alpha of the palette entries they
    // use. The palette therefore has to be attached before this call.
    ASSERT_EQ(image->ClassifyAlpha(), S_OK);
    EXPECT_EQ(image->GetAlphaClass(), kImageAlphaOpaque);
}

TEST(ConvertImage, InPlaceKeepsSizeAndLevelsAndAddsOpaqueAlpha)
{
    // The 15 bytes are two levels without row padding: 2x2 texels take 12 bytes and the 1x1 level
    // takes 3. With a fourth byte per texel they become 16 + 4 = 20 bytes.
    ZefPtr<XImage> image = MakeImage(kImageFormat_R8G8B8, 2, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 2);
    image->m_Name = "bricks";
    // A null destination makes the conversion replace the source image itself.
    ASSERT_EQ(ZefConvertImageFormat(nullptr, image.Get(), kImageFormat_A8R8G8B8), S_OK);
    EXPECT_EQ(image->m_Format, kImageFormat_A8R8G8B8);
    EXPECT_EQ(image->m_Width, 2);
    EXPECT_EQ(image->m_Height, 2);
    EXPECT_EQ(image->m_MipLevels, 2);
    EXPECT_STREQ(image->m_Name.GetText(), "bricks");
    const Bytes expected = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255, 13, 14, 15, 255};
    EXPECT_EQ(ImageBytes(image.Get()), expected);
}

// Source and Expected are bytes in memory order, so 16-bit formats show their byte order here:
// A1R5G5B5 and R5G6B5 have the low byte first, the Ngc formats the high byte first.
struct PixelCase
{
    const char* Name;
    uint32_t From, To;
    Bytes Source, Expected; // one texel
};

class ConvertPixelTest : public ::testing::TestWithParam<PixelCase>
{
};

TEST_P(ConvertPixelTest, ConvertsOneTexel)
{
    const PixelCase& c = GetParam();
    ZefPtr<XImage> image = MakeImage(c.From, 1, 1, c.Source);
    ASSERT_EQ(ZefConvertImageFormat(nullptr, image.Get(), c.To), S_OK);
    // Console formats hold the texel in the first place of a 4x4 tile, the rest zero.
    Bytes expected = c.Expected;
    // The padding follows the converted image's own size, so plain and tiled targets share one
    // check. An R8G8B8 result stays at 3 bytes, while a 16-bit tile grows to 32.
    expected.resize(image->m_Data.GetCount(), 0);
    EXPECT_EQ(ImageBytes(image.Get()), expected);
}

// ArgbPacks traced: 0xFF, 0x87 and 0x0F shifted right by 3 give 31, 16 and 1, placed from the
// lowest bits up, and the alpha bit goes on top. That is 0x861F, stored as 0x1F, 0x86.
// R5G6B5FieldsMove reads 0x1841 as fields 1, 2, 3 from the low end and writes them from the high
// end as 0x0843. Rgb5A3Translucent keeps alpha 0x60 >> 5 = 3 and the high nibbles F, 1, 2, giving
// 0x3F12.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertPixelTest,
    ::testing::Values(
        PixelCase{"ArgbDropsAlpha", kImageFormat_A8R8G8B8, kImageFormat_R8G8B8, {9, 8, 7, 6}, {9, 8, 7}},
        // Channels shift right 3 without rounding; alpha 128 sets the alpha bit.
        PixelCase{"ArgbPacks", kImageFormat_A8R8G8B8, kImageFormat_A1R5G5B5, {0xFF, 0x87, 0x0F, 0x80}, {0x1F, 0x86}},
        PixelCase{"ArgbLowAlphaClears", kImageFormat_A8R8G8B8, kImageFormat_A1R5G5B5, {0, 0, 0, 0x7F}, {0, 0}},
        PixelCase{"RgbPacksOpaque", kImageFormat_R8G8B8, kImageFormat_A1R5G5B5, {8, 0, 0}, {0x01, 0x80}},
        // Expansion shifts left 3 with no bit copying.
        PixelCase{
            "A1R5G5B5Expands", kImageFormat_A1R5G5B5, kImageFormat_A8R8G8B8, {0x1F, 0x86}, {0xF8, 0x80, 0x08, 0xFF}},
        PixelCase{"A1R5G5B5ToRgb", kImageFormat_A1R5G5B5, kImageFormat_R8G8B8, {0x1F, 0x06}, {0xF8, 0x80, 0x08}},
        // Opaque: 1 then five bits each; below 224: three alpha bits, then four bits each.
        PixelCase{"Rgb5A3Opaque", kImageFormat_A8R8G8B8, kImageFormat_NgcRGB5A3, {0xFF, 0, 0, 0xE0}, {0xFC, 0x00}},
        PixelCase{
            "Rgb5A3Translucent", kImageFormat_A8R8G8B8, kImageFormat_NgcRGB5A3, {0xF0, 0x10, 0x20, 0x60}, {0x3F, 0x12}},
        PixelCase{"Rgb5A3FromClearA1R5G5B5", kImageFormat_A1R5G5B5, kImageFormat_NgcRGB5A3, {0xFF, 0x7F}, {0x0F, 0xFF}},
        PixelCase{"R5G6B5FieldsMove", kImageFormat_R5G6B5, kImageFormat_NgcR5G6B5, {0x41, 0x18}, {0x08, 0x43}},
        PixelCase{"RgbToNgcR5G6B5", kImageFormat_R8G8B8, kImageFormat_NgcR5G6B5, {0xFF, 0x04, 0x08}, {0xF8, 0x21}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Console tiles hold 4 rows; a 1x1 source fills one texel and leaves the tile's others zero.
TEST(ConvertImage, OneTexelFillsTheFirstPlaceOfItsTile)
{
    ZefPtr<XImage> image = MakeImage(kImageFormat_A8R8G8B8, 1, 1, {0x11, 0x22, 0x33, 0xFF});
    ASSERT_EQ(ZefConvertImageFormat(nullptr, image.Get(), kImageFormat_NgcRGB5A3), S_OK);
    // One tile is 4x4 texels of two bytes, hence 32 bytes even for a single texel.
    Bytes expected(32, 0);
    expected[0] = 0x88; // opaque: 1, 00010, 00100, 00110
    expected[1] = 0x86;
    EXPECT_EQ(ImageBytes(image.Get()), expected);
}

// A texel at place p of its tile has alpha at byte 2p and red at 2p + 1, then green at 32 + 2p and
// blue at 33 + 2p. Places count along the tile's rows, four to a row.
TEST(ConvertImage, Rgba8TilesSplitAlphaRedFromGreenBlue)
{
    // 5x5: two tiles across and two down, each 64 bytes; stride 32.
    Bytes texels(5 * 5 * 4);
    // Each byte holds its own offset in the source, at most 99, so every output byte tells which
    // source byte was moved there.
    for (uint32_t i = 0; i < 25; ++i)
        for (uint32_t k = 0; k < 4; ++k)
            texels[i * 4 + k] = uint8_t(i * 4 + k);
    ZefPtr<XImage> image = MakeImage(kImageFormat_A8R8G8B8, 5, 5, texels);
    ASSERT_EQ(ZefConvertImageFormat(nullptr, image.Get(), kImageFormat_NgcRGBA8), S_OK);
    const Bytes out = ImageBytes(image.Get());
    ASSERT_EQ(out.size(), 256u);
    // Gives the source offset of a texel's first byte, which is also that byte's value. The
    // channel is added to it: 0 red, 1 green, 2 blue, 3 alpha.
    auto texel = [&](uint32_t x, uint32_t y) { return (y * 5 + x) * 4; };
    // Texel (1, 0): first tile, place 1.
    EXPECT_EQ(out[2], texel(1, 0) + 3);  // alpha
    EXPECT_EQ(out[3], texel(1, 0) + 0);  // red
    EXPECT_EQ(out[34], texel(1, 0) + 1); // green
    EXPECT_EQ(out[35], texel(1, 0) + 2); // blue
    // Texel (4, 0): second tile of the first tile row.
    EXPECT_EQ(out[64], texel(4, 0) + 3);
    // The second tile starts at 64 and its green and blue half at 96, so blue of place 0 is at 97.
    EXPECT_EQ(out[96 + 1], texel(4, 0) + 2);
    // Texel (1, 4): first tile of the second tile row (4 rows of 32 bytes down), place 1.
    EXPECT_EQ(out[128 + 2], texel(1, 4) + 3);
    // Texel (4, 4): the last tile's place 0; its place 1 lies outside the image and stays 0.
    EXPECT_EQ(out[192 + 1], texel(4, 4) + 0);
    EXPECT_EQ(out[192 + 2], 0);
}

TEST(ConvertImage, Ci8TilesAreEightIndicesWide)
{
    ZefPtr<XImage> image = MakeImage(kImageFormat_P8, 10, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    ASSERT_EQ(ZefConvertImageFormat(nullptr, image.Get(), kImageFormat_NgcCI8), S_OK);
    // A tile is 8x4 indices, 32 bytes. Ten columns need two tiles, so indices 8 and 9 open the
    // second tile at byte 32 instead of following index 7.
    Bytes expected(64, 0);
    for (uint8_t i = 0; i < 8; ++i)
        expected[i] = i;
    expected[32] = 8;
    expected[33] = 9;
    EXPECT_EQ(ImageBytes(image.Get()), expected);
}

// Each texel becomes two bytes: its index minus the right neighbour's, then minus the one below. A
// difference is divided by four with a shift and moved up by 128, so the range -255 to 255 ends up
// as 64 to 191 and fits a byte.
TEST(ConvertImage, IndirectHoldsDifferencesToTheRightAndBelow)
{
    // 4x4 indices; the last column wraps to the first, the last row to the first.
    const Bytes indices = {10, 30, 0, 200, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ZefPtr<XImage> image = MakeImage(kImageFormat_P8, 4, 4, indices);
    ASSERT_EQ(ZefConvertImageFormat(nullptr, image.Get(), kImageFormat_NgcIndirect), S_OK);
    const Bytes out = ImageBytes(image.Get());
    ASSERT_EQ(out.size(), 32u);
    EXPECT_EQ(out[0], uint8_t(((10 - 30) >> 2) + 128));  // 123
    EXPECT_EQ(out[1], uint8_t(((10 - 50) >> 2) + 128));  // 118
    EXPECT_EQ(out[6], uint8_t(((200 - 10) >> 2) + 128)); // right of the last column is column 0
    EXPECT_EQ(out[7], uint8_t(((200 - 0) >> 2) + 128));
    // Texel (0, 3) is place 12 of the tile, so its pair starts at byte 24. The shift rounds
    // downwards: -10 >> 2 is -3, which gives 125.
    EXPECT_EQ(out[24 + 1], uint8_t(((0 - 10) >> 2) + 128)); // below the last row is row 0
}

// The PS2 order moves every byte of a page-sized level exactly once.
TEST(ConvertImage, P2P8IsAPermutationOfAPage)
{
    const uint16_t width = 128, height = 64;
    // Collects, for each output byte, the source position it came from. A page has 8192 positions,
    // too many for one byte to name, so the same conversion runs twice: first with the low byte of
    // each position as its index, then with the high byte.
    std::vector<uint32_t> origin(uint32_t(width) * height, 0);
    for (int plane = 0; plane < 2; ++plane) {
        Bytes indices(origin.size());
        for (uint32_t i = 0; i < indices.size(); ++i)
            indices[i] = uint8_t(i >> (plane * 8));
        ZefPtr<XImage> image = MakeImage(kImageFormat_P8, width, height, indices);
        ASSERT_EQ(ZefConvertImageFormat(nullptr, image.Get(), kImageFormat_P2P8), S_OK);
        ASSERT_EQ(image->m_Data.GetCount(), origin.size());
        // The two passes can be joined like this only because the order depends on the position of
        // a texel and not on its value.
        for (uint32_t i = 0; i < origin.size(); ++i)
            origin[i] |= uint32_t(image->m_Data[i]) << (plane * 8);
    }
    // The set drops duplicates, so its size equals the level's only if no source position turns up
    // twice, and then none can be lost either.
    EXPECT_EQ(std::set<uint32_t>(origin.begin(), origin.end()).size(), origin.size());
    // The first 32-bit word holds texels (0, 0), (4, 2), (8, 0), (12, 2); the next one starts
    // at (1, 0).
    EXPECT_EQ(origin[0], 0u);
    EXPECT_EQ(origin[1], uint32_t(2 * width + 4));
    EXPECT_EQ(origin[2], 8u);
    EXPECT_EQ(origin[3], uint32_t(2 * width + 12));
    EXPECT_EQ(origin[4], 1u);
}

struct RefusedCase
{
    const char* Name;
    uint32_t From, To;
};

class RefusedConversionTest : public ::testing::TestWithParam<RefusedCase>
{
};

// The conversion is asked for in place, so a change made before the refusal would show in the
// format or the bytes. ZefCanConvertImageFormat has to give the same answer as the real attempt.
TEST_P(RefusedConversionTest, LeavesTheSourceAsItWas)
{
    const RefusedCase& c = GetParam();
    ZefPtr<XImage> image = MakeImage(c.From, 8, 8);
    const Bytes before = ImageBytes(image.Get());
    EXPECT_EQ(ZefConvertImageFormat(nullptr, image.Get(), c.To), E_FAIL);
    EXPECT_EQ(image->m_Format, c.From);
    EXPECT_EQ(ImageBytes(image.Get()), before);
    EXPECT_FALSE(ZefCanConvertImageFormat(c.From, c.To));
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedConversionTest,
                         ::testing::Values(RefusedCase{"ListedWithoutConverter", kImageFormat_P8,
                                                       kImageFormat_NgcCI12A4},
                                           RefusedCase{"P4ToCi8", kImageFormat_P4, kImageFormat_NgcCI8},
                                           RefusedCase{"Dxt1ToCmpr", kImageFormat_DXT1, kImageFormat_NgcCMPR},
                                           RefusedCase{"NotListed", kImageFormat_R8G8B8, kImageFormat_P8}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ConvertImage, SeparateDestinationTakesTheConvertedLevels)
{
    ZefPtr<XImage> source = MakeImage(kImageFormat_A8R8G8B8, 1, 1, {1, 2, 3, 4});
    // The destination starts with another format and a larger size, so anything left over from it
    // would show up below.
    ZefPtr<XImage> destination = MakeImage(kImageFormat_A8, 5, 5);
    ASSERT_EQ(ZefConvertImageFormat(destination.Get(), source.Get(), kImageFormat_R8G8B8), S_OK);
    EXPECT_EQ(destination->m_Width, 1);
    EXPECT_EQ(ImageBytes(destination.Get()), (Bytes{1, 2, 3}));
    EXPECT_EQ(source->m_Format, kImageFormat_A8R8G8B8);
    // The same format copies every field.
    source->m_Name = "copied";
    ASSERT_EQ(ZefConvertImageFormat(destination.Get(), source.Get(), kImageFormat_A8R8G8B8), S_OK);
    EXPECT_STREQ(destination->m_Name.GetText(), "copied");
    EXPECT_EQ(ImageBytes(destination.Get()), (Bytes{1, 2, 3, 4}));
}

TEST(ConvertImage, LevelsOutsideTheTexelsAreRefused)
{
    ZefPtr<XImage> image = MakeImage(kImageFormat_R8G8B8, 4, 4);
    // Three bytes per texel at 4x4 need 48 bytes. Cutting the data to 10 leaves a level that
    // reaches past its end, which must be refused before any texel is read there.
    image->m_Data.Edit(10);
    EXPECT_EQ(ZefConvertImageFormat(nullptr, image.Get(), kImageFormat_A8R8G8B8), E_INVALIDARG);
    EXPECT_EQ(image->m_Format, kImageFormat_R8G8B8);
}

} // namespace

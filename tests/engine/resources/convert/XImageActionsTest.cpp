// The image compression and palettising actions: which images they convert, into what, and that
// the image node keeps its identity when reached through a graph.
#include "tests/engine/scene/SceneTestEnvironment.h"
#include "tests/support/ImageTestSupport.h"

#include "engine/resources/convert/XCompressImagesAction.h"
#include "engine/resources/convert/XPalettizeImagesAction.h"
#include "engine/runtime/base/ZefLittleEndian.h"
#include "engine/scene/data/shaders/XMultiTexShader.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/data/textures/XOglTextureMap.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XShape.h"

#include <gtest/gtest.h>

namespace {

using imagetest::Bytes;
using imagetest::MakeImage;

// A 32-bit image whose texels alternate between two alpha values.
ZefPtr<XImage> TwoAlphas(uint16_t width, uint16_t height, uint8_t a, uint8_t b)
{
    Bytes texels;
    // Even texels get b and odd ones a, so both values occur in every 4 x 4 block. Alpha is the
    // fourth byte of a texel.
    for (int i = 0; i < width * height; ++i)
        texels.insert(texels.end(), {uint8_t(i * 3), 90, 200, i % 2 ? a : b});
    return MakeImage(kImageFormat_A8R8G8B8, width, height, texels);
}

// One image and mode with the expected outcome. The alpha values matter for the 32-bit format
// alone; other formats get an image without chosen texels. S_FALSE stands for an image that was
// left as it is, and ResultFormat then repeats the input format.
struct CompressCase
{
    const char* Name;
    uint32_t Format;
    uint16_t Width, Height;
    uint8_t AlphaA, AlphaB;
    uint32_t Mode;
    ZefResult Result;
    uint32_t ResultFormat;
};

class CompressImages : public testing::TestWithParam<CompressCase>
{
};

TEST_P(CompressImages, ChoosesTheBlockFormat)
{
    const CompressCase& c = GetParam();
    ZefPtr<XImage> image = c.Format == kImageFormat_A8R8G8B8 ? TwoAlphas(c.Width, c.Height, c.AlphaA, c.AlphaB)
                                                             : MakeImage(c.Format, c.Width, c.Height);
    ZefPtr<XCompressImagesAction> action = MakeScene<XCompressImagesAction>();
    EXPECT_EQ(action->SetMode(c.Mode), S_OK);
    EXPECT_EQ(action->Apply(image.Get()), c.Result);
    EXPECT_EQ(image->m_Format, c.ResultFormat);
    if (c.ResultFormat == kImageFormat_DXT1 || c.ResultFormat == kImageFormat_DXT3) {
        const uint32_t blockBytes = c.ResultFormat == kImageFormat_DXT1 ? 8 : 16;
        // Sizes are rounded up to whole 4 x 4 blocks: 6 x 5 texels need 2 x 2 blocks, so 4 * 8 =
        // 32 bytes in DXT1. An 8 x 8 image in DXT3 takes 4 * 16 = 64 bytes.
        EXPECT_EQ(image->m_Data.GetCount(), uint32_t((c.Width + 3) / 4 * ((c.Height + 3) / 4) * blockBytes));
        EXPECT_EQ(image->CheckLayout(), S_OK);
    }
}

// Alpha decides the format in mode 0. Values of just 0 and 255 fit the one-bit alpha of DXT1,
// while 128 needs the four-bit alpha of DXT3. Mode 1 takes DXT3 even where DXT1 would do, and mode
// 2 leaves the image with partial alpha unconverted. An image that is already DXT3 counts as
// success, whereas a paletted or too narrow one gives S_FALSE.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompressImages,
    testing::Values(
        CompressCase{"TooNarrow", kImageFormat_R8G8B8, 3, 16, 0, 0, 0, S_FALSE, kImageFormat_R8G8B8},
        CompressCase{"Rgb", kImageFormat_R8G8B8, 8, 8, 0, 0, 0, S_OK, kImageFormat_DXT1},
        CompressCase{"ClearOrOpaque", kImageFormat_A8R8G8B8, 8, 8, 0, 255, 0, S_OK, kImageFormat_DXT1},
        CompressCase{"ClearOrOpaqueForcedDxt3", kImageFormat_A8R8G8B8, 8, 8, 0, 255, 1, S_OK, kImageFormat_DXT3},
        CompressCase{"TwoLevels", kImageFormat_A8R8G8B8, 8, 8, 128, 255, 0, S_OK, kImageFormat_DXT3},
        CompressCase{"TwoLevelsLeftOut", kImageFormat_A8R8G8B8, 8, 8, 128, 255, 2, S_FALSE, kImageFormat_A8R8G8B8},
        CompressCase{"OddSizePadded", kImageFormat_R8G8B8, 6, 5, 0, 0, 0, S_OK, kImageFormat_DXT1},
        CompressCase{"AlreadyDxt3", kImageFormat_DXT3, 8, 8, 0, 0, 0, S_OK, kImageFormat_DXT3},
        CompressCase{"Paletted", kImageFormat_P8, 8, 8, 0, 0, 0, S_FALSE, kImageFormat_P8}),
    [](const testing::TestParamInfo<CompressCase>& info) { return std::string(info.param.Name); });

TEST(CompressImages, EveryMipLevelIsCompressedInPlace)
{
    // Level j is one colour: red 8 * j.
    ZefPtr<XImage> image = MakeImage(kImageFormat_R8G8B8, 8, 8, {}, 4);
    for (uint32_t level = 0; level < 4; ++level) {
        uint32_t size = 0;
        uint8_t* texels = image->GetData(level, 0, &size);
        for (uint32_t i = 0; i < size; i += 3) {
            // Red is 0, 64, 128 and 192 on the four levels, so a block copied from the wrong level
            // shows up in its colour.
            texels[i] = uint8_t(64 * level);
            texels[i + 1] = texels[i + 2] = 0;
        }
    }
    ZefPtr<XCompressImagesAction> action = MakeScene<XCompressImagesAction>();
    ASSERT_EQ(action->Apply(image.Get()), S_OK);
    ASSERT_EQ(image->m_Format, uint32_t(kImageFormat_DXT1));
    ASSERT_EQ(image->m_MipLevels, 4);
    // The 8 x 8 level takes four blocks of 8 bytes. The 4 x 4, 2 x 2 and 1 x 1 levels take one
    // block each, since even a single texel fills a whole block, which makes 56 bytes.
    EXPECT_EQ(image->m_Data.GetCount(), 4u * 8 + 8 + 8 + 8);
    for (uint32_t level = 0; level < 4; ++level) {
        uint32_t size = 0;
        const uint8_t* block = image->GetData(level, 0, &size);
        ASSERT_NE(block, nullptr);
        // A DXT1 block begins with a little-endian 5-6-5 colour that has red in the top five bits.
        // For level 3 that is 192 >> 3 = 24, shifted left by 11 to 49152.
        EXPECT_EQ(ZefLoadLe16(block), (64 * level >> 3) << 11) << level;
    }
    ASSERT_NE(action->GetLastImage(), nullptr);
    // The action's last image is an object of its own, separate from the node that was passed in.
    EXPECT_NE(action->GetLastImage(), image.Get());
}

TEST(CompressImages, ImagesOfAGraphAreConvertedWhereTheyAre)
{
    ZefPtr<XImage> image = MakeImage(kImageFormat_R8G8B8, 8, 8);
    ZefPtr<XOglTextureMap> map = MakeScene<XOglTextureMap>();
    map->SetTexture(image.Get());
    ZefPtr<XSimpleShader> shader = MakeScene<XSimpleShader>();
    shader->SetFirstTextureStage(map.Get());
    ZefPtr<XShape> shape = MakeScene<XShape>();
    shape->SetShader(shader.Get());
    ZefPtr<XGroup> group = MakeScene<XGroup>();
    EXPECT_EQ(group->AddChild(shape.Get()), S_OK);

    ZefPtr<XCompressImagesAction> action = MakeScene<XCompressImagesAction>();
    EXPECT_EQ(action->Apply(group.Get()), S_OK);
    // The map must still point to the same node, now with new contents, so that others holding the
    // image need no update.
    EXPECT_EQ(map->m_Texture, image.Get());
    EXPECT_EQ(image->m_Format, uint32_t(kImageFormat_DXT1));
}

TEST(PalettizeImages, RgbImageBecomesIndicesAndAPalette)
{
    Bytes texels;
    // Red alone makes the 256 colours distinct, as blue repeats for each pair of texels. That is
    // exactly as many as 8-bit indices can address, so no colour has to be approximated.
    for (int i = 0; i < 256; ++i)
        texels.insert(texels.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)});
    ZefPtr<XImage> image = MakeImage(kImageFormat_R8G8B8, 16, 16, texels);
    ZefPtr<XPalettizeImagesAction> action = MakeScene<XPalettizeImagesAction>();
    ASSERT_EQ(action->Apply(image.Get()), S_OK);
    ASSERT_EQ(image->m_Format, uint32_t(kImageFormat_P8));
    ASSERT_EQ(image->m_Data.GetCount(), 256u);
    ASSERT_NE(image->m_Palette, nullptr);
    EXPECT_EQ(image->m_Palette->m_IndexSize, 8);
    ASSERT_EQ(image->m_Palette->m_Data.GetCount(), 1024u);
    // 256 distinct colours, 256 entries: every texel finds its own colour (blue, green, red, alpha).
    for (int i = 0; i < 256; ++i) {
        // An entry is four bytes, which makes 1024 for the palette. The source texels are stored
        // red first and the entries blue first, so the checks below compare bytes 0 and 2
        // crosswise.
        const uint8_t* entry = image->m_Palette->m_Data.GetData() + image->m_Data[uint32_t(i)] * 4;
        ASSERT_EQ(entry[2], texels[size_t(i) * 3]) << i;
        ASSERT_EQ(entry[1], texels[size_t(i) * 3 + 1]) << i;
        ASSERT_EQ(entry[0], texels[size_t(i) * 3 + 2]) << i;
        ASSERT_EQ(entry[3], 255) << i;
    }
    EXPECT_EQ(image->GetAlphaClass(), 0u);
}

TEST(PalettizeImages, ModeFiveConvertsOnlyTheFirstLayer)
{
    for (const int32_t mode : {2, 5}) {
        // New images for each mode, because the action converts them in place and the second round
        // would otherwise start with paletted ones.
        ZefPtr<XImage> first = MakeImage(kImageFormat_R8G8B8, 4, 4), second = MakeImage(kImageFormat_R8G8B8, 4, 4);
        ZefPtr<XOglTextureMap> map1 = MakeScene<XOglTextureMap>(), map2 = MakeScene<XOglTextureMap>();
        map1->SetTexture(first.Get());
        map2->SetTexture(second.Get());
        ZefPtr<XMultiTexShader> shader = MakeScene<XMultiTexShader>();
        shader->SetLayer1(map1.Get());
        shader->SetLayer2(map2.Get());
        ZefPtr<XPalettizeImagesAction> action = MakeScene<XPalettizeImagesAction>();
        EXPECT_EQ(action->SetMode(mode), S_OK);
        EXPECT_EQ(action->Apply(shader.Get()), S_OK);
        EXPECT_EQ(first->m_Format, uint32_t(kImageFormat_P8)) << mode;
        // Mode 2 reaches both layers; mode 5 must leave the second one in its 24-bit format.
        EXPECT_EQ(second->m_Format, uint32_t(mode == 5 ? kImageFormat_R8G8B8 : kImageFormat_P8)) << mode;
    }
}

} // namespace

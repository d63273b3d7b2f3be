// Texture customisation: the format map built from what a renderer supports, the size rules,
// filter remapping and anisotropy, resizing a real image, and mip levels computed from level 0.
#include "tests/engine/scene/SceneTestEnvironment.h"

#include "engine/scene/actions/XCustomizeTexturesAction.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/data/textures/XImage.h"
#include "engine/scene/data/textures/XTextureEnums.h"
#include "engine/scene/data/textures/XTextureMap.h"
#include "engine/scene/graph/XShape.h"

namespace {
// Each call gives an action with its default settings, so the cases do not influence each other.
ZefPtr<XCustomizeTexturesAction> NewCustomize()
{
    return ZefPtr<XCustomizeTexturesAction>(
        static_cast<XCustomizeTexturesAction*>(XCustomizeTexturesAction::sClass.CreateInstance()));
}

// Makes an image whose bytes all hold one value. Averaging equal values gives that value again, so
// the tests can predict a texel after resizing or in a smaller level without knowing the filter.
ZefPtr<XImage> FlatImage(uint32_t format, uint16_t width, uint16_t height, uint8_t value)
{
    ZefPtr<XImage> image = MakeScene<XImage>();
    image->m_Format = format;
    image->m_Width = width;
    image->m_Height = height;
    // AllocateMipLevels takes no arguments, so format, width and height have to be set before it.
    EXPECT_EQ(image->AllocateMipLevels(), S_OK);
    uint32_t size = 0;
    uint8_t* texels = image->GetData(0, 0, &size);
    for (uint32_t i = 0; i < size; ++i)
        texels[i] = value;
    return image;
}
} // namespace

TEST(CustomizeTexturesActionTest, FormatMapFollowsThePreferenceTable)
{
    ZefPtr<XCustomizeTexturesAction> customize = NewCustomize();
    // This entry is set before the map is built, and the table below expects it to survive
    // BuildFormatMap.
    EXPECT_EQ(customize->SetFormatMap(kImageFormat_NgcI8, kImageFormat_A8), S_OK);
    const uint32_t supported[] = {kImageFormat_A8R8G8B8, kImageFormat_P8};
    ASSERT_EQ(customize->BuildFormatMap(supported, 2), S_OK);
    struct Case
    {
        uint32_t From, To;
    };
    // The two supported formats map to themselves, and both RGB formats go to A8R8G8B8. DXT3 finds
    // no substitute, which shows as kImageFormat_Count. A8 and DXT1 are expected to give formats
    // that are not in the supported list.
    for (const Case& c :
         {Case{kImageFormat_R8G8B8, kImageFormat_A8R8G8B8}, Case{kImageFormat_A1R5G5B5, kImageFormat_A8R8G8B8},
          Case{kImageFormat_P4, kImageFormat_P8}, Case{kImageFormat_A8, kImageFormat_P2P8},
          Case{kImageFormat_DXT3, kImageFormat_Count}, Case{kImageFormat_A8R8G8B8, kImageFormat_A8R8G8B8},
          Case{kImageFormat_P8, kImageFormat_P8}, Case{kImageFormat_DXT1, kImageFormat_NgcCMPR},
          Case{kImageFormat_NgcI8, kImageFormat_A8}, Case{kImageFormat_Linear, kImageFormat_Linear}}) {
        SCOPED_TRACE(c.From);
        EXPECT_EQ(customize->GetFormatMap(c.From), c.To);
    }
    // kImageFormat_Count can be a result but not a source: it lies outside the map and is refused.
    EXPECT_EQ(customize->SetFormatMap(kImageFormat_Count, 0), E_INVALIDARG);
}

TEST(CustomizeTexturesActionTest, SizeRulesForA300By100Image)
{
    struct Case
    {
        const char* Name;
        uint32_t Flags, Mode, Width, Height;
    };
    // Mode 2 takes the nearer power of two: 300 is 44 from 256 and 212 from 512, and 100 is 28
    // from 128 and 36 from 64. Mode 1 rounds down, to 256 and 64. Mode 3 rounds up, where 300
    // alone would give 512, so the expected 256 shows a limit at work. Flags 3 instead of 2 makes
    // both sides equal to the larger one.
    for (const Case& c : {Case{"defaults", 2, 2, 256, 128}, Case{"square", 3, 2, 256, 256},
                          Case{"round down", 2, 1, 256, 64}, Case{"round up, limited", 2, 3, 256, 128}}) {
        SCOPED_TRACE(c.Name);
        ZefPtr<XCustomizeTexturesAction> customize = NewCustomize();
        EXPECT_EQ(customize->SetResizeFlags(c.Flags), S_OK);
        EXPECT_EQ(customize->SetPowerOfTwoMode(c.Mode), S_OK);
        // ComputeSize changes both values in place, so they start afresh for each case.
        uint32_t width = 300, height = 100;
        customize->ComputeSize(&width, &height);
        EXPECT_EQ(width, c.Width);
        EXPECT_EQ(height, c.Height);
    }
}

TEST(CustomizeTexturesActionTest, DescriptorSettingsRemapFiltersResizeAndComputeMipMaps)
{
    ZefPtr<XImage> image = FlatImage(kImageFormat_R8G8B8, 300, 100, 90);
    ZefPtr<XTextureMap> map = MakeScene<XTextureMap>();
    map->SetTexture(image.Get());
    // Each setting starts at a value other than the one expected after Apply, so a remap that did
    // nothing would be noticed.
    map->m_MagFilter = kFilterModeNearest;
    map->m_MinFilter = kFilterModeNone;
    map->m_MipFilter = kFilterModeLinear;
    map->m_MaxAnisotropy = 8.0f;
    ZefPtr<XSimpleShader> shader = MakeScene<XSimpleShader>();
    // The action has to follow the chain from shape to shader to texture map to image, since Apply
    // gets the shape alone.
    shader->SetFirstTextureStage(map.Get());
    ZefPtr<XShape> shape = MakeScene<XShape>();
    shape->SetShader(shader.Get());

    // What the bitmap and mesh descriptors set.
    ZefPtr<XCustomizeTexturesAction> customize = NewCustomize();
    EXPECT_EQ(customize->SetCalculateMipMaps(true), S_OK);
    EXPECT_EQ(customize->SetCreateMipMapAction(1), S_OK);
    EXPECT_EQ(customize->SetResizeFlags(3), S_OK);
    EXPECT_EQ(customize->SetRemapFilters(true), S_OK);
    // Linear has no entry here because it is already the target for these two filters.
    for (uint32_t mode : {kFilterModeNone, kFilterModeNearest}) {
        EXPECT_EQ(customize->SetMagFilterRemap(mode, kFilterModeLinear), S_OK);
        EXPECT_EQ(customize->SetMinFilterRemap(mode, kFilterModeLinear), S_OK);
    }
    // The mip filter goes the other way: every mode listed, linear included, ends as nearest.
    for (uint32_t mode : {kFilterModeNone, kFilterModeNearest, kFilterModeLinear}) {
        EXPECT_EQ(customize->SetMipFilterRemap(mode, kFilterModeNearest), S_OK);
    }
    EXPECT_EQ(customize->SetOverrideAnisotropy(true), S_OK);
    EXPECT_EQ(customize->SetMaxAnisotropy(1.0f), S_OK);

    ASSERT_EQ(customize->Apply(shape.Get()), S_OK);
    ASSERT_NE(customize->GetMipMapAction(), nullptr);
    EXPECT_EQ(map->m_MagFilter, kFilterModeLinear);
    EXPECT_EQ(map->m_MinFilter, kFilterModeLinear);
    EXPECT_EQ(map->m_MipFilter, kFilterModeNearest);
    EXPECT_EQ(map->m_MaxAnisotropy, 1.0f);
    EXPECT_EQ(image->m_Width, 256);
    // The size rules give 256 by 128 for a 300 by 100 image, and the square bit in flags 3 raises
    // the height to 256.
    EXPECT_EQ(image->m_Height, 256);
    // Halving 256 down to 1 gives nine levels, so the smallest has index 8.
    EXPECT_EQ(image->m_MipLevels, 9);
    uint32_t size = 0;
    const uint8_t* smallest = image->GetData(8, 0, &size);
    ASSERT_NE(smallest, nullptr);
    EXPECT_EQ(smallest[0], 90);
}

TEST(CustomizeTexturesActionTest, WithoutAMipMapActionMapsAreCustomisedAlone)
{
    ZefPtr<XImage> image = FlatImage(kImageFormat_R8G8B8, 4, 4, 7);
    ZefPtr<XTextureMap> map = MakeScene<XTextureMap>();
    map->SetTexture(image.Get());
    ZefPtr<XCustomizeTexturesAction> customize = NewCustomize();
    // Asking for mip levels has no effect without the action that computes them: a 4 by 4 image
    // could have three levels but keeps its single one.
    EXPECT_EQ(customize->SetCreateMipMapAction(0), S_OK);
    EXPECT_EQ(customize->SetCalculateMipMaps(true), S_OK);
    ASSERT_EQ(customize->Apply(map.Get()), S_OK);
    EXPECT_EQ(customize->GetMipMapAction(), nullptr);
    EXPECT_EQ(image->m_MipLevels, 1);
}

TEST(CalculateMipMapsActionTest, LevelCountsAndForce)
{
    // The larger side decides: 256 needs nine levels, while 64 alone would need seven.
    EXPECT_EQ(XCalculateMipMapsAction::LevelCount(256, 64), 9u);
    EXPECT_EQ(XCalculateMipMapsAction::LevelCount(1, 1), 1u);
    ZefPtr<XCalculateMipMapsAction> mips(
        static_cast<XCalculateMipMapsAction*>(XCalculateMipMapsAction::sClass.CreateInstance()));

    // A 1 by 1 image is complete with one level, so there is nothing to add.
    ZefPtr<XImage> dot = FlatImage(kImageFormat_A8, 1, 1, 5);
    ASSERT_EQ(mips->Apply(dot.Get()), S_OK);
    EXPECT_EQ(dot->m_MipLevels, 1);

    ZefPtr<XImage> image = FlatImage(kImageFormat_A8, 4, 2, 200);
    ASSERT_EQ(mips->Apply(image.Get()), S_OK);
    // The levels are 4 by 2, 2 by 1 and 1 by 1; the shorter side stays at 1 once it gets there.
    ASSERT_EQ(image->m_MipLevels, 3);
    uint32_t size = 0;
    uint8_t* last = image->GetData(2, 0, &size);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last[0], 200);
    // A complete image is left alone unless forced.
    last[0] = 1;
    ASSERT_EQ(mips->Apply(image.Get()), S_OK);
    // The changed texel serves as a marker: a recomputed level would hold 200 again.
    EXPECT_EQ(image->GetData(2, 0, &size)[0], 1);
    EXPECT_EQ(mips->SetForce(true), S_OK);
    ASSERT_EQ(mips->Apply(image.Get()), S_OK);
    // The data pointer is fetched again after each run, because a run may allocate the levels
    // anew.
    EXPECT_EQ(image->GetData(2, 0, &size)[0], 200);
    // Level 0 is the source of the others and must come through a forced run unchanged.
    EXPECT_EQ(image->GetData(0, 0, &size)[0], 200);
}

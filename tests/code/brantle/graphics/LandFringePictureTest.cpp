// The land fringe drawn on Mesa's llvmpipe: a fringe quad whose texture is clear on its left half
// and opaque green on its right is drawn with the land mesh builder's fringe shader, then a red
// wall behind it. The clear texels must leave neither colour nor depth behind, so the wall shows
// through them; the same shader without its alpha test leaves a black halo there, which shows the
// picture can tell.
#include "tests/engine/render/RenderTestSupport.h"

#include "code/brantle/graphics/LandSceneMeshBuilder.h"
#include "engine/scene/data/attributes/XAlphaTest.h"
#include "engine/scene/data/textures/XOglTextureMap.h"

#include <algorithm>

namespace {

using LandFringePicture = RenderFrameTest;

TEST_F(LandFringePicture, AFringesClearTexelsShowTheLandBehind)
{
    // Two texels, clear on the left and opaque green on the right, sampled without blur.
    ZefPtr<XImage> image = Make<XImage>();
    image->m_Width = 2;
    image->m_Height = 1;
    image->m_Format = kImageFormat_A8R8G8B8;
    image->m_MipLevels = 1;
    ASSERT_EQ(image->AllocateMipLevels(), S_OK);
    uint32_t size = 0;
    uint8_t* texels = image->GetData(0, XImage::kImageDataResize, &size);
    ASSERT_GE(size, 8u);
    const uint8_t texelBytes[8] = {255, 255, 255, 0, 0, 255, 0, 255};
    std::copy(texelBytes, texelBytes + 8, texels);
    ZefPtr<XOglTextureMap> texture = Make<XOglTextureMap>();
    texture->SetTexture(image.Get());
    texture->m_Enable = true;
    texture->m_MagFilter = kFilterModeNearest;
    texture->m_MinFilter = kFilterModeNearest;
    texture->m_AddressModeS = kAddressModeClamp;
    texture->m_AddressModeT = kAddressModeClamp;

    LandSceneMeshBuilder builder;
    builder.AddMaterial(texture.Get(), texture.Get(), texture.Get(), texture.Get(), texture.Get());
    XSimpleShader* fringeShader = builder.GetFringeShader(0);
    ASSERT_NE(fringeShader, nullptr);
    // The same shader less its alpha test: what the fringe drew before.
    ZefPtr<XSimpleShader> untested = Make<XSimpleShader>();
    ASSERT_EQ(untested->m_TextureStages.Append(texture.Get()), S_OK);
    uint32_t alphaTests = 0;
    for (uint32_t i = 0; i < fringeShader->m_Attributes.GetCount(); ++i) {
        XAttribute* attribute = fringeShader->m_Attributes[i];
        if (attribute->GetClass()->IsDerivedFrom(&XAlphaTest::sClass))
            ++alphaTests;
        else
            ASSERT_EQ(untested->m_Attributes.Append(attribute), S_OK);
    }
    ASSERT_EQ(alphaTests, 1u);

    struct Case
    {
        const char* Name;
        XSimpleShader* Shader;
        std::vector<std::string> Reference;
    };
    const Case cases[] = {
        {"fringe_wall_only", nullptr, {"background 0 0 0", "rect 255 0 0 255 0 0 64 48"}},
        {"fringe_tested",
         fringeShader,
         {"background 0 0 0", "rect 255 0 0 255 0 0 32 48", "rect 0 255 0 255 32 0 64 48"}},
        {"fringe_untested", untested.Get(), {"background 0 0 0", "rect 0 255 0 255 32 0 64 48"}},
    };
    for (const Case& c : cases) {
        m_Bins.Bins.clear();
        ZefPtr<XCamera> camera = PixelCamera(kWidth, kHeight);
        SetLayers({camera.Get()});
        // The fringe's bin is drawn before the wall's, whatever the fringe's blend.
        XBinSelector* bin = m_Bins.AddBin();
        ZefPtr<XBinSelector> first = Make<XBinSelector>();
        first->m_OpaqueBin = 0;
        first->m_TransparentBin = 0;
        ZefPtr<XBinSelector> second = Make<XBinSelector>();
        second->m_OpaqueBin = 1;
        second->m_TransparentBin = 1;
        ZefPtr<XTriangleSet> fringe = Rectangle(0, 0, float(kWidth), float(kHeight), -5);
        Colour(fringe.Get(), 1, 1, 1);
        ZefPtr<XTriangleSet> wall = Rectangle(0, 0, float(kWidth), float(kHeight), -20);
        Colour(wall.Get(), 1, 0, 0);
        // The wall has a shader of its own: a shape without one draws with whatever state the
        // shape before it left, here the fringe's texture and alpha test.
        ZefPtr<XSimpleShader> plain = Make<XSimpleShader>();
        if (c.Shader != nullptr)
            EXPECT_EQ(first->AddChild(ShapeOf(fringe.Get(), c.Shader).Get()), S_OK);
        EXPECT_EQ(second->AddChild(ShapeOf(wall.Get(), plain.Get()).Get()), S_OK);
        EXPECT_EQ(bin->AddChild(first.Get()), S_OK);
        EXPECT_EQ(bin->AddChild(second.Get()), S_OK);
        ExpectFrame(c.Name, c.Reference);
    }
}

} // namespace

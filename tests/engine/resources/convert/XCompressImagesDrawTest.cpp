// Compressed images as Mesa draws them: a DXT1 and a DXT3 texture on a quad, texel for texel, read
// back and compared with the decoding of the blocks and with the source within the 5:6:5 error;
// and a model converted by zefconvert, drawn from its mesh file.
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/engine/resources/image/DxtTestDecoder.h"
#include "tests/support/ImageTestSupport.h"

#include "engine/resources/convert/XCompressImagesAction.h"
#include "engine/resources/convert/XRtgLoader.h"
#include "engine/runtime/files/ZefObjectFile.h"
#include "engine/scene/data/refs/XGraphSet.h"
#include "engine/scene/data/textures/XOglTextureMap.h"
#include "engine/scene/data/textures/XTextureEnums.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>

namespace {

constexpr uint16_t kSide = 8;
constexpr int kTexelPixels = 4; // the quad shows every texel as 4 x 4 pixels
constexpr int kQuadX = 8, kQuadY = 8;

class CompressedDraw : public RenderFrameTest
{
protected:
    // The frame's RGB bytes, bottom row first, after drawing the image on the quad.
    std::vector<uint8_t> Draw(XImage* image)
    {
        ZefPtr<XCamera> camera = PixelCamera(kWidth, kHeight);
        SetLayers({camera.Get()});
        ZefPtr<XOglTextureMap> map = Make<XOglTextureMap>();
        map->SetTexture(image);
        map->m_Enable = true;
        map->m_MagFilter = kFilterModeNearest;
        map->m_MinFilter = kFilterModeNearest;
        map->m_Blend = kOglBlendReplace;
        ZefPtr<XSimpleShader> shader = Make<XSimpleShader>();
        EXPECT_EQ(shader->m_TextureStages.Append(map.Get()), S_OK);
        ZefPtr<XTriangleSet> quad =
            Rectangle(kQuadX, kQuadY, kQuadX + kSide * kTexelPixels, kQuadY + kSide * kTexelPixels, -5);
        EXPECT_EQ(m_Bins.AddBin()->AddChild(ShapeOf(quad.Get(), shader.Get()).Get()), S_OK);
        EXPECT_EQ(m_Render->DrawFrame(16), S_OK);
        ZefPtr<XImage> frame = Make<XImage>();
        EXPECT_EQ(m_Render->GetOglWindow()->ReadPixels(0, 0, int(kWidth), int(kHeight), frame.Get()), S_OK);
        return std::vector<uint8_t>(frame->m_Data.GetData(), frame->m_Data.GetData() + frame->m_Data.GetCount());
    }

    // The drawn colour of texel (x, y) (row 0 at the bottom).
    static Rgba Drawn(const std::vector<uint8_t>& frame, int x, int y)
    {
        const int px = kQuadX + x * kTexelPixels + kTexelPixels / 2, py = kQuadY + y * kTexelPixels + kTexelPixels / 2;
        const uint8_t* p = &frame[(size_t(py) * kWidth + size_t(px)) * 3];
        return {p[0], p[1], p[2], 255};
    }

    void ExpectDrawnLikeDecoded(uint32_t format, const std::vector<uint8_t>& source, uint32_t sourceBytes,
                                int sourceBound)
    {
        ZefPtr<XImage> image = Make<XImage>();
        image->m_Width = image->m_Height = kSide;
        image->m_Format = sourceBytes == 3 ? kImageFormat_R8G8B8 : kImageFormat_A8R8G8B8;
        ASSERT_EQ(image->AllocateMipLevels(), S_OK);
        std::copy(source.begin(), source.end(), image->m_Data.Edit(image->m_Data.GetCount()));
        ZefPtr<XCompressImagesAction> action = Make<XCompressImagesAction>();
        ASSERT_EQ(action->Apply(image.Get()), S_OK);
        ASSERT_EQ(image->m_Format, format);
        const std::vector<Rgba> decoded = DecodeDxt(image->m_Data.GetData(), format == kImageFormat_DXT3, kSide, kSide);
        const std::vector<uint8_t> frame = Draw(image.Get());
        ASSERT_EQ(frame.size(), size_t(kWidth) * kHeight * 3);
        int worstToSource = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const Rgba drawn = Drawn(frame, x, y);
                const Rgba& expected = decoded[size_t(y) * kSide + size_t(x)];
                EXPECT_NEAR(drawn.R, expected.R, 2) << x << "," << y;
                EXPECT_NEAR(drawn.G, expected.G, 2) << x << "," << y;
                EXPECT_NEAR(drawn.B, expected.B, 2) << x << "," << y;
                const uint8_t* s = &source[(size_t(y) * kSide + size_t(x)) * sourceBytes];
                worstToSource = std::max(
                    {worstToSource, std::abs(drawn.R - s[0]), std::abs(drawn.G - s[1]), std::abs(drawn.B - s[2])});
            }
        EXPECT_LE(worstToSource, sourceBound);
    }
};

// Every 4x4 block holds two colours, so the blocks keep them up to the 5:6:5 grid.
std::vector<uint8_t> TwoColourBlocks(uint32_t bytes)
{
    std::vector<uint8_t> texels;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const bool first = (x + y) % 2 == 0;
            const int block = (y / 4) * 2 + x / 4;
            texels.insert(texels.end(), {uint8_t(first ? 40 + 60 * block : 250), uint8_t(first ? 200 : 30 * block),
                                         uint8_t(first ? 17 : 120)});
            if (bytes == 4)
                texels.push_back(uint8_t(first ? 255 : 136));
        }
    return texels;
}

// Blocks of many colours along a line, which the blocks' in-between colours reproduce.
std::vector<uint8_t> Gradient(uint32_t bytes)
{
    std::vector<uint8_t> texels;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const int t = x * 8 + y * 3;
            texels.insert(texels.end(), {uint8_t(30 + 2 * t), uint8_t(200 - t), uint8_t(60 + t)});
            if (bytes == 4)
                texels.push_back(uint8_t(x * 30));
        }
    return texels;
}

// Two colours a block: the only loss is the 5:6:5 grid (8 steps of red and blue).
TEST_F(CompressedDraw, Dxt1TwoColourBlocksDrawAsTheSource)
{
    ExpectDrawnLikeDecoded(kImageFormat_DXT1, TwoColourBlocks(3), 3, 8);
}

TEST_F(CompressedDraw, Dxt3TwoColourBlocksDrawAsTheSource)
{
    ExpectDrawnLikeDecoded(kImageFormat_DXT3, TwoColourBlocks(4), 4, 8);
}

TEST_F(CompressedDraw, Dxt1GradientDrawsAsItsBlocksSay)
{
    ExpectDrawnLikeDecoded(kImageFormat_DXT1, Gradient(3), 3, 24);
}

// GL reads every DXT3 colour block in four-colour mode, the only mode the encoder writes for it.
TEST_F(CompressedDraw, Dxt3GradientDrawsInFourColourMode)
{
    ExpectDrawnLikeDecoded(kImageFormat_DXT3, Gradient(4), 4, 24);
}

} // namespace

namespace {

// A textured square model and its texture, converted by zefconvert and drawn from the mesh file.
TEST_F(CompressedDraw, ConvertedModelFileDraws)
{
    imagetest::TempFolder folder;
    const std::string model = "OUTPUT_VERT_NORMS off\n"
                              "MATERIAL_LIST 1\nMATERIAL 0\nNAME Square\nTEXTURE_FILENAME maps\\square.tga\n"
                              "END_MATERIAL_LIST\n"
                              "HIERARCHY_LIST H 1\n0 x square\ntran: 0 0 0\nrot: 0 0 0\nscal: 1 1 1\nrPiv: 0 0 0\n"
                              "END_HIERARCHY_LIST\n"
                              "OBJECT_START square v4 t4 p1\nUSES_MATERIAL 0\n"
                              "VERTEX\n0 8 8 -5\n1 40 8 -5\n2 40 40 -5\n3 8 40 -5\n"
                              "TEXCOORD\n0 0 0\n1 1 0\n2 1 1\n3 0 1\n"
                              "POLYGON\n0 v 0 1 2 3 t 0 1 2 3\nOBJECT_END\n";
    imagetest::WriteFile(folder.Path() / "square.rtg", imagetest::Bytes(model.begin(), model.end()));
    // An 8 x 8 TGA: the left half red, the right half blue (stored blue, green, red).
    imagetest::Bytes tga(18, 0);
    tga[2] = 2;
    tga[12] = 8;
    tga[14] = 8;
    tga[16] = 24;
    for (int i = 0; i < 64; ++i)
        tga.insert(tga.end(),
                   i % 8 < 4 ? std::initializer_list<uint8_t>{0, 0, 248} : std::initializer_list<uint8_t>{248, 0, 0});
    imagetest::WriteFile(folder.Path() / "square.tga", tga);
    const std::string out = (folder.Path() / "square.zef").string();
    const std::string command = std::string(ZEFCONVERT_PATH) + " model " + (folder.Path() / "square.rtg").string() +
                                " " + out + " --textures " + folder.Path().string() + " --compress >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);

    ZefObjectBase* root = nullptr;
    ASSERT_EQ(ZefLoadObject(out.c_str(), &root), S_OK);
    ZefPtr<XGraphSet> graphSet(static_cast<XGraphSet*>(root));
    root->Release();
    ZefObjectBase* geometry = nullptr;
    ASSERT_EQ(graphSet->FindByTypeAndName(kGeometryGraphType, "geometry", &geometry), S_OK);
    ZefPtr<XNode> node(static_cast<XNode*>(geometry));
    geometry->Release();

    ZefPtr<XCamera> camera = PixelCamera(kWidth, kHeight);
    SetLayers({camera.Get()});
    EXPECT_EQ(m_Bins.AddBin()->AddChild(node.Get()), S_OK);
    ASSERT_EQ(m_Render->DrawFrame(16), S_OK);
    ZefPtr<XImage> frame = Make<XImage>();
    ASSERT_EQ(m_Render->GetOglWindow()->ReadPixels(0, 0, int(kWidth), int(kHeight), frame.Get()), S_OK);
    const uint8_t* pixels = frame->m_Data.GetData();
    auto at = [&](int x, int y) { return pixels + (size_t(y) * kWidth + size_t(x)) * 3; };
    // Texture modulates the white vertex colour: red on the left, blue on the right, black outside.
    EXPECT_GE(at(12, 24)[0], 240);
    EXPECT_LE(at(12, 24)[2], 8);
    EXPECT_GE(at(36, 24)[2], 240);
    EXPECT_LE(at(36, 24)[0], 8);
    EXPECT_EQ(at(50, 24)[0] + at(50, 24)[1] + at(50, 24)[2], 0);
}

} // namespace

// Compressed images as Mesa draws them: a DXT1 and a DXT3 texture on a quad, texel for texel, read
// back and compared with the decoding of the blocks and with the source within the 5:6:5 error.
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/engine/resources/image/DxtTestDecoder.h"

#include "engine/resources/convert/XCompressImagesAction.h"
#include "engine/scene/data/textures/XOglTextureMap.h"
#include "engine/scene/data/textures/XTextureEnums.h"

#include <cmath>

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
        shader->m_TextureStages.Append(map.Get());
        ZefPtr<XTriangleSet> quad =
            Rectangle(kQuadX, kQuadY, kQuadX + kSide * kTexelPixels, kQuadY + kSide * kTexelPixels, -5);
        m_Bins.AddBin()->AddChild(ShapeOf(quad.Get(), shader.Get()).Get());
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

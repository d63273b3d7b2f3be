// Paletted TGA files made by ImageMagick, loaded by the TGA loader and drawn on llvmpipe: the
// drawn texels have the file's colours, for 4-bit (16 colours or fewer, odd width) and 8-bit
// texels alike. The references are drawn by Pillow from its own decoding of the files.
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/engine/resources/image/TgaTestSupport.h"

#include "engine/scene/data/textures/XOglTextureMap.h"
#include "engine/scene/data/textures/XTextureEnums.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Rgb
{
    uint8_t R, G, B;
};

std::string Hex(const Rgb& c)
{
    char text[8];
    std::snprintf(text, sizeof(text), "#%02x%02x%02x", c.R, c.G, c.B);
    return text;
}

class PalettedTgaDraw : public RenderFrameTest
{
protected:
    // A picture of rows (top row first) written by ImageMagick as a colour-mapped TGA, read
    // back through the loader; *seen gets the file's picture as Pillow decodes it, top row first.
    ZefPtr<XImage> Load(const std::vector<std::vector<Rgb>>& rows, std::vector<std::vector<Rgb>>* seen)
    {
        std::string command = std::string(imagetest::kConvert);
        for (const std::vector<Rgb>& row : rows) {
            command += " \\(";
            for (const Rgb& c : row)
                command += " -size 1x1 xc:" + Hex(c);
            command += " +append \\)";
        }
        const std::string file = (m_Folder.Path() / "picture.tga").string();
        command += " -append -alpha off -type Palette '" + file + "' 2>&1";
        std::string output;
        EXPECT_TRUE(imagetest::RunCommand(command, &output)) << output;
        const std::string decode =
            std::string(imagetest::kPython) +
            " -c 'import sys; from PIL import Image; im = Image.open(sys.argv[1]).convert(\"RGB\")\n"
            "for y in range(im.size[1]): print(*[c for x in range(im.size[0]) for c in "
            "im.getpixel((x, y))])' '" +
            file + "'";
        EXPECT_TRUE(imagetest::RunCommand(decode, &output)) << output;
        std::istringstream lines(output);
        seen->clear();
        for (std::string line; std::getline(lines, line);) {
            std::istringstream values(line);
            std::vector<Rgb> row;
            for (unsigned r, g, b; values >> r >> g >> b;)
                row.push_back({uint8_t(r), uint8_t(g), uint8_t(b)});
            seen->push_back(row);
        }
        ZefPtr<XImage> image = Make<XImage>();
        EXPECT_EQ(tgatest::LoadTga(imagetest::ReadFile(file), image.Get()), S_OK);
        return image;
    }

    // Draws the image over texel-sized squares of `side` pixels from (x0, 8) and compares the
    // frame with the rows' colours.
    void ExpectDrawn(const std::string& name, XImage* image, const std::vector<std::vector<Rgb>>& rows, int side)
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
        const int width = int(rows[0].size()) * side;
        const int height = int(rows.size()) * side;
        constexpr int kX = 4, kTop = 8;
        // World y runs up: the quad's top edge is window row kTop.
        ZefPtr<XShape> quad = ShapeOf(
            Rectangle(float(kX), float(int(kHeight) - kTop - height), float(kX + width), float(int(kHeight) - kTop), -5)
                .Get(),
            shader.Get());
        EXPECT_EQ(m_Bins.AddBin()->AddChild(quad.Get()), S_OK);
        std::vector<std::string> reference = {"background 0 0 0"};
        for (size_t y = 0; y < rows.size(); ++y)
            for (size_t x = 0; x < rows[y].size(); ++x) {
                const Rgb& c = rows[y][x];
                const int left = kX + int(x) * side, top = kTop + int(y) * side;
                reference.push_back("rect " + std::to_string(c.R) + " " + std::to_string(c.G) + " " +
                                    std::to_string(c.B) + " 255 " + std::to_string(left) + " " + std::to_string(top) +
                                    " " + std::to_string(left + side) + " " + std::to_string(top + side));
            }
        ExpectFrame(name, reference);
    }

    imagetest::TempFolder m_Folder;
};

TEST_F(PalettedTgaDraw, FourBitTexelsOfAnOddWidthShowTheirColours)
{
    ZEF_REQUIRE(imagetest::HasImageMagick(), "ImageMagick is not installed");
    const std::vector<std::vector<Rgb>> rows = {{{220, 30, 40}, {30, 200, 60}, {20, 40, 230}},
                                                {{240, 220, 30}, {30, 210, 220}, {200, 40, 210}}};
    std::vector<std::vector<Rgb>> seen;
    ZefPtr<XImage> image = Load(rows, &seen);
    ASSERT_EQ(image->m_Format, kImageFormat_P4);
    ASSERT_EQ(seen.size(), 2u);
    ExpectDrawn("p4", image.Get(), seen, 12);
}

TEST_F(PalettedTgaDraw, EightBitTexelsShowTheirColours)
{
    ZEF_REQUIRE(imagetest::HasImageMagick(), "ImageMagick is not installed");
    std::vector<Rgb> row;
    for (int i = 0; i < 18; ++i)
        row.push_back({uint8_t(i * 14), uint8_t(250 - i * 13), uint8_t((i * 91) % 256)});
    const std::vector<std::vector<Rgb>> rows = {row, std::vector<Rgb>(row.rbegin(), row.rend())};
    std::vector<std::vector<Rgb>> seen;
    ZefPtr<XImage> image = Load(rows, &seen);
    ASSERT_EQ(image->m_Format, kImageFormat_P8);
    ASSERT_EQ(seen.size(), 2u);
    ExpectDrawn("p8", image.Get(), seen, 3);
}

} // namespace

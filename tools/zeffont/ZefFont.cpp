// zeffont: makes the engine's font files from a TrueType font.
//
//   zeffont game  <font.ttf> <out.zef> [--pixels N] [--page N]
//       The game font: an object file whose root graph set holds a multi-page font. Each page
//       is an N x N picture (default 256, the largest a text resource's texture settings keep
//       unscaled) of white glyphs whose alpha is their coverage, with
//       the Unicode, corner and size of every glyph; AsciiMap gives the glyph of each 8-bit
//       code and CharacterMap that of every character the font draws (entry 0: the box drawn
//       for characters the font lacks). Characters: ASCII, Latin-1, Latin Extended-A and the
//       common punctuation and currency signs, at N pixels to the em (default 24).
//   zeffont debug <font.ttf> <out.tga>
//       The debug text's font: a 256 x 256 TGA of 16 x 16-pixel cells, the glyph of byte k in
//       cell k counted row by row from the top left (ASCII and Latin-1).
//
// Exit status: 0 done, 1 bad command line, 2 the engine did not start, 3 the font could not be
// read or drawn, 4 the file could not be written.
#include "tools/zeffont/ZefFontRaster.h"

#include "engine/resources/descriptors/XTextDescriptor.h"
#include "engine/runtime/ZefStartup.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/files/ZefObjectFile.h"
#include "engine/runtime/io/ZefAtomicSave.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/actions/XActionClass.h"
#include "engine/scene/data/refs/XGraphSet.h"
#include "engine/scene/data/shaders/XMultiTexFont.h"
#include "engine/scene/data/shaders/XMultiTexFontPage.h"
#include "engine/scene/data/textures/XImage.h"
#include "engine/scene/data/textures/XOglTextureMap.h"
#include "engine/scene/data/textures/XTextureEnums.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kCellPadding = 2; // clear texels around each glyph, so filtering never bleeds
constexpr uint32_t kSlotsPerPage = 256;
constexpr uint16_t kMissingGlyph = 0x0000; // page 0, slot 0

struct Options
{
    std::string Kind, Font, Output;
    uint32_t Pixels = 24;
    uint32_t PageSide = 256;
};

void Usage()
{
    std::fprintf(stderr, "usage: zeffont game <font.ttf> <out.zef> [--pixels N] [--page N]\n"
                         "       zeffont debug <font.ttf> <out.tga>\n");
}

bool ParseNumber(const char* text, uint32_t low, uint32_t high, uint32_t* out)
{
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (end == text || *end != '\0' || value < low || value > high)
        return false;
    *out = uint32_t(value);
    return true;
}

bool ParseArguments(int argc, char** argv, Options* options)
{
    if (argc < 4)
        return false;
    options->Kind = argv[1];
    options->Font = argv[2];
    options->Output = argv[3];
    if (options->Kind != "game" && options->Kind != "debug")
        return false;
    for (int i = 4; i < argc; ++i) {
        const std::string flag = argv[i];
        if (i + 1 >= argc || options->Kind != "game")
            return false;
        if (flag == "--pixels" && ParseNumber(argv[++i], 6, 128, &options->Pixels))
            continue;
        if (flag == "--page" && (ParseNumber(argv[++i], 64, 4096, &options->PageSide)))
            continue;
        return false;
    }
    return true;
}

// The characters of the game font, in code order.
std::vector<char32_t> GameCharacters()
{
    std::vector<char32_t> codes;
    for (char32_t c = 0x20; c <= 0x7E; ++c)
        codes.push_back(c);
    for (char32_t c = 0xA0; c <= 0x17F; ++c)
        codes.push_back(c);
    for (char32_t c : {0x0192, 0x02C6, 0x02DC, 0x2013, 0x2014, 0x2018, 0x2019, 0x201A, 0x201C, 0x201D, 0x201E,
                       0x2020, 0x2021, 0x2022, 0x2026, 0x2030, 0x2039, 0x203A, 0x20AC, 0x2122, 0xFFFD})
        codes.push_back(c);
    return codes;
}

// A page being filled: its picture (rows from the top while filling) and glyph tables.
struct PageBuilder
{
    uint32_t Side;
    std::vector<uint8_t> Alpha; // Side x Side, rows from the top
    std::vector<uint16_t> Codes;
    std::vector<ZefVec2f> Coords, Sizes;
    uint32_t X = 0, Y = 0;

    explicit PageBuilder(uint32_t side) : Side(side), Alpha(size_t(side) * side, 0) {}

    // Places the cell; false when the page has no room left for it.
    bool Place(const ZefGlyphCell& cell, uint16_t code)
    {
        if (Codes.size() >= kSlotsPerPage)
            return false;
        const uint32_t w = cell.Width + kCellPadding, h = cell.Height + kCellPadding;
        if (X + w > Side) {
            X = 0;
            Y += h;
        }
        if (Y + h > Side || w > Side)
            return false;
        const uint32_t left = X + kCellPadding / 2, top = Y + kCellPadding / 2;
        for (uint32_t y = 0; y < cell.Height; ++y)
            std::memcpy(&Alpha[size_t(top + y) * Side + left], &cell.Coverage[size_t(y) * cell.Width], cell.Width);
        const float side = float(Side);
        Codes.push_back(code);
        Coords.push_back({float(left) / side, float(top) / side});
        Sizes.push_back({float(cell.Width) / side, float(cell.Height) / side});
        X += w;
        return true;
    }

    // The finished page: white texels whose alpha is the coverage, bottom row first as the
    // renderer's pictures are; glyph corners count from the top.
    ZefPtr<XMultiTexFontPage> Finish() const
    {
        ZefPtr<XImage> image(ZefNewSceneObject<XImage>());
        ZefPtr<XOglTextureMap> map(ZefNewSceneObject<XOglTextureMap>());
        ZefPtr<XMultiTexFontPage> page(ZefNewSceneObject<XMultiTexFontPage>());
        if (!image || !map || !page)
            return {};
        image->m_Width = image->m_Height = uint16_t(Side);
        image->m_Format = kImageFormat_A8R8G8B8;
        if (ZefFailed(image->AllocateMipLevels()))
            return {};
        uint32_t size = 0;
        uint8_t* texels = image->GetData(0, XImage::kImageDataResize, &size);
        if (texels == nullptr || size < Alpha.size() * 4)
            return {};
        for (uint32_t y = 0; y < Side; ++y)
            for (uint32_t x = 0; x < Side; ++x) {
                uint8_t* t = texels + (size_t(Side - 1 - y) * Side + x) * 4;
                t[0] = t[1] = t[2] = 255;
                t[3] = Alpha[size_t(y) * Side + x];
            }
        // Classifying a whole image cannot fail.
        (void)image->ClassifyAlpha();
        map->SetTexture(image.Get());
        map->m_Enable = true;
        map->m_MagFilter = kFilterModeLinear;
        map->m_MinFilter = kFilterModeLinear;
        map->m_AddressModeS = kAddressModeClamp;
        map->m_AddressModeT = kAddressModeClamp;
        page->SetTexture(map.Get());
        const uint32_t n = uint32_t(Codes.size());
        std::copy(Codes.begin(), Codes.end(), page->m_CharacterMap.Edit(n));
        std::copy(Coords.begin(), Coords.end(), page->m_CharCoords.Edit(n));
        std::copy(Sizes.begin(), Sizes.end(), page->m_CharSizes.Edit(n));
        return page;
    }
};

int BuildGameFont(const Options& options)
{
    ZefFontRaster raster;
    std::string error;
    if (!raster.Open(options.Font, options.Pixels, options.Pixels, &error)) {
        std::fprintf(stderr, "zeffont: %s\n", error.c_str());
        return 3;
    }
    if (raster.LineHeight() + kCellPadding > options.PageSide) {
        std::fprintf(stderr, "zeffont: a line of %u pixels does not fit a page of %u\n", raster.LineHeight(),
                     options.PageSide);
        return 3;
    }
    std::vector<PageBuilder> pages(1, PageBuilder(options.PageSide));
    std::vector<std::pair<char32_t, uint16_t>> glyphs; // character, glyph code
    ZefGlyphCell cell;
    // The box for characters the font lacks comes first: slot 0 of page 0 is also the height
    // unit of every width.
    if (!raster.Render(0, 0, &cell, &error) || !pages[0].Place(cell, 0xFFFF)) {
        std::fprintf(stderr, "zeffont: %s\n", error.empty() ? "the missing-glyph box does not fit" : error.c_str());
        return 3;
    }
    for (char32_t code : GameCharacters()) {
        if (!raster.HasCharacter(code))
            continue;
        if (!raster.Render(code, 0, &cell, &error)) {
            std::fprintf(stderr, "zeffont: %s\n", error.c_str());
            return 3;
        }
        if (!pages.back().Place(cell, uint16_t(code))) {
            pages.emplace_back(options.PageSide);
            if (!pages.back().Place(cell, uint16_t(code))) {
                std::fprintf(stderr, "zeffont: character %u does not fit an empty page\n", uint32_t(code));
                return 3;
            }
        }
        if (pages.size() > 0xF0) {
            std::fprintf(stderr, "zeffont: too many pages\n");
            return 3;
        }
        const uint16_t slot = uint16_t(pages.back().Codes.size() - 1);
        glyphs.push_back({code, uint16_t(((pages.size() - 1) << 8) | slot)});
    }

    ZefPtr<XMultiTexFont> font(ZefNewSceneObject<XMultiTexFont>());
    if (!font)
        return 2;
    font->m_Name = "ZN Font";
    for (const PageBuilder& builder : pages) {
        ZefPtr<XMultiTexFontPage> page = builder.Finish();
        if (!page) {
            std::fprintf(stderr, "zeffont: a page could not be made\n");
            return 3;
        }
        // Cannot fail below an array's limit.
        (void)font->m_FontPages.Append(page.Get());
    }
    uint16_t* ascii = font->m_AsciiMap.Edit(256);
    std::fill(ascii, ascii + 256, kMissingGlyph);
    uint16_t* map = font->m_CharacterMap.Edit(uint32_t(glyphs.size() + 1));
    map[0] = kMissingGlyph;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        map[i + 1] = glyphs[i].second;
        if (glyphs[i].first <= 0xFF)
            ascii[glyphs[i].first] = glyphs[i].second;
    }
    ZefPtr<XGraphSet> set(static_cast<XGraphSet*>(XGraphSet::sClass.CreateInstance()));
    if (!set || ZefFailed(set->Add(XTextDescriptor::kFontEntryType, font.Get(), XString("ZN Font"))))
        return 2;
    if (ZefFailed(ZefSaveObject(options.Output.c_str(), set.Get()))) {
        std::fprintf(stderr, "zeffont: cannot write %s\n", options.Output.c_str());
        return 4;
    }
    std::printf("zeffont: %s: %zu characters on %zu pages of %u pixels, lines of %u pixels\n", options.Output.c_str(),
                glyphs.size(), pages.size(), options.PageSide, raster.LineHeight());
    return 0;
}

void PutLittle16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value & 0xFF));
    out.push_back(uint8_t(value >> 8));
}

int BuildDebugFont(const Options& options)
{
    constexpr uint32_t kCell = 16, kSide = 256;
    // The largest size whose line fits the cell; glyphs widened to fill most of it.
    ZefFontRaster raster;
    std::string error;
    uint32_t height = 16;
    for (; height >= 6; --height) {
        ZefFontRaster probe;
        if (!probe.Open(options.Font, height * 7 / 4, height, &error)) {
            std::fprintf(stderr, "zeffont: %s\n", error.c_str());
            return 3;
        }
        if (probe.LineHeight() <= kCell)
            break;
    }
    if (height < 6 || !raster.Open(options.Font, height * 7 / 4, height, &error)) {
        std::fprintf(stderr, "zeffont: %s\n", error.empty() ? "no size of the font fits a cell" : error.c_str());
        return 3;
    }
    std::vector<uint8_t> alpha(size_t(kSide) * kSide, 0); // rows from the top
    ZefGlyphCell cell;
    for (uint32_t code = 0x21; code <= 0xFF; ++code) {
        if ((code >= 0x7F && code < 0xA1) || !raster.HasCharacter(code))
            continue;
        if (!raster.Render(code, kCell, &cell, &error)) {
            std::fprintf(stderr, "zeffont: %s\n", error.c_str());
            return 3;
        }
        const uint32_t left = (code % 16) * kCell, top = (code / 16) * kCell + (kCell - cell.Height) / 2;
        for (uint32_t y = 0; y < cell.Height; ++y)
            std::memcpy(&alpha[size_t(top + y) * kSide + left], &cell.Coverage[size_t(y) * cell.Width], cell.Width);
    }
    // An uncompressed 32-bit TGA, bottom row first, texels blue, green, red, alpha.
    std::vector<uint8_t> file = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    PutLittle16(file, kSide);
    PutLittle16(file, kSide);
    file.push_back(32);
    file.push_back(8);
    for (uint32_t row = 0; row < kSide; ++row) {
        const uint8_t* line = &alpha[size_t(kSide - 1 - row) * kSide];
        for (uint32_t x = 0; x < kSide; ++x)
            file.insert(file.end(), {255, 255, 255, line[x]});
    }
    if (ZefFailed(ZefSaveFileAtomically(options.Output.c_str(), file.data(), file.size(), "zeffont")))
        return 4;
    std::printf("zeffont: %s: 16 x 16 cells of %u-pixel lines\n", options.Output.c_str(), raster.LineHeight());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseArguments(argc, argv, &options)) {
        Usage();
        return 1;
    }
    ZefSetErrorReportHook([](const char* text, void*) { std::fprintf(stderr, "zeffont: %s", text); }, nullptr);
    if (ZefFailed(ZefStartup()) || ZefFailed(ZefStartActionSystem())) {
        std::fprintf(stderr, "zeffont: the engine did not start\n");
        return 2;
    }
    const int status = options.Kind == "game" ? BuildGameFont(options) : BuildDebugFont(options);
    ZefStopActionSystem();
    // Shut-down: the font's status is the answer.
    (void)ZefShutdown();
    return status;
}

#pragma once
// A small font for the text tests, saved as a font file (an object file whose root graph set
// holds the font under the font entry type). Page 0 holds 'A', 'B', 'C' and '?'; page 1 holds
// U+0416. Widths in font heights (page 0 slot 0 is 0.2 high): A 0.5, B 1, C 0.25, ? 0.75,
// U+0416 1.5. CharacterMap entry 0 (absent characters) is '?'; entry 6 is a no-glyph code.
#include "engine/resources/descriptors/XTextDescriptor.h"
#include "engine/runtime/files/ZefObjectFile.h"
#include "engine/scene/data/refs/XGraphSet.h"
#include "engine/scene/data/shaders/XMultiTexFont.h"
#include "engine/scene/data/shaders/XMultiTexFontPage.h"
#include "engine/scene/data/textures/XImage.h"
#include "engine/scene/data/textures/XOglTextureMap.h"

#include <string>
#include <vector>

namespace texttest {

struct Glyph
{
    uint16_t Unicode;
    float Width, Height; // texture units
};

template <class T> ZefPtr<T> New()
{
    return ZefPtr<T>(ZefNewSceneObject<T>());
}

// A page whose texture is white and opaque wherever a glyph lies; glyph k spans the k-th
// eighth of the page across, from the top.
inline ZefPtr<XMultiTexFontPage> Page(const std::vector<Glyph>& glyphs, uint16_t side = 64)
{
    ZefPtr<XMultiTexFontPage> page = New<XMultiTexFontPage>();
    ZefPtr<XImage> image = New<XImage>();
    image->m_Width = image->m_Height = side;
    image->m_Format = kImageFormat_A8R8G8B8;
    // Shared with the benchmarks, so no test macros: building this small font cannot fail.
    (void)image->AllocateMipLevels();
    uint32_t size = 0;
    uint8_t* texels = image->GetData(0, XImage::kImageDataResize, &size);
    std::fill(texels, texels + size, uint8_t(255));
    ZefPtr<XOglTextureMap> map = New<XOglTextureMap>();
    map->SetTexture(image.Get());
    page->SetTexture(map.Get());
    const uint32_t n = uint32_t(glyphs.size());
    uint16_t* codes = page->m_CharacterMap.Edit(n);
    ZefVec2f* coords = page->m_CharCoords.Edit(n);
    ZefVec2f* sizes = page->m_CharSizes.Edit(n);
    for (uint32_t k = 0; k < n; ++k) {
        codes[k] = glyphs[k].Unicode;
        coords[k] = {float(k) / 8.0f, 0.0f};
        sizes[k] = {glyphs[k].Width, glyphs[k].Height};
    }
    return page;
}

inline ZefPtr<XMultiTexFont> TestFont()
{
    ZefPtr<XMultiTexFont> font = New<XMultiTexFont>();
    (void)font->m_FontPages.Append(
        Page({{'A', 0.1f, 0.2f}, {'B', 0.2f, 0.2f}, {'C', 0.05f, 0.2f}, {'?', 0.15f, 0.2f}}).Get());
    (void)font->m_FontPages.Append(Page({{0x0416, 0.3f, 0.2f}}).Get());
    // Entry 0 stands for absent characters.
    const std::vector<uint16_t> map = {0x0003, 0x0000, 0x0001, 0x0002, 0x0003, 0x0100, 0xF000};
    std::copy(map.begin(), map.end(), font->m_CharacterMap.Edit(uint32_t(map.size())));
    uint16_t* ascii = font->m_AsciiMap.Edit(256);
    std::fill(ascii, ascii + 256, uint16_t(0x0003));
    ascii[uint8_t('A')] = 0x0000;
    ascii[uint8_t('B')] = 0x0001;
    ascii[uint8_t('C')] = 0x0002;
    return font;
}

inline ZefResult SaveFont(const std::string& path, XContainer* font)
{
    ZefPtr<XGraphSet> set(static_cast<XGraphSet*>(XGraphSet::sClass.CreateInstance()));
    (void)set->Add(XTextDescriptor::kFontEntryType, font, XString("Font"));
    return ZefSaveObject(path.c_str(), set.Get());
}

} // namespace texttest

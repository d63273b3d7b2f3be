/*
 * Draws the characters of a scalable font through FreeType into coverage cells that share one
 * height. Open must succeed first: it keeps the library and face and derives the ascender and
 * descender that place the baseline for Render. Each Render loads into the face's single glyph
 * slot and copies the pixels out, so a cell stays valid after the next call.
 */
#include "tools/zeffont/ZefFontRaster.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>

namespace {

FT_Library Library(void* p)
{
    return static_cast<FT_Library>(p);
}

FT_Face Face(void* p)
{
    return static_cast<FT_Face>(p);
}

} // namespace

ZefFontRaster::ZefFontRaster() = default;

ZefFontRaster::~ZefFontRaster()
{
    // The face is released before the library that owns it; either is null if Open stopped early.
    if (m_Face != nullptr)
        FT_Done_Face(Face(m_Face));
    if (m_Library != nullptr)
        FT_Done_FreeType(Library(m_Library));
}

bool ZefFontRaster::Open(const std::string& path, uint32_t pixelWidth, uint32_t pixelHeight, std::string* error)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        *error = "FreeType did not start";
        return false;
    }
    // Stored at once, so the destructor frees it when a later step fails.
    m_Library = library;
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
        *error = "cannot read the font " + path;
        return false;
    }
    m_Face = face;
    if (!FT_IS_SCALABLE(face) || FT_Set_Pixel_Sizes(face, pixelWidth, pixelHeight) != 0) {
        *error = "the font " + path + " cannot be scaled to the size asked";
        return false;
    }
    // Metrics are in 1/64 pixel and round up: 1200 gives (1200 + 63) >> 6 = 19. The descender is
    // negative below the baseline, hence the sign change.
    m_Ascender = uint32_t(std::max<FT_Pos>(0, (face->size->metrics.ascender + 63) >> 6));
    m_Descender = uint32_t(std::max<FT_Pos>(0, (-face->size->metrics.descender + 63) >> 6));
    if (LineHeight() == 0 || LineHeight() > 1024) {
        *error = "the font " + path + " has no usable line height";
        return false;
    }
    return true;
}

bool ZefFontRaster::HasCharacter(char32_t code) const
{
    return FT_Get_Char_Index(Face(m_Face), FT_ULong(code)) != 0;
}

bool ZefFontRaster::Render(char32_t code, uint32_t cellWidth, ZefGlyphCell* cell, std::string* error) const
{
    FT_Face face = Face(m_Face);
    // Index 0 is also what FreeType returns for a character the font lacks, so both draw the same
    // box.
    const FT_UInt index = code == 0 ? 0 : FT_Get_Char_Index(face, FT_ULong(code));
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0 ||
        face->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
        *error = "FreeType cannot render character " + std::to_string(uint32_t(code));
        return false;
    }
    const FT_GlyphSlot slot = face->glyph;
    // Rounded to the nearest pixel, and at least 1 so that no cell is empty.
    const uint32_t advance = uint32_t(std::max<FT_Pos>(1, (slot->advance.x + 32) >> 6));
    cell->Width = cellWidth != 0 ? cellWidth : advance;
    cell->Height = LineHeight();
    cell->Coverage.assign(size_t(cell->Width) * cell->Height, 0);
    // Centred in a wider cell; the ink that reaches past the cell is cut off.
    const int shift = cellWidth != 0 ? (int(cellWidth) - int(advance)) / 2 : 0;
    const FT_Bitmap& bitmap = slot->bitmap;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        // With an ascender of 19 and a bitmap_top of 17, the first bitmap row lands on cell row 2.
        const int y = int(m_Ascender) - slot->bitmap_top + int(row);
        if (y < 0 || y >= int(cell->Height))
            continue;
        const unsigned char* line = bitmap.buffer + ptrdiff_t(row) * bitmap.pitch;
        for (unsigned column = 0; column < bitmap.width; ++column) {
            const int x = shift + slot->bitmap_left + int(column);
            if (x >= 0 && x < int(cell->Width))
                cell->Coverage[size_t(y) * cell->Width + size_t(x)] = line[column];
        }
    }
    return true;
}

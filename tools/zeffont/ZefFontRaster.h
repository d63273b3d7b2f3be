#pragma once
// The FreeType side of zeffont: a face opened at a pixel size, and each character rendered as
// an 8-bit coverage bitmap placed in a cell of the line's full height.
#include <cstdint>
#include <string>
#include <vector>

// One character drawn in its cell: Width x Height coverage values, rows from the top.
struct ZefGlyphCell
{
    uint32_t Width = 0;
    uint32_t Height = 0;
    std::vector<uint8_t> Coverage;
};

class ZefFontRaster
{
public:
    ZefFontRaster();
    ~ZefFontRaster();
    ZefFontRaster(const ZefFontRaster&) = delete;
    ZefFontRaster& operator=(const ZefFontRaster&) = delete;

    // Opens the font at pixelWidth x pixelHeight pixels to the em (equal for an undistorted
    // font). False with *error set when FreeType cannot read it.
    bool Open(const std::string& path, uint32_t pixelWidth, uint32_t pixelHeight, std::string* error);
    // The line's height in pixels: ascender to descender.
    uint32_t LineHeight() const { return m_Ascender + m_Descender; }
    bool HasCharacter(char32_t code) const;
    // The character in a cell of the line's height and the given width (its advance when 0),
    // its baseline at the ascender; the font's missing-glyph box for code 0. False when FreeType
    // fails to render it.
    bool Render(char32_t code, uint32_t cellWidth, ZefGlyphCell* cell, std::string* error) const;

private:
    void* m_Library = nullptr; // FT_Library
    void* m_Face = nullptr;    // FT_Face
    uint32_t m_Ascender = 0;
    uint32_t m_Descender = 0;
};

#pragma once
// The frame table of the HUD's figures "HUD.Font": fourteen rectangles of its picture, in two rows
// (frames 0 to 9 the digits, 10 to 12 further signs, 13 a blank speck), and each glyph's width in
// units of the digits' height, by which the panels space their figures.
#include <cstdint>

constexpr uint32_t kHudFontFrames = 14;
constexpr uint32_t kHudFontBlankFrame = 13;

// x, y (from the picture's top left), width and height in 1/256 of the picture.
struct HudFontRect
{
    float x, y, width, height;
};
const HudFontRect& HudFontFrameRect(uint32_t frame); // frame below kHudFontFrames
// 0 for a frame past the table.
float HudFontGlyphWidth(uint32_t frame);

// Writes the table into the loaded "HUD.Font" unless it already has its fourteen frames (so a
// second start does not turn the rows over again). False when the picture is not loaded.
bool HudBuildFontTable();

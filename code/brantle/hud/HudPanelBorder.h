#pragma once
// HudPanelBorder: the stretchable frames around HUD panels (nine-slice grids: corner cells keep
// their size, edge cells stretch one way, the centre both). The grid lines for a size, the
// texture cells of each frame, and HudArmouryBorder, the weapon panel's frame drawn as flat
// pictures along those lines.
#include "code/brantle/hud/HudBarPicture.h"

#include <array>
#include <cstdint>

struct HudBorderCell
{
    float left, top, right, bottom; // pixels of the frame's texture, y down
};

// Texture coordinates of a cell: pixel / size, v counted from the texture's foot.
struct HudBorderUv
{
    float u0, v0, u1, v1;
};
HudBorderUv HudBorderCellUv(const HudBorderCell& cell, float textureSize);

// The armoury frame: columns x (4 lines) and rows y (5 lines, the middle split 1.5 above the
// centre) for half sizes (A, H), never smaller than 49 x 51 in all.
struct HudArmouryGrid
{
    std::array<float, 4> x;
    std::array<float, 5> y;
};
HudArmouryGrid HudArmouryBorderGrid(float halfWidth, float halfHeight);
// Its texture cells (256 x 256 texture), rows from the top, columns from the left.
const HudBorderCell& HudArmouryBorderCell(int32_t row, int32_t column);

// The communication-panel frame: 13-unit corners and bands; without the no-margin flag the frame
// lies 13 outside the size asked for.
struct HudComPanelGrid
{
    std::array<float, 5> x;
    std::array<float, 4> y;
    float halfWidth, halfHeight; // as remembered after the minimum and the margin
};
HudComPanelGrid HudComPanelBorderGrid(float halfWidth, float halfHeight, bool noMargin);
// Its texture cells (128 x 128 texture); the left and right halves come from different parts.
const HudBorderCell& HudComPanelBorderCell(int32_t row, int32_t column);

class HudArmouryBorder
{
public:
    bool Create(uint8_t bin);
    void Release();
    void Resize(float halfWidth, float halfHeight);
    // The frame's centre on the 640 x 480 screen.
    void SetPosition(float x, float y);
    void SetVisible(bool visible);
    const HudArmouryGrid& GetGrid() const { return m_Grid; }

private:
    void Layout();

    // Top band, bottom band, left and right sides, and the dark middle.
    std::array<HudBarPicture, 5> m_Parts;
    HudArmouryGrid m_Grid = HudArmouryBorderGrid(0.0f, 0.0f);
    float m_X = 0.0f, m_Y = 0.0f;
};

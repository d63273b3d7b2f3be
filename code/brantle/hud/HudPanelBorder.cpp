#include "code/brantle/hud/HudPanelBorder.h"

#include <cmath>

namespace {

constexpr HudBorderCell kArmouryCells[4][3] = {
    {{128, 18, 151, 41}, {1, 195, 255, 218}, {155, 18, 179, 41}},
    {{3, 3, 26, 189}, {118, 88, 189, 138.5f}, {59, 3, 83, 189}},
    {{30, 3, 53, 189}, {118, 138.5f, 189, 189}, {88, 3, 112, 189}},
    {{128, 45, 151, 71}, {1, 227, 255, 253}, {155, 45, 179, 71}},
};

constexpr HudBorderCell kComPanelCells[3][4] = {
    {{2, 1, 15, 14}, {15, 1, 126, 14}, {2, 65, 113, 78}, {114, 65, 127, 78}},
    {{2, 14, 15, 52}, {15, 14, 126, 52}, {2, 79, 113, 117}, {114, 79, 127, 117}},
    {{2, 51, 15, 64}, {15, 51, 126, 64}, {2, 115, 113, 128}, {114, 115, 127, 128}},
};

// Sizes that are not numbers or beyond any screen count as the smallest or the largest frame.
float HudBorderHalf(float v)
{
    return std::isfinite(v) ? std::fmin(v, 4096.0f) : 0.0f;
}

} // namespace

HudBorderUv HudBorderCellUv(const HudBorderCell& cell, float textureSize)
{
    const float s = textureSize > 0.0f ? textureSize : 1.0f;
    return {cell.left / s, 1.0f - cell.top / s, cell.right / s, 1.0f - cell.bottom / s};
}

HudArmouryGrid HudArmouryBorderGrid(float halfWidth, float halfHeight)
{
    float a = HudBorderHalf(halfWidth), h = HudBorderHalf(halfHeight);
    if (2.0f * a < 49.0f)
        a = 24.5f;
    if (2.0f * h < 51.0f)
        h = 25.5f;
    return {{-a, -a + 23.0f, a - 24.0f, a}, {h, h - 23.0f, 1.5f, 26.0f - h, -h}};
}

const HudBorderCell& HudArmouryBorderCell(int32_t row, int32_t column)
{
    return kArmouryCells[row >= 0 && row < 4 ? row : 0][column >= 0 && column < 3 ? column : 0];
}

HudComPanelGrid HudComPanelBorderGrid(float halfWidth, float halfHeight, bool noMargin)
{
    float a = HudBorderHalf(halfWidth), b = HudBorderHalf(halfHeight);
    if (2.0f * a < 28.0f)
        a = 14.0f;
    if (2.0f * b < 28.0f)
        b = 14.0f;
    if (!noMargin) {
        a += 13.0f;
        b += 13.0f;
    }
    return {{-a, -a + 13.0f, 0.0f, a - 13.0f, a}, {b, b - 13.0f, 13.0f - b, -b}, a, b};
}

const HudBorderCell& HudComPanelBorderCell(int32_t row, int32_t column)
{
    return kComPanelCells[row >= 0 && row < 3 ? row : 0][column >= 0 && column < 4 ? column : 0];
}

bool HudArmouryBorder::Create(uint8_t bin)
{
    bool made = true;
    for (size_t i = 0; i < m_Parts.size(); ++i)
        made = m_Parts[i].Create(bin, i == 4 ? Color4ub{0, 0, 0, 150} : Color4ub{200, 170, 90, 255}) && made;
    Layout();
    return made;
}

void HudArmouryBorder::Release()
{
    for (HudBarPicture& part : m_Parts)
        part.Release();
}

void HudArmouryBorder::Resize(float halfWidth, float halfHeight)
{
    m_Grid = HudArmouryBorderGrid(halfWidth, halfHeight);
    Layout();
}

void HudArmouryBorder::SetPosition(float x, float y)
{
    m_X = x;
    m_Y = y;
    Layout();
}

void HudArmouryBorder::SetVisible(bool visible)
{
    for (HudBarPicture& part : m_Parts)
        part.SetVisible(visible);
}

void HudArmouryBorder::Layout()
{
    // The bands are drawn a quarter as thick as their cells, so the frame stays a thin line.
    const auto& x = m_Grid.x;
    const auto& y = m_Grid.y;
    const float width = x[3] - x[0], height = y[0] - y[4];
    const float top = (y[0] - y[1]) / 4.0f, bottom = (y[3] - y[4]) / 4.0f;
    const float left = (x[1] - x[0]) / 4.0f, right = (x[3] - x[2]) / 4.0f;
    m_Parts[0].Place(m_X, m_Y + y[0] - top / 2.0f, width, top);
    m_Parts[1].Place(m_X, m_Y + y[4] + bottom / 2.0f, width, bottom);
    m_Parts[2].Place(m_X + x[0] + left / 2.0f, m_Y + (y[0] + y[4]) / 2.0f, left, height);
    m_Parts[3].Place(m_X + x[3] - right / 2.0f, m_Y + (y[0] + y[4]) / 2.0f, right, height);
    m_Parts[4].Place(m_X + (x[0] + x[3]) / 2.0f, m_Y + (y[0] + y[4]) / 2.0f, width, height);
}

#include "code/brantle/hud/HudMiniPanel.h"

#include <cmath>

namespace {

uint8_t HudMiniTinted(uint8_t value, uint8_t tint)
{
    return uint8_t((uint32_t(value) * tint) / 255u);
}

} // namespace

void HudMiniPanel::Create(const Color4ub& colour, uint8_t bin)
{
    m_Colour = colour;
    m_Exists = true;
    (void)m_Back.Create(bin, {0, 0, 0, 150}); // without a display the panel keeps its state
    (void)m_Fill.Create(bin, colour);
}

void HudMiniPanel::Destroy()
{
    m_Back.Release();
    m_Fill.Release();
    m_Exists = false;
}

void HudMiniPanel::Resize(float halfWidth, float halfHeight, float percent)
{
    m_HalfWidth = std::isfinite(halfWidth) ? std::fmax(0.0f, std::fmin(320.0f, halfWidth)) : 0.0f;
    m_HalfHeight = std::isfinite(halfHeight) ? std::fmax(0.0f, std::fmin(240.0f, halfHeight)) : 0.0f;
    m_Percent = std::isfinite(percent) ? std::fmax(0.0f, std::fmin(100.0f, percent)) : 0.0f;
    // Margins of 5.5 across and 9 up and down around the bar; a frame smaller than that has none.
    m_InnerWidth = std::fmax(0.0f, 2.0f * m_HalfWidth - 5.5f);
    m_InnerHeight = std::fmax(0.0f, 2.0f * m_HalfHeight - 9.0f);
    m_Filled = m_InnerWidth * m_Percent / 100.0f;
    Layout();
}

void HudMiniPanel::SetPosition(float x, float y)
{
    m_X = x;
    m_Y = y;
    Layout();
}

void HudMiniPanel::SetRotation(float angle)
{
    m_Angle = std::isfinite(angle) ? angle : 0.0f;
    Layout();
}

void HudMiniPanel::SetColour(const Color4ub& tint)
{
    m_Tint = tint;
    m_Fill.SetColour({HudMiniTinted(m_Colour.r, tint.r), HudMiniTinted(m_Colour.g, tint.g),
                      HudMiniTinted(m_Colour.b, tint.b), HudMiniTinted(m_Colour.a, tint.a)});
}

void HudMiniPanel::SetVisible(bool visible)
{
    m_Visible = visible;
    m_Back.SetVisible(visible);
    m_Fill.SetVisible(visible && m_Filled > 0.0f);
}

void HudMiniPanel::Layout()
{
    m_Back.Place(m_X, m_Y, 2.0f * m_HalfWidth, 2.0f * m_HalfHeight, m_Angle);
    // The bar fills from the inner area's left edge; its centre turns with the frame.
    const float along = -m_InnerWidth / 2.0f + m_Filled / 2.0f;
    m_Fill.Place(m_X + along * std::cos(m_Angle), m_Y + along * std::sin(m_Angle), m_Filled, m_InnerHeight, m_Angle);
    m_Fill.SetVisible(m_Visible && m_Filled > 0.0f);
}

#pragma once
// HudMiniPanel: one team's small card under the health preview, a frame in the team's colour whose
// inner bar is filled to a share in percent. It can be turned a little and tinted grey for the
// blink; the frame keeps its inner margins however small it is asked to be.
#include "code/brantle/hud/HudBarPicture.h"

class HudMiniPanel
{
public:
    void Create(const Color4ub& colour, uint8_t bin);
    void Destroy();
    bool Exists() const { return m_Exists; }

    // Half width, half height and the filled share (held to 0 to 100).
    void Resize(float halfWidth, float halfHeight, float percent);
    void SetPosition(float x, float y);
    void SetRotation(float angle);
    // A tint over the team's colour: (255, 255, 255, 255) leaves it as it is.
    void SetColour(const Color4ub& tint);
    void SetVisible(bool visible);

    // The inner area's width and the filled part of it, as the last resize left them.
    float GetInnerWidth() const { return m_InnerWidth; }
    float GetFilledWidth() const { return m_Filled; }
    float GetPercent() const { return m_Percent; }
    const Color4ub& GetTint() const { return m_Tint; }
    const HudBarPicture& GetFill() const { return m_Fill; }

private:
    void Layout();

    HudBarPicture m_Back, m_Fill;
    Color4ub m_Colour{255, 255, 255, 255}, m_Tint{255, 255, 255, 255};
    float m_HalfWidth = 0.0f, m_HalfHeight = 0.0f, m_Percent = 0.0f;
    float m_InnerWidth = 0.0f, m_InnerHeight = 0.0f, m_Filled = 0.0f;
    float m_X = 0.0f, m_Y = 0.0f, m_Angle = 0.0f;
    bool m_Exists = false, m_Visible = false;
};

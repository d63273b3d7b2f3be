#pragma once
// HudBarPicture: one flat rectangle of the HUD (the plain "HUD.Bar" picture in a colour) placed by
// its centre, size and turn in the 640 x 480 screen space. It remembers where it stands, so panels
// can be checked without a display; with no display nothing is drawn.
#include "engine/kernel/dataresources/DataResourceKind.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>

class HudBarPicture
{
public:
    // False without a display or without the picture; another picture may stand in for the bar.
    bool Create(uint8_t bin, const Color4ub& colour, const char* picture = "HUD.Bar");
    void Release();

    void SetColour(const Color4ub& colour);
    // Centre (x, y), full width and height, turned by angle radians about the centre.
    void Place(float x, float y, float width, float height, float angle = 0.0f);
    void SetVisible(bool visible);

    bool IsVisible() const { return m_Visible; }
    float GetX() const { return m_X; }
    float GetY() const { return m_Y; }
    float GetWidth() const { return m_Width; }
    float GetHeight() const { return m_Height; }
    float GetAngle() const { return m_Angle; }
    const Color4ub& GetColour() const { return m_Colour; }

private:
    ZefPtr<XGraphicalInstanceCore> m_Instance;
    Color4ub m_Colour{255, 255, 255, 255};
    float m_X = 0.0f, m_Y = 0.0f, m_Width = 0.0f, m_Height = 0.0f, m_Angle = 0.0f;
    bool m_Visible = false;
};

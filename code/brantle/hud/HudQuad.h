#pragma once
// HudQuad: a plain coloured rectangle in the HUD's 640 x 480 screen space, drawn with the
// stretched "HUD.Bar" picture (or a frame of another bitmap, such as an icon sheet). Panels use it for dots, marks and
// bars whose own pictures are not in the data; it remembers its place, size and colour, so it can be checked without a
// display.
#include "engine/kernel/dataresources/DataResourceKind.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>

class HudQuad
{
public:
    // The instance in the given scene bin; false without a display (the quad still keeps its state).
    // Another bitmap than the plain bar may be named (an icon sheet, with SetFrame).
    bool Create(uint8_t bin, const char* picture = "HUD.Bar");
    void Release();

    // Centre and full size in screen units.
    void Place(float x, float y, float width, float height);
    void SetColour(const Color4ub& colour);
    void SetVisible(bool visible);
    // The bitmap's frame (of a picture cut into frames).
    void SetFrame(uint8_t frame);

    bool IsVisible() const { return m_Visible; }
    float GetX() const { return m_X; }
    float GetY() const { return m_Y; }
    float GetWidth() const { return m_Width; }
    float GetHeight() const { return m_Height; }
    const Color4ub& GetColour() const { return m_Colour; }
    uint8_t GetFrame() const { return m_Frame; }
    bool IsMade() const { return m_Instance != nullptr; }

private:
    ZefPtr<XGraphicalInstanceCore> m_Instance;
    float m_X = 0.0f, m_Y = 0.0f, m_Width = 0.0f, m_Height = 0.0f;
    Color4ub m_Colour{255, 255, 255, 255};
    uint8_t m_Frame = 0;
    bool m_Visible = false;
};
